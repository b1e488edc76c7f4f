// Route following: arrival and the give-up count, the first search and the committed step, the
// rules that keep or rebuild a route when the target moves, the route limiter, blocked tiles and
// a target area full of standing units, units following the ones ahead, tiles held in passing (on
// routes of the unit's own and traced for its group), the turn of a unit that waited long for a
// tile, a unit that turns towards its step before it claims the tile, one that goes a way to its
// route's second tile that needs less turn, and one that waits for a holder without a route.
#include "tests/units/route_fixture.h"

#include "units/movement/directions.h"
#include "world/path/path_sectors.h"
#include "world/path/path_tiles.h"
#include "world/path/region_flows.h"
#include "world/path/unit_route.h"

#include <algorithm>
#include <vector>

namespace {

using namespace unittest;

class RouteFollowing : public RouteTest {
protected:
    static std::vector<CPathRegion*> Regions(CUnit* unit)
    {
        std::vector<CPathRegion*> regions;
        for (int i = 0; i < unit->RouteRegions().GetCount(); ++i)
            regions.push_back(unit->RouteRegions()[i]);
        return regions;
    }
    // The unit has taken its committed step: it stands on the next tile's border.
    static void TakeStep(CUnit* unit, int x, int y)
    {
        SMapPosition at = unit->GetPosition();
        at.x = uint16_t(x * 256 + 128);
        at.y = uint16_t(y * 256 + 128);
        unit->SetPosition(at, unit->GetDirection(), 0);
        unit->ClearFlagBits(UnitFlag::StepCommitted);
    }
    // Places a unit at (x, y) with the given heading and a route east to (40, y), takes back the
    // claim of its first step, and replaces its queue by `steps` (directions, complete): the
    // cases below then decide on a queue of their own from a standing start.
    CUnit* PlaceWithQueue(int x, int y, uint8_t heading, const std::vector<int>& steps)
    {
        CUnit* unit = Place(x, y, heading);
        Target(unit, 40, y);
        const int32_t first = unit->FollowRoute(x, y, 0, 0);
        if (first < 0 || first >= 8) {
            ADD_FAILURE() << "no first step: " << first;
            return nullptr;
        }
        unit->ClearFlagBits(UnitFlag::StepCommitted);
        SetMark(x + TileDirection(first).dx, y + TileDirection(first).dy, 0);
        uint64_t queue = uint64_t(steps.size()) << RouteSteps::CountShift | RouteSteps::Complete;
        for (size_t i = 0; i < steps.size(); ++i)
            queue |= uint64_t(steps[i]) << (3 * i);
        unit->Motion().routeSteps = queue;
        return unit;
    }
};

TEST_F(RouteFollowing, ArrivalAndTheGiveUpCount)
{
    struct SCase {
        const char* name;
        int tx, ty, giveUp;
        int32_t result;
        int giveUpAfter; // -1: the unit gave up (the target is its own tile)
    };
    const SCase cases[] = {
        {"on the target, count left", 10, 10, 3, RouteResult::Arrived, 2},
        {"on the target, no count", 10, 10, -1, RouteResult::Arrived, -1},
        {"on the target, count spent", 10, 10, 0, RouteResult::Arrived, -1},
        {"away, count spent: gives up where it stands", 30, 12, 0, RouteResult::Arrived, -1},
        {"away, count left: goes", 30, 10, 1, 1, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = Place(10, 10, 64);
        Target(unit, c.tx, c.ty, -1, c.giveUp);
        EXPECT_EQ(unit->FollowRoute(10, 10, 0, 0), c.result);
        const SUnitMotion& m = unit->Motion();
        if (c.giveUpAfter < 0) {
            EXPECT_TRUE(m.targetMode & TargetMode::GaveUp);
            EXPECT_EQ(m.targetTileX, 10);
            EXPECT_EQ(m.targetTileY, 10);
        } else {
            EXPECT_EQ(m.targetMode >> TargetMode::GiveUpShift, c.giveUpAfter);
        }
        unit->OnStage(0);
        SetMark(10, 10, 0);
        SetMark(11, 10, 0);
    }
}

TEST_F(RouteFollowing, FirstDecisionSearchesOnceAndCommitsTheNextTile)
{
    CUnit* unit = Place(10, 10, 64);
    Target(unit, 30, 10);
    EXPECT_EQ(unit->FollowRoute(10, 10, 0, 0), 1);
    EXPECT_EQ(Mark(11, 10), TileMark::Entering);
    EXPECT_TRUE(unit->HasFlags(UnitFlag::StepCommitted));
    EXPECT_GT(unit->RouteRegions().GetCount(), 0);
    EXPECT_EQ(unit->Motion().routeTargetTileX, 30);
    EXPECT_EQ(RouteLimiter().GetTickCount(), 1);
    EXPECT_EQ(unit->FollowRoute(10, 10, 0, 0), 1) << "a committed step is given again";
    EXPECT_EQ(RouteLimiter().GetTickCount(), 1);
    // After the step the queue moves on without a new search.
    const int queued = RouteSteps::Count(unit->Motion().routeSteps);
    TakeStep(unit, 11, 10);
    EXPECT_EQ(unit->FollowRoute(11, 10, 0, 1), 1);
    EXPECT_EQ(RouteSteps::Count(unit->Motion().routeSteps), queued - 1);
    EXPECT_EQ(Mark(12, 10), TileMark::Entering);
    EXPECT_EQ(RouteLimiter().GetTickCount(), 1);
}

TEST_F(RouteFollowing, MovedTargetKeepsTheRouteOnlyNearItsOldRegion)
{
    struct SCase {
        const char* name;
        int tx, ty; // the first target
        int nx, ny; // where it moves
        bool kept;
    };
    const SCase cases[] = {
        {"long route, same region", 60, 8, 58, 10, true},
        {"long route, a region off the route", 60, 8, 60, 40, false},
        {"short route, same region: rebuilt all the same", 20, 8, 22, 9, false},
        {"short route, another region", 20, 8, 40, 8, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetMoveLimiters();
        CUnit* unit = Place(2, 8, 64);
        Target(unit, c.tx, c.ty);
        ASSERT_EQ(unit->FollowRoute(2, 8, 0, 0), 1);
        const std::vector<CPathRegion*> before = Regions(unit);
        TakeStep(unit, 3, 8);
        Target(unit, c.nx, c.ny);
        const int32_t next = unit->FollowRoute(3, 8, 0, 1);
        EXPECT_GE(next, 0);
        EXPECT_LT(next, 8);
        if (c.kept) {
            EXPECT_EQ(Regions(unit), before);
            EXPECT_EQ(unit->Motion().routeTargetTileX, c.tx) << "the route still leads to the old target";
            EXPECT_EQ(RouteLimiter().GetTickCount(), 1);
        } else {
            EXPECT_EQ(unit->Motion().routeTargetTileX, c.nx);
            EXPECT_EQ(unit->Motion().routeTargetTileY, c.ny);
            EXPECT_EQ(RouteLimiter().GetTickCount(), 2);
        }
        unit->OnStage(0);
        for (int x = 0; x < 8; ++x)
            for (int y = 6; y < 11; ++y)
                SetMark(x, y, 0);
    }
}

TEST_F(RouteFollowing, RefusedSearchWaitsAndKeepsTheQueue)
{
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(RouteLimiter().Request(), 1);
    CUnit* unit = Place(10, 10, 64);
    Target(unit, 30, 10);
    unit->Motion().routeSteps = RouteSteps::StepAside | 1;
    EXPECT_EQ(unit->FollowRoute(10, 10, 0, 0), RouteResult::SearchesExhausted);
    EXPECT_EQ(unit->Motion().guideSteps, RouteSteps::StepAside | 1);
    EXPECT_EQ(Mark(11, 10), 0);
    AdvanceMoveLimiters();
    EXPECT_EQ(unit->FollowRoute(10, 10, 0, 0), 1) << "the next tick allows a search again";
}

TEST_F(RouteFollowing, BlockedNextTileIsSearchedAround)
{
    CUnit* unit = Place(10, 10, 64);
    Target(unit, 30, 10);
    ASSERT_EQ(unit->FollowRoute(10, 10, 0, 0), 1);
    // A unit stopped on the tile before this one stepped: the tile beyond it is as near through
    // either diagonal, so the unit steps round without a search.
    unit->ClearFlagBits(UnitFlag::StepCommitted);
    SetMark(11, 10, TileMark::Idle);
    int32_t d = unit->FollowRoute(10, 10, 0, 0);
    ASSERT_TRUE(d == 5 || d == 6) << d;
    EXPECT_EQ(Mark(10 + TileDirection(d).dx, 10 + TileDirection(d).dy), TileMark::Entering);
    EXPECT_EQ(RouteLimiter().GetTickCount(), 1);
    // With both diagonals held as well it searches around them.
    unit->ClearFlagBits(UnitFlag::StepCommitted);
    unit->Motion().routeSteps = 1 | 1 << 3 | uint64_t(2) << RouteSteps::CountShift;
    SetMark(11, 9, TileMark::Idle);
    SetMark(11, 11, TileMark::Idle);
    d = unit->FollowRoute(10, 10, 0, 0);
    ASSERT_TRUE(d >= 0 && d < 8) << d;
    EXPECT_EQ(Mark(10 + TileDirection(d).dx, 10 + TileDirection(d).dy), TileMark::Entering);
    EXPECT_EQ(RouteLimiter().GetTickCount(), 2);
}

TEST_F(RouteFollowing, DiagonalCrossingAMovingUnitsStepIsNotTaken)
{
    CUnit* unit = Place(10, 10, 32);
    Target(unit, 14, 6);
    ASSERT_EQ(unit->FollowRoute(10, 10, 0, 0), 5);
    unit->ClearFlagBits(UnitFlag::StepCommitted);
    SetMark(11, 9, 0);
    // Another unit moves from the north neighbour to the east one, across this diagonal.
    CUnit* other = Place(10, 9, 96);
    other->SetFlagBits(UnitFlag::Moving | UnitFlag::StepCommitted);
    other->Motion().routeSteps = 6 | uint64_t(1) << RouteSteps::CountShift;
    SetMark(10, 9, TileMark::Entering);
    SetMark(11, 10, TileMark::Entering);
    const int32_t d = unit->FollowRoute(10, 10, 0, 0);
    EXPECT_NE(d, 5);
    EXPECT_EQ(Mark(11, 9), 0) << "the diagonal's tile is free again after the search";
    // Without the crossing step the diagonal is taken.
    if (d >= 0 && d < 8)
        SetMark(10 + TileDirection(d).dx, 10 + TileDirection(d).dy, 0);
    unit->ClearFlagBits(UnitFlag::StepCommitted);
    other->Motion().routeSteps = 2 | uint64_t(1) << RouteSteps::CountShift;
    unit->Motion().routeSteps = 5 | uint64_t(4) << RouteSteps::CountShift | RouteSteps::Complete;
    EXPECT_EQ(unit->FollowRoute(10, 10, 0, 0), 5);
}

TEST_F(RouteFollowing, TargetAreaFullOfStandingUnitsStopsShort)
{
    // A corridor one tile wide with units standing on the last three tiles.
    Open({0, 0, kSize, kSize}, TileWord::kClassBlocked, false);
    Open({0, 10, 30, 11}, 0);
    for (int x = 11; x <= 13; ++x)
        SetMark(x, 10, TileMark::Idle);
    struct SCase {
        const char* name;
        uint16_t mode;
        int heading;
        int32_t result;
    };
    const SCase cases[] = {
        {"stops short", TargetMode::StopShort, 64, RouteResult::NoStep},
        {"asks the unit in the way", 0, 64, RouteResult::Blocked},
        {"not facing the way: turns first", 0, 0, RouteResult::Blocked},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetMoveLimiters();
        CUnit* unit = Place(10, 10, c.heading);
        Target(unit, 13, 10, -1, -1, c.mode);
        EXPECT_EQ(unit->FollowRoute(10, 10, 0, 0), c.result);
        const SUnitMotion& m = unit->Motion();
        EXPECT_EQ(RouteSteps::Count(m.routeSteps), 0);
        EXPECT_EQ(RouteSteps::Direction(m.routeSteps, 0), 1) << "the step it wanted stays first";
        if (c.result == RouteResult::NoStep) {
            EXPECT_EQ(m.guideSteps, m.routeSteps);
        }
        unit->OnStage(0);
        SetMark(10, 10, 0);
    }
}

TEST_F(RouteFollowing, MakingWayWaitsAtLeastATick)
{
    CUnit* unit = Place(10, 10, 64);
    SUnitMotion& m = unit->Motion();
    unit->SetFlagBits(UnitFlag::MakingWay);
    m.routeSteps = 6 | uint64_t(2) << RouteSteps::CountShift | RouteSteps::StepAside | RouteSteps::Complete;
    m.blockWait = 0;
    EXPECT_EQ(unit->FollowRoute(10, 10, 0, 1), RouteResult::NoStep) << "after a step";
    EXPECT_EQ(unit->FollowRoute(10, 10, 0, 0), -1) << "a wait of no ticks is not a step to the north";
    EXPECT_FALSE(unit->HasFlags(UnitFlag::MakingWay));
    EXPECT_EQ(m.targetTileX, 11);
    EXPECT_EQ(m.targetTileY, 11);
    EXPECT_EQ(m.routeSteps, RouteSteps::StepAside | 6);
    unit->SetFlagBits(UnitFlag::MakingWay);
    m.routeSteps = 6 | uint64_t(1) << RouteSteps::CountShift;
    m.blockWait = 30;
    EXPECT_EQ(unit->FollowRoute(10, 10, 0, 0), -30);
}

} // namespace

TEST_F(RouteFollowing, AColumnGivenOneOrderFollowsItsFrontInsteadOfAskingItToMakeWay)
{
    // A corridor one tile wide along row 10, eight units nose to tail in it, each sent to its place
    // further east in the same order.
    Open({0, 0, kSize, kSize}, 15, false);
    Open({4, 10, 48, 11}, 0);
    std::vector<CUnit*> column;
    for (int i = 0; i < 8; ++i) {
        column.push_back(Place(10 + i, 10, 64));
        column.back()->SetOrderArgs(2, int16_t(30 + i), 10, 0);
    }
    const uint32_t evaluations = MakeWayEvaluations();
    for (int tick = 0; tick < 400; ++tick) {
        AdvanceMoveLimiters();
        for (CUnit* unit : column)
            unit->UpdateState();
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(column[size_t(i)]->GetPosition().TileX(), 30 + i) << "unit " << i;
    EXPECT_EQ(MakeWayEvaluations(), evaluations) << "the units behind waited for the ones ahead to move on";
}

TEST_F(RouteFollowing, APackedBlockGivenOneOrderMovesOffTogetherOneUnitToATile)
{
    // Three rows of 16 units nose to tail and side by side in a passage three tiles wide, each sent
    // to its place in a block as large further east: the units behind follow the ones ahead into
    // the tiles they leave. At the end of every tick each unit stands alone on a tile marked as
    // held, and every marked tile is held by a unit on it or one whose committed step leads into
    // it.
    constexpr int kSide = 16, kRows = 3, kLeft = 4, kTop = 20, kShift = 24;
    Open({0, 0, kSize, kSize}, 15, false);
    Open({0, kTop, kSize, kTop + kRows}, 0);
    std::vector<CUnit*> units;
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kSide; ++x) {
            units.push_back(Place(kLeft + x, kTop + y, 64));
            units.back()->SetOrderArgs(2, int16_t(kLeft + kShift + x), int16_t(kTop + y), 0);
        }
    std::vector<int> started(units.size(), -1);
    for (int tick = 0; tick < 200; ++tick) {
        AdvanceMoveLimiters();
        for (CUnit* unit : units)
            unit->UpdateState();
        std::vector<int> holder(size_t(kSize * kSize), -1);
        std::vector<bool> entered(size_t(kSize * kSize), false);
        for (size_t i = 0; i < units.size(); ++i) {
            const int x = units[i]->GetPosition().TileX(), y = units[i]->GetPosition().TileY();
            ASSERT_EQ(holder[size_t(y * kSize + x)], -1)
                << "units " << holder[size_t(y * kSize + x)] << " and " << i << " on one tile at tick " << tick;
            holder[size_t(y * kSize + x)] = int(i);
            ASSERT_NE(Mark(x, y), 0) << "unit " << i << " on an unmarked tile at tick " << tick;
            if (units[i]->HasFlags(UnitFlag::StepCommitted)) {
                const STileDirection& step = TileDirection(RouteSteps::Direction(units[i]->Motion().routeSteps, 0));
                entered[size_t((y + step.dy) * kSize + x + step.dx)] = true;
            }
            if (started[i] < 0 && (x != kLeft + int(i) % kSide || y != kTop + int(i) / kSide))
                started[i] = tick;
        }
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const size_t at = size_t(y * kSize + x);
                const bool held = holder[at] >= 0 || (Mark(x, y) == TileMark::Entering && entered[at]);
                ASSERT_TRUE(Mark(x, y) == 0 || held) << "a mark left on " << x << ", " << y << " at tick " << tick;
            }
    }
    // Each unit sets off within a few ticks of the one ahead of it: far sooner than if every unit
    // waited for the tile ahead of it to be empty (about twelve ticks a unit, 190 for the last).
    EXPECT_EQ(std::count(started.begin(), started.end(), -1), 0);
    EXPECT_LE(*std::max_element(started.begin(), started.end()), 80);
}

TEST_F(RouteFollowing, AMarkHeldByAFollowerStaysWhenEitherUnitLeavesOrTheFollowerStops)
{
    // The holder on (10, 10) has set out east towards (11, 10); the follower on (9, 10) has its
    // step committed into the holder's tile.
    const auto setOut = [](CUnit* unit) {
        unit->SetFlagBits(UnitFlag::Moving | UnitFlag::StepCommitted);
        unit->Motion().routeSteps = 1 | uint64_t(1) << RouteSteps::CountShift;
    };
    enum EWhat { kHolderLeaves, kFollowerLeaves, kFollowerStopsTurning };
    struct SCase {
        const char* name;
        EWhat what;
        int holderTile, holderNext, followerTile; // the marks afterwards
    };
    const SCase cases[] = {
        {"the holder leaves: its tile is the follower's", kHolderLeaves, TileMark::Entering, 0, TileMark::Entering},
        {"the follower leaves: the holder still stands on the tile", kFollowerLeaves, TileMark::Entering,
         TileMark::Entering, 0},
        {"the follower, turning, is stopped: it gives its step up, the holder keeps its tile", kFollowerStopsTurning,
         TileMark::Entering, TileMark::Entering, TileMark::Entering},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* holder = Place(10, 10, 64);
        CUnit* follower = Place(9, 10, 32);
        setOut(holder);
        setOut(follower);
        for (int x = 9; x <= 11; ++x)
            SetMark(x, 10, TileMark::Entering);
        if (c.what == kFollowerStopsTurning) {
            follower->Motion().stepCurve = 255;
            follower->Motion().stepDHeading = 32;
            int x = 0, y = 0, layer = 0, heading = 0;
            follower->TargetStopTile(&x, &y, &layer, &heading);
            EXPECT_FALSE(follower->HasFlags(UnitFlag::StepCommitted));
        } else {
            (c.what == kHolderLeaves ? holder : follower)->OnStage(0);
        }
        EXPECT_EQ(Mark(10, 10), c.holderTile);
        EXPECT_EQ(Mark(11, 10), c.holderNext);
        EXPECT_EQ(Mark(9, 10), c.followerTile);
        if (c.what != kFollowerLeaves)
            follower->OnStage(0);
        if (c.what != kHolderLeaves)
            holder->OnStage(0);
        for (int x = 9; x <= 11; ++x)
            SetMark(x, 10, 0);
    }
}

TEST_F(RouteFollowing, ATileHeldInPassingIsLookedAtAgainNextTickForAWhile)
{
    // A corridor one tile wide; the next tile is marked as being entered by a unit that is not on
    // it yet: nobody to ask to make way and no way round. The unit looks again after a tick, 40
    // times in a row, then waits as for any blocked tile.
    Open({0, 0, kSize, kSize}, 15, false);
    Open({4, 10, 40, 11}, 0);
    CUnit* unit = Place(10, 10, 64);
    Target(unit, 30, 10);
    SetMark(11, 10, TileMark::Entering);
    const uint32_t evaluations = MakeWayEvaluations();
    for (int look = 0; look < 40; ++look) {
        ResetMoveLimiters();
        ASSERT_EQ(unit->FollowRoute(10, 10, 0, 0), -1) << "look " << look;
        EXPECT_EQ(Mark(11, 10), TileMark::Entering);
    }
    ResetMoveLimiters();
    EXPECT_EQ(unit->FollowRoute(10, 10, 0, 0), RouteResult::Blocked);
    EXPECT_EQ(MakeWayEvaluations(), evaluations);
    // Once the tile is free the unit takes it.
    SetMark(11, 10, 0);
    ResetMoveLimiters();
    EXPECT_EQ(unit->FollowRoute(10, 10, 0, 0), 1);
}

TEST_F(RouteFollowing, AHeldFirstTileIsSteppedRoundThroughAFreeNeighbourOfTheNextTile)
{
    // A unit facing east with a route (queued by hand after a real search, so that it has its
    // regions) whose first tile is held; the route limiter allows no search, so a unit that does
    // not step round waits for its turn. Tiles are given from the unit's own.
    struct SCase {
        const char* what;
        std::vector<int> queue;
        std::vector<std::pair<int, int>> held; // marked as being entered, nobody on them yet
        std::vector<std::pair<int, int>> rock;
        int32_t result; // the step taken, or the wait
        int second;     // the next queued step after it
        int count;      // steps queued after the decision
        int x0 = 10;    // the unit's column
    };
    const SCase cases[] = {
        {"forward: south-east held, east leads to the same tile", {6, 1, 1, 1}, {{1, 1}}, {}, 1, 6, 4},
        // A fresh route round a crowd that points backwards (south-west for a target in the east)
        // into a held tile: the free way with the least turn, not a turn round.
        {"backwards: south-west held, south-east reaches its next tile", {7, 6, 1, 1}, {{-1, 1}}, {}, 6, 7, 4},
        {"the next tile itself is a neighbour", {2, 5, 1}, {{0, 1}}, {}, 1, 1, 2},
        {"no free way round", {6, 1, 1}, {{1, 1}, {1, 0}}, {}, RouteResult::SearchesExhausted, 0, 0},
        {"the way round is rock", {6, 1, 1}, {{1, 1}}, {{1, 0}}, RouteResult::SearchesExhausted, 0, 0},
        // North-east held, north is the way round: it lies west of a sector line, the held tile
        // east of it.
        {"the way round is across a sector line", {5, 0, 1, 1}, {{1, -1}}, {}, 0, 5, 4, 15},
    };
    int y0 = 6;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int x0 = c.x0;
        y0 += 8;
        for (const auto& [dx, dy] : c.rock)
            Open({x0 + dx, y0 + dy, x0 + dx + 1, y0 + dy + 1}, TileWord::kClassBlocked);
        ResetMoveLimiters();
        CUnit* unit = PlaceWithQueue(x0, y0, 64, c.queue);
        ASSERT_NE(unit, nullptr);
        for (const auto& [dx, dy] : c.held)
            SetMark(x0 + dx, y0 + dy, TileMark::Entering);
        while (RouteLimiter().Request()) {
        }
        while (SharedRouteLimiter().Request()) {
        }
        const int32_t result = unit->FollowRoute(x0, y0, 0, 0);
        EXPECT_EQ(result, c.result);
        if (result >= 0 && result < 8) {
            EXPECT_EQ(Mark(x0 + TileDirection(result).dx, y0 + TileDirection(result).dy), TileMark::Entering);
            EXPECT_TRUE(unit->HasFlags(UnitFlag::StepCommitted));
            EXPECT_EQ(RouteSteps::Direction(unit->Motion().routeSteps, 1), c.second);
            EXPECT_EQ(RouteSteps::Count(unit->Motion().routeSteps), c.count);
            EXPECT_NE(unit->Motion().routeSteps & RouteSteps::Complete, 0u) << "the route still reaches the target";
        }
    }
}

