// Rain and snow at cloud density 255 over a 100 x 100 tile window: 15 particles a tile, about
// 150,000 particles animated, projected and handed to a triangle slot that only counts them.

#include "render/render_random.h"
#include "render/renderer_table.h"
#include "scene/terrain/terrain_scene.h"
#include "scene/weather_particles.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A global, because the renderer slot is a plain function pointer and has no argument through
// which a counter could be passed.
int64_t g_triangles = 0;

void CountTriangle(const SScreenPoint*, const SColor4*, float, float, const SScreenPoint*, const SColor4*, float, float,
                   const SScreenPoint*, const SColor4*, float, float)
{
    ++g_triangles;
}

// A camera above the middle of the window looking down at a slant, in perspective.
class CSlantCamera final : public ISceneCamera {
public:
    void UpdateProjection() override {}
    SScenePoint ProjectScreen(float x, float y, float z) const override
    {
        // The depth grows with y and as z falls, and the scale is 2 / d. For the point (60, 60, 0)
        // d is 0.02 + 0.08 + 0.16 = 0.26 and s about 7.69, which puts it at about (320, 471) on
        // the screen.
        const float d = 0.02f + (y - 40.0f) * 0.004f + (40.0f - z) * 0.004f;
        const float s = 400.0f / (d * 200.0f);
        return SScenePoint{(x - 60.0f) * s + 320.0f, (60.0f - z - (y - 60.0f) * 0.5f) * s * 0.5f + 240.0f, d};
    }
    SScenePoint ProjectNormalised(float x, float y, float z) const override { return ProjectScreen(x, y, z); }
    float VerticalHalfExtent() const override { return 0.75f; }
    void SetDepthScale(float) override {}
    void GetTarget(float* x, float* y) const override
    {
        *x = 60.0f;
        *y = 60.0f;
    }
    void GetEye(float* x, float* y, float* z) const override
    {
        *x = 60.0f;
        *y = 20.0f;
        *z = 30.0f;
    }
    bool IsTunnelView() const override { return false; }
};

void RunWeather(benchmark::State& state, bool snow)
{
    // The table is global, so the whole of it is copied here and put back at the end; a return
    // added in between would leave the counting slot installed for later benchmarks.
    const SRendererTable saved = RendererTable();
    ClearRendererTable(RendererTable());
    RendererTable().DrawTriangleRGBA = &CountTriangle;
    std::vector<uint8_t> clouds(64 * 64, 255);
    std::vector<uint16_t> ground(256 * 256, 1024);
    CSlantCamera camera;
    SWeatherPassInput in;
    in.clouds = clouds.data();
    in.ground = ground.data();
    in.windX = 3;
    in.windY = -2;
    in.eyeZ = 30.0f;
    in.color = SColor4{0.6f, 0.6f, 0.7f, 200.0f};
    STerrainWindow window;
    window.Set(10, 10, 110, 110);
    CWeatherParticles particles;
    // Seeded before the first pass, so that rain and snow runs alike start from the same random
    // sequence.
    RenderRandom().Seed(1);
    const auto pass = [&] {
        if (snow)
            particles.DrawSnow(0, window, in, camera);
        else
            particles.DrawRain(0, window, in, camera);
    };
    // Untimed passes let the particles come into being before the clock starts. The triangle count
    // is reset after them, so that it covers the timed passes only.
    for (int i = 0; i < 20; ++i)
        pass();
    g_triangles = 0;
    for (auto _ : state)
        pass();
    // Read once after the loop and multiplied by the iterations below, so the item rate takes the
    // number of particles to be the same in each timed pass.
    const int64_t count = particles.ParticleCount(0);
    state.counters["particles"] = double(count);
    state.counters["drawn/frame"] = double(g_triangles) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * count);
    RendererTable() = saved;
}

void BM_RainDensity255(benchmark::State& state) { RunWeather(state, false); }
void BM_SnowDensity255(benchmark::State& state) { RunWeather(state, true); }
BENCHMARK(BM_RainDensity255)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnowDensity255)->Unit(benchmark::kMillisecond);

} // namespace
