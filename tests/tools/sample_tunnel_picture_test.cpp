// The tunnel level drawn by the Direct3D renderer on the OpenGL device (headless) with the sample
// data's tunnel description and textures, seen through a real camera in the underground view:
// the passes run as a frame runs them (window fill and lighting, vertex fog, floor, walls). The
// frame is saved as <build>/screenshots/sample_tunnels.png to be looked at, and checked loosely.
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_config.h"
#include "core/io/files/file_system.h"
#include "platform/cpu/fake_clock.h"
#include "platform/png/png_codec.h"
#include "render/direct3d_fixture.h"
#include "render/renderer.h"
#include "render/textures/texture.h"
#include "render/camera/views.h"
#include "scene/terrain_scene_fixture.h"
#include "world/tiles/tile_planes.h"

namespace {

// The fake world of the scene tests seen through a real camera.
class CCameraHost final : public ITerrainSceneHost {
public:
    explicit CCameraHost(CCameraSystem& cameras) : view(MakeCameraSceneView(cameras)) {}
    bool GetWorld(STerrainWorld* out) override { return world.GetWorld(out); }
    ISceneCamera& Camera() override { return *view; }
    STerrainLighting Lighting() override { return world.Lighting(); }
    bool HasVertexFog() override { return true; }
    bool IsEdgeGridKeyHeld() override { return false; }

    scenetest::CFakeSceneHost world;
    std::unique_ptr<ISceneCamera> view;
};

TEST(SampleTunnelPicture, TheTunnelLevelDrawsFloorsAndWalls)
{
    ASSERT_TRUE(rendertest::HeadlessWindows().HasMainWindow());
    FileSystem().Reset();
    FileSystem().MountPattern(TORVANE_DEFAULT_DATA_DIR, ">");
    Direct3D().Close(false);
    ClearRendererTable(RendererTable());
    RenderState() = SRenderState{};
    ASSERT_TRUE(Direct3D().Open(0, d3d8::kDevHardware, 640, 480, 32, 0, false, &rendertest::HeadlessWindows()));

    {
        CFakeClock clock;
        CCameraSystem cameras(clock);
        cameras.screen.width = 640.0f;
        cameras.screen.height = 480.0f;
        cameras.screen.projectionScaleX = RenderState().projectionScaleX;
        cameras.screen.projectionScaleY = RenderState().projectionScaleY;
        const int32_t rect[4] = {0, 0, 640, 480};
        cameras.SetViewRect(&cameras.currentView, rect, 0);
        CCamera& c = cameras.current;
        c.perspective = 2.5f;
        c.groundHeight = 8.0f;
        c.heightOverride = 8.0f;
        c.tunnelView = 1;
        // From the south-west, over the bend of the tunnel.
        c.Set(cameras, 30.0f, 29.5f, 9.0f, 0.35f, 0.75f, 1);

        CCameraHost host(cameras);
        host.world.lighting.diffuse = {0.35f, 0.35f, 0.35f};
        host.world.lighting.colorScale = RenderState().colorScale;
        STerrainFrame frame;
        CTerrainScene scene(host, frame);
        scene.LoadTerrainTextures(nullptr);
        scene.SetFogMode(eFogNone);
        scene.environment.tunnelAmbient = {0.45f, 0.45f, 0.45f};
        // A corridor of kind 0 from the west that bends north into kind 1, a side room of kind
        // 2, a symbol on the floor and a row of tiles where no tunnel may be dug.
        const auto dig = [&](int x, int y, uint8_t kind) {
            host.world.tileWords[y * 256 + x] |= TileWord::kTunnel;
            host.world.tunnelKinds[y * 256 + x] = kind;
        };
        for (int x = 22; x <= 31; ++x)
            for (int y = 29; y <= 30; ++y)
                dig(x, y, 0);
        for (int y = 22; y <= 28; ++y)
            dig(31, y, 1), dig(32, y, 1);
        for (int x = 25; x <= 27; ++x)
            for (int y = 25; y <= 27; ++y)
                dig(x, y, 2);
        dig(26, 28, 2);
        host.world.tileWords[30 * 256 + 28] |= 1u << 26;
        frame.symbolFrames[1] = 4;
        for (int x = 22; x <= 29; ++x)
            host.world.tunnelKinds[32 * 256 + x] = 65;

        const SColor4 clear{0, 0, 0, 255};
        ASSERT_EQ(RendererTable().BeginFrame(&clear, 1), 1);
        ASSERT_EQ(scene.PrepareTerrainFrame(), 1);
        scene.ComputeVertexFog();
        scene.DrawTunnelFloor();
        scene.DrawTunnelWalls();
        RendererTable().FlushTriangleQueue();
        std::vector<uint32_t> pixels(640 * 480);
        RendererTable().ReadScreenPixels(0, 0, 639, 479, pixels.data());
        RendererTable().EndFrame(1);
        EXPECT_GT(RenderState().trianglesDrawn, 200);

        SPngPicture picture;
        picture.width = 640;
        picture.height = 480;
        for (uint32_t p : pixels)
            picture.rgba.insert(picture.rgba.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), 255});
        std::filesystem::create_directories(std::string(TORVANE_BUILD_DIR) + "/screenshots");
        WritePngFile(std::string(TORVANE_BUILD_DIR) + "/screenshots/sample_tunnels.png", picture);

        // Most of the view shows the tunnel level, and it is not one colour.
        size_t drawn = 0, distinct = 0;
        for (size_t i = 0; i < pixels.size(); i += 7) {
            drawn += (pixels[i] & 0xFFFFFF) != 0 ? 1 : 0;
            distinct += (pixels[i] & 0xFFFFFF) != (pixels[0] & 0xFFFFFF) ? 1 : 0;
        }
        EXPECT_GT(drawn, pixels.size() / 7 / 2);
        EXPECT_GT(distinct, 1000u);
        scene.ReleaseTerrainScene();
    }
    UnloadAllTextures();
    Direct3D().Close(false);
    ClearRendererTable(RendererTable());
    RenderState() = SRenderState{};
    FileSystem().Reset();
}

} // namespace
