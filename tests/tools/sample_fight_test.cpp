// Fights on the sample level through the game's own step: the first player's gun tank, sent
// near the second player's base and ordered to attack its power plant, fires until the plant is
// destroyed; ordered from afar, it drives up to the plant first; left to themselves, the two
// players' gun tanks seek each other out and fight.
#include "app/torvane/program_active_world.h"
#include "buildings/building.h"
#include "buildings/building_services.h"
#include "core/io/files/file_system.h"
#include "objects/active/active_services.h"
#include "objects/commands/command.h"
#include "objects/parameters/parameter_files.h"
#include "objects/system/object_services.h"
#include "objects_special/object_class_services.h"
#include "scene/mesh/mesh_cache.h"
#include "script/modules/file_system_module_files.h"
#include "script/modules/script_module_files.h"
#include "script/modules/script_module_map.h"
#include "script/script_runtime.h"
#include "tests/tools/sample_game_fixture.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "weapons/weapon.h"
#include "weapons/weapon_services.h"
#include "world/game/game_services.h"
#include "world/game/game_step.h"
#include "world/game/world_slots.h"
#include "world/missions/missions.h"
#include "world/services/object_model_services.h"
#include "world/tiles/cell_lists.h"
#include "world/world.h"
#include "world/world_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace sample_fight_test {
namespace {

// The world as the program binds it: units with their scripts, buildings and weapons.
class SampleFightTest : public sampletest::SampleGameTest {
protected:
    void BindClasses() override
    {
        ProgramContext().Bind<CActiveWorld>(&activeWorld);
        BindObjectClassServices();
    }
    CProgramActiveWorld activeWorld;
};

// The live object of a template owned by a player number, or null.
template <class T>
T* Find(CWorld& world, const char* templateName, int player)
{
    T* found = nullptr;
    ForEachLiveInRect(world.rect, [&](CGameObject& object) {
        T* typed = dynamic_cast<T*>(&object);
        if (typed != nullptr && object.GetTemplateRecord() != nullptr &&
            std::string(object.GetTemplateRecord()->GetName()) == templateName &&
            ActiveServices::Get().GetPlayerNumber(object.GetOwner()) == player)
            found = typed;
    });
    return found;
}

TEST_F(SampleFightTest, AGunTankOrderedToAttackDestroysAnEnemyBuilding)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    CUnit* tank = Find<CUnit>(*world, "GunTank", 0);
    ASSERT_NE(tank, nullptr);
    auto* cannon = dynamic_cast<CWeapon*>(tank->GetMountedObject(0, 0));
    ASSERT_NE(cannon, nullptr) << "the gun tank carries its cannon";
    CBuilding* plant = Find<CBuilding>(*world, "PowerPlant", 1);
    ASSERT_NE(plant, nullptr);
    // The defender's tank holds fire, so that it neither shoots nor comes out to fight.
    CUnit* defender = Find<CUnit>(*world, "GunTank", 1);
    ASSERT_NE(defender, nullptr);
    dynamic_cast<CWeapon*>(defender->GetMountedObject(0, 0))->SetFireMode(0);
    tank->AddRef();
    plant->AddRef();

    // Drive to a tile a few tiles short of the enemy's power plant.
    CCommand* move = new CCommand(CommandNumber::Move);
    move->m_bytes[0] = 89;
    move->m_bytes[1] = 86;
    tank->ReceiveCommand(move);
    move->Release();
    int tick = 0;
    for (; tick < 6000 && (std::abs(tank->GetTileX() - 89) > 2 || std::abs(tank->GetTileY() - 86) > 2); ++tick)
        GameStep(0);
    ASSERT_LE(std::abs(tank->GetTileX() - 89), 2) << "the tank arrived after " << tick << " ticks";

    CCommand* attack = new CCommand(CommandNumber::Attack);
    attack->SetTarget(plant);
    tank->ReceiveCommand(attack);
    attack->Release();
    GameStep(0);
    EXPECT_EQ(cannon->GetTarget(), plant);
    const int hitPoints = plant->GetHitPoints();
    int shots = 0;
    int rounds = cannon->GetRoundCount();
    CGameObject* attacker = nullptr;
    for (tick = 0; tick < 6000 && plant->HasFlags(ObjectFlag::Alive); ++tick) {
        GameStep(0);
        shots += cannon->GetRoundCount() < rounds ? 1 : 0;
        rounds = cannon->GetRoundCount();
        if (plant->HasFlags(ObjectFlag::Alive) && plant->GetLastAttacker() != nullptr)
            attacker = plant->GetLastAttacker();
    }
    EXPECT_EQ(attacker, tank) << "a hit building knows who fired at it";
    EXPECT_GT(shots, 0);
    EXPECT_LT(plant->GetHitPoints(), hitPoints);
    EXPECT_FALSE(plant->HasFlags(ObjectFlag::Alive)) << "the power plant was destroyed after " << shots << " shots";
    plant->Release();
    tank->Release();
}

