// The frame view against a recording renderer table: the order of the views and their
// backgrounds and seals, the front-end frame, frozen frames, view tints, the draw distance that
// follows the frame time, and drawing's own random generator.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cpu/fake_clock.h"
#include "render/render_random.h"
#include "render/render_state.h"
#include "render/camera/views.h"
#include "scene/frame_view.h"
#include "scene/scene_service.h"
#include "render/graphics_settings.h"
#include "terrain_scene_fixture.h"
#include "world/tiles/tile_planes.h"

namespace frame_view_test {

namespace {

std::vector<std::string> g_calls;
CFakeClock* g_clock = nullptr;
uint64_t g_frameNs = 0;

std::string Hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

int32_t RecordBegin(const SColor4* c, int32_t clear)
{
    g_calls.push_back("Begin " + std::to_string(int(c->red)) + "," + std::to_string(int(c->green)) + "," +
                      std::to_string(int(c->blue)) + " " + std::to_string(clear));
    if (g_clock != nullptr)
        g_clock->AdvanceNs(g_frameNs);
    return 1;
}
int32_t RecordEnd(int32_t present)
{
    g_calls.push_back("End " + std::to_string(present));
    return 1;
}
void RecordRect(float l, float r, float t, float b, float, float, float, float, uint32_t colour, float depth)
{
    char text[96];
    std::snprintf(text, sizeof text, "Rect %g %g %g %g %s %g", l, r, t, b, Hex(colour).c_str(), depth);
    g_calls.push_back(text);
}
void RecordDrawTerrain(int32_t, int32_t, int32_t, int32_t) { g_calls.push_back("DrawTerrain"); }
void RecordTriangle(const SScreenPoint*, const SColor3*, float, float, float, const SScreenPoint*, const SColor3*,
                    float, float, float, const SScreenPoint*, const SColor3*, float, float, float)
{
    g_calls.push_back("Triangle");
}
void RecordSeeThrough(const SScreenPoint*, const SColor4*, float, float, float, const SScreenPoint*, const SColor4*,
                      float, float, float, const SScreenPoint*, const SColor4*, float, float, float)
{
    g_calls.push_back("SeeThrough");
}

class CRecordingHost final : public IFrameViewHost {
public:
    uint32_t GameTick() override { return tick; }
    int32_t GameState() override { return state; }
    void SetGameState(int32_t s) override { state = s; }
    SFrameSwitches Switches() override { return switches; }
    void SetFreeze(int32_t on) override { switches.freeze = on; }
    void SetMousePointer(int32_t on) override { switches.mousePointer = on; }
    SColor3 FogColor() override { return fog; }
    void UpdateDayCycle() override { g_calls.push_back("DayCycle"); }
    void DrawInterfaceOverlay() override
    {
        g_calls.push_back("Interface");
        RenderState().textureMemoryCounter += interfacePixels;
    }
    void PrintFrameStatistics() override { printedPixels.push_back(RenderState().textureMemoryCounter); }
    void ScreenPrintAt(int32_t column, int32_t row, const char* text) override
    {
        g_calls.push_back("Print " + std::to_string(column) + "," + std::to_string(row) + " " + text);
    }
    void DrawScreenText() override { g_calls.push_back("ScreenText"); }
    void OpenModalDialog(void*) override { g_calls.push_back("Dialog"); }
    void DrawObjectPass(EObjectPassStep step) override { g_calls.push_back("Pass " + std::to_string(int(step))); }
    bool IsGamePaused() override { return paused; }
    int32_t TakeCameraShake() override { return std::exchange(shake, 0); }

