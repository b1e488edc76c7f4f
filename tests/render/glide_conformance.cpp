// The Glide renderer in the renderer conformance table, on the board's OpenGL back end in a
// headless window.
#include "direct3d_fixture.h"
#include "renderer_conformance.h"

#include "platform/glide/glide_board.h"
#include "render/glide/glide_renderer.h"
#include "render/renderer.h"

namespace rendertest {
namespace glide_conformance {

SConformanceTarget GlideTarget()
{
    SConformanceTarget target;
    target.name = "Glide";
    target.type = ERendererType::Glide;
    target.open = [] {
        SetRendererBackEnd(ERendererType::Glide, &GlideBackEnd());
        // An earlier renderer is closed while its board still has its state; the reset follows.
        CloseGlide(0);
        glide::Board().Reset();
        // A null factory drops whatever back end an earlier test installed.
        glide::SetBoardBackEndFactory(nullptr);
        IWindowSystem& window = HeadlessWindows();
        if (!window.HasMainWindow())
            return false;
        EnumerateGlide();
        // OpenRenderer takes an index into the whole device list, so the first Glide entry is
        // looked up by type instead of assuming 0.
        for (int i = 0; i < DeviceList().GetCount(); ++i)
            if (DeviceAt(i)->type == ERendererType::Glide)
                return OpenRenderer(i, window);
        return false;
    };
    target.close = [] {
        SetRendererBackEnd(ERendererType::Glide, nullptr);
        RendererTable().ReserveVertices(0, 0);
        glide::Board().Reset();
    };
    return target;
}

// Constructed during static initialisation, so the target is registered before main runs the
// tests.
const SConformanceRegistration kGlide(GlideTarget());

} // namespace glide_conformance
} // namespace rendertest
