// Terrain drawing of the Direct3D renderer on the recording device (counting only): DrawTerrain
// over visible windows of 40, 100 and 254 tiles a side, quads added to the batch store, draw
// calls per pass, 500 decals of 3 x 3 cells, and a full screen of screen text.

#include "platform/d3d8/d3d8_recording_device.h"
#include "render/direct3d/direct3d_renderer.h"
#include "render/direct3d/direct3d_terrain.h"
#include "render/render_state.h"
#include "render/screen_text.h"
#include "tests/render/terrain_scene.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using rendertest::STerrainScene;

// Reopens the shared renderer on a new recording device and empties the batch store. The returned
// pointer is borrowed and must not be used after the renderer is closed; it is null when opening
// fails, and callers then skip the benchmark.
d3d8::CRecordingDevice* OpenCounting(int width = 1024, int height = 768)
{
    CDirect3DRenderer& r = Direct3D();
    r.Close(false);
    auto system = std::make_unique<d3d8::CRecordingSystem>();
    // The plain pointer is taken before the move, because the unique_ptr is empty afterwards and
    // lastDevice is still needed once Open has succeeded.
    d3d8::CRecordingSystem* recording = system.get();
    r.system = std::move(system);
    if (!r.Open(0, d3d8::kDevHardware, width, height, 32, 0, false, nullptr))
        return nullptr;
    recording->lastDevice->keepDraws = false;
    // Slots left from an earlier device are dropped before the store is told how to make its
    // blocks on this one.
    TerrainBatches().Clear();
    TerrainBatches().makeStorage = &MakeDirect3DTerrainBlock;
    return recording->lastDevice;
}

// A scene of size x size tiles with water over the hollows and every overlay on.
std::unique_ptr<STerrainScene> MakeScene(int size)
{
    // The fourth argument shrinks as the window grows, so that size times it stays 1000: 25 for 40
    // tiles, 10 for 100 and about 3.9 for 254.
    auto scene = std::make_unique<STerrainScene>(1, 1, size, 1000.0f / static_cast<float>(size), 2048);
    scene->MakeTerrainTextures();
    SWorldPlanes& p = Planes();
    for (int y = 1; y <= size; ++y)
        for (int x = 1; x <= size; ++x) {
            const int i = TileIndex(x, y);
            // The whole word is replaced, not OR-ed. Bits 4 and 5 are set where x or y is a
            // multiple of 7, and bits 20 and 21 on one tile in eleven. Tile (7, 5) gets both,
            // since 35 divides by 7 and 7 + 15 = 22 by 11.
            p.tileWord[i] = ((x * y) % 7 == 0 ? 0x30u : 0u) | ((x + 3 * y) % 11 == 0 ? 3u << 20 : 0u);
            p.resources[i] = (x % 13 == 0) ? 40 : 0;
        }
    return scene;
}

void BM_DrawTerrain(benchmark::State& state)
{
    if (OpenCounting() == nullptr) {
        state.SkipWithError("no device");
        return;
    }
    const int size = static_cast<int>(state.range(0));
    auto scene = MakeScene(size);
    int64_t quads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene->SetWindow(1, 1, 1 + size, 1 + size);
        state.ResumeTiming();
        // Only the count goes back to zero between frames; Clear() waits until the benchmark ends.
        TerrainBatches().SlotCount = 0;
        Direct3DDrawTerrain(1, 1, 0, 1);
        Direct3DDrawTerrainBatches(eTerrainPassFinish);
        // The quads are added up before the next iteration resets SlotCount. The sum covers all
        // iterations and becomes a rate, whereas the slots counter below shows the last frame
        // only.
        for (int32_t s = 0; s < TerrainBatches().SlotCount; ++s)
            quads += TerrainBatches().slots[s].quadCount;
    }
    state.counters["cells"] = static_cast<double>(size) * size;
    state.counters["quads/s"] = benchmark::Counter(static_cast<double>(quads), benchmark::Counter::kIsRate);
    state.counters["slots"] = TerrainBatches().SlotCount;
    // Teardown reverses the set-up: the scene first, then the batch store, and the device they
    // were made on last.
    scene.reset();
    TerrainBatches().Clear();
    Direct3D().Close(false);
}
BENCHMARK(BM_DrawTerrain)->Arg(40)->Arg(100)->Arg(254)->Unit(benchmark::kMicrosecond);

// AddTerrainQuad alone: 16,000 quads over 512 keys into the device's locked blocks.
void BM_AddTerrainQuad(benchmark::State& state)
{
    if (OpenCounting() == nullptr) {
        state.SkipWithError("no device");
        return;
    }
    SD3DVertex quad[4] = {};
    int32_t keys[512];
    for (auto _ : state) {
        // The keys go back to -1 together with SlotCount, otherwise they would carry values from
        // the previous round into an empty store.
        std::fill(std::begin(keys), std::end(keys), -1);
        TerrainBatches().SlotCount = 0;
        for (int n = 0; n < 16000; ++n)
            TerrainBatches().AddTerrainQuad(keys[(n * 7) & 511], nullptr, 0, quad, (n & 1) != 0);
        TerrainBatches().UnlockBlocks();
        benchmark::DoNotOptimize(keys);
    }
    state.SetItemsProcessed(state.iterations() * 16000);
    TerrainBatches().Clear();
    Direct3D().Close(false);
}
BENCHMARK(BM_AddTerrainQuad)->Unit(benchmark::kMicrosecond);

