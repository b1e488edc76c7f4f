// The mission object of a world with a real mission script: the "made" event before anything
// else, the step and the eight timers of every world tick, the game's events by number, the
// players it lists, its take-down, its saved form and the built-ins that set its timers and end
// the mission.
#include "tests/players/mission/mission_fixture.h"

#include "script/builtins/native_table.h"
#include "support/fuzz.h"
#include "world/game/game_record.h"
#include "world/game/world_slots.h"

namespace {

using namespace missiontest;

// Entering the world already runs the script, so event 16 is logged and timer 0 has its period
// before the first tick. A timer event is logged under its timer's number, which lets one list
// show the whole history, the made event included.
TEST_F(MissionTest, MadeEventComesFirstAndTimersFireInAscendingOrder)
{
    CWorld* world = EnterMissionWorld(0);
    CMissionScript& mission = MissionOf(world);
    EXPECT_EQ(Events(mission), std::vector<int>{16});
    EXPECT_EQ(First(mission, 0), 0x10000) << "variable word 1 before event 16";
    EXPECT_EQ(Variable(mission, kOwner), mission.Handle()) << "the object is the script's owner";
    EXPECT_EQ(mission.IsStarted(), 0);
    EXPECT_EQ(mission.GetTimerPeriod(0), 10u) << "set by the script in event 16";
    for (int timer = 1; timer < CMissionScript::kTimers; ++timer)
        EXPECT_EQ(mission.GetTimerPeriod(timer), CMissionScript::kTimerOff) << timer;

    // Timer 2 is set before timer 1 on purpose: when both fall due in one tick, the order then
    // comes from the timer numbers and not from the order of these calls.
    mission.SetTimerPeriod(2, 3);
    mission.SetTimerPeriod(1, 2);
    std::vector<int> fired;
    // Twelve ticks cover two common multiples of the periods 2 and 3 and reach timer 0's period of
    // 10 once. The log ends with 12 entries, within the 24 that Events reads.
    for (int tick = 1; tick <= 12; ++tick) {
        world->Tick(0);
        ASSERT_EQ(world->tickCount, tick);
    }
    EXPECT_EQ(mission.IsStarted(), 1);
    EXPECT_EQ(Variable(mission, kSteps), 12u) << "one step a tick";
    // Ticks 2, 3, 4, 6 (both, lower timer first), 8, 9, 10 (timer 0 before 1), 12.
    EXPECT_EQ(Events(mission), (std::vector<int>{16, 1, 2, 1, 1, 2, 1, 2, 0, 1, 1, 2}));

    // A period of 0 switches a timer off; timers outside 0-7 are not there.
    mission.SetTimerPeriod(1, 0);
    EXPECT_EQ(mission.GetTimerPeriod(1), CMissionScript::kTimerOff);
    // Timer 8 is one past the last. Setting it does nothing, and reading it gives kTimerOff, the
    // same answer as for a real timer that is off.
    mission.SetTimerPeriod(8, 1);
    EXPECT_EQ(mission.GetTimerPeriod(8), CMissionScript::kTimerOff);
}

// A world without a script module still gets a mission object, so callers need no separate path.
// The mission starts on the first tick, and events sent to it end without effect.
TEST_F(MissionTest, MissionWithoutScriptOnlyStarts)
{
    CWorld* world = EnterMissionWorld(0, false);
    CMissionScript& mission = MissionOf(world);
    EXPECT_EQ(mission.GetInstance(), nullptr);
    EXPECT_EQ(mission.GetEndValue(), 1);
    EXPECT_FALSE(world->missionScript->HasScript());
    world->Tick(0);
    EXPECT_EQ(mission.IsStarted(), 1);
    EXPECT_EQ(mission.OnArtefactTouched(1, 0), 0);
    // The null unit is accepted here with no script instance to receive the event.
    mission.OnUnitAdded(nullptr);
    mission.OnCampaignEvent(0, 1, 2, 3, 4);
    EXPECT_EQ(mission.Reset(0), 1);
    EXPECT_TRUE(screen.texts.empty());
}

// Unit and building events are raised on the mission itself, while campaign events go through the
// world's missionScript. Both end in the same log, so their order can be checked together.
TEST_F(MissionTest, GameEventsReachTheScriptByNumber)
{
    CWorld* world = EnterMissionWorld(0);
    CMissionScript& mission = MissionOf(world);
    CPlayer* player = EnterPlayer(3);
    CWorldPlayer* worldPlayer = player->GetWorldPlayer(0);
    ASSERT_NE(worldPlayer, nullptr);
    CActive* unit = MakeObject(worldPlayer);
    CActive* building = MakeObject(worldPlayer);
    // The script sees objects as handles, so the expected values are the handles of these two
    // objects, taken from the table bound in SetUp.
    const int32_t unitHandle = int32_t(handles.HandleOf(static_cast<CRefPersistent*>(unit)));
    const int32_t buildingHandle = int32_t(handles.HandleOf(static_cast<CRefPersistent*>(building)));

    mission.OnUnitAdded(unit);
    mission.OnBuildingAdded(building);
    mission.OnUnitRemoved(unit);
    mission.OnBuildingRemoved(building);
    // An accepted campaign number n becomes event 17 + n: 0 gives 17 and 8 gives 25, the two ends
    // of the range. The numbers 9 and -1 lie just outside it and must raise nothing.
    const struct {
        int n;
        int event;    // 0: none
        int32_t a, b; // as the script noted them
    } campaign[] = {{0, 17, 1, 2 + 4}, {8, 25, 1, 4}, {9, 0, 0, 0}, {-1, 0, 0, 0}};
    for (const auto& c : campaign)
        world->missionScript->OnCampaignEvent(c.n, 1, 2, 3, 4);

    std::vector<int> expected{16, 11, 12, 13, 14};
    for (const auto& c : campaign)
        if (c.event != 0)
            expected.push_back(c.event);
    // This must hold before the values are read, because First and Second are indexed by log
    // position: entry 0 is event 16, entries 1 to 4 are the objects, and the campaign events start
    // at 5.
    ASSERT_EQ(Events(mission), expected);
    EXPECT_EQ(First(mission, 1), unitHandle);
    EXPECT_EQ(First(mission, 2), buildingHandle);
    EXPECT_EQ(First(mission, 3), unitHandle);
    EXPECT_EQ(First(mission, 4), buildingHandle);
    // The two accepted rows stand first in the table, so row i matches log entry 5 + i. The
    // refused rows left no entry to compare.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(First(mission, 5 + i), campaign[i].a) << i;
        EXPECT_EQ(Second(mission, 5 + i), campaign[i].b) << i;
    }
}

