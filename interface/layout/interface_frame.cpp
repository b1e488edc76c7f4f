/*
 * Runs the interface once per frame in a fixed order: posted text, input polling, camera motion,
 * timed work, the controller's step, then the toolkit timers. The pointer passes through as a pair
 * of pixel coordinates: drags pin it at the press point, EdgeFactor clamps it and rates its
 * closeness to an edge, scrolling uses those ratings, and the result is written back to the input
 * device. When StepCampaignGlobe returns true, a shorter path replaces everything after polling.
 * Settings and counters live in the shared interface state, which the layout code also writes.
 */
#include "interface/layout/interface_frame.h"

#include "interface/controller/game_interface.h"
#include "interface/layout/input_dispatch.h"
#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/layout/viewport_placement.h"
#include "interface/layout/viewports.h"
#include "render/camera/views.h"
#include "ui/input.h"
#include "ui/toolkit.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Must match kStripMessageItem in interface_layout.cpp, the id under which the strip's message
// label is created; otherwise MessageLine misses that label.
constexpr int32_t kItemMessageLine = 8484;
constexpr int32_t kCursorNone = 28;

bool ViewsSuspended() { return (InterfaceState().flags & kInterfaceSuspendMask) != 0; }

// The message line of the console strip, or null.
CUIElement* MessageLine()
{
    SInterfaceState& s = InterfaceState();
    return s.consoleStrip ? s.consoleStrip->GetItem(kItemMessageLine) : nullptr;
}

// Shows a text posted since the last frame, then tells the hand-over what the line shows now.
void ApplyPostedLine()
{
    SInterfaceState& s = InterfaceState();
    std::u16string text;
    if (s.statusLine.TakePending(&text) && s.consoleStrip && MessageLine() != nullptr) {
        // An empty text reports the line as free (1), any other text as taken (0).
        if (IControllerFrame* controller = RunningControllerFrame())
            controller->SetStatusLineFree(text.empty() ? 1 : 0);
        s.consoleStrip->SetItemText(kItemMessageLine, text.c_str());
    }
    CRefWString shown;
    const bool exists = s.consoleStrip && MessageLine() != nullptr;
    if (exists)
        s.consoleStrip->GetItemText(kItemMessageLine, &shown);
    s.statusLine.SetLine(exists, shown.View());
}

// The view index of the topmost visible viewport under a point with no toolkit window there;
// -1 when none.
int DragView(int32_t x, int32_t y)
{
    // The row picks the viewport; the camera calls take its viewIndex instead, so the row must not
    // be passed on to them.
    const int row = ViewportRowAt(x, y);
    const CViewport* viewport = GetViewport(row);
    return viewport != nullptr ? viewport->viewIndex : -1;
}

// Right and middle drags turn, tilt and zoom the view under the press point and hold the pointer
// at the press point on the axes they use.
void ApplyDrags(CInput& input, int32_t* x, int32_t* y)
{
    SInterfaceState& s = InterfaceState();
    CCameraSystem& cameras = Cameras();
    const uint32_t buttons = input.GetFlags();
    int32_t px, py;
    if ((buttons & kInputRight) != 0 && input.GetDragOrigin(kInputRight, &px, &py)) {
        const int view = DragView(px, py);
        if (view >= 0) {
            // Measured from the press point. As the pointer is put back there afterwards, each
            // frame sees just the new motion: pressed at 400 and now at 415, dx is 15 and the turn
            // 0.5. With rotation forbidden, x is left alone and the pointer moves freely sideways.
            const float dx = static_cast<float>(*x - px), dy = static_cast<float>(*y - py);
            if (!s.Has(kInterfaceNoRotation)) {
                cameras.RotateView(view, dx * kDragTurnPerPixel);
                if (dx != 0)
                    s.cursorChoice = kCursorTurning;
                *x = px;
            }
            // Vertical motion goes to one axis and zero to the other: tilt with the sign reversed
            // under automatic zoom, zoom while the left button is held too, plain tilt otherwise.
            // 15 pixels down give -0.5, 0.5 and 0.5.
            if (s.Has(kInterfaceAutoZoom)) {
                cameras.ZoomView(view, 0);
                cameras.TiltView(view, -dy * kDragTurnPerPixel);
            } else if ((buttons & kInputLeft) != 0) {
                cameras.ZoomView(view, dy * kDragTurnPerPixel);
                cameras.TiltView(view, 0);
            } else {
                cameras.ZoomView(view, 0);
                cameras.TiltView(view, dy * kDragTurnPerPixel);
            }
            *y = py;
        }
    }
    if ((buttons & kInputMiddle) != 0 && input.GetDragOrigin(kInputMiddle, &px, &py)) {
        const int view = DragView(px, py);
        if (view >= 0) {
            const float dy = static_cast<float>(*y - py);
            if (s.Has(kInterfaceAutoZoom)) {
                cameras.ZoomView(view, 0);
                cameras.TiltView(view, -dy * kDragTurnPerPixel);
            } else {
                cameras.TiltView(view, 0);
                cameras.ZoomView(view, dy * kDragTurnPerPixel);
            }
            *x = px;
            *y = py;
        }
    }
}

