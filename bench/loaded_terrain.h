#pragma once
// A terrain service for benchmarks: every terrain set "loads" at once and marks the planes as
// holding one, so worlds can be started without terrain files.

#include "world/tile_planes.h"
#include "world/world_services.h"

class CLoadedTerrain : public ITerrainServices {
public:
    bool LoadTerrainSet(const char*) override
    {
        Planes().terrainKey[0] = 1;
        return true;
    }
};
