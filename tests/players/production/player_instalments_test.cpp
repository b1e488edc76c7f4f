// Money paid in by instalments and the countdown of the spying on a player.
#include "tests/players/players_fixture.h"

#include <vector>

#include "players/builtins/player_spying.h"

namespace playertest {
namespace {

// Drives one record of 100 in instalments of 30 until it is gone, noting a tick whenever the money
// changes. The payments are 30, 30, 30 and the remaining 10, so the last one is capped by what is
// left.
TEST_F(PlayersTest, AnInstalmentRecordPaysOnItsPeriodAndGoesWithItsLastPayment)
{
    EnterWorld(0, 0, 0, 64, 64);
    CPlayer* player = EnterPlayer(1);
    player->money = 0;
    player->incomeInstalments.Add(SIncomeInstalment{100, 30, 20, 0});
    std::vector<int> paidAt;
    int32_t before = player->money;
    // The bound of 100 ticks makes a record that is never removed fail the checks below instead of
    // looping forever.
    for (int tick = 0; tick < 100 && player->incomeInstalments.GetCount() > 0; ++tick) {
        player->PayIncomeInstalments();
        if (player->money != before)
            paidAt.push_back(tick);
        before = player->money;
    }
    // A payment sets the countdown back to 20; twenty calls bring it to 0 and the next one pays,
    // hence 21 ticks apart.
    EXPECT_EQ(paidAt, (std::vector<int>{0, 21, 42, 63})) << "at once, then every 21st tick";
    EXPECT_EQ(player->money, 100);
    EXPECT_EQ(player->incomeInstalments.GetCount(), 0) << "removed with its last payment of 10";
    const SPlayerStatistics& statistics = player->GetWorldPlayer(0)->statistics;
    EXPECT_EQ(statistics.words[0], 100);
    EXPECT_EQ(statistics.words[1], 100);
}

TEST_F(PlayersTest, InstalmentsWaitForAWorldPlayerToPay)
{
    // No world is entered here, so the player has no world player and the due instalment must stay
    // unpaid without losing its record.
    CPlayer* player = EnterPlayer(1);
    for (int w = 0; w < kWorldSlots; ++w)
        ASSERT_EQ(player->GetWorldPlayer(w), nullptr);
    player->money = 0;
    player->incomeInstalments.Add(SIncomeInstalment{50, 50, 3, 0});
    player->PayIncomeInstalments();
    EXPECT_EQ(player->money, 0);
    ASSERT_EQ(player->incomeInstalments.GetCount(), 1);
    EXPECT_EQ(player->incomeInstalments[0].countdown, 3) << "the period starts again";
}

TEST_F(PlayersTest, SpyingEndsWhenItsCountdownRunsOutButNotFromZero)
{
    EnterWorld(0, 0, 0, 64, 64);
    CPlayer* spy = EnterPlayer(1);
    CPlayer* target = EnterPlayer(2);
    spy->sightShareMask = 0x6;
    // The target takes over the spy's whole sight share mask, 0x6, for three countdown calls.
    SpyOnPlayer(*spy, *target, 1, 3);
    EXPECT_EQ(target->spiedByMask, 0x6);
    for (int i = 0; i < 2; ++i)
        target->CountDownSpying();
    EXPECT_EQ(target->spiedByMask, 0x6);
    target->CountDownSpying();
    EXPECT_EQ(target->spiedByMask, 0);
    EXPECT_EQ(target->notSpiedByMask, 0xFFFF);
    EXPECT_EQ(target->GetWorldPlayer(0)->spiedByMask, 0) << "the world players follow";

    // Spying again after the first has ended shows that 0 means no time limit, not immediate
    // expiry.
    SpyOnPlayer(*spy, *target, 1, 0);
    for (int i = 0; i < 50; ++i)
        target->CountDownSpying();
    EXPECT_EQ(target->spiedByMask, 0x6) << "a countdown of 0 is never counted down";
}

} // namespace
} // namespace playertest
