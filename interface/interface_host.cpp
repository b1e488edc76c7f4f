/*
 * Supplies default behaviour for IInterfaceHost by passing calls on to the docking, layout,
 * front-end, console, world-map and controller code. Callers come in through InterfaceHost(),
 * which reads a service slot set up with DefaultHost(), so a replacement host overrides just the
 * virtual methods it needs and inherits the rest. The host keeps no data of its own. Calls that
 * need the controller look it up in the game record at that moment, and do nothing or answer false
 * when none of the expected type is there.
 */
#include "interface/interface_host.h"

#include "core/console/console.h"
#include "interface/build/build_panel.h"
#include "interface/controller/game_interface.h"
#include "interface/front_end/front_end.h"
#include "interface/interface_state.h"
#include "interface/front_end/interface_window_proc.h"
#include "interface/layout/chat_line.h"
#include "interface/layout/console_window.h"
#include "interface/layout/interface_bar.h"
#include "interface/layout/panel_docking.h"
#include "interface/mission_globe.h"
#include "interface/panels/bottom_panel.h"
#include "interface/panels/panel_frame.h"
#include "scene/day_cycle.h"
#include "world/game/game_record.h"
#include "world/world_map.h"

namespace {

IInterfaceHost& DefaultHost()
{
    static IInterfaceHost host;
    return host;
}

} // namespace

CDialog* IInterfaceHost::CreateSelectionPanel(const SUiRect& rect, uint32_t style, CSkin* skin, bool /*besideMap*/)
{
    // The local pointer holds the new window's first reference, so a failed Create below frees the
    // panel on return. Of the style bits, kDialogVisible alone reaches the panel.
    TRefPtr<CBottomPanel> panel = TRefPtr<CBottomPanel>::Adopt(new CBottomPanel);
    if (panel->Create(rect, (style & kDialogVisible) != 0, skin) == 0)
        return nullptr;
    CBottomPanel* made = panel.Get();
    // The local pointer drops its reference on return; this extra one is what the caller receives
    // and must release. Without it the returned pointer would dangle.
    made->AddRef();
    return made;
}

void IInterfaceHost::OpenPropertiesPanel(CGameObject* object) { OpenPropertiesWindow(object); }

CDialog* IInterfaceHost::CreateConstructionPanel(const SUiRect& rect, uint32_t style, CSkin* /*skin*/)
{
    TRefPtr<CBuildPanel> panel = TRefPtr<CBuildPanel>::Adopt(new CBuildPanel);
    if (panel->Create(rect, (style & kDialogVisible) != 0) == 0)
        return nullptr;
    CBuildPanel* made = panel.Get();
    // Same ownership as in CreateSelectionPanel: one reference survives for the caller.
    made->AddRef();
    return made;
}

bool IInterfaceHost::ToggleProductionItemGroup(int32_t group)
{
    // A null record entry and an interface of another class both give null here, so the answer is
    // false and the key goes on to make a group of the selection.
    auto* controller = dynamic_cast<CGameInterface*>(GameRecord().interface);
    return controller != nullptr && controller->ToggleProductionGroup(group) != 0;
}

void IInterfaceHost::ShowConsoleLine(const char16_t* text) { Console().PrintWide(text); }

// The leading :: is needed: the plain name would find this member and call itself without end.
void IInterfaceHost::RefreshInterfaceBar() { ::RefreshInterfaceBar(); }
void IInterfaceHost::ResetChatAddressee() { InterfaceState().chatAddressee = 0; }
void IInterfaceHost::SetBarItemChecked(int32_t item, bool checked) { SetBarButtonChecked(item, checked); }

void IInterfaceHost::ShowInterfacePanel(int shown) { ShowInterfacePanelWindow(shown); }
void IInterfaceHost::ShowInterfaceMap(int shown) { ShowInterfaceMapWindow(shown); }
void IInterfaceHost::ShowInterfaceList(int shown) { ShowInterfaceListWindow(shown); }

void IInterfaceHost::ShowPanelVariant(bool editor, int shown)
{
    editor ? ShowInfoPanelEditor(shown) : ShowInfoPanelGame(shown);
}

void IInterfaceHost::ShowMapVariant(bool editor, int shown) { editor ? ShowMiniMapEditor(shown) : ShowMiniMapGame(shown); }

void IInterfaceHost::ScrollConsoleWindow() { ScrollMessageLines(); }

DialogProc IInterfaceHost::InterfaceWindowProc() { return ::InterfaceWindowProc; }

int IInterfaceHost::PanelPreDispatch(CDialog* window, uint32_t message, int32_t wparam, int32_t lparam)
{
    // The per-frame message steps the docked windows' slides, the panel's among them; the panel's
    // own per-frame update still follows.
    if (message == 275) {
        // The docking answer is dropped for this message, so even a nonzero one cannot stop the
        // panel's own handling. For other messages nonzero passes through and ends it.
        InterfacePanelProc(window, message, wparam, lparam);
        return 0;
    }
    return InterfacePanelProc(window, message, wparam, lparam);
}

int IInterfaceHost::ShowFrontEndScreen(int code) { return ::ShowFrontEndScreen(code); }

int IInterfaceHost::OpenChatLine() { return ::OpenChatLine(); }

int IInterfaceHost::StepCampaignGlobe() { return MissionGlobe().UpdateMissionScreen(); }

void IInterfaceHost::ShowPauseText(bool paused)
{
    if (IControllerFrame* controller = RunningControllerFrame())
        controller->ShowPauseState(paused ? 1 : 0);
}

void IInterfaceHost::RedrawClockAndWind()
{
    if (IControllerFrame* controller = RunningControllerFrame())
        controller->UpdateClockAndWind();
}

uint32_t IInterfaceHost::SideColourValue(int index) { return WorldMap().SideColour(index); }

void IInterfaceHost::LoadPanelLights(const char* path) { ::LoadPanelLights(path); }

namespace {
// Taking the address builds the default host first, so the slot never refers to an object that
// does not exist yet.
const TServiceSlot<IInterfaceHost> g_interfaceHostSlot{"IInterfaceHost", &DefaultHost()};
} // namespace

IInterfaceHost& InterfaceHost() { return g_interfaceHostSlot.Get(); }

// A cast across to the frame interface, which keeps callers free of the controller's class. It
// gives null for a null entry, so callers must test the result.
IControllerFrame* RunningControllerFrame() { return dynamic_cast<IControllerFrame*>(GameRecord().interface); }

// The input is bound in the context only while an interface frame runs (or a test gives one);
// nothing bound is no stand-in, so it is no seam of the start-up line.
CInput* InterfaceInput() { return ProgramContext().Bound<CInput>(); }