    uint32_t tick = 77;
    int32_t state = 1;
    SFrameSwitches switches;
    SColor3 fog{0.5f, 0.25f, 1.0f};
    // The pixels the interface binds each frame, and the texture figure each frame printed.
    int32_t interfacePixels = 0;
    std::vector<int32_t> printedPixels;
    bool paused = false;
    int32_t shake = 0;
};

class FrameViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedTable = RendererTable();
        m_savedState = RenderState();
        ClearRendererTable(RendererTable());
        SRendererTable& t = RendererTable();
        t.BeginFrame = &RecordBegin;
        t.EndFrame = &RecordEnd;
        t.DrawScreenRect = &RecordRect;
        t.DrawTerrain = &RecordDrawTerrain;
        t.DrawTriangleFog = &RecordTriangle;
        t.DrawTriangleFogCulled = &RecordTriangle;
        t.DrawTriangleRGBAFogCulled = &RecordSeeThrough;
        SRenderState& rs = RenderState();
        rs.rendererOpen = 1;
        rs.colorScale = 255.0f;
        rs.depthFar = 1.0f;
        rs.screenWidthF = 640.0f;
        rs.screenHeightF = 480.0f;
        g_calls.clear();
        g_clock = &clock;
        g_frameNs = 0;

        // Two views side by side on one world; view 1 is current.
        cameras.SetCameraCount(2);
        cameras.SetViewCount(2);
        for (int v = 0; v < 2; ++v) {
            cameras.views[v] = SViewRecord{};
            cameras.views[v].left = v * 320;
            cameras.views[v].right = v * 320 + 320;
            cameras.views[v].bottom = 480;
            cameras.views[v].cameraIndex = v;
            cameras.views[v].enabled = 1;
        }
        cameras.viewsEnabled = 1;
        cameras.ActivateView(1);
        scene.scene.SetFogMode(eFogWhite);
    }
    void TearDown() override
    {
        RendererTable() = m_savedTable;
        RenderState() = m_savedState;
        g_clock = nullptr;
    }

    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& c : g_calls)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }

    CFakeClock clock;
    CCameraSystem cameras{clock};
    scenetest::SSceneFixture scene;
    CRecordingHost host;
    CFrameView view{host, cameras, scene.scene, clock};
    SRendererTable m_savedTable;
    SRenderState m_savedState;
};

TEST_F(FrameViewTest, OtherViewsComeFirstTheCurrentLastWithBackgroundsAndSeals)
{
    view.DrawFrame(0);
    // Clear in the fog colour times the colour scale: white fog of war is on.
    ASSERT_FALSE(Calls("Begin").empty());
    EXPECT_EQ(Calls("Begin")[0], "Begin 127,63,255 1");
    // View 0 first: no background, sealed at depth 0.001 with a transparent rectangle. View 1
    // (current) last: a background in the fog colour at the far depth, no seal.
    EXPECT_EQ(Calls("Rect"),
              (std::vector<std::string>{"Rect 0 320 0 480 00000000 0.001", "Rect 320 640 0 480 FFFF3F7F 0.999"}));
    EXPECT_EQ(cameras.currentViewIndex, 1);
    EXPECT_EQ(Calls("DrawTerrain").size(), 2u);
    EXPECT_EQ(Calls("End"), std::vector<std::string>{"End 1"});

    // Without white fog the background is black.
    g_calls.clear();
    scene.scene.SetFogMode(eFogBlack);
    view.DrawFrame(0);
    EXPECT_EQ(Calls("Begin")[0], "Begin 0,0,0 1");
    EXPECT_EQ(Calls("Rect")[1], "Rect 320 640 0 480 FF000000 0.999");
}

// A camera on the tunnel level draws the tunnel floor and walls in place of the surface's
// terrain and weather.
TEST_F(FrameViewTest, TheUndergroundViewDrawsTheTunnelLevel)
{
    cameras.SetViewCount(1);
    cameras.ActivateView(0);
    cameras.cameras[0].tunnelView = 1;
    cameras.ActivateView(0);
    scene.host.camera.tunnel = true;
    scene.host.tileWords[20 * 256 + 20] |= TileWord::kTunnel;
    scene.host.tunnelKinds[20 * 256 + 20] = 0;
    view.DrawFrame(0);
    EXPECT_TRUE(Calls("DrawTerrain").empty());
    EXPECT_EQ(Calls("Triangle").size(), 2u + 4u * 10u) << "the tunnel tile's floor and four walls";
    EXPECT_EQ(Calls("SeeThrough").size(), 4u * 10u);
    const std::vector<std::string> passes = Calls("Pass");
    EXPECT_EQ(std::count(passes.begin(), passes.end(), "Pass " + std::to_string(int(eCollectTunnelObjects))), 1);
    EXPECT_EQ(std::count(passes.begin(), passes.end(), "Pass " + std::to_string(int(eWeather))), 0);

    // The surface view of the same frame draws no tunnel.
    g_calls.clear();
    cameras.cameras[0].tunnelView = 0;
    cameras.ActivateView(0);
    scene.host.camera.tunnel = false;
    view.DrawFrame(0);
    EXPECT_EQ(Calls("DrawTerrain").size(), 1u);
    EXPECT_TRUE(Calls("Triangle").empty());
}

