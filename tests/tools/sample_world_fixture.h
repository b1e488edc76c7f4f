#pragma once
// The world set up as the program has it at the front end, over the built sample data, for the
// tests that start the sample level; everything it binds is undone after each test.

#include <cstring>

#include <gtest/gtest.h>

#include "build_config.h"
#include "core/io/files/file_system.h"
#include "editor/editor_terrain.h"
#include "players/player_services.h"
#include "world/tiles/cell_lists.h"
#include "world/game/game_state.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

namespace sampletest {

class SampleWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteAllCellLists();
        std::memset(static_cast<void*>(&Planes()), 0, sizeof(SWorldPlanes));
        FileSystem().Reset();
        FileSystem().MountPattern(TORVANE_DEFAULT_DATA_DIR, ">");
        MountMore();
        ResetWorldServices();
        ResetGameServices();
        BindEditorServices();
        BindPlayerServices(true);
        BindMore();
        InitWorld();
        EnterGameState(eGameFrontEnd);
    }
    void TearDown() override
    {
        ShutdownWorld();
        BindPlayerServices(false);
        DeleteAllCellLists();
        ResetWorldServices();
        ResetGameServices();
        FileSystem().Reset();
    }
    // Called after the data folder is mounted, before the world starts.
    virtual void MountMore() {}
    // Called after the services are reset, before the world starts.
    virtual void BindMore() {}
};

} // namespace sampletest
