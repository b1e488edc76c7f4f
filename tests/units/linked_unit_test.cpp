// The unit that carries a packed object: the unpack order and its states (to the place, placing,
// ended), a place that is taken, a stop during unpacking, and the carried object in the saved form.

#include <vector>

#include "route_fixture.h"
#include "tests/objects/object_round_trip.h"
#include "tests/support/fuzz.h"
#include "units/linked_unit.h"

namespace linked_unit_test {
namespace {

using unittest::kRover;

constexpr int32_t kPacked = 0x10010;

// The buildings' side as the tests see it: whether the place is free, and what was put down.
struct SFakePlacement : CCarriedPlacement {
    bool CanPlace(CGameObject*, int, int, int, int) override { return free; }
    void Place(CGameObject* object, int x, int y, int layer, int heading) override
    {
        placed.push_back({object, x, y, layer, heading});
    }
    struct SPlaced {
        CGameObject* object;
        int x, y, layer, heading;
    };
    bool free = true;
    std::vector<SPlaced> placed;
};

class LinkedUnitTest : public unittest::RouteTest {
protected:
    void SetUp() override
    {
        RouteTest::SetUp();
        AddUnitTemplate(kPacked, 0x01);
        m_services.records[kPacked].numbers[TemplateValue::MaxHitPoints] = 100;
        m_services.records[kPacked].numbers[LinkedUnitValue::CarriedTemplate] = -1;
        ProgramContext().Bind<CCarriedPlacement>(&placement);
    }
    void TearDown() override
    {
        ProgramContext().Bind<CCarriedPlacement>(nullptr);
        for (CGameObject* object : m_held)
            object->Release();
        RouteTest::TearDown();
    }
    // A packed unit on the tile carrying a new object (a unit of 200 hit points stands for it).
    CLinkedUnit* Packed(int x, int y, int heading)
    {
        auto* unit = new CLinkedUnit;
        EXPECT_EQ(unit->InitFromTemplate(kPacked), 1);
        m_held.push_back(unit);
        carried = unittest::NewUnit(kRover);
        carried->SetMaxHitPoints(200);
        carried->SetHitPoints(200);
        m_held.push_back(carried);
        unit->TakeCarriedAndPlace(x, y, 0, heading, carried);
        return unit;
    }
    // Runs the unit's state handler until it leaves the map or `limit` ticks pass; the states.
    std::vector<int32_t> Run(CLinkedUnit* unit, int limit)
    {
        std::vector<int32_t> states{unit->GetState()};
        for (int t = 0; t < limit && unit->HasFlags(ObjectFlag::Placed); ++t) {
            AdvanceMoveLimiters();
            unit->UpdateState();
            if (unit->GetState() != states.back())
                states.push_back(unit->GetState());
        }
        return states;
    }

    SFakePlacement placement;
    CUnit* carried = nullptr;

private:
    std::vector<CGameObject*> m_held;
};

TEST_F(LinkedUnitTest, AnUnpackingUnitPutsItsObjectDownAndGoes)
{
    CLinkedUnit* unit = Packed(8, 9, 100);
    EXPECT_EQ(unit->CountsTowardLimits(), 0);
    unit->SetHitPoints(50);
    unit->StartDeployCarried();
    EXPECT_EQ(unit->GetState(), LinkedUnitState::Unpacking);
    EXPECT_EQ(unit->IsDeployingCarried(), 1);
    const std::vector<int32_t> states = Run(unit, 60);
    EXPECT_EQ(states, (std::vector<int32_t>{LinkedUnitState::Unpacking, LinkedUnitState::Placing}));
    EXPECT_FALSE(unit->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(unit->GetCarriedObject(), nullptr);
    ASSERT_EQ(placement.placed.size(), 1u);
    const SFakePlacement::SPlaced& p = placement.placed[0];
    EXPECT_EQ(p.object, carried);
    EXPECT_EQ(p.x, 8);
    EXPECT_EQ(p.y, 9);
    EXPECT_EQ(p.heading, 64) << "the unit's heading rounded down to a quarter";
    EXPECT_EQ(carried->GetHitPoints(), 100) << "half of its 200, as the unit had half of its 100";
}

TEST_F(LinkedUnitTest, ATakenPlaceOrAStopEndsTheUnpacking)
{
    // Taken when ordered: the order is dropped and the unit stays idle.
    CLinkedUnit* refused = Packed(4, 4, 0);
    placement.free = false;
    refused->StartDeployCarried();
    EXPECT_EQ(refused->GetState(), CommandableState::Idle);
    EXPECT_EQ(refused->GetOrder().command, OrderNumber::None);
    EXPECT_FALSE(refused->HasFlags(UnitFlag::NotIdle));

    // Taken while it gets there: ended, then idle, the object still carried.
    placement.free = true;
    CLinkedUnit* late = Packed(8, 4, 0);
    late->StartDeployCarried();
    placement.free = false;
    const std::vector<int32_t> states = Run(late, 60);
    EXPECT_EQ(states.back(), CommandableState::Idle);
    EXPECT_EQ(states[states.size() - 2], LinkedUnitState::Ended);
    EXPECT_TRUE(late->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(late->GetCarriedObject(), carried);
    EXPECT_TRUE(placement.placed.empty());

    // A stop during the unpacking.
    placement.free = true;
    CLinkedUnit* stopped = Packed(12, 4, 0);
    stopped->StartDeployCarried();
    stopped->StopRoute();
    EXPECT_EQ(stopped->GetState(), LinkedUnitState::Ended);
    stopped->UpdateState();
    EXPECT_EQ(stopped->GetState(), CommandableState::Idle);
    EXPECT_TRUE(placement.placed.empty());
}

TEST_F(LinkedUnitTest, TheCarriedObjectIsSavedWithTheUnit)
{
    CLinkedUnit* unit = Packed(6, 6, 0);
    const std::vector<uint8_t> bytes = objecttest::SaveObject(unit);
    auto* loaded = dynamic_cast<CLinkedUnit*>(objecttest::LoadObject(bytes));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetCarriedObject(), nullptr);
    EXPECT_EQ(loaded->GetCarriedObject()->GetTemplateRef(), kRover);
    EXPECT_EQ(loaded->GetCarriedObject()->GetHitPoints(), 200);
    loaded->DropObjectLinks();
    loaded->Release();

    const int before = CGameObject::GetLiveObjectCount();
    int goodLoads = 0;
    testsupport::FuzzReader({bytes}, 1500, [&](const uint8_t* data, size_t size) {
        const objecttest::SRecordedLoad load = objecttest::LoadRecorded(data, size, 1);
        goodLoads += load.good;
        objecttest::ReleaseRecordedLoad(load);
        ASSERT_EQ(CGameObject::GetLiveObjectCount(), before);
    });
    EXPECT_GT(goodLoads, 0);
}

} // namespace
} // namespace linked_unit_test