TEST_F(FrameViewTest, FrontEndFrameDrawsNoWorldButTheTextAndLeavesStartUp)
{
    host.state = 5;
    cameras.objectUnderCursor = TRefPtr<CGameObject>();
    view.DrawFrame(0);
    EXPECT_EQ(host.state, 4);
    EXPECT_TRUE(Calls("DrawTerrain").empty());
    EXPECT_TRUE(Calls("Rect").empty());
    EXPECT_EQ(Calls("Print"), std::vector<std::string>{"Print 3,8 X,Y=-1,-1  "});
    EXPECT_EQ(Calls("ScreenText").size(), 1u);
    EXPECT_EQ(Calls("Interface").size(), 1u);
    EXPECT_FALSE(cameras.objectUnderCursor);
}

TEST_F(FrameViewTest, FrozenFramesDrawOnlyTheInterfaceOverTheLastImage)
{
    view.EnterModalFrame(1, reinterpret_cast<void*>(1));
    EXPECT_EQ(host.switches.freeze, 1);
    EXPECT_EQ(host.switches.mousePointer, 0);
    // Two full frames, the dialog, then one frozen frame.
    EXPECT_EQ(Calls("Begin"), (std::vector<std::string>{"Begin 127,63,255 1", "Begin 127,63,255 1", "Begin 0,0,0 0"}));
    EXPECT_EQ(Calls("Dialog").size(), 1u);
    g_calls.clear();
    view.DrawFrame(0);
    EXPECT_EQ(Calls("Begin"), std::vector<std::string>{"Begin 0,0,0 0"});
    EXPECT_TRUE(Calls("DrawTerrain").empty());
    EXPECT_EQ(Calls("Interface").size(), 1u);

    view.EnterModalFrame(0, nullptr);
    EXPECT_EQ(host.switches.freeze, 0);
    EXPECT_EQ(host.switches.mousePointer, 1);
    g_calls.clear();
    view.DrawFrame(0);
    EXPECT_EQ(Calls("DrawTerrain").size(), 2u);
}

TEST_F(FrameViewTest, ViewCoversTintEachViewInItsColour)
{
    host.switches.viewCovers = 1;
    view.DrawFrame(0);
    const std::vector<std::string> rects = Calls("Rect");
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[1], "Rect 0 320 0 480 400000FF 0.0005");
    EXPECT_EQ(rects[3], "Rect 320 640 0 480 4000FF00 0.0005");
}

// The statistics' texture figure counts the pixels bound in one frame: it does not grow from
// frame to frame (it once did, and overflowed after some minutes).
TEST_F(FrameViewTest, TheTextureFigureCountsOneFrameOnly)
{
    host.interfacePixels = 1 << 20;
    RenderState().textureMemoryCounter = 0;
    for (int frame = 0; frame < 4; ++frame)
        view.DrawFrame(0);
    EXPECT_EQ(host.printedPixels, (std::vector<int32_t>{0, 1 << 20, 1 << 20, 1 << 20}));
}

