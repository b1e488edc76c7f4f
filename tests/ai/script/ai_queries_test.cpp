// What other subsystems ask of the computer player: the elimination message, shown once and only
// while no end-of-game message was shown; the unit-type classes scripts give; the counts the
// design chooser reads; the presence of a player's objects around a tile.
#include "tests/ai/ai_fixture.h"

#include "players/builtins/player_script_host.h"
#include "world/tiles/tile_planes.h"

#include <gtest/gtest.h>

namespace {

using namespace aitest;

TEST_F(AITest, AnEliminationIsAnnouncedOnceAndStopsTheComputerPlayer)
{
    CPlayer* player = MakePlayer(2);
    player->SetName(u"Rival");
    CAIPlayer* ai = AI(player);
    PlayerScriptHost().ResetForNewGame();
    ai->AnnounceElimination();
    EXPECT_EQ(ai->features & AIFeature::InGame, 0u);
    const std::string shown = screen.m_text;
    EXPECT_NE(shown, "") << "the message box text";
    const uint32_t features = ai->features;
    ai->AnnounceElimination();
    EXPECT_EQ(screen.m_text, shown) << "a second elimination shows nothing";
    EXPECT_EQ(ai->features, features);

    // After the end-of-game message only the switch goes.
    CAIPlayer* other = AI(MakePlayer(3));
    PlayerScriptHost().ShowEndOfGameMessage(u"The end");
    const std::string afterEnd = screen.m_text;
    other->AnnounceElimination();
    EXPECT_EQ(other->features & AIFeature::InGame, 0u);
    EXPECT_EQ(screen.m_text, afterEnd);
    PlayerScriptHost().ResetForNewGame();
}

TEST_F(AITest, AUnitTypeKeepsTheFirstClassAScriptGivesIt)
{
    CAIPlayer* ai = AI(MakePlayer(1));
    ai->SetUnitTypeClass("Tank", 2);
    ai->SetUnitTypeClass("Tank", 4);
    ai->SetUnitTypeClass(nullptr, 1);
    ASSERT_EQ(ai->unitTypeClasses.Count(), 1);
    EXPECT_EQ(ai->unitTypeClasses[0].typeClass, 2);
}

TEST_F(AITest, TheDesignChoosersCountsAndSwitch)
{
    CAIPlayer* ai = AI(MakePlayer(1));
    const auto fill = [](CAIObjectList& pool, int n) {
        for (int i = 0; i < n; ++i)
            pool.Append(SAIObjectEntry{});
    };
    fill(ai->groundPools[1], 1);
    fill(ai->groundPools[3], 2);
    fill(ai->groundPools[6], 3);
    fill(ai->groundPools[4], 4);
    fill(ai->groundPools[7], 5);
    fill(ai->groundPools[9], 6);
    EXPECT_EQ(ai->CountPool1(), 1);
    EXPECT_EQ(ai->CountPools3And6(), 5);
    EXPECT_EQ(ai->CountPools4And7(), 9);
    EXPECT_EQ(ai->CountPool9(), 6);
    EXPECT_EQ(ai->HasFeatureBit31Clear(0), 0);
    ai->features &= ~0x80000000u;
    EXPECT_EQ(ai->HasFeatureBit31Clear(7), 1);
}

TEST_F(AITest, PresenceCountsTheCellsWithinTheRadiusOfTheTilesCell)
{
    CPlayer* player = MakePlayer(2);
    CWorldPlayer* wp = player->GetWorldPlayer(0);
    // An object of player 2 in cell (10, 10), which holds tiles 40..43.
    Planes().playerCounts[CellIndex(10, 10)][2] = 1;
    // Two cells away from the tile's cell it is counted, three cells away it is not.
    EXPECT_EQ(CountPlayerPresence(wp, 4 * 12, 4 * 12, 2), 1);
    EXPECT_EQ(CountPlayerPresence(wp, 4 * 13 + 3, 4 * 10, 2), 0);
    EXPECT_EQ(CountPlayerPresence(nullptr, 40, 40, 2), 0);
    // Cells past the grid are left out, not wrapped.
    Planes().playerCounts[CellIndex(0, 0)][2] = 3;
    EXPECT_EQ(CountPlayerPresence(wp, 0, 0, 5), 3);
    Planes().playerCounts[CellIndex(10, 10)][2] = 0;
    Planes().playerCounts[CellIndex(0, 0)][2] = 0;
}

} // namespace
