// Parts exchanged and buildings packed on the sample level, through the game's own step: the gun
// tower's cannon is re-equipped by its owner's order through the exchange equipment, which goes
// on after a saved game is loaded; the field radar packs into its mobile form and unpacks again.
#include "app/torvane/program_active_world.h"
#include "buildings/building.h"
#include "core/io/files/file_system.h"
#include "objects/active/active_services.h"
#include "objects/commands/command.h"
#include "objects/commands/command_numbers.h"
#include "objects/system/object_creation.h"
#include "objects/system/object_services.h"
#include "objects_special/equipment_exchange.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "support/temp_dir.h"
#include "tests/tools/sample_game_fixture.h"
#include "units/linked_unit.h"
#include "weapons/weapon_object_services.h"
#include "world/game/game_record.h"
#include "world/game/game_step.h"
#include "world/game/world_slots.h"
#include "world/missions/missions.h"
#include "world/save/saved_game.h"
#include "world/tiles/cell_lists.h"
#include "world/world.h"

#include <gtest/gtest.h>

#include <string>

namespace sample_exchange_test {
namespace {

class SampleExchangeTest : public sampletest::SampleGameTest {
protected:
    void BindClasses() override
    {
        ProgramContext().Bind<CActiveWorld>(&activeWorld);
        BindWeaponClassServices();
    }
    void MountMore() override { FileSystem().SetOutputPath(output.Path().string().c_str()); }

    // The first player's building or unit of the template on the map, or null.
    template <class T>
    static T* Find(const char* templateName)
    {
        T* found = nullptr;
        ForEachLiveInRect(GetWorldSlot(0)->rect, [&](CGameObject& object) {
            auto* typed = dynamic_cast<T*>(&object);
            if (typed != nullptr && object.HasFlags(ObjectFlag::Placed) &&
                std::string(object.GetTemplateRecord()->GetName()) == templateName &&
                ActiveServices::Get().GetPlayerNumber(object.GetOwner()) == 0)
                found = typed;
        });
        return found;
    }
    static std::string NameOf(CGameObject* object)
    {
        return object != nullptr && object->GetTemplateRecord() != nullptr ? object->GetTemplateRecord()->GetName()
                                                                            : "none";
    }

    CProgramActiveWorld activeWorld;
    testsupport::TempDir output;
};

TEST_F(SampleExchangeTest, TheGunTowersCannonIsExchangedInPlace)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CPlayer* player = GetPlayerSlot(0);
    ASSERT_NE(player, nullptr);
    player->money = 5000;
    CBuilding* tower = Find<CBuilding>("GunTower");
    ASSERT_NE(tower, nullptr) << "the level puts up the first player's gun tower";
    EXPECT_EQ(NameOf(tower->GetMountedObject(0, 0)), "LightCannon");
    EXPECT_TRUE(tower->HasUpgradeOptions());

    // The owner's order: a heavy cannon for slot 0 (mode 1, a new part).
    CCommand* order = new CCommand(CommandNumber::ReEquipMount);
    order->m_bytes[0] = 1;
    order->m_bytes[1] = 0;
    order->m_templateA = ObjectServices::FindRecordByName("HeavyCannon");
    order->m_templateB = -1;
    order->SetTarget(tower);
    player->GetWorldPlayer(0)->QueueOrder(order, nullptr);
    order->Release();
    for (int tick = 0; tick < 5 && tower->IsReEquipping() == 0; ++tick)
        GameStep(0);
    auto* exchange = dynamic_cast<CEquipmentExchange*>(tower->GetMountedObject(0, 0));
    ASSERT_NE(exchange, nullptr) << "the exchange stands in the slot";
    EXPECT_EQ(NameOf(exchange), "TurretExchange");
    EXPECT_EQ(NameOf(exchange->GetMountedObject(0, 0)), "LightCannon") << "it holds the old cannon";
    EXPECT_EQ(player->money, 5000 - 200) << "a cannon of the same type at half price";

    // Saved half way, the loaded game finishes the exchange.
    for (int tick = 0; tick < 20; ++tick)
        GameStep(0);
    ASSERT_EQ(SaveGame("Saves\\000007.sav", u"Exchange", 0), 1);
    ASSERT_EQ(LoadGame("Saves\\000007.sav", 0), 1);
    tower = Find<CBuilding>("GunTower");
    ASSERT_NE(tower, nullptr);
    exchange = dynamic_cast<CEquipmentExchange*>(tower->GetMountedObject(0, 0));
    ASSERT_NE(exchange, nullptr) << "the exchange comes back with the saved game";
    EXPECT_EQ(exchange->GetFirstTemplate(), ObjectServices::FindRecordByName("HeavyCannon"));
    int ticks = 0;
    for (; ticks < 1000 && tower->IsReEquipping() != 0; ++ticks)
        GameStep(0);
    EXPECT_EQ(tower->IsReEquipping(), 0) << "still exchanging after " << ticks << " ticks";
    CGameObject* cannon = tower->GetMountedObject(0, 0);
    EXPECT_EQ(NameOf(cannon), "HeavyCannon");
    ASSERT_NE(cannon, nullptr);
    EXPECT_EQ(cannon->GetCarrier(), tower);
}

TEST_F(SampleExchangeTest, TheFieldRadarPacksAndUnpacks)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CPlayer* player = GetPlayerSlot(0);
    ASSERT_NE(player, nullptr);
    CWorldPlayer* owner = player->GetWorldPlayer(0);
    constexpr int kX = 34;
    constexpr int kY = 27;

    // The packed radar, as the building's mobile form: told to unpack, it makes its radar and puts
    // it down where it stands.
    auto* packed = dynamic_cast<CLinkedUnit*>(
        CreateObjectFromTemplate(ObjectServices::FindRecordByName("FieldRadarPacked"), owner, 1));
    ASSERT_NE(packed, nullptr);
    packed->PlaceOnTile(kX, kY, 0, 0, 1, 1);
    packed->StartDeployCarried();
    packed->Release();
    CBuilding* radar = nullptr;
    for (int tick = 0; tick < 200 && radar == nullptr; ++tick) {
        GameStep(0);
        radar = Find<CBuilding>("FieldRadar");
    }
    ASSERT_NE(radar, nullptr) << "the radar stands after unpacking";
    EXPECT_EQ(radar->GetTileX(), kX);
    EXPECT_EQ(radar->GetTileY(), kY);
    EXPECT_EQ(radar->GetOwner(), owner);
    EXPECT_EQ(Find<CLinkedUnit>("FieldRadarPacked"), nullptr) << "the packed form has gone";

    // Packed again, the radar leaves the map inside its mobile form.
    radar->ConvertToMobile();
    EXPECT_EQ(Find<CBuilding>("FieldRadar"), nullptr);
    CLinkedUnit* again = Find<CLinkedUnit>("FieldRadarPacked");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetTileX(), kX);
    EXPECT_EQ(NameOf(again->GetCarriedObject()), "FieldRadar");
}

} // namespace
} // namespace sample_exchange_test
