// Whole frames of the frame view, as the program draws them: clear, the terrain window's fill and
// lighting, vertex fog, terrain drawing and its passes (or the tunnel level), the screen text, and
// the present. Drawn by the OpenGL renderer (the one the sample settings choose, which the program
// runs) and by the Direct3D renderer over the OpenGL layer. Without a display it runs on Mesa's
// software rasteriser (llvmpipe, SDL's offscreen driver), whose work is most of a frame: the
// figures are the baseline that later changes to drawing are compared with. 640 x 480, a 126 x 126
// map of hills and lakes with the sample textures, a tunnel network below it; the camera at its
// widest zoom (the start view) and at its closest.

#include "build_config.h"
#include "core/io/files/file_system.h"
#include "platform/cpu/clock.h"
#include "platform/settings/settings.h"
#include "platform/window/main_window.h"
#include "render/direct3d/direct3d_renderer.h"
#include "render/graphics_device.h"
#include "render/opengl/opengl_renderer.h"
#include "render/renderer.h"
#include "render/render_state.h"
#include "render/terrain_window.h"
#include "render/camera/views.h"
#include "scene/frame_view.h"
#include "scene/terrain/terrain_scene.h"
#include "tests/render/opengl_draw_count.h"
#include "tests/render/terrain_scene.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

class CBenchFrameHost final : public IFrameViewHost {
public:
    int32_t GameState() override { return 1; }
    SFrameSwitches Switches() override { return SFrameSwitches{}; }
    void SetFreeze(int32_t) override {}
    void SetMousePointer(int32_t) override {}
};

IWindowSystem* Windows()
{
    static IWindowSystem* windows = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        IWindowSystem* made = CreateSdlWindowSystem().release();
        made->CreateMainWindow(640, 480, "Frame bench");
        made->ShowMainWindow();
        return made;
    }();
    return windows;
}

// The renderers the frames are drawn by: the argument's values.
constexpr int kOpenGL = 1;
constexpr int kDirect3D = 3;

// Opens the OpenGL renderer as the program opens it from the sample settings' device.
bool OpenOpenGLRenderer()
{
    Settings().UseMemory();
    ReleaseDeviceList();
    SetRendererBackEnd(ERendererType::OpenGL, &OpenGLBackEnd());
    auto* device = new SOpenGLDevice;
    device->name = "OpenGL Hardware";
    device->type = ERendererType::OpenGL;
    device->libraryName = "opengl32.dll";
    device->pixelFormat32 = 4;
    device->AddMode(640, 480, 32, 0);
    DeviceList().Add(device);
    device->Release();
    return OpenRenderer(0, *Windows());
}

// The world, the renderer and the camera of the frames; undone at the end.
struct SFrameWorld {
    std::unique_ptr<rendertest::STerrainScene> terrain;
    int renderer = kDirect3D;

