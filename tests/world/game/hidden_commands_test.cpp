// The hidden console commands and "AI.local": refused until enabled, in network games and
// without an interface; their effects at the cursor tile (kept inside the world); the reset at
// game starts.
#include "tests/world/game_fixture.h"

#include "core/console/console.h"
#include "world/game/hidden_commands.h"
#include "world/missions/missions.h"
#include "world/path/path_debug.h"

#include <cstdlib>
#include <string>

namespace {

using worldtest::GameTest;

// The interface with a mouse pointer over a tile.
class CCursorInterface : public worldtest::CLoggingInterfaceServices {
public:
    using CLoggingInterfaceServices::CLoggingInterfaceServices;
    bool CursorTile(int* x, int* y) override
    {
        *x = cursorX;
        *y = cursorY;
        // There is a tile under the pointer in every test, and its position is passed on
        // unclamped, so keeping it inside the world is left to the commands.
        return true;
    }
    int cursorX = 0, cursorY = 0;
};

// Records the area operations it is asked for.
class CRecordingTargets : public IHiddenCommandTargets {
public:
    int KillArea(CWorld* w, uint16_t mask, int x, int y, int layer, int radius) override
    {
        return Record("kill", w, mask, x, y, layer, radius, 0);
    }
    int DamageArea(CWorld* w, uint16_t mask, int x, int y, int layer, int radius, int damage) override
    {
        return Record("damage", w, mask, x, y, layer, radius, damage);
    }
    int ShowArea(CWorld* w, uint16_t mask, int x, int y, int layer, int radius, int flags) override
    {
        return Record("show", w, mask, x, y, layer, radius, flags);
    }
    int HideArea(CWorld* w, uint16_t mask, int x, int y, int layer, int radius) override
    {
        return Record("hide", w, mask, x, y, layer, radius, 0);
    }
    // Turns one call into text of the form "kill 65535 127,0 0 8 0;", that is mask, tile, layer,
    // radius and the extra value. Calls are appended, so an unwanted second call also breaks a
    // comparison. The result 1 is what lets the command report success.
    int Record(const char* what, CWorld* w, uint16_t mask, int x, int y, int layer, int radius, int extra)
    {
        // A call for a world other than the expected one gets extra words in its text and so
        // matches no expected string.
        calls += std::string(what) + (w == world ? "" : " other world") + " " + std::to_string(mask) + " " +
                 std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(layer) + " " +
                 std::to_string(radius) + " " + std::to_string(extra) + ";";
        return 1;
    }
    // Set by the fixture once the world exists; used for comparison and not owned.
    CWorld* world = nullptr;
    std::string calls;
};

// Puts a small single-player game and an intercepted console around each test. The console, the
// command state and the tuning values outlive a single test, so SetUp and TearDown both reset the
// command state, and TearDown takes back every pointer into this object.
class HiddenCommandsTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // This has to follow the base SetUp, which fills the whole service table and would put its
        // own interface service back.
        GameServices().interface = &cursor;
        ProgramContext().Bind<IHiddenCommandTargets>(&targets);
        ResetHiddenCommandState();
        // The callback holds a pointer to this fixture, so TearDown must clear it before the
        // fixture goes away.
        Console().SetOutput([this](const char16_t* text) { output += ToNarrowString(text).GetText(); });
        // The console keeps its entries from one test to the next, so the commands are registered
        // by the first test that runs and found by the later ones.
        if (Console().FindEntry("Test.Enable") < 0) {
            EXPECT_EQ(RegisterHiddenCommands(), 1);
        }
        // A single-player game: player 2 local, controlled by the interface, player 5 its enemy.
        world = EnterWorld(0, 64, 0, 64, 64);
        targets.world = world;
        local = EnterPlayer(2);
        // Set by hand, because EnterPlayer has no parameter for it.
        local->isLocal = 1;
        enemy = EnterPlayer(5);
        CreatePlayerInterface(local, 0);
        GameRecord().state = eGameSingle;
        cursor.currentView = 0;
        cursor.viewSlot = 0;
        log.clear();
    }
    void TearDown() override
    {
        // The output goes first, so that nothing printed later in the teardown reaches this
        // object.
        Console().ClearOutput();
        ResetHiddenCommandState();
        ProgramContext().Bind<IHiddenCommandTargets>(nullptr);
        GameTest::TearDown();
    }
    // The command's result as the console printed it.
    int Run(const std::string& line)
    {
        output.clear();
        Console().ExecuteLine(line.c_str(), 0);
        // The last arrow is taken, so earlier output does not matter, and + 3 skips "-> ": a line
        // ending in "-> 1" gives 1. Without an arrow the result is -1, which differs from both a
        // refusal (0) and a success (1).
        const size_t arrow = output.rfind("-> ");
        return arrow == std::string::npos ? -1 : std::atoi(output.c_str() + arrow + 3);
    }

    CCursorInterface cursor{log};
    CRecordingTargets targets;
    CWorld* world = nullptr;
    CPlayer* local = nullptr;
    CPlayer* enemy = nullptr;
    std::string output;
};

