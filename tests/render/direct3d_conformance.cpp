// The Direct3D renderer in the renderer conformance table, on the layer's OpenGL device in a
// headless window.
#include "direct3d_fixture.h"
#include "renderer_conformance.h"

#include "render/renderer.h"

namespace rendertest {
namespace {

SConformanceTarget Direct3DTarget()
{
    SConformanceTarget target;
    target.name = "Direct3D";
    target.type = ERendererType::Direct3D;
    // Registers the back end and closes any earlier device before adding a record with one 640 x
    // 480 mode. The new record is the last in the list, hence the index of count minus one.
    target.open = [] {
        SetRendererBackEnd(ERendererType::Direct3D, &Direct3DBackEnd());
        Direct3D().Close(false);
        IWindowSystem& window = HeadlessWindows();
        if (!window.HasMainWindow())
            return false;
        SGraphicsDevice* device = new SD3DDevice;
        device->name = "Torvane Display Adapter";
        device->type = ERendererType::Direct3D;
        device->AddMode(640, 480, 32, 0);
        DeviceList().Add(device);
        // Gives up the creator's reference; the list's own reference keeps the record alive for
        // OpenRenderer.
        device->Release();
        return OpenRenderer(DeviceList().GetCount() - 1, window);
    };
    target.close = [] {
        SetRendererBackEnd(ERendererType::Direct3D, nullptr);
        Direct3D().ReserveVertices(0, 0);
    };
    return target;
}

// Constructed during static initialisation, so the target is registered before main starts.
const SConformanceRegistration kDirect3D(Direct3DTarget());

} // namespace
} // namespace rendertest
