/*
 * Sorts input messages between the toolkit and the controller, and keeps the press positions that
 * tie a button's down, drag and release together. DispatchInterfaceInput chooses by message kind,
 * focus element, mode and viewport. ControllerMouse records where a button went down in the
 * interface state and closes the record on release by setting its z to kNotPressed.
 * IsPendingRelease and UpdateCursorAndHover read the same records, so a release or a drag can
 * still reach the controller after the pointer has left the views.
 */
#include "interface/layout/input_dispatch.h"

#include "interface/controller/options/shortcut_keys.h"

#include "interface/controller/game_interface.h"
#include "interface/interface_host.h"
#include "interface/layout/viewport_placement.h"
#include "interface/layout/viewports.h"
#include "render/screen_shots.h"
#include "render/camera/views.h"
#include "scene/terrain/terrain_scene.h"
#include "ui/input.h"
#include "ui/toolkit.h"
#include "world/game/game_record.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

constexpr uint32_t kKeyDown = 256;
constexpr uint32_t kKeyUp = 257;
constexpr uint8_t kScanReturn = 28;
constexpr uint8_t kScanPrintScreen = 183;
// Used as the row when a press already belongs to the controller. Being non-negative, it passes
// the tests that send a row below 0 to the toolkit.
constexpr int kPendingRelease = 3;
// As the state's cursorChoice it means that no cursor is forced; as the result of the hover step,
// that the controller's branch handled the frame.
constexpr int32_t kCursorNone = 28;
constexpr int32_t kCursorNoTarget = 25;

// The game's modes and the editor's: the controller takes the keys and the mouse over the views.
bool ControllerTakesInput() { return InterfaceState().mode <= kInterfaceModeEditor; }

bool HasFocusElement() { return Toolkit().GetFocusElement() != nullptr; }
// A focus element alone takes the keys but not the mouse; for that the toolkit must hold the
// capture as well.
bool FocusTakesMouse() { return HasFocusElement() && Toolkit().GetCapture() != 0; }

void MousePixels(int32_t* x, int32_t* y)
{
    // The input's coordinates are eight times finer than the pixels used here: 805 gives 100, the
    // remainder being dropped. Without an input object the point is 0, 0.
    CInput* input = InterfaceInput();
    *x = input != nullptr ? input->GetMouseX() / 8 : 0;
    *y = input != nullptr ? input->GetMouseY() / 8 : 0;
}

int ToolkitKey(const SInputMessage& m)
{
    // Whatever is not a key-down goes out as a key-up, so callers must pass key messages only.
    return m.message == kKeyDown ? Toolkit().RouteKeyDown(m.key, m.flags) : Toolkit().RouteKeyUp(m.key, m.flags);
}

int ToolkitMouse(const SInputMessage& m)
{
    // Messages 513 to 522 and 528 to 530 go on to the toolkit; others are answered 1, as consumed.
    if (m.message < 513 || m.message > 530 || (m.message > 522 && m.message < 528))
        return 1;
    return Toolkit().RouteMessage(m.message, m.x, m.y, m.data, m.flags);
}

// The world of the tile (the world whose rectangle holds it), or null.
CWorld* WorldOfTile(int32_t x, int32_t y)
{
    for (int slot = 0; slot < kWorldSlots; ++slot)
        if (CWorld* world = GetWorldSlot(slot); world != nullptr && world->rect.Contains(x, y))
            return world;
    return nullptr;
}

CWorld* CurrentCameraWorld()
{
    const CViewport* viewport = CurrentViewport();
    const CViewportCamera* camera = viewport != nullptr ? viewport->CurrentCamera() : nullptr;
    // Null when there is no current viewport or it has no camera; GetCursorForTarget then answers
    // with the no-target cursor.
    return camera != nullptr ? camera->GetWorld() : nullptr;
}

// A toolkit click on a viewport that is not current makes it current (swapping its world into
// the main view when AutoFlip is on) instead of reaching the controller.
int MakeViewportCurrent(int row)
{
    SInterfaceState& s = InterfaceState();
    // After the swap the clicked world is in viewport 0, so the rest of the function works on row
    // 0 instead of the row clicked.
    if (s.Has(kInterfaceAutoFlip) && row != 0) {
        SwapViewportWorlds(0, row);
        row = 0;
    }
    CViewport* viewport = GetViewport(row);
    if (viewport == nullptr)
        return 1;
    if (viewport->viewIndex != s.currentViewport) {
        if (Cameras().ActivateView(viewport->viewIndex))
            s.currentViewport = row;
        UpdateCornerBox(row);
    }
    // Looked up again because the activation above may have changed the current viewport. A
    // negative index means it has no world to show.
    if (CViewport* current = CurrentViewport()) {
        const int world = current->CurrentWorldIndex();
        if (world >= 0)
            ShowWorldInViewport(world, s.currentViewport, 1);
    }
    return 1;
}