// Each line must be refused with 0 while the guard holds. Test.Enable and Test.Mirror are left out
// because they work without it. A new guarded command belongs in this list.
const char* const kGuarded[] = {
    "Test.Restore",
    "Test.MineField",
    "Test.KillEnemies",
    "Test.KillAll",
    "Test.DestroySelection",
    "Test.DestroyVisibleEnemies",
    "Test.Damage",
    "Test.Show",
    "Test.Hide",
    "Test.MeteorRain",
    "Test.ClearSight",
    "Test.PaceA",
    "Test.PaceB",
    "Test.ShowAll",
    "Test.Place 70, 5 Tree",
    "Test.Money 500",
    "Test.MilitaryLimit 9",
    "Test.ResearchAll 1",
    "Test.Research Engineering",
    "Test.ResearchKind1 1",
    "AI.local 5",
};

// "AI.local " is 9 characters long, so the number starts at offset 9: "AI.local 5" gives 5.
int TakeControlLine(const std::string& line) { return ConsoleTakeControl(std::atoi(line.c_str() + 9)); }

TEST_F(HiddenCommandsTest, EveryCommandButTheMirrorWaitsForTheEnablingOne)
{
    // Copied value by value, because GameTuningValues gives access to the live numbers and a kept
    // pointer would only compare them with themselves.
    const int32_t tuning[5] = {GameTuningValues()[0], GameTuningValues()[1], GameTuningValues()[2],
                               GameTuningValues()[3], GameTuningValues()[4]};
    IGameInterface* face = GameRecord().interface;
    CWorldPlayer* controlled = face->ControlledWorldPlayer();
    const int32_t money = local->money, limit = local->militaryUnitsLimit.limit;
    // Runs the whole list and then checks that nothing moved: no area call, no money, limit,
    // research, tuning or control change. Since the starting values were captured once, the three
    // rounds are all held against the same state.
    const auto refusedAll = [&](const char* when) {
        for (const char* line : kGuarded) {
            const std::string text = line;
            // rfind with position 0 tests for a prefix. The AI.local line goes straight to
            // ConsoleTakeControl instead of through the console.
            const int result = text.rfind("AI.local", 0) == 0 ? TakeControlLine(text) : Run(text);
            EXPECT_EQ(result, 0) << line << " " << when;
        }
        EXPECT_EQ(targets.calls, "") << when;
        EXPECT_EQ(local->money, money) << when;
        EXPECT_EQ(local->militaryUnitsLimit.limit, limit) << when;
        EXPECT_TRUE(local->GetResearchQueue().empty()) << when;
        EXPECT_EQ(std::vector<int32_t>(GameTuningValues(), GameTuningValues() + 5),
                  std::vector<int32_t>(tuning, tuning + 5))
            << when;
        EXPECT_EQ(HiddenCommandState().showAllObjects, 0) << when;
        EXPECT_EQ(HiddenCommandState().instantResearchAll, 0) << when;
        EXPECT_EQ(face->ControlledWorldPlayer(), controlled) << when;
    };
    refusedAll("before enabling");
    EXPECT_EQ(Run("Test.Mirror"), 1);

    // A network game: the enabling command still sets the flag, and nothing else acts.
    GameRecord().state = eGameNetwork;
    // With the flag now set, the refusals that follow can only come from the state of the game.
    EXPECT_EQ(Run("Test.Enable"), 1);
    EXPECT_EQ(HiddenCommandState().enabled, 1);
    refusedAll("in a network game");

    // Without an interface.
    GameRecord().state = eGameSingle;
    GameRecord().interface = nullptr;
    refusedAll("without an interface");
    // Put back so that the fixture's teardown finds the interface and deletes it.
    GameRecord().interface = face;
}

