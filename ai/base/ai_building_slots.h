#pragma once
// The building slots of the computer player's base: which (kind, sub-kind) pairs of a building
// type fill each of the 22 slots, and which slot a standing building takes by its own kind and
// sub-kind. A building carries its slot in the high 16 bits of its slot word; the low 16 bits make
// the word unique among the world player's buildings.

#include <cstdint>

namespace AIBuildingValue {
// The sub-kind word of a building template (beside its kind, BuildingValue::Kind).
constexpr int SubKind = 34;
} // namespace AIBuildingValue

// Whether a building type of that kind and sub-kind qualifies for the slot (0..21).
bool BuildingSlotMatches(int slot, int32_t kind, int32_t subKind);
// The slot a building of that kind and sub-kind takes when no plan names one; -1 for none.
int BuildingSlotOfKind(int32_t kind, int32_t subKind);