TEST_F(RouteFollowing, AHeldFirstTileOfARouteTracedForTheGroupIsSearchedRound)
{
    // A band along the north edge and down the east edge: the way from its west end to the
    // south-east corner passes more regions than a flow's plans need. With the flow of the goal
    // made, the first unit of the group labels its window and the second traces its route on the
    // kept labels: east, between two rocks. That tile is then held in passing (a neighbour about
    // to step in), and the rocks leave no way round it to the route's next tile, so the unit asks
    // round it. The kept labels saw the tile free; the unit does not take them into it again.
    Open({0, 0, kSize, kSize}, TileWord::kClassBlocked, false);
    Open({0, 0, kSize, 16}, 0, false);
    Open({48, 0, kSize, kSize}, 0, false);
    Open({5, 9, 6, 10}, TileWord::kClassBlocked, false);
    Open({5, 11, 6, 12}, TileWord::kClassBlocked);
    CUnit* first = Place(4, 5, 64);
    CUnit* unit = Place(4, 10, 64);
    const int plane = Path::PlaneOfClass(unit->GetMovementClass());
    ASSERT_TRUE(MakeRegionFlow(PathRegionAt(56, 56, 0, plane), kStandardOccupancyCosts, nullptr, 0));
    for (CUnit* u : {first, unit})
        Target(u, 56, 56);
    ASSERT_GE(first->FollowRoute(4, 5, 0, 0), 0);
    const uint32_t tilesBefore = TilesSearched();
    ASSERT_EQ(unit->FollowRoute(4, 10, 0, 0), 1);
    ASSERT_EQ(TilesSearched(), tilesBefore) << "the route is traced on the kept labels";
    unit->ClearFlagBits(UnitFlag::StepCommitted);
    SetMark(5, 10, TileMark::Entering);
    const int32_t round = unit->FollowRoute(4, 10, 0, 0);
    ASSERT_TRUE(round >= 0 && round < 8) << "the unit waits for the held tile: " << round;
    EXPECT_NE(round, 1);
    EXPECT_EQ(Mark(4 + TileDirection(round).dx, 10 + TileDirection(round).dy), TileMark::Entering);
    EXPECT_TRUE(unit->HasFlags(UnitFlag::StepCommitted));
}

