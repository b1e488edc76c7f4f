// The sample data's first level, started as the game starts a set-up game: through the file
// system by the mission file's key, into world slot 0, classified by the editor's terrain passes.
#include "build_config.h"
#include "core/io/files/file_system.h"
#include "editor/editor_terrain.h"
#include "players/player.h"
#include "world/tiles/cell_lists.h"
#include "world/game/game_record.h"
#include "world/game/game_state.h"
#include "world/save/level_files.h"
#include "world/missions/missions.h"
#include "world/terrain/terrain_set.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/game/world_slots.h"
#include "tests/tools/sample_world_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class SampleLevelTest : public sampletest::SampleWorldTest {
protected:
    static void Key(const char* name, uint8_t key[16])
    {
        SFileInfo info;
        ASSERT_NE(FileSystem().FindFile(name, &info), nullptr) << name;
        ASSERT_TRUE(info.hasKey);
        std::memcpy(key, info.key.bytes, 16);
    }
};

uint32_t ClassAt(int x, int y) { return Planes().tileWord[TileIndex(x, y)] & TileWord::kClassMask; }

TEST_F(SampleLevelTest, StandInStartPlaysTheLevelWithOneLocalPlayer)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    ASSERT_NE(GetWorldSlot(0), nullptr);
    ASSERT_NE(GetPlayerSlot(0), nullptr);
    EXPECT_EQ(GetPlayerSlot(0)->isLocal, 0x20);
    ASSERT_NE(GetPlayerSlot(1), nullptr);
    EXPECT_EQ(GetPlayerSlot(2), nullptr);
    // Both play the sample race, whose record names the group transporter that delivers the units
    // either orders.
    EXPECT_EQ(GetPlayerSlot(0)->race, 1);
    EXPECT_EQ(GetPlayerSlot(1)->race, 1);
    EXPECT_EQ(StartLevelWithLocalPlayer("Missing", 0), 0);
}

TEST_F(SampleLevelTest, StartsInSlotZeroWithItsTerrain)
{
    uint8_t missionKey[16];
    Key("Levels\\First.mis", missionKey);
    CMissionSlots setup;
    setup.SetEntry(0, 1, 1, true, "Player", nullptr);
    setup.SetEntry(1, 1, 1, false, "Computer", nullptr);
    setup.SetScript(missionKey, nullptr, 15, false, false, true);
    ASSERT_EQ(StartSetupGame(setup), 1);
    EXPECT_EQ(GameRecord().state, eGameSingle);
    ASSERT_NE(GetPlayerSlot(0), nullptr);
    ASSERT_NE(GetPlayerSlot(1), nullptr);

    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->rect, (STileRect{0, 0, 128, 128}));
    EXPECT_EQ(world->levelInfo.name, "First");
    EXPECT_EQ(world->levelInfo.CountUsedSlots(), 2);
    EXPECT_EQ(world->levelInfo.slots[1].startX, 97);
    EXPECT_EQ(world->hasTunnels, 1);
    EXPECT_EQ(world->markers.GetCount(), 3);
    EXPECT_GT(world->levelInfo.totalResources, 0);
    EXPECT_EQ(std::string(Planes().terrainName), "Teren1");

    // The margin is sealed, the lake is water, the steep hill's top is rock, the start points
    // stand on open ground, and the tunnel passes under the middle.
    EXPECT_EQ(ClassAt(3, 3), TileWord::kClassSealed);
    EXPECT_TRUE(ClassAt(50, 52) == TileWord::kClassShallow || ClassAt(50, 52) == TileWord::kClassDeep ||
                ClassAt(50, 52) == TileWord::kClassDeepInner)
        << ClassAt(50, 52);
    EXPECT_EQ(ClassAt(40, 90), TileWord::kClassRock);
    for (const auto& [x, y] : {std::pair{30, 30}, std::pair{97, 97}})
        EXPECT_LE(ClassAt(x, y), TileWord::kClassSandInner) << x << "," << y;
    EXPECT_NE(Planes().tileWord[TileIndex(64, 81)] & TileWord::kTunnel, 0u);
    EXPECT_NE(Planes().tileWord[TileIndex(40, 40)] & TileWord::kJoins, 0u);

    // Every tile inside the margin shows a texture of the set that fits its corners.
    int mismatches = 0;
    for (int y = 16; y < 111; ++y) {
        for (int x = 16; x < 111; ++x) {
            const int kinds[4] = {
                Planes().terrainKind[TileIndex(x, y)] & 7, Planes().terrainKind[TileIndex(x + 1, y)] & 7,
                Planes().terrainKind[TileIndex(x + 1, y + 1)] & 7, Planes().terrainKind[TileIndex(x, y + 1)] & 7};
            uint16_t list[kTerrainSetMaxTiles];
            const int n = GetTerrainTileCandidates(kinds, 0, list, 0);
            const uint32_t texture = Planes().textureWord[TileIndex(x, y)] & 0x1FF;
            bool found = false;
            for (int i = 0; i < n; ++i)
                found = found || (list[i] & 0x1FF) == texture;
            mismatches += found ? 0 : 1;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
