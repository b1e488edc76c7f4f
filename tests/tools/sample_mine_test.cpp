// The mine of the sample level: the second player's mine east of the first start goes off under
// the first player's scout when the scout drives onto its tile through the game's own step; the
// scout's destruction plays its spawn sequence.
#include "app/torvane/program_active_world.h"
#include "buildings/building_services.h"
#include "objects/active/active_services.h"
#include "objects/commands/command.h"
#include "objects/parameters/parameter_files.h"
#include "objects/system/object_services.h"
#include "scene/mesh/mesh_cache.h"
#include "script/modules/file_system_module_files.h"
#include "script/modules/script_module_files.h"
#include "script/modules/script_module_map.h"
#include "script/script_runtime.h"
#include "tests/tools/sample_game_fixture.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "weapons/mine.h"
#include "weapons/weapon_object_services.h"
#include "world/game/game_services.h"
#include "world/game/game_step.h"
#include "world/game/world_slots.h"
#include "world/missions/missions.h"
#include "world/services/object_model_services.h"
#include "world/world.h"
#include "world/world_list.h"

#include <gtest/gtest.h>

#include <string>

namespace sample_mine_test {
namespace {

// The same pair serves as the tile for the mine lookup and as the first two bytes of the move
// command, so both values have to fit in a byte.
constexpr int kMineX = 39;
constexpr int kMineY = 33;

class SampleMineTest : public sampletest::SampleGameTest {
protected:
    void BindClasses() override
    {
        // The context receives the address of the fixture's own member, so the fixture must
        // outlive every lookup of the active world.
        ProgramContext().Bind<CActiveWorld>(&activeWorld);
        BindWeaponClassServices();
    }
    CProgramActiveWorld activeWorld;
};

// Visits every live object in the world's rectangle without stopping early, so the last match
// wins, and null means none matched. The cast comes first, so the template name and owner are read
// only from units. No reference is added for the caller.
CUnit* FindUnit(CWorld& world, const char* templateName, int player)
{
    CUnit* found = nullptr;
    ForEachLiveInRect(world.rect, [&](CGameObject& object) {
        auto* unit = dynamic_cast<CUnit*>(&object);
        if (unit != nullptr && std::string(object.GetTemplateRecord()->GetName()) == templateName &&
            ActiveServices::Get().GetPlayerNumber(object.GetOwner()) == player)
            found = unit;
    });
    return found;
}

TEST_F(SampleMineTest, AScoutDrivingOntoTheEnemyMineIsDestroyed)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    CMine* mine = FindMineOnTile(kMineX, kMineY, 0);
    ASSERT_NE(mine, nullptr) << "the level lays its mine";
    EXPECT_EQ(ActiveServices::Get().GetPlayerNumber(mine->GetOwner()), 1);
    CUnit* scout = FindUnit(*world, "ScoutRover", 0);
    ASSERT_NE(scout, nullptr);
    // The test's own reference keeps the scout readable after its destruction, because its flags
    // and tile are still queried after the loop.
    scout->AddRef();
    // After the first periodic pass only the second player's side sees its mine.
    for (int tick = 0; tick < 21; ++tick)
        GameStep(0);
    EXPECT_FALSE(mine->IsSeenBy(ActiveServices::Get().GetPlayerBit(scout->GetOwner())));
    // Gives back the reference that came with the lookup. The pointer is not used after this,
    // which is why the final check searches the tile again.
    mine->Release();

    CCommand* move = new CCommand(CommandNumber::Move);
    move->m_bytes[0] = kMineX;
    move->m_bytes[1] = kMineY;
    scout->ReceiveCommand(move);
    move->Release();
    bool sequenceStarted = false;
    int tick = 0;
    // The bound turns a scout that never arrives into a failed expectation instead of an endless
    // loop. The counter lives outside the loop so that the failure message can print it.
    for (; tick < 3000 && scout->HasFlags(ObjectFlag::Alive); ++tick) {
        GameStep(0);
        // Latched after every step, since a sequence seen in one step may be gone from the list by
        // the time the loop ends.
        sequenceStarted = sequenceStarted || world->spawnSequences.GetCount() > 0;
    }
    EXPECT_FALSE(scout->HasFlags(ObjectFlag::Alive))
        << "after " << tick << " ticks the scout stands at " << scout->GetTileX() << ", " << scout->GetTileY();
    EXPECT_EQ(FindMineOnTile(kMineX, kMineY, 0), nullptr) << "the mine went off";
    EXPECT_TRUE(sequenceStarted) << "the scout's destruction plays its spawn sequence";
    scout->Release();
}

} // namespace
} // namespace sample_mine_test