TEST_F(RouteFollowing, AUnitThatStopsShortEndsItsMoveAndStands)
{
    // The corridor of the test above; the unit walks up from further back.
    Open({0, 0, kSize, kSize}, TileWord::kClassBlocked, false);
    Open({0, 10, 30, 11}, 0);
    for (int x = 11; x <= 13; ++x)
        Place(x, 10, 64);
    CUnit* unit = Place(5, 10, 64);
    unit->SetOrderArgs(2, 13, 10, 0);
    int ticks = 0;
    for (; ticks < 400 && (ticks == 0 || unit->GetState() != CommandableState::Idle); ++ticks) {
        AdvanceMoveLimiters();
        unit->UpdateState();
    }
    ASSERT_EQ(unit->GetState(), CommandableState::Idle) << "still moving after " << ticks << " ticks";
    EXPECT_FALSE(unit->IsMoving());
    EXPECT_EQ(unit->GetPosition().TileX(), 10);
    EXPECT_EQ(Mark(10, 10), TileMark::Idle);
    EXPECT_EQ(int(unit->Motion().targetTileX), 10) << "the target is given up where it stands";
    EXPECT_EQ(int(unit->Motion().targetTileY), 10);
    // Standing, it searches no more.
    int searches = 0;
    for (int tick = 0; tick < 100; ++tick) {
        AdvanceMoveLimiters();
        unit->UpdateState();
        searches += RouteLimiter().GetTickCount();
    }
    EXPECT_EQ(searches, 0);
    EXPECT_EQ(unit->GetPosition().TileX(), 10);
}

