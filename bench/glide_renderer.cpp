// The Glide renderer on the emulated board's recording back end (counting only), beside the
// Direct3D figures of bench_terrain_drawing and bench_meshes: the first-fit scan of the texture
// memory over 1,533 blocks, DrawTerrain over visible windows of 40, 100 and 254 tiles, the passes
// of a 100 x 100 frame, 500 decals of 3 x 3 cells, and the mesh transforms of a 4,000-vertex part.

#include "platform/glide/glide_board.h"
#include "render/glide/glide_renderer.h"
#include "render/mesh_part.h"
#include "render/render_state.h"
#include "render/terrain_batches.h"
#include "render/textures/texture_surface.h"
#include "tests/render/terrain_scene.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using rendertest::STerrainScene;

glide::CRecordingBackEnd* g_recording = nullptr;

// Opens the renderer at 1024 x 768 on a counting recording back end (with fog coordinates).
glide::CRecordingBackEnd* OpenCounting()
{
    CloseGlide(0);
    glide::Board().Reset();
    glide::SetBoardBackEndFactory([] {
        auto made = std::make_unique<glide::CRecordingBackEnd>();
        made->keepDraws = false;
        g_recording = made.get();
        return std::unique_ptr<glide::IBoardBackEnd>(std::move(made));
    });
    SRenderState& rs = RenderState();
    rs.screenWidth = 1024;
    rs.screenHeight = 768;
    rs.screenWidthF = 1024;
    rs.screenHeightF = 768;
    if (OpenGlide("glide3x.dll", nullptr, 0, 1024, 768) == 0)
        return nullptr;
    TerrainBatches().Clear();
    FillGlideTerrainSlots(RendererTable(), Glide().fogCoordinates != 0);
    return g_recording;
}

void Close()
{
    TerrainBatches().Clear();
    CloseGlide(0);
    glide::SetBoardBackEndFactory(nullptr);
    glide::Board().Reset();
}

// The first-fit scan for a 64-block run over a pool of 1,533 blocks whose free runs lie at the
// end (argument: blocks taken from the start, in 1-block images every other block).
void BM_FirstFitScan(benchmark::State& state)
{
    CGlideTextureMemory pool;
    pool.blockOwners.assign(1533, nullptr);
    static const CTextureSurface* const kTaken = reinterpret_cast<const CTextureSurface*>(&pool);
    const int32_t taken = static_cast<int32_t>(state.range(0));
    for (int32_t b = 0; b < taken; b += 2)
        pool.blockOwners[size_t(b)] = kTaken;
    int32_t found = 0;
    for (auto _ : state) {
        found = pool.FindRun(64);
        benchmark::DoNotOptimize(found);
    }
    state.counters["run"] = found;
}
BENCHMARK(BM_FirstFitScan)->Arg(0)->Arg(700)->Arg(1408)->Arg(1533);

// A scene of size x size tiles with water over the hollows and every overlay on.
std::unique_ptr<STerrainScene> MakeScene(int size)
{
    auto scene = std::make_unique<STerrainScene>(1, 1, size, 1000.0f / static_cast<float>(size), 2048);
    scene->MakeTerrainTextures();
    SWorldPlanes& p = Planes();
    for (int y = 1; y <= size; ++y)
        for (int x = 1; x <= size; ++x) {
            const int i = TileIndex(x, y);
            p.tileWord[i] = ((x * y) % 7 == 0 ? 0x30u : 0u) | ((x + 3 * y) % 11 == 0 ? 3u << 20 : 0u);
            p.resources[i] = (x % 13 == 0) ? 40 : 0;
        }
    return scene;
}

// DrawTerrain alone: the visible terrain into the store's plain-memory blocks.
void BM_GlideDrawTerrain(benchmark::State& state)
{
    if (OpenCounting() == nullptr) {
        state.SkipWithError("no board");
        return;
    }
    const int size = static_cast<int>(state.range(0));
    auto scene = MakeScene(size);
    SRendererTable& t = RendererTable();
    int64_t quads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene->SetWindow(1, 1, 1 + size, 1 + size);
        state.ResumeTiming();
        TerrainBatches().SlotCount = 0;
        t.DrawTerrain(1, 1, 0, 1);
        for (int32_t s = 0; s < TerrainBatches().SlotCount; ++s)
            quads += TerrainBatches().slots[s].quadCount;
    }
    state.counters["cells"] = static_cast<double>(size) * size;
    state.counters["quads/s"] = benchmark::Counter(static_cast<double>(quads), benchmark::Counter::kIsRate);
    state.counters["slots"] = TerrainBatches().SlotCount;
    scene.reset();
    Close();
}
BENCHMARK(BM_GlideDrawTerrain)->Arg(40)->Arg(100)->Arg(254)->Unit(benchmark::kMicrosecond);

