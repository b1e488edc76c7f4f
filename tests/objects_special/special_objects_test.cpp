// Trail emitters, timed passive objects and mark points in a world of real cells.
#include "objects_special/animated_effect.h"
#include "objects_special/mark_point_object.h"
#include "objects_special/object_class_services.h"
#include "objects_special/passive_timed.h"
#include "objects_special/targeted_effect.h"

#include "objects/active/active_services.h"
#include "objects/system/random_streams.h"
#include "world/game/game_record.h"
#include "world/services/object_world_service.h"
#include "world/world_list.h"
#include "tests/objects/object_fakes.h"
#include "tests/objects/object_round_trip.h"
#include "tests/world/world_fixture.h"

namespace {

using objtest::FakeMesh;
using objtest::FakeRecord;
using objtest::FakeServices;

// Tests trail emitters, timed passive objects and mark points against a world with real cell
// lists, while templates, meshes and the world map are fakes. The fixture fills the template
// records, builds a 64 by 64 land and puts it in world slot 0; a test may then adjust a record
// before it creates its object. Objects are driven by calling their Tick directly, so only the
// object under test advances and tick counts can be checked exactly. A test takes its objects off
// the map with OnStage(0), unless they have already left it, and then drops its own reference. The
// fixture's TearDown deletes the world after that.
constexpr int32_t kTrail = 0x10000;
constexpr int32_t kFollowUp = 0x10001;
constexpr int32_t kPickup = 0x10002;
constexpr int32_t kUnit = 0x10003;
constexpr int32_t kMark = 0x10004;

// Stands in for the world map and turns each MarkObject call into a line such as "80 add 12,13",
// so a test can compare the whole sequence of marks at once. ShownWorld must return the fixture's
// world, which SetUp assigns once that world exists.
class CMapMarks : public worldtest::CFakeWorldMap {
public:
    CWorld* ShownWorld() override { return shown; }
    uint16_t ViewerBit() override { return 1; }
    void MarkObject(int kind, int x, int y, int, uint16_t, int, int add) override
    {
        log.push_back(std::to_string(kind) + (add ? " add " : " remove ") + std::to_string(x) + "," +
                      std::to_string(y));
    }
    CWorld* shown = nullptr;
    std::vector<std::string> log;
};

class SpecialObjectsTest : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        WorldServices().worldMap = &map;
        BindObjectClassServices();
        ProgramContext().Bind<CObjectWorld>(&service);
        services.AddMesh("puff");
        FakeRecord& trail = services.AddRecord(kTrail, "trail", "puff", ClassId::TargetedEffect);
        trail.texts[TrailValue::PuffMesh] = "puff";
        trail.texts[TrailValue::PuffMesh + 1] = "puff";
        trail.texts[TrailValue::PuffMesh + 2] = "puff";
        trail.numbers[TrailValue::FollowUp] = -1;
        trail.numbers[TrailValue::GroundMark] = -1;
        // Two values are packed into one number, the first in the low 16 bits and the second in
        // the high 16 bits. Here both are puff lives of 4 ticks; the next record value holds the
        // third life in its low half and the rise per tick in its high half.
        trail.numbers[TrailValue::PuffLives] = 4 | 4 << 16;
        trail.numbers[TrailValue::PuffLifeRise] = 4 | 3 << 16; // rise 3
        trail.numbers[TrailValue::Interval] = 2;
        // The three durations are the waiting, burst and fading times. Their running sums 10, 15
        // and 21 are the ticks on which the tests expect the state to change, so a new value here
        // shifts the loop counts below.
        trail.numbers[TrailValue::Duration] = 10;
        trail.numbers[TrailValue::Duration + 1] = 5;
        trail.numbers[TrailValue::Duration + 2] = 6;
        trail.numbers[TrailValue::Spacing] = 100;
        // The follow-up starts as a copy of the trail record, taken while FollowUp is still -1. A
        // test that later points kTrail at kFollowUp therefore gets one successor and not an
        // endless chain.
        services.records[kFollowUp] = trail;
        services.AddRecord(kPickup, "crate", "puff", ClassId::PassiveTimed);
        services.AddRecord(kUnit, "unit", "puff", ClassId::MapObject).numbers[TemplateValue::MaxHitPoints] = 10;
        services.AddRecord(kMark, "mark", "puff", CMarkPointObject::kClassId);
        world = new CWorld();
        ASSERT_EQ(world->NewLand(64, 64, 0, 0), 1);
        SetWorldSlot(0, world);
        map.shown = world;
    }
    void TearDown() override
    {
        // The slot is emptied before the world is deleted so that it does not keep a pointer to
        // freed memory. The service is unbound because it is a member of this fixture and ends
        // with it.
        SetWorldSlot(0, nullptr);
        delete world;
        ProgramContext().Bind<CObjectWorld>(nullptr);
        WorldTest::TearDown();
    }
    // Returns an emitter that is already on the map. The caller holds a reference and has to
    // release it. Coordinates are cut to 16 bits, and the land is only 64 tiles of 256 units wide,
    // so they should stay below 16384.
    CTargetedEffect* MakeTrail(int x = 5000, int y = 5000)
    {
        auto* trail = new CTargetedEffect;
        EXPECT_EQ(trail->InitFromTemplate(kTrail), 1);
        trail->SetPosition({uint16_t(x), uint16_t(y), 2048}, {}, 1);
        return trail;
    }

    FakeServices services;
    CMapMarks map;
    CWorldObjectService service;
    CWorld* world = nullptr;
};