TEST_F(RouteFollowing, AUnitBesideAStreamOfPassingUnitsGetsItsTurn)
{
    // A corridor one tile wide along a row ends at a corner, where a corridor leads north; south
    // of the corner is a bay. A stream of units comes along the row and turns north at the
    // corner; the unit in the bay is sent north as well. Each unit of the stream waits beside the
    // corner while the one on it turns, and looks before the unit in the bay in the tick order:
    // both may follow the leaving unit from the same tick on, and without a rule for who waited
    // longer the stream takes the corner every time. The unit in the bay looks once after each
    // unit of the stream and twice while the next one turns.
    struct SCase {
        const char* what;
        int looks;  // the looks of the unit in the bay before the first unit sets out
        int passes; // the units of the stream that take the corner first
    };
    const SCase cases[] = {
        {"a long wait: the unit in the bay goes first", 20, 0},
        {"a short wait: the stream goes on until the wait is long", 4, 4},
    };
    Open({0, 0, kSize, kSize}, TileWord::kClassBlocked, false);
    for (int c = 0; c < 2; ++c) {
        Open({2, 10 + 20 * c, 11, 11 + 20 * c}, 0, false);
        Open({10, 3 + 20 * c, 11, 12 + 20 * c}, 0, false);
    }
    for (int y = 0; y < kSize; ++y) // no diagonal moves: nobody steps round the corner
        for (int x = 0; x < kSize; ++x)
            Tile(x, y) &= ~0xC0u;
    Rebuild();
    int cy = -10; // the corner is (10, cy)
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        cy += 20;
        const auto setOut = [&](CUnit* unit) { // across the border to the north in a tick
            SUnitMotion& m = unit->Motion();
            unit->SetFlagBits(UnitFlag::Moving | UnitFlag::StepCommitted);
            m.routeSteps = 0 | uint64_t(1) << RouteSteps::CountShift;
            m.stepEndX = int16_t(10 * 256 + 128);
            m.stepEndY = int16_t((cy - 1) * 256 + 200);
            m.stepTicksLeft = 1;
            SetMark(10, cy - 1, TileMark::Entering);
        };
        const auto arrive = [&] { // the next unit of the stream, beside the corner
            CUnit* unit = Place(9, cy, 64);
            Target(unit, 10, cy - 7);
            return unit;
        };
        CUnit* corner = Place(10, cy, 0); // on its way: its tile is marked as being entered
        corner->SetFlagBits(UnitFlag::Moving);
        SetMark(10, cy, TileMark::Entering);
        Target(corner, 10, cy - 7);
        CUnit* next = arrive();
        CUnit* waiter = Place(10, cy + 1, 0);
        Target(waiter, 10, cy - 6);
        for (int look = 0; look < c.looks; ++look) {
            ResetMoveLimiters();
            ASSERT_EQ(waiter->FollowRoute(10, cy + 1, 0, 0), -1) << "look " << look;
        }
        int passes = 0;
        for (; passes < 8; ++passes) {
            setOut(corner);
            ResetMoveLimiters();
            const int32_t nextStep = next->FollowRoute(9, cy, 0, 0);
            if (waiter->FollowRoute(10, cy + 1, 0, 0) == 0) {
                EXPECT_EQ(nextStep, -1) << "the unit of the stream waits";
                EXPECT_FALSE(next->HasFlags(UnitFlag::StepCommitted));
                break;
            }
            ASSERT_EQ(nextStep, 1) << "the unit of the stream follows into the corner";
            // The leaving unit is gone north; the one that followed it stands on the corner and
            // turns.
            corner->OnStage(0);
            SetMark(10, cy - 1, 0);
            SetMark(9, cy, 0);
            TakeStep(next, 10, cy);
            next->SetFlagBits(UnitFlag::Moving);
            corner = next;
            next = arrive();
            for (int look = 0; look < 2; ++look)
                ASSERT_EQ(waiter->FollowRoute(10, cy + 1, 0, 0), -1);
        }
        EXPECT_EQ(passes, c.passes);
        EXPECT_TRUE(waiter->HasFlags(UnitFlag::StepCommitted));
    }
}

