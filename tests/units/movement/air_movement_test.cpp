// Air movement: aircraft lifting off, flying to their targets and landing tick by tick; the level
// plan (its preferred end levels, its seven bytes, its way over held levels, the make-way
// requests under the limiter); the wind that keeps landed aircraft down; and the step kinds of
// the air planner with their durations.
#include "tests/units/route_fixture.h"

#include "units/movement/directions.h"

#include <cstdlib>

namespace air_movement_test {

namespace {

using namespace unittest;

constexpr int32_t kEngineFlyer = 0x10201;  // pose kind 2: spins its engine up
constexpr int32_t kSpinningFlyer = kFlyer; // pose kind 3: its heading turns by itself
constexpr int kBase = kFlatGround & 0x0FFF;

int LevelZ(int level) { return FlightLevelZ(kBase, level); }
int EntryLevel(uint64_t plan, int byte) { return int((plan >> (8 * byte)) & 15) - 1; }
int ExitLevel(uint64_t plan, int byte) { return int((plan >> (8 * byte + 4)) & 15) - 1; }

uint64_t Steps(int direction, int count, bool complete)
{
    uint64_t steps = uint64_t(count) << RouteSteps::CountShift;
    for (int i = 0; i < count; ++i)
        steps |= uint64_t(direction) << (3 * i);
    return complete ? steps | RouteSteps::Complete : steps;
}

class AirMovement : public RouteTest {
protected:
    void SetUp() override
    {
        RouteTest::SetUp();
        AddUnitTemplate(kEngineFlyer, 0x1A);
    }
    void TearDown() override
    {
        for (CUnit* unit : m_placed)
            unit->OnStage(2);
        RouteTest::TearDown();
    }
    // A landed aircraft on the tile's centre, on its own target.
    CUnit* Landed(int x, int y, int heading, int32_t templateRef = kEngineFlyer)
    {
        CUnit* unit = Place(x, y, heading, templateRef);
        m_placed.push_back(unit);
        return unit;
    }
    // An aircraft in the air over the tile's centre at `level`, its band reserved.
    CUnit* Flying(int x, int y, int heading, int level, int32_t templateRef = kEngineFlyer)
    {
        CUnit* unit = MakeUnit(templateRef);
        EXPECT_EQ(unit->PlaceOnTile(x, y, 0, heading, 0, 1), 1);
        unit->ClearFlagBits(UnitFlag::StandsOnLayer);
        SMapPosition at = unit->GetPosition();
        at.z = uint16_t(LevelZ(level));
        unit->SetPosition(at, unit->GetDirection(), 3);
        unit->Motion().routeLevels = uint64_t(0x11 * (level + 1));
        unit->Motion().animSpeed = unit->Motion().stepEndPose = 126;
        MarkLevelSpan(true, x, y, level, level, unit->GetLevelRadius());
        m_placed.push_back(unit);
        return unit;
    }
    // A move to (x, y) with level band `band` and any final heading.
    static void FlyTo(CUnit* unit, int x, int y, int band)
    {
        Target(unit, x, y);
        unit->Motion().targetMode = uint16_t((unit->Motion().targetMode & ~3u) | uint32_t(band));
    }
    // Ticks the units as their state handlers do until all stand still or `limit` ticks pass; the
    // ticks taken. `onTick` sees them after each tick.
    template <class FTick>
    int Fly(std::initializer_list<CUnit*> units, int limit, FTick&& onTick)
    {
        for (int tick = 1; tick <= limit; ++tick) {
            AdvanceMoveLimiters();
            bool busy = false;
            for (CUnit* unit : units)
                if (unit->InterpolateAirStep() || unit->PlanAirStep() || unit->IsMoving())
                    busy = true;
            onTick(tick);
            if (!busy)
                return tick;
        }
        return limit;
    }
    static int HeldTiles()
    {
        int held = 0;
        for (uint16_t mask : Planes().flightMask)
            held += mask != 0 ? 1 : 0;
        return held;
    }

