// The mission manager: timers and start requests, the mission-end flow with its saves, queued
// starts, the saved state and the console variables. The campaign script is watched through the
// manager's script calls, so no processor is needed.
#include "tests/world/game_fixture.h"
#include "tests/world/terrain_files.h"

#include "core/console/console.h"
#include "core/io/streams/memory_stream.h"
#include "core/io/saved/object_stream.h"
#include "world/missions/mission_manager.h"
#include "world/save/saved_game.h"

namespace {

using worldtest::CTerrainFiles;
using worldtest::GameTest;

// Drives a mission manager through its ticks and save checks and compares the script events, save
// files and state that result. CWatchedManager logs script calls and mission starts instead of
// carrying them out, and CResultMissions supplies missions whose result a test can change while
// they run. An ended mission goes through a fixed order: request the end, let
// CheckPendingMissionSaves write the file, then let CampaignTick report the end and remove the
// world. Most tests use the fixture's own manager; those that load a game or use the console work
// on the session's MissionManager(). SEvent serves for both logs.
struct SEvent {
    int number;
    uint32_t a, b;
    bool operator==(const SEvent&) const = default;
};

class CWatchedManager : public CMissionManager {
public:
    bool HasCampaignScript() const override { return script; }
    void StepCampaignScript() override { ++steps; }
    uint32_t CallCampaignEvent(int number, uint32_t a, uint32_t b, uint32_t) override
    {
        events.push_back({number, a, b});
        // Event 1 must be raised while the ended mission's world still exists, and this can only
        // be seen from inside the call, because the same tick removes the world.
        if (number == 1)
            mainWorldAtEnded = GetWorldSlot(0) != nullptr;
        return 7;
    }
    // Clearing the flag makes HasCampaignScript answer false from then on, as if the script were
    // really gone.
    void DestroyCampaignScript() override { script = false; }
    void StartMissionEntry(int slot, int index, int keep) override
    {
        // The three start arguments reuse SEvent's fields: slot, mission, keep. A keep of -1 is
        // stored as 0xFFFFFFFF, so expected values need the same cast.
        started.push_back({slot, uint32_t(index), uint32_t(keep)});
    }

    bool script = true;
    int steps = 0;
    bool mainWorldAtEnded = false;
    std::vector<SEvent> events;
    std::vector<SEvent> started;
};

// A mission object whose "EndMission" result the test sets.
class CResultMission : public IMissionScript {
public:
    // The mission reads its result through the pointer at the moment it is asked, so a test can
    // start a mission first and set the result later. The factory must outlive the missions it
    // made.
    explicit CResultMission(int32_t* result) : m_result(result) {}
    int32_t MissionResult() override { return *m_result; }

private:
    int32_t* m_result;
};

class CResultMissions : public IMissionScriptFactory {
public:
    std::unique_ptr<IMissionScript> Create(CWorld&, CScriptModule*) override
    {
        return std::make_unique<CResultMission>(&result);
    }
    int32_t result = 0;
};

class MissionManagerTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        WorldServices().missionScripts = &results;
        ClearTerrainKey();
        // The terrain files must be written before the set is loaded by name.
        files.WriteSet("Teren1");
        ASSERT_EQ(LoadTerrainSetNamed("Teren1"), 1);
        // The session's manager outlives a single test, so it is reset here and again in TearDown
        // to keep state from passing between tests.
        MissionManager().FinalReset();
        GameRecord().tickCount = 1; // tick 0 would fire every timer
    }
    void TearDown() override
    {
        MissionManager().FinalReset();
        GameTest::TearDown();
    }
    std::vector<SEvent> TimerEvents() const
    {
        std::vector<SEvent> timers;
        // Timer i raises event 4 + i; lower numbers are events for start requests and ended
        // missions and are left out.
        for (const SEvent& e : manager.events)
            if (e.number >= 4)
                timers.push_back(e);
        return timers;
    }
    // A main world with a land file, running mission 3 of the list.
    void StartMission()
    {
        CWorld* world = MakeWorld(0, 0, 64, 64);
        const uint8_t zero[16] = {};
        ASSERT_EQ(world->SaveLand("Land1", zero, 0), 1);
        ASSERT_EQ(AddWorld(world, 0, 0), 1);
        RefreshWorlds(world, 0);
        // The number 3 comes back in the tests as the first argument of the end events and in the
        // save's number, kEndMissionSaveBase + 3.
        manager.State().currentMission = 3;
        manager.State().missionPerWorld[0] = 3;
        GameRecord().state = eGameCampaign;
        // An end-of-mission save is expected with tag 14 and not with 18, so a test for the other
        // case must change the tag after this call.
        GameRecord().campaignTag = 14;
    }
    static bool Exists(int number)
    {
        CRefString name;
        MakeSaveFileName(&name, number);
        SFileInfo info;
        return FileSystem().FindFile(name.GetText(), &info) != nullptr;
    }

    CTerrainFiles files;
    CResultMissions results;
    // This is a separate object from the session's MissionManager(); state set in one is not seen
    // in the other.
    CWatchedManager manager;
};