TEST_F(RouteFollowing, AUnitFacingFarFromItsStepTurnsBeforeItClaimsTheTile)
{
    // A corridor one tile wide running east; the unit's route leads east from (10,10).
    // A guided unit (one led out of its maker) is turned by the planner only once it claimed its
    // step, so it claims at once.
    struct SCase {
        int heading;
        bool guided;
        bool turnsFirst;
    };
    const SCase cases[] = {
        {192, false, true}, {160, false, true}, {0, false, false}, {64, false, false}, {192, true, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heading << (c.guided ? " guided" : ""));
        Open({0, 0, kSize, kSize}, 15, false);
        Open({4, 10, 40, 11}, 0);
        ResetMoveLimiters();
        CUnit* unit = Place(10, 10, c.heading);
        Target(unit, 30, 10);
        if (c.guided)
            unit->SetFlagBits(UnitFlag::Guided);
        const int32_t first = unit->FollowRoute(10, 10, 0, 0);
        const int queued = RouteSteps::Count(unit->Motion().routeSteps);
        ASSERT_GT(queued, 0);
        if (!c.turnsFirst) {
            EXPECT_EQ(first, 1);
            EXPECT_EQ(Mark(11, 10), TileMark::Entering);
        } else {
            EXPECT_EQ(first, -1);
            EXPECT_EQ(Mark(11, 10), TileMark::Free) << "not claimed while the unit turns";
            EXPECT_FALSE(unit->HasFlags(UnitFlag::StepCommitted));
            // Held meanwhile by a unit stepping in: the unit turns on with its route, no search.
            SetMark(11, 10, TileMark::Entering);
            EXPECT_EQ(unit->FollowRoute(10, 10, 0, 0), -1);
            EXPECT_EQ(RouteSteps::Count(unit->Motion().routeSteps), queued);
            EXPECT_EQ(RouteLimiter().GetTickCount(), 1);
            SetMark(11, 10, TileMark::Free);
            // Stepped by the planner, it claims the tile only with at most a quarter turn left,
            // and sets out east.
            unit->Motion().stepTicksLeft = 0;
            int claimedAt = -1;
            Walk(unit, 40, [&](int tick) {
                if (claimedAt < 0 && Mark(11, 10) == TileMark::Entering) {
                    claimedAt = tick;
                    const int off = std::abs(int8_t(uint8_t(unit->GetDirection().heading - 64)));
                    EXPECT_LE(off, 64) << "claimed at heading " << int(unit->GetDirection().heading);
                }
            });
            EXPECT_GT(claimedAt, 1);
            EXPECT_GE(unit->GetPosition().TileX(), 11) << "on its way east";
        }
        unit->OnStage(0);
        for (int x = 9; x <= 12; ++x)
            SetMark(x, 10, 0);
    }
}