int ControllerMouse(CGameInterface& controller, const SInputMessage& m, int row)
{
    SInterfaceState& s = InterfaceState();
    switch (m.message) {
    case 513:
        // A z other than kNotPressed marks the press as open; IsPendingRelease and the hover step
        // depend on it.
        s.leftPress = MapPositionUnderCursor();
        return controller.OnLeftDown(s.leftPress, m.flags);
    case 514:
        controller.OnLeftUp(MapPositionUnderCursor(), m.flags);
        // Closed only after the controller has handled the release, so the press position is still
        // in the state during OnLeftUp.
        s.leftPress.z = kNotPressed;
        return 1;
    case 515:
        controller.OnLeftDoubleClick(MapPositionUnderCursor(), m.flags);
        return 1;
    case 516:
        s.rightPress = MapPositionUnderCursor();
        controller.OnRightDown(s.rightPress, m.flags);
        return 1;
    case 517:
        // Unlike the left button, the right one reports the position of the press, so moving the
        // pointer before the release does not change the target.
        controller.OnRightUp(s.rightPress, m.flags);
        s.rightPress.z = kNotPressed;
        return 1;
    case 519:
        // The controller is not told of the middle button; the record only keeps its hold and
        // release on the controller's path.
        s.middlePress = MapPositionUnderCursor();
        return 1;
    case 520:
        s.middlePress.z = kNotPressed;
        return 1;
    case 522: {
        const CViewport* viewport = GetViewport(row);
        if (viewport == nullptr)
            return 1;
        // With a factor of 60, a message value of 120 gives 2.0. A factor of 0 or less counts as
        // 1, which avoids a division by zero.
        const float amount =
            static_cast<float>(m.data) / static_cast<float>(s.wheelZoomFactor > 0 ? s.wheelZoomFactor : 1);
        if (s.Has(kInterfaceAutoZoom))
            Cameras().TiltView(viewport->viewIndex, -amount);
        else
            Cameras().ZoomView(viewport->viewIndex, amount);
        return 1;
    }
    case 529:
        if (row == s.currentViewport)
            return controller.OnViewClick(MapPositionUnderCursor(), m.flags);
        return MakeViewportCurrent(row);
    default:
        return 1;
    }
}

// Whether the release ends a press that reached the controller.
bool IsPendingRelease(uint32_t message)
{
    const SInterfaceState& s = InterfaceState();
    // Each release is matched with its own button's record; one without an open press is routed by
    // its position like any other message.
    return (message == 514 && s.leftPress.z != kNotPressed) || (message == 520 && s.middlePress.z != kNotPressed) ||
           (message == 517 && s.rightPress.z != kNotPressed);
}

} // namespace

CGameInterface* InterfaceController() { return dynamic_cast<CGameInterface*>(GameRecord().interface); }

int ViewportRowAt(int32_t x, int32_t y)
{
    // Where viewports overlap, the higher row wins. A toolkit window over that viewport ends the
    // search with -1; lower rows are not tried.
    for (int row = kViewportCount - 1; row >= 0; --row) {
        const CViewport* viewport = GetViewport(row);
        if (viewport != nullptr && viewport->visible != 0 && viewport->rect.Contains(x, y))
            return Toolkit().FindTopWindowUnder(x, y) != nullptr ? -1 : row;
    }
    return -1;
}

int DispatchInterfaceInput(const SInputMessage& m)
{
    SInterfaceState& s = InterfaceState();
    if (s.Has(kInterfaceInputOff))
        return 0;
    const bool game = ControllerTakesInput();
    // Done before any handler runs, so that they all work with the world of the current camera.
    if (game && s.currentViewport >= 0)
        SetCurrentWorld(CurrentCameraWorld());

    const bool key = m.message == kKeyDown || m.message == kKeyUp;
    // Only the low byte is compared, so 0x11C matches kScanReturn (28) just as 0x1C does. The
    // controller gets the full code.
    const uint8_t scan = static_cast<uint8_t>(m.scanCode & 0xFF);
    if (key && (HasFocusElement() || s.mode >= kInterfaceModeFrontEnd)) {
        // The picture is taken on release, so key-downs repeated while the key is held take none.
        if (m.message == kKeyUp && scan == kScanPrintScreen) {
            TakeScreenshot();
            return 1;
        }
        return ToolkitKey(m);
    }
    CGameInterface* controller = InterfaceController();
    if (key && game && controller != nullptr) {
        if (m.message == kKeyUp) {
            if (scan == kScanPrintScreen) {
                TakeScreenshot();
                return 1;
            }
            return controller->OnKeyUp(m.scanCode) != 0 ? 1 : ToolkitKey(m);
        }
        int32_t x, y;
        MousePixels(&x, &y);
        int row = -1;
        for (int r = kViewportCount - 1; r >= 0 && row < 0; --r)
            if (const CViewport* viewport = GetViewport(r);
                viewport != nullptr && viewport->visible != 0 && viewport->rect.Contains(x, y))
                row = r;
        // Off the views, keys still reach the controller as long as some viewport is current;
        // without one they are swallowed.
        const bool overView = row >= 0 && Toolkit().FindTopWindowUnder(x, y) == nullptr;
        if (!overView && s.currentViewport < 0)
            return 1;
        // Tested before kInterfaceScrollOff, so the chat line opens even while that flag stops the
        // other keys.
        if (scan == kScanReturn)
            return InterfaceHost().OpenChatLine();
        if (s.Has(kInterfaceScrollOff))
            return 1;
        return controller->OnKeyDown(m.scanCode, m.flags) != 0 ? 1 : ToolkitKey(m);
    }
    if (key)
        return ToolkitKey(m);

    if (!game)
        return ToolkitMouse(m);
    int row = ViewportRowAt(m.x, m.y);
    // An open press overrides the row found, even over a toolkit window; otherwise the controller
    // would miss the release and the record would stay open.
    if (IsPendingRelease(m.message))
        row = kPendingRelease;
    else if (row < 0)
        return ToolkitMouse(m);
    if (FocusTakesMouse())
        return ToolkitMouse(m);
    if (controller == nullptr)
        return 1;
    return ControllerMouse(*controller, m, row);
}