TEST(AngleOf, PointsTheWayTheHeadingsRun)
{
    // Angles run in 256 steps per turn, with 0 towards -y and 64 towards +x, so y grows downwards
    // and (3, 3) gives 96. A zero vector is defined as 64. For (256, 1) the slope is about 0.2
    // degrees, less than one step of 1.4 degrees, and the result stays 64.
    const int cases[][3] = {{0, -5, 0},  {5, 0, 64},   {0, 5, 128},   {-5, 0, 192}, {3, 3, 96},
                            {3, -3, 32}, {-3, 3, 160}, {-3, -3, 224}, {0, 0, 64},   {256, 1, 64}};
    for (const auto& c : cases)
        EXPECT_EQ(AngleOf(c[0], c[1]), c[2]) << c[0] << "," << c[1];
}

TEST_F(SpecialObjectsTest, StatesRunFromWaitingThroughBurstAndFadingToIdle)
{
    // Lives of 12 ticks instead of 4 keep puffs in the air after the emitter turns idle at tick
    // 21. Without them there might be nothing left for the second half of the test to see fading.
    services.records[kTrail].numbers[TrailValue::PuffLives] = 12 | 12 << 16;
    services.records[kTrail].numbers[TrailValue::PuffLifeRise] = 12 | 3 << 16;
    CTargetedEffect* trail = MakeTrail();
    EXPECT_EQ(trail->GetState(), 0);
    EXPECT_EQ(trail->GetStateCountdown(), 10);
    std::vector<int> states;
    for (int tick = 0; tick < 22; ++tick) {
        trail->Tick(0);
        states.push_back(trail->GetState());
    }
    // Index n holds the state after tick n + 1, so states[8] is the last waiting tick, states[14]
    // the 15th tick (10 + 5) and states[20] the 21st (10 + 5 + 6).
    EXPECT_EQ(states[8], 0);
    EXPECT_EQ(states[9], 1); // the 10th tick
    EXPECT_EQ(states[13], 1);
    EXPECT_EQ(states[14], 2);
    EXPECT_EQ(states[20], 3) << "no follow-up, no repeat, not emitting";
    EXPECT_GT(trail->CountTrailNodes(), 0);
    // Idle: it goes once its last puff has faded.
    trail->AddRef();
    int ticks = 0;
    // Tick returns 0 once the emitter is finished. The limit of 40 only keeps a failure from
    // looping for ever; the real bound is the puff life of 12 checked below.
    while (trail->Tick(0) != 0 && ticks < 40)
        ++ticks;
    EXPECT_LT(ticks, 12);
    EXPECT_EQ(trail->CountTrailNodes(), 0);
    EXPECT_FALSE(trail->HasFlags(ObjectFlag::Alive));
    // One release pairs with the AddRef above, the other gives up the reference held since
    // creation.
    trail->Release();
    trail->Release();
}