// The script answers event 10 with its kReply variable, and that answer becomes the return value.
// The event can be raised with a world player, as the world does, or with a player number; both
// reach the script.
TEST_F(MissionTest, ArtefactEventDecidesWhetherTheArtefactIsTaken)
{
    CWorld* world = EnterMissionWorld(0);
    CMissionScript& mission = MissionOf(world);
    CPlayer* player = EnterPlayer(2);
    CWorldPlayer* worldPlayer = player->GetWorldPlayer(0);
    mission.GetInstance()->SetVariableWord(kReply, 1);
    EXPECT_EQ(world->missionScript->ArtefactEvent(44, worldPlayer), 1) << "taken";
    mission.GetInstance()->SetVariableWord(kReply, 0);
    EXPECT_EQ(mission.OnArtefactTouched(45, 2), 0) << "left lying";
    ASSERT_EQ(Events(mission), (std::vector<int>{16, 10, 10}));
    EXPECT_EQ(First(mission, 1), 44);
    EXPECT_EQ(Second(mission, 1), int32_t(handles.HandleOf(static_cast<CRefPersistent*>(worldPlayer))));
    EXPECT_EQ(First(mission, 2), 45);

    // No player of that number: no event, not taken.
    mission.GetInstance()->SetVariableWord(kReply, 1);
    for (int number : {5, -1, 16})
        EXPECT_EQ(mission.OnArtefactTouched(46, number), 0) << number;
    EXPECT_EQ(world->missionScript->ArtefactEvent(46, nullptr), 0);
    EXPECT_EQ(Events(mission).size(), 3u);
}

// Both worlds exist before the players enter, so the lists are filled by players joining running
// missions. A mission in slot 1 lists the player's world player for that slot, not the one from
// slot 0.
TEST_F(MissionTest, PlayersAreListedInSlotZeroAndCampaignPlayersEverywhere)
{
    CWorld* main = EnterMissionWorld(0);
    // The second land starts at column 32, clear of the first one, which is 16 wide from column 0.
    CWorld* extra = EnterMissionWorld(1, true, 32, 0);
    CPlayer* plain = EnterPlayer(1);
    CPlayer* kept = CreatePlayerObject(4, 4, 0, 16, 0, 1, nullptr); // kept by the campaign
    ASSERT_NE(kept, nullptr);
    CMissionScript& first = MissionOf(main);
    CMissionScript& second = MissionOf(extra);

    EXPECT_EQ(first.GetWorldPlayer(1), plain->GetWorldPlayer(0));
    EXPECT_EQ(first.GetWorldPlayer(4), kept->GetWorldPlayer(0));
    EXPECT_EQ(second.GetWorldPlayer(1), nullptr) << "only the campaign's players in slots 1-3";
    ASSERT_NE(kept->GetWorldPlayer(1), nullptr);
    EXPECT_EQ(second.GetWorldPlayer(4), kept->GetWorldPlayer(1));
    // Number 0 is a valid slot that nobody entered, while -1 and 16 are out of range. The lookup
    // gives null for both kinds.
    for (int number : {-1, 0, 16})
        EXPECT_EQ(first.GetWorldPlayer(number), nullptr) << number;

    // Destroying a player clears its entries before it is gone.
    EXPECT_EQ(RemovePlayer(kept), 1);
    EXPECT_EQ(first.GetWorldPlayer(4), nullptr);
    EXPECT_EQ(second.GetWorldPlayer(4), nullptr);
    EXPECT_EQ(first.GetWorldPlayer(1), plain->GetWorldPlayer(0));
    // Null is accepted by both calls and changes nothing.
    first.AddPlayer(nullptr);
    first.RemovePlayer(nullptr);
}

