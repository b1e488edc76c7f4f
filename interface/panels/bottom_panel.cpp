/*
 * Joins a dialog window to the selection panel and keeps the group shortcut strip next to it.
 * Window messages arrive at BottomPanelProc, where the interface host may consume them first; the
 * timer message drives UpdateSelectionPanel, and messages without a case of their own go to
 * SelectionPanelCommand unless the pause blocks input. The selection change count and the strip
 * option are remembered between ticks, so a difference triggers the rebuilding.
 */
#include "interface/panels/bottom_panel.h"

#include "interface/controller/options/interface_options.h"
#include "interface/interface_host.h"
#include "interface/panels/group_shortcut_list.h"
#include "interface/interface_state.h"
#include "interface/panels/panel_controller.h"
#include "interface/session/pause_notice.h"
#include "objects/game_object.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/button.h"
#include "ui/controls/list_box.h"
#include "ui/controls/scroll_bar.h"
#include "ui/text/attached_text.h"

namespace {

constexpr uint32_t kMessageEnded = 2;
constexpr uint32_t kMessageSlideFinished = 20;
constexpr uint32_t kMessageTimer = 275;

} // namespace

// The base receives the address of m_held before that member is constructed, so its constructor
// may store the pointer but must not use what it points to.
CBottomPanel::CBottomPanel() : CCommandPanel(&m_held), m_lastShowGroupsDialog(PanelOptions().showGroupsDialog)
{
    SetParent(this);
}

CBottomPanel::~CBottomPanel() { EndGroupList(); }

// The new list is kept only after its Create succeeds, so a non-null m_groupList is a created
// strip; a failure leaves none.
void CBottomPanel::MakeGroupList()
{
    EndGroupList();
    TRefPtr<CGroupShortcutList> list = TRefPtr<CGroupShortcutList>::Adopt(new CGroupShortcutList);
    if (list->Create(this) != 0)
        m_groupList = list;
}

void CBottomPanel::EndGroupList()
{
    if (!m_groupList)
        return;
    m_groupList->EndDialog(-1);
    m_groupList = TRefPtr<CGroupShortcutList>();
}

int32_t CBottomPanel::GetGroupListHeight() const { return m_groupList ? m_groupList->GetRect().Height() : 0; }

int CBottomPanel::RefreshGroupShortcuts(int kind) { return m_groupList ? m_groupList->Refresh(0) : kind; }

void CBottomPanel::FollowWithGroupList()
{
    if (!m_groupList)
        return;
    int32_t x = 0, y = 0;
    m_groupList->ComputePosition(this, &x, &y);
    if (x == m_groupList->GetRect().left && y == m_groupList->GetRect().top)
        return;
    m_groupList->OffsetBy(x - m_groupList->GetRect().left, y - m_groupList->GetRect().top);
}

int CBottomPanel::Create(const SUiRect& rect, bool shown, CSkin* skin)
{
    if (CDialog::Create(shown ? kShownStyle : kHiddenStyle, rect, skin) == 0)
        return 0;
    if (Open(&BottomPanelProc, 0, 0, 0) != 1)
        return 0;
    // Changes counted up to here are taken as seen, so the first tick does not select the view
    // again because of them.
    m_seenChanges = PanelController().SelectionChangeCount();
    Layout();
    m_lastShowGroupsDialog = PanelOptions().showGroupsDialog;
    if (m_lastShowGroupsDialog != 0)
        MakeGroupList();
    else
        EndGroupList();
    return 1;
}

void CBottomPanel::UpdateSelectionPanel()
{
    const uint32_t changes = PanelController().SelectionChangeCount();
    CGameObject* held = GetHeldObject();
    if (changes != m_seenChanges || (held != nullptr && !held->HasFlags(ObjectFlag::Initialised))) {
        m_seenChanges = changes;
        SelectPanelView(0);
    }
    CCommandPanel::UpdateSelectionPanel();
    const int32_t option = PanelOptions().showGroupsDialog;
    if (option != m_lastShowGroupsDialog) {
        // The value is stored before the strip is made, so a failed creation is tried again at the
        // next change of the option, not at every tick.
        m_lastShowGroupsDialog = option;
        if (option != 0 && !m_groupList)
            MakeGroupList();
        else if (option == 0)
            EndGroupList();
    }
    if (m_groupList) {
        FollowWithGroupList();
        m_groupList->Refresh(0);
    }
}

int CBottomPanel::SelectPanelView(int force)
{
    const int result = CCommandPanel::SelectPanelView(force);
    if (m_groupList)
        m_groupList->Refresh(0);
    return result;
}

int32_t BottomPanelProc(CDialog* window, uint32_t message, int32_t wparam, int32_t lparam)
{
    auto* panel = dynamic_cast<CBottomPanel*>(window);
    if (panel == nullptr)
        return DefaultDialogProc(window, message, wparam, lparam);
    if (InterfaceHost().PanelPreDispatch(window, message, wparam, lparam) != 0)
        return 1;
    switch (message) {
    case kMessageTimer:
        // The timer case comes before the pause check, so the panel keeps following its object
        // while input is blocked.
        panel->UpdateSelectionPanel();
        // The docked panel slides with the interface's other docked windows (the pre-dispatch
        // stepped it); a panel outside the docking slides on its own.
        if (window == InterfaceState().infoPanel.Get())
            return 1;
        return DefaultDialogProc(window, message, wparam, lparam);
    case kMessageEnded:
        // The strip goes first, while the panel still has its contents.
        panel->EndGroupList();
        panel->SelectionPanelCommand(message, wparam, lparam);
        return 1;
    case kMessageSlideFinished:
        if (InterfaceState().Has(kInterfacePanelShown))
            panel->RebuildTooltips(0);
        return 1;
    default:
        if (IsInputBlockedByPause() != 0)
            return 1;
        return panel->SelectionPanelCommand(message, wparam, lparam);
    }
}
