// A building carried by air: the fall of a dropped building (ever faster, destroyed on impact,
// crushing what stands on its tiles), the landing that gives it its kind back, and where a carried
// copula is dropped.

#include <vector>

#include "buildings/building.h"
#include "tests/buildings/building_fixture.h"
#include "units/unit.h"

using namespace buildingtest;

namespace building_carried_test {
namespace {

constexpr int32_t kDepot = 0x90000;
constexpr int32_t kRover = 0xA0000;
constexpr int32_t kFrame = 0xB0000;

class BuildingCarriedTest : public BuildingTest {
protected:
    void SetUp() override
    {
        BuildingTest::SetUp();
        Blob().footprints[0] = 0xCC00; // 2 x 2 tiles, anchored top left
        objtest::FakeRecord& depot = BuildingRecord(kDepot, "Depot", eBuildingPowerPlant);
        depot.numbers[BuildingValue::BuildingFlags] = BuildingFlag::Storable;
        depot.numbers[BuildingValue::DustEffect] = -1;
        objtest::FakeRecord& rover = Record(kRover, "Rover", ClassId::Unit);
        rover.numbers[TemplateValue::MaxHitPoints] = 100;
        rover.numbers[ActiveValue::VoiceSet] = -1;
        rover.numbers[ActiveValue::ShieldType] = -1;
        for (int terrain = 0; terrain < 6; ++terrain)
            rover.numbers[UnitValue::Passability0 + terrain] = 8;
    }
    void TearDown() override
    {
        for (CGameObject* unit : m_units)
            unit->Release();
        BuildingTest::TearDown();
    }
    CUnit* Rover(int x, int y)
    {
        auto* unit = static_cast<CUnit*>(ObjectServices::World().CreateObjectFromTemplate(kRover, nullptr, 1));
        EXPECT_EQ(unit->PlaceOnTile(x, y, 0, 0, 1, 1), 1);
        m_units.push_back(unit);
        return unit;
    }
    // A depot taken by a lifter toward (30, 30) and let go at `height` above its landing altitude
    // over tile (x, y).
    CBuilding* Dropped(int x, int y, int height)
    {
        CBuilding* depot = Place(kDepot, 10, 10);
        depot->PrepareForLifting();
        depot->BeginCarriage(30, 30, 0, depot->GetLandingAltitude(30, 30, 0));
        const int ground = Planes().groundHeight[TileIndex(x, y)];
        depot->StartFall(SMapPosition{uint16_t(x * 256 + 128), uint16_t(y * 256 + 128), uint16_t(ground + height)},
                         SDirection{});
        return depot;
    }

private:
    std::vector<CGameObject*> m_units;
};

// A building dropped 700 above the ground falls 0, 7, 14, ... and hits it on the 15th tick
// (7 x (0 + 1 + ... + 14) = 735 >= 700), which destroys it and what stands on its tiles.
TEST_F(BuildingCarriedTest, ADroppedBuildingFallsEverFasterAndCrushesWhatIsUnderIt)
{
    CUnit* under = Rover(21, 21);  // on the second row of its 2 x 2 tiles
    CUnit* beside = Rover(22, 20); // next to them
    CBuilding* depot = Dropped(20, 20, 700);
    EXPECT_EQ(depot->Data().state, BuildingState::Falling);
    EXPECT_EQ(depot->Data().levelAltitude, int(Planes().groundHeight[TileIndex(20, 20)]));
    std::vector<int> falls;
    int ticks = 0;
    int z = depot->GetPosition().z;
    while (depot->HasFlags(ObjectFlag::Placed) && ticks < 40) {
        depot->CarriedTick();
        ++ticks;
        if (depot->HasFlags(ObjectFlag::Placed)) {
            falls.push_back(z - depot->GetPosition().z);
            z = depot->GetPosition().z;
        }
    }
    EXPECT_EQ(ticks, 15);
    ASSERT_EQ(falls.size(), 14u);
    for (size_t i = 0; i < falls.size(); ++i)
        EXPECT_EQ(falls[i], int(7 * i)) << i;
    EXPECT_FALSE(depot->HasFlags(ObjectFlag::Placed));
    EXPECT_FALSE(under->HasFlags(ObjectFlag::Alive)) << "crushed on impact";
    EXPECT_TRUE(beside->HasFlags(ObjectFlag::Alive));
}

// Killed high in the air a carried building falls instead of dying where it is.
TEST_F(BuildingCarriedTest, ACarriedBuildingKilledInTheAirFalls)
{
    CBuilding* depot = Dropped(20, 20, 400);
    depot->Data().state = 0;
    depot->Hit(nullptr, depot->GetPosition(), -1, CBuilding::kDestroyed, 0, 0, nullptr, 0);
    EXPECT_EQ(depot->Data().state, BuildingState::Falling);
    EXPECT_TRUE(depot->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(depot->GetTargetCategory(), 8);
}

TEST_F(BuildingCarriedTest, ALandedBuildingTakesItsKindAndPlaceAgain)
{
    CBuilding* depot = Place(kDepot, 10, 10);
    depot->PrepareForLifting();
    EXPECT_FALSE(depot->HasFlags(ObjectFlag::Placed));
    depot->BeginCarriage(30, 30, 64, 0);
    EXPECT_TRUE(depot->HasFlags(BuildingObjectFlag::FootprintReserved));
    depot->Land(30, 30, 64);
    EXPECT_FALSE(depot->HasFlags(BuildingObjectFlag::FootprintReserved));
    EXPECT_EQ(depot->GetKind(), eBuildingPowerPlant);
    EXPECT_TRUE(depot->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(depot->GetTileX(), 30);
    EXPECT_EQ(depot->GetHeading(), 64);
}

// A copula that stands for its building is dropped at the building's slot 44 point; any other
// building at the tile's centre.
TEST_F(BuildingCarriedTest, ACarriedCopulaIsDroppedAtItsBuildingsSlot)
{
    BuildingRecord(kFrame, "Frame", eBuildingCopula);
    objtest::FakeMesh& mesh = services.AddMesh("hall");
    mesh.slots[BuildingSlot::CopulaOffset] = SMapOffset{256, -512, 0};
    objtest::FakeRecord& hall = BuildingRecord(kDepot + 1, "Hall", eBuildingPowerPlant);
    hall.texts[1] = "hall";
    hall.numbers[BuildingValue::CarriedTemplate] = kFrame;
    CBuilding* building = Make(kDepot + 1);
    CBuilding* copula = Make(kFrame);
    copula->SetLinkedBuilding(building);
    SMapPosition at;
    copula->GetDropPosition(10, 10, 0, &at);
    EXPECT_EQ(at.x, 10 * 256 + 128 + 256);
    EXPECT_EQ(at.y, 10 * 256 + 128 - 512);
    copula->Data().buildTime = -1; // a dismantling copula is not one standing for its building
    copula->GetDropPosition(10, 10, 0, &at);
    EXPECT_EQ(at.x, 10 * 256 + 128);
    building->GetDropPosition(10, 10, 0, &at);
    EXPECT_EQ(at.y, 10 * 256 + 128);
}

} // namespace
} // namespace building_carried_test
