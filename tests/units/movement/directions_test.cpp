// The tile directions and the two movement limiters.
#include "units/movement/directions.h"
#include "units/movement/move_limiters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(TileDirections, HeadingsPointAlongTheirStepsAndOppositesCancel)
{
    for (int d = 0; d < kTileDirections; ++d) {
        const STileDirection& s = TileDirection(d);
        // Heading 0 looks towards negative y, 64 towards positive x, 256 steps a turn.
        const double turn = std::atan2(double(s.dx), double(-s.dy)) / (2 * std::numbers::pi);
        EXPECT_EQ(int(std::lround(turn * 256 + 256)) % 256, s.heading) << "direction " << d;
        EXPECT_EQ(DirectionOfHeading(s.heading), d);
        EXPECT_EQ(DirectionOfStep(s.dx, s.dy), d);
        const STileDirection& o = TileDirection(OppositeDirection(d));
        EXPECT_EQ(o.dx, -s.dx);
        EXPECT_EQ(o.dy, -s.dy);
        EXPECT_EQ(OppositeDirection(OppositeDirection(d)), d);
    }
    EXPECT_EQ(DirectionOfHeading(16), -1) << "a heading between two directions is none of them";
    EXPECT_EQ(DirectionOfStep(0, 0), -1);
}

// Asks `count` times in the current tick; the number allowed.
int Ask(CMoveLimiter& limiter, int count)
{
    int allowed = 0;
    for (int i = 0; i < count; ++i)
        allowed += limiter.Request();
    return allowed;
}

TEST(MoveLimiters, PerTickAndWindowLimits)
{
    struct SCase {
        const char* name;
        CMoveLimiter& limiter;
        int perTick;
        int perWindow;
    };
    ResetMoveLimiters();
    const SCase cases[] = {{"route searches", RouteLimiter(), 5, 50}, {"detours", DetourLimiter(), 1, 4}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Ask(c.limiter, c.perTick + 1), c.perTick) << "one more than a tick allows is refused";
        // Fill the window tick by tick; the request past the window's limit is refused even in a
        // fresh tick.
        int total = c.perTick;
        while (total < c.perWindow) {
            c.limiter.Advance();
            total += Ask(c.limiter, c.perTick);
        }
        EXPECT_EQ(c.limiter.GetWindowTotal(), c.perWindow);
        c.limiter.Advance();
        EXPECT_EQ(c.limiter.Request(), 0);
        // Twenty ticks without requests empty the window.
        for (int t = 0; t < CMoveLimiter::kWindow; ++t)
            c.limiter.Advance();
        EXPECT_EQ(c.limiter.GetWindowTotal(), 0);
        EXPECT_EQ(Ask(c.limiter, c.perTick), c.perTick);
    }
}

TEST(MoveLimiters, OldTicksLeaveTheWindowOneByOne)
{
    ResetMoveLimiters();
    CMoveLimiter& limiter = RouteLimiter();
    for (int t = 0; t < 10; ++t) {
        EXPECT_EQ(Ask(limiter, 5), 5);
        AdvanceMoveLimiters();
    }
    EXPECT_EQ(Ask(limiter, 1), 0) << "50 in the window";
    for (int t = 0; t < 10; ++t)
        AdvanceMoveLimiters();
    EXPECT_EQ(limiter.GetWindowTotal(), 45) << "the first tick's five fell out after twenty ticks";
    EXPECT_EQ(Ask(limiter, 5), 5);
    ResetMoveLimiters();
    EXPECT_EQ(limiter.GetWindowTotal(), 0);
    EXPECT_EQ(DetourLimiter().GetTickCount(), 0);
}

} // namespace
