#pragma once
// Tile tests of the computer player's site searches, on the shared tile planes (absolute tile
// coordinates). Tiles outside the 256 x 256 grid count as blocked.

#include "weapons/mine.h"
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

} // namespace aitiles
