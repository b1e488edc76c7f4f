// The computer player object: its initial values, the building slots of its race, the per-tick
// entry with its first-tick trimming, the main tick's schedule, production requests and the
// built-ins that tune it.
#include "tests/ai/ai_fixture.h"

#include "ai/script/ai_builtins.h"
#include "ai/script/ai_script.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace aitest;

// A person's player (type 1) gets a computer player too. Its switches start all set and are
// trimmed later, by the first tick.
TEST_F(AITest, EveryWorldPlayerGetsAComputerPlayerWithItsInitialValues)
{
    CPlayer* person = MakePlayer(0, 1);
    CAIPlayer* ai = AI(person);
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->worldPlayer, person->GetWorldPlayer(0));
    EXPECT_EQ(ai->features, 0xFFFFFFFFu);
    EXPECT_EQ(ai->features2, 0xFFFFFFFFu);
    EXPECT_EQ(ai->chooserPeriod, 100);
    EXPECT_EQ(ai->productionPeriod, 80);
    EXPECT_EQ(ai->tacticsPeriod, 200);
    EXPECT_EQ(ai->attackScale, 128);
    EXPECT_EQ(ai->teamScale, 128);
    EXPECT_EQ(ai->enemyPlayer, -1);
    EXPECT_EQ(ai->startPending, 1u);
    EXPECT_EQ(ai->resourceTilesPresent, 1u);
    EXPECT_EQ((std::vector<int32_t>(std::begin(ai->maxTeams), std::end(ai->maxTeams))),
              (std::vector<int32_t>{5, 5, 3, 3}));
    EXPECT_EQ(ai->grabTargets, nullptr);
    EXPECT_EQ(ai->GetScriptInstance(), nullptr);
    // The computer player is the world player's option reader's source.
    EXPECT_EQ(GetAIOptionWord(*person->GetWorldPlayer(0)), 0xFFFFFFFFu);

    // A registry-made one waits for its saved form: no world player, no building slots.
    CAIPlayer blank;
    EXPECT_EQ(blank.worldPlayer, nullptr);
    for (int slot = 0; slot < CAIPlayer::kBuildingSlots; ++slot)
        EXPECT_EQ(blank.GetBuildingSlotType(slot), -1);
}

// Slots are found by the pair (kind, sub-kind): Hq (1, 0) goes to slot 0, Mine (4, 0) to slot 5,
// and the pair (0, 1) of the radars owns slots 8 and 9. RadarA and RadarB take these in table
// order, so RadarC finds no free slot and its lookup gives -1.
TEST_F(AITest, BuildingSlotsTakeTheRaceTablesByKindAndSubKindInTableOrder)
{
    CAIPlayer* ai = AI(MakePlayer(1));
    EXPECT_EQ(ai->GetBuildingSlotType(0), K(HqTable, 0));
    EXPECT_EQ(ai->GetBuildingSlotType(5), K(MineTable, 0));
    // Two tables of one pair fill the paired slots in table order; a third is left out.
    EXPECT_EQ(ai->GetBuildingSlotType(8), K(RadarA, 0));
    EXPECT_EQ(ai->GetBuildingSlotType(9), K(RadarB, 0));
    EXPECT_EQ(ai->FindBuildingSlot(K(RadarC, 0)), -1);
    EXPECT_EQ(ai->FindBuildingSlot(K(AlienHq, 0)), -1) << "another race's table";
    EXPECT_EQ(ai->FindBuildingSlot(K(RadarB, 0)), 9);
    EXPECT_EQ(ai->GetBuildingSlotType(22), -1);
    EXPECT_EQ(ai->GetBuildingSlotType(1), -1);
}

TEST_F(AITest, APersonsComputerPlayerTrimsItsSwitchesAtItsFirstTickAndThenRests)
{
    CPlayer* person = MakePlayer(0, 1);
    CAIPlayer* ai = AI(person);
    RunTicks(person, 1, 300);
    // Of all the bits set at creation one is left in each word: bit 0 in the first, bit 31 in the
    // second.
    EXPECT_EQ(ai->features, 1u);
    EXPECT_EQ(ai->features2, 0x80000000u);
    for (int s = 0; s < int(EAIStep::Count); ++s)
        EXPECT_EQ(ai->StepCalls(EAIStep(s)), 0) << AIStepName(EAIStep(s));
    EXPECT_EQ(ai->startPending, 1u);
}

