#include "world/terrain_thresholds.h"

#include "core/console/console.h"

STerrainThresholds& TerrainThresholds()
{
    static STerrainThresholds thresholds;
    return thresholds;
}

void RegisterTerrainConsoleVariables()
{
    STerrainThresholds& t = TerrainThresholds();
    CConsoleEntry().MakeIntVariable(&t.joinDiff, "Private.JoinDiff").SetRange(0, 256).Register();
    CConsoleEntry().MakeIntVariable(&t.joinXYDiff, "Private.JoinXYDiff").SetRange(0, 256).Register();
    CConsoleEntry().MakeIntVariable(&t.angleDiff, "Private.AngleDiff").SetRange(0, 256).Register();
    CConsoleEntry().MakeIntVariable(&t.rockAngle, "Private.RockAngle").SetRange(0, 256).Register();
    CConsoleEntry().MakeIntVariable(&t.deepWater, "Private.DeepWater").SetRange(0, 8192).Register();
}
