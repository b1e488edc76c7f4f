// The OpenGL renderer in the renderer conformance table, on our OpenGL library in a headless
// window.
#include "direct3d_fixture.h"
#include "renderer_conformance.h"

#include "render/opengl/opengl_renderer.h"
#include "render/renderer.h"

namespace rendertest {
namespace opengl_conformance {

// Offers the OpenGL renderer to the conformance tests as a target with two callbacks. Opening
// installs the back end, closes what was open, lists the devices anew and opens the first OpenGL
// one; without a window or such a device it returns false. Closing takes the back end out and
// empties the vertex arrays.
SConformanceTarget OpenGLTarget()
{
    SConformanceTarget target;
    target.name = "OpenGL";
    target.type = ERendererType::OpenGL;
    target.open = [] {
        SetRendererBackEnd(ERendererType::OpenGL, &OpenGLBackEnd());
        CloseOpenGL(0);
        IWindowSystem& window = HeadlessWindows();
        if (!window.HasMainWindow())
            return false;
        MonitorList().clear();
        EnumerateOpenGL(window);
        for (int i = 0; i < DeviceList().GetCount(); ++i)
            if (DeviceAt(i)->type == ERendererType::OpenGL)
                return OpenRenderer(i, window);
        return false;
    };
    target.close = [] {
        SetRendererBackEnd(ERendererType::OpenGL, nullptr);
        OpenGL().vertices.clear();
        OpenGL().queueVertices.clear();
    };
    return target;
}

// Constructing this constant registers the target, so nothing has to call it.
const SConformanceRegistration kOpenGL(OpenGLTarget());

} // namespace opengl_conformance
} // namespace rendertest
