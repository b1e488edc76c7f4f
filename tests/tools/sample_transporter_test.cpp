// Finished units of the sample race are flown in by its group transporter: three tanks waiting
// for delivery fill the transporter, which the second player's delivery sends to its production
// airport (the airport of the sample level, chosen when it started working); through the game's own step it flies in from
// the world's edge, sets down, hands the tanks to the building one by one, and leaves the world.
#include "app/torvane/program_active_world.h"
#include "buildings/building.h"
#include "objects/active/active_services.h"
#include "objects/system/object_services.h"
#include "players/player.h"
#include "players/production/production_values.h"
#include "players/production/ready_unit.h"
#include "players/world/world_player.h"
#include "tests/tools/sample_game_fixture.h"
#include "units/transporter/transporter.h"
#include "weapons/weapon_object_services.h"
#include "world/game/game_step.h"
#include "world/game/world_slots.h"
#include "world/missions/missions.h"
#include "world/tiles/cell_lists.h"
#include "world/world.h"
#include "world/world_list.h"

#include <gtest/gtest.h>

#include <string>

namespace sample_transporter_test {
namespace {

class SampleTransporterTest : public sampletest::SampleGameTest {
protected:
    void BindClasses() override
    {
        ProgramContext().Bind<CActiveWorld>(&activeWorld);
        BindWeaponClassServices();
    }
    template <class T>
    static T* Find(CWorld& world, const char* templateName, int playerNumber)
    {
        T* found = nullptr;
        ForEachLiveInRect(world.rect, [&](CGameObject& object) {
            auto* typed = dynamic_cast<T*>(&object);
            if (typed != nullptr && object.GetTemplateRecord() != nullptr &&
                std::string(object.GetTemplateRecord()->GetName()) == templateName &&
                ActiveServices::Get().GetPlayerNumber(object.GetOwner()) == playerNumber)
                found = typed;
        });
        return found;
    }
    static int Count(CWorld& world, const char* templateName, int playerNumber)
    {
        int count = 0;
        ForEachLiveInRect(world.rect, [&](CGameObject& object) {
            if (object.GetTemplateRecord() != nullptr &&
                std::string(object.GetTemplateRecord()->GetName()) == templateName &&
                ActiveServices::Get().GetPlayerNumber(object.GetOwner()) == playerNumber)
                ++count;
        });
        return count;
    }
    static int Listed(CWorldPlayer& owner)
    {
        int count = 0;
        for (int32_t i = -1; NextLiveObject(owner.GetUnitList(), &i);)
            ++count;
        return count;
    }
    CProgramActiveWorld activeWorld;
};

TEST_F(SampleTransporterTest, FinishedTanksAreFlownToTheProductionAirport)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    CPlayer* player = GetPlayerSlot(1);
    ASSERT_NE(player, nullptr);
    CWorldPlayer* owner = player->GetWorldPlayer(0);
    // The player's airport of the level, standing and switched on, is its production airport
    // (and its transport airport); its landing zone is its gate.
    CBuilding* airport = Find<CBuilding>(*world, "Airport", 1);
    ASSERT_NE(airport, nullptr);
    EXPECT_EQ(owner->GetTransportSlot2(), airport);
    EXPECT_EQ(owner->GetTransportSlot(), airport);
    EXPECT_EQ(owner->GetTransportSlot1(), Find<CBuilding>(*world, "LandingZone", 1));

    const int32_t tank = ObjectServices::FindRecordByName("GunTank");
    ASSERT_GE(tank, 0);
    const int tanksBefore = Count(*world, "GunTank", 1);
    EXPECT_EQ(TransportSizeOf(tank), 1) << "a tank's record holds no size: it takes one unit of room";
    const int listedBefore = Listed(*owner);
    for (int i = 0; i < 3; ++i) {
        SReadyUnit record;
        record.design.templateRef = tank;
        record.mode = SReadyUnit::kGroupTransporter;
        record.size = 4;
        record.worldIndex = 0;
        player->readyUnits.push_back(record);
    }
    GameStep(0);
    ASSERT_TRUE(player->readyUnits.empty()) << "a group of the transporter's room is sent at once";
    auto* transporter = dynamic_cast<CTransporter*>(player->unitTransporter);
    ASSERT_NE(transporter, nullptr);
    transporter->AddRef();
    EXPECT_EQ(transporter->GetRole(), CTransporter::kRoleDelivery);
    EXPECT_EQ(transporter->GetCargo().GetCount(), 3);
    EXPECT_EQ(transporter->GetState(), CTransporter::kApproach);
    EXPECT_TRUE(transporter->HasFlags(ObjectFlag::Placed)) << "it enters at the world's edge";

    bool landed = false;
    int ticks = 0;
    for (; ticks < 6000 && transporter->GetState() != CTransporter::kOffMap; ++ticks) {
        GameStep(0);
        landed = landed || transporter->GetState() == CTransporter::kUnloading;
    }
    EXPECT_TRUE(landed);
    EXPECT_EQ(transporter->GetState(), CTransporter::kOffMap) << "after " << ticks << " ticks";
    EXPECT_EQ(transporter->GetCargo().GetCount(), 0);
    EXPECT_EQ(Count(*world, "GunTank", 1), tanksBefore + 3) << "the tanks stand in the world";
    EXPECT_EQ(Listed(*owner), listedBefore + 3) << "and in their owner's unit list";
    transporter->Release();
    // The delivery is over: the player lets go of the transporter and may send the next group.
    for (int tick = 0; tick < 100; ++tick)
        GameStep(0);
    EXPECT_EQ(player->unitTransporter, nullptr);
}

} // namespace
} // namespace sample_transporter_test
