#pragma once
// The limits by which tiles are classified after a terrain change and by which building
// placement judges ground: console variables of the world module ("Private.*"), one set for the
// program.

#include <cstdint>

struct STerrainThresholds {
    int32_t joinDiff = 160;   // largest change of slope across a straight join
    int32_t joinXYDiff = 160; // the same across a diagonal join
    int32_t angleDiff = 160;  // largest twist of a tile
    int32_t rockAngle = 179;  // steepest span of a tile before it is rock
    int32_t deepWater = 256;  // depth from which water is deep
    // The span above which a tile is a slope (not a console variable).
    static constexpr int32_t kSlopeSpan = 93;
};

// The program's values; the console reaches them through RegisterWorldVariables.
STerrainThresholds& TerrainThresholds();
