// The aircraft of the sample level: the first player's gunship, sent to a tile through its own
// script as a click sends it, lifts off, flies there at the flight levels through the game's own
// step and lands on the tile.
#include "app/torvane/program_active_world.h"
#include "objects/active/active_services.h"
#include "objects/commands/command.h"
#include "objects/commands/command_numbers.h"
#include "tests/tools/sample_game_fixture.h"
#include "units/unit.h"
#include "weapons/weapon_object_services.h"
#include "world/game/game_step.h"
#include "world/game/world_slots.h"
#include "world/missions/missions.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

#include <gtest/gtest.h>

#include <string>

namespace sample_air_test {
namespace {

// Runs one move order from take-off to landing. The fixture binds an active world and the weapon
// classes, a search picks the gunship out of the live objects, and the test steps the game until
// the unit stands on a layer again after having left it. The loop only records the highest point
// and whether a lift-off was seen; the checks come after it, so a flight that does not end shows
// as failed expectations after 6000 steps and not as a hang.
class SampleAirTest : public sampletest::SampleGameTest {
protected:
    void BindClasses() override
    {
        ProgramContext().Bind<CActiveWorld>(&activeWorld);
        BindWeaponClassServices();
    }
    CProgramActiveWorld activeWorld;
};

CUnit* FindGunship(CWorld& world, int player)
{
    // Stays null when no gunship of the player is live; with several, the last one visited is
    // kept.
    CUnit* found = nullptr;
    ForEachLiveInRect(world.rect, [&](CGameObject& object) {
        auto* unit = dynamic_cast<CUnit*>(&object);
        if (unit != nullptr && std::string(object.GetTemplateRecord()->GetName()) == "Gunship" &&
            ActiveServices::Get().GetPlayerNumber(object.GetOwner()) == player)
            found = unit;
    });
    return found;
}

TEST_F(SampleAirTest, TheGunshipFliesToAClickedTileAndLands)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    CUnit* gunship = FindGunship(*world, 0);
    ASSERT_NE(gunship, nullptr);
    ASSERT_EQ(gunship->IsAirUnit(), 1);
    gunship->AddRef();
    const int ground = gunship->GetPosition().Height();
    constexpr int kTargetX = 36;
    constexpr int kTargetY = 40;
    // The order a left click on the ground gives (the surface layer).
    CCommand* move = new CCommand(CommandNumber::Move);
    move->m_bytes[0] = kTargetX;
    move->m_bytes[1] = kTargetY;
    move->m_bytes[2] = 0;
    gunship->ReceiveCommand(move);
    move->Release();
    int highest = ground;
    bool lifted = false;
    int tick = 0;
    for (; tick < 6000; ++tick) {
        GameStep(0);
        highest = std::max(highest, int(gunship->GetPosition().Height()));
        // A gunship that has not taken off yet also stands on its layer, so the landing test below
        // counts only once this latch is set.
        lifted = lifted || !gunship->HasFlags(UnitFlag::StandsOnLayer);
        if (lifted && gunship->HasFlags(UnitFlag::StandsOnLayer) && !gunship->IsMoving())
            break;
    }
    EXPECT_TRUE(lifted) << "it lifted off";
    EXPECT_GT(highest, ground + 64) << "it flew above the ground";
    EXPECT_EQ(gunship->GetTileX(), kTargetX) << "after " << tick << " ticks";
    EXPECT_EQ(gunship->GetTileY(), kTargetY);
    EXPECT_TRUE(gunship->HasFlags(UnitFlag::StandsOnLayer)) << "it landed";
    EXPECT_NEAR(gunship->GetPosition().Height(), gunship->GetGroundHeightAt(kTargetX, kTargetY, 0), 64);
    EXPECT_EQ(gunship->Motion().routeLevels, 0u);
    int held = 0;
    // Goes through the whole plane and not just the route, so a level left held over one tile
    // anywhere fails the test.
    for (uint16_t mask : Planes().flightMask)
        held += mask != 0 ? 1 : 0;
    EXPECT_EQ(held, 0) << "no flight level stays held";
    gunship->Release();
}

} // namespace
} // namespace sample_air_test
