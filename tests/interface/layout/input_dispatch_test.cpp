/*
 * Checks how mouse and keyboard messages are shared out between the open windows, the viewports
 * and the game's controller. The fixture writes the terrain pick by hand, so a test chooses the
 * map place under the pointer separately from the screen position it sends. A pick has to be set
 * before the message that is to use it. Messages go straight to DispatchInterfaceInput, and the
 * results are read from the controller's recorded calls, the interface state, the cameras and the
 * host's calls.
 */
#include "interface/interface_host.h"
#include "interface/layout/input_dispatch.h"

#include "interface/layout/interface_mode.h"
#include "interface/layout/viewport_placement.h"
#include "scene/terrain/terrain_scene.h"
#include "ui/input.h"
#include "tests/interface/viewport_fixture.h"

#include <gtest/gtest.h>

namespace {

using interfacetest::SViewportScope;

// Two worlds in play, the side views on, viewports laid out: the main view on the left half,
// viewport 1 top right, viewport 2 bottom right; a controller that records what reaches it.
struct SDispatchScope : SViewportScope {
    // Members are built in the order they are declared, and the input is constructed with the
    // devices, so the devices must come first.
    CInputDevices devices{[] { return 0u; }};
    CInput input{devices, [](const SInputMessage&) {}};

    SDispatchScope()
    {
        AddWorld(0);
        AddWorld(1);
        MakeController();
        state.flags = kInterfaceSideViews;
        SetInterfaceMode(1, 0);
        const SUiRect rects[3] = {{0, 0, 320, 480}, {320, 0, 640, 240}, {320, 240, 640, 480}};
        for (int v = 0; v < 3; ++v)
            GetViewport(v)->rect = rects[v];
        ProgramContext().Bind<CInput>(&input);
        Pick(10, 20);
    }
    ~SDispatchScope()
    {
        // The binding points at a member of this object, so it is removed before the members are
        // destroyed. The pick lives outside the fixture and would otherwise carry over into the
        // next test.
        ProgramContext().Bind<CInput>(nullptr);
        TerrainScene().Frame().pick = STerrainPick{};
    }
    // The controller's strings show the place times 256: pick 10, 20 is recorded as 2560,5120. An
    // empty STerrainPick stands for a pointer off the map.
    static void Pick(int x, int y) { TerrainScene().Frame().pick = STerrainPick{1, 0, 0, 1.0f, x, y, 0}; }
    static int Send(uint32_t message, int32_t x, int32_t y, int32_t data = 0)
    {
        SInputMessage m;
        m.message = message;
        m.x = x;
        m.y = y;
        m.data = data;
        return DispatchInterfaceInput(m);
    }
    static int Key(uint32_t message, uint32_t scanCode)
    {
        SInputMessage m;
        m.message = message;
        m.scanCode = scanCode;
        return DispatchInterfaceInput(m);
    }
    // A shown window over the bottom-left corner of the main view.
    TRefPtr<CDialog> OpenWindow()
    {
        TRefPtr<CDialog> d = TRefPtr<CDialog>::Adopt(new CDialog);
        d->Create(kDialogVisible | kDialogPixels, SUiRect{0, 400, 200, 480}, nullptr);
        d->Open(nullptr, 0, 0, 0);
        return d;
    }
};

TEST(InputDispatchTest, APressOverAViewIsReleasedToTheControllerEvenOverAWindow)
{
    SDispatchScope scope;
    TRefPtr<CDialog> window = scope.OpenWindow();
    EXPECT_EQ(scope.Send(513, 100, 100), 1);
    scope.Pick(11, 20);
    EXPECT_EQ(scope.Send(514, 100, 450), 1); // released over the window
    // Messages 513 and 514 are the left button going down and up. The release takes the pick of
    // its own moment, 11 * 256 = 2816, although the pointer is over the window by then.
    const std::vector<std::string> expected = {"left down 2560,5120,0", "left up 2816,5120,0"};
    EXPECT_EQ(scope.controller->calls, expected);
    // The release clears the pending press. This mark is what sends the next release to the window
    // instead of the controller.
    EXPECT_EQ(scope.state.leftPress.z, kNotPressed);
    // A second release without a press belongs to the window.
    scope.Send(514, 100, 450);
    EXPECT_EQ(scope.controller->calls.size(), 2u);
}

TEST(InputDispatchTest, AClickOffTheMapKeepsThePreviousPlace)
{
    SDispatchScope scope;
    scope.Send(516, 100, 100);
    TerrainScene().Frame().pick = STerrainPick{};
    scope.Send(516, 100, 100);
    ASSERT_EQ(scope.controller->calls.size(), 2u);
    // Without a pick the place of the first click is repeated, and the last number turns from 0 to
    // -1 to tell the two apart.
    EXPECT_EQ(scope.controller->calls[1], "right down 2560,5120,-1");
}

TEST(InputDispatchTest, WithInputDisabledNothingHappens)
{
    SDispatchScope scope;
    scope.state.flags |= kInterfaceInputOff;
    const float distance = Cameras().cameras[GetViewport(0)->CurrentCamera()->record].distance;
    // The data of 120 is one wheel notch, so message 522 would change the camera distance compared
    // below if it got through.
    for (uint32_t message : {256u, 257u, 513u, 514u, 516u, 517u, 522u, 529u})
        EXPECT_EQ(scope.Send(message, 100, 100, 120), 0) << message;
    EXPECT_TRUE(scope.controller->calls.empty());
    EXPECT_EQ(scope.state.leftPress.z, kNotPressed);
    EXPECT_EQ(Cameras().cameras[GetViewport(0)->CurrentCamera()->record].distance, distance);
    EXPECT_EQ(UpdateCursorAndHover(), 0);
}

TEST(InputDispatchTest, TheWheelZoomsTheViewUnderThePointer)
{
    SDispatchScope scope;
    CCamera& camera = Cameras().cameras[GetViewport(1)->CurrentCamera()->record];
    camera.distance = 10.0f;
    // The point 400, 100 lies in viewport 1, while viewport 0 is the current one: the wheel goes
    // by position.
    scope.Send(522, 400, 100, 120);
    EXPECT_NEAR(camera.distance, 10.0f + 120.0f / 36.0f, 1e-4);
    // With AutoZoom the wheel tilts instead.
    scope.state.flags |= kInterfaceAutoZoom;
    scope.Send(522, 400, 100, 120);
    EXPECT_NEAR(camera.distance, 10.0f + 120.0f / 36.0f, 1e-4);
    EXPECT_NEAR(camera.lastTiltInput, -120.0f / 36.0f * 0.2f, 1e-5); // the view-angle step
}

TEST(InputDispatchTest, AClickOnAnotherViewportMakesItCurrent)
{
    for (bool autoFlip : {false, true}) {
        SDispatchScope scope;
        if (autoFlip)
            scope.state.flags |= kInterfaceAutoFlip;
        ShowWorldInViewport(1, 2, 0);
        // The point 400, 300 lies in viewport 2, which was given world 1 above. With auto flip the
        // worlds of viewports 0 and 2 change places; without it the current viewport changes.
        EXPECT_EQ(scope.Send(529, 400, 300), 1);
        EXPECT_TRUE(scope.controller->calls.empty()); // not a click for the controller
        if (autoFlip) {
            // The world of viewport 2 moved into the main view, which stays current.
            EXPECT_EQ(scope.state.currentViewport, 0);
            EXPECT_EQ(GetViewport(0)->CurrentWorldIndex(), 1);
            EXPECT_EQ(GetViewport(2)->CurrentWorldIndex(), 0);
        } else {
            EXPECT_EQ(scope.state.currentViewport, 2);
            EXPECT_EQ(Cameras().currentViewIndex, 2);
        }
        // Now the click reaches the controller.
        scope.Send(529, autoFlip ? 100 : 400, 300);
        ASSERT_EQ(scope.controller->calls.size(), 1u);
        EXPECT_EQ(scope.controller->calls[0].rfind("view click", 0), 0u);
    }
}

TEST(InputDispatchTest, KeysOverAViewGoToTheControllerAndReturnOpensTheChat)
{
    SDispatchScope scope;
    // The input holds positions in eighths of a pixel, so this puts the pointer at 100, 100 over
    // the main view.
    scope.input.SetMousePosition(100 * 8, 100 * 8);
    EXPECT_EQ(scope.Key(256, 30), 1);
    // Scan code 28 is Return. It is answered by the host's chat and never shows up among the
    // controller's calls.
    EXPECT_EQ(scope.Key(256, 28), 1);
    EXPECT_EQ(scope.controller->calls, std::vector<std::string>{"key 30"});
    EXPECT_EQ(scope.host.calls.back(), "chat");
    // Blocked controller keys are swallowed.
    scope.state.flags |= kInterfaceScrollOff;
    // The result is still 1, so a caller sees the key as handled although the controller did not
    // get it.
    EXPECT_EQ(scope.Key(256, 31), 1);
    EXPECT_EQ(scope.controller->calls.size(), 1u);
}

TEST(InputDispatchTest, TheControllerSeesTheWorldOfTheCurrentViewport)
{
    SDispatchScope scope;
    ShowWorldInViewport(1, 0, 0);
    // With the current world cleared, the value found after the message can only have been set on
    // the way to the controller, from the world shown in the current viewport.
    SetCurrentWorld(nullptr);
    scope.Send(520, 100, 100);
    EXPECT_EQ(CurrentWorld(), GetWorldSlot(1));
}

} // namespace