TEST_F(SpecialObjectsTest, StartHoldsAFreshEmitterAndRestartsTheFade)
{
    CTargetedEffect* fresh = MakeTrail();
    fresh->Start();
    EXPECT_EQ(fresh->GetState(), 4);
    // Thirty ticks exceed the 21 of a whole normal cycle, so an emitter whose timers still ran
    // would have changed state by now.
    for (int i = 0; i < 30; ++i)
        fresh->Tick(0);
    EXPECT_EQ(fresh->GetState(), 4) << "held: no timers";
    EXPECT_EQ(fresh->CountTrailNodes(), 0);
    // Advance lays puffs by distance; a non-zero status only moves.
    EXPECT_EQ(fresh->Advance({5300, 5000, 2048}, 7), 7);
    EXPECT_EQ(fresh->CountTrailNodes(), 0);
    EXPECT_EQ(fresh->GetPosition().x, 5300);
    EXPECT_EQ(fresh->Advance({5350, 5000, 2048}, 0), 1);
    EXPECT_EQ(fresh->CountTrailNodes(), 1);
    // The result is the 50 units from 5350 to 5400, short of the spacing of 100. The call before
    // it laid a puff and returned 1 instead.
    EXPECT_EQ(fresh->Advance({5400, 5000, 2048}, 0), 50);
    fresh->Stop();
    EXPECT_EQ(fresh->GetState(), 0);
    EXPECT_EQ(fresh->GetNodeCountdown(), 10 / 2 + 2);
    fresh->OnStage(0);
    fresh->Release();

    CTargetedEffect* burst = MakeTrail();
    // Ten ticks of waiting and one more put the emitter inside its burst. Start then goes straight
    // to fading with the full third duration of 6, whatever was left of the burst.
    for (int i = 0; i < 11; ++i)
        burst->Tick(0);
    ASSERT_EQ(burst->GetState(), 1);
    burst->Start();
    EXPECT_EQ(burst->GetState(), 2);
    EXPECT_EQ(burst->GetStateCountdown(), 6);
    burst->OnStage(0);
    burst->Release();
}

TEST_F(SpecialObjectsTest, PuffsDriftAndRiseUnlessStill)
{
    // Puffs drift by 0 or 4 minus 2 per axis plus the current wind of the world.
    const struct {
        bool still;
        int windX, windY;
    } cases[] = {{false, 0, 0}, {true, 0, 0}, {false, 10, -6}, {true, 10, -6}};
    // The wind is taken from the current world, so the test's world has to be current while the
    // puffs move.
    const CCurrentWorldScope scope(world);
    for (const auto& c : cases) {
        world->wind[3] = c.windX;
        world->wind[4] = c.windY;
        CTargetedEffect* trail = MakeTrail();
        if (c.still)
            trail->SetStillPuffs();
        trail->AddTrailNode();
        const SMapPosition laid = trail->GetTrailNodes()->position;
        // An idle emitter lays no new puffs, so after the tick the list still gives the puff whose
        // position was noted.
        trail->SetIdle();
        trail->Tick(0);
        ASSERT_NE(trail->GetTrailNodes(), nullptr);
        const SMapPosition now = trail->GetTrailNodes()->position;
        if (c.still) {
            EXPECT_EQ(now, laid);
        } else {
            // With the wind taken off, the random part is either -2 or +2. For a wind of 10 the
            // puff moves 8 or 12 units, and for -6 it moves -8 or -4. The absolute value accepts
            // both without fixing the random stream.
            EXPECT_EQ(std::abs(now.x - laid.x - c.windX), 2) << c.windX;
            EXPECT_EQ(std::abs(now.y - laid.y - c.windY), 2) << c.windY;
            EXPECT_EQ(now.z, laid.z + 3);
        }
        trail->OnStage(0);
        trail->Release();
    }
    world->wind[3] = world->wind[4] = 0;
}