// Start is false, so the level slot's flag is 0 and the first tick takes away the main tick's
// switch. The order of calls matters: an enable before that tick is lost, one after it lasts.
TEST_F(AITest, WithoutAStartPointTheMainTickStaysOffUntilAnAIEnableAfterTheFirstTick)
{
    CPlayer* player = MakePlayer(2, CPlayer::kComputerPlayerType, false);
    CAIPlayer* ai = AI(player);
    Call(1216, player->GetWorldPlayer(0), {1}); // before the first tick: undone by it
    RunTicks(player, 1, 20);
    EXPECT_EQ(ai->features & AIFeature::MainTick, 0u);
    EXPECT_EQ(ai->startPending, 1u);
    EXPECT_GT(ai->StepCalls(EAIStep::PickEnemy), 0) << "the enemy upkeep runs without the main tick";

    Call(1216, player->GetWorldPlayer(0), {1});
    // One tick is enough: the world counter is past 10 and the switch is on again.
    RunTicks(player, 21, 21);
    EXPECT_EQ(ai->startPending, 0u);
}

// Ticks up to 10 do the first-tick trimming but none of the main tick's work; tick 11 ends the
// wait and collects the resource tiles at once.
TEST_F(AITest, TheFirstMainTickIsWorldTickEleven)
{
    CPlayer* player = MakePlayer(1);
    CAIPlayer* ai = AI(player);
    RunTicks(player, 0, 10);
    EXPECT_EQ(ai->startPending, 1u);
    EXPECT_EQ(ai->features & AIFeature::FirstTickPending, 0u);
    EXPECT_EQ(ai->StepCalls(EAIStep::PickEnemy), 0);
    RunTicks(player, 11, 11);
    EXPECT_EQ(ai->startPending, 0u);
    EXPECT_EQ(ai->StepCalls(EAIStep::CollectResourceTiles), 1);
}

// Each scheduled step runs on exactly the ticks where T mod period equals its phase.
struct SScheduleCase {
    EAIStep step;
    int32_t period;
    // The fixed part of the phase; the player's index P enters through multiple, so neighbouring
    // players run the same step on different ticks.
    int phaseOfP;  // phase = multiple x P + offset
    int multiple;
    uint32_t features2Needed; // the step's switch in features2, 0 for none
};

// Counts the matching ticks independently and compares them with the calls the player recorded.
// ShareMoney for player 2 has phase 2 * 2 + 0 = 4, so it runs at 404, 804 and so on up to 4804,
// which makes 12; tick 4 lies before the first main tick.
TEST_F(AITest, EveryScheduledStepRunsOnItsPeriodAndPhase)
{
    const SScheduleCase cases[] = {
        {EAIStep::UpdateTargetList, 40, 3, 1, 0},
        {EAIStep::ShareMoney, 400, 0, 2, AIFeature2::ShareMoney},
        {EAIStep::GrabEnemyUnits, 200, 144, 1, AIFeature2::Converters},
        {EAIStep::OrderSuperAttacks, 400, 33, 1, 0},
        {EAIStep::DefendAgainstIncoming, 140, 65, 2, AIFeature2::BaseDefence},
        {EAIStep::AnswerFireOnBase, 60, 13, 2, AIFeature2::BaseDefence},
        {EAIStep::ServeBuildingsWithSlot0, 150, 35, 2, 0},
        {EAIStep::ClearPlannedSites, 40, 6, 2, 0},
        {EAIStep::GatherIdleUnits, 100, 17, 1, 0},
        {EAIStep::MineLayers, 500, 175, 1, 0},
        {EAIStep::Research, 100, 1, 1, 0},
        {EAIStep::LaunchRaid, 600, 499, 1, 0},
    };
    // Starting at the first main tick keeps the expected count free of ticks on which nothing is
    // scheduled yet.
    constexpr int32_t kFirst = 11, kLast = 5000;
    for (int p : {2, 3}) {
        CPlayer* player = MakePlayer(p);
        CAIPlayer* ai = AI(player);
        player->money = 1000;
        RunTicks(player, kFirst, kLast);
        for (const SScheduleCase& c : cases) {
            int expected = 0;
            const int phase = c.multiple * p + c.phaseOfP;
            for (int32_t t = kFirst; t <= kLast; ++t)
                if (uint32_t(t) % uint32_t(c.period) == uint32_t(phase))
                    ++expected;
            // A phase outside its period would match no tick and let 0 equal 0; this check rules
            // that out.
            ASSERT_GT(expected, 0) << AIStepName(c.step);
            EXPECT_EQ(ai->StepCalls(c.step), expected) << AIStepName(c.step) << " of player " << p;
        }
        // The main attack shares its tick with the raid: the raid gives way.
        EXPECT_GT(ai->StepCalls(EAIStep::LaunchAttack), 0);
    }
}

