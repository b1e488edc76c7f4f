#pragma once
// The Direct3D renderer opened on the recording device: a capability set the test may change
// before opening, the recording device once open, and a clean renderer core around it.

#include "platform/d3d8/d3d8_recording_device.h"
#include "render/direct3d/direct3d_renderer.h"
#include "render_fixture.h"

namespace rendertest {

// A headless window for the OpenGL device (SDL_VIDEODRIVER=offscreen). It stays for the whole
// run: shutting the video system down unloads the GL driver, whose own allocations the leak
// checker would then report as lost.
inline IWindowSystem& HeadlessWindows()
{
    static IWindowSystem* windows = [] {
        IWindowSystem* made = CreateSdlWindowSystem().release();
        made->CreateMainWindow(640, 480, "Direct3D test");
        made->ShowMainWindow();
        return made;
    }();
    return *windows;
}

class Direct3DFixture : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        GraphicsVariables() = SGraphicsVariables{};
        Direct3D().Close(false);
        auto recording = std::make_unique<d3d8::CRecordingSystem>();
        system = recording.get();
        Direct3D().system = std::move(recording);
    }
    void TearDown() override
    {
        TriangleQueueKeys().RemoveAll();
        UnloadAllTextures();
        Direct3D().Close(false);
        Direct3D().ReserveVertices(0, 0);
        RenderFixture::TearDown();
    }

    // Opens a 640 x 480 device; windowed unless fullScreen; the recording device or null.
    d3d8::CRecordingDevice* Open(bool fullScreen = false, int bitDepth = 32, int width = 640, int height = 480)
    {
        if (!Direct3D().Open(0, d3d8::kDevHardware, width, height, bitDepth, 0, fullScreen, &window))
            return nullptr;
        device = system->lastDevice;
        Direct3D().ReserveVertices(1000, 3000);
        return device;
    }

    NullWindow window;
    d3d8::CRecordingSystem* system = nullptr;
    d3d8::CRecordingDevice* device = nullptr;
};

} // namespace rendertest