// The first player's gun tower fires on the ground where it is ordered to (nothing else draws its
// fire there), and on an object of its own side it is ordered to attack.
TEST_F(SampleFightTest, AnArmedBuildingOrderedToAttackFires)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    CBuilding* tower = Find<CBuilding>(*world, "GunTower", 0);
    ASSERT_NE(tower, nullptr);
    auto* cannon = dynamic_cast<CWeapon*>(tower->GetMountedObject(0, 0));
    ASSERT_NE(cannon, nullptr) << "the tower carries its cannon";
    int32_t table[CBuilding::kClickOrderEntries];
    EXPECT_EQ(tower->GetClickOrders(table), CBuilding::kAttackPointer) << "the pointer offers the attack";
    auto shotsWithin = [&](int ticks) {
        int shots = 0;
        int rounds = cannon->GetRoundCount();
        for (int tick = 0; tick < ticks; ++tick) {
            GameStep(0);
            shots += cannon->GetRoundCount() < rounds ? 1 : 0;
            rounds = cannon->GetRoundCount();
        }
        return shots;
    };
    EXPECT_EQ(shotsWithin(100), 0) << "nothing to fire at";
    // South of the tower: its cannon turns round from its rest toward the north.
    const int x = tower->GetTileX(), y = tower->GetTileY() + 6;
    CCommand* attackPoint = new CCommand(CommandNumber::AttackOnPoint);
    attackPoint->m_bytes[0] = uint8_t(x);
    attackPoint->m_bytes[1] = uint8_t(y);
    attackPoint->m_bytes[2] = 0;
    tower->ReceiveCommand(attackPoint);
    attackPoint->Release();
    EXPECT_TRUE(cannon->HasPointTarget());
    EXPECT_EQ(shotsWithin(200), 1) << "one salvo on the ground ordered";

    CUnit* scout = Find<CUnit>(*world, "ScoutRover", 0);
    ASSERT_NE(scout, nullptr);
    scout->AddRef();
    ASSERT_NE(scout->PlaceOnTile(x, y, 0, 0, 1, 1), 0);
    const int hitPoints = scout->GetHitPoints();
    EXPECT_EQ(shotsWithin(100), 0) << "its own unit draws no fire";
    CCommand* attack = new CCommand(CommandNumber::Attack);
    attack->SetTarget(scout);
    tower->ReceiveCommand(attack);
    attack->Release();
    EXPECT_EQ(cannon->GetTarget(), scout);
    for (int tick = 0; tick < 300 && scout->GetHitPoints() == hitPoints; ++tick)
        GameStep(0);
    EXPECT_LT(scout->GetHitPoints(), hitPoints) << "hit where it stands";
    scout->Release();
}

// Ordered to attack a building far beyond its cannon's reach, the tank drives up to it by itself
// and fires once the building is in reach.
TEST_F(SampleFightTest, AGunTankOrderedToAttackAFarBuildingDrivesUpToIt)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    CUnit* tank = Find<CUnit>(*world, "GunTank", 0);
    ASSERT_NE(tank, nullptr);
    CBuilding* plant = Find<CBuilding>(*world, "PowerPlant", 1);
    ASSERT_NE(plant, nullptr);
    dynamic_cast<CWeapon*>(Find<CUnit>(*world, "GunTank", 1)->GetMountedObject(0, 0))->SetFireMode(0);
    tank->AddRef();
    plant->AddRef();
    auto distance = [&] {
        return std::max(std::abs(tank->GetTileX() - plant->GetTileX()), std::abs(tank->GetTileY() - plant->GetTileY()));
    };
    ASSERT_GT(distance(), 30);

    CCommand* attack = new CCommand(CommandNumber::Attack);
    attack->SetTarget(plant);
    tank->ReceiveCommand(attack);
    attack->Release();
    const int hitPoints = plant->GetHitPoints();
    int tick = 0;
    for (; tick < 6000 && plant->GetHitPoints() == hitPoints && tank->HasFlags(ObjectFlag::Alive); ++tick)
        GameStep(0);
    EXPECT_TRUE(tank->HasFlags(ObjectFlag::Alive));
    EXPECT_LE(distance(), 6) << "the tank came within reach, after " << tick << " ticks";
    EXPECT_LT(plant->GetHitPoints(), hitPoints) << "and hit the building";
    plant->Release();
    tank->Release();
}

TEST_F(SampleFightTest, GunTanksThatFindEachOtherFightWithoutOrders)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    CUnit* tank = Find<CUnit>(*world, "GunTank", 0);
    CUnit* defender = Find<CUnit>(*world, "GunTank", 1);
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(defender, nullptr);
    tank->AddRef();
    defender->AddRef();
    auto* cannon = dynamic_cast<CWeapon*>(tank->GetMountedObject(0, 0));
    ASSERT_NE(cannon, nullptr);
    EXPECT_EQ(cannon->GetFireMode(), 1) << "the unit script lets the weapons fire at will";

    // Sent to the edge of the enemy base, the tank comes into the sight of the defender's
    // tank, which lies beyond the cannons' reach: the idle units close in and fight.
    CCommand* move = new CCommand(CommandNumber::Move);
    move->m_bytes[0] = 89;
    move->m_bytes[1] = 86;
    tank->ReceiveCommand(move);
    move->Release();
    const int hitPoints = tank->GetHitPoints();
    const int defenderHitPoints = defender->GetHitPoints();
    bool tankShot = false;
    bool defenderShot = false;
    for (int tick = 0; tick < 4000 && !(tankShot && defenderShot); ++tick) {
        GameStep(0);
        tankShot |= defender->GetHitPoints() < defenderHitPoints || !defender->HasFlags(ObjectFlag::Alive);
        defenderShot |= tank->GetHitPoints() < hitPoints || !tank->HasFlags(ObjectFlag::Alive);
    }
    EXPECT_TRUE(tankShot) << "the attacker's cannon hit the defender";
    EXPECT_TRUE(defenderShot) << "the defender's cannon hit the attacker";
    defender->Release();
    tank->Release();
}

} // namespace
} // namespace sample_fight_test
