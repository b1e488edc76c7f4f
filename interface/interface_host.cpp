#include "interface/interface_host.h"

#include "core/app/service_seam.h"
#include "core/console/console.h"
#include "interface/build/build_panel.h"
#include "interface/controller/game_interface.h"
#include "interface/layout/chat_line.h"
#include "interface/panels/bottom_panel.h"
#include "scene/day_cycle.h"
#include "world/game/game_record.h"
#include "world/world_map.h"

namespace {

IInterfaceHost* g_host = nullptr;
CInput* g_input = nullptr;

IInterfaceHost& DefaultHost()
{
    static IInterfaceHost host;
    return host;
}

} // namespace

CDialog* IInterfaceHost::CreateSelectionPanel(const SUiRect& rect, uint32_t style, CSkin* skin, bool /*besideMap*/)
{
    TRefPtr<CBottomPanel> panel = TRefPtr<CBottomPanel>::Adopt(new CBottomPanel);
    if (panel->Create(rect, (style & kDialogVisible) != 0, skin) == 0)
        return nullptr;
    CBottomPanel* made = panel.Get();
    made->AddRef();
    return made;
}

CDialog* IInterfaceHost::CreateConstructionPanel(const SUiRect& rect, uint32_t style, CSkin* /*skin*/)
{
    TRefPtr<CBuildPanel> panel = TRefPtr<CBuildPanel>::Adopt(new CBuildPanel);
    if (panel->Create(rect, (style & kDialogVisible) != 0) == 0)
        return nullptr;
    CBuildPanel* made = panel.Get();
    made->AddRef();
    return made;
}

bool IInterfaceHost::ToggleProductionItemGroup(int32_t group)
{
    auto* controller = dynamic_cast<CGameInterface*>(GameRecord().interface);
    return controller != nullptr && controller->ToggleProductionGroup(group) != 0;
}

void IInterfaceHost::ShowConsoleLine(const char16_t* text) { Console().PrintWide(text); }

int IInterfaceHost::OpenChatLine() { return ::OpenChatLine(); }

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

IInterfaceHost& InterfaceHost() { return g_host != nullptr ? *g_host : DefaultHost(); }
void SetInterfaceHost(IInterfaceHost* host) { g_host = host; }

IControllerFrame* RunningControllerFrame() { return dynamic_cast<IControllerFrame*>(GameRecord().interface); }

void SetInterfaceInput(CInput* input) { g_input = input; }
CInput* InterfaceInput() { return g_input; }

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_interfaceHostSeam{"IInterfaceHost", [] { return IsRealService(&InterfaceHost()); }};
} // namespace
