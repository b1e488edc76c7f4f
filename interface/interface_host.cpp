#include "interface/interface_host.h"

#include "interface/interface_state.h"
#include "interface/viewport_placement.h"
#include "interface/viewports.h"
#include "scene/day_cycle.h"

namespace {

IInterfaceHost* g_host = nullptr;

IInterfaceHost& DefaultHost()
{
    static IInterfaceHost host;
    return host;
}

CDialog* CreatePlainPanel(const SUiRect& rect, uint32_t style, CSkin* skin, DialogProc procedure)
{
    CDialog* dialog = new CDialog;
    if (dialog->Create(style, rect, skin) == 0 || dialog->Open(procedure, 0, 0, 0) != 1) {
        dialog->Release();
        return nullptr;
    }
    return dialog;
}

} // namespace

CDialog* IInterfaceHost::CreateSelectionPanel(const SUiRect& rect, uint32_t style, CSkin* skin, bool /*besideMap*/)
{
    return CreatePlainPanel(rect, style, skin, InterfaceWindowProc());
}

CDialog* IInterfaceHost::CreateConstructionPanel(const SUiRect& rect, uint32_t style, CSkin* skin)
{
    return CreatePlainPanel(rect, style, skin, InterfaceWindowProc());
}

bool IInterfaceHost::HasViewport(int index) { return GetViewport(index) != nullptr; }

int IInterfaceHost::ViewportWorldIndex(int index)
{
    const CViewport* viewport = GetViewport(index);
    return viewport != nullptr ? viewport->CurrentWorldIndex() : -1;
}

void IInterfaceHost::ShowWorldInViewport(int index, int world) { ::ShowWorldInViewport(world, index, 0); }
void IInterfaceHost::DeleteViewports() { ::DeleteViewports(); }
void IInterfaceHost::ClearViewportCameras() { ClearViewCameras(); }
void IInterfaceHost::LayoutViewports() { ::LayoutViewports(); }

void IInterfaceHost::SetViewportVisible(int index, bool visible)
{
    if (CViewport* viewport = GetViewport(index))
        viewport->SetVisible(visible);
}

void IInterfaceHost::SetViewportCameraMode(int mode) { ::SetViewportCameraMode(mode, InterfaceState().currentViewport); }

void IInterfaceHost::LoadPanelLights(const char* path) { ::LoadPanelLights(path); }

IInterfaceHost& InterfaceHost() { return g_host != nullptr ? *g_host : DefaultHost(); }
void SetInterfaceHost(IInterfaceHost* host) { g_host = host; }