// Compares the step counts of both players before and after each tick: a step may gain at most 1
// in sum, so the two never do the same one together.
TEST_F(AITest, ComputerPlayersTwoAndThreeNeverBuildOnTheSameTick)
{
    CPlayer* a = MakePlayer(2);
    CPlayer* b = MakePlayer(3);
    a->money = b->money = 1000;
    // The switch words start with every bit set, rebuild mode among them: base building needs
    // it cleared.
    for (CPlayer* p : {a, b})
        Call(1214, p->GetWorldPlayer(0), {AIFeature2::RebuildMode, 0});
    const EAIStep steps[] = {EAIStep::BuildSlot4,  EAIStep::BuildSlot3,  EAIStep::BuildSlot7,
                             EAIStep::BuildSlot19, EAIStep::BuildSlot21, EAIStep::BuildSlot17,
                             EAIStep::BuildTowersAndSpecialWeapons};
    for (int32_t t = 11; t <= 1500; ++t) {
        std::map<EAIStep, int> before;
        for (EAIStep s : steps)
            before[s] = AI(a)->StepCalls(s) + AI(b)->StepCalls(s);
        RunTicks(a, t, t);
        RunTicks(b, t, t);
        for (EAIStep s : steps)
            ASSERT_LE(AI(a)->StepCalls(s) + AI(b)->StepCalls(s) - before[s], 1) << AIStepName(s) << " at " << t;
    }
    EXPECT_GT(AI(a)->StepCalls(EAIStep::BuildSlot4), 0);

    // Without money no base-building step runs.
    CPlayer* poor = MakePlayer(4);
    poor->money = 0;
    // Rebuild mode is cleared here as well, so that the missing money is what holds the steps
    // back.
    Call(1214, poor->GetWorldPlayer(0), {AIFeature2::RebuildMode, 0});
    RunTicks(poor, 11, 1500);
    for (EAIStep s : steps)
        EXPECT_EQ(AI(poor)->StepCalls(s), 0) << AIStepName(s);
}

TEST_F(AITest, TeamsAreTickedOnEverySecondTickOfThePlayersParity)
{
    CPlayer* player = MakePlayer(3);
    CAIPlayer* ai = AI(player);
    std::vector<CAITeam*> teams;
    for (int list : {0, 2, 3, 5, 6}) {
        auto* team = new CAITeam;
        // The list takes over the reference the new team was created with, so no AddRef is needed.
        ai->teamLists[list].Append(SAITeamEntry{team});
        teams.push_back(team);
    }
    // Teams of this player without an enemy: their ticks change nothing.
    for (CAITeam* team : teams)
        team->owner = ai;
    RunTicks(player, 11, 30);
    // Ticks 11..30 of parity 1 (P = 3): 11, 13, ..., 29, for the teams of lists 0 to 5; list 6 is
    // kept, not ticked.
    EXPECT_EQ(ai->StepCalls(EAIStep::TeamTick), 4 * 10);
    for (int list : {0, 2, 3, 5, 6})
        EXPECT_EQ(ai->teamLists[list].Count(), 1);
}

