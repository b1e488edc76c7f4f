#include "interface/campaign_views.h"

#include "interface/interface_state.h"
#include "interface/layout/interface_mode.h"
#include "interface/layout/viewport_placement.h"
#include "interface/layout/viewports.h"
#include "render/camera/views.h"

namespace {

// The viewport a view number names (-1: the current one), or null.
CViewport* ViewportOf(int view) { return view == -1 ? CurrentViewport() : GetViewport(view); }

// The camera system's number for the view: its own index for the current one.
int CameraView(int view)
{
    const CViewport* viewport = ViewportOf(view);
    return viewport != nullptr ? viewport->viewIndex : -1;
}

} // namespace

int CInterfaceCampaignViews::CurrentView()
{
    const CViewport* viewport = CurrentViewport();
    return viewport != nullptr ? viewport->viewIndex : -1;
}

bool CInterfaceCampaignViews::ViewExists(int view) { return view >= -1 && view < kViewportCount && ViewportOf(view); }

bool CInterfaceCampaignViews::ShowWorldInView(int slot, int view)
{
    const int index = CameraView(view);
    return index >= 0 && ShowWorldInViewport(slot, index, 1) != 0;
}

void CInterfaceCampaignViews::SetCurrentViewCameraMode(bool free)
{
    if (const CViewport* viewport = CurrentViewport())
        SetViewportCameraMode(free ? 1 : 0, viewport->viewIndex);
}

void CInterfaceCampaignViews::SnapCamera(int view)
{
    const int index = CameraView(view);
    if (index >= 0)
        Cameras().SnapViewCamera(index);
}

void CInterfaceCampaignViews::SetCamera(int view, float x, float y, float distance, float alpha, float viewAngle)
{
    const int index = CameraView(view);
    if (index >= 0)
        Cameras().SetViewCamera(x, y, distance, alpha, viewAngle, index, 1);
}

void CInterfaceCampaignViews::MoveCamera(int view, int steps, float x, float y, float distance, float alpha,
                                         float viewAngle, bool turnPositive)
{
    const int index = CameraView(view);
    if (index >= 0)
        Cameras().SmoothViewCamera(steps, x, y, distance, alpha, viewAngle, turnPositive ? 1 : 0, index);
}

void CInterfaceCampaignViews::SaveCamera(int view)
{
    const int index = CameraView(view);
    if (index >= 0)
        Cameras().SaveViewCamera(index);
}

void CInterfaceCampaignViews::RestoreCamera(int view)
{
    const int index = CameraView(view);
    if (index >= 0)
        Cameras().RestoreViewCamera(index);
}

void CInterfaceCampaignViews::SetInterfaceFlags(uint32_t bits, bool on)
{
    uint32_t& flags = InterfaceState().flags;
    flags = on ? flags | bits : flags & ~bits;
}

// The part mask first decides which panels stay shown; then the interface is built anew, so that
// the bar and the mini-map follow the mask too.
void CInterfaceCampaignViews::LayoutInterface()
{
    ApplyMissionInterfaceMask();
    if (IsViewDividerMissing() != 0)
        RebuildInterfaceLayout();
}
