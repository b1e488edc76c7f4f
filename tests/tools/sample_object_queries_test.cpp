// What the program's cursor, selection and view-jump queries answer for the objects of the sample
// level: every building its own kind, the supply center its destination as the assembly point,
// and units neither; a silo's strike range, a carrier unit's packed building and a lifter's marks.
#include "buildings/building.h"
#include "interface/cursor/game_object_queries.h"
#include "objects/system/object_creation.h"
#include "objects/system/object_services.h"
#include "tests/tools/sample_game_fixture.h"
#include "players/player.h"
#include "units/lifter/lifter_unit.h"
#include "units/linked_unit.h"
#include "world/game/game_record.h"
#include "world/game/world_slots.h"
#include "world/missions/missions.h"
#include "world/tiles/cell_lists.h"
#include "world/world.h"

#include <gtest/gtest.h>

#include <vector>

namespace sample_object_queries_test {
namespace {

class SampleObjectQueriesTest : public sampletest::SampleGameTest {
protected:
    // The queries object is a member of the fixture, so its three interfaces are unbound before
    // the base class tears the game down; otherwise the context would keep pointers into a
    // destroyed fixture.
    void TearDown() override
    {
        ProgramContext().Bind<ICursorObjectQueries>(nullptr);
        ProgramContext().Bind<ISelectionObjectQueries>(nullptr);
        ProgramContext().Bind<IViewJumpQueries>(nullptr);
        sampletest::SampleGameTest::TearDown();
    }
    CGameObjectQueries queries;
};

TEST_F(SampleObjectQueriesTest, BuildingsAnswerTheirKindAndTheirAssemblyPoint)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    queries.BindIn(ProgramContext());
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    int buildings = 0, units = 0, centers = 0;
    // A failed ASSERT inside this lambda leaves only the current visit; the remaining objects are
    // still checked and the totals below are still compared.
    ForEachLiveInRect(world->rect, [&](CGameObject& object) {
        CBuilding* building = CBuilding::From(&object);
        SViewPoint point;
        // Everything that is not a building must answer -1 as its kind and give no assembly point.
        // Units are counted on the way, to prove that this branch met some.
        if (building == nullptr) {
            EXPECT_EQ(CursorObjectQueries().BuildingKind(object), -1);
            EXPECT_FALSE(ViewJumpQueries().AssemblyPoint(object, &point));
            units += IsKind(object.GetClassId(), ClassId::Unit);
            return;
        }
        ++buildings;
        EXPECT_EQ(CursorObjectQueries().BuildingKind(object), building->GetKind());
        EXPECT_EQ(CursorObjectQueries().SuperWeaponRange(object), 0) << "no silo stands on the level";
        EXPECT_EQ(SelectionObjectQueries().PartStandIn(object), nullptr) << "no two-part building either";
        if (building->GetKind() == eBuildingSupplyCenter) {
            ++centers;
            SMapPosition destination;
            // The building's own destination is the reference value; its z is compared with the
            // view point's level.
            building->GetDestination(&destination);
            ASSERT_TRUE(ViewJumpQueries().AssemblyPoint(object, &point));
            EXPECT_EQ(point.x, destination.x);
            EXPECT_EQ(point.y, destination.y);
            EXPECT_EQ(point.level, destination.z);
        }
    });
    // The expectations above run once per visited object, so an empty level would pass them all.
    // These lower bounds make sure that both branches were exercised.
    EXPECT_GT(buildings, 3);
    EXPECT_GT(units, 3);
    EXPECT_EQ(centers, 1);
}

TEST_F(SampleObjectQueriesTest, ASiloAnswersItsStrikeRangeAndACarrierUnitItsPackedBuilding)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    queries.BindIn(ProgramContext());
    CPlayer* player = GetPlayerSlot(0);
    ASSERT_NE(player, nullptr);
    CWorldPlayer* owner = player->GetWorldPlayer(0);
    std::vector<CGameObject*> made;
    // Returns null for an unknown name or a failed creation and leaves the check to the caller,
    // because gtest's ASSERT macros cannot be used in a function that returns a value. Each
    // created object is remembered for the release at the end.
    auto make = [&](const char* name) -> CGameObject* {
        const int32_t ref = ObjectServices::FindRecordByName(name);
        CGameObject* object = ref == -1 ? nullptr : CreateObjectFromTemplate(ref, owner, 1);
        if (object != nullptr)
            made.push_back(object);
        return object;
    };
    CGameObject* silo = make("Silo");
    ASSERT_NE(silo, nullptr) << "the sample data has a silo";
    ASSERT_EQ(CBuilding::From(silo)->GetKind(), eBuildingSilo);
    EXPECT_EQ(CursorObjectQueries().SuperWeaponRange(*silo), CBuilding::From(silo)->GetStrikeRange());
    // Equality alone would also hold if both sides were zero, so the range must be positive too.
    EXPECT_GT(CursorObjectQueries().SuperWeaponRange(*silo), 0);

