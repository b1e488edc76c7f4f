/*
 * Checks what one call of UpdateInterfaceFrame does with the pointer, the held keys and the mouse
 * buttons, and how status texts are handed to the line the player types in. Input is pushed into
 * simulated devices, the next frame update takes it up, and the test then reads the camera's
 * velocity, angle or distance. Pushed keys and buttons stay down until their release is pushed, so
 * the order of pushes and updates matters. The status line tests work on the handover object
 * directly, apart from the last one, which goes through a frame.
 */
#include "interface/interface_host.h"
#include "interface/controller/options/shortcut_keys.h"
#include "interface/layout/interface_frame.h"

#include "interface/layout/input_dispatch.h"
#include "interface/layout/interface_mode.h"
#include "interface/layout/status_line_handover.h"
#include "ui/input.h"
#include "ui/toolkit.h"
#include "tests/interface/viewport_fixture.h"

#include <gtest/gtest.h>

namespace {

using interfacetest::SViewportScope;

// The camera actions 135-144 on their default keys (scan codes): Left, Right, Up, Down, Page Down,
// Page Up, Home, End, Delete, Insert.
class CCameraKeys : public IShortcutKeys {
public:
    // Turns a command into a row from 0 to 9, which BoundKey then looks up: command 144 gives row
    // 9, whose key is 210, Insert.
    int32_t CommandAction(int32_t command) override { return command >= 135 && command <= 144 ? command - 135 : -1; }
    uint32_t BoundKey(int32_t row) override
    {
        static constexpr uint8_t kKeys[10] = {203, 205, 200, 208, 209, 201, 199, 207, 211, 210};
        // A row outside the table, such as the -1 of an unknown command, gives 0 for no key.
        return row >= 0 && row < 10 ? kKeys[row] : 0;
    }
};

// One world on a 640 x 480 screen, the main view over all of it, the input active and fed
// through its devices.
struct SFrameScope : SViewportScope {
    CCameraKeys keys;
    // The clock stands still at 1000, the same time the tests give their events. The devices are
    // declared first because the input is constructed with them.
    CInputDevices devices{[] { return 1000u; }};
    CInput input{devices, [](const SInputMessage& m) { DispatchInterfaceInput(m); }};

