/*
 * Finds terrain heights for a map position and writes them into its z, which holds the height in
 * the low 13 bits and the layer in the top three. The two samplers do the work on the planes. The
 * tile query hands them a layer-0 position at the tile's centre and uses the bridge object's own
 * height where one is found.
 */
#include "world/terrain/terrain_height.h"

#include <cstdint>

#include "objects/map_object.h"
#include "world/tiles/tile_planes.h"
#include "world/tiles/tile_queries.h"

int SampleGroundHeight(SMapPosition& position)
{
    int height = kFlatGround;
    if (position.Layer() == 0)
        height = SurfaceGroundHeight(Planes().groundHeight, position.x, position.y);
    // The stored height is cut to 13 bits so that it cannot spill into the layer bits; the
    // returned one is not cut.
    position.z = static_cast<uint16_t>((position.z & 0xE000) | (height & 0x1FFF));
    return height;
}

int SampleWaterHeight(SMapPosition& position)
{
    const uint16_t* plane = Planes().waterHeight;
    const int height = TerrainHeight::Bilinear(position.x, position.y, [plane](int i) { return plane[i] & 0x1FFF; });
    // Samples masked to 13 bits blend to at most 0x1FFF, so this assignment leaves the layer bits
    // zero.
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
            // Read before Release, since the bridge may not outlive the reference given up there.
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