// Reset clears the player list in both rounds; the quiet argument decides only whether event 15 is
// raised. The script's cleanup belongs to removing the world and runs either way.
TEST_F(MissionTest, TakingTheWorldDownRaisesFifteenUnlessQuietAndAlwaysCleansUp)
{
    for (int quiet : {0, 1}) {
        SCOPED_TRACE(quiet);
        screen.texts.clear();
        CWorld* world = EnterMissionWorld(0);
        CMissionScript& mission = MissionOf(world);
        EnterPlayer(0);
        ASSERT_NE(mission.GetWorldPlayer(0), nullptr);
        EXPECT_EQ(mission.Reset(quiet), 1);
        EXPECT_EQ(mission.GetWorldPlayer(0), nullptr);
        // In the quiet round event 16 is still the last entry, so nothing was raised. The log is
        // read here because the mission must not be used once its world is removed.
        EXPECT_EQ(Events(mission).back(), quiet ? 16 : 15);
        RemoveWorld(world, 1);
        EXPECT_EQ(screen.texts, std::vector<std::string>{"mission cleaned up"}) << "command 0 ran";
        RemovePlayer(nullptr);
    }
}

TEST_F(MissionTest, SavedMissionKeepsEverythingAndItsScriptContinues)
{
    CWorld* world = EnterMissionWorld(0);
    CMissionScript& mission = MissionOf(world);
    world->Tick(0);
    world->Tick(0);
    // A mission object saved on its own: no world, no world players.
    auto* alone = new CMissionScript(nullptr, CreateScriptInstance(Module(), nullptr));
    alone->Goals().SetSize(3);
    alone->Goals()[0].text = u"Hold the bridge";
    alone->Goals()[0].state = 2;
    alone->Goals()[0].enabled = 1;
    alone->Goals()[2].text = u"";
    alone->Goals()[2].state = 1;
    alone->Briefings().Add(CRefWString(u"First briefing"));
    alone->Briefings().Add(CRefWString(u""));
    alone->SetMissionFlag(MissionFlag::kEndMissionButton | MissionFlag::kBuildingTalkOff, true);
    alone->SetEndValue(-7);
    alone->SetTimerPeriod(3, 40);
    alone->SetGameRect(4, 5, 60, 61);
    // Two steps without a world bring kSteps to 2. A loaded script that had restarted would not
    // show that number.
    StepScriptInstance(alone->GetInstance());
    StepScriptInstance(alone->GetInstance());
    const uint32_t events = Variable(*alone, kCount);

    const testsupport::Bytes saved = WriteObject(alone);
    bool good = false;
    CRefPersistent* object = ReadObject(saved.data(), saved.size(), &good);
    ASSERT_TRUE(good);
    auto* loaded = dynamic_cast<CMissionScript*>(object);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->Goals().GetCount(), 3);
    EXPECT_EQ(loaded->Goals()[0].text, CRefWString(u"Hold the bridge"));
    EXPECT_EQ(loaded->Goals()[0].state, 2);
    EXPECT_EQ(loaded->Goals()[0].enabled, 1);
    EXPECT_TRUE(loaded->Goals()[1].text.IsEmpty());
    EXPECT_EQ(loaded->Goals()[2].state, 1);
    EXPECT_EQ(loaded->Goals()[2].enabled, 0);
    ASSERT_EQ(loaded->Briefings().GetCount(), 2);
    EXPECT_EQ(loaded->Briefings()[0], CRefWString(u"First briefing"));
    EXPECT_EQ(loaded->GetMissionFlags(), MissionFlag::kEndMissionButton | MissionFlag::kBuildingTalkOff);
    EXPECT_EQ(loaded->GetEndValue(), -7);
    EXPECT_EQ(loaded->GetTimerPeriod(0), 10u);
    EXPECT_EQ(loaded->GetTimerPeriod(3), 40u);
    EXPECT_EQ(loaded->GetTimerPeriod(4), CMissionScript::kTimerOff);
    EXPECT_EQ(std::vector<int32_t>(loaded->GetGameRect(), loaded->GetGameRect() + 4), (std::vector<int32_t>{4, 5, 60, 61}));
    // The script continues from its variables; event 16 is not raised again.
    ASSERT_NE(loaded->GetInstance(), nullptr);
    EXPECT_EQ(Variable(*loaded, kCount), events);
    EXPECT_EQ(Variable(*loaded, kSteps), 2u);
    // The original is still alive beside the loaded object, so the instance must be tied to the
    // new object's handle; the old one would send the script's calls to the wrong mission.
    EXPECT_EQ(loaded->GetInstance()->GetOwnerHandle(), loaded->Handle());
    // Saved, loaded and saved again, the bytes stay (the first save differs only in the module's
    // reference count, which counts the test's own holds).
    const testsupport::Bytes again = WriteObject(loaded);
    ASSERT_EQ(again.size(), saved.size());
    CRefPersistent* reloaded = ReadObject(again.data(), again.size(), &good);
    ASSERT_TRUE(good);
    EXPECT_EQ(WriteObject(reloaded), again);
    reloaded->Release();

    // Each object made with new or returned by ReadObject carries one reference for the test,
    // which is given back here.
    loaded->Release();
    alone->Release();
    EXPECT_EQ(mission.IsStarted(), 1);
}