// The passes of one 100 x 100 frame, with the vertex arrays each hands the board: the first
// time a slot is drawn after DrawTerrain refilled it its Glide records are made, later passes
// over the same frame reuse them (the argument: 1 refills the store every frame).
void BM_GlideTerrainPasses(benchmark::State& state)
{
    glide::CRecordingBackEnd* rec = OpenCounting();
    if (rec == nullptr) {
        state.SkipWithError("no board");
        return;
    }
    auto scene = MakeScene(100);
    SRendererTable& t = RendererTable();
    TerrainBatches().SlotCount = 0;
    t.DrawTerrain(1, 1, 0, 1);
    const bool refill = state.range(0) != 0;
    const int32_t passes[] = {eTerrainPassGround, eTerrainPassResources, eTerrainPassWater, eTerrainPassArrows,
                              eTerrainPassSymbols};
    const char* names[] = {"calls.ground", "calls.resources", "calls.water", "calls.arrows", "calls.symbols"};
    uint64_t calls[5] = {};
    for (auto _ : state) {
        if (refill) {
            state.PauseTiming();
            TerrainBatches().SlotCount = 0;
            t.DrawTerrain(1, 1, 0, 1);
            state.ResumeTiming();
        }
        for (int p = 0; p < 5; ++p) {
            const uint64_t before = rec->drawCalls;
            t.DrawTerrainBatches(passes[p]);
            calls[p] = rec->drawCalls - before;
        }
    }
    for (int p = 0; p < 5; ++p)
        state.counters[names[p]] = static_cast<double>(calls[p]);
    state.SetLabel(refill ? "records made" : "records reused");
    scene.reset();
    Close();
}
BENCHMARK(BM_GlideTerrainPasses)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// 500 decals of 3 x 3 cells over a drawn 100 x 100 window (as bench_terrain_drawing's BM_Decals).
void BM_GlideDecals(benchmark::State& state)
{
    if (OpenCounting() == nullptr) {
        state.SkipWithError("no board");
        return;
    }
    auto scene = MakeScene(100);
    CTexture* decal = scene->MakeTexture(1, 0xFFFFFFFF);
    SRendererTable& t = RendererTable();
    for (auto _ : state) {
        state.PauseTiming();
        scene->SetWindow(1, 1, 101, 101);
        TerrainBatches().SlotCount = 0;
        t.DrawTerrain(1, 0, 0, 0);
        state.ResumeTiming();
        for (int n = 0; n < 500; ++n) {
            const int x = 2 + (n * 17) % 96, y = 2 + (n * 31) % 96;
            benchmark::DoNotOptimize(
                t.DrawTerrainDecal(decal, 0, x, y, x + 3, y + 3, x + 1.5f, y + 1.5f, n & 255, 0, 0, 3, 3));
        }
    }
    state.SetItemsProcessed(state.iterations() * 500);
    scene.reset();
    Close();
}
BENCHMARK(BM_GlideDecals)->Unit(benchmark::kMicrosecond);

// A part of 4,000 vertices: 2,000 positions each carried by two vertices, normals shared in pairs
// (the part of bench_meshes' BM_TransformMesh).
CMeshPart& TransformPart()
{
    static CMeshPart part;
    if (part.vertexCount == 0) {
        const int32_t count = 4000;
        part.vertices.SetSize(count);
        for (int32_t i = 0; i < count; ++i) {
            SMeshVertex& v = part.vertices[i];
            const int32_t owner = i < count / 2 ? i : i - count / 2;
            v.position[0] = static_cast<float>(owner % 50) * 0.02f;
            v.position[1] = static_cast<float>(owner / 50) * 0.02f;
            v.position[2] = 0.5f;
            v.normal[2] = 1;
            v.positionOwner = static_cast<int16_t>(owner);
            v.nextPosition = static_cast<int16_t>(i < count / 2 ? (i + 1 < count / 2 ? i + 1 : -1) : 0);
            v.normalShare = static_cast<int16_t>(i % 2 == 1 ? i - 1 : -1);
        }
        part.vertexCount = count;
    }
    return part;
}

void BM_GlideTransformMesh(benchmark::State& state)
{
    if (OpenCounting() == nullptr) {
        state.SkipWithError("no board");
        return;
    }
    CMeshPart& part = TransformPart();
    SRendererTable& t = RendererTable();
    t.ReserveVertices(part.vertexCount, 0);
    RenderState().sceneLight.direction[2] = 1;
    const bool lit = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(lit ? t.TransformMeshLit(&part) : t.TransformMeshUnlit(&part));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * part.vertexCount);
    state.SetLabel(lit ? "lit" : "unlit");
    Close();
}
BENCHMARK(BM_GlideTransformMesh)->Arg(1)->Arg(0);

} // namespace