TEST_F(SpecialObjectsTest, FollowsItsTargetAndIdlesWhenItDies)
{
    auto* target = new CMapObject;
    ASSERT_EQ(target->InitFromTemplate(kUnit), 1);
    target->SetPosition({4000, 4000, 2048}, {}, 1);
    CTargetedEffect* trail = MakeTrail(4100, 4000);
    trail->SetFollowTargetTurning();
    // The emitter keeps the offset it has from the target at this point, (100, 0). When the target
    // moves to (4200, 4300) the emitter goes to (4300, 4300); after the quarter turn the offset
    // becomes (0, 100), which gives (4200, 4400).
    trail->SetTarget(target);
    target->SetPosition({4200, 4300, 2048}, {}, 3);
    trail->Tick(0);
    EXPECT_EQ(trail->GetPosition().x, 4300);
    EXPECT_EQ(trail->GetPosition().y, 4300);
    target->SetPosition({4200, 4300, 2048}, {64, 0, 0}, 3); // turned a quarter: the emitter orbits
    trail->Tick(0);
    EXPECT_EQ(trail->GetPosition().x, 4200);
    EXPECT_EQ(trail->GetPosition().y, 4400);
    EXPECT_EQ(trail->GetHeading(), 64);

    target->OnStage(0);
    // The emitter notices on its own next tick that the target has left the map. It then drops its
    // pointer and turns idle.
    trail->Tick(0);
    EXPECT_EQ(trail->GetState(), 3);
    EXPECT_EQ(trail->GetTarget(), nullptr);
    trail->OnStage(0);
    trail->Release();
    target->Release();
}

TEST_F(SpecialObjectsTest, FollowUpTakesOverAtTheEnd)
{
    services.records[kTrail].numbers[TrailValue::FollowUp] = kFollowUp;
    CTargetedEffect* trail = MakeTrail(6000, 6000);
    for (int i = 0; i < 21; ++i)
        trail->Tick(0);
    EXPECT_EQ(trail->GetState(), 3);
    // A cell list covers 1024 units per side, hence the shift by 10. The emitter itself may still
    // be in the list, so the count leaves it out.
    CObjectRefArray* list = CellList(6000 >> 10, 6000 >> 10);
    ASSERT_NE(list, nullptr);
    int followUps = 0;
    for (int32_t i = 0; i < list->GetCount(); ++i)
        followUps += (*list)[i] != trail && (*list)[i]->GetClassId() == CTargetedEffect::kClassId;
    EXPECT_EQ(followUps, 1);
    trail->OnStage(0);
    trail->Release();
}