TEST_F(MissionManagerTest, TimersFireOnMultiplesOfTheirPeriod)
{
    manager.State().timerPeriods[2] = 20;
    // With period 20 only ticks 20 and 40 are multiples; 19 and 21 lie on either side, and
    // 0x7FFFFFFE and 0x7FFFFFFF leave remainders of 6 and 7.
    for (uint32_t t : {1u, 19u, 20u, 21u, 40u, 0x7FFFFFFEu, 0x7FFFFFFFu}) {
        GameRecord().tickCount = t;
        manager.CampaignTick(0);
    }
    // Timer 2 is event 6; the timers left off fire only on tick 0x7FFFFFFF.
    std::vector<SEvent> expected = {{6, 0, 0}, {6, 0, 0}};
    for (int i = 0; i < kCampaignTimers; ++i)
        if (i != 2)
            expected.push_back({4 + i, 0, 0});
    EXPECT_EQ(TimerEvents(), expected);
    // The script is stepped once per tick, whether or not a timer fires: seven ticks, seven steps.
    EXPECT_EQ(manager.steps, 7);
}

TEST_F(MissionManagerTest, AStartRequestReachesTheScriptAndAsksForARestartPoint)
{
    // The session's manager, with its variables in a console that goes with it.
    CMissionManager& program = MissionManager();
    CConsole console;
    program.RegisterConsoleVariables(console);
    EXPECT_EQ(console.ExecuteLine("AI.StartMission 2", 0), 1);
    EXPECT_EQ(program.State().startRequest, 2);
    // Unlike the start request, the level cannot be set this way: the line returns 0 and the level
    // stays 0.
    EXPECT_EQ(console.ExecuteLine("AI.Level 3", 0), 0);
    EXPECT_EQ(program.State().level, 0);

    manager.State().startRequest = 2;
    // The tick passes the request on as event 0 with the mission as its argument and sets it back
    // to -1, so that it is raised once.
    manager.CampaignTick(0);
    EXPECT_EQ(manager.events, (std::vector<SEvent>{{0, 2, 0}}));
    EXPECT_EQ(manager.State().startRequest, -1);
    EXPECT_EQ(manager.State().restartSavePending, 1);
    // The tick only marks the restart point as wanted. The file is written by
    // CheckPendingMissionSaves, here with a mission running, and that clears the mark.
    StartMission();
    manager.CheckPendingMissionSaves();
    EXPECT_TRUE(Exists(kRestartPointNumber));
    EXPECT_EQ(manager.State().restartSavePending, 0);
}

TEST_F(MissionManagerTest, AnEndedMissionIsSavedReportedAndRemoved)
{
    StartMission();
    results.result = 2;
    manager.RequestMissionEnd();
    // The save has to come before the tick, which removes the world that is to be saved.
    manager.CheckPendingMissionSaves();
    EXPECT_TRUE(Exists(kEndMissionSaveBase + 3));
    manager.CampaignTick(0);
    // Both events carry the mission and its result: event 1 first, with the world still in its
    // slot, then event 2.
    EXPECT_EQ(manager.events, (std::vector<SEvent>{{1, 3, 2}, {2, 3, 2}}));
    EXPECT_TRUE(manager.mainWorldAtEnded);
    EXPECT_EQ(GetWorldSlot(0), nullptr);
    EXPECT_EQ(manager.State().lastResult, 2);
    EXPECT_EQ(manager.State().missionPerWorld[0], -1);
    EXPECT_EQ(manager.State().restartSavePending, 1);
    EXPECT_EQ(manager.State().missionEndPending, 0);
}

TEST_F(MissionManagerTest, EndOfMissionSavesCarryOnlyTheScriptsEnd)
{
    for (const bool fromInterface : {false, true}) {
        StartMission();
        results.result = 1;
        CMissionManager& program = MissionManager();
        // StartMission fills in the fixture's manager only, so the session's manager must be told
        // separately which mission runs in slot 0.
        program.State().missionPerWorld[0] = 3;
        if (fromInterface)
            program.RequestMissionEndFromInterface();
        else
            program.RequestMissionEnd();
        program.CheckPendingMissionSaves();
        // Saving does not finish the end: it stays pending until a tick handles it, and so it can
        // be written into the save.
        EXPECT_EQ(program.State().missionEndPending, 1);
        EXPECT_EQ(program.State().endedFromInterface, fromInterface ? 1 : 0);

        CRefString name;
        MakeSaveFileName(&name, kEndMissionSaveBase + 3);
        ASSERT_EQ(LoadGame(name.GetText(), 0), 1);
        // After loading, an end asked for by the script is still pending, while one asked for
        // through the interface is not, so that game goes on with the mission.
        EXPECT_EQ(program.State().missionEndPending, fromInterface ? 0 : 1) << fromInterface;
        // The second pass starts a mission in slot 0 again, so the manager, worlds, player and
        // interface of the loaded game are removed first.
        program.FinalReset();
        RemoveWorld(nullptr, 1);
        RemovePlayer(nullptr);
        DeleteGameInterface();
    }
}

