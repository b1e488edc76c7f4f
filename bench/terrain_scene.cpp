// The terrain scene's per-frame work on a 256 x 256 world of rolling hills with lakes, seen by a
// real perspective camera: the window's flood fill looking at the horizon and straight down, the
// vertex lighting with shadows off and on for a high and a low sun and with black-fog smoothing,
// the vertex fog, and painting 1,000 point lights and 200 light lines.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "platform/cpu/fake_clock.h"
#include "render/camera/views.h"
#include "tests/scene/terrain_scene_fixture.h"

namespace {

class CBenchHost final : public ITerrainSceneHost {
public:
    CBenchHost() : cameras(clock), view(MakeCameraSceneView(cameras))
    {
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                // The two waves add at most 1000 either way, so heights stay within 1048 to 3048
                // and fit 16 bits. Water stands at 1900 only where the ground is below 1800, so
                // every lake is over 100 deep.
                const float h =
                    2048.0f + 700.0f * std::sin(x * 0.11f) * std::cos(y * 0.07f) + 300.0f * std::sin((x + y) * 0.23f);
                world.ground[y * 256 + x] = uint16_t(h);
                world.water[y * 256 + x] = h < 1800.0f ? 1900 : 0;
            }
        for (int i = 0; i < 64 * 64; ++i) {
            // As 37 is odd, the cloud bytes pass through all 256 values before repeating, 16 times
            // over the 4,096 cells.
            world.clouds[i] = uint8_t((i * 37) & 255);
            world.fog0[i] = (i % 7 == 0) ? 1 : 0;
        }
        cameras.settings.limitedView = 0;
        cameras.settings.zoomMax = 100.0f;
        cameras.currentView.widthScale = 1.0f;
        cameras.currentView.aspect = 0.75f;
        cameras.current.perspective = 2.5f;
        cameras.current.heightOverride = 10.0f;
    }

    void Look(float viewAngle, float distance)
    {
        cameras.current.Set(cameras, 128.0f, 128.0f, distance, 0.4f, viewAngle, 1);
        // Cleared after Set, so that zero stands whatever Set left there.
        cameras.current.depthScale = 0;
    }

    // The pointers lead into this host's own planes and hold only as long as it lives. localFogBit
    // is 1 to match the value the constructor puts into fog0.
    bool GetWorld(STerrainWorld* out) override
    {
        *out = STerrainWorld{};
        out->rect = STileRect{0, 0, 256, 256};
        out->ground = world.ground.data();
        out->water = world.water.data();
        out->clouds = world.clouds.data();
        out->fog[0] = world.fog0.data();
        out->fog[1] = world.fog1.data();
        out->localFogBit = 1;
        return true;
    }
    ISceneCamera& Camera() override { return *view; }
    STerrainLighting Lighting() override { return lighting; }
    bool HasVertexFog() override { return true; }
    bool IsEdgeGridKeyHeld() override { return false; }

    // The order of these three members matters: cameras is built from clock and view from cameras,
    // and members are initialised in the order they are declared.
    CFakeClock clock;
    CCameraSystem cameras;
    std::unique_ptr<ISceneCamera> view;
    scenetest::CFakeSceneHost world; // only its planes
    STerrainLighting lighting;
};

struct SBenchScene {
    CBenchHost host;
    std::unique_ptr<STerrainFrame> frame = std::make_unique<STerrainFrame>();
    // The scene is built on the host and the frame, so it is declared after them and destroyed
    // before them.
    CTerrainScene scene{host, *frame};

    SBenchScene()
    {
        scene.LoadTerrainTextures(nullptr);
        // Normals are computed once for the whole map, after the host has filled the ground; the
        // ground does not change later.
        scene.UpdateTerrainNormals(STileRect{0, 0, 256, 256}, 0);
        scene.SetFogMode(eFogNone);
    }
    int32_t Prepare()
    {
        // An emptied window makes the flood fill start over. Calling PrepareTerrainFrame directly,
        // as BM_VertexLighting does, leaves the window of the last frame in place.
        frame->window.SetEmpty();
        scene.settings.drawDistance = 266.0f;
        return scene.PrepareTerrainFrame();
    }
};

