// The service units on the sample level, played through the game's own step: the first
// player's repairer, sent to repair the damaged gun tank beside it, restores it with its arm
// through its script; the first player's minelayer, told to mine a line, drives along it and lays
// its mines, and a refill of its weapons fills its stock again; both run the default scripts of
// their classes; the first player's lifter picks up the scout rover and puts it down elsewhere
// through its default script; a unit the computer player has brought in by air comes under a
// delivery lifter that flies to the place with it and, its errand over, out of the world again.
#include "app/torvane/program_active_world.h"
#include "objects/active/active_services.h"
#include "objects/commands/command.h"
#include "objects_special/object_class_services.h"
#include "tests/tools/sample_game_fixture.h"
#include "objects/designs/unit_design.h"
#include "objects/system/object_services.h"
#include "players/player.h"
#include "units/lifter/delivery_lifter.h"
#include "units/lifter/lifter_unit.h"
#include "units/minelayer/minelayer.h"
#include "units/repairer/repairer.h"
#include "units/repairer/repairer_tool.h"
#include "weapons/mine.h"
#include "weapons/weapon.h"
#include "world/game/game_step.h"
#include "world/game/world_slots.h"
#include "world/missions/missions.h"
#include "world/world_list.h"
#include "world/tiles/cell_lists.h"
#include "world/world.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace sample_service_units_test {
namespace {

class SampleServiceUnitsTest : public sampletest::SampleGameTest {
protected:
    void BindClasses() override
    {
        ProgramContext().Bind<CActiveWorld>(&activeWorld);
        BindObjectClassServices();
    }
    template <class T>
    static T* Find(CWorld& world, const char* templateName, int player)
    {
        T* found = nullptr;
        ForEachLiveInRect(world.rect, [&](CGameObject& object) {
            auto* typed = dynamic_cast<T*>(&object);
            if (typed != nullptr && object.GetTemplateRecord() != nullptr &&
                std::string(object.GetTemplateRecord()->GetName()) == templateName &&
                ActiveServices::Get().GetPlayerNumber(object.GetOwner()) == player)
                found = typed;
        });
        return found;
    }
    CProgramActiveWorld activeWorld;
};

TEST_F(SampleServiceUnitsTest, TheRepairerRestoresTheDamagedGunTankBesideIt)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    auto* repairer = Find<CRepairer>(*world, "Repairer", 0);
    ASSERT_NE(repairer, nullptr) << "the level's repairer with its arm is a repairer";
    ASSERT_NE(repairer->GetTool(), nullptr);
    EXPECT_NE(repairer->GetTool()->CanRepairUnits(), 0);
    ASSERT_NE(repairer->GetScript(), nullptr) << "it runs the repairers' default script";
    CUnit* tank = Find<CUnit>(*world, "GunTank", 0);
    ASSERT_NE(tank, nullptr);
    // The tank holds fire, so that no enemy it sees draws it away from the repairer.
    auto* cannon = dynamic_cast<CWeapon*>(tank->GetMountedObject(0, 0));
    ASSERT_NE(cannon, nullptr);
    cannon->SetFireMode(0);
    const int maximum = tank->GetMaxHitPoints();
    tank->SetHitPoints(maximum / 2);
    EXPECT_EQ(repairer->IsCommandAvailable(15), 1);

    CCommand* repair = new CCommand(15);
    repair->SetTarget(tank);
    repairer->ReceiveCommand(repair);
    repair->Release();
    bool repairing = false;
    int tick = 0;
    for (; tick < 2000 && tank->GetHitPoints() < maximum; ++tick) {
        GameStep(0);
        repairing = repairing || repairer->IsRepairing() != 0;
    }
    EXPECT_TRUE(repairing);
    EXPECT_EQ(tank->GetHitPoints(), maximum) << "after " << tick << " ticks";
    for (int rest = 0; rest < 200 && repairer->GetState() != 0; ++rest)
        GameStep(0);
    EXPECT_EQ(repairer->GetState(), 0) << "the arm is back and the repairer idle";
}

TEST_F(SampleServiceUnitsTest, TheMinelayerMinesALineItIsSentTo)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    auto* layer = Find<CMineLayer>(*world, "Minelayer", 0);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->GetScript(), nullptr) << "it runs the minelayers' default script";
    const int32_t stock = layer->GetMinesLeft();
    ASSERT_GT(stock, 0);

    CCommand* line = new CCommand(38);
    const uint8_t tiles[6] = {30, 28, 0, 27, 28, 0};
    for (int i = 0; i < 6; ++i)
        line->m_bytes[i] = tiles[i];
    layer->ReceiveCommand(line);
    line->Release();
    EXPECT_EQ(layer->GetPlanMode(), MinePlan::TileList);
    for (int tick = 0; tick < 3000 && layer->GetPlanMode() != MinePlan::None; ++tick)
        GameStep(0);
    EXPECT_EQ(layer->GetPlanMode(), MinePlan::None) << "the line is done";
    int laid = 0;
    for (int x = 27; x <= 30; ++x) {
        CMine* mine = FindMineOnTileOf(x, 28, 0, ActiveServices::Get().GetPlayerBit(layer->GetOwner()));
        if (mine != nullptr) {
            ++laid;
            mine->Release();
        }
    }
    EXPECT_EQ(laid, 4) << "one mine on each tile of the line";
    EXPECT_EQ(layer->GetMinesLeft(), stock - 4);
    // A refill of its weapons fills its stock again, exactly to the full one.
    EXPECT_EQ(layer->ReloadWeaponMounts(), 0) << "it carries no weapon";
    EXPECT_EQ(layer->GetMinesLeft(), stock);
}

