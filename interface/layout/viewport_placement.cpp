/*
 * Computes the screen rectangles of the viewports from the interface windows and keeps the camera
 * system, the world flags and the host's bar and map in step with the world and level on show.
 * LayoutViewports narrows one free area window by window, splits it at the dividers and then
 * places the corner box, which reads the rectangle just stored. A world switch, and the refresh
 * after a swap, end in SetViewportCameraMode, which reapplies the level. Suspending hides the
 * views and parks the current viewport's index in the interface flags until restoring lays the
 * views out again.
 */
#include "interface/layout/viewport_placement.h"

#include "interface/interface_host.h"
#include "interface/layout/interface_layout.h"
#include "interface/interface_state.h"
#include "interface/layout/viewports.h"
#include "players/player.h"
#include "render/camera/views.h"
#include "world/game/game_record.h"
#include "world/missions/mission_manager.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

#include <cmath>

namespace {

constexpr int32_t kItemTunnelButton = 8453;
constexpr uint32_t kWorldSurfaceExtra = 0x200000;

bool IsEditorWithList()
{
    const SInterfaceState& s = InterfaceState();
    return GameRecord().state == eGameEditor && s.listPanel;
}

// Writes both copies of the rectangle, the viewport's own and its view's, because the corner box
// and later camera changes read the viewport's copy.
void StoreViewportRect(CViewport& viewport, const SUiRect& rect)
{
    viewport.rect = rect;
    const int32_t r[4] = {rect.left, rect.top, rect.right, rect.bottom};
    Cameras().SetViewRectByIndex(viewport.viewIndex, r, -1);
}

// The first player marked local, or null when there is none; empty player slots are skipped.
CPlayer* LocalPlayer()
{
    for (CPlayer* player : GameRecord().players)
        if (player != nullptr && player->isLocal != 0)
            return player;
    return nullptr;
}

} // namespace

void LayoutViewports()
{
    SInterfaceState& s = InterfaceState();
    // Both dividers must exist before a rectangle is computed, since the split below reads their
    // positions.
    if (!s.verticalDivider || !s.horizontalDivider)
        return;
    SUiRect area{0, 0, s.screenWidth, s.screenHeight};
    if (s.bar) {
        if (s.Has(kInterfaceBarAtBottom))
            area.bottom = s.bar->GetRect().top;
        else
            area.top = s.bar->GetRect().bottom;
    }
    if (s.infoPanel) {
        const SUiRect panel = s.infoPanel->GetRect();
        if (s.LayoutVariant() == 0) {
            area.top = std::max(area.top, panel.bottom);
        } else if (s.LayoutVariant() == 1) {
            // In this variant the area runs past the panel's top edge: a top of 600 and a centre
            // height of 20 give a bottom of 620, unless the bar already ends the area higher.
            const int32_t edge = panel.top + SkinCentreHeight(GetSkinRecord(kSkinPanelFrame));
            if (edge < area.bottom)
                area.bottom = edge;
        }
    }
    if (IsEditorWithList()) {
        const SUiRect list = s.listPanel->GetRect();
        // With list.left at 800 and a bottom width of 12 the area ends at 812, running 12 pixels
        // under the list; UpdateCornerBox takes the same width off again so the box ends at 800.
        if (!s.Has(kInterfaceMirrored))
            area.right = list.left + SkinBottomWidth(GetSkinRecord(kSkinListFrame));
        else
            area.left = list.right;
    }
    // Without side views all three share the whole area. With dividers at x 700 to 708 and y 300
    // to 308 and no mirroring, main ends at 700, both side views start at 708, upper ends at 300
    // and lower starts at 308.
    SUiRect main = area, upper = area, lower = area;
    if (s.Has(kInterfaceSideViews)) {
        const SUiRect v = s.verticalDivider->GetRect();
        const SUiRect h = s.horizontalDivider->GetRect();
        if (!s.Has(kInterfaceMirrored)) {
            main.right = v.left;
            upper.left = lower.left = v.right;
        } else {
            upper.right = lower.right = v.left;
            main.left = v.right;
        }
        upper.bottom = h.top;
        lower.top = h.bottom;
    }
    const SUiRect rects[kViewportCount] = {main, upper, lower};
    for (int i = 0; i < kViewportCount; ++i)
        if (CViewport* viewport = GetViewport(i))
            StoreViewportRect(*viewport, rects[i]);
    UpdateCornerBox(s.currentViewport);
}

