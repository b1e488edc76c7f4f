// The gate of the sample level, played through the game's own step: ordered shut it closes its
// passage; back in its automatic mode it stays shut while nobody comes and opens when one of its
// owner's units drives up to it.
#include "app/torvane/program_active_world.h"
#include "buildings/building.h"
#include "objects/active/active_services.h"
#include "objects/commands/command.h"
#include "tests/tools/sample_game_fixture.h"
#include "units/unit.h"
#include "weapons/weapon_object_services.h"
#include "world/game/game_step.h"
#include "world/game/world_slots.h"
#include "world/missions/missions.h"
#include "world/tiles/tile_planes.h"
#include "world/world_list.h"
#include "world/world.h"

#include <gtest/gtest.h>

#include <string>

namespace sample_gate_test {
namespace {

// Tile of the gate's passage in level First. The test compares it with the gate's own passage
// point before relying on it, so moving the gate in the level fails there first.
constexpr int kPassageX = 24;
constexpr int kPassageY = 29;
constexpr uint16_t kSetGateMode = 309;

class SampleGateTest : public sampletest::SampleGameTest {
protected:
    // Replaces the base binding without calling it, so both the active world and the weapon
    // classes must be bound here.
    void BindClasses() override
    {
        ProgramContext().Bind<CActiveWorld>(&activeWorld);
        BindWeaponClassServices();
    }
    // Searches the whole world rectangle for a live object of type T with this template name whose
    // owner is player 0. Several matches leave the last one visited; none gives null.
    template <class T>
    static T* Find(CWorld& world, const char* templateName)
    {
        T* found = nullptr;
        ForEachLiveInRect(world.rect, [&](CGameObject& object) {
            auto* typed = dynamic_cast<T*>(&object);
            if (typed != nullptr && std::string(object.GetTemplateRecord()->GetName()) == templateName &&
                ActiveServices::Get().GetPlayerNumber(object.GetOwner()) == 0)
                found = typed;
        });
        return found;
    }
    // The two bytes are the command's arguments: a mode for the gate, a tile x and y for a move,
    // so coordinates above 255 would not fit. Release gives up this function's own reference once
    // the object has received the command.
    static void Order(CActive* object, uint16_t number, uint8_t b0, uint8_t b1)
    {
        CCommand* command = new CCommand(number);
        command->m_bytes[0] = b0;
        command->m_bytes[1] = b1;
        object->ReceiveCommand(command);
        command->Release();
    }
    static uint32_t PassageField() { return TileWord::Occupant(Planes().tileWord[TileIndex(kPassageX, kPassageY)], 0); }
    // Checks the state before each step, so a gate already there returns 0 without stepping. A
    // result equal to the limit can mean a timeout or arrival on the last step, so callers check
    // the state again.
    static int StepUntil(CBuilding* gate, int state, int limit)
    {
        int tick = 0;
        for (; tick < limit && gate->GetBuildingState() != state; ++tick)
            GameStep(0);
        return tick;
    }
    CProgramActiveWorld activeWorld;
};

TEST_F(SampleGateTest, TheGateOpensForItsOwnersUnit)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    CBuilding* gate = Find<CBuilding>(*world, "Gate");
    ASSERT_NE(gate, nullptr) << "the level puts up the first player's gate";
    EXPECT_EQ(gate->GetKind(), eBuildingGate);
    SMapPosition passage[4];
    ASSERT_EQ(gate->GetPassagePoints(passage, 1), 1);
    EXPECT_EQ(passage[0].x, kPassageX);
    EXPECT_EQ(passage[0].y, kPassageY);
    EXPECT_EQ(gate->GetBuildingState(), 30) << "a gate starts open";

    Order(gate, kSetGateMode, 2, 0);
    StepUntil(gate, 32, 200);
    ASSERT_EQ(gate->GetBuildingState(), 32);
    EXPECT_EQ(PassageField(), 3u) << "the closed gate blocks its passage";
    Order(gate, kSetGateMode, 0, 0);
    // These steps give automatic mode time to act; checked straight after the order, state 32
    // would prove nothing.
    for (int tick = 0; tick < 40; ++tick)
        GameStep(0);
    EXPECT_EQ(gate->GetBuildingState(), 32) << "nobody near: it stays shut";

    CUnit* scout = Find<CUnit>(*world, "ScoutRover");
    ASSERT_NE(scout, nullptr);
    // The target is tile (24, 32), in the passage's column and three rows past it.
    Order(scout, CommandNumber::Move, kPassageX, kPassageY + 3);
    const int ticks = StepUntil(gate, 30, 3000);
    EXPECT_EQ(gate->GetBuildingState(), 30)
        << "after " << ticks << " ticks the scout stands at " << scout->GetTileX() << ", " << scout->GetTileY();
    EXPECT_EQ(PassageField(), 0u);
}

} // namespace
} // namespace sample_gate_test
