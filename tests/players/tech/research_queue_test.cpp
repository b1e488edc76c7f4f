// The research queue: prerequisites first, disabled and cyclic researches refused, payment every
// 21st tick with the time following the share paid, research buildings, cancelling with its
// cascade, holding and granting.

#include "tests/players/tech/tech_fixture.h"

#include "objects/parameters/parameter_files.h"
#include "players/production/production_values.h"
#include "players/race_table.h"
#include "world/game/hidden_commands.h"

#include <gtest/gtest.h>

namespace research_queue_test {

namespace {

using namespace techtest;

// The values are indices into the research list, so their order must match the entry calls in
// ResearchFile. They hide the enumerators of the same names from techtest: Engines is 4 here, not
// 1.
enum Research : int32_t { Basics, Quick, Free, Armour, Engines, Plating, CycleA, CycleB, Locked, Behind };

// Research times are whole minutes of 1200 ticks; the time divisor brings them to the ticks a
// case needs.
class CRulesWithDivisor : public CResearchRules {
public:
    int32_t GetTimeDivisor() const override { return timeDivisor; }
    // The tests change this between cases to shorten or stretch research; a minute of 1200 ticks
    // lasts 1200 / timeDivisor ticks.
    int32_t timeDivisor = 1;
};

// Builds the parameter file in memory. Times are given in minutes, and prerequisites by name, so
// an entry may name one that is added after it, as CycleA does with CycleB.
SParameterFile ResearchFile()
{
    SParameterFile f;
    auto entry = [&](int32_t race, const char* name, int32_t cost, int32_t time, std::vector<const char*> needs) {
        SResearchRecord e;
        e.race = race;
        e.name = name;
        // Campaign and ordinary values are set alike, so the expected prices and times hold
        // whichever of the two is read.
        e.cost = e.campaignCost = cost;
        e.time = e.campaignTime = time;
        for (const char* n : needs)
            e.requiredNames.push_back(std::string(n));
        f.research.push_back(e);
    };
    entry(0, "Basics", 1000, 1, {});
    entry(1, "Quick", 100, 3, {});
    entry(1, "Free", 0, 1, {});
    entry(1, "Armour", 200, 1, {"Basics"});
    entry(1, "Engines", 200, 1, {});
    entry(1, "Plating", 300, 1, {"Armour", "Engines"});
    entry(1, "CycleA", 100, 1, {"CycleB"});
    entry(1, "CycleB", 100, 1, {"CycleA"});
    entry(1, "Locked", 100, 1, {"Basics"});
    // The order of the needs matters: Engines is visited before Locked, and the disabled-research
    // test expects Engines ahead of Basics in the queue.
    entry(1, "Behind", 100, 1, {"Engines", "Locked"});
    // Race 1 researches without buildings; race 2 needs research buildings.
    for (int32_t race : {1, 2}) {
        std::vector<partest::Value> values(45, partest::Value(int32_t{0}));
        values[0] = race == 1 ? "Folk" : "Lab";
        // The lowest bit of the race flags is what makes race 2 depend on research buildings; race
        // 1 leaves it clear.
        values[ProductionValue::RaceFlags] = race == 2 ? 1 : 0;
        f.tables.push_back(partest::Table(race, 10, {partest::Record(race == 1 ? "Folk" : "Lab", values)}));
    }
    return f;
}

class ResearchQueueTest : public playertest::PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        // The parameters have to be loaded before the race table is built, because the race
        // records come from them.
        LoadProgramDatabase(ResearchFile());
        BuildRaceTable();
        // The context gets a pointer to a member of this fixture, so TearDown has to unbind it
        // before the fixture is destroyed.
        ProgramContext().Bind<const CResearchRules>(&rules);
        rules.timeDivisor = 3; // one minute = 400 ticks
        EnterWorld(0, 0, 0, 64, 64);
        me = EnterPlayer(1);
        // Race 1 needs no buildings, so a queued research starts at once; the building tests
        // switch to race 2.
        me->race = 1;
        me->money = 100000;
        here = me->GetWorldPlayer(0);
    }
    void TearDown() override
    {
        ProgramContext().Bind<const CResearchRules>(nullptr);
        // The hidden command state belongs to the program, not the fixture; without this reset,
        // instant research would carry over into later tests.
        HiddenCommandState() = SHiddenCommandState{};
        RaceTable().Clear();
        StopParameterDatabase();
        PlayersTest::TearDown();
    }
    std::vector<int32_t> Queue() const
    {
        std::vector<int32_t> out;
        for (const SResearchEntry& entry : me->researchQueue)
            out.push_back(entry.research);
        return out;
    }
    // The queue positions as the entries store them: counted from 1, with -1 for a held entry.
    std::vector<int32_t> Numbers() const
    {
        std::vector<int32_t> out;
        for (const SResearchEntry& entry : me->researchQueue)
            out.push_back(entry.number);
        return out;
    }