    std::vector<CUnit*> m_placed;
};

// Both pose kinds fly to targets in several directions with level band 1: they lift off, stay
// at flight levels high above the ground on the way, move a short way each tick, never plan more
// than seven tiles of levels, arrive on the target's centre and settle on its tile layer, leaving
// no held level and only their own tile mark.
TEST_F(AirMovement, AnAircraftLiftsOffFliesToItsTargetAndLands)
{
    struct SCase {
        int32_t templateRef;
        int tx, ty;
    };
    const SCase cases[] = {{kEngineFlyer, 40, 32},
                           {kEngineFlyer, 27, 20},
                           {kSpinningFlyer, 32, 44},
                           {kSpinningFlyer, 22, 37},
                           {kEngineFlyer, 32, 31}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "template " << c.templateRef << " to " << c.tx << "," << c.ty);
        CUnit* unit = Landed(32, 32, 64, c.templateRef);
        const int ground = unit->GetPosition().Height();
        FlyTo(unit, c.tx, c.ty, 1);
        SMapPosition last = unit->GetPosition();
        int highest = 0;
        int jumps = 0;
        int longPlans = 0;
        const int ticks = Fly({unit}, 20000, [&](int) {
            const SMapPosition& p = unit->GetPosition();
            if (std::abs(p.x - last.x) > 64 || std::abs(p.y - last.y) > 64)
                ++jumps;
            highest = std::max(highest, p.Height());
            if ((unit->Motion().routeLevels >> 56) != 0)
                ++longPlans;
            last = p;
        });
        EXPECT_LT(ticks, 20000) << "never came to rest";
        EXPECT_EQ(jumps, 0);
        EXPECT_EQ(longPlans, 0) << "a plan holds at most seven bytes";
        EXPECT_GE(highest, LevelZ(0)) << "it flew at the flight levels";
        EXPECT_EQ(unit->GetPosition().TileX(), c.tx);
        EXPECT_EQ(unit->GetPosition().TileY(), c.ty);
        EXPECT_EQ(unit->GetPosition().x & 0xFF, 128);
        EXPECT_EQ(unit->GetPosition().y & 0xFF, 128);
        EXPECT_TRUE(unit->HasFlags(UnitFlag::StandsOnLayer)) << "it landed";
        EXPECT_NEAR(unit->GetPosition().Height(), ground, 8);
        EXPECT_EQ(unit->Motion().routeLevels, 0u);
        EXPECT_FALSE(unit->IsMoving());
        EXPECT_EQ(HeldTiles(), 0) << "no level stays held";
        int marked = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                marked += Mark(x, y) != TileMark::Free ? 1 : 0;
        EXPECT_EQ(marked, 1);
        EXPECT_NE(Mark(c.tx, c.ty), TileMark::Free);
        unit->OnStage(2);
        m_placed.clear();
    }
}

// Two aircraft fly head-on along one row: they pass each other on different levels and both
// land on their targets.
TEST_F(AirMovement, AircraftFlyingHeadOnPassOnDifferentLevels)
{
    CUnit* a = Landed(20, 30, 64);
    CUnit* b = Landed(32, 30, 192, kSpinningFlyer);
    FlyTo(a, 32, 31, 1);
    FlyTo(b, 20, 31, 1);
    int clashes = 0;
    const int ticks = Fly({a, b}, 30000, [&](int) {
        const SMapPosition& p = a->GetPosition();
        const SMapPosition& q = b->GetPosition();
        const bool bothFlying = !a->HasFlags(UnitFlag::StandsOnLayer) && !b->HasFlags(UnitFlag::StandsOnLayer);
        if (bothFlying && std::abs(p.x - q.x) < 256 && std::abs(p.y - q.y) < 256 &&
            std::abs(p.Height() - q.Height()) < 64)
            ++clashes;
    });
    EXPECT_LT(ticks, 30000);
    EXPECT_EQ(clashes, 0) << "no two aircraft within a tile share a level";
    EXPECT_EQ(a->GetPosition().TileX(), 32);
    EXPECT_EQ(b->GetPosition().TileX(), 20);
    EXPECT_TRUE(a->HasFlags(UnitFlag::StandsOnLayer));
    EXPECT_TRUE(b->HasFlags(UnitFlag::StandsOnLayer));
    EXPECT_EQ(HeldTiles(), 0);
}

// Wind strength 12 or more (the world's wind length 8 and more) keeps a landed aircraft down;
// 11 and less lets it lift off. Held down, it pauses 200 ticks at a time.
TEST_F(AirMovement, StrongWindKeepsALandedAircraftDown)
{
    for (const int length : {7, 8, 10}) {
        SCOPED_TRACE(length);
        m_world->wind[5] = uint8_t(length);
        CUnit* unit = Landed(10, 10, 64);
        unit->Motion().animSpeed = 126;
        FlyTo(unit, 16, 10, 1);
        int entryZ = 0;
        int exitZ = 0;
        const bool grounded = length * 3 / 2 >= 12;
        const int32_t answer = unit->MoveStep(10, 10, &entryZ, &exitZ, 0);
        if (grounded) {
            EXPECT_EQ(answer, AirStep::NoEntry);
            EXPECT_EQ(unit->Motion().routeLevels, 0u) << "no level planned";
            ASSERT_EQ(unit->PlanAirStep(), 1);
            EXPECT_EQ(unit->Motion().stepTicks, 200) << "a pause of N ticks lasts N ticks";
            EXPECT_EQ(unit->Motion().stepDZ, 0);
        } else {
            EXPECT_EQ(answer, 1) << "east";
            EXPECT_EQ(entryZ, LevelZ(ExitLevel(unit->Motion().routeLevels, 0)));
        }
        unit->OnStage(2);
        m_placed.clear();
        std::fill(std::begin(Planes().flightMask), std::end(Planes().flightMask), uint16_t(0));
    }
}

// The last planned tile of a complete queue takes level 0 for bands 1 and 2 and 14 for band 3;
// without the complete mark, or with band 0, level 4. The levels between change by at most one
// a tile and start from the ground level of the landed unit.
TEST_F(AirMovement, TheEndOfAPlanTakesThePreferredLevelOfItsBand)
{
    struct SCase {
        int band;
        bool complete;
        int lastLevel;
    };
    const SCase cases[] = {{0, true, 4}, {1, true, 0}, {2, true, 0}, {3, true, 14}, {3, false, 4}, {1, false, 4}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "band " << c.band << (c.complete ? " complete" : ""));
        CUnit* unit = Landed(10, 10, 64);
        FlyTo(unit, 40, 10, c.band);
        unit->Motion().routeSteps = Steps(1, 5, c.complete);
        SLevelPlanning loop;
        int32_t result = 0;
        int entryZ = 0;
        int exitZ = 0;
        ASSERT_EQ(unit->PlanLevels(10, 10, loop, &result, &entryZ, &exitZ), ELevelPlan::Extended);
        const uint64_t plan = unit->Motion().routeLevels;
        EXPECT_EQ(EntryLevel(plan, 0), 0) << "the landed unit starts from level 0";
        ASSERT_NE(plan >> 40 & 0xFF, 0u) << "all five tiles planned";
        EXPECT_EQ(EntryLevel(plan, 5), c.lastLevel);
        for (int i = 1; i <= 5; ++i) {
            EXPECT_LE(std::abs(EntryLevel(plan, i) - ExitLevel(plan, i - 1)), 1) << "tile " << i;
            EXPECT_TRUE(Planes().flightMask[TileIndex(10 + i, 10)] >> EntryLevel(plan, i) & 1) << "reserved";
        }
        unit->OnStage(2);
        m_placed.clear();
        std::fill(std::begin(Planes().flightMask), std::end(Planes().flightMask), uint16_t(0));
    }
}

