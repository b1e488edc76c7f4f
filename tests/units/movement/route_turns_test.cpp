// Refused route searches come back at the rate the route limiter allows: the turns the limiter
// gives refused requests, and many units given an order in the same tick.
#include "tests/units/route_fixture.h"

#include "world/path/path_tiles.h"
#include "world/path/region_flows.h"
#include "world/path/unit_route.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace unittest {
namespace {

TEST(RouteLimiterTurns, RefusedRequestsComeBackWhenTheLimitsHaveRoomForThem)
{
    CMoveLimiter limiter(5, 50);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(limiter.Request(), 1);
    ASSERT_EQ(limiter.Request(), 0);
    // 120 requests refused in a full tick, each given its turn.
    std::map<int, int> byTurn;
    for (int i = 0; i < 120; ++i) {
        const int turn = limiter.TurnOfRefused(CMoveLimiter::kLongestTurn);
        ASSERT_GE(turn, 1);
        ASSERT_LE(turn, CMoveLimiter::kLongestTurn);
        ++byTurn[turn];
    }
    // The room of the 39 ticks after a full tick: 45 more in its window, then a whole window.
    int early = 0;
    for (const auto& [turn, count] : byTurn)
        early += turn < CMoveLimiter::kLongestTurn ? count : 0;
    EXPECT_EQ(early, 95);
    EXPECT_EQ(byTurn[1], 5);
    // Each comes back on its turn and is allowed; a request without a turn finds the room of
    // the held turns taken, in the tick and in the window.
    for (int t = 1; t < CMoveLimiter::kLongestTurn; ++t) {
        limiter.Advance();
        EXPECT_EQ(limiter.Now(), t);
        if (byTurn[t] > 0) {
            EXPECT_EQ(limiter.Request(), 0) << "tick " << t;
        }
        for (int i = 0; i < byTurn[t]; ++i)
            EXPECT_EQ(limiter.RequestOnTurn(), 1) << "tick " << t;
    }
    // A turn given later counts the turns given before: none is given for a full tick.
    limiter.Reset();
    for (int i = 0; i < 5; ++i)
        limiter.TurnOfRefused(1);
    EXPECT_EQ(limiter.TurnOfRefused(3), 2);
    bool held = true;
    EXPECT_EQ(limiter.TurnOfRefused(1, &held), 1) << "no tick up to the longest wait has room: the longest";
    EXPECT_FALSE(held);
}

// A plain model of the limits on an absolute clock: requests counted in their tick, turns held
// in theirs until taken or passed; a turn goes to the first tick ahead whose own turns and every
// window that holds it (counted requests and held turns) have room.
class CLimiterModel {
public:
    int Request()
    {
        if (counts[now] + turns[now] >= 5 || Window(now, true) >= 50)
            return 0;
        ++counts[now];
        return 1;
    }
    int RequestOnTurn()
    {
        if (turns[now] <= 0)
            return Request();
        --turns[now];
        if (counts[now] >= 5 || Counted(now) >= 50)
            return 0;
        ++counts[now];
        return 1;
    }
    // Whether every window that holds the turn `tick` has room for one more search.
    bool WindowsHaveRoom(int tick)
    {
        for (int end = tick; end < tick + CMoveLimiter::kWindow; ++end)
            if (Window(end, false) >= 50)
                return false;
        return true;
    }

    int TurnOfRefused(int longest, bool* held)
    {
        *held = false;
        longest = std::clamp(longest, 1, CMoveLimiter::kLongestTurn);
        for (int k = 1; k <= longest; ++k)
            if (turns[now + k] < 5 && WindowsHaveRoom(now + k)) {
                ++turns[now + k];
                *held = true;
                return k;
            }
        return longest;
    }
    // Whether a turn was held there to give back.
    bool ReleaseTurn(int ticksAhead)
    {
        if (ticksAhead < 1 || ticksAhead > CMoveLimiter::kLongestTurn || turns[now + ticksAhead] <= 0)
            return false;
        --turns[now + ticksAhead];
        return true;
    }
    void Advance() { ++now; }
    // Requests counted in the window that ends at `end`.
    int Counted(int end)
    {
        int sum = 0;
        for (int t = end - CMoveLimiter::kWindow + 1; t <= end; ++t)
            sum += counts[t];
        return sum;
    }

