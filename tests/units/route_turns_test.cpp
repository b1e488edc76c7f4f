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
    // Each comes back on its turn and is allowed.
    for (int t = 1; t < CMoveLimiter::kLongestTurn; ++t) {
        limiter.Advance();
        for (int i = 0; i < byTurn[t]; ++i)
            EXPECT_EQ(limiter.Request(), 1) << "tick " << t;
    }
    // A turn given later counts the turns given before: none is given for a full tick.
    limiter.Reset();
    for (int i = 0; i < 5; ++i)
        limiter.TurnOfRefused(1);
    EXPECT_EQ(limiter.TurnOfRefused(3), 2);
    EXPECT_EQ(limiter.TurnOfRefused(1), 1) << "no tick up to the longest wait has room: the longest";
}

// Forty units on open land, each ordered to a tile across the map in the same tick, stepped as
// their state handler steps them, with the limiters advanced every tick.
TEST_F(RouteTest, UnitsOrderedTogetherAllStartWithinTheRouteLimitersTime)
{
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
    for (int tick = 0; tick < 40; ++tick) {
        AdvanceMoveLimiters();
        for (auto& [unit, start] : units)
            unit->UpdateState();
    }
    for (auto& [unit, start] : units)
        started += unit->GetPosition().TileX() != start.first || unit->GetPosition().TileY() != start.second;
    EXPECT_EQ(started, 40);
}

} // namespace
} // namespace unittest
