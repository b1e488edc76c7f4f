/*
 * Hands out the current session's shared planes and packs height classes two to a byte, so writing
 * one tile's class must keep the nibble of its neighbour.
 */
#include "world/tiles/tile_planes.h"

#include "core/app/game_session_part.h"

namespace {
// The planes of the current game session (set by its scope).
TGameSessionPart<SWorldPlanes> g_planes;
} // namespace

SWorldPlanes& Planes() { return g_planes.Get("world planes"); }

void SetCurrentWorldPlanes(SWorldPlanes* planes) { g_planes.Set(planes); }

uint8_t GetHeightClass(int x, int y)
{
    // Tiles 6 and 7 of row 0 share byte 3: 6 reads the high nibble, 7 the low.
    const uint8_t pair = Planes().heightClass[TileIndex(x, y) >> 1];
    return (x & 1) ? (pair & 0x0F) : (pair >> 4);
}

void SetHeightClass(int x, int y, uint8_t value)
{
    uint8_t& pair = Planes().heightClass[TileIndex(x, y) >> 1];
    if (x & 1)
        pair = static_cast<uint8_t>((pair & 0xF0) | (value & 0x0F));
    else
        pair = static_cast<uint8_t>((pair & 0x0F) | (value & 0x0F) << 4);
}

bool TerrainSetLoaded()
{
    for (uint8_t b : Planes().terrainKey)
        if (b != 0)
            return true;
    return false;
}
