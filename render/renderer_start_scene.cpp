/*
 * Submits frames holding nothing but a clear, straight through the renderer table's slots.
 */
#include "render/renderer_start_scene.h"

#include "render/direct3d/direct3d_renderer.h"
#include "render/render_state.h"
#include "render/renderer.h"

CRendererStartScene::CRendererStartScene()
{
    SetRendererBackEnd(ERendererType::Direct3D, &Direct3DBackEnd());
}

bool CRendererStartScene::OpenScene(int deviceIndex, IWindowSystem& window)
{
    return OpenRenderer(deviceIndex, window);
}

void CRendererStartScene::CloseScene(bool releaseDisplayMode)
{
    CloseRenderer(releaseDisplayMode ? 1 : 0);
}

void CRendererStartScene::DrawFrame()
{
    SRenderState& state = RenderState();
    const SRendererTable& table = RendererTable();
    if (!state.rendererOpen || table.BeginFrame == nullptr)
        return;
    // The count goes up before BeginFrame, so a frame that fails to begin is counted too.
    ++state.frameNumber;
    // Alpha at colorScale is full opacity, whether the renderer counts colours to 255 or to 1.
    const SColor4 clear{0, 0, 0, state.colorScale};
    if (table.BeginFrame(&clear, 1) == 0)
        return;
    table.EndFrame(1);
}
