/*
 * Ties cameras and viewports to the numbered records of the camera system. A viewport picks one of
 * its cameras by currentSlot, and the camera reaches its world, position and level through its
 * record number, so such queries end in that record. Record numbers shift when a camera is
 * destroyed, so a copy kept elsewhere goes stale. The interface state owns the viewports, and the
 * lookup functions at the end go through it.
 */
#include "interface/layout/viewports.h"

#include "interface/interface_state.h"
#include "render/camera/views.h"
#include "world/world.h"
#include "world/world_list.h"

// --- view cameras --------------------------------------------------------------------------------

int WorldSlotOf(const CWorld* world)
{
    // Refused first, because null could otherwise match a slot that holds no world.
    if (world == nullptr)
        return -1;
    for (int slot = 0; slot < kWorldSlots; ++slot)
        if (GetWorldSlot(slot) == world)
            return slot;
    return -1;
}

int CViewportCamera::Init(CWorld* world, const char* name)
{
    CCameraSystem& cameras = Cameras();
    // The new record goes at the end, so its number is the old count: with 3 records it gets 3 and
    // the count becomes 4. Call this once per object, since a second call would forget the first
    // record's number.
    record = cameras.CameraCount();
    cameras.SetCameraCount(record + 1);
    const int slot = WorldSlotOf(world);
    const STileRect r = world != nullptr ? world->rect : STileRect{};
    cameras.SetCameraByIndex(record, slot, (r.left + r.right) / 2, (r.top + r.bottom) / 2, 0, 1);
    // SetCameraByIndex takes world -1 as "keep the world", which MoveTo relies on, so having no
    // world must be written into the record directly.
    if (slot < 0)
        cameras.cameras[record].worldIndex = -1;
    this->name = CRefString(name != nullptr ? name : "");
    return 1;
}

void CViewportCamera::CentreOnWorld(CWorld* world)
{
    const int slot = WorldSlotOf(world);
    const STileRect r = world != nullptr ? world->rect : STileRect{};
    // Level -1 keeps the level, where Init passes 0 for the surface. A null world gives the
    // position 0, 0.
    Cameras().SetCameraByIndex(record, slot, (r.left + r.right) / 2, (r.top + r.bottom) / 2, -1, 1);
}

void CViewportCamera::MoveTo(int x, int y, int snap) { Cameras().SetCameraByIndex(record, -1, x, y, -1, snap); }

// Both the record number and the world it names are range-checked, so an answer that is not
// negative can index the world slots.
int CViewportCamera::GetWorldIndex() const
{
    const CCameraSystem& cameras = Cameras();
    if (record < 0 || record >= cameras.CameraCount())
        return -1;
    const int world = cameras.cameras[record].worldIndex;
    return world >= 0 && world < kWorldSlots ? world : -1;
}

CWorld* CViewportCamera::GetWorld() const
{
    const int slot = GetWorldIndex();
    return slot >= 0 ? GetWorldSlot(slot) : nullptr;
}

int CViewportCamera::GetLevel() const
{
    const CCameraSystem& cameras = Cameras();
    // A record out of range reads as 0, the same answer as the surface.
    return record >= 0 && record < cameras.CameraCount() && cameras.cameras[record].tunnelView != 0 ? 1 : 0;
}

CViewportCamera::~CViewportCamera()
{
    if (record < 0)
        return;
    SInterfaceState& s = InterfaceState();
    // Numbers are lowered before the record is erased: removing record 1 of 0 to 3 turns 2 into 1
    // and 3 into 2.
    for (int32_t i = 0; i < s.viewCameras.GetCount(); ++i)
        if (s.viewCameras[i] != nullptr && s.viewCameras[i]->record > record)
            --s.viewCameras[i]->record;
    for (const auto& viewport : s.viewports)
        if (viewport)
            viewport->OnCameraRecordRemoved(record);
    CCameraSystem& cameras = Cameras();
    if (record < cameras.CameraCount()) {
        // The backups are indexed like the cameras, so the same position must leave both.
        cameras.cameras.erase(cameras.cameras.begin() + record);
        cameras.backups.erase(cameras.backups.begin() + record);
    }
}

// --- viewports -----------------------------------------------------------------------------------