// The world starts at column 64 and is 64 by 64 tiles, so its columns run from 64 to 127 and its
// rows from 0 to 63. A pointer at (300, -4) is therefore moved to (127, 0).
TEST_F(HiddenCommandsTest, AreaCommandsActAtTheCursorKeptInsideTheWorld)
{
    ASSERT_EQ(Run("Test.Enable"), 1);
    // The pointer beyond the world's right and top edges: the nearest tile inside, (127, 0).
    cursor.cursorX = 300;
    cursor.cursorY = -4;
    const uint16_t own = local->playerBit;
    // Everyone but the local player and the top bit. Player 2 has bit 4, so the mask is 0xFFFF
    // without 0x8004, which is 0x7FFB or 32763. The cast drops the upper half that the complement
    // sets.
    const uint16_t others = uint16_t(~(own | 0x8000u));
    const struct {
        const char* line;
        std::string call;
    } cases[] = {
        {"Test.KillEnemies", "kill " + std::to_string(others) + " 127,0 0 8 0;"},
        {"Test.KillAll", "kill 65535 127,0 0 8 0;"},
        {"Test.Damage", "damage " + std::to_string(others) + " 127,0 0 8 50;"},
        {"Test.Show", "show " + std::to_string(own) + " 127,0 0 8 0;"},
        {"Test.Hide", "hide " + std::to_string(own) + " 127,0 0 8 0;"},
    };
    for (const auto& c : cases) {
        targets.calls.clear();
        EXPECT_EQ(Run(c.line), 1) << c.line;
        EXPECT_EQ(targets.calls, c.call) << c.line;
    }
    // Money to the local player and both income totals of its world player; its military limit.
    CWorldPlayer* wp = local->GetWorldPlayer(0);
    const int32_t money = local->money, earned = wp->statistics.words[0], income = wp->statistics.words[2];
    EXPECT_EQ(Run("Test.Money 500"), 1);
    EXPECT_EQ(local->money, money + 500);
    EXPECT_EQ(wp->statistics.words[0], earned + 500);
    EXPECT_EQ(wp->statistics.words[2], income + 500);
    EXPECT_EQ(Run("Test.MilitaryLimit 12"), 1);
    EXPECT_EQ(local->militaryUnitsLimit.limit, 12);
    // Text that is no number is refused and must not be read as a limit of 0.
    EXPECT_EQ(Run("Test.MilitaryLimit many"), 0);
    EXPECT_EQ(local->militaryUnitsLimit.limit, 12);

    // Without the player subsystem's area operations the commands say they did nothing.
    ProgramContext().Bind<IHiddenCommandTargets>(nullptr);
    EXPECT_EQ(Run("Test.KillAll"), 0);
}

TEST_F(HiddenCommandsTest, GameStartsResetWhatTheCommandsChanged)
{
    ASSERT_EQ(Run("Test.Enable"), 1);
    EXPECT_EQ(Run("Test.PaceA"), 1);
    EXPECT_EQ(Run("Test.PaceB"), 1);
    EXPECT_EQ(GameTuningValues()[3], 10);
    EXPECT_EQ(GameTuningValues()[4], 10);
    EXPECT_EQ(Run("Test.ResearchAll 1"), 1);
    EXPECT_EQ(Run("Test.ResearchKind1 1"), 1);
    EXPECT_EQ(Run("Test.ShowAll"), 1);
    // Set directly, since no command of this test changes it, to show that the reset covers it
    // too.
    PathInfoType() = 3;
    // A reference to the live state, so the sums below see the changes made by the commands and by
    // the reset. Each flag is 0 or 1 here, which makes 3 mean that all three are set.
    const SHiddenCommandState& s = HiddenCommandState();
    EXPECT_EQ(s.instantResearchAll + s.instantResearchKind1 + s.showAllObjects, 3);

    GameServices().flow->ResetHiddenCommandState(); // the fixture's flow does nothing
    ResetHiddenCommandState();
    EXPECT_EQ(s.enabled + s.instantResearchAll + s.instantResearchKind1 + s.showAllObjects, 0);
    EXPECT_EQ(GameTuningValues()[3], 1);
    EXPECT_EQ(GameTuningValues()[4], 1);
    EXPECT_EQ(PathInfoType(), 0);
    // The reset also cleared the enabling flag, so the command is refused again.
    EXPECT_EQ(Run("Test.PaceA"), 0);
}

TEST_F(HiddenCommandsTest, TakeControlHandsTheInterfaceToAnotherPlayer)
{
    IGameInterface* face = GameRecord().interface;
    EXPECT_EQ(ConsoleTakeControl(5), 0); // not enabled
    EXPECT_EQ(face->ControlledWorldPlayer(), local->GetWorldPlayer(0));
    ASSERT_EQ(Run("Test.Enable"), 1);
    for (int index : {-1, 16, 9}) // outside 0..15, and an empty slot
        EXPECT_EQ(ConsoleTakeControl(index), 0) << index;
    // Control is handed over in the world that the current view shows, so without one there is no
    // world player to hand over to.
    cursor.viewSlot = -1; // the current view shows no world
    EXPECT_EQ(ConsoleTakeControl(5), 0);
    cursor.viewSlot = 0;

    EXPECT_EQ(ConsoleTakeControl(5), 1);
    // The interface, the map player and the map picture have to change together, or the map would
    // still be drawn for the old player.
    EXPECT_EQ(face->ControlledWorldPlayer(), enemy->GetWorldPlayer(0));
    EXPECT_EQ(WorldServices().worldMap->MapPlayer(), enemy);
    EXPECT_NE(std::find(log.begin(), log.end(), "map clear player"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "map redraw"), log.end());
}

} // namespace