TEST_F(FrameViewTest, DrawDistanceFollowsTheSlowestOfTheLastThreeFrames)
{
    host.state = 4; // no world: the draw distance is the frame view's alone
    float& distance = scene.scene.settings.drawDistance;
    distance = 50.0f;
    g_frameNs = 100000000; // 0.1 s
    view.DrawFrame(0);
    view.DrawFrame(0);
    EXPECT_FLOAT_EQ(distance, 50.5f) << "fewer than three samples: +0.25 each";
    for (int i = 0; i < 3; ++i)
        view.DrawFrame(0);
    EXPECT_FLOAT_EQ(distance, 49.75f);
    g_frameNs = 70000000;
    for (int i = 0; i < 2; ++i)
        view.DrawFrame(0);
    EXPECT_FLOAT_EQ(distance, 49.25f) << "a slow frame still in the window";
    view.DrawFrame(0);
    view.DrawFrame(0);
    EXPECT_FLOAT_EQ(distance, 49.25f) << "dead band";
    g_frameNs = 50000000;
    for (int i = 0; i < 5; ++i)
        view.DrawFrame(0);
    EXPECT_FLOAT_EQ(distance, 49.25f + 3 * 0.25f);
}

TEST_F(FrameViewTest, DrawingSeedsItsOwnGeneratorAndLeavesTheProcessOne)
{
    std::srand(7);
    const int expected = std::rand();
    std::srand(7);
    host.tick = 4242;
    view.DrawFrame(0);
    EXPECT_EQ(std::rand(), expected);
    EXPECT_EQ(RenderRandom().State(), 4242u);
}

TEST_F(FrameViewTest, NothingHappensWhileTheRendererIsClosed)
{
    RenderState().rendererOpen = 0;
    scene.scene.settings.drawDistance = 50.0f;
    view.DrawFrame(0);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_FLOAT_EQ(scene.scene.settings.drawDistance, 50.0f);
}

// The shake the objects of a frame reported moves that view's camera in the next frame that draws
// it, by at most 128 * shake / 2304 tiles each way; a paused game or a locked camera stays still.
TEST_F(FrameViewTest, AReportedShakeMovesTheViewCameraInTheNextFrame)
{
    cameras.SetViewCount(1);
    cameras.ActivateView(0);
    CCamera& camera = cameras.cameras[0];
    camera.x = 40.0f;
    camera.y = 50.0f;
    view.DrawFrame(0);
    EXPECT_FLOAT_EQ(camera.x, 40.0f) << "no shake, no move";
    EXPECT_FLOAT_EQ(camera.shake, 0.0f);

    host.shake = 2304;
    view.DrawFrame(0);
    EXPECT_FLOAT_EQ(camera.x, 40.0f) << "the report of this frame moves the next one";
    EXPECT_FLOAT_EQ(camera.shake, 2304.0f);
    bool moved = false;
    for (int frame = 0; frame < 8; ++frame) {
        host.shake = 2304;
        view.DrawFrame(0);
        EXPECT_LE(std::fabs(camera.x - 40.0f), 128.0f);
        EXPECT_LE(std::fabs(camera.y - 50.0f), 128.0f);
        moved = moved || camera.x != 40.0f || camera.y != 50.0f;
        camera.x = 40.0f;
        camera.y = 50.0f;
    }
    EXPECT_TRUE(moved);

    for (const bool locked : {false, true}) {
        host.paused = !locked;
        camera.locked = locked ? 1 : 0;
        camera.shake = 2304.0f;
        view.DrawFrame(0);
        EXPECT_FLOAT_EQ(camera.x, 40.0f);
        EXPECT_FLOAT_EQ(camera.y, 50.0f);
        EXPECT_FLOAT_EQ(camera.shake, 0.0f) << "the shake is taken all the same";
    }
}

// The program's frame host runs the measurement of the texel offsets at the frame's alignment
// point: without a renderer to draw on it ends at once, leaving the offsets as they were.
TEST(ProgramFrameHost, TheAlignmentPointRunsTheTexelCalibration)
{
    const SRendererTable saved = RendererTable();
    ClearRendererTable(RendererTable());
    const int32_t pending = TexelCalibrationPending();
    TexelCalibrationPending() = 1;
    FrameViewHost().DrawTexelAlignmentTest();
    EXPECT_EQ(TexelCalibrationPending(), 0);
    TexelCalibrationPending() = pending;
    RendererTable() = saved;
}

} // namespace

} // namespace frame_view_test