void UpdateCornerBox(int index)
{
    SInterfaceState& s = InterfaceState();
    CViewport* viewport = GetViewport(index);
    if (viewport == nullptr)
        return;
    // A tenth of the screen width, cut to whole pixels: 1024 gives 102.
    const int32_t size = static_cast<int32_t>(std::trunc(0.1 * s.screenWidth));
    SUiRect box{viewport->rect.right - size, viewport->rect.top, viewport->rect.right, viewport->rect.top + size};
    if (IsEditorWithList() && !s.Has(kInterfaceMirrored))
        box.Offset(-SkinBottomWidth(GetSkinRecord(kSkinListFrame)), 0);
    if (s.miniMap && (s.miniMap->GetStyle() & kDialogVisible) != 0) {
        const SUiRect map = s.miniMap->GetRect();
        // Only the box's two top corners are tested; its right edge is exclusive, hence the minus
        // one. On a hit, variant 0 puts the box's top on map.bottom and variant 1 puts its bottom
        // on map.top.
        if (map.Contains(box.left, box.top) || map.Contains(box.right - 1, box.top)) {
            if (s.LayoutVariant() == 0)
                box.Offset(0, map.bottom - box.top);
            else if (s.LayoutVariant() == 1)
                box.Offset(0, map.top - box.bottom);
        }
    }
    s.cornerBox = box;
    const int world = viewport->CurrentWorldIndex();
    if (world >= 0)
        InterfaceHost().UpdateCornerWindow(index == 0, world);
}

int ShowWorldInViewport(int world, int index, int force)
{
    CViewport* viewport = GetViewport(index);
    // The world number serves as the camera slot and as the bit in the mission's mask: world 2
    // needs bit 0x4. The range test comes first so that the shift never gets a negative count.
    if (world < 0 || world >= kWorldSlots || (MissionManager().GetAvailableWorlds() & (1u << world)) == 0)
        return 0;
    if (viewport == nullptr)
        return 0;
    // A world already shown through a camera is not set up again unless force is given; after a
    // swap currentSlot may already name the world, so SwapViewportWorlds forces.
    if (viewport->currentSlot == world && viewport->CurrentCamera() != nullptr && force == 0)
        return 1;
    viewport->currentSlot = world;
    if (CViewportCamera* camera = viewport->CurrentCamera()) {
        const int32_t r[4] = {viewport->rect.left, viewport->rect.top, viewport->rect.right, viewport->rect.bottom};
        Cameras().SetViewRectByIndex(viewport->viewIndex, r, camera->record);
    }
    // Only the current viewport drives the controller's player and the bar. Without a local player
    // the controller is given null.
    if (index == InterfaceState().currentViewport) {
        if (IGameInterface* controller = GameRecord().interface) {
            CPlayer* local = LocalPlayer();
            controller->SetWorldPlayer(local != nullptr ? local->GetWorldPlayer(world) : nullptr);
        }
        InterfaceHost().RefreshInterfaceBar();
    }
    // A slot without a camera counts as surface here; the call still answers 1.
    const CViewportCamera* camera = viewport->CurrentCamera();
    return SetViewportCameraMode(camera == nullptr || camera->GetLevel() == 0 ? 1 : 0, index);
}

int SetViewportCameraMode(int surface, int index)
{
    CViewport* viewport = GetViewport(index);
    if (GameRecord().state == eGameEditor)
        InterfaceHost().OnEditorCameraLevel(surface);
    CViewportCamera* camera = viewport != nullptr ? viewport->CurrentCamera() : nullptr;
    if (camera == nullptr)
        return 1;
    CCameraSystem& system = Cameras();
    if (camera->record >= 0 && camera->record < system.CameraCount()) {
        const CCamera& c = system.cameras[camera->record];
        // World and position are read from the record and passed back, so that the call serves to
        // change the level: surface 1 becomes level 0, surface 0 becomes level 1.
        system.SetCameraByIndex(camera->record, c.worldIndex, static_cast<int>(c.x), static_cast<int>(c.y),
                                surface != 0 ? 0 : 1, 0);
        // The view reads its camera through the current copy: a current view takes the change.
        if (system.currentViewIndex == viewport->viewIndex)
            system.ActivateView(viewport->viewIndex);
    }
    // Other viewports stop here, because the bar button and the world's flags follow the current
    // viewport alone.
    if (index != InterfaceState().currentViewport)
        return 1;
    InterfaceHost().SetBarItemChecked(kItemTunnelButton, surface == 0);
    if (CWorld* world = camera->GetWorld()) {
        // Only the low byte is rewritten. The surface clears 0x47 and sets 0x28, plus 0x02 when
        // the extra flag is set; the tunnel level clears 0x2A and sets 0x45. So 0x45 turns into
        // 0x28 or 0x2A and back, while bits 0x80 and 0x10 survive both.
        uint32_t low = world->flags & 0xFF;
        if (surface != 0)
            low = (low & 0xB8) | 0x28 | ((world->flags & kWorldSurfaceExtra) != 0 ? 0x02 : 0);
        else
            low = (low & 0xD5) | 0x45;
        world->flags = (world->flags & ~0xFFu) | low;
        // The map is refreshed after the flags are stored, and only if it is showing this world.
        if (WorldServices().worldMap->ShownWorld() == world)
            InterfaceHost().RefreshMapWorld();
    }
    return 1;
}

