// The editor takes a building out of the level with what it holds: the extensions standing
// beside it leave with it.
#include "editor/level_editor.h"
#include "tests/buildings/building_fixture.h"

#include <memory>

namespace {

using buildingtest::BuildingTest;
using buildingtest::kPlant;

using EditorBuildingRemovalTest = BuildingTest;

TEST_F(EditorBuildingRemovalTest, ABuildingGoesWithItsExtensionsAndTheOthersStay)
{
    CBuilding* station = Place(kPlant, 20, 20);
    CBuilding* extensions[3] = {Place(kPlant, 24, 20), Place(kPlant, 20, 24), Place(kPlant, 24, 24)};
    for (CBuilding* extension : extensions) {
        extension->SetParent(station);
        station->Extensions().Add(extension);
    }
    CBuilding* other = Place(kPlant, 40, 40);
    auto editor = std::make_unique<CLevelEditor>();
    editor->RemoveObject(station);
    EXPECT_FALSE(station->HasFlags(ObjectFlag::Placed));
    for (CBuilding* extension : extensions) {
        EXPECT_FALSE(extension->HasFlags(ObjectFlag::Placed));
        EXPECT_EQ(extension->GetParent(), nullptr);
    }
    EXPECT_EQ(station->Extensions().LiveAt(0), nullptr);
    EXPECT_TRUE(other->HasFlags(ObjectFlag::Placed));

    // An extension removed alone leaves its station's list.
    CBuilding* second = Place(kPlant, 30, 30);
    CBuilding* part = Place(kPlant, 34, 30);
    part->SetParent(second);
    second->Extensions().Add(part);
    editor->RemoveObject(part);
    EXPECT_EQ(second->Extensions().GetCount(), 0);
    EXPECT_TRUE(second->HasFlags(ObjectFlag::Placed));
}

// An airport holds the transporter stationed at it only by a counted reference, as a dock holds
// the unit in it: both leave the level with the airport; a unit beside it stays.
TEST_F(EditorBuildingRemovalTest, AnAirportGoesWithItsStationedTransporterAndTheUnitInItsDock)
{
    constexpr int32_t kAirport = 0x10002;
    BuildingRecord(kAirport, "Airport", eBuildingAirport);
    CBuilding* airport = Place(kAirport, 20, 20);
    const auto unitAt = [&](int x, int y) {
        TRefPtr<CActive> unit = TRefPtr<CActive>::Adopt(new CActive);
        EXPECT_EQ(unit->InitFromTemplate(buildingtest::kTank), 1);
        unit->SetCellPosition(x, y, 0, 0, 1);
        return unit;
    };
    TRefPtr<CActive> transporter = unitAt(26, 20), docked = unitAt(20, 26), beside = unitAt(30, 30);
    airport->SetTransporter(transporter.Get());
    airport->SetDockedUnit(docked.Get());
    auto editor = std::make_unique<CLevelEditor>();
    editor->RemoveObject(airport);
    EXPECT_FALSE(airport->HasFlags(ObjectFlag::Placed));
    EXPECT_FALSE(transporter->HasFlags(ObjectFlag::Placed));
    EXPECT_FALSE(docked->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(airport->GetTransporter(), nullptr);
    EXPECT_TRUE(beside->HasFlags(ObjectFlag::Placed));
    beside->OnStage(0);
}

} // namespace
