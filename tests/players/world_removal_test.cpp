// The removal of a world as each player runs it: alliances end everywhere, the successor world
// player is chosen, transporters and delayed actions pass to it or are given up, and finished
// units of the removed world are dropped with what they held.

#include "tests/players/players_fixture.h"

#include "players/production/delayed_action.h"
#include "players/production/ready_unit.h"
#include "world/missions/mission_manager.h"
#include "world/world.h"

#include <gtest/gtest.h>

namespace playertest {
namespace {

class WorldRemovalTest : public PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        for (int slot = 0; slot < 4; ++slot)
            worlds[slot] = EnterWorld(slot, slot * 64, 0, 64, 64);
        for (int i = 0; i < 4; ++i)
            players[i] = EnterPlayer(i);
        MissionManager().State().availableWorlds = kAllWorldsAvailable;
    }
    void TearDown() override
    {
        MissionManager().State().availableWorlds = kAllWorldsAvailable;
        PlayersTest::TearDown();
    }
    static uint16_t Bit(int i) { return uint16_t(1u << i); }
    // Every player runs the removal of the world, as the world layer does.
    void RemoveForAll(int slot)
    {
        for (CPlayer* player : players)
            player->OnWorldRemoved(worlds[slot], 0);
    }
    CActive* Transporter(CWorldPlayer* owner)
    {
        CActive* object = MakeObject(owner);
        object->AddRef(); // the player's reference
        return object;
    }

    CWorld* worlds[4] = {};
    CPlayer* players[4] = {};
};

TEST_F(WorldRemovalTest, EveryAllianceEndsWhateverWorldIsRemoved)
{
    players[0]->FormAlliance(Bit(1));
    players[2]->FormAlliance(Bit(3));
    players[1]->MakeNeutral(Bit(2));
    ASSERT_EQ(players[0]->allyMask, Bit(1));
    ASSERT_EQ(players[3]->allyMask, Bit(2));
    // A mission world closes while the others go on: the alliances of the main world end too.
    RemoveForAll(2);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(players[i]->allyMask, 0);
        EXPECT_EQ(players[i]->enemyMask, uint16_t(~Bit(i)));
        EXPECT_EQ(players[i]->GetWorldPlayer(2), nullptr);
        EXPECT_NE(players[i]->GetWorldPlayer(0), nullptr);
    }
}

TEST_F(WorldRemovalTest, TheSuccessorIsTheFirstShownWorldUnlessALaterOneIsTheMainBase)
{
    struct Case {
        const char* name;
        uint32_t shown;
        int mainBase; // world whose world player has role 2, -1 none
        int successor;
    };
    const Case cases[] = {
        {"first in world order", 0xF, -1, 1},
        {"a later main base wins", 0xF, 3, 3},
        {"a hidden main base does not", 0x7, 3, 1},
        {"only shown worlds count", 0x9, -1, 3},
        {"none left", 0x1, -1, -1},
    };
    int slot = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MissionManager().State().availableWorlds = c.shown;
        // A fresh player for each case, with world players in all four worlds.
        CPlayer& p = *EnterPlayer(slot++);
        if (c.mainBase >= 0)
            p.GetWorldPlayer(c.mainBase)->worldRole = 2;
        CWorldPlayer* removed = p.GetWorldPlayer(0);
        CActive* carrier = Transporter(removed);
        carrier->SetFlagBits(0x80 | 0x04);
        p.worldTransporter = carrier;
        SDelayedPlayerAction step;
        step.kind = SDelayedPlayerAction::kWorldTransporterStep;
        step.worldIndex = 0;
        step.countdown = 50;
        p.delayedActions.push_back(step);

        p.OnWorldRemoved(worlds[0], 0);
        if (c.successor < 0) {
            EXPECT_EQ(p.worldTransporter, nullptr);
            EXPECT_TRUE(p.delayedActions.empty());
            continue;
        }
        ASSERT_EQ(p.worldTransporter, carrier);
        EXPECT_EQ(carrier->GetOwner(), p.GetWorldPlayer(c.successor));
        EXPECT_FALSE(carrier->HasFlags(0x80));
        EXPECT_FALSE(carrier->HasFlags(0x04));
        ASSERT_EQ(p.delayedActions.size(), 1u);
        EXPECT_EQ(p.delayedActions[0].worldIndex, c.successor);
    }
}

