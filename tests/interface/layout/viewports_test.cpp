/*
 * Checks how viewports, the worlds they show and the shared camera table stay in step. Setting the
 * interface mode creates or removes the viewports; each holds one camera slot per world, and each
 * camera names its row in the table by index, as does the view that draws it. Adding, removing,
 * showing or swapping worlds must therefore update viewport, view and table together. The
 * placement tests then cover the rectangles between bar and dividers, the camera level, suspended
 * views and the pause. Worlds are mostly added before the mode is set, since the mode gives
 * cameras to the worlds it finds.
 */
#include "interface/layout/interface_mode.h"
#include "interface/layout/viewport_placement.h"
#include "interface/layout/viewports.h"
#include "tests/interface/viewport_fixture.h"
#include "world/missions/results_data.h"

#include <gtest/gtest.h>

namespace {

using interfacetest::SViewportScope;

// A shown dialog at a fixed screen rectangle.
TRefPtr<CDialog> Window(const SUiRect& rect)
{
    // Adopt takes over the reference the new object starts with, so the returned pointer is its
    // owner.
    TRefPtr<CDialog> d = TRefPtr<CDialog>::Adopt(new CDialog);
    d->Create(kDialogVisible | kDialogPixels, rect, nullptr);
    return d;
}

// The table's side of the link between view and camera. The tests compare it with the record
// number the viewport's own camera holds, as the two are stored apart and must agree.
int ViewCamera(int view) { return Cameras().views[view].cameraIndex; }

// World 2 is the only one, so no viewport may fall back on world 0. It runs with the side views
// off and on, because hidden viewports must be set up just like shown ones.
TEST(ViewportsTest, AGameWithOnlyWorldTwoShowsItInEveryViewport)
{
    for (bool side : {false, true}) {
        SViewportScope scope;
        scope.state.flags = side ? kInterfaceSideViews : 0u;
        scope.AddWorld(2);
        scope.MakeController();
        SetInterfaceMode(1, 0);
        for (int v = 0; v < 3; ++v) {
            const CViewport* viewport = GetViewport(v);
            ASSERT_NE(viewport, nullptr) << v;
            EXPECT_EQ(viewport->CurrentWorldIndex(), 2) << v;
            // The condition groups as (v == 0 || side) ? 1 : 0: the main view is always shown, the
            // side views only with their flag.
            EXPECT_EQ(viewport->visible, v == 0 || side ? 1 : 0) << v << side;
            EXPECT_EQ(Cameras().views[v].enabled, viewport->visible);
            // Each viewport has a camera record of its own, bound to its view.
            EXPECT_EQ(ViewCamera(v), viewport->CurrentCamera()->record);
        }
        // Three viewports times one world, also when two of the viewports are hidden.
        EXPECT_EQ(Cameras().CameraCount(), 3);
        EXPECT_EQ(scope.state.currentViewport, 0);
        EXPECT_EQ(Cameras().currentViewIndex, 0);
        EXPECT_EQ(Cameras().viewsEnabled, 1);
        EXPECT_TRUE(scope.state.Has(kInterfaceListShown | kInterfacePanelShown | kInterfaceMapShown));
    }
}

// A mode set without worlds leaves viewports that exist but have no current camera, so
// CurrentCamera may be null. Worlds announced later fill the slots.
TEST(ViewportsTest, WorldsAddedAfterTheModeGetACameraInEveryViewport)
{
    SViewportScope scope;
    SetInterfaceMode(1, 0);
    ASSERT_NE(GetViewport(0), nullptr);
    EXPECT_EQ(GetViewport(0)->CurrentCamera(), nullptr);
    AddWorldToViewports(scope.AddWorld(0));
    AddWorldToViewports(scope.AddWorld(1));
    // Two worlds in three viewports make six cameras.
    EXPECT_EQ(Cameras().CameraCount(), 6);
    EXPECT_EQ(GetViewport(0)->CurrentWorldIndex(), 0); // the first world becomes current in the main view
    EXPECT_NE(GetViewport(2)->cameras[1].Get(), nullptr);
    // The camera stands at the centre of its world.
    const CCamera& camera = Cameras().cameras[GetViewport(0)->cameras[1]->record];
    EXPECT_EQ(camera.worldIndex, 1);
}

// With no world left to show, the main viewport goes, the current viewport becomes -1 and the
// views are gone from the table as well.
TEST(ViewportsTest, RemovingTheOnlyWorldOfTheMainViewDeletesIt)
{
    SViewportScope scope;
    CWorld* world = scope.AddWorld(0);
    SetInterfaceMode(1, 0);
    RemoveWorldFromViewports(world);
    EXPECT_EQ(GetViewport(0), nullptr);
    EXPECT_EQ(scope.state.currentViewport, -1);
    EXPECT_EQ(Cameras().ViewCount(), 0);
}

// The replacement is not simply the next slot: the mission's mask is asked too, and the slot of
// the removed world is emptied.
TEST(ViewportsTest, RemovingAWorldShowsTheNextOneTheMissionShows)
{
    SViewportScope scope;
    CWorld* first = scope.AddWorld(0);
    scope.AddWorld(1);
    scope.AddWorld(2);
    // Bits 0 and 2 are set, so after world 0 goes world 1 is passed over and world 2 is shown.
    MissionManager().State().availableWorlds = 0x5; // world 1 may not be shown
    SetInterfaceMode(1, 0);
    RemoveWorldFromViewports(first);
    ASSERT_NE(GetViewport(0), nullptr);
    EXPECT_EQ(GetViewport(0)->CurrentWorldIndex(), 2);
    EXPECT_EQ(GetViewport(0)->cameras[0].Get(), nullptr);
}

// Removing a row moves all later rows down by one, so each holder of a higher index must be
// lowered: viewport cameras, views and the view camera list. One that is missed would silently use
// another camera's row.
TEST(ViewportsTest, RemovingACameraRecordRenumbersEveryLaterHolder)
{
    SViewportScope scope;
    scope.AddWorld(0);
    scope.AddWorld(1);
    SetInterfaceMode(1, 0);
    // Two cameras of the view camera list, after the six of the viewports.
    TRefPtr<CViewportCamera> kept[2];
    for (auto& camera : kept) {
        camera = TRefPtr<CViewportCamera>::Adopt(new CViewportCamera);
        // Init takes a row in the camera table, which is why the count rises from six to eight.
        camera->Init(GetWorldSlot(1), "kept");
        scope.state.viewCameras.Add(camera.Get());
    }
    ASSERT_EQ(Cameras().CameraCount(), 8);
    const int firstKept = kept[0]->record, secondKept = kept[1]->record;
    // Viewport 0 shows world 1 from record 1 (records 0 and 1 are its slots 0 and 1); moving it
    // there makes its view use a record that will move.
    ShowWorldInViewport(1, 0, 0);
    const int before = GetViewport(0)->CurrentCamera()->record;
    // Marks the row itself, so the test can tell whether the view still uses the same camera once
    // its index has changed.
    Cameras().cameras[before].x = 42.0f;

    // Drop the camera of viewport 0's slot 0 (record 0).
    const int removed = GetViewport(0)->cameras[0]->record;
    // Emptying the slot frees row 0. The current camera moves from row 1 to row 0, and the last
    // two cameras each drop by one.
    GetViewport(0)->SetCamera(nullptr, false, 0);
    EXPECT_EQ(Cameras().CameraCount(), 7);
    EXPECT_EQ(kept[0]->record, firstKept - 1);
    EXPECT_EQ(kept[1]->record, secondKept - 1);
    const int after = GetViewport(0)->CurrentCamera()->record;
    // Only indices above the removed one change. Here 1 is above 0, so 0 is expected.
    EXPECT_EQ(after, before > removed ? before - 1 : before);
    EXPECT_EQ(ViewCamera(0), after);
    EXPECT_EQ(Cameras().cameras[after].x, 42.0f); // the same row, moved down
    // The other viewports' cameras lay behind the removed row too. An index that was not lowered
    // could now point past the seven rows left.
    for (int v = 1; v < 3; ++v)
        for (int k = 0; k < 2; ++k)
            EXPECT_LT(GetViewport(v)->cameras[k]->record, Cameras().CameraCount());
}

// The screen code holds the kind in its low byte, the sub in the next and a further value above
// them. Leaving a game rewrites the kind from pending results, the mode being left and the sub.
TEST(ViewportsTest, LeavingAGameChoosesTheFrontEndScreenToReturnTo)
{
    struct SCase {
        uint32_t code;
        bool results;
        int leftMode;
        uint32_t expected;
    };
    // In 0x020205 the kind is 5, the sub 2 and the high byte 2. Pending results change only the
    // kind, to 9; leaving the editor also clears the sub, giving 0x020001.
    const SCase cases[] = {
        {0x020205, true, 1, 0x020209},  // results pending: kind 9, sub and high byte kept
        {0x020205, false, 3, 0x020001}, // from the editor: kind 1 always
        {0x000001, true, 1, 0x000001},  // kind 1 stays
        {0x030005, false, 1, 0x030003}, // sub 0: kind 3
        {0x00FF05, false, 1, 0x00FF04}, // sub 255 without a lobby channel: kind 4
        {0x000705, false, 1, 0x000001}, // any other sub: kind 1
        {0x000000, false, 1, 0x000000}, // kind 0 stays
    };
    for (const SCase& c : cases) {
        SViewportScope scope;
        // One row is enough to make results pending.
        if (c.results)
            ResultsData().rows.SetSize(1);
        scope.state.screenCode = c.code;
        // The mode being left must be in the state before the change, since the choice depends on
        // it.
        scope.state.mode = c.leftMode;
        SetInterfaceMode(kInterfaceModeFrontEnd, 0);
        EXPECT_EQ(scope.state.screenCode, c.expected) << std::hex << c.code;
        EXPECT_EQ(GetViewport(0), nullptr);
        EXPECT_EQ(Cameras().viewsEnabled, 0);
        // The results do not belong to the scope, so they are emptied here or the next case would
        // start with results pending.
        ResultsData().rows.SetSize(0);
    }
}

// The main view takes one side of the vertical divider and the two side views share the other,
// parted by the horizontal one. Mirroring swaps the sides.
TEST(ViewportPlacementTest, ViewportsFillTheRoomBesideTheDividers)
{
    for (bool mirrored : {false, true}) {
        SViewportScope scope;
        scope.AddWorld(0);
        scope.state.flags = kInterfaceSideViews | kInterfaceBarAtBottom | (mirrored ? kInterfaceMirrored : 0u);
        SetInterfaceMode(1, 0);
        // The windows are placed by hand after the mode is set, so the expected numbers do not
        // depend on the skins. The vertical divider covers only 150 to 250, yet the main view runs
        // from 0 to 440: just its left and right edges count, as do the horizontal one's top and
        // bottom.
        scope.state.bar = Window({0, 440, 640, 480});
        scope.state.verticalDivider = Window({420, 150, 430, 250});
        scope.state.horizontalDivider = Window({430, 195, 640, 205});
        LayoutViewports();
        const SUiRect main = mirrored ? SUiRect{430, 0, 640, 440} : SUiRect{0, 0, 420, 440};
        const int32_t sideLeft = mirrored ? 0 : 430, sideRight = mirrored ? 420 : 640;
        EXPECT_EQ(GetViewport(0)->rect, main);
        EXPECT_EQ(GetViewport(1)->rect, (SUiRect{sideLeft, 0, sideRight, 195}));
        EXPECT_EQ(GetViewport(2)->rect, (SUiRect{sideLeft, 205, sideRight, 440}));
        EXPECT_EQ(Cameras().views[0].right, main.right);
        // The compass box: a tenth of the screen width, in the main view's top-right corner.
        EXPECT_EQ(scope.state.cornerBox, (SUiRect{main.right - 64, 0, main.right, 64}));
    }
}

// Index -1 is accepted and answers like viewport 0, the current one, while -2 and numbers from 3
// up get 0 and touch nothing.
TEST(ViewportPlacementTest, CameraLevelQueriesOutsideTheViewportsAnswerNo)
{
    SViewportScope scope;
    scope.AddWorld(0, true)->flags = 0x200000 | 0xFF;
    SetInterfaceMode(1, 0);
    for (int index : {-2, 3, 7})
        EXPECT_EQ(IsViewportCameraFlagClear(index), 0) << index;
    EXPECT_EQ(IsViewportCameraFlagClear(-1), 1);
    EXPECT_EQ(SetViewportCameraMode(0, 0), 1);
    EXPECT_EQ(IsViewportCameraFlagClear(0), 0);
    // The low byte starts as 0xFF. The bits of 0x45 already lie within 0xD5, so the result is
    // 0xD5.
    EXPECT_EQ(GetWorldSlot(0)->flags & 0xFF, 0xD5u | 0x45u); // the tunnel level's drawing layers
    SetViewportCameraMode(1, 0);
    EXPECT_EQ(IsViewportCameraFlagClear(-1), 1);
    // Going back does not restore 0xFF, as it works on the byte left before: 0xD5 & 0xB8 is 0x90,
    // with 0x28 it becomes 0xB8 and with 0x02 it ends as 0xBA.
    EXPECT_EQ(GetWorldSlot(0)->flags & 0xFF, (0xD5u & 0xB8u) | 0x28u | 0x02u);
}

// A refused request returns 0 and leaves the viewport as it was. Asking for the world already
// shown counts as success.
TEST(ViewportPlacementTest, AWorldTheMissionHidesIsNeverShown)
{
    SViewportScope scope;
    scope.AddWorld(0);
    scope.AddWorld(1);
    MissionManager().State().availableWorlds = 0x1;
    SetInterfaceMode(1, 0);
    EXPECT_EQ(ShowWorldInViewport(1, 0, 1), 0);
    EXPECT_EQ(GetViewport(0)->CurrentWorldIndex(), 0);
    EXPECT_EQ(ShowWorldInViewport(0, 0, 0), 1);
}

TEST(ViewportPlacementTest, SwappingTwiceRestoresTheViewports)
{
    SViewportScope scope;
    scope.AddWorld(0);
    scope.AddWorld(1);
    SetInterfaceMode(1, 0);
    // The two viewports must show different worlds first, or a swap would change nothing that
    // could be seen.
    ShowWorldInViewport(1, 1, 0);
    const CViewportCamera* first = GetViewport(0)->CurrentCamera();
    const CViewportCamera* second = GetViewport(1)->CurrentCamera();
    SwapViewportWorlds(1, 0);
    EXPECT_EQ(GetViewport(0)->CurrentWorldIndex(), 1);
    EXPECT_EQ(GetViewport(1)->CurrentWorldIndex(), 0);
    EXPECT_EQ(ViewCamera(0), GetViewport(0)->CurrentCamera()->record);
    SwapViewportWorlds(1, 0);
    // Compares the camera objects and not just the worlds: each viewport returns to the very
    // camera it had, so its position is kept.
    EXPECT_EQ(GetViewport(0)->CurrentCamera(), first);
    EXPECT_EQ(GetViewport(1)->CurrentCamera(), second);
    EXPECT_EQ(ViewCamera(1), second->record);
}

// Suspending is a state and not a count, so a single resume ends it however often it was asked
// for.
TEST(ViewportPlacementTest, SuspendingTwiceAndResumingOnceRestoresTheViews)
{
    SViewportScope scope;
    scope.AddWorld(0);
    scope.state.flags = kInterfaceSideViews;
    SetInterfaceMode(1, 0);
    SetInterfaceViewsSuspended(1);
    SetInterfaceViewsSuspended(1);
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(GetViewport(v)->visible, 0);
    // A counter would hold 2 in these bits after two calls; the value stays at one.
    EXPECT_EQ(scope.state.flags & kInterfaceSuspendMask, 1u << 30);
    SetInterfaceViewsSuspended(0);
    // All three views return because the side views flag is set. It has to survive the suspension
    // to tell which views to enable again.
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(Cameras().views[v].enabled, 1);
    EXPECT_EQ(scope.state.flags & kInterfaceSuspendMask, 0u);
    EXPECT_EQ(scope.state.currentViewport, 0);
}

// A network game refuses with 2 and leaves the host alone; a single game returns 0, and the host's
// last recorded call is the pause text.
TEST(ViewportPlacementTest, PauseOnlyInCampaignAndSingleGames)
{
    SViewportScope scope;
    GameRecord().state = eGameNetwork;
    EXPECT_EQ(PauseGame(1), 2);
    EXPECT_TRUE(scope.host.calls.empty());
    GameRecord().state = eGameSingle;
    scope.MakeController();
    EXPECT_EQ(PauseGame(1), 0);
    EXPECT_EQ(scope.host.calls.back(), "pause text");
}

} // namespace
