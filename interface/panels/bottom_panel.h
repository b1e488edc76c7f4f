#pragma once
// CBottomPanel: the in-game window that holds the selection panel (command_panel.h) along the
// screen edge, beside the mini-map. It adds to the selection panel what a window needs: its window
// procedure, the per-frame update (the toolkit's frame message) and the slide of the interface
// panels. The interface layout makes it through the host's selection-panel factory.
//
// The panel follows the selection: a change the controller counts (every selection change) or a
// held object that died shows the current selection again; otherwise each frame only compares
// what it shows with what its object holds.

#include "core/containers/ref_object.h"
#include "interface/panels/command_panel.h"
#include "ui/dialog.h"

#include <cstdint>

class CGameObject;
class CGroupShortcutList;

class CBottomPanel : public CDialog, public CCommandPanel {
public:
    // The window styles of a shown and of a hidden bottom panel.
    static constexpr uint32_t kShownStyle = 0x10400001;
    static constexpr uint32_t kHiddenStyle = 0x400001;
    // The interface skin of its frame.
    static constexpr int32_t kFrameSkin = 166;

    CBottomPanel();
    ~CBottomPanel() override;

    // Makes and opens the window and lays the panel out; 1, or 0 when the window cannot be made.
    int Create(const SUiRect& rect, bool shown, CSkin* skin);

    void UpdateSelectionPanel() override;
    int SelectPanelView(int force) override;
    int32_t GetDialogKind() const { return 1; }
    // The group shortcut list follows the window (each frame, when the window moved).
    void FollowWithGroupList();

    // The group shortcut strip above the panel (null while "ShowGroupsDialog" is off) and its
    // height, 0 without one.
    CGroupShortcutList* GetGroupShortcuts() const { return m_groupList.Get(); }
    int32_t GetGroupListHeight() const;
    // After the controller changed a group: the strip shows the groups anew.
    int RefreshGroupShortcuts(int kind);
    // The strip is ended and let go (the panel's window ends).
    void EndGroupList();

private:
    // Makes the strip in place of one held before.
    void MakeGroupList();

    TRefPtr<CGroupShortcutList> m_groupList;
    int32_t m_lastShowGroupsDialog = 0;
    // The object the panel describes (one reference).
    TRefPtr<CGameObject> m_held;
    uint32_t m_seenChanges = 0;
};

// The bottom panel's window procedure.
int32_t BottomPanelProc(CDialog* window, uint32_t message, int32_t wparam, int32_t lparam);
