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

} // namespace