TEST_F(SampleServiceUnitsTest, TheLifterCarriesTheScoutRoverToAnotherPlace)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    auto* lifter = Find<CLifterUnit>(*world, "Lifter", 0);
    ASSERT_NE(lifter, nullptr) << "the level's lifter with its hook is a lifter";
    ASSERT_NE(lifter->GetHolder(), nullptr);
    ASSERT_NE(lifter->GetScript(), nullptr) << "it runs the lifters' default script";
    CUnit* rover = Find<CUnit>(*world, "ScoutRover", 0);
    ASSERT_NE(rover, nullptr);
    EXPECT_EQ(lifter->IsCommandAvailable(40), 1);
    EXPECT_EQ(lifter->IsCommandAvailable(42), 0) << "nothing to put down yet";

    CCommand* pickUp = new CCommand(40);
    pickUp->SetTarget(rover);
    lifter->ReceiveCommand(pickUp);
    pickUp->Release();
    int tick = 0;
    for (; tick < 3000 && (lifter->GetCarriedObject() != rover || lifter->GetState() != 0); ++tick)
        GameStep(0);
    ASSERT_EQ(lifter->GetCarriedObject(), rover) << "after " << tick << " ticks";
    EXPECT_EQ(lifter->IsCommandAvailable(42), 1);

    CCommand* putDown = new CCommand(42);
    const uint8_t place[3] = {37, 30, 0};
    for (int i = 0; i < 3; ++i)
        putDown->m_bytes[i] = place[i];
    lifter->ReceiveCommand(putDown);
    putDown->Release();
    for (tick = 0; tick < 3000 && (lifter->GetCarriedObject() != nullptr || lifter->GetState() != 0); ++tick)
        GameStep(0);
    EXPECT_EQ(lifter->GetCarriedObject(), nullptr) << "after " << tick << " ticks";
    EXPECT_TRUE(rover->HasFlags(ObjectFlag::Placed));
    EXPECT_FALSE(rover->HasFlags(LiftFlag::Carried));
    EXPECT_LE(std::abs(rover->GetTileX() - 37) + std::abs(rover->GetTileY() - 30), 8) << "near the place it was sent to";
}

TEST_F(SampleServiceUnitsTest, AUnitBroughtInByAirComesUnderADeliveryLifterWhoseErrandEndsOutsideTheWorld)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    // The computer player plays the sample race, whose gate transporter is the delivery lifter.
    CPlayer* player = GetPlayerSlot(1);
    ASSERT_NE(player, nullptr);
    CUnitDesign design;
    design.templateRef = ObjectServices::FindRecordByName("ScoutRover");
    ASSERT_GE(design.templateRef, 0);
    const int busy = player->unitTransportersBusy;
    const int place[2] = {92, 100};
    CGameObject* made = player->CreateUnitTransported(design, place[0], place[1], 0, 64, player->GetWorldPlayer(0));
    ASSERT_NE(made, nullptr) << "the race's gate transporter takes the errand";
    TRefPtr<CGameObject> rover(made);
    EXPECT_EQ(player->unitTransportersBusy, busy + 1);
    CDeliveryLifter* lifter = nullptr;
    ForEachLiveInRect(world->rect, [&](CGameObject& object) {
        if (auto* found = dynamic_cast<CDeliveryLifter*>(&object); found != nullptr && found->GetCarriedObject() == made)
            lifter = found;
    });
    ASSERT_NE(lifter, nullptr) << "a delivery lifter enters the world with the unit";
    TRefPtr<CGameObject> keep(lifter);
    ASSERT_NE(lifter->GetScript(), nullptr) << "it runs the delivery lifters' own script";
    const STilePlace entry = lifter->GetEntryTile();
    int tick = 0;
    for (; tick < 1000 && (lifter->GetTileX() != place[0] || lifter->GetTileY() != place[1]); ++tick)
        GameStep(0);
    EXPECT_EQ(lifter->GetTileX(), place[0]) << "it flies over the place, after " << tick << " ticks";
    EXPECT_EQ(lifter->GetTileY(), place[1]);
    // It comes down over the place and puts the unit down there, well before its stuck watch
    // would give the put-down up.
    for (tick = 0; tick < 4000 && lifter->GetCarriedObject() != nullptr && lifter->HasFlags(ObjectFlag::Alive); ++tick)
        GameStep(0);
    EXPECT_EQ(lifter->GetCarriedObject(), nullptr) << "the unit is put down, after " << tick << " ticks";
    EXPECT_LT(tick, CDeliveryLifter::kGiveUpTicks);
    EXPECT_TRUE(rover->HasFlags(ObjectFlag::Placed)) << "the unit stands on the map";
    EXPECT_FALSE(rover->HasFlags(LiftFlag::Carried));
    EXPECT_TRUE(rover->HasFlags(ObjectFlag::Alive));
    EXPECT_EQ(rover->GetTileX(), place[0]);
    EXPECT_EQ(rover->GetTileY(), place[1]);
    EXPECT_EQ(rover->GetOwner(), player->GetWorldPlayer(0)) << "owned by the player that made it";
    for (tick = 0; tick < 4000 && lifter->HasFlags(ObjectFlag::Alive); ++tick)
        GameStep(0);
    EXPECT_FALSE(lifter->HasFlags(ObjectFlag::Alive)) << "its errand ends, after " << tick << " ticks";
    EXPECT_EQ(lifter->GetTileX(), entry.x) << "over the tile where it entered";
    EXPECT_EQ(lifter->GetTileY(), entry.y);
    EXPECT_EQ(player->unitTransportersBusy, busy) << "the delivery slot is free again";
}

} // namespace
} // namespace sample_service_units_test
