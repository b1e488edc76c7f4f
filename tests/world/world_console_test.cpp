// The world module's and the game flow's console entries over the current world.
#include "tests/world/game_fixture.h"

#include "core/console/console.h"
#include "world/game/game_flow_service.h"

namespace {

using worldtest::GameTest;

// Collects the text the console prints during a test. The sink set here holds the fixture's
// address, so it must be removed before the fixture goes away.
class WorldConsoleTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        Console().SetOutput([this](const char16_t* text) { output += ToNarrowString(text).GetText(); });
    }
    void TearDown() override
    {
        Console().ClearOutput();
        GameTest::TearDown();
    }
    // Runs a line in the program's console, where the world layer's start may have registered
    // the entries already.
    int Run(const char* line)
    {
        // A negative index means the entry is missing. One entry stands for its whole group, so a
        // group registered earlier is not registered twice.
        if (Console().FindEntry("World.StartingPoints") < 0) {
            EXPECT_EQ(RegisterWorldVariables(), 1);
        }
        if (Console().FindEntry("Game.SaveGame") < 0) {
            EXPECT_EQ(RegisterGameConsoleCommands(), 1);
        }
        // Emptied for each line, so a search in the text cannot match what an earlier command
        // printed.
        output.clear();
        return Console().ExecuteLine(line, 0);
    }
    std::string output;
};

TEST_F(WorldConsoleTest, EntriesActOnTheCurrentWorld)
{
    CWorld* world = EnterWorld(0, 0, 0, 64, 64);
    world->margin = 12;
    world->levelInfo.SetPlayerStart(2, 5, 6);
    SetCurrentWorld(world);

    // A margin of 0 leaves the 12 in place although the entry still returns 1, so the result alone
    // does not show that a value was taken.
    EXPECT_EQ(Run("World.Margin 0"), 1);
    EXPECT_EQ(world->margin, 12);
    EXPECT_EQ(Run("World.Margin 8"), 1);
    EXPECT_EQ(world->margin, 8);
    // Here the refusal does show in the result: 40 gives 0 and the scale stays at 16.
    EXPECT_EQ(Run("Private.HeightScale 40"), 0);
    EXPECT_EQ(world->heightScale, 16);
    EXPECT_EQ(Run("Private.HeightScale 4"), 1);
    EXPECT_EQ(world->heightScale, 4);

    const uint32_t flags = world->flags;
    EXPECT_EQ(Run("WorldMap.Flags"), 1);
    EXPECT_EQ(world->flags, flags);
    EXPECT_EQ(Run("WorldMap.Flags 3"), 1);
    EXPECT_EQ(world->flags, CWorld::ApplyFlagRule(3));

    EXPECT_EQ(Run("World.StartingPoints"), 1);
    EXPECT_NE(output.find("Player 0x02 - 0x05, 0x06"), std::string::npos) << output;

    EXPECT_EQ(Run("Game.SaveGame OnlyOneWord"), 1);
    EXPECT_NE(output.find('0'), std::string::npos) << output;
    EXPECT_EQ(Run("Game.SetTime 300"), 0);
    EXPECT_EQ(Run("WorldMap.InitFlags"), 1);
}

} // namespace