TEST_F(RouteFollowing, AStandingUnitFacingFarFromItsStepGoesTheWayToItsSecondTileWithLessTurn)
{
    // A unit facing north whose route (queued by hand after a real search, as above) leads south
    // first: of the neighbours that reach the route's second tile it takes the free one with the
    // least turn, and turns towards it before it claims it. Tiles are given from the unit's own.
    struct SCase {
        const char* what;
        std::vector<int> queue;
        std::vector<std::pair<int, int>> held;
        bool guided;
        int first, second; // the queue's first two steps after the decision
        int32_t result;
    };
    const SCase cases[] = {
        {"south, south: south-east, then south-west", {2, 2, 1, 1}, {}, false, 6, 7, -1},
        {"south, south-east: south-east, then south", {2, 6, 1, 1}, {}, false, 6, 2, -1},
        {"both diagonals held: south stays", {2, 2, 1, 1}, {{1, 1}, {-1, 1}}, false, 2, 2, -1},
        {"guided: claims south at once", {2, 2, 1, 1}, {}, true, 2, 2, 2},
    };
    int y0 = 6;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int x0 = 10;
        y0 += 8;
        ResetMoveLimiters();
        CUnit* unit = PlaceWithQueue(x0, y0, 0, c.queue);
        ASSERT_NE(unit, nullptr);
        for (const auto& [dx, dy] : c.held)
            SetMark(x0 + dx, y0 + dy, TileMark::Entering);
        if (c.guided)
            unit->SetFlagBits(UnitFlag::Guided);
        EXPECT_EQ(unit->FollowRoute(x0, y0, 0, 0), c.result);
        const uint64_t steps = unit->Motion().routeSteps;
        EXPECT_EQ(RouteSteps::Direction(steps, 0), c.first);
        EXPECT_EQ(RouteSteps::Direction(steps, 1), c.second);
        EXPECT_EQ(RouteSteps::Count(steps), int(c.queue.size()));
        EXPECT_EQ(unit->HasFlags(UnitFlag::StepCommitted), c.result == c.first);
        unit->OnStage(0);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                SetMark(x0 + dx, y0 + dy, 0);
    }
}