    // A cast of null gives null, so a missing record and an object of the wrong class both stop at
    // the next assertion.
    auto* carrier = dynamic_cast<CLinkedUnit*>(make("FieldRadarPacked"));
    ASSERT_NE(carrier, nullptr) << "the sample data has a packed field radar";
    // The carried object has to exist before the query is compared, or the equality below could
    // hold between two nulls.
    carrier->CreateCarried();
    ASSERT_NE(carrier->GetCarriedObject(), nullptr);
    EXPECT_EQ(SelectionObjectQueries().CarriedObject(*carrier), carrier->GetCarriedObject());
    EXPECT_EQ(SelectionObjectQueries().CarriedObject(*silo), nullptr);
    for (CGameObject* object : made)
        object->Release();
}

// The level's lifter answers its two marks as its target points once they are set; objects of
// other classes have none.
TEST_F(SampleObjectQueriesTest, ALifterAnswersItsMarksAsTargetPoints)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    queries.BindIn(ProgramContext());
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    CLifterUnit* lifter = nullptr;
    // Keeps the last lifter visited, and checks on the same pass that every other object refuses
    // target point 0.
    ForEachLiveInRect(world->rect, [&](CGameObject& object) {
        SViewPoint point;
        if (auto* found = dynamic_cast<CLifterUnit*>(&object))
            lifter = found;
        else
            EXPECT_FALSE(ViewJumpQueries().TargetPoint(object, 0, &point));
    });
    ASSERT_NE(lifter, nullptr) << "the sample level has a lifter";
    SViewPoint point;
    for (int index : {0, 1})
        EXPECT_FALSE(ViewJumpQueries().TargetPoint(*lifter, index, &point)) << "no mark set yet";
    // The offsets differ, so with equal left and top edges a swap of x and y would show: edges at
    // 0 give the tile 5, 6.
    const int x = world->rect.left + 5, y = world->rect.top + 6;
    // Only the second mark is set, which is index 1. Index 0 must go on failing, so the two marks
    // are shown to be independent, and index 2 lies past the last mark.
    lifter->SetSecondMark(x, y, 0);
    EXPECT_FALSE(ViewJumpQueries().TargetPoint(*lifter, 0, &point));
    ASSERT_TRUE(ViewJumpQueries().TargetPoint(*lifter, 1, &point));
    EXPECT_EQ(point.x, x);
    EXPECT_EQ(point.y, y);
    EXPECT_EQ(point.level, 0);
    EXPECT_FALSE(ViewJumpQueries().TargetPoint(*lifter, 2, &point));
    // After clearing, index 1 must fail again, as it did before the mark was set.
    lifter->ClearSecondMark();
    EXPECT_FALSE(ViewJumpQueries().TargetPoint(*lifter, 1, &point));
}

} // namespace
} // namespace sample_object_queries_test