TEST_F(WorldRemovalTest, WithoutASuccessorTheWorldsTransportersAndArrivalsAreGivenUp)
{
    MissionManager().State().availableWorlds = 0x1;
    CPlayer& p = *players[0];
    CWorldPlayer* removed = p.GetWorldPlayer(0);
    p.unitTransporter = Transporter(removed);
    CActive* elsewhere = Transporter(p.GetWorldPlayer(1));
    p.worldTransporter = elsewhere;
    CActive* arriving = MakeObject(removed);
    SDelayedPlayerAction arrival;
    arrival.kind = SDelayedPlayerAction::kUnitArrives;
    arrival.worldIndex = 0;
    arrival.object = TRefPtr<CGameObject>(arriving);
    p.delayedActions.push_back(arrival);
    SDelayedPlayerAction release;
    release.kind = SDelayedPlayerAction::kReleaseUnitTransporter;
    p.delayedActions.push_back(release);
    SDelayedPlayerAction slots;
    slots.kind = SDelayedPlayerAction::kReleaseUnitSlots;
    slots.amount = 1;
    p.delayedActions.push_back(slots);

    p.OnWorldRemoved(worlds[0], 0);
    EXPECT_EQ(p.unitTransporter, nullptr);
    // A transporter of another world is only told.
    EXPECT_EQ(p.worldTransporter, elsewhere);
    EXPECT_FALSE(arriving->HasFlags(ObjectFlag::Alive));
    // The arrival and the release of the gone transporter go; the slot release stays.
    ASSERT_EQ(p.delayedActions.size(), 1u);
    EXPECT_EQ(p.delayedActions[0].kind, SDelayedPlayerAction::kReleaseUnitSlots);
}

TEST_F(WorldRemovalTest, FinishedUnitsOfTheWorldGiveBackTheirSlotAndLimitWeight)
{
    MissionManager().State().availableWorlds = 0x1;
    CPlayer& p = *players[0];
    p.EnableCivilUnitsLimit(1);
    p.SetCivilUnitsLimit(1000);
    CWorldPlayer* removed = p.GetWorldPlayer(0);
    ASSERT_NE(removed->ReserveCivilUnits(300), 0);
    ASSERT_EQ(p.civilUnitsLimit.count, 300);
    for (int world : {0, 1}) {
        SReadyUnit unit;
        unit.design.price = 300;
        unit.worldIndex = world;
        unit.gateClaimed = 1;
        p.readyUnits.push_back(unit);
    }
    p.unitTransportersBusy = 2;

    p.OnWorldRemoved(worlds[0], 0);
    ASSERT_EQ(p.readyUnits.size(), 1u);
    EXPECT_EQ(p.readyUnits[0].worldIndex, 1);
    EXPECT_EQ(p.unitTransportersBusy, 1);
    EXPECT_EQ(p.civilUnitsLimit.count, 0);
}

TEST_F(WorldRemovalTest, RemovingAllWorldsHandsNothingOver)
{
    CPlayer& p = *players[0];
    CActive* carrier = Transporter(p.GetWorldPlayer(0));
    p.worldTransporter = carrier;
    players[0]->FormAlliance(Bit(1));
    p.OnWorldRemoved(worlds[0], 1);
    // The transporter stays as it is until the game ends; alliances end all the same.
    EXPECT_EQ(p.worldTransporter, carrier);
    EXPECT_EQ(p.allyMask, 0);
    EXPECT_EQ(p.GetWorldPlayer(0), nullptr);
}

} // namespace
} // namespace playertest
