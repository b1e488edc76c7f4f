#pragma once
// What the piece files share of the tile grid: the ground and water heights, the world that holds
// a tile, the walk over the tiles under a footprint, and the connection bits of a layer.

#include <cstdint>

#include "objects/map_object.h"
#include "world/tiles/footprint.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

namespace pieces {

// The ground altitude at a tile's corner (the grid objects stand on and banks are shaped in);
// 0 off the planes.
inline int GroundAt(int tileX, int tileY)
{
    return IsPlaneTile(tileX, tileY) ? Planes().groundHeight[TileIndex(tileX, tileY)] : 0;
}
// The water surface at a tile (low 13 bits of the water grid, 0 where dry); 0 off the planes.
inline int WaterAt(int tileX, int tileY)
{
    return IsPlaneTile(tileX, tileY) ? Planes().waterHeight[TileIndex(tileX, tileY)] & kWaterLevelMask : 0;
}

// The world whose rectangle holds a tile, or null.
inline CWorld* WorldAt(int tileX, int tileY)
{
    for (int slot = 0; slot < kWorldSlots; ++slot)
        if (CWorld* world = GetWorldSlot(slot); world && world->rect.Contains(tileX, tileY))
            return world;
    CWorld* current = CurrentWorld();
    return current && current->rect.Contains(tileX, tileY) ? current : nullptr;
}

// Calls f(u, v, row, column) for each tile under a footprint word anchored on (x, y), in
// row-major order from mask bit 15.
template <class F>
void ForEachFootprintCell(uint32_t word, int x, int y, F&& f)
{
    const int top = y - FootprintRowOffset(word);
    const int left = x - FootprintColumnOffset(word);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (word & (1u << (15 - 4 * r - c)))
                f(left + c, top + r, r, c);
}

// The footprint word an object stands with at a heading: one tile for a single-tile object.
inline uint32_t PieceFootprint(CMapObject& object, int heading)
{
    return object.GetSingleTile() ? 0x8000u : object.GetTypeFootprintWord(heading);
}

// The connection bits of layer L in the tile word: toward (u, v - 1), toward (u - 1, v), the
// diagonals toward (u - 1, v - 1) and (u + 1, v - 1).
inline uint32_t JoinUp(int layer) { return 1u << (4 * layer + 4); }
inline uint32_t JoinLeft(int layer) { return 1u << (4 * layer + 5); }
inline uint32_t JoinUpLeft(int layer) { return 1u << (4 * layer + 6); }
inline uint32_t JoinUpRight(int layer) { return 1u << (4 * layer + 7); }

inline void SetJoin(int u, int v, uint32_t bit, bool open)
{
    if (!IsPlaneTile(u, v))
        return;
    uint32_t& word = Planes().tileWord[TileIndex(u, v)];
    word = open ? (word | bit) : (word & ~bit);
}

// The connection bit of a direction number: 0 -> 1 (y - 1), 1 -> 4 (y + 1), 2 -> 8 (x - 1),
// 3 -> 2 (x + 1); 0 for -1 or any other value.
inline uint32_t DirectionBit(int direction)
{
    static constexpr uint32_t kBits[4] = {1, 4, 8, 2};
    return direction >= 0 && direction <= 3 ? kBits[direction] : 0;
}

// The variant table (upper half of a template reference).
inline int TypeTable(int32_t templateRef) { return int(uint32_t(templateRef) >> 16); }

} // namespace pieces