// Edge contact and the scroll keys move the current view; every other view stands still. Then
// the first held zoom, tilt or turn key acts.
void ApplyScrolling(float ex, float ey)
{
    SInterfaceState& s = InterfaceState();
    CCameraSystem& cameras = Cameras();
    const bool blocked = s.Has(kInterfaceScrollOff);
    const float k = s.kbdScroll;
    float vx = 0, vy = 0;
    // The keys count while the pointer touches no edge. Once one axis reaches 1, both factors
    // apply, so the ramp of the other axis steers the direction: ex -1 with ey -0.6 scrolls left
    // and, at 0.6 of the speed, up.
    if (std::fabs(ex) < 1.0f && std::fabs(ey) < 1.0f) {
        if (!blocked) {
            vx = IsActionKeyHeld(kActionScrollLeft) ? -k : IsActionKeyHeld(kActionScrollRight) ? k : 0.0f;
            vy = IsActionKeyHeld(kActionScrollUp) ? -k : IsActionKeyHeld(kActionScrollDown) ? k : 0.0f;
        }
    } else if (!blocked) {
        vx = ex * s.mouseScroll;
        vy = ey * s.mouseScroll;
    }
    for (int i = 0; i < kViewportCount; ++i) {
        const CViewport* viewport = GetViewport(i);
        if (viewport == nullptr)
            continue;
        if (i == s.currentViewport)
            cameras.ApplyCameraForce(viewport->viewIndex, vx, vy);
        else
            cameras.ApplyCameraForce(viewport->viewIndex, 0, 0);
    }
    if (blocked)
        return;
    const CViewport* current = CurrentViewport();
    const int view = current->viewIndex;
    const bool autoZoom = s.Has(kInterfaceAutoZoom);
    // One key acts per frame, the first held in this chain. Under automatic zoom the zoom keys
    // tilt instead.
    if (IsActionKeyHeld(kActionZoomIn))
        autoZoom ? cameras.TiltView(view, k) : cameras.ZoomView(view, -k);
    else if (IsActionKeyHeld(kActionZoomOut))
        autoZoom ? cameras.TiltView(view, -k) : cameras.ZoomView(view, k);
    else if (IsActionKeyHeld(kActionAngleUp))
        cameras.TiltView(view, -k);
    else if (IsActionKeyHeld(kActionAngleDown))
        cameras.TiltView(view, k);
    else if (!s.Has(kInterfaceNoRotation) && IsActionKeyHeld(kActionTurnLeft))
        cameras.RotateView(view, -k);
    else if (!s.Has(kInterfaceNoRotation) && IsActionKeyHeld(kActionTurnRight))
        cameras.RotateView(view, k);
}

} // namespace

float EdgeFactor(int32_t* c, int32_t size)
{
    // For a size of 800 the band is 100 and the high ramp starts at 700: 50 gives -0.5, 400 gives
    // 0, 750 gives 0.5 and 799 gives 1. Sizes below 8 have no band and leave here, before the
    // divisions by it.
    const int32_t band = size / 8;
    if (band <= 0)
        return 0.0f;
    if (*c <= 0) {
        *c = 0;
        return -1.0f;
    }
    if (*c < band)
        return static_cast<float>(*c - band) / static_cast<float>(band);
    const int32_t far = 7 * size / 8;
    if (*c < far)
        return 0.0f;
    if (*c < size - 1)
        return static_cast<float>(*c - far) / static_cast<float>(band);
    *c = size - 1;
    return 1.0f;
}

