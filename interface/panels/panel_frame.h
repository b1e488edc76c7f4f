#pragma once
// CPanelFrame: the right-click properties window, a small modal window at the mouse cursor that
// shows the command buttons of one of the local player's own units or buildings, without the
// preview and texts of the bottom panel. A command chosen there runs on the object (a command that
// waits for a target on the map selects the object first) and closes the window; Escape, a click
// outside it (which also reaches the world) or a key that runs an interface command close it too.
// Opened on a selected object, it works on the whole selection instead.
//
// The controller opens it through its interface host (OpenPropertiesPanel) and keeps it as its
// open screen dialog of kind 20 (CPanelFrameDialog), which ends it when the selection changes and
// the window has no commands.
//
// GetFreeScreenRect, the screen less the interface bar and the shown bottom panel, places this
// window and the in-game screens.

#include "core/containers/ref_object.h"
#include "interface/controller/controller_services.h"
#include "interface/panels/command_panel.h"
#include "objects/commands/command_list.h"
#include "ui/dialog.h"

#include <cstdint>

class CGameObject;

SUiRect GetFreeScreenRect();

// Where the window of that size opens for the cursor inside the free rectangle with its margins
// (left, top, right, bottom): beside the cursor where it fits, else on its other side, always
// inside the rectangle.
SUiRect PlacePanelFrame(const SUiRect& free, int32_t cursorX, int32_t cursorY, int32_t width, int32_t height,
                        const int32_t margins[4]);

class CPanelFrame : public CDialog, public CCommandPanel {
public:
    static constexpr int32_t kDialogKind = 20;

    CPanelFrame();
    ~CPanelFrame() override;

    int32_t GetDialogKind() const { return kDialogKind; }
    // Opens the window for the object at the cursor; 1, or 0 when it cannot be made.
    int Open(CGameObject* object);

    void UpdateSelectionPanel() override;
    int SelectPanelView(int force) override;
    int HasPreview() override { return 0; }
    int HasStatusArea() override { return 0; }
    int KeepsPageButtons() override { return 0; }

    // Runs the command of a row of the window's list.
    void RunCommand(int32_t row);
    bool IsSelectionMode() const { return m_selectionMode; }
    CGameObject* GetTarget() const { return m_target.Get(); }
    CCommandList& Commands() { return m_commands; }
    // The window's list in target mode, the controller's in selection mode (null without one).
    CCommandList* ShownList();
    // The window ends; its target and held object are let go.
    void End();

private:
    // Builds the window's own list for the target; false when the target no longer qualifies.
    bool TargetQualifies() const;
    void BuildTargetList();

    bool m_selectionMode = false;
    TRefPtr<CGameObject> m_target;
    TRefPtr<CGameObject> m_held;
    CCommandList m_commands;
};

int32_t PanelFrameProc(CDialog* window, uint32_t message, int32_t wparam, int32_t lparam);

// The properties window as the controller's open dialog of kind 20.
class CPanelFrameDialog final : public IScreenDialog {
public:
    explicit CPanelFrameDialog(CPanelFrame* frame) : m_frame(frame) {}
    int Kind() override { return CPanelFrame::kDialogKind; }
    int IsAlive() override { return m_frame && m_frame->IsAlive() != 0 ? 1 : 0; }
    void Close(int result) override;
    int HasCommandContent() override;
    void PeriodicUpdate() override {}
    CPanelFrame* Frame() const { return m_frame.Get(); }

private:
    TRefPtr<CPanelFrame> m_frame;
};

// Opens the properties window for the object and makes it the controller's open dialog.
void OpenPropertiesWindow(CGameObject* object);
// The open properties window, null when none.
CPanelFrame* CurrentPanelFrame();
