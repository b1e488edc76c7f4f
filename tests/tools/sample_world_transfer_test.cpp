// A unit flies from the main world of the sample game to a second world: with the outpost level
// opened as a mission world in world slot 1, the first player's gunship is ordered to fly there
// through its own script; it leaves the main map, arrives in the outpost near the player's start
// point there, belongs to the player's world player of that world and keeps its state.
#include "app/torvane/program_active_world.h"
#include "core/io/file_system.h"
#include "objects/active/active_services.h"
#include "objects/commands/command.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "tests/tools/sample_game_fixture.h"
#include "units/unit.h"
#include "units/unit_state.h"
#include "weapons/weapon_object_services.h"
#include "world/game/game_step.h"
#include "world/game/world_slots.h"
#include "world/missions/missions.h"
#include "world/save/level_files.h"
#include "world/world.h"
#include "world/world_list.h"

#include <gtest/gtest.h>

#include <string>

namespace sample_world_transfer_test {
namespace {

constexpr uint16_t kFlyToWorld = 9;

class SampleWorldTransferTest : public sampletest::SampleGameTest {
protected:
    void BindClasses() override
    {
        ActiveServices::Set(&activeWorld);
        BindWeaponClassServices();
    }
    CProgramActiveWorld activeWorld;
};

CUnit* FindGunship(CWorld& world, int player)
{
    CUnit* found = nullptr;
    ForEachLiveInRect(world.rect, [&](CGameObject& object) {
        auto* unit = dynamic_cast<CUnit*>(&object);
        if (unit != nullptr && std::string(object.GetTemplateRecord()->GetName()) == "Gunship" &&
            ActiveServices::Get().GetPlayerNumber(object.GetOwner()) == player)
            found = unit;
    });
    return found;
}

void ExpectSameState(const SUnitState& before, const SUnitState& after)
{
    int32_t a[SUnitState::kValueCount], b[SUnitState::kValueCount];
    before.WriteValues(a);
    after.WriteValues(b);
    for (int i = 0; i < SUnitState::kValueCount; ++i)
        EXPECT_EQ(a[i], b[i]) << "state value " << i;
    EXPECT_EQ(before.design.templateRef, after.design.templateRef);
}

TEST_F(SampleWorldTransferTest, TheGunshipFliesToTheOutpostAndArrivesWithItsState)
{
    // The game as a campaign opens it: the mission world first (world slot 1 at the plane's
    // origin), then the main world beside it. The players of the started level are kept while
    // its world is opened again in its new place.
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    for (int i = 0; i < 2; ++i)
        GetPlayerSlot(i)->keepOnWorldRemoval = 1;
    ASSERT_EQ(RemoveWorld(GetWorldSlot(0), 0), 1);
    const auto key = [](const char* file) {
        SFileInfo info;
        EXPECT_NE(FileSystem().FindFile(file, &info), nullptr);
        EXPECT_TRUE(info.hasKey);
        return info.key;
    };
    ASSERT_EQ(LoadMission(key("Levels\\Outpost.mis").bytes, nullptr, kResourcesAsStored, 1, -1), 1);
    ASSERT_EQ(LoadMission(key("Levels\\First.mis").bytes, nullptr, kResourcesAsStored, 0, -1), 1);
    AttachLocalInterface(GetPlayerSlot(0), 0);
    SetCurrentWorld(GetWorldSlot(0));
    CWorld* main = GetWorldSlot(0);
    CWorld* outpost = GetWorldSlot(1);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(outpost, nullptr);
    EXPECT_EQ(outpost->rect, (STileRect{0, 0, 64, 80}));
    EXPECT_EQ(main->rect.left, 64) << "the main world stands beside it";
    CPlayer* player = GetPlayerSlot(0);
    ASSERT_NE(player, nullptr);
    CWorldPlayer* there = player->GetWorldPlayer(1);
    ASSERT_NE(there, nullptr);

    CUnit* gunship = FindGunship(*main, 0);
    ASSERT_NE(gunship, nullptr);
    gunship->AddRef();
    // Some wear and experience, so that the state shows.
    gunship->SetHitPoints(gunship->GetMaxHitPoints() - 150);
    gunship->SetExperiencePoints(37);
    SUnitState before;
    FillStateRecord(*gunship, before);
    ASSERT_EQ(there->CanTransferToWorld(gunship, 0), 1) << "and back";

    CCommand* order = new CCommand(kFlyToWorld);
    order->m_bytes[0] = 1;
    gunship->ReceiveCommand(order);
    order->Release();
    bool left = false;
    int tick = 0;
    for (; tick < 400; ++tick) {
        GameStep(0);
        left = left || !gunship->HasFlags(ObjectFlag::Placed);
        if (left && gunship->HasFlags(ObjectFlag::Placed))
            break;
    }
    EXPECT_TRUE(left) << "it left the main map";
    ASSERT_TRUE(gunship->HasFlags(ObjectFlag::Placed)) << "it arrived within " << tick << " ticks";
    EXPECT_EQ(gunship->GetOwner(), there);
    EXPECT_TRUE(outpost->rect.Contains(gunship->GetTileX(), gunship->GetTileY()));
    EXPECT_EQ(FindGunship(*main, 0), nullptr) << "nothing of it stays behind";
    CObjectRefArray** units = there->GetUnitList();
    ASSERT_NE(*units, nullptr);
    EXPECT_GE((*units)->IndexOf(gunship), 0) << "listed with its new world player";
    SUnitState after;
    FillStateRecord(*gunship, after);
    ExpectSameState(before, after);

    // It flies on towards the arrival point (the player's start in the outpost).
    SMarkPosition arrival;
    there->GetArrivalPoint(&arrival);
    EXPECT_EQ(arrival.x, outpost->rect.left + 44);
    EXPECT_EQ(arrival.y, outpost->rect.top + 60);
    for (int i = 0; i < 3000 && !(gunship->GetTileX() == arrival.x && gunship->GetTileY() == arrival.y); ++i)
        GameStep(0);
    EXPECT_EQ(gunship->GetTileX(), arrival.x);
    EXPECT_EQ(gunship->GetTileY(), arrival.y);
    gunship->Release();
}

} // namespace
} // namespace sample_world_transfer_test
