// Effect meshes per frame: 1,000 smoke and explosion effects (half each, every one with its own
// owner part-way through its life, the explosions additive with a rising smoke child) and 100
// lightning strips, drawn into triangle and decal slots that only count. Heap allocations per
// frame are counted: drawing effects allocates nothing.

#include "render/camera/views.h"
#include "render/render_state.h"
#include "render/renderer_table.h"
#include "scene/mesh/effect_mesh.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <vector>

// Every heap block of the program goes through these (operator new and the containers' calloc).
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
namespace {
// Constant-initialised, so it already counts correctly when static constructors allocate before
// main. It is atomic because threads other than the drawing one may allocate too.
std::atomic<long> g_allocations{0};
} // namespace
// Defining malloc, calloc and realloc in the program takes the place of the C library's own, while
// the __libc_ names still reach the real allocator; calling malloc in here would recurse without
// end. free is left alone, since the blocks still come from that same allocator.
extern "C" void* malloc(size_t n)
{
    ++g_allocations;
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t a, size_t b)
{
    ++g_allocations;
    return __libc_calloc(a, b);
}
extern "C" void* realloc(void* p, size_t n)
{
    ++g_allocations;
    return __libc_realloc(p, n);
}

namespace {

constexpr int kFacingEffects = 1000;
constexpr int kLightningStrips = 100;

int64_t g_triangles = 0;

// Must keep the exact signature of the DrawTriangleRGBAFog slot: a point, a colour and three
// floats for each corner. The counter is a plain integer, so drawing has to stay on one thread.
void CountTriangle(const SScreenPoint*, const SColor4*, float, float, float, const SScreenPoint*, const SColor4*, float,
                   float, float, const SScreenPoint*, const SColor4*, float, float, float)
{
    ++g_triangles;
}
void Nothing() {}
void Switch(int32_t) {}

class CBenchOwner final : public IEffectOwner {
public:
    int32_t GetLifetime() const override { return lifetime; }
    int32_t GetRemainingLife() const override { return remaining; }
    void GetTargetPoint(int32_t out[3]) const override
    {
        out[0] = position[0] + 64;
        out[1] = position[1] + 96;
        out[2] = 0;
    }
    void GetEffectPosition(int32_t out[3]) const override
    {
        for (int i = 0; i < 3; ++i)
            out[i] = position[i];
    }
    uint8_t GetHeading() const override { return heading; }

    int32_t lifetime = 40, remaining = 20;
    int32_t position[3] = {};
    uint8_t heading = 0;
};

void SetRect(float r[4], float half)
{
    r[0] = -half;
    r[1] = half;
    r[2] = half;
    r[3] = -half;
}

void EffectFrameDraw(benchmark::State& state)
{
    ClearRendererTable(RendererTable());
    SRendererTable& t = RendererTable();
    t.DrawTriangleRGBAFog = &CountTriangle;
    t.SetBlendAdditive = &Nothing;
    t.SetBlendOff = &Nothing;
    t.SetDepthWrite = &Switch;
    t.EnableTexturing = &Switch;
    // A perspective view of map x and y, depth growing with y.
    float(&m)[4][4] = Cameras().viewMatrix;
    // Points are row vectors (the model transform keeps its translation in row 3), so depth is 0.7
    // y + 0.7 z + 5: 5 for the first row of owners and about 23.9 for the last, at y = 27.
    m[0][0] = 1;
    m[1][1] = 0.7f;
    m[1][2] = 0.7f;
    m[2][1] = -0.7f;
    m[2][2] = 0.7f;
    m[3][2] = 5;
    Cameras().focalScale = 320;
    Cameras().current.depthScale = 0.01f;
    Cameras().current.alphaByte = 40;
    Cameras().current.viewAngleByte = 50;

    CEffectMesh smoke, explosion, lightning;
    smoke.effectKind = kEffectSmoke;
    smoke.frameCount = 1;
    SetRect(smoke.startRect, 0.3f);
    SetRect(smoke.endRect, 1.0f);
    explosion.effectKind = kEffectExplosion;
    explosion.frameCount = 16;
    // Sixteen frames fill a 4 x 4 sheet, and 0.25 is one cell's share of a side; frame count, grid
    // and cell size have to change together.
    explosion.frameColumns = explosion.frameRows = 4;
    explosion.cellWidth = explosion.cellHeight = 0.25f;
    explosion.additive = 1;
    SetRect(explosion.startRect, 0.5f);
    SetRect(explosion.endRect, 1.2f);
    CEffectMesh* rising = new CEffectMesh;
    rising->effectKind = kEffectSmoke;
    rising->frameCount = 1;
    rising->endPosition[2] = 1.0f;
    explosion.AddChild(rising);
    lightning.effectKind = kEffectLighting;
    lightning.frameCount = 1;
    lightning.halfWidth = 0.1f;

    std::vector<CBenchOwner> owners(kFacingEffects + kLightningStrips);
    for (size_t i = 0; i < owners.size(); ++i) {
        owners[i].position[0] = int32_t(i % 40) * 256;
        owners[i].position[1] = int32_t(i / 40) * 256;
        // Runs from 1 to 39 against a lifetime of 40, so no owner is just born or already expired.
        owners[i].remaining = int32_t(1 + i % 39);
        owners[i].heading = uint8_t(i * 7);
    }
    SRenderState& rs = RenderState();
    const auto frame = [&](uint32_t tick) {
        EffectFrame().gameTick = tick;
        for (size_t i = 0; i < owners.size(); ++i) {
            // The three meshes are shared by all owners, so the transform has to be set again
            // before each draw. Dividing by 256 turns position units into world units: owner 41
            // goes to (1, 1).
            rs.modelTransform = SMatrix44::Identity();
            rs.modelTransform.m[3][0] = float(owners[i].position[0]) / 256.0f;
            rs.modelTransform.m[3][1] = float(owners[i].position[1]) / 256.0f;
            CEffectMesh& effect = i >= kFacingEffects ? lightning : (i % 2 == 0 ? smoke : explosion);
            effect.DrawEffect(&owners[i], 0, 0);
        }
    };
    // This first frame takes the one-time allocations of drawing outside the count; the baseline
    // is read after it, and the triangles it counted are dropped.
    frame(0);
    const long before = g_allocations.load();
    g_triangles = 0;
    uint32_t tick = 1;
    for (auto _ : state)
        frame(tick++);
    state.counters["triangles/frame"] = benchmark::Counter(double(g_triangles) / double(state.iterations()));
    state.counters["allocations/frame"] =
        benchmark::Counter(double(g_allocations.load() - before) / double(state.iterations()));
    ClearRendererTable(RendererTable());
    EffectFrame() = SEffectFrame{};
}
BENCHMARK(EffectFrameDraw)->Unit(benchmark::kMicrosecond);

} // namespace
