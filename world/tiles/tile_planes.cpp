#include "world/tiles/tile_planes.h"

namespace {
SWorldPlanes g_planes{};
} // namespace

SWorldPlanes& Planes()
{
    return g_planes;
}

uint8_t GetHeightClass(int x, int y)
{
    const uint8_t pair = g_planes.heightClass[TileIndex(x, y) >> 1];
    return (x & 1) ? (pair & 0x0F) : (pair >> 4);
}

void SetHeightClass(int x, int y, uint8_t value)
{
    uint8_t& pair = g_planes.heightClass[TileIndex(x, y) >> 1];
    if (x & 1)
        pair = static_cast<uint8_t>((pair & 0xF0) | (value & 0x0F));
    else
        pair = static_cast<uint8_t>((pair & 0x0F) | (value & 0x0F) << 4);
}

bool TerrainSetLoaded()
{
    for (uint8_t b : g_planes.terrainKey)
        if (b != 0)
            return true;
    return false;
}