// The first word of a call is the receiver's handle, followed by the arguments. A refused call
// prints a message and leaves the mission as it was.
TEST_F(MissionTest, TimerAndEndBuiltinsCheckTheirReceiverAndArguments)
{
    CWorld* world = EnterMissionWorld(0);
    CMissionScript& mission = MissionOf(world);
    const uint32_t self = mission.Handle();
    ASSERT_NE(self, 0u);
    const auto call = [](int index, std::vector<uint32_t> words) {
        SBuiltinCall c;
        c.index = index;
        c.words = words;
        return CallBuiltin(c);
    };
    const struct {
        uint32_t receiver;
        int32_t timer, period;
        uint32_t expected; // period of timer 5 afterwards
        bool reported;
    } timers[] = {
        {self, 5, 30, 30, false},
        {self, 5, 0, CMissionScript::kTimerOff, false},
        {self, 8, 30, CMissionScript::kTimerOff, true},
        {self, -1, 30, CMissionScript::kTimerOff, true},
        {self, 5, -4, CMissionScript::kTimerOff, true},
        {0, 5, 30, CMissionScript::kTimerOff, true},
        {self + 1000, 5, 30, CMissionScript::kTimerOff, true},
    };
    for (const auto& t : timers) {
        SCOPED_TRACE(testing::Message() << t.receiver << " " << t.timer << " " << t.period);
        // Clearing the texts before each call ties a message to that row; otherwise one refusal
        // would make later rows look reported too.
        screen.texts.clear();
        call(2208, {t.receiver, uint32_t(t.timer), uint32_t(t.period)});
        EXPECT_EQ(mission.GetTimerPeriod(5), t.expected);
        EXPECT_EQ(!screen.texts.empty(), t.reported);
    }

    EXPECT_EQ(MissionManager().State().missionEndPending, 0);
    screen.texts.clear();
    // Receiver 0 names no mission, so the call is reported and no end is requested. The valid call
    // below stores 9 as the result and marks the end as pending in the mission manager.
    call(2207, {0, 9});
    EXPECT_FALSE(screen.texts.empty());
    EXPECT_EQ(MissionManager().State().missionEndPending, 0);
    call(2207, {self, 9});
    EXPECT_EQ(mission.GetEndValue(), 9);
    EXPECT_EQ(world->missionScript->MissionResult(), 9);
    EXPECT_EQ(MissionManager().State().missionEndPending, 1);
}

// The interface's readers: the end-mission button, the talk switches and the rectangle.
TEST_F(MissionTest, WorldReadsFlagsAndRectangle)
{
    // No script is needed here: the flags and the rectangle are kept by the mission object itself.
    CWorld* world = EnterMissionWorld(0, false);
    CMissionScript& mission = MissionOf(world);
    world->missionScript->EnableEndMissionButton(1);
    mission.SetMissionFlag(MissionFlag::kUnitTalkOff, true);
    EXPECT_EQ(world->missionScript->GetFlags(), MissionFlag::kEndMissionButton | MissionFlag::kUnitTalkOff);
    // Switching the button off must clear its own flag and leave the talk flag set, as both share
    // one value.
    world->missionScript->EnableEndMissionButton(0);
    EXPECT_EQ(world->missionScript->GetFlags(), MissionFlag::kUnitTalkOff);
    mission.SetGameRect(1, 2, 3, 4);
    int32_t rect[4] = {};
    world->missionScript->GetGameRect(rect);
    EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{1, 2, 3, 4}));
}

} // namespace
