#pragma once
// Object searches and tile lines. Active objects answer the search operations of the shared
// operation table (declared with CActive); this header gives their filter, selection, criterion
// and armament bits, what the searches ask of units, and the tile line tracer of line, wall and
// road orders.
//
// A search walks the cells of the sight circle of its radius (0..31 cells) around a position,
// inside the owner's world rectangle, skipping cells whose player mask has no wanted player.

#include "core/app/program_context.h"

#include <cstdint>

#include "core/containers/dyn_array.h"
#include "objects/map_position.h"

class CMapObject;

// Filter bits.
namespace SearchFilter {
constexpr uint32_t WaterUnits = 1u << 0;
constexpr uint32_t FlyingAircraft = 1u << 1;
constexpr uint32_t GroundUnits = 1u << 2;
constexpr uint32_t Buildings = 1u << 3;
constexpr uint32_t OwnerlessA = 1u << 4; // ownerless passives with template value 23 bit 17
constexpr uint32_t OwnerlessB = 1u << 5; // ownerless passives with template value 23 bit 18
constexpr uint32_t NotDisabled = 1u << 6;
} // namespace SearchFilter

// Player selection bits: which of the owner player's masks make up the wanted players.
namespace SearchPlayers {
constexpr uint32_t Enemies = 1u << 0;
constexpr uint32_t Allies = 1u << 1;
constexpr uint32_t Neutrals = 1u << 2;
constexpr uint32_t Own = 1u << 3;
// In the wanted-player mask: objects without an owner.
constexpr uint16_t Ownerless = 1u << 15;
} // namespace SearchPlayers

// Criteria of FindBestObject.
namespace SearchCriterion {
constexpr int Nearest = 1;
constexpr int Weakest = 2;
constexpr int Strongest = 4;
constexpr int MostDisabled = 8;
constexpr int MostDamaged = 16;
} // namespace SearchCriterion

// What the searches ask of units (subsystem of the movable units); without a service no unit
// has pending values.
class CUnitSearchServices {
public:
    virtual ~CUnitSearchServices() = default;
    // Whether either of the unit's two pending values is set.
    virtual bool HasPendingValue(CMapObject& /*unit*/) { return false; }
};

namespace SearchServices {
CUnitSearchServices& Get();
} // namespace SearchServices

// Line modes of TraceCellLine.
constexpr int kSingleLine = 1; // any other mode traces a double line

// The tiles of a line from the start tile to the end tile (x and y of the positions are tile
// coordinates; z is 0). A single line steps through every tile the line crosses and puts a
// corner tile between diagonal neighbours; a double line adds a second tile beside each one.
// Tiles beside the line may lie outside the planes (coordinates wrap to 65535): callers test
// each tile against their world.
void TraceCellLine(const SMapPosition& startTile, const SMapPosition& endTile, int mode, CDynArray<SMapPosition>& out);
