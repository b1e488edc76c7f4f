/*
 * Answers the level editor's questions about pointer, mouse buttons, shift key and view, and
 * passes its requests for messages, dialogs and display changes on to the interface. The methods
 * keep nothing between calls: each asks the interface for its present state. Without an input
 * object no button or key counts as held, and without a viewport no tunnel level is shown.
 */
#include "editor/editor_host.h"

#include "editor/editor_object_panel.h"
#include "ui/message_box.h"

#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/layout/viewport_placement.h"
#include "interface/layout/viewports.h"
#include "render/camera/views.h"
#include "ui/input.h"
#include "world/game/game_state.h"

namespace {

constexpr uint8_t kScanLeftShift = 42;

uint32_t HeldButtons()
{
    CInput* input = InterfaceInput();
    return input != nullptr ? input->GetFlags() : 0;
}

} // namespace

// Both coordinates are -1 when no tile lies under the cursor; z carries that sign, so it is tested
// first.
void CInterfaceEditorHost::CursorCell(int* x, int* y)
{
    const SMapPosition position = MapPositionUnderCursor();
    if (position.z == kNoTileUnderCursor) {
        *x = -1;
        *y = -1;
        return;
    }
    *x = position.TileX();
    *y = position.TileY();
}

bool CInterfaceEditorHost::HasViewport() { return CurrentViewport() != nullptr; }
// The viewport is tested first, so the camera flag is not asked for without one.
bool CInterfaceEditorHost::ShowsTunnelLevel() { return HasViewport() && IsViewportCameraFlagClear(-1) == 0; }
bool CInterfaceEditorHost::LeftButtonHeld() { return (HeldButtons() & kInputLeft) != 0; }
bool CInterfaceEditorHost::RightButtonHeld() { return (HeldButtons() & kInputRight) != 0; }

bool CInterfaceEditorHost::LeftShiftHeld()
{
    CInput* input = InterfaceInput();
    return input != nullptr && input->IsKeyDown(kScanLeftShift);
}

void CInterfaceEditorHost::ShowMessage(const CRefWString& text, uint32_t buttons, int32_t* answer)
{
    ShowMessageBox(text, buttons, nullptr, answer);
}

void CInterfaceEditorHost::OpenCommandDialog(CEditorObjectPanel& panel, int command, intptr_t parameter)
{
    panel.OpenCommandDialog(command, parameter);
}

void CInterfaceEditorHost::TurnViewNorth() { Cameras().TurnCurrentViewNorth(); }

// Asks for the opposite of the shown flag.
void CInterfaceEditorHost::ToggleMiniMap()
{
    InterfaceHost().ShowInterfaceMap(InterfaceState().Has(kInterfaceMapShown) ? 0 : 1);
}

void CInterfaceEditorHost::TogglePanel()
{
    InterfaceHost().ShowInterfacePanel(InterfaceState().Has(kInterfacePanelShown) ? 0 : 1);
}

// The time is set first so that the clock is redrawn with it.
void CInterfaceEditorHost::SetTimeOfDay(int step)
{
    SetDayTime(step);
    InterfaceHost().RedrawClockAndWind();
}
