// The sample level played with every service the program binds at start-up: the computer player
// orders its combat units, pays for them, has them delivered, forms a team of them and sends it
// against the first player's base.
#include "ai/ai_player.h"
#include "ai/ai_services.h"
#include "ai/forces/ai_team.h"
#include "app/torvane/program_active_world.h"
#include "objects/active/active_services.h"
#include "objects/system/object_services.h"
#include "players/mission/world_mission.h"
#include "players/player.h"
#include "players/production/ready_unit.h"
#include "players/world/world_player.h"
#include "tests/tools/sample_game_fixture.h"
#include "units/aircraft/air_strike_objects.h"
#include "weapons/projectiles/projectile_services.h"
#include "weapons/weapon_object_services.h"
#include "world/game/game_step.h"
#include "world/game/world_slots.h"
#include "world/missions/missions.h"
#include "world/world.h"
#include "world/world_list.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class SampleComputerAttackTest : public sampletest::SampleGameTest {
protected:
    void BindClasses() override
    {
        BindMissionScripts(true);
        ProgramContext().Bind<CActiveWorld>(&activeWorld);
        BindWeaponClassServices();
        BindProjectileServices();
        BindAirStrikeObjects();
    }
    void BindMore() override
    {
        SampleGameTest::BindMore();
        BindComputerPlayers(true);
    }
    void TearDown() override
    {
        SampleGameTest::TearDown();
        BindComputerPlayers(false);
        BindMissionScripts(false);
    }
    static CAIPlayer* ComputerOf(int player)
    {
        CPlayer* p = GetPlayerSlot(player);
        return p != nullptr ? AIPlayerOf(p->GetWorldPlayer(0)) : nullptr;
    }
    CProgramActiveWorld activeWorld;
};

// The whole way of a tank the computer player orders: requested for a combat slot, ordered at
// its landing zone, paid from its mining income, brought in through the landing zone by a
// delivery lifter, taken into its pools, then sent in a team that drives across the map to a
// building of the first player's base and fires on it.
TEST_F(SampleComputerAttackTest, ProducedTanksFormATeamThatAttacksTheFirstPlayersBase)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CPlayer* second = GetPlayerSlot(1);
    ASSERT_NE(second, nullptr);
    CWorldPlayer* computer = second->GetWorldPlayer(0);
    std::set<CGameObject*> startUnits;
    CObjectRefArray** units = computer->GetUnitList();
    for (int32_t i = -1; NextLiveObject(units, &i);)
        startUnits.insert((**units)[i]);
    std::set<CGameObject*> firstBuildings;
    CObjectRefArray** buildings = GetPlayerSlot(0)->GetWorldPlayer(0)->GetBuildingList();
    for (int32_t i = -1; NextLiveObject(buildings, &i);)
        firstBuildings.insert((**buildings)[i]);

    int arrived = -1;
    CGameObject* produced = nullptr;
    CAITeam* team = nullptr;
    CGameObject* target = nullptr;
    bool producedInTeam = false;
    int tick = 0;
    for (; tick < 8000 && target == nullptr; ++tick) {
        GameStep(0);
        if (produced == nullptr)
            for (int32_t i = -1; NextLiveObject(units, &i);)
                if (startUnits.count((**units)[i]) == 0) {
                    produced = (**units)[i];
                    arrived = tick;
                }
        CAIPlayer* ai = ComputerOf(1);
        ASSERT_NE(ai, nullptr);
        for (const SAITeamEntry& entry : ai->teamLists[0]) {
            CAITeam* t = entry.team;
            if (t == nullptr || firstBuildings.count(t->target) == 0)
                continue;
            for (const SAIMember& m : t->members) {
                producedInTeam = producedInTeam || startUnits.count(m.unit) == 0;
                const int distance = AIUnit::OctagonalDistance(AIUnit::TileX(m.unit) - AIUnit::TileX(t->target),
                                                               AIUnit::TileY(m.unit) - AIUnit::TileY(t->target));
                if (distance <= 8 && AIUnit::WeaponTarget(m.unit) == t->target) {
                    team = t;
                    target = t->target;
                }
            }
        }
    }
    ASSERT_NE(produced, nullptr) << "no ordered unit arrived; finished units waiting: " << second->readyUnits.size();
    EXPECT_STREQ(produced->GetTemplateRecord()->GetName(), "GunTank");
    EXPECT_LT(arrived, 2400) << "the first tank came through the landing zone";
    EXPECT_TRUE(second->readyUnits.empty()) << "finished units do not pile up waiting for delivery";
    EXPECT_EQ(ComputerOf(1)->enemyPlayer, 0);
    ASSERT_NE(target, nullptr) << "no team of the computer player reached a building of the first player";
    EXPECT_TRUE(producedInTeam) << "the produced tanks go into the teams";
    EXPECT_NE(team->stateFlags & AITeamState::Engaged, 0u);

    // Standing before the building, the team's cannons wear it down.
    target->AddRef();
    const int hitPoints = target->GetHitPoints();
    for (int i = 0; i < 1000 && target->GetHitPoints() == hitPoints && target->HasFlags(ObjectFlag::Alive); ++i)
        GameStep(0);
    EXPECT_TRUE(target->GetHitPoints() < hitPoints || !target->HasFlags(ObjectFlag::Alive))
        << target->GetTemplateRecord()->GetName() << " reached after " << tick << " ticks";
    target->Release();
}

} // namespace
