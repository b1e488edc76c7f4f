// Docking at a building: the request with and without a door, the steps toward the entry and exit
// points and their codes, taking a unit in, a transporter's unit guided out to the destination;
// the landing, delivery and exit points.
#include "objects/commands/command.h"
#include "tests/buildings/building_fixture.h"

#include <array>

namespace buildingtest::building_dock_test {
namespace {

constexpr int32_t kHall = 0x910000;
constexpr int32_t kZone = 0x920000; // landing zone

// A unit that docks: it answers whether it moves, and records where it was put, where it was
// sent, the jobs of the docks it left and the move orders it received.
class DockingUnit : public CActive {
public:
    int IsInMotion() override { return moving; }
    void PutOnMap(const SMapPosition& position, const SDirection&, int, int) override
    {
        AssignPosition(position);
        putAt = position;
    }
    void LeaveToward(CGameObject* dock, const SMapPosition& point) override
    {
        leavingFor = dock;
        toward = point;
    }
    void OnLeftDock(CGameObject*, int job) override { jobs.push_back(job); }
    int ExecuteCommand(CCommand* command) override
    {
        if (command->GetNumber() == 7)
            moves.push_back({command->m_bytes[0], command->m_bytes[1], command->m_bytes[2]});
        return 1;
    }
    void StandOn(int x, int y) { AssignPosition(SMapPosition{uint16_t(x * 256 + 128), uint16_t(y * 256 + 128), 0}); }

    int moving = 0;
    SMapPosition putAt;
    CGameObject* leavingFor = nullptr;
    SMapPosition toward;
    std::vector<int> jobs;
    std::vector<std::array<int, 3>> moves;
};

class DockTest : public BuildingTest {
protected:
    void SetUp() override
    {
        BuildingTest::SetUp();
        BuildingRecord(kHall, "Hall", eBuildingNone);
        BuildingRecord(kZone, "Zone", eBuildingLandingZone);
        Blob().slots[46] = SMapOffset{0, 256, 0};  // entry: the tile south of the building's
        Blob().slots[47] = SMapOffset{0, -512, 0}; // exit: two tiles north
    }
    void TearDown() override
    {
        for (DockingUnit* unit : units)
            unit->Release();
        units.clear();
        owner->Release();
        BuildingTest::TearDown();
    }
    DockingUnit* Unit(int x, int y)
    {
        auto* unit = new DockingUnit;
        unit->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
        unit->StandOn(x, y);
        units.push_back(unit);
        return unit;
    }
    std::vector<int> Notices()
    {
        std::vector<int> kinds;
        for (const auto& event : players.events)
            kinds.push_back(event.second);
        return kinds;
    }