// However long the queue, the plan holds seven bytes, and only their tiles are reserved.
TEST_F(AirMovement, APlanHoldsAtMostSevenTiles)
{
    CUnit* unit = Flying(10, 10, 64, 4);
    FlyTo(unit, 40, 10, 0);
    unit->Motion().routeSteps = Steps(1, 19, false);
    SLevelPlanning loop;
    int32_t result = 0;
    int entryZ = 0;
    int exitZ = 0;
    ASSERT_EQ(unit->PlanLevels(10, 10, loop, &result, &entryZ, &exitZ), ELevelPlan::Extended);
    const uint64_t plan = unit->Motion().routeLevels;
    EXPECT_NE(plan >> 48 & 0xFF, 0u);
    EXPECT_EQ(plan >> 56, 0u);
    for (int i = 0; i < 7; ++i)
        EXPECT_NE(Planes().flightMask[TileIndex(10 + i, 10)], 0) << i;
    EXPECT_EQ(Planes().flightMask[TileIndex(17, 10)], 0);
    // Released again, nothing stays held.
    unit->ReleasePlannedLevels(10, 10, unit->GetLevelRadius());
    EXPECT_EQ(HeldTiles(), 1);
}

// A flying unit whose way ahead is held at its own levels cannot keep its band: its plan is cut
// back and planned again, now changing level, over or under the held band; every reserved band
// keeps clear of the held levels.
TEST_F(AirMovement, APlanThatCannotKeepItsBandChangesLevel)
{
    CUnit* unit = Flying(10, 10, 64, 4);
    FlyTo(unit, 20, 10, 0);
    for (int level = 3; level <= 5; ++level)
        MarkLevelSpan(true, 12, 10, level, level, 0);
    const uint16_t wall = Planes().flightMask[TileIndex(12, 10)];
    unit->Motion().routeSteps = Steps(1, 5, false);
    SLevelPlanning loop;
    int32_t result = 0;
    int entryZ = 0;
    int exitZ = 0;
    ASSERT_EQ(unit->PlanLevels(10, 10, loop, &result, &entryZ, &exitZ), ELevelPlan::Extended);
    const uint64_t plan = unit->Motion().routeLevels;
    ASSERT_NE(plan >> 16 & 0xFF, 0u) << "the plan reaches past the held tile";
    const int over = EntryLevel(plan, 2);
    EXPECT_TRUE(over <= 1 || over >= 7) << "level " << over << " on the held tile";
    for (int i = 1; i <= 2; ++i)
        EXPECT_LE(std::abs(EntryLevel(plan, i) - ExitLevel(plan, i - 1)), 1) << "tile " << i;
    EXPECT_EQ(Planes().flightMask[TileIndex(12, 10)] & wall, wall);
    // The unit's own band there lies apart from the wall.
    const int radius = unit->GetLevelRadius();
    EXPECT_TRUE(over + radius < 3 || over - radius > 5);
}

