/*
 * Returns a function-local static, so the defaults are set before a caller reads them.
 */
#include "world/terrain_thresholds.h"

STerrainThresholds& TerrainThresholds()
{
    static STerrainThresholds thresholds;
    return thresholds;
}
