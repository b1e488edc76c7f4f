#pragma once
// Tile tests of the computer player's site searches, on the shared tile planes (absolute tile
// coordinates). Tiles outside the 256 x 256 grid count as blocked.

#include "objects/map_object.h"
#include "weapons/mine.h"
#include "world/tiles/footprint.h"
#include "world/tiles/map_object_shape.h"
#include "world/tiles/tile_planes.h"

#include <cstdint>

namespace aitiles {

inline bool OnGrid(int x, int y) { return IsPlaneTile(x, y); }
inline uint32_t Word(int x, int y) { return OnGrid(x, y) ? Planes().tileWord[TileIndex(x, y)] : TileWord::kMargin; }
inline uint32_t Class(int x, int y) { return Word(x, y) & TileWord::kClassMask; }
// The occupant field of layer 0 (bits 12-14); 4 marks a passage or a reserved footprint.
inline uint32_t LayerField(int x, int y) { return OnGrid(x, y) ? TileWord::Occupant(Word(x, y), 0) : 7; }
inline bool Occupied(int x, int y) { return LayerField(x, y) != 0; }
inline bool FreeClass(uint32_t c) { return c == 0 || c == 2 || c == 7; }
inline uint8_t Resource(int x, int y) { return OnGrid(x, y) ? Planes().resources[TileIndex(x, y)] : 0; }
inline bool HasMine(int x, int y)
{
    return OnGrid(x, y) && (Planes().effectMarks[TileIndex(x, y)] & MineMarkerBit(0)) != 0;
}
// Terrain flag 0x10 of the tile flags: no building may cover the tile.
inline bool TerrainFlagged(int x, int y) { return !OnGrid(x, y) || (Planes().tileFlags[TileIndex(x, y)] & 0x10) != 0; }
// A free class, no resource and no mine.
inline bool Clear(int x, int y) { return OnGrid(x, y) && FreeClass(Class(x, y)) && Resource(x, y) == 0 && !HasMine(x, y); }

// The cells (dx, dy), dx and dy from -3 to 3, that the object's footprint covers in the heading:
// bit 7 (dy + 3) + (dx + 3). Zero for an object that is not a map object.
inline uint64_t CoveredCells(CGameObject* object, int heading)
{
    auto* map = dynamic_cast<CMapObject*>(object);
    if (map == nullptr)
        return 0;
    const uint32_t word = FootprintWordOf(*map, heading);
    uint64_t cells = 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (FootprintCoversTile(word, 0, 0, dx, dy))
                cells |= uint64_t(1) << (7 * (dy + 3) + (dx + 3));
    return cells;
}
inline bool CellCovered(uint64_t cells, int dx, int dy) { return (cells >> (7 * (dy + 3) + (dx + 3)) & 1) != 0; }

} // namespace aitiles
