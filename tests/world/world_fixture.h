#pragma once
// Shared set-up of the world tests: clean planes and world slots, and recording fakes for the
// services of the subsystems above the world.

#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace worldtest {

struct STerrainChange {
    CWorld* world;
    STileRect rect;
    int layer;
    int flag;
};

// Terrain drawing: records the cache invalidations that terrain changes end in.
class CFakeTerrain : public ITerrainServices {
public:
    int LoadEnvironmentLighting(const char* name) override
    {
        lightings.push_back(name);
        return 1;
    }
    int InvalidateTerrainCells(CWorld& w, const STileRect& r, int layer) override
    {
        changes.push_back({&w, r, layer, 0});
        return layer == failLayer ? 0 : 1;
    }
    void UpdateTerrainTextureSet(CWorld&, CTexture*, const STileRect& r) override { textureUpdates.push_back(r); }
    CTexture* BuildTerrainTextureSet(CWorld&) override
    {
        builtWhileCurrent.push_back(CurrentWorld());
        return reinterpret_cast<CTexture*>(&textures[built++ % 8]);
    }
    void ReleaseTexture(CTexture*) override { ++released; }

    int failLayer = -1;
    std::vector<std::string> lightings;
    std::vector<STerrainChange> changes;
    std::vector<STileRect> textureUpdates;
    std::vector<CWorld*> builtWhileCurrent;
    int built = 0;
    int released = 0;
    char textures[8] = {};
};

class CFakeWorldMap : public IWorldMapServices {
public:
    bool Exists() override { return exists; }
    const CTexture* TextureSet() override { return textureSet; }
    void Refresh() override { ++refreshes; }
    void Rebuild(int, int, int) override { ++rebuilds; }
    void UpdateAt(int x, int y) override { updates.push_back(x | y << 8); }

    bool exists = false;
    const CTexture* textureSet = nullptr;
    int refreshes = 0;
    int rebuilds = 0;
    std::vector<int> updates;
};

class CFakePlayers : public IPlayerServices {
public:
    uint32_t* LocalPlayerOptionWord() override { return hasLocal ? &options : nullptr; }
    bool hasLocal = false;
    uint32_t options = 0;
};

class CFakePathSectors : public IPathSectorServices {
public:
    void ClearSectors(const STileRect& r, int layer) override { cleared.push_back({r, layer}); }
    std::vector<std::pair<STileRect, int>> cleared;
};

// Clears the planes, the slots and the current and viewed worlds, and installs the fakes.
class WorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteAllCellLists();
        std::memset(static_cast<void*>(&Planes()), 0, sizeof(SWorldPlanes));
        for (int i = 0; i < kWorldSlots; ++i)
            SetWorldSlot(i, nullptr);
        SetCurrentWorld(nullptr);
        SetViewedWorld(nullptr);
        WorldMapInitFlags() = 0;
        ResetWorldServices();
        WorldServices().terrain = &terrain;
        WorldServices().worldMap = &worldMap;
        WorldServices().players = &players;
        WorldServices().pathSectors = &pathSectors;
        // A terrain set counts as loaded, so new lands need no terrain files.
        std::memset(Planes().terrainKey, 0x11, sizeof Planes().terrainKey);
    }
    void TearDown() override
    {
        DeleteAllCellLists();
        ResetWorldServices();
    }

    CFakeTerrain terrain;
    CFakeWorldMap worldMap;
    CFakePlayers players;
    CFakePathSectors pathSectors;
};

} // namespace worldtest
