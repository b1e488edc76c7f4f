// Mining and supply on the sample level, played through the game's own step: the second player's
// extractor finds the resource field and pays its player in batches; its supply center stands as
// a supply center and the supply carrier beside it is listed with its player and tells the
// center through its script that it is free.
#include "app/torvane/program_active_world.h"
#include "buildings/building.h"
#include "objects/active/active_services.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "tests/tools/sample_game_fixture.h"
#include "units/supply/supply_carrier.h"
#include "weapons/weapon_object_services.h"
#include "world/game/game_step.h"
#include "world/game/world_slots.h"
#include "world/missions/missions.h"
#include "world/world_list.h"
#include "world/tiles/cell_lists.h"
#include "world/missions/missions.h"
#include "world/world.h"

#include <gtest/gtest.h>

#include <string>

namespace sample_supply_test {
namespace {

class SampleSupplyTest : public sampletest::SampleGameTest {
protected:
    void BindClasses() override
    {
        ActiveServices::Set(&activeWorld);
        BindWeaponClassServices();
    }
    template <class T>
    static T* Find(CWorld& world, const char* templateName, int playerNumber)
    {
        T* found = nullptr;
        ForEachLiveInRect(world.rect, [&](CGameObject& object) {
            auto* typed = dynamic_cast<T*>(&object);
            if (typed != nullptr && std::string(object.GetTemplateRecord()->GetName()) == templateName &&
                ActiveServices::Get().GetPlayerNumber(object.GetOwner()) == playerNumber)
                found = typed;
        });
        return found;
    }
    CProgramActiveWorld activeWorld;
};

TEST_F(SampleSupplyTest, TheExtractorEarnsMoneyFromTheResourceField)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    CBuilding* mine = Find<CBuilding>(*world, "Extractor", 1);
    ASSERT_NE(mine, nullptr) << "the level puts up the second player's extractor";
    EXPECT_EQ(mine->GetKind(), eBuildingMine);
    EXPECT_EQ(mine->GetBuildingState(), BuildingState::MineWorking) << "it found the field";
    EXPECT_GT(mine->GetMoneyLeft(), 0);
    CPlayer* player = GetPlayerSlot(1);
    ASSERT_NE(player, nullptr);
    CWorldPlayer* owner = player->GetWorldPlayer(0);
    const int32_t before = player->money;
    const int32_t workPeriod = mine->GetTemplateValue(BuildingValue::WorkPeriod);
    const int32_t deliveryTime = mine->GetTemplateValue(BuildingValue::DeliveryTime);
    for (int tick = 0; tick < workPeriod + deliveryTime + 30; ++tick)
        GameStep(0);
    EXPECT_EQ(mine->Data().working, 1) << "powered by the plant beside it";
    EXPECT_GE(player->money - before, 250) << "a whole batch paid";
    EXPECT_EQ(owner->statistics.words[1], player->money - before) << "counted as mining income";
}

TEST_F(SampleSupplyTest, TheSupplyCarrierIsListedAndFreeForItsPlayersSupplyCenter)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    CBuilding* center = Find<CBuilding>(*world, "SupplyCenter", 1);
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(center->GetKind(), eBuildingSupplyCenter);
    auto* carrier = Find<CSupplyCarrier>(*world, "SupplyCarrier", 1);
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(carrier->FindNearestSupplyCenter(), center);
    for (int tick = 0; tick < 60; ++tick)
        GameStep(0);
    CObjectRefArray** carriers = center->GetOwner()->GetClass700101UnitList();
    ASSERT_NE(*carriers, nullptr);
    EXPECT_GE((*carriers)->IndexOf(carrier), 0) << "listed with its owner's supply carriers";
    EXPECT_EQ(carrier->AskScript(center), 1) << "its script answers that it is free";
}

} // namespace
} // namespace sample_supply_test
