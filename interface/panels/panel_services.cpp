/*
 * Passes the controller's refresh calls on to the windows that show the selection. The properties
 * window takes part only in selection mode, because in target mode it shows a list of its own. The
 * windows are looked up again on every call, so none is remembered and an absent one is skipped.
 */
#include "interface/panels/panel_services.h"

#include "interface/interface_state.h"
#include "interface/panels/bottom_panel.h"
#include "interface/panels/panel_frame.h"

namespace {

// The bottom panel window and the properties window while it shows the selection.
template <class F>
void ForEachSelectionPanel(F&& f)
{
    // The cast gives null for an empty pointer or another kind of window.
    if (auto* bottom = dynamic_cast<CBottomPanel*>(InterfaceState().infoPanel.Get()))
        f(*static_cast<CCommandPanel*>(bottom));
    if (CPanelFrame* frame = CurrentPanelFrame(); frame != nullptr && frame->IsSelectionMode())
        f(*static_cast<CCommandPanel*>(frame));
}

} // namespace

void CPanelControllerServices::RefreshCommandPanels()
{
    ForEachSelectionPanel([](CCommandPanel& panel) { panel.SelectPanelView(1); });
}

void CPanelControllerServices::RefreshCommandPanelButtons()
{
    ForEachSelectionPanel([](CCommandPanel& panel) { panel.RefreshCommandButtons(); });
}

void CPanelControllerServices::RefreshCommandButton(int32_t row)
{
    ForEachSelectionPanel([row](CCommandPanel& panel) { panel.RefreshCommandButton(row); });
}

void CPanelControllerServices::RefreshGroupList()
{
    if (auto* bottom = dynamic_cast<CBottomPanel*>(InterfaceState().infoPanel.Get()))
        bottom->RefreshGroupShortcuts(0);
}