    std::vector<DockingUnit*> units;
    CWorldPlayer* owner = new CWorldPlayer;
};

TEST_F(DockTest, AUnitAsksToDockWalksToTheEntryAndIsTakenIn)
{
    CBuilding* hall = Place(kHall, 20, 20);
    ASSERT_TRUE(hall->IsOn());
    DockingUnit* unit = Unit(20, 25);
    EXPECT_EQ(hall->DockStep(unit, 0, 0), 0) << "accepted at once without a door: north to the entry";
    EXPECT_EQ(hall->GetDockedUnit(), unit);
    EXPECT_EQ(hall->Data().state, 4);
    EXPECT_EQ(hall->DockStep(Unit(19, 25), 0, 0), -1) << "a second unit is refused";
    unit->StandOn(20, 21);
    unit->moving = 1;
    EXPECT_EQ(hall->DockStep(unit, 0, 0), CBuilding::kDockKeepWaiting) << "on the entry tile but still moving";
    unit->moving = 0;
    EXPECT_EQ(hall->DockStep(unit, 0, 0), -1);
    EXPECT_EQ(hall->Data().state, 7) << "inside";

    // With a door: the first request opens it and every unit waits until it is open.
    Blob().lengths[0] = 4;
    CBuilding* gate = Place(kHall, 30, 20);
    DockingUnit* first = Unit(30, 25);
    EXPECT_EQ(gate->DockStep(first, 0, 0), CBuilding::kDockWaitForBuilding);
    EXPECT_EQ(gate->Data().state, 5);
    EXPECT_EQ(gate->GetCounterByte(0), 0);
    gate->SetCounterByte(0, 2);
    EXPECT_EQ(gate->DockStep(first, 0, 0), CBuilding::kDockWaitForBuilding) << "still opening";
    gate->SetCounterByte(0, 3);
    EXPECT_EQ(gate->DockStep(first, 0, 0), 0);
    first->StandOn(30, 21);
    EXPECT_EQ(gate->DockStep(first, 0, 0), -1);
    EXPECT_EQ(gate->Data().state, 6) << "the door closes behind the unit";
    EXPECT_EQ(gate->GetCounterByte(0), 3);
    // A unit that leaves the world on its way in: the door closes, the dock is free again.
    CBuilding* shed = Place(kHall, 40, 20);
    DockingUnit* lost = Unit(40, 25);
    shed->SetCounterByte(0, 3);
    shed->Data().state = 5;
    ASSERT_EQ(shed->DockStep(lost, 0, 0), 0);
    shed->SetCounterByte(0, 1);
    shed->ForgetDockedUnit(lost);
    EXPECT_EQ(shed->GetDockedUnit(), nullptr);
    EXPECT_EQ(shed->Data().state, 6);
    EXPECT_EQ(shed->GetCounterByte(0), 3);
}

TEST_F(DockTest, AHandedOverUnitIsGuidedToTheExitAndSentToTheDestination)
{
    CBuilding* hall = Place(kHall, 20, 20);
    hall->SetDestination(SMapPosition{40, 41, 0});
    DockingUnit* unit = Unit(0, 0);
    unit->SetOwner(owner);
    hall->ReceiveUnit(unit, 1);
    const uint16_t z = hall->GetPosition().z;
    EXPECT_EQ(unit->putAt, (SMapPosition{20 * 256 + 128, 21 * 256 + 128, z})) << "at the entry point";
    EXPECT_EQ(unit->leavingFor, hall);
    EXPECT_EQ(unit->toward, (SMapPosition{20 * 256 + 128, 18 * 256 + 128, z}));
    EXPECT_EQ(hall->Data().state, 3);
    const struct {
        int x, y, answer;
    } steps[] = {{20, 21, 0}, {21, 17, 7}, {19, 19, 5}, {22, 18, 3}};
    for (const auto& s : steps) {
        unit->StandOn(s.x, s.y);
        EXPECT_EQ(hall->DockStep(unit, 0, 0), s.answer) << s.x << "," << s.y;
    }
    unit->StandOn(20, 18);
    unit->moving = 1;
    EXPECT_EQ(hall->DockStep(unit, 0, 0), CBuilding::kDockKeepWaiting);
    unit->moving = 0;
    EXPECT_EQ(hall->DockStep(unit, 0, 0), CBuilding::kDockOut);
    EXPECT_EQ(unit->moves, (std::vector<std::array<int, 3>>{{40, 41, 0}}));
    EXPECT_EQ(unit->jobs, (std::vector<int>{2}));
    EXPECT_EQ(Notices(), (std::vector<int>{5})) << "a reported delivery tells the owner";
    EXPECT_TRUE(hall->IsDockFree());

    // A new destination sends the next unit there; an unreported one tells nobody.
    hall->SetDestination(SMapPosition{5, 6, 0});
    DockingUnit* next = Unit(0, 0);
    next->SetOwner(owner);
    hall->ReceiveUnit(next, 0);
    next->StandOn(20, 18);
    EXPECT_EQ(hall->DockStep(next, 0, 0), CBuilding::kDockOut);
    EXPECT_EQ(next->moves, (std::vector<std::array<int, 3>>{{5, 6, 0}}));
    EXPECT_EQ(next->jobs, (std::vector<int>{5}));
    EXPECT_EQ(Notices().size(), 1u);
}

TEST_F(DockTest, LandingPointsAreCentredOrNotAndHeadingsRoundToEighths)
{
    CBuilding* hall = Place(kHall, 20, 20);
    const int x = 20 * 256 + 128;
    Blob().slots[48] = SMapOffset{int16_t(0x1234 - x), 0, 16};
    Blob().turns[48] = 46;
    Blob().turns[47] = 47;
    SMapPosition point;
    int heading = -1;
    hall->GetLandingPoint(&point, &heading);
    EXPECT_EQ(point.x, 0x1280);
    EXPECT_EQ(point.z, hall->GetPosition().z + 16);
    EXPECT_EQ(heading, 32) << "46: low bits 14 round down";
    hall->GetDeliveryPoint(&point, &heading);
    EXPECT_EQ(point.x, 0x1234);
    hall->GetExitPoint(&point, &heading);
    EXPECT_EQ(heading, 64) << "47: low bits 15 round up";
    SMapPosition at;
    hall->GetLandingPointAt(SMapPosition{0x1000, 0x1000, 0}, 0, &at, &heading);
    EXPECT_EQ(at.x, 0x1000 + 0x1234 - x);
}

TEST_F(DockTest, ALandingZoneSendsItsUnitsToTheFreeTileBeforeItsLandingPoint)
{
    Blob().slots[48] = SMapOffset{0, 512, 0};
    Blob().turns[48] = 128;
    CBuilding* zone = Place(kZone, 30, 30);
    EXPECT_EQ(zone->FindExitTile(), (SMapPosition{30, 36, 0})) << "four tiles south of the landing tile";
    EXPECT_EQ(zone->Data().destination, (SMapPosition{30, 36, 0})) << "its default destination";
    CBuilding* hall = Place(kHall, 40, 30);
    EXPECT_EQ(hall->Data().destination, (SMapPosition{0, 0, 0})) << "other kinds keep none";
    // Other kinds look out of their exit (tile 28, heading north).
    EXPECT_EQ(hall->FindExitTile(), (SMapPosition{40, 24, 0}));
}

} // namespace
} // namespace buildingtest::building_dock_test