// The passes of one 100 x 100 frame, with the draw calls each issues.
void BM_TerrainPasses(benchmark::State& state)
{
    d3d8::CRecordingDevice* device = OpenCounting();
    if (device == nullptr) {
        state.SkipWithError("no device");
        return;
    }
    auto scene = MakeScene(100);
    // The frame is collected and finished once, outside the timing; the loop then only issues the
    // passes again from the stored batches.
    TerrainBatches().SlotCount = 0;
    Direct3DDrawTerrain(1, 1, 0, 1);
    Direct3DDrawTerrainBatches(eTerrainPassFinish);
    const int32_t passes[] = {eTerrainPassGround, eTerrainPassResources, eTerrainPassWater, eTerrainPassArrows,
                              eTerrainPassSymbols};
    // The names run parallel to passes, so a pass added to one array needs an entry in the other,
    // and the count of 5 must follow.
    const char* names[] = {"calls.ground", "calls.resources", "calls.water", "calls.arrows", "calls.symbols"};
    uint64_t calls[5] = {};
    for (auto _ : state) {
        for (int p = 0; p < 5; ++p) {
            const uint64_t before = device->drawCalls;
            Direct3DDrawTerrainBatches(passes[p]);
            // drawCalls is a running total, so the difference belongs to this pass alone. It is
            // overwritten each iteration, which makes the reported number calls per frame and not
            // a sum.
            calls[p] = device->drawCalls - before;
        }
    }
    for (int p = 0; p < 5; ++p)
        state.counters[names[p]] = static_cast<double>(calls[p]);
    scene.reset();
    TerrainBatches().Clear();
    Direct3D().Close(false);
}
BENCHMARK(BM_TerrainPasses)->Unit(benchmark::kMicrosecond);

// 500 decals of 3 x 3 cells over a drawn 100 x 100 window.
void BM_Decals(benchmark::State& state)
{
    if (OpenCounting() == nullptr) {
        state.SkipWithError("no device");
        return;
    }
    auto scene = MakeScene(100);
    CTexture* decal = scene->MakeTexture(1, 0xFFFFFFFF);
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration starts from a freshly drawn window, set up with the clock stopped, so
        // decals of the previous round do not pile up in the store.
        scene->SetWindow(1, 1, 101, 101);
        TerrainBatches().SlotCount = 0;
        Direct3DDrawTerrain(1, 0, 0, 0);
        state.ResumeTiming();
        for (int n = 0; n < 500; ++n) {
            // Corners fall in 2 to 97, so a decal ends at 100 at most and stays inside the window
            // of 1 to 101. For n = 5 the corner is (87, 61).
            const int x = 2 + (n * 17) % 96, y = 2 + (n * 31) % 96;
            benchmark::DoNotOptimize(
                Direct3DDrawTerrainDecal(decal, 0, x, y, x + 3, y + 3, x + 1.5f, y + 1.5f, n & 255, 0, 0, 3, 3));
        }
        // The finish pass is timed too, so each decal's figure includes a 500th of it.
        Direct3DDrawTerrainBatches(eTerrainPassFinish);
    }
    state.SetItemsProcessed(state.iterations() * 500);
    scene.reset();
    TerrainBatches().Clear();
    Direct3D().Close(false);
}
BENCHMARK(BM_Decals)->Unit(benchmark::kMicrosecond);

// Every cell of a 1024 x 768 screen (128 x 48) holding a character, drawn.
void BM_ScreenTextFullScreen(benchmark::State& state)
{
    d3d8::CRecordingDevice* device = OpenCounting();
    if (device == nullptr) {
        state.SkipWithError("no device");
        return;
    }
    CreateScreenFont();
    ScreenTextShown() = 1;
    for (int row = 0; row < 48; ++row) {
        char line[129];
        // Codes run from 33 to 232, so no cell holds a blank or a zero that would end the line
        // early. Row 1 starts at 33 + 128 = 161.
        for (int c = 0; c < 128; ++c)
            line[c] = static_cast<char>(33 + (row * 128 + c) % 200);
        line[128] = 0;
        ScreenWriteAt(0, row, line);
    }
    for (auto _ : state)
        DrawScreenText();
    state.SetItemsProcessed(state.iterations() * 128 * 48);
    // The font is released while the device is still open.
    ReleaseScreenFont();
    Direct3D().Close(false);
}
BENCHMARK(BM_ScreenTextFullScreen)->Unit(benchmark::kMicrosecond);

} // namespace