// Level 0 answers 1, and GetLevel also reports 0 for a camera whose record is out of range; a
// missing viewport or camera answers 0.
int IsViewportCameraFlagClear(int index)
{
    if (index < -1 || index > 2)
        return 0;
    const CViewport* viewport = index == -1 ? CurrentViewport() : GetViewport(index);
    const CViewportCamera* camera = viewport != nullptr ? viewport->CurrentCamera() : nullptr;
    return camera != nullptr && camera->GetLevel() == 0 ? 1 : 0;
}

void SwapViewportWorlds(int a, int b)
{
    CViewport* first = GetViewport(a);
    CViewport* second = GetViewport(b);
    if (first == nullptr || second == nullptr || a == b)
        return;
    // Cameras and slot numbers must change hands together: with slots 0 and 2, the first viewport
    // ends up with the second's cameras and slot 2, and so shows what the second one showed.
    const int firstSlot = first->currentSlot, secondSlot = second->currentSlot;
    for (int k = 0; k < kCameraSlots; ++k)
        std::swap(first->cameras[k], second->cameras[k]);
    first->currentSlot = secondSlot;
    second->currentSlot = firstSlot;
    CCameraSystem& system = Cameras();
    for (CViewport* viewport : {first, second})
        if (const CViewportCamera* camera = viewport->CurrentCamera())
            system.SetViewCameraIndex(viewport->viewIndex, camera->record);
    // Forced, so that the controller's player, the tunnel button and the world's flags follow what
    // the current viewport shows now.
    if (CViewport* current = CurrentViewport()) {
        const int world = current->CurrentWorldIndex();
        if (world >= 0)
            ShowWorldInViewport(world, InterfaceState().currentViewport, 1);
    }
    InterfaceHost().RefreshInterfaceBar();
}

void SetInterfaceViewsSuspended(int suspend)
{
    SInterfaceState& s = InterfaceState();
    const bool suspended = (s.flags & kInterfaceSuspendMask) != 0;
    if (suspend != 0) {
        if (suspended)
            return;
        // The top two bits hold the current viewport plus one: viewport 0 stores 0x40000000 and
        // viewport 2 stores 0xC0000000. A non-zero value doubles as the suspended mark.
        s.flags = (s.flags & ~kInterfaceSuspendMask) | (static_cast<uint32_t>(s.currentViewport + 1) << 30);
    } else if (!suspended) {
        return;
    }
    const bool shown = suspend == 0;
    const bool side = s.Has(kInterfaceSideViews);
    for (int i = 0; i < kViewportCount; ++i)
        if (CViewport* viewport = GetViewport(i))
            viewport->SetVisible(shown && (i == 0 || side));
    if (shown) {
        // Read before the bits are cleared below. currentViewport changes only if the camera
        // system accepts the view.
        const int stored = static_cast<int>(s.flags >> 30) - 1;
        if (CViewport* viewport = GetViewport(stored)) {
            if (Cameras().ActivateView(viewport->viewIndex))
                s.currentViewport = stored;
        }
        s.flags &= ~kInterfaceSuspendMask;
        // The dividers go first because LayoutViewports splits the area at their rectangles.
        PlaceViewDividers();
        LayoutViewports();
    }
}

int PauseGame(int pause)
{
    const int state = GameRecord().state;
    if (state != eGameCampaign && state != eGameSingle)
        return state;
    const int result = GameServices().pacing->SetGamePaused(pause != 0);
    // Without an interface no notice is shown and the pacing service's answer is passed on; with
    // one the result is 0.
    if (GameRecord().interface == nullptr)
        return result;
    InterfaceHost().ShowPauseText(pause != 0);
    return 0;
}

// The host's default views are the interface's own viewports. They are defined here, at the top
// of the interface's frame, so that the host interface itself stays below the state, the layout
// and the viewports that use it.
bool IInterfaceHost::HasViewport(int index) { return GetViewport(index) != nullptr; }

int IInterfaceHost::ViewportWorldIndex(int index)
{
    const CViewport* viewport = GetViewport(index);
    return viewport != nullptr ? viewport->CurrentWorldIndex() : -1;
}

// The host puts the index first, the free function the world. The leading :: is needed because the
// member of the same name hides the free function.
void IInterfaceHost::ShowWorldInViewport(int index, int world) { ::ShowWorldInViewport(world, index, 0); }
void IInterfaceHost::DeleteViewports() { ::DeleteViewports(); }
void IInterfaceHost::ClearViewportCameras() { ClearViewCameras(); }
void IInterfaceHost::LayoutViewports() { ::LayoutViewports(); }

void IInterfaceHost::SetViewportVisible(int index, bool visible)
{
    if (CViewport* viewport = GetViewport(index))
        viewport->SetVisible(visible);
}

void IInterfaceHost::SetViewportCameraMode(int mode)
{
    ::SetViewportCameraMode(mode, InterfaceState().currentViewport);
}
