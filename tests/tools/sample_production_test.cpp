// Unit production of the sample race, played through the game's own step: the race's limit tables
// hold back the orders of a production index beyond its limit, and a finished gun tank waits for
// the delivery lifter at its player's landing zone.
#include "app/torvane/program_active_world.h"
#include "objects/active/active_services.h"
#include "objects/designs/unit_design.h"
#include "objects/system/object_services.h"
#include "players/player.h"
#include "players/production/production_values.h"
#include "players/production/ready_unit.h"
#include "players/world/world_player.h"
#include "tests/tools/sample_game_fixture.h"
#include "weapons/weapon_object_services.h"
#include "world/game/game_step.h"
#include "world/game/world_slots.h"
#include "world/missions/missions.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sample_production_test {
namespace {

class SampleProductionTest : public sampletest::SampleGameTest {
protected:
    void BindClasses() override
    {
        ProgramContext().Bind<CActiveWorld>(&activeWorld);
        BindWeaponClassServices();
    }
    CProgramActiveWorld activeWorld;
};

TEST_F(SampleProductionTest, TankOrdersStayWithinTheRaceLimitsAndComeThroughTheLandingZone)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CPlayer* player = GetPlayerSlot(1);
    ASSERT_NE(player, nullptr);
    CWorldPlayer* owner = player->GetWorldPlayer(0);
    ASSERT_NE(owner, nullptr);
    // The race's tables: ground fighters (index 0), aircraft (1) and service units (2).
    EXPECT_EQ(player->GetUnitsFactoryMax(0), 3);
    EXPECT_EQ(player->GetUnitsReadyMax(0), 6);
    EXPECT_EQ(player->GetUnitsFactoryMax(1), 2);
    EXPECT_EQ(player->GetUnitsReadyMax(2), 4);

    const int32_t tank = ObjectServices::FindRecordByName("GunTank");
    ASSERT_NE(tank, -1);
    EXPECT_EQ(ProductionIndexOf(tank), 0);
    CUnitDesign design;
    design.templateRef = tank;
    const int32_t id = player->RegisterDesign(design);
    ASSERT_NE(id, -1);
    player->money = 1000000;
    for (int i = 0; i < 5; ++i)
        player->EnqueueDesign(id, owner);

    // Orders start every sixth tick: the five requests give three orders, no more.
    int mostBusy = 0;
    for (int tick = 0; tick < 60; ++tick) {
        GameStep(0);
        if (player->unitsFactoryBusy.GetCount() > 0)
            mostBusy = std::max(mostBusy, int(player->unitsFactoryBusy[0]));
    }
    EXPECT_EQ(player->productionOrders.size(), 3u);
    EXPECT_EQ(mostBusy, 3);

    // The first finished tank waits for the delivery lifter at the landing zone; the lifter comes
    // from 18 tiles out at 256 / 6 of a tile a tick, so any wait for a shorter way in is shorter
    // than its whole flight.
    int ticks = 0;
    for (; ticks < 3000 && player->readyUnits.empty(); ++ticks)
        GameStep(0);
    ASSERT_FALSE(player->readyUnits.empty()) << "no tank finished in " << ticks << " ticks";
    const SReadyUnit& ready = player->readyUnits.front();
    EXPECT_EQ(ready.kindFlags, 1);
    EXPECT_EQ(ready.mode, SReadyUnit::kGateTransporter);
    EXPECT_EQ(ready.factoryIndex, 0);
    EXPECT_EQ(ready.size, 1);
    EXPECT_LE(ready.delay, 4608 / (256 / 6));
}

} // namespace
} // namespace sample_production_test