    CRulesWithDivisor rules;
    CPlayer* me = nullptr;
    CWorldPlayer* here = nullptr;
};

TEST_F(ResearchQueueTest, PrerequisitesAreQueuedFirstAndNumbered)
{
    me->AddResearch(Plating);
    // Prerequisites are walked depth first in the order they are listed: Plating asks for Armour,
    // which asks for Basics, and only then for Engines.
    EXPECT_EQ(Queue(), (std::vector<int32_t>{Basics, Armour, Engines, Plating}));
    EXPECT_EQ(Numbers(), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(me->currentResearch, 0);
    EXPECT_EQ(me->researchQueue[0].state, SResearchEntry::kResearching);
    EXPECT_EQ(me->researchQueue[0].price, 1000);
    EXPECT_EQ(me->researchQueue[0].totalTicks, 400);
    // Queued already: nothing changes.
    int blocked = 0;
    EXPECT_EQ(me->AddResearchWithPrerequisites(Armour, &blocked), 0);
    EXPECT_EQ(blocked, 0);
    EXPECT_EQ(me->researchQueue.size(), 4u);
}

// A disabled prerequisite stops its branch; a research on a prerequisite cycle is treated the
// same way instead of recursing for ever.
TEST_F(ResearchQueueTest, DisabledAndCyclicResearchesAreNotQueued)
{
    // Locked itself is refused, but its own prerequisite Basics is still queued, which is why
    // Basics turns up in the queue expected for Behind.
    me->tech->EnableResearch("Locked", 0);
    struct SCase {
        int32_t research;
        int result;
        std::vector<int32_t> queue;
    };
    // The result does not tell whether the research itself was queued: Behind gives 1 although
    // only Engines and Basics enter the queue. The blocked flag is what reports the refusal, in
    // all three cases.
    for (const SCase& c : {SCase{Behind, 1, {Engines, Basics}}, SCase{CycleA, 0, {}}, SCase{CycleB, 0, {}}}) {
        SCOPED_TRACE(c.research);
        me->researchQueue.clear();
        // currentResearch is an index into the queue with -1 for none, so it has to be reset
        // together with the cleared queue.
        me->currentResearch = -1;
        int blocked = 0;
        EXPECT_EQ(me->AddResearchWithPrerequisites(c.research, &blocked), c.result);
        EXPECT_EQ(blocked, 1);
        EXPECT_EQ(Queue(), c.queue);
    }
}

// One timeline table: instalments fall on the first step and then every 21st tick; the time
// left follows the share paid.
TEST_F(ResearchQueueTest, ResearchIsPaidInInstalmentsOnItsTimeline)
{
    struct SCase {
        const char* name;
        int32_t research;
        int32_t timeDivisor;
        int32_t money;
        int ticks;
        std::vector<std::pair<int, int32_t>> firstPayments; // up to three
        int completedAt;                                    // 0: not completed
        int32_t ticksLeft;                                  // when not completed
        int32_t shortAfter;
    };
    // An instalment is 50 at most. A price of 1000 takes 20 of them, the last on tick 1 + 19 * 21
    // = 400. Quick has 3 * 1200 / 80 = 45 ticks, but its second instalment completes the price on
    // tick 22 and ends it there. With only 30 money, 3% of the price is paid, so 3% of the 400
    // ticks goes and 388 are left.
    const std::vector<SCase> cases = {
        {"price 1000, 400 ticks", Basics, 3, 100000, 420, {{1, 50}, {22, 50}, {43, 50}}, 400, 0, 0},
        {"price 100, 45 ticks", Quick, 80, 100000, 60, {{1, 50}, {22, 50}}, 22, 0, 0},
        {"30 money for an instalment of 50", Basics, 3, 30, 10, {{1, 30}}, 0, 388, 1},
        {"price 0 counts as paid", Free, 3, 100000, 3, {}, 1, 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        rules.timeDivisor = c.timeDivisor;
        me->money = c.money;
        // The third case queues Basics again after the first has completed it, so the table relies
        // on a completed research being accepted once more.
        me->AddResearch(c.research);
        ASSERT_EQ(me->currentResearch, 0);
        // The completion counter keeps growing over the cases, so each case compares it with its
        // own starting value.
        const int32_t completedBefore = here->statistics.words[18];
        std::vector<std::pair<int, int32_t>> payments;
        int completedAt = 0;
        for (int tick = 1; tick <= c.ticks && completedAt == 0; ++tick) {
            const int32_t before = me->money;
            me->ResearchStep();
            if (me->money != before && payments.size() < 3)
                payments.push_back({tick, before - me->money});
            // Each case queues a single research without open prerequisites, so an empty queue
            // means that it has completed.
            if (me->researchQueue.empty())
                completedAt = tick;
        }
        EXPECT_EQ(payments, c.firstPayments);
        EXPECT_EQ(completedAt, c.completedAt);
        EXPECT_EQ(me->researchShort, c.shortAfter);
        if (completedAt != 0) {
            EXPECT_TRUE(me->tech->completedResearch.Contains(c.research));
            EXPECT_EQ(here->statistics.words[18], completedBefore + 1);
            EXPECT_EQ(me->currentResearch, -1);
        } else {
            EXPECT_EQ(me->researchQueue[0].ticksLeft, c.ticksLeft);
            // Empties the queue for the next case, whose research must become entry 0.
            me->CancelResearch(c.research);
        }
        // Word 7 holds the net amount spent, so together with the money left it gives the starting
        // sum, whether the research was paid for or cancelled.
        EXPECT_EQ(me->money + here->statistics.words[7], c.money);
        // The next case sets its money afresh, so spending carried over from this one would spoil
        // the sum.
        here->statistics.words[7] = here->statistics.words[3] = 0;
    }
}

TEST_F(ResearchQueueTest, PausedOrInstantResearch)
{
    me->AddResearch(Basics);
    me->researchPaused = 1;
    me->ResearchStep();
    EXPECT_EQ(me->money, 100000);
    me->researchPaused = 0;
    HiddenCommandState().instantResearchAll = 1;
    // With the instant command set, one step finishes the research and charges nothing.
    me->ResearchStep();
    EXPECT_TRUE(me->researchQueue.empty());
    EXPECT_EQ(me->money, 100000);
    EXPECT_TRUE(me->tech->completedResearch.Contains(Basics));
}

TEST_F(ResearchQueueTest, ResearchBuildingsStartAndSpeedUpResearch)
{
    me->race = 2;
    me->AddResearch(Basics);
    EXPECT_EQ(me->currentResearch, -1);
    // Thirty steps span more than one 21-tick interval, so an instalment wrongly taken without a
    // building would show in the money.
    for (int i = 0; i < 30; ++i)
        me->ResearchStep();
    EXPECT_EQ(me->money, 100000);

    std::vector<TRefPtr<CActive>> labs;
    for (int i = 0; i < 3; ++i) {
        labs.push_back(TRefPtr<CActive>::Adopt(new CActive()));
        labs.back()->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
    }
    EXPECT_EQ(me->AddResearchBuilding(labs[0].Get()), 0);
    // Adding the same building twice must not raise the count, or one building would speed up
    // research like two.
    EXPECT_EQ(me->AddResearchBuilding(labs[0].Get()), 0);
    EXPECT_EQ(me->researchCentreCount, 1);
    EXPECT_EQ(me->currentResearch, 0);
    EXPECT_EQ(me->researchTimeFactor, 1.0f);
    me->AddResearchBuilding(labs[1].Get());
    // Each building after the first takes 0.15 off the factor: 400 ticks become 340 with two and
    // 280 with three. The tolerance of 1 allows for truncation.
    EXPECT_EQ(me->researchTimeFactor, 0.85f);
    EXPECT_NEAR(me->researchQueue[0].totalTicks, 340, 1);
    me->AddResearchBuilding(labs[2].Get());
    EXPECT_EQ(me->researchTimeFactor, 0.7f);
    EXPECT_NEAR(me->researchQueue[0].totalTicks, 280, 1);
    EXPECT_EQ(me->ScaleResearchTime(1000), 700);

    for (const TRefPtr<CActive>& lab : labs)
        me->RemoveResearchBuilding(lab.Get());
    // Removing the last building also drops the list itself, and the running research goes back to
    // waiting but stays queued.
    EXPECT_EQ(me->researchCentres, nullptr);
    EXPECT_EQ(me->currentResearch, -1);
    EXPECT_EQ(me->researchQueue[0].state, SResearchEntry::kWaiting);
    // Each change of the factor truncates the times again.
    EXPECT_NEAR(me->researchQueue[0].totalTicks, 400, 4);
}

// A research building that went without being taken off the list leaves the count when the
// next addition drops its entry: the speed follows the buildings that stand.
TEST_F(ResearchQueueTest, ADeadResearchBuildingLeavesTheCountWhenItsEntryIsDropped)
{
    me->race = 2;
    std::vector<TRefPtr<CActive>> labs;
    for (int i = 0; i < 3; ++i) {
        labs.push_back(TRefPtr<CActive>::Adopt(new CActive()));
        labs.back()->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
    }
    me->AddResearchBuilding(labs[0].Get());
    me->AddResearchBuilding(labs[1].Get());
    ASSERT_EQ(me->researchCentreCount, 2);
    // Clearing Initialised makes the building count as gone while its entry is still on the list.
    labs[0]->ClearFlagBits(ObjectFlag::Initialised);
    me->AddResearchBuilding(labs[2].Get());
    EXPECT_EQ(me->researchCentres->GetCount(), 2);
    EXPECT_EQ(me->researchCentreCount, 2);
    EXPECT_EQ(me->researchTimeFactor, 0.85f) << "two stand, not three";
    labs[1]->ClearFlagBits(ObjectFlag::Initialised);
    // Removal also drops dead entries: labs[2] is taken off by request and labs[1] because it is
    // gone, so the count falls from 2 to 0.
    me->RemoveResearchBuilding(labs[2].Get());
    EXPECT_EQ(me->researchCentreCount, 0);
    EXPECT_EQ(me->MayResearch(), 0);
}

TEST_F(ResearchQueueTest, CancellingRefundsAndCancelsWhatNeedsIt)
{
    me->AddResearch(Plating);
    for (int i = 0; i < 50; ++i)
        me->ResearchStep();
    // Fifty steps include the instalments of ticks 1, 22 and 43, hence 3 * 50 = 150.
    ASSERT_EQ(me->researchQueue[0].paid, 150);
    // Armour needs Basics and Plating needs Armour, so both go with it. Engines has no
    // prerequisites, so it stays, moves up to number 1 and starts. The 150 paid is refunded in
    // full and taken back out of the spending statistics.
    me->CancelResearch(Basics);
    EXPECT_EQ(Queue(), (std::vector<int32_t>{Engines}));
    EXPECT_EQ(Numbers(), (std::vector<int32_t>{1}));
    EXPECT_EQ(me->money, 100000);
    EXPECT_EQ(here->statistics.words[7], 0);
    EXPECT_EQ(here->statistics.words[3], 0);
    EXPECT_EQ(me->currentResearch, 0);
    EXPECT_EQ(me->researchQueue[0].state, SResearchEntry::kResearching);
    me->CancelResearch(Quick); // not queued: nothing happens
    EXPECT_EQ(me->researchQueue.size(), 1u);
}

TEST_F(ResearchQueueTest, HoldingAndReleasingAnEntry)
{
    me->AddResearch(Basics);
    me->AddResearch(Engines);
    me->ToggleResearchPause(Basics);
    EXPECT_EQ(me->researchQueue[0].state, SResearchEntry::kHeld);
    EXPECT_EQ(me->currentResearch, 1);
    // A held entry keeps its place in the queue but is skipped in the numbering, so Engines
    // becomes number 1.
    EXPECT_EQ(Numbers(), (std::vector<int32_t>{-1, 1}));
    // Released, the earlier entry takes over again.
    me->ToggleResearchPause(Basics);
    EXPECT_EQ(me->currentResearch, 0);
    EXPECT_EQ(me->researchQueue[0].state, SResearchEntry::kResearching);
    EXPECT_EQ(me->researchQueue[1].state, SResearchEntry::kWaiting);
    EXPECT_EQ(Numbers(), (std::vector<int32_t>{1, 2}));
}

TEST_F(ResearchQueueTest, AGrantedResearchLeavesTheQueueUnannounced)
{
    me->AddResearch(Basics);
    me->AddResearch(Engines);
    // Granting the running research removes its entry, and Engines takes over as entry 0.
    me->GrantResearch(Basics);
    EXPECT_EQ(Queue(), (std::vector<int32_t>{Engines}));
    EXPECT_EQ(me->currentResearch, 0);
    // A research that was never queued can be granted as well.
    me->GrantResearch(Quick);
    EXPECT_TRUE(me->tech->completedResearch.Contains(Basics));
    EXPECT_TRUE(me->tech->completedResearch.Contains(Quick));
    // Granted researches do not raise the counter that a completed research raises by one.
    EXPECT_EQ(here->statistics.words[18], 0);
}

} // namespace

} // namespace research_queue_test
