#pragma once
// For benchmarks: marks the planes as holding a terrain set, so worlds can be started without
// terrain files.

#include "world/tiles/tile_planes.h"

inline void MarkTerrainSetLoaded() { Planes().terrainKey[0] = 1; }
