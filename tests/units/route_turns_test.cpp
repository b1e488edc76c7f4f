// Refused route searches come back at the rate the route limiter allows: the turns the limiter
// gives refused requests, and many units given an order in the same tick.
#include "route_fixture.h"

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

} // namespace
} // namespace unittest
