// The game speed steps: 5 to 50 in steps of 5, a rate below 5 kept (never 0), SetGameSpeed(0)
// refused, and in a network game only the network steps change the rate.

#include "interface/controller/options/game_speed.h"

#include "tests/interface/order_path_fixture.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"

#include <gtest/gtest.h>

namespace game_speed_test {

TEST(GameSpeed, StepsUpAndDown)
{
    const struct {
        uint32_t rate, up, down;
    } cases[] = {{20, 25, 15}, {48, 50, 43}, {50, 50, 45}, {12, 17, 7}, {7, 12, 5}, {5, 10, 5}, {3, 8, 3}, {1, 6, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(GameSpeedStepUp(c.rate), c.up) << c.rate;
        EXPECT_EQ(GameSpeedStepDown(c.rate), c.down) << c.rate;
    }
    // Stepping down from any rate never reaches 0.
    for (uint32_t rate = 0; rate <= 60; ++rate)
        EXPECT_GE(GameSpeedStepDown(rate), 1u) << rate;
}

struct SPacingScope {
    ordertest::CFakePacing pacing;
    IGamePacingService* previous = GameServices().pacing;
    EGameState previousState = GameRecord().state;
    SPacingScope() { GameServices().pacing = &pacing; }
    ~SPacingScope()
    {
        GameServices().pacing = previous;
        GameRecord().state = previousState;
    }
};

TEST(GameSpeed, LocalStepsOutsideNetworkGamesOnly)
{
    for (const EGameState state : {eGameSingle, eGameNetwork}) {
        SPacingScope scope;
        GameRecord().state = state;
        scope.pacing.SetGameRate(20);
        const bool network = state == eGameNetwork;
        EXPECT_EQ(IncreaseGameSpeed(), network ? 20u : 25u);
        EXPECT_EQ(DecreaseGameSpeed(), network ? 20u : 20u);
        EXPECT_TRUE(SetGameSpeed(7));
        EXPECT_EQ(scope.pacing.GameRate(), network ? 20u : 7u);
        EXPECT_FALSE(SetGameSpeed(0)) << "a rate of 0 has no tick period";
        EXPECT_NE(scope.pacing.GameRate(), 0u);
        EXPECT_EQ(ResetGameSpeed(), 20u);
        // The network steps change the rate in every game.
        EXPECT_EQ(IncreaseGameSpeedNet(), 25u);
        EXPECT_EQ(DecreaseGameSpeedNet(), 20u);
        scope.pacing.SetGameRate(9);
        EXPECT_EQ(ResetGameSpeedNet(), 20u);
    }
}

} // namespace game_speed_test