    int now = 0;
    std::map<int, int> counts, turns;

private:
    // Requests and held turns inside the window that ends at `end`; with `ahead`, also the turns
    // of every window a request made now belongs to.
    int Window(int end, bool ahead)
    {
        int sum = 0;
        for (int t = end - CMoveLimiter::kWindow + 1; t <= end; ++t)
            sum += counts[t] + (t >= now ? turns[t] : 0);
        if (ahead)
            for (int t = now + 1; t < now + CMoveLimiter::kWindow; ++t)
                sum += turns[t];
        return sum;
    }
};

// The limiter against the model over random runs of requests, turns and ticks.
TEST(RouteLimiterTurns, AgreesWithAPlainModelOfTheLimits)
{
    uint32_t seed = 12345;
    auto draw = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    int turnsGiven = 0, refusedRequests = 0, releases = 0;
    for (int run = 0; run < 20; ++run) {
        CMoveLimiter limiter(5, 50);
        CLimiterModel model;
        for (int tick = 0; tick < 300; ++tick) {
            const int operations = int(draw(30));
            for (int i = 0; i < operations; ++i) {
                const uint32_t op = draw(10);
                if (op < 5) {
                    const int got = limiter.Request();
                    ASSERT_EQ(got, model.Request()) << "run " << run << " tick " << tick;
                    refusedRequests += got == 0;
                } else if (op < 7) {
                    ASSERT_EQ(limiter.RequestOnTurn(), model.RequestOnTurn()) << "run " << run << " tick " << tick;
                } else if (op < 8) {
                    // A held turn given back (a request served otherwise), some ticks ahead.
                    const int ahead = int(draw(CMoveLimiter::kLongestTurn + 2));
                    limiter.ReleaseTurn(ahead);
                    releases += model.ReleaseTurn(ahead);
                } else {
                    const int longest = 1 + int(draw(CMoveLimiter::kLongestTurn + 5));
                    bool held = false, modelHeld = false;
                    ASSERT_EQ(limiter.TurnOfRefused(longest, &held), model.TurnOfRefused(longest, &modelHeld))
                        << "run " << run << " tick " << tick;
                    ASSERT_EQ(held, modelHeld);
                    turnsGiven += held;
                }
            }
            // Never more than the limits allow, turns or not.
            ASSERT_LE(model.counts[model.now], 5);
            ASSERT_LE(model.Counted(model.now), 50);
            limiter.Advance();
            model.Advance();
        }
    }
    // The runs reach both full limits and held turns.
    EXPECT_GT(turnsGiven, 1000);
    EXPECT_GT(refusedRequests, 1000);
    EXPECT_GT(releases, 200);
}

// Turns held for waiting requests keep their room against requests made without one, and the
// plain limits hold once no turn is held; a turn not taken in its tick is dropped.
TEST(RouteLimiterTurns, HeldTurnsKeepTheirRoomUntilTakenOrPassed)
{
    CMoveLimiter limiter(5, 50);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(limiter.Request(), 1);
    bool held = false;
    ASSERT_EQ(limiter.TurnOfRefused(CMoveLimiter::kLongestTurn, &held), 1);
    ASSERT_TRUE(held);
    limiter.Advance();
    // Four of the five requests of the tick are free; the fifth is the held turn's.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(limiter.Request(), 1) << i;
    EXPECT_EQ(limiter.Request(), 0);
    EXPECT_EQ(limiter.RequestOnTurn(), 1);
    EXPECT_EQ(limiter.GetTickCount(), 5);
    // A turn whose holder did not come in its tick frees its room when the tick ends.
    limiter.Reset();
    ASSERT_EQ(limiter.TurnOfRefused(2, &held), 1);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(limiter.Request(), 1);
    limiter.Advance();
    limiter.Advance();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(limiter.Request(), 1) << i;
    EXPECT_EQ(limiter.Request(), 0);
    // The window: held turns of the next 20 ticks count against a request made now.
    limiter.Reset();
    for (int t = 0; t < 9; ++t) {
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(limiter.Request(), 1);
        limiter.Advance();
    } // 45 in the window
    ASSERT_EQ(limiter.TurnOfRefused(CMoveLimiter::kLongestTurn, &held), 1);
    ASSERT_TRUE(held);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(limiter.Request(), 1) << i;
    EXPECT_EQ(limiter.Request(), 0) << "the 50th of the window is the held turn's";
    limiter.Advance();
    EXPECT_EQ(limiter.RequestOnTurn(), 1);
    EXPECT_EQ(limiter.GetWindowTotal(), 50);
}

// Forty units on open land, each ordered to a tile across the map in the same tick, stepped as
// their state handler steps them, with the limiters advanced every tick. In the second case,
// requests made anew every tick ahead of the units (other units searching on as they move) ask
// for the whole room of each tick, and have filled the window when the units first ask: the turns
// the waiting units are given keep the room for them, so they start one window later.
struct SCompetingRequests {
    int perTick; // requests made every tick before the units'
    int ticks;   // by which every unit has left its tile
};

class UnitsOrderedTogether : public RouteTest, public testing::WithParamInterface<SCompetingRequests> {};

TEST_P(UnitsOrderedTogether, AllStartWithinTheRouteLimitersTime)
{
    const int competing = GetParam().perTick;
    std::vector<std::pair<CUnit*, std::pair<int, int>>> units;
    for (int i = 0; i < 40; ++i) {
        const int x = 4 + (i % 20) * 2;
        const int y = 4 + (i / 20) * 2;
        CUnit* unit = Place(x, y, 128);
        unit->SetOrderArgs(2, int16_t(x + 8), int16_t(y + 48), 0);
        units.push_back({unit, {x, y}});
    }
    // 40 searches take 8 ticks of the limiter (5 a tick, 50 in 20 ticks); a step off the tile
    // takes a few more.
    int started = 0;
    for (int tick = 0; tick < GetParam().ticks; ++tick) {
        AdvanceMoveLimiters();
        for (int i = 0; i < competing; ++i)
            RouteLimiter().Request();
        for (auto& [unit, start] : units)
            unit->UpdateState();
    }
    for (auto& [unit, start] : units)
        started += unit->GetPosition().TileX() != start.first || unit->GetPosition().TileY() != start.second;
    EXPECT_EQ(started, 40);
}

INSTANTIATE_TEST_SUITE_P(CompetingRequests, UnitsOrderedTogether,
                         testing::Values(SCompetingRequests{0, 40}, SCompetingRequests{5, 60}));

// A unit refused its first search turns towards its target while it waits for its turn of the
// route limiter, and sets out when the turn comes without turning then.
TEST_F(RouteTest, AUnitRefusedItsFirstSearchFacesItsTargetWhileItWaits)
{
    // Others took every search of the limiter's window (50 in 20 ticks) over the last 10 ticks.
    for (int tick = 0; tick < 10; ++tick) {
        AdvanceMoveLimiters();
        while (RouteLimiter().Request())
            ;
    }
    CUnit* unit = Place(10, 10, 0);
    unit->SetOrderArgs(2, 30, 10, 0);
    int routedAt = -1, leftAt = -1;
    for (int tick = 0; tick < 60 && leftAt < 0; ++tick) {
        AdvanceMoveLimiters();
        unit->UpdateState();
        if (RouteSteps::Count(unit->Motion().routeSteps) > 0 && routedAt < 0) {
            routedAt = tick;
            EXPECT_EQ(unit->GetDirection().heading, 64) << "it turned while it waited";
        }
        if (unit->GetPosition().TileX() != 10)
            leftAt = tick;
    }
    ASSERT_GE(routedAt, 5) << "the search was refused for a while";
    ASSERT_GE(leftAt, 0);
    EXPECT_EQ(unit->GetPosition().TileX(), 11);
    EXPECT_EQ(unit->GetPosition().TileY(), 10);
}

// A unit refused its search while sixty units refused before it hold the route limiter's turns,
// so that its own turn comes over 20 ticks later: those units took the flow of their goal instead
// (their turns go unused), and the flow leads from the unit's region too, on a plan of three
// regions. Far from its turn, the unit takes that plan at its first look and gives its turn back;
// with no flow it waits for its turn.
struct SFarTurn {
    bool flow;        // the flow of the unit's goal was made
    int routedBefore; // the unit has its route before this tick
    int routedFrom;   // and not before this one
};

class AUnitFarFromItsTurn : public RouteTest, public testing::WithParamInterface<SFarTurn> {};

TEST_P(AUnitFarFromItsTurn, TakesTheShortPlanOfItsGoalsFlow)
{
    CUnit* unit = Place(10, 10, 0);
    const int plane = Path::PlaneOfClass(unit->GetMovementClass());
    CPathRegion* goal = PathRegionAt(40, 10, 0, plane);
    const CPathRegion* start = PathRegionAt(10, 10, 0, plane);
    ASSERT_TRUE(goal != nullptr && start != nullptr && start != goal);
    if (GetParam().flow) {
        ASSERT_TRUE(MakeRegionFlow(goal, kStandardOccupancyCosts, &start, 1));
        ASSERT_TRUE(FollowRegionFlow(const_cast<CPathRegion*>(start), goal, kStandardOccupancyCosts, 2, nullptr));
    }
    AdvanceMoveLimiters();
    while (RouteLimiter().Request())
        ;
    for (int i = 0; i < 60; ++i)
        RouteLimiter().TurnOfRefused(CMoveLimiter::kLongestTurn);
    // The limiter as it would be had the unit never asked it, and the turn the unit is given.
    CMoveLimiter unasked = RouteLimiter();
    CMoveLimiter probe = RouteLimiter();
    const int32_t turn = probe.Now() + probe.TurnOfRefused(CMoveLimiter::kLongestTurn);
    unit->SetOrderArgs(2, 40, 10, 0);
    int routedAt = -1;
    for (int tick = 0; tick < 60 && routedAt < 0; ++tick) {
        unit->UpdateState();
        if (RouteSteps::Count(unit->Motion().routeSteps) > 0)
            routedAt = tick;
        AdvanceMoveLimiters();
        unasked.Advance();
    }
    EXPECT_GE(routedAt, GetParam().routedFrom);
    EXPECT_LT(routedAt, GetParam().routedBefore);
    if (GetParam().flow) {
        // It gave its turn back: the requests of that tick find its room free.
        CMoveLimiter asked = RouteLimiter();
        ASSERT_LT(asked.Now(), turn);
        while (asked.Now() < turn) {
            asked.Advance();
            unasked.Advance();
        }
        int allowed = 0, allowedUnasked = 0;
        while (asked.Request())
            ++allowed;
        while (unasked.Request())
            ++allowedUnasked;
        EXPECT_EQ(allowed, allowedUnasked);
        EXPECT_GT(allowed, 0);
    }
    ASSERT_GE(unit->RouteRegions().GetCount(), 2);
    EXPECT_EQ(unit->RouteRegions()[unit->RouteRegions().GetCount() - 1], goal);
    // It sets out along that plan, east along its row.
    for (int tick = 0; tick < 40; ++tick) {
        unit->UpdateState();
        AdvanceMoveLimiters();
    }
    EXPECT_GT(unit->GetPosition().TileX(), 12);
    EXPECT_EQ(unit->GetPosition().TileY(), 10);
}

INSTANTIATE_TEST_SUITE_P(FlowOrNot, AUnitFarFromItsTurn,
                         testing::Values(SFarTurn{true, kFirstFlowLookTicks + 1, 1}, SFarTurn{false, 60, 20}));

// A group of 400 units spread over the west of open land, given one order to a square of places
// round one point in the east: 400 route searches take the route limiter 80 ticks, but the
// searches of the first of them make the region flows that the others take, so every unit has
// left its tile within 40 ticks. Every unit goes to its own place.
TEST_F(RouteTest, AGroupOrderedToOnePlaceStartsWithinFortyTicks)
{
    constexpr int kWide = 160, kHigh = 96;
    m_world->rect = {0, 0, kWide, kHigh};
    Open({0, 0, kWide, kHigh}, 0, false);
    RebuildPathSectors(*m_world, m_world->rect, 0);
    std::vector<std::pair<CUnit*, std::pair<int, int>>> units;
    for (int i = 0; i < 400; ++i) {
        const int x = 4 + (i % 16) * 2;
        const int y = 4 + (i / 16) * 3;
        CUnit* unit = Place(x, y, 64);
        unit->SetOrderArgs(2, int16_t(130 + i % 20), int16_t(38 + i / 20), 0);
        units.push_back({unit, {x, y}});
    }
    for (int tick = 0; tick < 40; ++tick) {
        AdvanceMoveLimiters();
        for (auto& [unit, start] : units)
            unit->UpdateState();
    }
    int started = 0;
    for (auto& [unit, start] : units)
        started += unit->GetPosition().TileX() != start.first || unit->GetPosition().TileY() != start.second;
    EXPECT_EQ(started, 400);
}

TEST_F(RouteTest, APackedGroupOrderedToOnePlaceHasItsRoutesWithinFortyTicks)
{
    // A block of 16 x 56 units, each sent to its place in a block as large in the east (over four
    // rows of sectors): only the rim can move at first; every unit has its route within 40 ticks,
    // and the block flows.
    constexpr int kWide = 160, kHigh = 96, kSide = 16, kRows = 56;
    m_world->rect = {0, 0, kWide, kHigh};
    Open({0, 0, kWide, kHigh}, 0, false);
    RebuildPathSectors(*m_world, m_world->rect, 0);
    std::vector<CUnit*> units;
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kSide; ++x) {
            units.push_back(Place(4 + x, 4 + y, 64));
            units.back()->SetOrderArgs(2, int16_t(120 + x), int16_t(30 + y), 0);
        }
    size_t routed = 0;
    for (int tick = 0; tick < 40; ++tick) {
        AdvanceMoveLimiters();
        for (CUnit* unit : units)
            unit->UpdateState();
    }
    int moved = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        CUnit* unit = units[i];
        routed += unit->RouteRegions().GetCount() > 0 || RouteSteps::Count(unit->Motion().routeSteps) > 0;
        moved += unit->GetPosition().TileX() != 4 + int(i) % kSide || unit->GetPosition().TileY() != 4 + int(i) / kSide;
    }
    EXPECT_EQ(routed, units.size());
    EXPECT_GT(moved, kSide * 4) << "more than the rim has moved on";
}

} // namespace
} // namespace unittest