TEST_F(RouteFollowing, AUnitWaitingForAHolderWithoutARouteSearchesRoundItNowAndThen)
{
    // Rows 8 to 10 open, (11,9) closed: the unit at (10,10) facing north has a queue east along
    // row 10, and the unit on (11,10) has a target elsewhere. No neighbour reaches (12,10) round
    // it, so the unit waits for it; the way round leads north first.
    struct SCase {
        const char* what;
        bool holderRouted; // the holder has a queue of its own (it is about to go on)
        bool refused;      // both route limiters are full at the look that searches
        bool goesRound;    // the unit claims a tile of a way round at that look
    };
    const SCase cases[] = {
        {"holder without a route: goes round at the fourth look in a row", false, false, true},
        {"holder with a route: waits on", true, false, false},
        {"search refused: keeps its queue and waits", false, true, false},
    };
    Open({0, 0, kSize, kSize}, 15, false);
    Open({4, 8, 40, 11}, 0, false);
    Open({11, 9, 12, 10}, 15);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetMoveLimiters();
        CUnit* unit = PlaceWithQueue(10, 10, 0, {1, 1, 1, 1, 1, 1});
        ASSERT_NE(unit, nullptr);
        CUnit* holder = Place(11, 10, 64);
        Target(holder, 30, 8);
        if (c.holderRouted)
            holder->Motion().routeSteps = 1 | uint64_t(1) << RouteSteps::CountShift;
        for (int look = 0; look < 4; ++look) {
            ResetMoveLimiters();
            ASSERT_EQ(unit->FollowRoute(10, 10, 0, 0), -1) << "look " << look;
            EXPECT_EQ(RouteSteps::Direction(unit->Motion().routeSteps, 0), 1);
            EXPECT_EQ(RouteLimiter().GetTickCount() + SharedRouteLimiter().GetTickCount(), 0) << "look " << look;
        }
        ResetMoveLimiters();
        if (c.refused) {
            for (int i = 0; i < 5; ++i)
                ASSERT_EQ(RouteLimiter().Request(), 1);
            SharedRouteLimiter().Charge(kSharedRoutesPerTick * kSharedRouteShares);
        }
        const int32_t d = unit->FollowRoute(10, 10, 0, 0);
        if (c.goesRound) {
            ASSERT_TRUE(d == 0 || d == 4) << d;
            EXPECT_EQ(Mark(10 + TileDirection(d).dx, 9), TileMark::Entering);
            EXPECT_TRUE(unit->HasFlags(UnitFlag::StepCommitted));
        } else {
            EXPECT_EQ(d, -1);
            EXPECT_EQ(RouteSteps::Direction(unit->Motion().routeSteps, 0), 1);
            EXPECT_EQ(RouteSteps::Count(unit->Motion().routeSteps), 6);
            EXPECT_FALSE(unit->HasFlags(UnitFlag::StepCommitted));
        }
        unit->OnStage(0);
        holder->OnStage(0);
        for (int y = 8; y <= 10; ++y)
            for (int x = 9; x <= 12; ++x)
                SetMark(x, y, 0);
    }
}