TEST_F(MissionManagerTest, NoEndOfMissionSaveInCampaignsOfTag18OrWithoutAResult)
{
    for (const int32_t tag : {18, 14}) {
        StartMission();
        GameRecord().campaignTag = tag;
        // Each pass has just one reason for not saving: tag 18 with a result of 1, then tag 14
        // with a result of 0.
        results.result = tag == 18 ? 1 : 0;
        manager.RequestMissionEnd();
        manager.CheckPendingMissionSaves();
        EXPECT_FALSE(Exists(kEndMissionSaveBase + 3)) << tag;
        RemoveWorld(nullptr, 1);
        // No tick runs in the loop, so the pending end is cleared by hand; otherwise it would
        // carry over into the next pass.
        manager.State().missionEndPending = 0;
    }
    // An end while no main world exists is dropped.
    manager.RequestMissionEnd();
    // With slot 0 empty the tick clears the request without raising event 1 or 2.
    manager.CampaignTick(0);
    EXPECT_EQ(manager.State().missionEndPending, 0);
    EXPECT_TRUE(manager.events.empty());
}

TEST_F(MissionManagerTest, QueuedStartsRunInOrderAndAskForARestartPoint)
{
    manager.QueueMissionStart(0, 4, -1);
    manager.QueueMissionStart(2, 1, 0);
    manager.RunQueuedMissionStarts();
    EXPECT_EQ(manager.started, (std::vector<SEvent>{{0, 4, uint32_t(-1)}, {2, 1, 0}}));
    EXPECT_EQ(manager.State().startQueue.GetCount(), 0);
    EXPECT_EQ(manager.State().restartSavePending, 1);
}

TEST_F(MissionManagerTest, MissionListRowsAndTheSavedState)
{
    CMissionManager& program = MissionManager();
    // The argument is the highest row needed, not a count: 2 gives rows 0, 1 and 2.
    program.ResizeMissionList(2);
    ASSERT_EQ(program.State().missions.GetCount(), 3);
    // The words of a new row do not all start alike: word 6 starts at -1 and word 5 at 0.
    EXPECT_EQ(program.State().missions[2].values[6], 0xFFFFFFFFu);
    EXPECT_EQ(program.State().missions[2].values[5], 0u);
    program.State().missions[1].scriptName = "Second";
    program.State().missions[1].title = u"Zweite";
    program.State().missions[1].values[9] = 99;
    program.State().timerPeriods[7] = 33;
    program.State().availableWorlds = 5;
    program.State().missionPerWorld[2] = 1;
    program.QueueMissionStart(1, 2, 0);
    // Each world has one bit: 5 is binary 101, so worlds 0 and 2 are available and world 1 is not.
    EXPECT_EQ(program.IsWorldAvailable(2), 1);
    EXPECT_EQ(program.IsWorldAvailable(1), 0);

    void* block = nullptr;
    int length = 0;
    {
        CObjectStream out(std::make_unique<CMemoryStream>(&block, &length, kStreamWrite));
        EXPECT_EQ(program.Save(out), 1);
        EXPECT_EQ(out.Detach(), 1);
    }
    // Loading into a new manager makes sure that the values compared below come from the stream.
    CMissionManager loaded;
    {
        CObjectStream in(std::make_unique<CMemoryStream>(&block, &length, kStreamRead));
        EXPECT_EQ(loaded.Load(in), 1);
        EXPECT_EQ(in.EndLoad(), 1);
    }
    const SMissionState& s = loaded.State();
    ASSERT_EQ(s.missions.GetCount(), 3);
    EXPECT_STREQ(s.missions[1].scriptName.GetText(), "Second");
    EXPECT_EQ(s.missions[1].title, CRefWString(u"Zweite"));
    EXPECT_EQ(s.missions[1].values[9], 99u);
    EXPECT_EQ(s.timerPeriods[7], 33u);
    EXPECT_EQ(s.availableWorlds, 5u);
    EXPECT_EQ(s.missionPerWorld[2], 1);
    ASSERT_EQ(s.startQueue.GetCount(), 1);
    EXPECT_EQ(s.startQueue[0].missionIndex, 2);

    // A damaged list marks the stream as refused; the state cannot be read without an object
    // stream.
    int32_t badGrowStep = -7;
    // This overwrites bytes 12 to 15 of the saved block with -7, a negative grow step that the
    // list's reader must refuse. The offset depends on the layout of the save, so it has to move
    // if anything is added in front of it.
    std::memcpy(static_cast<uint8_t*>(block) + 12, &badGrowStep, 4);
    {
        CObjectStream in(std::make_unique<CMemoryStream>(&block, &length, kStreamRead));
        loaded.Load(in);
        // The refusal is read from the stream's error; the return value of Load is not looked at
        // here.
        EXPECT_EQ(in.GetError(), kStreamRefused);
    }
    CMemoryStream plain(&block, &length, kStreamRead);
    EXPECT_EQ(loaded.Load(plain), 0);
    // The reading streams use the same block, so it is freed only after the last load.
    std::free(block);
}

} // namespace
