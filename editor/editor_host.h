#pragma once
// What the level editor reads of the interface around it: the map cell under the pointer, the
// level the current view shows, the held mouse buttons and the left Shift key. The program's
// answers come from the interface (CInterfaceEditorHost); tests give their own.

#include "core/text/ref_string.h"

#include <cstdint>

class CEditorObjectPanel;

class IEditorHost {
public:
    virtual ~IEditorHost() = default;
    // The map cell under the pointer; negative coordinates when the pointer is over no tile.
    virtual void CursorCell(int* x, int* y)
    {
        *x = -1;
        *y = -1;
    }
    // Whether there is a current viewport, and whether its camera shows the tunnel level.
    virtual bool HasViewport() { return false; }
    virtual bool ShowsTunnelLevel() { return false; }
    virtual bool LeftButtonHeld() { return false; }
    virtual bool RightButtonHeld() { return false; }
    virtual bool LeftShiftHeld() { return false; }

    // A message box (button set as the toolkit's message box) whose pressed button goes to the
    // answer, when given.
    virtual void ShowMessage(const CRefWString& /*text*/, uint32_t /*buttons*/, int32_t* /*answer*/) {}
    // The panel opens the dialog of a menu command (or the player list).
    virtual void OpenCommandDialog(CEditorObjectPanel& /*panel*/, int /*command*/, intptr_t /*parameter*/) {}
    // The current view's camera turned to face north, its place, distance and view angle kept.
    virtual void TurnViewNorth() {}
    // The mini-map, and the interface's panel, shown when hidden and hidden when shown.
    virtual void ToggleMiniMap() {}
    virtual void TogglePanel() {}
    // The game clock moved on to the next time of the day `step` (256 steps a day); the
    // interface's clock shows it.
    virtual void SetTimeOfDay(int /*step*/) {}

    // 1 when the current view shows the tunnel level, else 0 (also without a viewport).
    int ViewLayer() { return HasViewport() && ShowsTunnelLevel() ? 1 : 0; }
};

// The interface's answers.
class CInterfaceEditorHost final : public IEditorHost {
public:
    void CursorCell(int* x, int* y) override;
    bool HasViewport() override;
    bool ShowsTunnelLevel() override;
    bool LeftButtonHeld() override;
    bool RightButtonHeld() override;
    bool LeftShiftHeld() override;
    void ShowMessage(const CRefWString& text, uint32_t buttons, int32_t* answer) override;
    void OpenCommandDialog(CEditorObjectPanel& panel, int command, intptr_t parameter) override;
    void TurnViewNorth() override;
    void ToggleMiniMap() override;
    void TogglePanel() override;
    void SetTimeOfDay(int step) override;
};
