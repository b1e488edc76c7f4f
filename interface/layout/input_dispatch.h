#pragma once
// Where every keyboard and mouse message goes: to the interface toolkit (dialogs, bar, panels)
// or, over a visible viewport with no toolkit window and no focus element, to the local player's
// controller (CGameInterface) as a key, click or drag on the map, with the map position of the
// tile under the cursor. Also the per-frame cursor and hover step and the cursor query for an
// object or a tile. The input layer (ui/input.h) calls DispatchInterfaceInput for each message it
// reads; the interface frame update (interface_frame.h) drains it once per frame.
//
// Main thread, inside the frame.

#include "interface/interface_state.h"

#include <cstdint>

class CGameInterface;
class CGameObject;
class CInput;
struct SInputMessage;

// The running controller, or null.
CGameInterface* InterfaceController();

// The handler's result; 0 while input is disabled; 1 when the message was consumed without one.
int DispatchInterfaceInput(const SInputMessage& message);
// Once per frame before the cursor is drawn: the cursor id (0 while input is disabled).
int32_t UpdateCursorAndHover();
// The cursor for an object or a tile of the current camera's world; 25 when neither applies.
int32_t GetCursorForTarget(CGameObject* object, int32_t tileX, int32_t tileY);

// The topmost visible viewport (2 down to 0) containing the point; -1 when none does or a toolkit
// window lies there.
int ViewportRowAt(int32_t x, int32_t y);

// The camera keys' actions. IsActionKeyHeld: the key bound to an action (the player's key
// bindings) is down, no toolkit element has the focus and a game or the editor runs.
enum ECameraAction : int32_t {
    kActionScrollLeft = 135,
    kActionScrollRight,
    kActionScrollUp,
    kActionScrollDown,
    kActionZoomIn,
    kActionZoomOut,
    kActionAngleUp,
    kActionAngleDown,
    kActionTurnLeft,
    kActionTurnRight,
};
int IsActionKeyHeld(int32_t action);
