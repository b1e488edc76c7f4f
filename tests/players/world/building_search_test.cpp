// Building searches by kind with their round-robin picking, and the assignment of units to kind-3
// buildings by service radius, distance and load.

#include "tests/players/players_fixture.h"

#include "players/world/building_services.h"

#include <map>
#include <set>

namespace playertest {
namespace {

struct FakeBuilding {
    int kind = 3;
    int active = 1;
    int32_t radius = 0;
    int32_t load = 0;
    std::vector<std::pair<CGameObject*, int32_t>> assigned; // unit, tick
};

class FakeBuildings : public CPlayerBuildingServices {
public:
    FakeBuildings() { ProgramContext().Bind<CPlayerBuildingServices>(this); }
    ~FakeBuildings() override { ProgramContext().Bind<CPlayerBuildingServices>(nullptr); }

    int GetBuildingKind(CGameObject* b) override { return data.count(b) ? data[b].kind : -1; }
    int IsActive(CGameObject* b) override { return data[b].active; }
    int32_t GetServiceRadius(CGameObject* b) override { return data[b].radius; }
    int32_t GetAssignedLoad(CGameObject* b) override { return data[b].load + int32_t(data[b].assigned.size()); }
    int FindOrAddAssignedUnit(CGameObject* b, CGameObject* unit, int32_t tick, int32_t) override
    {
        auto& list = data[b].assigned;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].first == unit)
                return int(i);
        list.push_back({unit, tick});
        return int(list.size() - 1);
    }
    int HoldsAssignedUnit(CGameObject* b, CGameObject* unit) override
    {
        for (auto& entry : data[b].assigned)
            if (entry.first == unit)
                return 1;
        return 0;
    }
    void RemoveAssignedUnit(CGameObject* b, CGameObject* unit) override
    {
        auto& list = data[b].assigned;
        std::erase_if(list, [&](auto& entry) { return entry.first == unit; });
    }

    std::map<CGameObject*, FakeBuilding> data;
};

class BuildingSearchTest : public PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        EnterWorld(0, 0, 0, 128, 128);
        me = EnterPlayer(1);
        wp = me->GetWorldPlayer(0);
        ASSERT_NE(wp, nullptr);
    }
    void TearDown() override
    {
        wp->ReleaseLists();
        PlayersTest::TearDown();
    }
    // A building at tile (x, y) in the world player's list.
    CGameObject* Building(int x, int y, int kind, int active, int32_t radius = 0, int32_t load = 0)
    {
        FakeBuilding data;
        data.kind = kind;
        data.active = active;
        data.radius = radius;
        data.load = load;
        RecordingActive* building = MakeObject(wp);
        building->SetPosition(SMapPosition{uint16_t(x << 8), uint16_t(y << 8), 0}, SDirection{}, 0);
        buildings.data[building] = data;
        wp->AddBuilding(building, 0);
        return building;
    }
    CGameObject* Unit(int fineX, int fineY)
    {
        RecordingActive* unit = MakeObject(wp);
        unit->SetPosition(SMapPosition{uint16_t(fineX), uint16_t(fineY), 0}, SDirection{}, 0);
        return unit;
    }
    std::vector<CGameObject*> AssignedTo(CGameObject* building)
    {
        std::vector<CGameObject*> units;
        for (auto& entry : buildings.data[building].assigned)
            units.push_back(entry.first);
        return units;
    }

    FakeBuildings buildings;
    CPlayer* me = nullptr;
    CWorldPlayer* wp = nullptr;
};

TEST_F(BuildingSearchTest, SearchesPreferActiveThenNearBuildingsOfTheKind)
{
    EXPECT_EQ(wp->FindBuildingOfKind(5, -1, -1), nullptr);
    EXPECT_EQ(wp->PickBuildingOfKind(5, 10, 10), nullptr);
    EXPECT_EQ(wp->CountBuildingsOfKind(5), 0);

    CGameObject* inactive = Building(10, 10, 5, 0);
    CGameObject* far = Building(60, 60, 5, 1);
    CGameObject* near = Building(20, 20, 5, 1);
    CGameObject* otherKind = Building(11, 11, 6, 1);
    CGameObject* unplaced = Building(12, 12, 5, 1);
    static_cast<CActive*>(unplaced)->ClearFlagBits(ObjectFlag::Alive);
    (void)otherKind;

    EXPECT_EQ(wp->FindBuildingOfKind(5, -1, -1), far) << "the first active one";
    EXPECT_EQ(wp->FindBuildingOfKind(5, 10, 10), near) << "the nearest active one";
    EXPECT_EQ(wp->CountBuildingsOfKind(5), 3);
    buildings.data[far].active = 0;
    buildings.data[near].active = 0;
    EXPECT_EQ(wp->FindBuildingOfKind(5, 61, 61), far) << "no active one: the nearest";
    EXPECT_EQ(wp->FindBuildingOfKind(5, -1, -1), inactive) << "no active one: the first";
}

