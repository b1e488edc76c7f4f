/*
 * Checks how the game moves between its states: what a change tears down, sets up and stores, and
 * which requests it refuses. Each test puts values into the session's GameRecord(), LoadingState()
 * or ResultsData(), makes one or more calls, then reads those records back. Outside effects are
 * checked through log, a list of call texts whose order counts, and through pacing, which holds
 * the frame floor and the thread flag. Tests clear log after their setup wherever the setup's own
 * calls would mix with the expected ones.
 */
#include "tests/world/game_fixture.h"

#include "objects/system/object_services.h"
#include "objects/sight/sight_world.h"

namespace worldtest {
namespace {

using GameStateTest = GameTest;

TEST_F(GameStateTest, LeavingAGameTearsItDownInOrderThenSetsTheFrontEnd)
{
    GameRecord().state = eGameSingle;
    EnterWorld(0, 0, 0, 64, 64);
    EnterPlayer(2, 1);
    ASSERT_NE(CreatePlayerInterface(GetPlayerSlot(2), 0), nullptr);
    GameRecord().campaignTag = 14;
    LoadingState().resultsPending = 1;
    // Entering the world and the player may log calls too; without this clear they would stand
    // ahead of the teardown in the comparison below.
    log.clear();

    SetGameState(eGameFrontEnd);

    // The whole list is compared, so an added, dropped or reordered call fails the test, even when
    // the end state is the same.
    const CallLog expected = {"save profile", "release object list", "close results", "close video 1/0", "map free",
                              // the world leaves play
                              "mission reset 1", "map hide world", "view forget world", "camera forget world",
                              "interface world changed 1", "player 2 leaves world 1",
                              // every player (the map was drawn for this one), then the interface
                              "map clear player", "frame view remove 2", "player deleted 2", "interface deleted",
                              "reset missions", "clear found objects", "open parameter file",
                              // the new state
                              "interface mode 4/1", "camera mode 4", "run event", "release meshes", "graph rates 30/5",
                              "thread stop"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(GameRecord().state, eGameFrontEnd);
    EXPECT_EQ(GameRecord().tickCount, 6144u);
    EXPECT_EQ(GameRecord().campaignTag, -1);
    EXPECT_EQ(GameRecord().interface, nullptr);
    EXPECT_EQ(LoadingState().resultsPending, 0);
    EXPECT_EQ(GetWorldSlot(0), nullptr);
    EXPECT_EQ(GetPlayerSlot(2), nullptr);
}

// The start tick sets the time of day: with 0x4000 (16384) ticks to a day, 6144 is three eighths
// of the day and 8192 is half of it.
TEST_F(GameStateTest, EachStateSetsItsTickStartFrameFloorAndGameThread)
{
    struct SCase {
        int state;
        uint32_t tick;
        uint32_t floor;
        bool thread;
    };
    const SCase cases[] = {
        {eGameCampaign, 6144, 5, true}, {eGameSingle, 6144, 5, true},    {eGameNetwork, 6144, 1, true},
        {eGameEditor, 8192, 5, true},   {eGameFrontEnd, 6144, 5, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.state);
        // Starting from a state that is not in the table keeps each call a real change, since
        // SetGameState ignores a request for the current state.
        GameRecord().state = eGameStarting;
        GameRecord().tickCount = 77;
        pacing.floor = 0;
        // The flag starts as the opposite of the expected value, so a call that leaves the thread
        // alone fails.
        pacing.threadRunning = !c.thread;
        SetGameState(c.state);
        EXPECT_EQ(GameRecord().state, c.state);
        EXPECT_EQ(GameRecord().tickCount, c.tick);
        EXPECT_EQ(pacing.floor, c.floor);
        EXPECT_EQ(pacing.threadRunning, c.thread);
    }
}

TEST_F(GameStateTest, SameOrInvalidStateChangesNothing)
{
    // In order: the current state, eGameStarting, and a number off each end of the range.
    // eGameStarting is refused here although InitWorld and ResetGameRecord do set it.
    for (int state : {int(eGameSingle), int(eGameStarting), -1, 6}) {
        SCOPED_TRACE(state);
        GameRecord().state = eGameSingle;
        GameRecord().tickCount = 1234;
        log.clear();
        SetGameState(state);
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(GameRecord().state, eGameSingle);
        EXPECT_EQ(GameRecord().tickCount, 1234u);
    }
}

TEST_F(GameStateTest, ApplyGameStateDoesNotStoreTheStateAndSavesNoProfileFromTheFrontEnd)
{
    GameRecord().state = eGameFrontEnd;
    // Unlike SetGameState, this does its work even when the state asked for is the one already
    // stored.
    ApplyGameState(eGameFrontEnd);
    EXPECT_EQ(log.front(), "release object list"); // no profile save outside a game
    EXPECT_EQ(GameRecord().state, eGameFrontEnd);

    log.clear();
    ApplyGameState(eGameSingle); // entering a game tears nothing down
    EXPECT_EQ(log.front(), "interface mode 1/1");
    EXPECT_EQ(GameRecord().state, eGameFrontEnd);
}

// A day has 256 steps of 64 ticks. The result is the first tick strictly after the current one
// that falls on the step: from 100, step 2 gives 2 * 64 = 128, but from 128 it gives 16384 + 128.
TEST_F(GameStateTest, SetDayTimeMovesToTheNextTickOfThatTimeOfDay)
{
    struct SCase {
        uint32_t tick;
        int step;
        uint32_t expected;
    };
    const SCase cases[] = {
        {0, 0, 0x4000}, // already at the time: a whole day
        {0x4000 + 100, 0, 0x8000},
        {100, 2, 128},          // later the same day
        {128, 2, 0x4000 + 128}, // exactly at the time: the next day
        {0x4000 + 200, 255, 0x4000 + 255 * 64},
        {0xFFFFC000u + 1, 0, 0}, // the counter wraps like the tick counter does
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.step);
        GameRecord().tickCount = c.tick;
        log.clear();
        EXPECT_EQ(SetDayTime(c.step), 1);
        EXPECT_EQ(GameRecord().tickCount, c.expected);
        EXPECT_EQ(log, CallLog{"game rate 20"});
    }
    // Steps run from 0 to 255. Others return 0 and leave the tick alone; step 256 would be 256 *
    // 64 = 16384, a whole day.
    GameRecord().tickCount = 5;
    EXPECT_EQ(SetDayTime(256), 0);
    EXPECT_EQ(SetDayTime(-1), 0);
    EXPECT_EQ(GameRecord().tickCount, 5u);
}

// The major number is in bits 16 to 23 and the minor in bits 24 to 31: 0x01145347 has 0x14 = 20
// and 0x01 = 1. The minor sits above the major, so comparing the raw values would wrongly rank
// 19.9 (0x09135347) over 20.1.
TEST_F(GameStateTest, FileVersionComparesMajorThenMinor)
{
    struct SCase {
        uint32_t value;
        int major;
        int minor;
        int expected;
    };
    const SCase cases[] = {
        {0x01145347, 20, 1, 1}, // the saved-game value: 20.1
        {0x01145347, 20, 2, 0},
        {0x00155347, 20, 9, 1}, // 21.0
        {0x09135347, 20, 0, 0}, // 19.9
    };
    for (const SCase& c : cases) {
        GameRecord().fileValue = c.value;
        EXPECT_EQ(IsFileVersionAtLeast(c.major, c.minor), c.expected) << std::hex << c.value;
    }
}

TEST_F(GameStateTest, WorldStartInstallsTheObjectServiceAndShutdownRemovesIt)
{
    InitWorld();
    EXPECT_EQ(GameRecord().state, eGameStarting);
    EXPECT_EQ(GameRecord().tickCount, 0u);
    // Changed after InitWorld so that the next check proves the service reads the live tick count,
    // not one taken at the start.
    GameRecord().tickCount = 4321;
    EXPECT_EQ(ObjectServices::World().GetGameTick(), 4321u);
    // Compares addresses: sight works directly on the session's plane, not on a copy.
    EXPECT_EQ(SightWorld::Get().GetCellPlayerMasks(), Planes().playerMask);
    const CallLog started = {"reset terrain and lighting", "init object lists",     "open parameter file",
                             "init unit counters",         "register script types", "sight circles"};
    EXPECT_EQ(log, started);

    log.clear();
    ShutdownWorld();
    EXPECT_EQ(log.front(), "release object list"); // state 5: no profile to save
    // The last three calls are counted from the end, so calls added in the middle of the shutdown
    // do not disturb these checks.
    EXPECT_EQ(log[log.size() - 3], "release terrain textures");
    EXPECT_EQ(log[log.size() - 2], "shutdown missions");
    EXPECT_EQ(log.back(), "free script types");
    EXPECT_EQ(ObjectServices::World().GetGameTick(), 0u);
    EXPECT_EQ(SightWorld::Get().GetCellPlayerMasks(), nullptr);
    ResetWorldServices();
}

// The reset reaches beyond GameRecord() into the results and loading records. Each field first
// gets a value other than the expected one, so a field the reset missed would show.
TEST_F(GameStateTest, ResetGameRecordClearsResultsAndLoadingModes)
{
    GameRecord().state = eGameSingle;
    GameRecord().fullRefresh = 1;
    ResultsData().missionResult = 3;
    ResultsData().bitmapName = "stats";
    LoadingState().fixedText = 1;
    LoadingState().pictureMode = 1;
    ResetGameRecord();
    EXPECT_EQ(GameRecord().state, eGameStarting);
    EXPECT_EQ(GameRecord().fullRefresh, 0);
    EXPECT_EQ(ResultsData().missionResult, 0);
    EXPECT_TRUE(ResultsData().bitmapName.IsEmpty());
    EXPECT_EQ(LoadingState().fixedText, 0);
    EXPECT_EQ(LoadingState().pictureMode, 0);
}

} // namespace
} // namespace worldtest
