// Platoons in the running game: the local player's ground units on the sample level formed into
// a platoon by command 332, which takes the race's first platoon template and the sample data's
// default platoon script, and then moves as one body when it is sent to a tile.
#include "app/torvane/program_active_world.h"
#include "objects/active/active_services.h"
#include "objects/commands/command.h"
#include "objects/commands/command_numbers.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "tests/tools/sample_game_fixture.h"
#include "units/platoon/platoon.h"
#include "units/unit.h"
#include "world/game/game_step.h"
#include "world/missions/missions.h"
#include "world/tiles/cell_lists.h"
#include "world/world.h"
#include "world/world_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sample_platoon_test {
namespace {

class SamplePlatoonTest : public sampletest::SampleGameTest {
protected:
    void BindClasses() override
    {
        ProgramContext().Bind<CActiveWorld>(&activeWorld);
        BindObjectClassServices();
    }
    CProgramActiveWorld activeWorld;
};

TEST_F(SamplePlatoonTest, GroundUnitsFormAPlatoonThatMovesInFormation)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    CWorldPlayer* local = GetPlayerSlot(0)->GetWorldPlayer(0);
    ASSERT_NE(local, nullptr);
    CObjectRefArray units;
    ForEachLiveInRect(world->rect, [&](CGameObject& object) {
        auto* unit = dynamic_cast<CUnit*>(&object);
        if (unit != nullptr && unit->GetOwner() == local && !unit->IsAirUnit())
            units.Add(unit);
    });
    ASSERT_GE(units.GetCount(), 2);

    auto* form = new CCommand(CommandNumber::FormPlatoon);
    CObjectRefArray* list = &units;
    local->QueueOrder(form, &list);
    form->Release();
    GameStep(0);

    CObjectRefArray* platoons = *local->GetPlatoonList();
    ASSERT_NE(platoons, nullptr);
    ASSERT_EQ(platoons->GetCount(), 1);
    auto* platoon = dynamic_cast<CPlatoon*>((*platoons)[0]);
    ASSERT_NE(platoon, nullptr);
    platoon->AddRef();
    EXPECT_EQ(platoon->GetMemberCount(), units.GetCount());
    EXPECT_EQ(std::string(platoon->GetTemplateRecord()->GetName()), "Platoon");
    EXPECT_EQ(platoon->GetNumber(), 0);
    ASSERT_NE(platoon->GetScript(), nullptr) << "the default platoon script";
    EXPECT_NE(platoon->GetGroupFlags() & GroupFlag::KeepFormation, 0u) << "set by the script's start command";

    // Sent 12 tiles on, the leader goes and every member keeps its place around it.
    CUnit* leader = platoon->GetLeader();
    const int x = leader->GetTileX() + 12;
    const int y = leader->GetTileY();
    auto* move = new CCommand(CommandNumber::Move);
    move->m_bytes[0] = uint8_t(x);
    move->m_bytes[1] = uint8_t(y);
    platoon->ReceiveCommand(move);
    move->Release();
    int tick = 0;
    for (; tick < 4000; ++tick) {
        GameStep(0);
        bool placed = true;
        for (int i = 0; i < platoon->GetMemberCount(); ++i)
            placed = placed && !platoon->GetMember(i)->IsInMotion() &&
                     (platoon->GetMemberEntry(i)->flags & MemberFlag::InPlace) != 0;
        if (placed && platoon->GetGroupPosition()[0] == x)
            break;
    }
    EXPECT_LT(tick, 4000);
    EXPECT_GT(tick, 12) << "the members drove there";
    EXPECT_EQ(platoon->GetTarget()[0], x);
    EXPECT_LE(std::abs(platoon->GetLeader()->GetTileX() - x), 1);
    for (int i = 1; i < platoon->GetMemberCount(); ++i)
        EXPECT_TRUE(platoon->IsMemberInPlace(i)) << "member " << i;
    platoon->Release();
}

// A group order as the interface gives it for a box-selected group clicked onto a far tile: one
// move order with the keep-formation mode becomes one order per unit, each to the target moved by
// the unit's own offset from the group's reference unit.
TEST_F(SamplePlatoonTest, GroupMoveOrderKeepsTheGroupsShape)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    CWorldPlayer* local = GetPlayerSlot(0)->GetWorldPlayer(0);
    CObjectRefArray units;
    std::vector<std::pair<int, int>> start;
    ForEachLiveInRect(world->rect, [&](CGameObject& object) {
        auto* unit = dynamic_cast<CUnit*>(&object);
        if (unit != nullptr && unit->GetOwner() == local && !unit->IsAirUnit()) {
            units.Add(unit);
            start.push_back({unit->GetTileX(), unit->GetTileY()});
        }
    });
    ASSERT_GE(units.GetCount(), 2);
    auto* move = new CCommand(CommandNumber::Move);
    move->m_bytes[0] = uint8_t(start[0].first + 20);
    move->m_bytes[1] = uint8_t(start[0].second + 10);
    move->m_parameter = 1; // keep formation, the interface's default
    CObjectRefArray* list = &units;
    local->QueueOrder(move, &list);
    move->Release();
    GameStep(0);
    auto target = [&](int i) {
        const SUnitMotion& m = static_cast<CUnit*>(units[i])->Motion();
        return std::pair<int, int>{m.targetTileX, m.targetTileY};
    };
    for (int i = 1; i < units.GetCount(); ++i) {
        EXPECT_EQ(target(i).first - target(0).first, start[size_t(i)].first - start[0].first) << "unit " << i;
        EXPECT_EQ(target(i).second - target(0).second, start[size_t(i)].second - start[0].second) << "unit " << i;
    }
    EXPECT_NE(target(0), start[0]) << "the group was sent away";
}

} // namespace
} // namespace sample_platoon_test