CViewport::CViewport(int index, CViewportCamera* const slots[kCameraSlots], int slot, bool shown, bool activate)
    : viewIndex(index), currentSlot(slot)
{
    for (int k = 0; k < kCameraSlots; ++k)
        cameras[k] = TRefPtr<CViewportCamera>(slots[k]);
    CCameraSystem& system = Cameras();
    // The view must exist before it is given a camera, and it is activated last, once its camera
    // and visibility are set.
    if (viewIndex >= system.ViewCount())
        system.SetViewCount(viewIndex + 1);
    if (CViewportCamera* camera = CurrentCamera())
        system.SetViewCameraIndex(viewIndex, camera->record);
    SetVisible(shown);
    if (activate)
        system.ActivateView(viewIndex);
}

CViewport::~CViewport() = default;

void SViewportDeleter::operator()(CViewport* viewport) const { delete viewport; }

// Null for a slot number out of range as well as for a slot without a camera, so callers must test
// the result.
CViewportCamera* CViewport::CurrentCamera() const
{
    return currentSlot >= 0 && currentSlot < kCameraSlots ? cameras[currentSlot].Get() : nullptr;
}

int CViewport::CurrentWorldIndex() const
{
    const CViewportCamera* camera = CurrentCamera();
    return camera != nullptr ? camera->GetWorldIndex() : -1;
}

void CViewport::SetVisible(bool shown)
{
    visible = shown ? 1 : 0;
    Cameras().SetViewEnabled(viewIndex, visible);
}

void CViewport::SetCamera(CViewportCamera* camera, bool makeCurrent, int slot)
{
    // While the main view has no current camera, or one that names no world, a new camera becomes
    // current even if the caller did not ask for it.
    if (viewIndex == 0) {
        const CViewportCamera* current = CurrentCamera();
        if (current == nullptr || current->GetWorld() == nullptr)
            makeCurrent = true;
    }
    // Slot -1 stands for the slot of the camera's own world; a camera without a world gives -1
    // again and is turned away by the range test.
    if (slot == -1) {
        if (camera == nullptr)
            return;
        slot = camera->GetWorldIndex();
    }
    if (slot < 0 || slot >= kCameraSlots)
        return;
    if (camera == nullptr) {
        cameras[slot] = TRefPtr<CViewportCamera>();
        return;
    }
    cameras[slot] = TRefPtr<CViewportCamera>(camera);
    CCameraSystem& system = Cameras();
    if (camera->record >= 0 && camera->record < system.CameraCount()) {
        const CCamera& c = system.cameras[camera->record];
        system.SetCameraByIndex(camera->record, c.worldIndex, static_cast<int>(c.x), static_cast<int>(c.y),
                                c.tunnelView != 0 ? 1 : 0, 1);
    }
    if (makeCurrent)
        currentSlot = slot;
    // A camera stored in another slot leaves the view alone: with currentSlot 0, filling slot 2
    // reaches the view only when it is made current.
    if (currentSlot == slot) {
        const int32_t r[4] = {rect.left, rect.top, rect.right, rect.bottom};
        system.SetViewRectByIndex(viewIndex, r, camera->record);
    }
}

void CViewport::OnCameraRecordRemoved(int removed)
{
    for (int k = 0; k < kCameraSlots; ++k) {
        CViewportCamera* camera = cameras[k].Get();
        if (camera == nullptr || camera->record <= removed)
            continue;
        // A camera of the view camera list was renumbered through the list already. Viewports
        // never share a camera (each gets its own, and swaps exchange them), so a camera outside
        // the list is renumbered exactly once, here.
        if (InterfaceState().viewCameras.Find(camera) < 0)
            --camera->record;
        if (k == currentSlot)
            Cameras().SetViewCameraIndex(viewIndex, camera->record);
    }
}

CViewport* GetViewport(int index)
{
    return index >= 0 && index < kViewportCount ? InterfaceState().viewports[index].get() : nullptr;
}

CViewport* CurrentViewport() { return GetViewport(InterfaceState().currentViewport); }

int CurrentViewLevel()
{
    const CViewport* viewport = CurrentViewport();
    const CViewportCamera* camera = viewport != nullptr ? viewport->CurrentCamera() : nullptr;
    return camera != nullptr ? camera->GetLevel() : 0;
}

void DeleteViewports()
{
    SInterfaceState& s = InterfaceState();
    // The viewports go while the views still exist, because releasing a camera can run its
    // destructor, which walks the remaining viewports and may update their views.
    for (auto& viewport : s.viewports)
        viewport.reset();
    s.currentViewport = -1;
    Cameras().SetViewCount(0);
    Cameras().currentViewIndex = -1;
}