// The gate counts pending requests per slot: slot 6 takes two and refuses the third with 0, while
// slot 9 still has room. A refused request is not stored, so the one for slot 9 sits at index 2.
TEST_F(AITest, ProductionRequestsPassTheGateUntilTwoArePending)
{
    CPlayer* player = MakePlayer(1);
    CAIPlayer* ai = AI(player);
    EXPECT_EQ(ai->RequestProduction(6, -1), 1);
    EXPECT_EQ(ai->RequestProduction(6, -1), 1);
    EXPECT_EQ(ai->RequestProduction(6, -1), 0);
    EXPECT_EQ(ai->RequestProduction(9, 7), 1);
    EXPECT_EQ(ai->CountProductionRequests(6), 2);
    EXPECT_EQ(ai->CountProductionRequests(9), 1);
    ASSERT_EQ(ai->productionRequests.Count(), 3);
    EXPECT_EQ(ai->productionRequests[2].value, 7);

    // Without a factory no request becomes an order: they wait. (The continuous requests and the
    // requests of the mine layers and the transporters are switched off.)
    ai->features &= ~0x200000u;
    ai->features2 &= ~0x208u;
    RunTicks(player, 11, 200);
    EXPECT_EQ(ai->productionRequests.Count(), 3);
    EXPECT_EQ(ai->pendingUnits.Count(), 0);
}

TEST_F(AITest, TheTuningBuiltInsSetTheirFields)
{
    CPlayer* player = MakePlayer(1);
    CWorldPlayer* me = player->GetWorldPlayer(0);
    CAIPlayer* ai = AI(player);
    struct SCase {
        int index;
        std::vector<uint32_t> args;
        int32_t CAIPlayer::*field;
        int32_t expected;
    };
    // The rows run in order on one player and build on each other: the ignored 0 and -5 must leave
    // the 150 of the first row. Index 1153 sets two fields from one call, so each of its rows
    // checks one of them.
    const SCase cases[] = {
        {1069, {150}, &CAIPlayer::chooserPeriod, 150},
        {1069, {0}, &CAIPlayer::chooserPeriod, 150},               // below 1: ignored
        {1069, {uint32_t(-5)}, &CAIPlayer::chooserPeriod, 150},
        {1068, {40}, &CAIPlayer::productionPeriod, 40},
        {1068, {0}, &CAIPlayer::productionPeriod, 40},
        {1143, {200}, &CAIPlayer::tacticsPeriod, 200},             // 200 or less: ignored
        {1143, {201}, &CAIPlayer::tacticsPeriod, 201},
        {1153, {50, 77}, &CAIPlayer::attackScale, 50},
        {1153, {51, 78}, &CAIPlayer::teamScale, 78},
    };
    for (const SCase& c : cases) {
        Call(c.index, me, c.args);
        EXPECT_EQ(ai->*c.field, c.expected) << GetBuiltinDescriptor(c.index).name;
    }
    // Reads the tactics period back, here 201 from the rows above; without a receiver the answer
    // is 0.
    EXPECT_EQ(Call(1142, me, {}), 201u);
    EXPECT_EQ(Call(1142, nullptr, {}), 0u);

    // Team limits: 0 <= value < 32.
    const int limits[] = {1159, 1157, 1156, 1154};
    // The indices are listed in the order of maxTeams. 31 is stored first, so an accepted 32 or -1
    // would show as a change.
    for (int i = 0; i < 4; ++i) {
        Call(limits[i], me, {31});
        Call(limits[i], me, {32});
        Call(limits[i], me, {uint32_t(-1)});
        EXPECT_EQ(ai->maxTeams[i], 31);
    }

    // The feature words: bits 0, 2, 3 of the first and 0 of the second stay; bit 31 of the
    // second can be cleared, not set.
    Call(1215, me, {0xFFFFFFFFu, 0});
    // Every bit was to be cleared, yet 1 + 4 + 8 = 0xD stays, the three protected bits.
    EXPECT_EQ(ai->features, 0x0000000Du);
    Call(1216, me, {1});
    EXPECT_EQ(ai->features, 0x0010000Du);
    Call(1216, me, {0});
    EXPECT_EQ(ai->features, 0x0000000Du);
    // Bits 31 and 0 are to be cleared: 31 goes, 0 is protected, leaving 0x7FFFFFFF. The next call
    // tries to set bit 31 again and changes nothing.
    Call(1214, me, {0x80000001u, 0});
    EXPECT_EQ(ai->features2, 0x7FFFFFFFu);
    Call(1214, me, {0x80000000u, 1});
    EXPECT_EQ(ai->features2, 0x7FFFFFFFu);
    EXPECT_EQ(Call(1139, me, {}), 1u);

    // Values, objects and chassis classes the script hands in.
    Call(1145, me, {7});
    Call(1145, me, {8});
    ASSERT_EQ(ai->scriptValues.Count(), 2);
    Call(1144, me, {});
    EXPECT_EQ(ai->scriptValues.Count(), 0);
    EXPECT_FALSE(ai->scriptValues.HasStorage());
    auto* unit = new playertest::RecordingActive;
    // The computer player holds a reference of its own to the object: adding raises the count by 1
    // and clearing brings it back, so the test's own reference must still be released.
    const int32_t before = unit->m_refCount;
    Call(1147, me, {handles.HandleOf(unit)});
    EXPECT_EQ(unit->m_refCount, before + 1);
    Call(1146, me, {});
    EXPECT_EQ(unit->m_refCount, before);
    unit->Release();
    // An unknown chassis name is still entered, with type -1, while the second Tank call adds
    // nothing; that makes 2 entries from 3 calls.
    Call(1070, me, {Text("Tank"), 2});
    Call(1070, me, {Text("Tank"), 3}); // a listed chassis keeps its first class
    Call(1070, me, {Text("NoSuchChassis"), 1});
    ASSERT_EQ(ai->unitTypeClasses.Count(), 2);
    EXPECT_EQ(ai->unitTypeClasses[0].type, K(choosertest::Tank, 0));
    EXPECT_EQ(ai->unitTypeClasses[0].typeClass, 2);
    EXPECT_EQ(ai->unitTypeClasses[1].type, -1);
    EXPECT_TRUE(screen.m_text.empty()) << screen.m_text;

    // A receiver without a computer player: the nameless built-ins do nothing.
    Call(1069, nullptr, {5});
    Call(1145, nullptr, {5});
    EXPECT_TRUE(screen.m_text.empty());
    // Unlike the two calls above, this one reports a missing receiver, with its name and argument
    // in the text.
    Call(1216, nullptr, {1});
    EXPECT_NE(screen.m_text.find("AIEnable(1)"), std::string::npos) << screen.m_text;
}

