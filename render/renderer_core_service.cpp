/*
 * Adapts the interface used by start-up and shutdown to the renderer's free functions, the cameras
 * and the renderer table. It adds no state of its own: each call acts on what those hold at that
 * moment. The few methods that do more than forward guard against an unknown monitor, a null
 * device or an empty table slot.
 */
#include "render/renderer_core_service.h"
#include "render/camera/views.h"

#include "render/device_enumeration.h"
#include "render/glide/glide_renderer.h"
#include "render/opengl/opengl_renderer.h"
#include "render/graphics_device.h"
#include "render/graphics_settings.h"
#include "render/renderer_table.h"
#include "render/screen_text.h"
#include "render/textures/texture.h"

// The leading :: selects the free function; without it the name would find this method, which
// would call itself without end.
void CRendererCoreService::EnumerateMonitors() { ::EnumerateMonitors(); }

bool CRendererCoreService::IsPrimaryMonitor(intptr_t monitor)
{
    const int32_t index = FindMonitorIndex(monitor);
    // The sign test must come first: -1 cast to size_t would index far past the list.
    return index >= 0 && (MonitorList()[size_t(index)].flags & kMonitorPrimary) != 0;
}

void CRendererCoreService::CreateScreenFont() { ::CreateScreenFont(); }
void CRendererCoreService::ReleaseScreenFont() { ::ReleaseScreenFont(); }

ERendererType CRendererCoreService::GetDefaultRendererType() { return ReadDefaultRendererType(); }

void CRendererCoreService::EnumerateOpenGL(IWindowSystem& window) { ::EnumerateOpenGL(window); }
void CRendererCoreService::EnumerateGlide() { ::EnumerateGlide(); }
bool CRendererCoreService::CreateDirect3D() { return ::CreateDirect3D(); }
void CRendererCoreService::EnumerateDirect3D() { ::EnumerateDirect3D(); }
void CRendererCoreService::ReleaseDirect3D() { ::ReleaseDirect3D(); }

int CRendererCoreService::ChooseDevice() { return SelectDefaultDevice(); }

SDeviceSummary CRendererCoreService::GetDevice(int index)
{
    SDeviceSummary summary;
    const SGraphicsDevice* device = DeviceAt(index);
    // A null device gives the summary's default values; a device without a current mode keeps the
    // default width and height.
    if (device == nullptr)
        return summary;
    summary.type = device->type;
    summary.fullScreen = device->fullScreen != 0;
    summary.monitor = device->monitor;
    if (device->currentMode) {
        summary.width = device->currentMode->width;
        summary.height = device->currentMode->height;
    }
    return summary;
}

void CRendererCoreService::StepCamera() { Cameras().StepCameras(); }
void CRendererCoreService::SmoothCamera() { Cameras().UpdateCameraGlide(); }

void CRendererCoreService::PurgeUnusedTextures() { ::PurgeUnusedTextures(); }

void CRendererCoreService::ReleasePickedObject() { Cameras().ClearObjectUnderCursor(); }

void CRendererCoreService::OnWindowActivate()
{
    // The slot is read at each call, so the handler follows the table's current contents; a null
    // slot makes this a no-op.
    if (RendererTable().OnWindowActivate != nullptr)
        RendererTable().OnWindowActivate();
}

void CRendererCoreService::OnWindowDeactivate()
{
    if (RendererTable().OnWindowDeactivate != nullptr)
        RendererTable().OnWindowDeactivate();
}