// A landed unit under a held level asks the unit there to make way, at most 5 times a tick and
// 50 times in 20 ticks over all units; beyond that the answer is -40.
TEST_F(AirMovement, MakeWayRequestsOfLandedUnitsAreLimited)
{
    CUnit* unit = Landed(10, 10, 64);
    FlyTo(unit, 16, 10, 1);
    Planes().flightMask[TileIndex(10, 10)] = 0x7FFF; // held, by no unit that could be asked
    int entryZ = 0;
    int exitZ = 0;
    int asked = 0;
    int refused = 0;
    for (int tick = 0; tick < 12; ++tick) {
        AdvanceMoveLimiters();
        for (int call = 0; call < 7; ++call) {
            unit->Motion().routeSteps = 0;
            const int32_t answer = unit->MoveStep(10, 10, &entryZ, &exitZ, 0);
            if (answer == RouteResult::SearchesExhausted)
                ++refused;
            else if (answer == MakeWay::NoUnit)
                ++asked;
            else
                ADD_FAILURE() << "answer " << answer;
            EXPECT_EQ(unit->Motion().routeLevels, 0u);
            EXPECT_EQ(RouteSteps::Count(unit->Motion().routeSteps), 0);
        }
    }
    EXPECT_EQ(asked, 50) << "5 a tick for 10 ticks, then the window is full";
    EXPECT_EQ(refused, 12 * 7 - 50);
}

