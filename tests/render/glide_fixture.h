#pragma once
// The Glide renderer opened on the emulated board with the recording back end: the board's
// configuration may be changed before opening; once open, the recording back end keeps every
// draw with the board's state.

#include "platform/glide/glide_board.h"
#include "render/glide/glide_renderer.h"
#include "render/renderer.h"
#include "render_fixture.h"

namespace rendertest {

class GlideFixture : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        GraphicsVariables() = SGraphicsVariables{};
        CloseGlide(0);
        glide::Board().Reset();
        glide::SetBoardBackEndFactory([this] {
            auto made = std::make_unique<glide::CRecordingBackEnd>();
            recording = made.get();
            return made;
        });
    }
    void TearDown() override
    {
        TriangleQueueKeys().RemoveAll();
        UnloadAllTextures();
        CloseGlide(0);
        for (int fog = 0; fog < 2; ++fog) {
            GlideVertices().clear();
            GlideFogVertices().clear();
            GlideQueueVertices().clear();
            GlideFogQueueVertices().clear();
        }
        glide::SetBoardBackEndFactory(nullptr);
        glide::Board().Reset();
        recording = nullptr;
        RenderFixture::TearDown();
    }

    // Opens 640 x 480 (or the size) in a window; the recording back end or null.
    glide::CRecordingBackEnd* Open(int width = 640, int height = 480, int fullScreen = 0)
    {
        SRenderState& rs = RenderState();
        rs.screenWidth = width;
        rs.screenHeight = height;
        rs.screenWidthF = float(width);
        rs.screenHeightF = float(height);
        if (OpenGlide("glide3x.dll", &window, fullScreen, width, height) == 0)
            return nullptr;
        RendererTable().ReserveVertices(1000, 3000);
        TriangleQueueKeys().SetSize(1000);
        VertexClips().SetSize(1000);
        return recording;
    }
    glide::CBoard& Board() { return glide::Board(); }

    NullWindow window;
    glide::CRecordingBackEnd* recording = nullptr;
};

} // namespace rendertest