void SetSun(STerrainLighting& l, float elevation)
{
    l.sun[0] = 0.6f * std::cos(elevation);
    l.sun[1] = 0.8f * std::cos(elevation);
    l.sun[2] = std::sin(elevation);
}

// Flood fill and lighting together (lighting with shadows off is the small part).
void BM_WindowFill(benchmark::State& state)
{
    SBenchScene s;
    const bool horizon = state.range(0) != 0;
    // The angle is in radians from straight down, so 1.5 is just short of the horizontal at about
    // 1.57.
    s.host.Look(horizon ? 1.5f : 0.0f, horizon ? 20.0f : 100.0f);
    s.scene.settings.cloudShadows = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.Prepare());
    state.counters["vertices"] = double(s.frame->window.Count);
}
BENCHMARK(BM_WindowFill)->Arg(0)->Arg(1)->ArgNames({"horizon"})->Unit(benchmark::kMicrosecond);

void BM_VertexLighting(benchmark::State& state)
{
    SBenchScene s;
    s.host.Look(0.0f, 100.0f);
    s.scene.settings.shadows = int32_t(state.range(0));
    SetSun(s.host.lighting, state.range(1) != 0 ? 1.2f : 0.15f);
    if (state.range(2) != 0)
        s.scene.SetFogMode(eFogBlack);
    // One untimed frame fills the window first, so the loop measures lighting over a window that
    // already stands.
    s.Prepare();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.scene.PrepareTerrainFrame());
    state.counters["vertices"] = double(s.frame->window.Count);
}
// The first row is the base case. The second adds shadows, the third lowers the sun with shadows
// on, and the fourth is the base with black fog.
BENCHMARK(BM_VertexLighting)
    ->Args({0, 1, 0})
    ->Args({1, 1, 0})
    ->Args({1, 0, 0})
    ->Args({0, 1, 1})
    ->ArgNames({"shadows", "highSun", "blackFog"})
    ->Unit(benchmark::kMicrosecond);

void BM_VertexFog(benchmark::State& state)
{
    SBenchScene s;
    s.host.Look(0.0f, 100.0f);
    s.scene.SetFogMode(state.range(0) != 0 ? eFogWhite : eFogNone);
    s.scene.settings.fogA = 2.0f;
    s.scene.settings.fogB = 1.3f;
    s.Prepare();
    for (auto _ : state) {
        // Set again before every call, so that each one starts from the same distance even if the
        // last changed it.
        s.scene.settings.drawDistance = 266.0f;
        s.scene.ComputeVertexFog();
    }
    state.counters["vertices"] = double(s.frame->window.Count);
}
BENCHMARK(BM_VertexFog)->Arg(0)->Arg(1)->ArgNames({"whiteFog"})->Unit(benchmark::kMicrosecond);

void BM_LightPainting(benchmark::State& state)
{
    SBenchScene s;
    s.host.Look(0.0f, 100.0f);
    s.Prepare();
    const STerrainWindow& w = s.frame->window;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // A tile is 256 units wide: the remainder picks a tile inside the window and the low
            // eight bits a place within it. For i = 300 the offsets are 44 and 132. The largest
            // product, 999 * 104729, still fits an int.
            const int x = (w.X0 + (i * 7919) % w.Width) * 256 + (i & 255);
            const int y = (w.Y0 + (i * 104729) % w.Rows()) * 256 + ((i * 3) & 255);
            s.scene.PaintPointLight(x, y, 2300, 1.0f, 0.8f, 0.5f);
        }
        for (int i = 0; i < 200; ++i) {
            const int x = (w.X0 + (i * 31) % w.Width) * 256, y = (w.Y0 + (i * 17) % w.Rows()) * 256;
            // Lines reach 1536 units to the right at first and 1337 at i = 199, about six to five
            // tiles, and between four tiles up and four down, so some run past the window's edge.
            s.scene.PaintLightLine(x, y, x + 256 * 6 - i, y + 256 * ((i % 9) - 4), 0.2f, 0.2f, 1.0f);
        }
    }
}
BENCHMARK(BM_LightPainting)->Unit(benchmark::kMicrosecond);

} // namespace
