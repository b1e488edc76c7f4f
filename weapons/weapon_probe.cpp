#include "weapons/weapon_probe.h"

#include "world/tiles/ground_pose.h"
#include "world/world.h"
#include "world/world_list.h"

int ProbeSurfaceHeight(int tileX, int tileY, int layer) { return layer == 0 ? GroundHeightAt(tileX, tileY) : 0; }

int ProbeFlightPoint(const SMapPosition& point, CGameObject** hit, CGameObject* /*ignored*/)
{
    *hit = nullptr;
    const CWorld* world = CurrentWorld();
    if (world == nullptr)
        return 0;
    if ((point.z >> 13) == 0 && (point.z & 0x1FFF) < ProbeSurfaceHeight(point.TileX(), point.TileY(), 0))
        return 3;
    return 0;
}