TEST_F(AITest, ChooseEnemyTakesAnotherExistingPlayerAndGetChosenEnemyFollowsItsGame)
{
    CPlayer* player = MakePlayer(1);
    CPlayer* other = MakePlayer(4);
    CWorldPlayer* me = player->GetWorldPlayer(0);
    CWorldPlayer* them = other->GetWorldPlayer(0);
    CAIPlayer* ai = AI(player);

    // A player naming itself is refused with a message, and the chosen enemy stays -1, which reads
    // back as the null handle 0.
    Call(1165, me, {handles.HandleOf(me)});
    EXPECT_EQ(ai->enemyPlayer, -1);
    EXPECT_NE(screen.m_text.find("ChooseEnemy"), std::string::npos);
    EXPECT_EQ(Call(1135, me, {}), 0u);

    Call(1165, me, {handles.HandleOf(them)});
    EXPECT_EQ(ai->enemyPlayer, 4);
    EXPECT_EQ(Call(1135, me, {}), handles.HandleOf(them));
    // The choice is checked again when it is read: once the enemy has left the game the answer is
    // 0, without a new ChooseEnemy call.
    AI(other)->features &= ~AIFeature::InGame; // defeated
    EXPECT_EQ(Call(1135, me, {}), 0u);
}

TEST_F(AITest, PointListsGrowToTheIndexAndRefuseNegativeAndHugeIndices)
{
    CPlayer* player = MakePlayer(1);
    CWorldPlayer* me = player->GetWorldPlayer(0);
    CAIPlayer* ai = AI(player);
    // Index 3 in an empty list makes 4 entries, because the skipped ones before it are created
    // too.
    Call(1189, me, {3, 10, 20, 0});
    ASSERT_EQ(ai->guardPoints.Count(), 4);
    EXPECT_EQ(ai->guardPoints[0].x, 0);
    EXPECT_EQ(ai->guardPoints[3].x, 10);
    EXPECT_EQ(ai->guardPoints[3].y, 20);
    Call(1190, me, {0, 0x12345, 2, 3});
    ASSERT_EQ(ai->assemblePoints.Count(), 1);
    EXPECT_EQ(ai->assemblePoints[0].x, 0x2345) << "each coordinate keeps its low 16 bits";
    EXPECT_TRUE(screen.m_text.empty());

    struct SBad {
        int index;
        int32_t at;
        const char* name;
    };
    // The edges on both sides: -1 and the smallest int lie below the range, kMaxAIPoints is the
    // first index above it, and the largest int would overflow if 1 were added for the new count.
    for (const SBad& bad : {SBad{1187, -1, "SetPointToQuarter"}, SBad{1188, kMaxAIPoints, "SetPointToAvoid"},
                            SBad{1189, 0x7FFFFFFF, "SetPointToGuard"}, SBad{1190, int32_t(0x80000000), "SetPointToAssemble"}}) {
        screen.m_text.clear();
        Call(bad.index, me, {uint32_t(bad.at), 1, 1, 1});
        EXPECT_NE(screen.m_text.find(bad.name), std::string::npos) << bad.name;
    }
    EXPECT_EQ(ai->quarterPoints.Count(), 0);
    EXPECT_EQ(ai->avoidPoints.Count(), 0);
    EXPECT_EQ(ai->guardPoints.Count(), 4);
    EXPECT_EQ(ai->assemblePoints.Count(), 1);
}

