#pragma once
// Heights at any point of the map: bilinear samples of the ground-height plane (per corner
// vertex) and of the water-height plane, and the height of whatever forms a tile's surface.

#include "objects/map_position.h"
#include "world/tiles/tile_planes.h"

#include <cstdint>

namespace TerrainHeight {
// The bilinear blend of a plane's four corner vertices round map point (x, y). Vertices past the
// planes' last column or row read the last one: a world's margin keeps positions away from that
// edge, and reading past the plane would leave it.
template <class Value>
[[gnu::always_inline]] inline int Bilinear(uint16_t x, uint16_t y, Value value)
{
    const int tx = x >> 8;
    const int ty = y >> 8;
    const int fx = x & 0xFF;
    const int fy = y & 0xFF;
    const int tx1 = tx + 1 < kPlaneSize ? tx + 1 : tx;
    const int ty1 = ty + 1 < kPlaneSize ? ty + 1 : ty;
    const int h00 = value(TileIndex(tx, ty));
    const int h10 = value(TileIndex(tx1, ty));
    const int h01 = value(TileIndex(tx, ty1));
    const int h11 = value(TileIndex(tx1, ty1));
    // In 64 bits: a plane word of a damaged save can be 16 bits wide, and 256 x 256 of it
    // overflows an int.
    const int64_t top = int64_t(256 - fx) * h00 + int64_t(fx) * h10;
    const int64_t bottom = int64_t(256 - fx) * h01 + int64_t(fx) * h11;
    return static_cast<int>((top * (256 - fy) + bottom * fy) / 65536);
}
} // namespace TerrainHeight

// The surface's ground height at map point (x, y) read from the ground-height plane, as
// SampleGroundHeight finds it on layer 0 (nothing is written back): for callers that sample many
// points of one plane.
inline int SurfaceGroundHeight(const uint16_t* plane, uint16_t x, uint16_t y)
{
    return TerrainHeight::Bilinear(x, y, [plane](int i) { return static_cast<int>(plane[i]); });
}

// The ground height at the position (2048 on any layer but the surface), also written into the
// position's height bits (its layer bits kept).
int SampleGroundHeight(SMapPosition& position);
// The water-surface height at the position, also written into its z (layer 0).
int SampleWaterHeight(SMapPosition& position);
// The height of the surface at the tile's centre by its class: the bridge on a bridge tile, the
// water on water tiles (classes 8, 9, 10, 14), the ground elsewhere.
int SurfaceHeightAtTile(int x, int y);
