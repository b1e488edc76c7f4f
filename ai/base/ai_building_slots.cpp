/*
 * Maps building types to base slots in both directions. One direction checks a type against a
 * table indexed by slot, where several slots may accept the same type; the other picks a single
 * slot for a kind and sub-kind through a switch. The two are written separately, so a change to
 * one has to be weighed against the other.
 */
#include "ai/base/ai_building_slots.h"

#include <array>
#include <cstddef>

namespace {

struct SSlotPair {
    int8_t kind;
    int8_t subKind;
};
struct SSlotPairs {
    SSlotPair first;
    SSlotPair second; // kind -1: none
};

// The position in the table is the slot number, so entries must not be reordered. Only slot 14 has
// an alternative: (11, 4) or (7, 0).
constexpr std::array<SSlotPairs, 22> kSlotPairs = {{
    {{1, 0}, {-1, 0}},  {{10, 0}, {-1, 0}}, {{2, 0}, {-1, 0}},  {{15, 0}, {-1, 0}}, {{13, 0}, {-1, 0}},
    {{4, 0}, {-1, 0}},  {{5, 0}, {-1, 0}},  {{3, 0}, {-1, 0}},  {{0, 1}, {-1, 0}},  {{0, 1}, {-1, 0}},
    {{0, 2}, {-1, 0}},  {{0, 2}, {-1, 0}},  {{0, 3}, {-1, 0}},  {{0, 3}, {-1, 0}},  {{11, 4}, {7, 0}},
    {{11, 5}, {-1, 0}}, {{11, 6}, {-1, 0}}, {{8, 0}, {-1, 0}},  {{6, 0}, {-1, 0}},  {{0, 7}, {-1, 0}},
    {{0, 8}, {-1, 0}},  {{0, 9}, {-1, 0}},
}};

bool Matches(const SSlotPair& pair, int32_t kind, int32_t subKind)
{
    // The sign test keeps an empty second pair from matching a caller's kind of -1 with sub-kind
    // 0.
    return pair.kind >= 0 && pair.kind == kind && pair.subKind == subKind;
}

} // namespace

bool BuildingSlotMatches(int slot, int32_t kind, int32_t subKind)
{
    if (slot < 0 || size_t(slot) >= kSlotPairs.size())
        return false;
    return Matches(kSlotPairs[size_t(slot)].first, kind, subKind) ||
           Matches(kSlotPairs[size_t(slot)].second, kind, subKind);
}

// Where two slots share a pair the lower one is given: (0, 1) fits 8 and 9 and returns 8.
int BuildingSlotOfKind(int32_t kind, int32_t subKind)
{
    switch (kind) {
    case 0:
        switch (subKind) {
        case 1: return 8;
        case 2: return 10;
        case 3: return 12;
        case 7: return 19;
        case 8: return 20;
        case 9: return 21;
        default: return -1;
        }
    case 1: return 0;
    case 2: return 2;
    case 3: return 7;
    case 4: return 5;
    case 5: return 6;
    case 11:
        return subKind == 4 ? 14 : subKind == 5 ? 15 : subKind == 6 ? 16 : -1;
    case 13: return 4;
    case 15: return 3;
    default: return -1;
    }
}