TEST_F(AITest, TheScriptListsAreBounded)
{
    CPlayer* player = MakePlayer(1);
    CWorldPlayer* me = player->GetWorldPlayer(0);
    CAIPlayer* ai = AI(player);
    // Three more than the limit: the surplus values are dropped and reported, and the list stays
    // at the limit.
    for (int32_t i = 0; i < kMaxAIScriptListEntries + 3; ++i)
        Call(1145, me, {uint32_t(i)});
    EXPECT_EQ(ai->scriptValues.Count(), kMaxAIScriptListEntries);
    EXPECT_NE(screen.m_text.find("AddAIValue"), std::string::npos);
}

TEST(AIScriptName, OnlyPlainFileNamesOfLimitedLengthAreTaken)
{
    struct SCase {
        std::string name;
        bool valid;
    };
    // The longest allowed name passes and one character more fails. Two dots in a row are refused
    // even inside a name, as are separators, a colon and a tab, since the name becomes part of a
    // path.
    const SCase cases[] = {
        {"Standard", true},
        {"My AI 2", true},
        {std::string(kMaxAIScriptName, 'a'), true},
        {std::string(kMaxAIScriptName + 1, 'a'), false},
        {"", false},
        {"..", false},
        {"a..b", false},
        {"..\\Campaigns\\Training", false},
        {"Sub\\Name", false},
        {"Sub/Name", false},
        {"C:Name", false},
        {"Tab\tName", false},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(IsValidAIScriptName(c.name.c_str()), c.valid) << c.name;
        // The path builder must agree with the check: it returns an empty text for exactly the
        // refused names.
        EXPECT_EQ(AIScriptFileName(c.name.c_str()).empty(), !c.valid) << c.name;
    }
    EXPECT_FALSE(IsValidAIScriptName(nullptr));
    EXPECT_EQ(AIScriptFileName("Standard"), "Scripts\\AIPlayers\\Standard.qso");
}

TEST_F(AITest, AScriptNameThatIsNoPlainFileNameLoadsNothing)
{
    CPlayer* player = MakePlayer(1);
    CAIPlayer* ai = AI(player);
    // The first name would leave the scripts folder; the second call passes address 0, for which
    // the text memory reads nothing. Both end without a script instance and without a message.
    Call(1152, player->GetWorldPlayer(0), {Text("..\\..\\Campaigns\\Training")});
    Call(1152, player->GetWorldPlayer(0), {0});
    EXPECT_EQ(ai->GetScriptInstance(), nullptr);
    EXPECT_TRUE(screen.m_text.empty());
}

} // namespace