// Entering the burst drops the ground mark at the emitter, seen as the emitter is; a mark of a
// set of variants marks its layer on the tile, and no second one is dropped there.
TEST_F(SpecialObjectsTest, EnteringTheBurstDropsTheGroundMark)
{
    constexpr int32_t kScorch = 0x20000; // alone in its table
    FakeRecord& scorch = services.AddRecord(kScorch, "scorch", "puff", ClassId::AnimatedEffect);
    scorch.numbers[EffectValue::Life] = 100;
    services.records[kTrail].numbers[TrailValue::GroundMark] = kScorch;
    auto marksAt = [](int x, int y) {
        std::vector<CGameObject*> marks;
        if (CObjectRefArray* list = CellList(x >> 10, y >> 10))
            for (int32_t i = 0; i < list->GetCount(); ++i)
                if ((*list)[i]->GetClassId() == CAnimatedEffect::kClassId)
                    marks.push_back((*list)[i]);
        return marks;
    };
    for (const uint32_t flags : {0u, EffectFlag::MarksLayer}) {
        SCOPED_TRACE(flags);
        scorch.numbers[EffectValue::Flags] = int32_t(flags);
        // The two passes use places in different cell lists (5 and 8 on each axis), so the mark
        // left by the first pass is not counted in the second.
        const int x = flags ? 9000 : 6000;
        CTargetedEffect* trail = MakeTrail(x, x);
        trail->SetSeenMask(0x5);
        for (int i = 0; i < 9; ++i)
            trail->Tick(0);
        EXPECT_TRUE(marksAt(x, x).empty());
        trail->Tick(0);
        ASSERT_EQ(trail->GetState(), 1);
        const std::vector<CGameObject*> marks = marksAt(x, x);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0]->GetSeenMask(), 0x5);
        EXPECT_EQ(marks[0]->GetPosition().x, x);
        // Bit 0 of the tile's effect mark is set only in the pass with MarksLayer; the plain mark
        // appears as an object but leaves that bit clear.
        EXPECT_EQ((EffectMarkAt(trail->GetPosition()) & 1) != 0, flags != 0);
        trail->OnStage(0);
        trail->Release();
    }
    // The tile keeps the mark of the set: another emitter there drops none.
    CTargetedEffect* second = MakeTrail(9000, 9000);
    for (int i = 0; i < 10; ++i)
        second->Tick(0);
    EXPECT_EQ(marksAt(9000, 9000).size(), 1u);
    second->OnStage(0);
    second->Release();
}

TEST_F(SpecialObjectsTest, TrailSavedFormRoundTrips)
{
    CTargetedEffect* trail = MakeTrail();
    // Twelve ticks stop inside the burst, where several puffs exist and the timers are part way
    // through, so the saved form has a list and running counters to carry.
    for (int i = 0; i < 12; ++i)
        trail->Tick(0);
    ASSERT_GT(trail->CountTrailNodes(), 1);
    const std::vector<uint8_t> first = objecttest::SaveObject(trail);
    CRefPersistent* loaded = objecttest::LoadObject(first);
    auto* again = dynamic_cast<CTargetedEffect*>(loaded);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->CountTrailNodes(), trail->CountTrailNodes());
    EXPECT_EQ(again->GetState(), trail->GetState());
    std::vector<uint8_t> second = objecttest::SaveObject(again);
    ASSERT_EQ(second.size(), first.size());
    // Bytes 12 to 15 hold the reference count, which depends on who holds the object and not on
    // its saved state. They are copied over so that the comparison covers all the other bytes.
    std::copy(first.begin() + 12, first.begin() + 16, second.begin() + 12); // the reference counts differ
    EXPECT_EQ(second, first);
    loaded->Release();
    trail->OnStage(0);
    trail->Release();
}

// Replaces the pickup action with a recorder, so the test sees when the occupant is acted on and
// which object was passed.
class CPickupProbe : public CPassiveTimed {
public:
    int OnOccupant(CGameObject* occupant) override
    {
        found = occupant;
        ++calls;
        return 7;
    }
    CGameObject* found = nullptr;
    int calls = 0;
};

// An aircraft whose landed state the test can switch. While it is in the air the crate does not
// take it as an occupant.
class CFlyer : public CMapObject {
public:
    int IsAircraft() override { return 1; }
    int IsLanded() override { return landed; }
    int landed = 0;
};

