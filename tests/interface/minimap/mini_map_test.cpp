// The mini-map window's buttons: each mode button shows the mode of the map flags and steps to
// the next one, three presses coming back to the first; as many buttons as fit across the map
// square are made, the terrain button dropped first, then the side filter, the kind filter and
// zoom out; the map control pans or zooms only once a drag has gone its distance.

#include "interface/minimap/mini_map.h"

#include "interface/minimap/world_map_view.h"
#include "tests/interface/interface_fakes.h"
#include "tests/interface/layout/layout_fixture.h"
#include "ui/controls/button.h"
#include "world/world_map.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace mini_map_test {

TEST(MiniMap, EachModeButtonShowsItsModeAndStepsThroughThree)
{
    struct SCase {
        int32_t button;
        uint32_t start;
        std::vector<int32_t> pictures; // shown at the start and after each of three presses
    };
    const uint32_t all = MiniMapFlag::OwnSide | MiniMapFlag::EnemySide | MiniMapFlag::Units | MiniMapFlag::Buildings;
    const SCase cases[] = {
        {kMiniMapTerrain, all | MiniMapFlag::Rendered, {76, 75, 77, 76}},
        {kMiniMapSides, all, {78, 79, 80, 78}},
        {kMiniMapKinds, all, {81, 82, 83, 81}},
        // Only 0x100 and 0x800 of the side bits count for "all"; one unit bit with the building
        // bit shows all kinds.
        {kMiniMapSides, 0x900, {78, 79, 80, 78}},
        {kMiniMapKinds, 0x10000 | MiniMapFlag::Buildings, {81, 82, 83, 81}},
    };
    for (const SCase& c : cases) {
        uint32_t flags = c.start;
        for (size_t press = 0; press < c.pictures.size(); ++press) {
            EXPECT_EQ(MiniMapButtonPicture(c.button, flags, true), c.pictures[press])
                << "button " << c.button << " after " << press << " presses";
            const uint32_t next = NextMiniMapFlags(c.button, flags);
            // A button changes only its own bits.
            const uint32_t own = c.button == kMiniMapTerrain ? 0x600000u : c.button == kMiniMapSides ? 0xF00u : 0xF0000u;
            EXPECT_EQ(next & ~own, flags & ~own);
            flags = next;
        }
    }
    // Without a map picture: all sides, all kinds, altitudes.
    EXPECT_EQ(MiniMapButtonPicture(kMiniMapTerrain, MiniMapFlag::Rendered, false), 75);
    EXPECT_EQ(MiniMapButtonPicture(kMiniMapSides, 0, false), 78);
    EXPECT_EQ(MiniMapButtonPicture(kMiniMapKinds, 0, false), 81);
}

// The buttons made for a picture width of record 72 (all pictures as wide), in a window as wide
// as the 128-pixel map square.
std::set<int32_t> ButtonsFor(int32_t width)
{
    SInterfaceScope scope;
    for (int32_t record = 72; record <= 83; ++record)
        layouttest::AddSkin(scope.toolkit, record, width, 16, 0, 1, 1);
    TRefPtr<CDialog> window = TRefPtr<CDialog>::Adopt(new CDialog(0, {0, 0, 128, 150}, nullptr));
    BuildMiniMapContents(window.Get(), WorldMap());
    std::set<int32_t> made;
    for (int32_t id = kMiniMapZoomIn; id <= kMiniMapBackdrop; ++id)
        if (dynamic_cast<CButton*>(window->GetItem(id)) != nullptr)
            made.insert(id);
    const CUIElement* map = window->GetItem(kWorldMapViewItem);
    EXPECT_NE(map, nullptr);
    if (map != nullptr) {
        EXPECT_EQ(map->GetRect().Width(), 128);
        EXPECT_LE(map->GetRect().bottom, 150 - 16) << "the square stands above the button row";
    }
    window->EndDialog(0);
    return made;
}

TEST(MiniMap, AsManyButtonsAsFitAreMadeTheTerrainButtonGoingFirst)
{
    const int32_t in = kMiniMapZoomIn, out = kMiniMapZoomOut, terrain = kMiniMapTerrain, sides = kMiniMapSides,
                  kinds = kMiniMapKinds, back = kMiniMapBackdrop;
    struct SCase {
        int32_t width;
        std::set<int32_t> buttons;
    } cases[] = {
        {16, {in, out, terrain, sides, kinds, back}},
        {25, {in, out, terrain, sides, kinds, back}}, // five fit exactly
        {26, {in, out, sides, kinds, back}},          // wider than a fifth of the square
        {40, {in, out, kinds, back}},
        {60, {in, out, back}},
        {100, {in, back}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ButtonsFor(c.width), c.buttons) << "pictures " << c.width << " wide";
}

TEST(MiniMap, DragsPanOrZoomOnlyPastTheirDistance)
{
    SInterfaceScope scope;
    TRefPtr<CDialog> window = TRefPtr<CDialog>::Adopt(new CDialog(0, {0, 0, 128, 150}, nullptr));
    BuildMiniMapContents(window.Get(), WorldMap());
    auto* map = dynamic_cast<CWorldMapView*>(window->GetItem(kWorldMapViewItem));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->OnLeftDown(10, 10, kMapButtonLeft), 0) << "no picture: no clicks";
    // A right press that moves less than the pan distance is still no drag.
    map->OnMouseMove(10, 10, kMapButtonRight);
    map->OnMouseMove(11, 11, kMapButtonRight);
    EXPECT_EQ(map->DragFlags() & CWorldMapView::kPanActive, 0u);
    map->OnMouseMove(20, 10, kMapButtonRight);
    EXPECT_NE(map->DragFlags() & CWorldMapView::kPanActive, 0u) << "a longer move pans";
    map->OnMouseMove(20, 10, 0);
    EXPECT_EQ(map->DragFlags(), 0u) << "letting go ends the drag";

    // Both buttons zoom past the zoom distance, or pan while that console switch is off.
    const uint32_t both = kMapButtonLeft | kMapButtonRight;
    scope.state.leftRightZoomMap = 1;
    map->OnMouseMove(10, 10, both);
    map->OnMouseMove(10, 18, both);
    EXPECT_EQ(map->DragFlags() & CWorldMapView::kZoomActive, 0u);
    map->OnMouseMove(10, 21, both);
    EXPECT_NE(map->DragFlags() & CWorldMapView::kZoomActive, 0u);
    map->OnMouseMove(10, 21, 0);
    scope.state.leftRightZoomMap = 0;
    map->OnMouseMove(10, 10, both);
    map->OnMouseMove(10, 21, both);
    EXPECT_EQ(map->DragFlags() & (CWorldMapView::kZoomStarted | CWorldMapView::kZoomActive), 0u);
    EXPECT_NE(map->DragFlags() & CWorldMapView::kPanActive, 0u);
    window->EndDialog(0);
}

} // namespace mini_map_test