int32_t UpdateCursorAndHover()
{
    SInterfaceState& s = InterfaceState();
    if (s.Has(kInterfaceInputOff))
        return 0;
    if (s.cursorChoice != kCursorNone)
        return s.cursorChoice;
    int32_t x, y;
    MousePixels(&x, &y);
    CInput* input = InterfaceInput();
    const uint32_t buttons = input != nullptr ? input->GetFlags() : 0;
    CGameInterface* controller = InterfaceController();
    if (ControllerTakesInput()) {
        int row = ViewportRowAt(x, y);
        // A button held since a press on the map keeps the controller's branch active when the
        // pointer leaves the views.
        if (((buttons & kInputLeft) != 0 && s.leftPress.z != kNotPressed) ||
            ((buttons & kInputMiddle) != 0 && s.middlePress.z != kNotPressed))
            row = kPendingRelease;
        const bool rightHeld = (buttons & kInputRight) != 0 && s.rightPress.z != kNotPressed;
        // A placement follows the pointer over the views (the test answers a tile it has seen from
        // its cache); with the left button held the press does it below.
        if (row >= 0 && (buttons & kInputLeft) == 0 && !FocusTakesMouse() && controller != nullptr)
            controller->UpdatePlacementCheck(buttons & 0xFF);
        if ((rightHeld || row >= 0) && !FocusTakesMouse() && controller != nullptr) {
            if ((buttons & kInputLeft) != 0)
                controller->OnLeftHeld(MapPositionUnderCursor(), buttons);
            // The box begins once the pointer leaves the distance within which a press and release
            // still make a click: a hand that trembles while it clicks the ground gives an order.
            int32_t px, py;
            if (input != nullptr && input->GetDragOrigin(kInputLeft, &px, &py) &&
                input->HasLeftClickDistance(kInputLeft)) {
                // Movement within the tile of the press is not reported; the drag needs a
                // different x or y.
                const SMapPosition current = MapPositionUnderCursor();
                if (current.x != s.leftPress.x || current.y != s.leftPress.y)
                    controller->OnLeftDrag(s.leftPress, current, buttons);
            }
            return kCursorNone;
        }
    }
    const int answer = Toolkit().RouteMouseMove(x, y, buttons);
    // The toolkit's kCursorNone becomes 0, so a result of 28 comes only from the controller's
    // branch above.
    return answer == kCursorNone ? 0 : answer;
}

int32_t GetCursorForTarget(CGameObject* object, int32_t tileX, int32_t tileY)
{
    CGameInterface* controller = InterfaceController();
    CWorld* cameraWorld = CurrentCameraWorld();
    if (controller == nullptr || cameraWorld == nullptr)
        return kCursorNoTarget;
    if (object != nullptr) {
        // Object coordinates are 256 to a tile: 2600 >> 8 is tile 10. An object in another world
        // falls through to the tile test.
        if (WorldOfTile(object->GetX() >> 8, object->GetY() >> 8) == cameraWorld)
            return controller->SetHoverObject(object);
    }
    if (tileX >= 0 && tileY >= 0 && WorldOfTile(tileX, tileY) == cameraWorld)
        return controller->SetHoverCell(tileX, tileY);
    return kCursorNoTarget;
}

int IsActionKeyHeld(int32_t action)
{
    CInput* input = InterfaceInput();
    if (input == nullptr || HasFocusElement() || GameRecord().state > eGameEditor)
        return 0;
    IShortcutKeys& keys = ShortcutKeys();
    const int32_t row = keys.CommandAction(action);
    const uint32_t key = row >= 0 ? keys.BoundKey(row) : 0;
    // The range is checked before the cast, since a key of 300 would otherwise be narrowed to 44.
    return key != 0 && key < 256 && input->IsKeyDown(uint8_t(key)) ? 1 : 0;
}