TEST_F(SpecialObjectsTest, TimedPassiveActsOnItsOccupantEveryNinthTick)
{
    auto* crate = new CPickupProbe;
    ASSERT_EQ(crate->InitFromTemplate(kPickup), 1);
    crate->SetCellPosition(10, 10, 0, 0, 1); // stamps its tile
    auto* flyer = new CFlyer;
    ASSERT_EQ(flyer->InitFromTemplate(kUnit), 1);
    flyer->SetCellPosition(10, 10, 0, 0, 1);
    int firstAct = 0;
    for (int tick = 1; tick <= 30 && crate->calls == 0; ++tick) {
        crate->Tick(0);
        if (tick == 9) {
            // The first look comes on tick 9 and finds only a flying aircraft. A countdown of 4
            // covers ticks 10 to 13, so the next look is on tick 14; landing after tick 12 does
            // not bring it forward.
            EXPECT_EQ(crate->GetCountdown(), 4) << "found the tile marked but nobody to take";
        }
        if (tick == 12)
            flyer->landed = 1;
        if (crate->calls)
            firstAct = tick;
    }
    EXPECT_EQ(firstAct, 14) << "5 ticks after the empty look";
    EXPECT_EQ(crate->found, flyer);
    crate->OnStage(0);
    flyer->OnStage(0);
    crate->Release();
    flyer->Release();
}

TEST_F(SpecialObjectsTest, TimedPassivePickedUpLeavesTheMap)
{
    auto* crate = new CPassiveTimed;
    ASSERT_EQ(crate->InitFromTemplate(kPickup), 1);
    crate->SetCellPosition(20, 20, 0, 0, 1);
    auto* unit = new CMapObject;
    ASSERT_EQ(unit->InitFromTemplate(kUnit), 1);
    unit->SetCellPosition(20, 20, 0, 0, 1);
    int result = 1;
    for (int tick = 1; tick <= 9; ++tick)
        result = crate->Tick(0);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(crate->HasFlags(ObjectFlag::Alive));
    EXPECT_FALSE(crate->HasFlags(ObjectFlag::Placed));
    // The tile reads as empty although the test has not yet taken the unit off, so it is the
    // crate's own stamp that has to be gone.
    EXPECT_EQ(TileWord::Occupant(Planes().tileWord[TileIndex(20, 20)], 0), 0u);
    unit->OnStage(0);
    crate->Release();
    unit->Release();
}

TEST_F(SpecialObjectsTest, MarkPointMarksTheWorldMapAndRestsOnTheGround)
{
    services.records[kMark].numbers[4] = 1; // template kind 1
    auto* mark = new CMarkPointObject;
    ASSERT_EQ(mark->InitFromTemplate(kMark), 1);
    // The mask is set before the object is placed so that it already includes the viewer bit 1 of
    // the fake map when the mark is added.
    mark->SetSeenMask(0xFFFF);
    EXPECT_EQ(mark->SetCellPosition(12, 13, 0, 0, 1), 1);
    EXPECT_EQ(mark->GetPosition().z, 2048);
    EXPECT_TRUE(mark->HasFlags(ObjectFlag::Selected));
    // Kind 1 keeps its selection flag; a mark point of another kind takes what it is asked.
    mark->SetHighFlag(0, 0);
    EXPECT_TRUE(mark->HasFlags(ObjectFlag::Selected));
    // Changing the record alters the behaviour of the existing object, so the kind is looked up in
    // the template when SetHighFlag runs and is not kept from InitFromTemplate.
    services.records[kMark].numbers[4] = 0;
    mark->SetHighFlag(0, 0);
    EXPECT_FALSE(mark->HasFlags(ObjectFlag::Selected));
    mark->SetHighFlag(1, 0);
    EXPECT_TRUE(mark->HasFlags(ObjectFlag::Selected));
    EXPECT_EQ(mark->GetMaxHitPoints(), 0);
    EXPECT_EQ(mark->Tick(0), 0);
    mark->OnStage(0);
    // The whole log is compared, so the flag changes and the tick in between must not add or
    // remove marks of their own.
    EXPECT_EQ(map.log, (std::vector<std::string>{"80 add 12,13", "80 remove 12,13"}));
    mark->Release();
}

} // namespace