    bool Open(int rendererType, bool tunnelView, float distance)
    {
        FileSystem().Reset();
        FileSystem().MountPattern(TORVANE_DEFAULT_DATA_DIR, ">");
        renderer = rendererType;
        Direct3D().Close(false);
        if (renderer == kOpenGL) {
            if (!OpenOpenGLRenderer())
                return false;
        } else {
            if (!Direct3D().Open(0, d3d8::kDevHardware, 640, 480, 32, 0, false, Windows()))
                return false;
            Direct3D().ReserveVertices(50000, 150000);
        }
        SRenderState& rs = RenderState();
        rs.sceneLight.direction[0] = 0.5f;
        rs.sceneLight.direction[1] = -0.5f;
        rs.sceneLight.direction[2] = 1.7f;
        rs.sceneLight.constant = {0.3f, 0.3f, 0.3f};
        rs.sceneLight.directional = {0.6f, 0.6f, 0.55f};

        terrain = std::make_unique<rendertest::STerrainScene>(1, 1, 126, 1.0f, 2048);
        terrain->world->rect = STileRect{0, 0, 128, 128};
        SWorldPlanes& p = Planes();
        for (int y = 1; y <= 127; ++y)
            for (int x = 1; x <= 127; ++x) {
                const bool corridor = (y % 16 == 8 && x > 8 && x < 120) || (x % 24 == 12 && y > 8 && y < 120);
                p.tileWord[TileIndex(x, y)] = corridor ? TileWord::kTunnel : 0u;
                p.tunnelCode[TileIndex(x, y)] = corridor ? uint8_t((x / 24 + y / 16) % 3) : kNoTunnel;
            }
        // Without the sample data the surface would draw nothing at all and still be timed.
        SFileInfo found;
        if (FileSystem().FindFile("Terrains\\Teren1.tex", &found) == nullptr)
            return false;
        CTerrainScene& scene = TerrainScene();
        scene.LoadTerrainTextures("Terrains\\Teren1.tex");
        scene.SetFogMode(eFogNone);
        scene.settings.drawDistance = 80.0f;

        CCameraSystem& cameras = Cameras();
        cameras.screen.width = 640.0f;
        cameras.screen.height = 480.0f;
        cameras.screen.projectionScaleX = rs.projectionScaleX;
        cameras.screen.projectionScaleY = rs.projectionScaleY;
        cameras.SetCameraCount(1);
        cameras.SetViewCount(1);
        const int32_t rect[4] = {0, 0, 640, 480};
        cameras.SetViewRectByIndex(0, rect, 0);
        cameras.SetViewEnabled(0, 1);
        cameras.viewsEnabled = 1;
        CCamera& c = cameras.cameras[0];
        c.perspective = 2.5f;
        c.groundHeight = 8.0f;
        c.heightOverride = 8.0f;
        c.tunnelView = tunnelView ? 1 : 0;
        c.Set(cameras, 60.0f, 56.0f, distance, 0.3f, cameras.settings.viewAngleMax, 1);
        cameras.ActivateView(0);
        return true;
    }

    ~SFrameWorld()
    {
        TerrainScene().ReleaseTerrainScene();
        terrain.reset();
        Cameras().SetViewCount(0);
        Cameras().currentViewIndex = -1;
        UnloadAllTextures();
        if (renderer == kOpenGL) {
            CloseRenderer(1);
            ReleaseDeviceList();
        } else {
            Direct3D().Close(false);
            Direct3D().ReserveVertices(0, 0);
        }
        FileSystem().Reset();
    }
};

void BM_Frame(benchmark::State& state)
{
    const int renderer = static_cast<int>(state.range(0));
    const bool tunnel = state.range(1) != 0;
    const float distance = static_cast<float>(state.range(2));
    SFrameWorld world;
    if (!world.Open(renderer, tunnel, distance)) {
        state.SkipWithError("no OpenGL device, or no sample data (build the sample_data target)");
        return;
    }
    CBenchFrameHost host;
    CFrameView view(host, Cameras(), TerrainScene(), SystemClock());
    view.DrawFrame(0); // uploads the textures
    int64_t triangles = 0;
    {
        std::unique_ptr<SOpenGLDrawCount> counter =
            renderer == kOpenGL ? std::make_unique<SOpenGLDrawCount>() : nullptr;
        for (auto _ : state) {
            view.DrawFrame(0);
            triangles += RenderState().trianglesSubmitted;
        }
    }
    if (renderer == kOpenGL)
        state.counters["draws/frame"] =
            benchmark::Counter(static_cast<double>(SOpenGLDrawCount::draws), benchmark::Counter::kAvgIterations);
    state.counters["vertices"] = TerrainWindow().Count;
    // Slow frames shorten the draw distance, as in the game; the figures hold for this distance.
    state.counters["drawDistance"] = TerrainScene().settings.drawDistance;
    state.counters["triangles/frame"] =
        benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kAvgIterations);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Arguments: the renderer (1 OpenGL, 3 Direct3D), tunnel view, camera distance in tiles.
BENCHMARK(BM_Frame)
    ->ArgNames({"renderer", "tunnel", "distance"})
    ->ArgsProduct({{kOpenGL, kDirect3D}, {0, 1}, {30, 7}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