// The air planner's step kinds: a landed engine unit spins up for 22 ticks before it moves; a
// unit heading north that must fly south turns first, an eighth at a time; an out step lasts
// the unit's step time; the climb's duration grows with the height.
TEST_F(AirMovement, TheStepKindsOfTheAirPlanner)
{
    CUnit* landed = Landed(10, 10, 64);
    landed->Motion().animSpeed = 0;
    FlyTo(landed, 16, 10, 1);
    ASSERT_EQ(landed->PlanAirStep(), 1);
    EXPECT_EQ(landed->Motion().stepTicks, 126 / 6 + 1) << "spin-up";
    EXPECT_EQ(landed->Motion().stepEndPose, 126);
    EXPECT_EQ(landed->Motion().stepDZ, 0);
    EXPECT_TRUE(landed->IsMoving());
    while (landed->InterpolateAirStep()) {
    }
    EXPECT_EQ(landed->Motion().animSpeed, 126);
    ASSERT_EQ(landed->PlanAirStep(), 1);
    EXPECT_GT(landed->Motion().stepDZ, 64) << "then it climbs";
    EXPECT_EQ(landed->Motion().stepDX | landed->Motion().stepDY, 0);
    const int stepTime = landed->GetStepTime(0, 10, 10, 0);
    const int dz = landed->Motion().stepDZ;
    EXPECT_EQ(landed->Motion().stepTicks, stepTime * 3 * ((dz * 8 + 504) / 64 + 1) / 64);

    CUnit* north = Flying(20, 20, 0, 4);
    FlyTo(north, 20, 26, 0);
    int turns = 0;
    for (int step = 0; step < 8; ++step) {
        ASSERT_EQ(north->PlanAirStep(), 1);
        const SUnitMotion& m = north->Motion();
        if (m.stepDX != 0 || m.stepDY != 0)
            break;
        EXPECT_EQ(std::abs(m.stepDHeading), 32) << "an eighth";
        ++turns;
        while (north->InterpolateAirStep()) {
        }
    }
    EXPECT_EQ(turns, 4);
    EXPECT_EQ(north->GetDirection().heading, 128);
    const SUnitMotion& out = north->Motion();
    EXPECT_EQ(out.stepDY, 128) << "out to the south border";
    const int time = north->GetStepTime(0, 20, 20, 0);
    EXPECT_EQ(out.stepTicks, time * 8 * 8 * ((std::abs(out.stepDZ) + 63) / 128 + 1) / 64);
}

// An aircraft told to settle over its tile at a height of its own (a lifter over the place of
// its load, a repairer over its work) comes down level by level and stops at that height,
// hovering: it neither sets down on its stand height nor stays moving. Both pose kinds, with the
// final heading already the one asked for and, for the engine unit, a turn on the way down.
TEST_F(AirMovement, AnAircraftSettlingAtAHoverHeightStopsThere)
{
    struct SCase {
        int32_t templateRef;
        int heading;
        int finalHeading;
        int above; // the hover height over the stand height
    };
    const SCase cases[] = {{kSpinningFlyer, 64, 64, 41},
                           {kSpinningFlyer, 70, 64, 300},
                           {kEngineFlyer, 64, 64, 41},
                           {kEngineFlyer, 64, 128, 41},
                           {kEngineFlyer, 0, 0, 300}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "template " << c.templateRef << " heading " << c.heading << " to "
                                        << c.finalHeading << ", " << c.above << " above its stand height");
        CUnit* unit = Flying(24, 24, c.heading, 4, c.templateRef);
        const int hover = unit->GetStandHeight(unit->GetPosition(), c.heading) + c.above;
        ASSERT_LT(hover, LevelZ(0));
        unit->SetMoveTargetAndPlan(c.finalHeading, hover, 1);
        int lowest = unit->GetPosition().Height();
        const int ticks = Fly({unit}, 5000, [&](int) { lowest = std::min(lowest, unit->GetPosition().Height()); });
        EXPECT_LT(ticks, 5000) << "never came to rest";
        EXPECT_EQ(unit->GetPosition().Height(), hover);
        EXPECT_GE(lowest, hover) << "it never went below the height asked for";
        EXPECT_FALSE(unit->HasFlags(UnitFlag::StandsOnLayer)) << "it hovers";
        EXPECT_FALSE(unit->IsMoving());
        EXPECT_EQ(unit->GetPosition().TileX(), 24);
        EXPECT_EQ(unit->GetPosition().TileY(), 24);
        unit->OnStage(2);
        m_placed.clear();
    }
}

// A landed unit whose target band is 2 and whose lowest needed level above its tile is held
// asks the holder to make way and waits instead of lifting off.
TEST_F(AirMovement, ALandedUnitAsksTheHolderOfItsLevelToMakeWay)
{
    CUnit* landed = Landed(10, 10, 64);
    landed->Motion().animSpeed = 126;
    FlyTo(landed, 10, 10, 2);
    CUnit* above = Flying(10, 10, 0, 1);
    ASSERT_EQ(landed->PlanAirStep(), 1);
    EXPECT_TRUE(landed->HasFlags(UnitFlag::StandsOnLayer));
    EXPECT_EQ(landed->Motion().stepDZ, 0) << "it does not lift off";
    EXPECT_TRUE(landed->HasFlags(UnitFlag::WaitingForWay));
    const int action = above->Motion().makeWayRequest & 15;
    EXPECT_GE(action, MakeWay::FirstRise) << "the unit above rises";
}

} // namespace

} // namespace air_movement_test
