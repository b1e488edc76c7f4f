// The train of the sample level, played through the game's own step: its engine starts when the
// world starts, pulls its two wagons east along the railroad, leaves the map at the east edge and
// comes back from the west edge.
#include "objects_special/train.h"
#include "tests/tools/sample_game_fixture.h"
#include "world/game/game_step.h"
#include "world/game/world_slots.h"
#include "world/missions/missions.h"
#include "world/world_list.h"
#include "world/world.h"

#include <gtest/gtest.h>

#include <string>

namespace sample_train_test {
namespace {

// Follows the train through its car states, with the engine found once and then watched while it
// is off the map.
class SampleTrainTest : public sampletest::SampleGameTest {
protected:
    // The class id is checked before the unchecked cast. The name is needed as well, because the
    // wagons are CTrain objects too.
    static CTrain* FindEngine(CWorld& world)
    {
        CTrain* found = nullptr;
        ForEachLiveInRect(world.rect, [&](CGameObject& object) {
            if (IsKind(object.GetClassId(), CTrain::kClassId) &&
                std::string(object.GetTemplateRecord()->GetName()) == "Locomotive")
                found = static_cast<CTrain*>(&object);
        });
        return found;
    }
    // Returns the steps taken, 0 if the state already holds. The limit is tested first, so with a
    // limit of 400 a result of 399 means reached and 400 means given up; callers therefore compare
    // with less than.
    static int StepUntil(CTrain* car, int state, int limit)
    {
        int tick = 0;
        for (; tick < limit && car->GetState() != state; ++tick)
            GameStep(0);
        return tick;
    }
};

TEST_F(SampleTrainTest, TheTrainCirculatesAcrossTheMap)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    // The counted pointer keeps the engine valid while it is not placed in the world.
    TRefPtr<CTrain> engine(FindEngine(*world));
    ASSERT_TRUE(engine) << "the level puts a train on its railroad";
    EXPECT_EQ(engine->GetState(), CTrain::kRunning) << "it starts when its world starts";
    EXPECT_EQ(engine->GetMode(), CTrain::kModeCirculate);
    ASSERT_NE(engine->GetLowNeighbour(), nullptr);
    // The wagons form a chain through their low neighbours, so the first link must be checked
    // before the second is followed.
    CTrain* last = engine->GetLowNeighbour()->GetLowNeighbour();
    ASSERT_NE(last, nullptr) << "two wagons are coupled behind it";
    EXPECT_EQ(last->GetState(), CTrain::kPulled);

    const int startX = engine->GetPosition().x;
    for (int i = 0; i < 100; ++i)
        GameStep(0);
    EXPECT_GT(engine->GetPosition().x, startX);

    // Leaving must be awaited first: the engine is already running, so a wait for that state would
    // end at once.
    EXPECT_LT(StepUntil(engine.Get(), CTrain::kLeftMap, 4000), 4000) << "it leaves at the east edge";
    EXPECT_FALSE(engine->HasFlags(ObjectFlag::Placed));
    EXPECT_LT(StepUntil(engine.Get(), CTrain::kRunning, 400), 400) << "and comes back";
    ASSERT_TRUE(engine->HasFlags(ObjectFlag::Placed));
    // Measured from the world's left border: with a border at 8, tile 15 gives 7 and passes.
    EXPECT_LT(engine->GetPosition().TileX() - world->rect.left, 10) << "from the west edge";
    EXPECT_EQ(last->GetState(), CTrain::kPulled);
}

} // namespace
} // namespace sample_train_test
