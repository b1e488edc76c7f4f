// Order built-ins in the running game: the sample armed units' script answers fire with the same
// attack order the player gives, through the order built-in, the unit's receive-command step and
// its own attack command; and the state and building built-ins act on the sample level's objects.
#include "app/torvane/program_active_world.h"
#include "buildings/building.h"
#include "objects/active/active_services.h"
#include "objects/commands/command.h"
#include "objects_special/object_class_services.h"
#include "players/world/world_player.h"
#include "script/builtins/builtin_table.h"
#include "script/builtins/native_table.h"
#include "script/modules/script_module.h"
#include "script/script_instance.h"
#include "script/script_test_fakes.h"
#include "core/text/resource_path.h"
#include "tests/tools/sample_game_fixture.h"
#include "units/unit.h"
#include "weapons/weapon.h"
#include "world/game/game_step.h"
#include "world/missions/missions.h"
#include "world/tiles/cell_lists.h"
#include "world/world.h"
#include "world/world_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace sample_unit_orders_test {
namespace {

class SampleUnitOrdersTest : public sampletest::SampleGameTest {
protected:
    void BindClasses() override
    {
        ProgramContext().Bind<CActiveWorld>(&activeWorld);
        BindObjectClassServices();
    }
    uint32_t Word(CGameObject* object) { return scripts.Handles().HandleOf(static_cast<CRefPersistent*>(object)); }
    uint32_t Call(int index, CGameObject* receiver, std::vector<uint32_t> args = {})
    {
        std::vector<uint32_t> words{Word(receiver)};
        words.insert(words.end(), args.begin(), args.end());
        SBuiltinCall call{index, words};
        return CallBuiltin(call);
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

// The first player's gun tank, its cannon held from firing at will, drives up to the second
// player's gun tank, which fires at it. Standing idle again, the tank's script gives it the attack
// order on the one that fired, and the cannon takes that target.
TEST_F(SampleUnitOrdersTest, AnIdleGunTankFiredUponOrdersItselfToAttack)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    CUnit* tank = Find<CUnit>(*world, "GunTank", 0);
    CUnit* enemy = Find<CUnit>(*world, "GunTank", 1);
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(enemy, nullptr);
    auto* cannon = dynamic_cast<CWeapon*>(tank->GetMountedObject(0, 0));
    ASSERT_NE(cannon, nullptr);
    tank->AddRef();
    enemy->AddRef();
    cannon->SetFireMode(0);

    const int x = enemy->GetTileX() - 3;
    const int y = enemy->GetTileY() - 3;
    Call(2361, tank, {uint32_t(x), uint32_t(y), 0}); // CommandMove
    int tick = 0;
    for (; tick < 6000 && tank->GetLastAttacker() == nullptr; ++tick)
        GameStep(0);
    ASSERT_EQ(tank->GetLastAttacker(), enemy) << "fired upon after " << tick << " ticks";
    EXPECT_EQ(cannon->GetTarget(), nullptr) << "held from firing at will";

    for (tick = 0; tick < 2000 && cannon->GetTarget() != enemy && tank->HasFlags(ObjectFlag::Alive); ++tick)
        GameStep(0);
    EXPECT_EQ(cannon->GetTarget(), enemy) << "the attack order came " << tick << " ticks later";
    EXPECT_EQ(tank->GetLastAttacker(), nullptr) << "the script took the attacker";
    enemy->Release();
    tank->Release();
}

// The state and building built-ins on the sample level: a unit's world, its level, a building
// switched off and on through the order built-in shared by both script types, and damage.
TEST_F(SampleUnitOrdersTest, StateAndBuildingBuiltinsActOnTheLevelsObjects)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    CUnit* tank = Find<CUnit>(*world, "GunTank", 0);
    CBuilding* plant = Find<CBuilding>(*world, "PowerPlant", 0);
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(plant, nullptr);
    EXPECT_EQ(Call(2381, tank, {0}), 1u) << "IsInWorld 0";
    EXPECT_EQ(Call(2381, tank, {1}), 0u);

    ASSERT_NE(plant->Data().switchedOn, 0);
    Call(2263, plant, {0}); // CommandBuildingTurnOnOff, unit type
    EXPECT_EQ(plant->Data().switchedOn, 0);
    Call(2411, plant, {255}); // the same through the unit-command type: toggles
    EXPECT_NE(plant->Data().switchedOn, 0);
    Call(2252, tank, {1}); // a building command to a unit is ignored
    EXPECT_EQ(tank->GetQueue().GetCount(), 0);

    const int hitPoints = plant->GetHitPoints();
    Call(2382, plant, {50}); // DamageUnit
    EXPECT_EQ(plant->GetHitPoints(), hitPoints - hitPoints / 2);
    EXPECT_EQ(Call(2396, plant), uint32_t(plant->GetHitPoints())); // GetHP
}

// SetUnitScript by the name of a file in the sample data's unit scripts: the script the unit runs
// already keeps its instance, a script for another class of unit changes nothing, another script
// for the unit's class starts anew.
TEST_F(SampleUnitOrdersTest, SetUnitScriptSwitchesByFileName)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    CUnit* tank = Find<CUnit>(*world, "GunTank", 0);
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(tank->GetScript(), nullptr);
    CFakeGuestMemory memory;
    auto setScript = [&](const char* name) {
        std::vector<uint32_t> words{Word(tank), memory.StoreText(name)};
        SBuiltinCall call{2370, words};
        call.memory = &memory;
        CallBuiltin(call);
    };
    const char* running = nullptr;
    const char* other = nullptr;
    for (const char* name : {"ArmedGroundA", "ArmedGroundB"}) {
        uint8_t key[16];
        FindFileByResourcePath(key, 6145, nullptr, name);
        (std::equal(key, key + 16, tank->GetScript()->GetModule()->GetKey().data()) ? running : other) = name;
    }
    ASSERT_NE(running, nullptr) << "the tank runs one of the armed ground units' scripts";
    ASSERT_NE(other, nullptr);

    CScriptInstance* script = tank->GetScript();
    script->SetVariableWord(1, 4242);
    setScript(running);
    EXPECT_EQ(tank->GetScript(), script);
    EXPECT_EQ(script->GetVariableWord(1), 4242u) << "its variables stay";
    setScript("UnarmedAirA");
    setScript("NoSuchScript");
    EXPECT_EQ(tank->GetScript(), script);
    setScript(other);
    ASSERT_NE(tank->GetScript(), nullptr);
    EXPECT_NE(tank->GetScript()->GetVariableWord(1), 4242u) << "a new instance";
}

} // namespace
} // namespace sample_unit_orders_test
