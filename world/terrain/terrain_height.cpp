#include "world/terrain/terrain_height.h"

#include <cstdint>

#include "objects/map_object.h"
#include "world/tiles/tile_planes.h"
#include "world/tiles/tile_queries.h"

namespace {

// Vertices past the planes' last column or row read the last one: a world's margin keeps
// positions away from that edge, and reading past the plane would leave it.
template <class Value>
int Bilinear(const SMapPosition& p, Value value)
{
    const int tx = p.x >> 8;
    const int ty = p.y >> 8;
    const int fx = p.x & 0xFF;
    const int fy = p.y & 0xFF;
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

} // namespace

int SampleGroundHeight(SMapPosition& position)
{
    int height = kFlatGround;
    if (position.Layer() == 0) {
        const uint16_t* plane = Planes().groundHeight;
        height = Bilinear(position, [plane](int i) { return static_cast<int>(plane[i]); });
    }
    position.z = static_cast<uint16_t>((position.z & 0xE000) | (height & 0x1FFF));
    return height;
}

int SampleWaterHeight(SMapPosition& position)
{
    const uint16_t* plane = Planes().waterHeight;
    const int height = Bilinear(position, [plane](int i) { return plane[i] & 0x1FFF; });
    position.z = static_cast<uint16_t>(height);
    return height;
}

int SurfaceHeightAtTile(int x, int y)
{
    SMapPosition centre{static_cast<uint16_t>(TileCentre(x)), static_cast<uint16_t>(TileCentre(y)), 0};
    switch (Planes().tileWord[TileIndex(x, y)] & TileWord::kClassMask) {
    case TileWord::kClassBridge: {
        CMapObject* bridge = nullptr;
        if (GetBridgeOnTile(x, y, 0, &bridge) && bridge != nullptr) {
            const int height = bridge->GetPosition().z & 0x1FFF;
            bridge->Release();
            return height;
        }
        return SampleGroundHeight(centre);
    }
    case 8:
    case 9:
    case 10:
    case 14:
        return SampleWaterHeight(centre);
    default:
        return SampleGroundHeight(centre);
    }
}