TEST_F(BuildingSearchTest, PickingTakesTheCandidatesInTurn)
{
    CGameObject* a = Building(10, 10, 5, 1);
    CGameObject* b = Building(14, 10, 5, 1);
    CGameObject* tooFar = Building(40, 10, 5, 1);
    CGameObject* inactive = Building(12, 10, 5, 0);
    // Without a position every building of the kind takes its turn.
    std::vector<CGameObject*> picked;
    for (int i = 0; i < 8; ++i)
        picked.push_back(wp->PickBuildingOfKind(5, -1, -1));
    EXPECT_EQ(picked, (std::vector<CGameObject*>{a, b, tooFar, inactive, a, b, tooFar, inactive}));

    // Near (0, 10): the first active building is 10 tiles away, so buildings up to 15 tiles
    // away take turns; inactive ones stay out while the first is active.
    std::multiset<CGameObject*> counts;
    for (int i = 0; i < 6; ++i)
        counts.insert(wp->PickBuildingOfKind(5, 0, 10));
    EXPECT_EQ(counts.count(a), 3u);
    EXPECT_EQ(counts.count(b), 3u);
}

TEST_F(BuildingSearchTest, ServiceBuildingsAreChosenByRadiusDistanceAndLoad)
{
    // Units at tile (0, 0); distances in 1/256 tile.
    CGameObject* unit = Unit(0, 0);
    // Out of every radius: a crowded one 2 tiles away (cost 10 + 200) loses to an empty one 20
    // tiles away (cost (5120 - 4096) / 256 * 10 + 80 = 120).
    CGameObject* crowded = Building(2, 0, 3, 1, 0, 20);
    CGameObject* empty = Building(20, 0, 3, 1, 0, 0);
    EXPECT_EQ(wp->FindServiceBuilding(unit, nullptr), empty);
    EXPECT_EQ(wp->FindServiceBuilding(unit, empty), crowded) << "the excluded building is left out";

    // Buildings whose radius reaches the unit win, the nearest of them whatever its place.
    CGameObject* reachingFar = Building(30, 0, 3, 1, 40, 0);
    CGameObject* reachingNear = Building(25, 0, 3, 1, 40, 0);
    EXPECT_EQ(wp->FindServiceBuilding(unit, nullptr), reachingNear);
    (void)reachingFar;
    // An active building beats any inactive one.
    for (auto& [building, data] : buildings.data)
        data.active = building == crowded ? 1 : 0;
    EXPECT_EQ(wp->FindServiceBuilding(unit, nullptr), crowded);
}

TEST_F(BuildingSearchTest, UnitsAreAssignedOnceAndWaitWhenThereIsNoBuilding)
{
    CGameObject* unit = Unit(0, 0);
    wp->AssignUnitToBuilding(unit, 0);
    wp->AssignUnitToBuilding(unit, 0);
    EXPECT_EQ(wp->unassignedUnits.GetCount(), 1);

    // A new kind-3 building takes the waiting units (only those still in the world).
    CGameObject* gone = Unit(0, 0);
    wp->AssignUnitToBuilding(gone, 0);
    static_cast<CActive*>(gone)->ClearFlagBits(ObjectFlag::Alive);
    CGameObject* home = Building(5, 0, 3, 1, 10, 0);
    EXPECT_EQ(AssignedTo(home), std::vector<CGameObject*>{unit});
    EXPECT_EQ(wp->unassignedUnits.GetCount(), 0);
    wp->AssignUnitToBuilding(unit, 0);
    EXPECT_EQ(AssignedTo(home), std::vector<CGameObject*>{unit}) << "one entry per unit";

    // The unit of a building switched off moves to a working one; reassigning keeps its tick.
    CGameObject* second = Building(50, 0, 3, 1, 10, 0);
    buildings.data[home].active = 0;
    wp->AssignUnitToBuilding(unit, 0);
    EXPECT_TRUE(AssignedTo(home).empty());
    EXPECT_EQ(AssignedTo(second), std::vector<CGameObject*>{unit});
    CGameObject* other = Unit(0, 0);
    wp->ReassignUnitsOfBuilding(second, {{other, 0, 1234}});
    ASSERT_EQ(buildings.data[home].assigned.size(), 1u) << "the other kind-3 building";
    EXPECT_EQ(buildings.data[home].assigned[0].second, 1234);
    wp->ReassignUnit(0, other, 99);
    EXPECT_EQ(AssignedTo(second), (std::vector<CGameObject*>{unit, other}));
}

} // namespace
} // namespace playertest
