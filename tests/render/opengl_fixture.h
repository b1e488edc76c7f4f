#pragma once
// The OpenGL renderer opened on our OpenGL library in the headless window (Mesa's software
// rasteriser under SDL_VIDEODRIVER=offscreen), with a clean renderer core around it. Tests read
// the picture back and ask the driver for its state.

#include "direct3d_fixture.h"

#include "render/opengl/opengl_renderer.h"
#include "render/renderer.h"

namespace rendertest {

class OpenGLFixture : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        GraphicsVariables() = SGraphicsVariables{};
        CloseOpenGL(0);
        opengl::ResetOpenGLPixelFormats();
        MonitorList().clear();
    }
    void TearDown() override
    {
        TriangleQueueKeys().RemoveAll();
        UnloadAllTextures();
        CloseOpenGL(0);
        OpenGL().vertices.clear();
        OpenGL().queueVertices.clear();
        opengl::ResetOpenGLPixelFormats();
        MonitorList().clear();
        RenderFixture::TearDown();
    }

    // Opens width x height in the headless window; false when it cannot run here.
    bool Open(int width = 640, int height = 480)
    {
        IWindowSystem& window = HeadlessWindows();
        if (!window.HasMainWindow())
            return false;
        SRenderState& rs = RenderState();
        rs.screenWidth = width;
        rs.screenHeight = height;
        rs.screenWidthF = float(width);
        rs.screenHeightF = float(height);
        if (OpenOpenGL("opengl32.dll", window, 0, width, height, 32, -1) == 0)
            return false;
        RendererTable().ReserveVertices(1000, 3000);
        TriangleQueueKeys().SetSize(1000);
        VertexClips().SetSize(1000);
        return true;
    }

    // The frame cleared to black with texturing and blending off.
    void BlackFrame()
    {
        const SColor4 black{0, 0, 0, 1};
        SRendererTable& t = RendererTable();
        t.BeginFrame(&black, 1);
        t.EnableTexturing(0);
        t.SetBlendOff();
    }

    // Screen rows y1..y2 (from the top) of the picture, packed with red in bits 0-7.
    std::vector<uint32_t> Read(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        std::vector<uint32_t> pixels(size_t((x2 - x1 + 1) * (y2 - y1 + 1)));
        RendererTable().ReadScreenPixels(x1, y1, x2, y2, pixels.data());
        return pixels;
    }
};

} // namespace rendertest