    SFrameScope()
    {
        AddWorld(0);
        MakeController();
        SetInterfaceMode(1, 0);
        GetViewport(0)->rect = SUiRect{0, 0, 640, 480};
        input.SetInputActive(true);
        input.m_screenFactor = 8.0f; // a device pixel is a pixel
        ProgramContext().Bind<CInput>(&input);
        ProgramContext().Bind<IShortcutKeys>(&keys);
        // The middle of the screen lies outside the edge bands, so nothing scrolls until a test
        // moves the pointer.
        PointAt(320, 240);
    }
    ~SFrameScope()
    {
        // Both bindings point at members of this object and must go before those are destroyed.
        ProgramContext().Bind<IShortcutKeys>(nullptr);
        ProgramContext().Bind<CInput>(nullptr);
    }
    void PointAt(int32_t x, int32_t y) { input.SetMousePosition(x * 8, y * 8); }
    CCamera& Camera() { return Cameras().cameras[GetViewport(0)->CurrentCamera()->record]; }
};

TEST(InterfaceFrameTest, EdgeFactorsRampThroughTheOuterEighths)
{
    struct SCase {
        // In the near band the factor is (x - 80) / 80, so 40 gives -0.5. In the far band it is (x
        // - 560) / 80, so 600 gives 0.5. The last pixel, 639, gets the full 1.0 and not 79/80, so
        // the screen's edge scrolls at full speed on both sides.
        int32_t x;
        float factor;
        int32_t clamped;
    };
    // W = 640: band 80, the far eighth from 560.
    const SCase cases[] = {{-5, -1.0f, 0},       {0, -1.0f, 0},          {1, -79.0f / 80, 1}, {40, -0.5f, 40},
                           {79, -1.0f / 80, 79}, {80, 0.0f, 80},         {559, 0.0f, 559},    {560, 0.0f, 560},
                           {600, 0.5f, 600},     {638, 78.0f / 80, 638}, {639, 1.0f, 639},    {900, 1.0f, 639}};
    for (const SCase& c : cases) {
        // A copy, because EdgeFactor also clamps the position it is given: -5 becomes 0 and 900
        // becomes 639.
        int32_t x = c.x;
        EXPECT_FLOAT_EQ(EdgeFactor(&x, 640), c.factor) << c.x;
        EXPECT_EQ(x, c.clamped) << c.x;
    }
}

TEST(InterfaceFrameTest, ThePointerInTheMiddleLeavesEveryViewStill)
{
    SFrameScope scope;
    for (int frame = 0; frame < 3; ++frame) {
        UpdateInterfaceFrame(frame);
        EXPECT_EQ(scope.Camera().panVelocityRight, 0.0f);
        EXPECT_EQ(scope.Camera().panVelocityDown, 0.0f);
    }
}

TEST(InterfaceFrameTest, EachFrameAdvancesTheToolkitsFrameCount)
{
    SFrameScope scope;
    const uint32_t before = Toolkit().GetFrameCounter();
    for (uint32_t frame = 0; frame < 3; ++frame)
        UpdateInterfaceFrame(frame);
    EXPECT_EQ(Toolkit().GetFrameCounter(), before + 3) << "tooltips and turning models read it";
}

TEST(InterfaceFrameTest, TheLeftEdgeScrollsLeftAndItsTopEighthAlsoUp)
{
    SFrameScope scope;
    const float force = Cameras().settings.force;
    scope.PointAt(0, 240);
    UpdateInterfaceFrame(0);
    EXPECT_FLOAT_EQ(scope.Camera().panVelocityRight, -force);
    EXPECT_EQ(scope.Camera().panVelocityDown, 0.0f);

    // The second scope binds its own input over the first one's, so the update below reads the
    // pointer of `corner`.
    SFrameScope corner;
    corner.state.mouseScroll = 2.0f;
    corner.PointAt(0, 30);
    UpdateInterfaceFrame(0);
    EXPECT_FLOAT_EQ(corner.Camera().panVelocityRight, -2.0f * force);
    // For y the band is 480 / 8 = 60 pixels, so 30 is halfway in: the upward speed lies between
    // none and the full -2 * force.
    EXPECT_LT(corner.Camera().panVelocityDown, 0.0f);
    EXPECT_GT(corner.Camera().panVelocityDown, -2.0f * force);
}

TEST(InterfaceFrameTest, TheArrowKeysScrollAndTheTurnKeysTurn)
{
    SFrameScope scope;
    scope.devices.PushKey(203, true, 1000); // Left
    UpdateInterfaceFrame(0);
    EXPECT_LT(scope.Camera().panVelocityRight, 0.0f);
    // Left is released before Insert goes down, so the second frame has the turn key alone.
    scope.devices.PushKey(203, false, 1000);
    scope.devices.PushKey(210, true, 1000); // Insert: turn right
    const float alpha = scope.Camera().alpha;
    UpdateInterfaceFrame(1);
    EXPECT_GT(scope.Camera().alpha, alpha);
}

TEST(InterfaceFrameTest, ARightDragTurnsTheCameraAndHoldsThePointer)
{
    SFrameScope scope;
    scope.devices.PushMouseButton(1, true, 1000);
    // This frame takes up the button press. The angle is read after it, so the difference below
    // comes from the motion alone.
    UpdateInterfaceFrame(0);
    const float alpha = scope.Camera().alpha;
    scope.devices.PushMouseMotion(30, 0, 1000);
    UpdateInterfaceFrame(1);
    // 30 pixels turn by 1.0, which the camera takes as 0.2 x 0.4 of a radian.
    EXPECT_NEAR(scope.Camera().alpha - alpha, 0.08f, 1e-5);
    // The motion of 30 pixels went into the turn, and the pointer is still where the fixture put
    // it.
    EXPECT_EQ(scope.input.GetMouseX(), 320 * 8);
    EXPECT_EQ(scope.state.cursorChoice, kCursorTurning);
}

TEST(InterfaceFrameTest, WithoutRotationTheDragAndTurnKeysDoNotTurnButZoomKeysWork)
{
    SFrameScope scope;
    scope.state.flags |= kInterfaceNoRotation;
    // Starting from 1.0 makes the reset visible: a camera that merely did not turn would still be
    // at 1.0 below.
    scope.Camera().alpha = 1.0f;
    Cameras().ActivateView(0);
    scope.devices.PushMouseButton(1, true, 1000);
    scope.devices.PushKey(210, true, 1000);
    UpdateInterfaceFrame(0);
    scope.devices.PushMouseMotion(30, 0, 1000);
    UpdateInterfaceFrame(1);
    EXPECT_EQ(scope.Camera().alpha, 0.0f); // reset every frame, never turned
    // Insert is released, but the right button stays down, so the zoom key is shown to work during
    // a drag.
    scope.devices.PushKey(210, false, 1000);
    scope.devices.PushKey(201, true, 1000); // Page Up: zoom out
    const float distance = scope.Camera().distance;
    UpdateInterfaceFrame(2);
    EXPECT_GT(scope.Camera().distance, distance);
}

TEST(StatusLineHandoverTest, APostWithOnlyIfUnchangedNeverOverwritesWhatThePlayerWrote)
{
    CStatusLineHandover line;
    // Until SetLine reports that a line exists, a post is refused with 0.
    EXPECT_EQ(line.Post(u"Paused", false), 0); // no line yet
    line.SetLine(true, u"");
    std::u16string shown;

    EXPECT_EQ(line.Post(u"Waiting", true), 1); // the line shows what was last posted (nothing)
    ASSERT_TRUE(line.TakePending(&shown));
    EXPECT_EQ(shown, u"Waiting");
    // Taking the pending text counts as the line showing it, so a second checked post goes through
    // without another SetLine.
    EXPECT_EQ(line.Post(u"Still waiting", true), 1);
    ASSERT_TRUE(line.TakePending(&shown));
    EXPECT_EQ(shown, u"Still waiting");

    line.SetLine(true, u"the player's chat"); // changed in between
    // The result is 1 although nothing becomes pending. The text is still remembered, and the
    // empty post at the end of this test brings it back.
    EXPECT_EQ(line.Post(u"Waiting again", true), 1);
    EXPECT_FALSE(line.TakePending(&shown));

    // A plain post always shows; an empty one restores the last text posted with the check.
    line.Post(u"Paused", false);
    ASSERT_TRUE(line.TakePending(&shown));
    EXPECT_EQ(shown, u"Paused");
    // The remembered text is "Waiting again", not "Paused": a plain post is shown without
    // replacing the text kept from the last checked one.
    line.Post(nullptr, false);
    ASSERT_TRUE(line.TakePending(&shown));
    EXPECT_EQ(shown, u"Waiting again");
}

TEST(StatusLineHandoverTest, WithoutTheConsoleStripNothingIsPosted)
{
    SFrameScope scope;
    // The frame runs with no console strip set in the state, so no line is reported and the post
    // below is refused.
    UpdateInterfaceFrame(0);
    EXPECT_EQ(PostStatusLineText(u"Paused", 0), 0);
}

} // namespace
