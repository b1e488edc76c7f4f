/*
 * Builds the limits with their defaults on the first call; callers share one changeable object.
 */
#include "world/terrain/terrain_thresholds.h"

STerrainThresholds& TerrainThresholds()
{
    static STerrainThresholds thresholds;
    return thresholds;
}
