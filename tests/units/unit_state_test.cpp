// The state record of a unit made again elsewhere: the ordered extra pairs of its design, the
// running values it keeps and gives back, and the players' saved-unit buffers that hold it.

#include "tests/units/repairer/repairer_fixture.h"

#include <algorithm>
#include <random>
#include <vector>

#include "objects/lines/object_lines.h"
#include "platform/x86/guest_handles.h"
#include "players/builtins/saved_units.h"
#include "players/player_object_services.h"
#include "players/saved_unit_buffer.h"
#include "units/minelayer/minelayer.h"
#include "units/unit_services.h"
#include "units/unit_state.h"

#include <gtest/gtest.h>

namespace unit_state_test {
namespace {

using namespace repairertest;

// Carries the running values of one unit over to another of the same template. FillStateRecord
// reads a unit into an SUnitState and RestoreState applies it to the second unit; WriteValues and
// ReadValues turn the record into a flat array and back, and the players' saved-unit buffers hold
// the values in such an array. SetUp adds the two templates that the tests place their units from.
constexpr int32_t kTankRef = 0x90000;
constexpr int32_t kLayerRef = 0x90001;

class UnitStateTest : public SidesTest {
protected:
    void SetUp() override
    {
        SidesTest::SetUp();
        // The damage threshold of the tank: the restore with damage 51 further down exceeds it by
        // one.
        UnitRecord(kTankRef, "Tank", ClassId::Unit, 0).numbers[LineValue::DisableLimit] = 50;
        UnitRecord(kLayerRef, "Layer", CMineLayer::kClassId, 0);
    }
};

TEST_F(UnitStateTest, PairsAreInsertedInOrderBeforeTheirEquals)
{
    // The fixed seed gives the same sequence on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        CPairArray pairs;
        std::vector<int> firsts;
        for (int i = 0; i < 30; ++i) {
            // Thirty pairs share ten possible first values, so equal ones are certain to occur.
            const int first = int(random() % 10);
            InsertDesignPair(pairs, SDesignPair{first, i});
            firsts.push_back(first);
        }
        ASSERT_EQ(pairs.GetCount(), 30);
        for (int32_t i = 1; i < pairs.GetCount(); ++i) {
            EXPECT_LE(pairs[i - 1].first, pairs[i].first);
            // The second value is the insertion index, so it must fall within a run of equals:
            // adding {4, 2} and later {4, 9} leaves {4, 9} in front.
            if (pairs[i - 1].first == pairs[i].first) {
                EXPECT_GT(pairs[i - 1].second, pairs[i].second) << "a new pair goes before its equals";
            }
        }
    }
}

TEST_F(UnitStateTest, ValuesKeepTheirPlacesInTheFourteen)
{
    SUnitState state;
    // Each field gets its place in the array plus one, so two swapped fields show up at once. The
    // rounds follow the six single values: rounds[0] is 7 and lands at index 6.
    state.hitPoints = 1;
    state.damage = 2;
    state.experiencePoints = 3;
    state.experienceLevel = 4;
    state.shield = 5;
    state.minesLeft = 6;
    for (int i = 0; i < SUnitState::kRoundEntries; ++i)
        state.rounds[i] = 7 + i;
    int32_t values[SUnitState::kValueCount] = {};
    state.WriteValues(values);
    for (int i = 0; i < SUnitState::kValueCount; ++i)
        EXPECT_EQ(values[i], i + 1);
    SUnitState back;
    // WriteValues has been checked above, so a difference after this second trip points to
    // ReadValues.
    back.ReadValues(values);
    int32_t again[SUnitState::kValueCount] = {};
    back.WriteValues(again);
    EXPECT_TRUE(std::equal(std::begin(values), std::end(values), std::begin(again)));

    const uint8_t a[16] = {1, 2, 3};
    uint8_t b[16] = {1, 2, 3};
    EXPECT_EQ(SameKey16(a, b), 1);
    // Only the last byte differs, so a comparison that stopped short of sixteen bytes would still
    // answer 1.
    b[15] = 1;
    EXPECT_EQ(SameKey16(a, b), 0);
}

TEST_F(UnitStateTest, AUnitMadeAgainTakesBackItsRunningValues)
{
    CUnit* tank = Place<CUnit>(kTankRef, own, 10, 10);
    tank->SetHitPoints(60);
    tank->SetExperiencePoints(17);
    SUnitState record;
    FillStateRecord(*tank, record);
    EXPECT_EQ(record.design.templateRef, kTankRef);
    EXPECT_EQ(record.hitPoints, 60);
    EXPECT_EQ(record.experiencePoints, 17);
    EXPECT_EQ(record.experienceLevel, tank->GetStoredExperienceLevel());
    EXPECT_EQ(record.minesLeft, 0);
    for (int32_t rounds : record.rounds)
        EXPECT_EQ(rounds, 0) << "no weapon, no rounds";

    CUnit* copy = Place<CUnit>(kTankRef, own, 20, 20);
    RestoreState(*copy, record);
    EXPECT_EQ(copy->GetHitPoints(), 60);
    EXPECT_EQ(copy->GetExperiencePoints(), 17);
    EXPECT_EQ(copy->GetStoredExperienceLevel(), tank->GetStoredExperienceLevel());
    EXPECT_FALSE(copy->HasFlags(ObjectFlag::Disabled)) << "damage 0 changes nothing";

    EXPECT_EQ(copy->GetDisableCounter(), 0);

    // Only the damage changes; the other values stay as the tank gave them. 51 is above the limit
    // of 50, so this restore disables the copy where the first one did not.
    record.damage = 51;
    RestoreState(*copy, record);
    EXPECT_TRUE(copy->HasFlags(ObjectFlag::Disabled)) << "damage above the threshold disables";
    EXPECT_EQ(copy->GetDisableCounter(), 51) << "the counter goes over, to decay as after a hit";
    SUnitState again;
    FillStateRecord(*copy, again);
    EXPECT_EQ(again.damage, 51) << "and is kept by the next record";
    record.damage = 0;
    // Damage 0 means there is nothing to restore, not that the counter is set to 0. A unit that
    // already has a counter keeps it.
    RestoreState(*copy, record);
    EXPECT_EQ(copy->GetDisableCounter(), 51) << "a record without damage leaves the counter";

    CMineLayer* layer = Place<CMineLayer>(kLayerRef, own, 30, 30);
    layer->SetMineCount(4);
    SUnitState mines;
    FillStateRecord(*layer, mines);
    EXPECT_EQ(mines.minesLeft, 4);
    CMineLayer* other = Place<CMineLayer>(kLayerRef, own, 32, 30);
    RestoreState(*other, mines);
    EXPECT_EQ(other->GetMinesLeft(), 4);
}

TEST_F(UnitStateTest, SavedUnitBuffersKeepTheRecordTheUnitsFill)
{
    CGuestHandles handles;
    BindUnitServices(&handles);
    CUnit* tank = Place<CUnit>(kTankRef, own, 10, 10);
    tank->SetHitPoints(70);
    tank->SetExperiencePoints(9);
    SaveUnit(*players[0], 5, tank);
    // Guards the index below, which would otherwise read from an empty list.
    ASSERT_EQ(players[0]->savedUnits.size(), 1u);
    // This refers into the player's buffer and is read again by the restore, so the buffer must
    // not change in between.
    const SSavedUnit& saved = players[0]->savedUnits[0].units.at(0);
    EXPECT_EQ(saved.design.templateRef, kTankRef);
    // The array follows the order of the record: hit points, damage, experience points.
    EXPECT_EQ(saved.state[0], 70);
    EXPECT_EQ(saved.state[1], 0) << "the damage counter";
    EXPECT_EQ(saved.state[2], 9);
    CUnit* copy = Place<CUnit>(kTankRef, own, 20, 20);
    ASSERT_TRUE(PlayerObjectServices::Get().RestoreUnitRecord(copy, saved.design, saved.state));
    EXPECT_EQ(copy->GetHitPoints(), 70);
    // The binding points at the local handles, so it must be cleared before they are destroyed at
    // the end of the test.
    BindUnitServices(nullptr);
}

} // namespace
} // namespace unit_state_test