void UpdateInterfaceFrame(uint32_t /*frame*/)
{
    SInterfaceState& s = InterfaceState();
    IInterfaceHost& host = InterfaceHost();
    // The toolkit counts the frames: its windows' timers read the count (a tooltip shows once the
    // pointer has rested a frame, animated buttons turn their models by it).
    CToolkit& toolkit = Toolkit();
    toolkit.SetFrameCounter(toolkit.GetFrameCounter() + 1);
    CCameraSystem& cameras = Cameras();
    if (s.Has(kInterfaceNoRotation) && s.currentViewport >= 0) {
        cameras.SetViewCamera(-1, -1, -1, 0, -1, 0, 1);
    }
    ApplyPostedLine();

    CInput* input = InterfaceInput();
    if (input != nullptr)
        input->PollInput();
    // The device counts in eighths of a pixel: 3200 is pixel 400. Positions written back are
    // multiplied by 8 again.
    int32_t x = input != nullptr ? input->GetMouseX() / 8 : 0;
    int32_t y = input != nullptr ? input->GetMouseY() / 8 : 0;
    s.cursorChoice = kCursorNone;

    if (host.StepCampaignGlobe()) {
        // This path returns before EdgeFactor, which otherwise keeps the pointer on the screen, so
        // it clamps for itself.
        x = std::clamp(x, 0, s.screenWidth);
        y = std::clamp(y, 0, s.screenHeight);
        if (input != nullptr)
            input->SetMousePosition(x * 8, y * 8);
        GameServices().flow->RunQueuedMissionStarts();
        Toolkit().SendTimerToTopWindows();
        return;
    }

    const bool game = s.mode < kInterfaceModeEditor;
    if (game && !ViewsSuspended() && !s.Has(kInterfaceScrollOff) && input != nullptr)
        ApplyDrags(*input, &x, &y);
    // Called after the drags, so a pointer pinned at its press point does not count as edge
    // contact, and in the editor too, where just the clamping matters.
    const float ex = EdgeFactor(&x, s.screenWidth);
    const float ey = EdgeFactor(&y, s.screenHeight);
    // ApplyScrolling uses the current viewport without a null check of its own, so this test must
    // stay.
    if (game && !ViewsSuspended() && CurrentViewport() != nullptr)
        ApplyScrolling(ex, ey);
    if (input != nullptr)
        input->SetMousePosition(x * 8, y * 8);

    ++s.frameCounter;
    // The test for a positive value also keeps the remainder from dividing by zero.
    if (s.outputTime > 0 && s.frameCounter % static_cast<uint32_t>(s.outputTime) == 0)
        host.ScrollConsoleWindow();
    // Zero means no countdown is running; the step from 1 to 0 starts the theme once.
    if (s.musicCountdown != 0 && --s.musicCountdown == 0)
        host.StartMusicTheme(0);
    if (GameRecord().state <= eGameEditor)
        host.StepWorldMap(GameServices().pacing->IsGamePaused() && s.frameCounter % 11 == 0);
    if (IControllerFrame* controller = RunningControllerFrame())
        controller->StepFrame();
    GameServices().flow->RunQueuedMissionStarts();
    Toolkit().SendTimerToTopWindows();
}

void DrawInterfaceOverlay()
{
    SInterfaceState& s = InterfaceState();
    if (s.mode < kInterfaceModeEditor && s.Has(kInterfaceCompass) && !ViewsSuspended() && s.compass != nullptr) {
        // Must come before DrawCompass, which is given the corner box from the shared state. The
        // compass is drawn before the windows, so they cover it.
        UpdateCornerBox(s.currentViewport);
        const CCamera* camera = Cameras().ViewCamera(-1);
        InterfaceHost().DrawCompass(s.compass, s.cornerBox, camera != nullptr ? camera->alpha : 0.0f);
    }
    Toolkit().DrawTopWindows();
}

int PostStatusLineText(const char16_t* text, int onlyIfUnchanged)
{
    // Touches no window, which is what lets other threads call it; ApplyPostedLine shows the text
    // in the next frame.
    return InterfaceState().statusLine.Post(text, onlyIfUnchanged != 0);
}
