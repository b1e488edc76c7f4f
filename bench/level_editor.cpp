// The level editor's terrain tools on a 256 x 256 map of rolling ground: one altitude brush step
// of size 24 for every kind (each under 5 ms), a raise fill that floods the whole map, and the
// deposit count over a field of 10,000 resource tiles (under 1 ms).

#include "core/io/files/file_system.h"
#include "editor/editor_terrain.h"
#include "editor/level_editor.h"
#include "editor/slope_limit.h"
#include "editor/terrain_generation.h"
#include "editor/terrain_update.h"
#include "objects/system/random_streams.h"
#include "world/terrain/terrain_set.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

class CFixedCell final : public IEditorHost {
public:
    void CursorCell(int* x, int* y) override
    {
        *x = 128;
        *y = 128;
    }
    bool HasViewport() override { return true; }
};

// A current 256 x 256 world with a terrain set for every corner pattern of the kinds 0..5,
// classified once, and an editor working on it.
class CEditorMap {
public:
    CEditorMap()
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("torvane_bench_editor_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(m_dir);
        FileSystem().Reset();
        FileSystem().SetOutputPath(m_dir.string().c_str());
        STerrainSetSource set;
        set.name = "Bench";
        set.codes = CanonicalCornerCodes(6);
        const uint8_t zero[16] = {};
        SaveTerrainSet("Teren1", zero, set);
        ClearTerrainKey();
        LoadTerrainSetNamed("Teren1");
        BindEditorServices();
        world = std::make_unique<CWorld>();
        world->NewLand(256, 256, 0, 0);
        SetCurrentWorld(world.get());
        SWorldPlanes& p = Planes();
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const int i = TileIndex(x, y);
                p.groundHeight[i] = static_cast<uint16_t>(2048 + ((x * 37 + y * 11) % 97) + (x / 32) * 40);
                p.terrainKind[i] = static_cast<uint8_t>((x / 8 + y / 8) % 6);
            }
        world->RebuildGrids(CWorld::kRebuildFull | CWorld::kRebuildQuiet, 0);
        UpdateTerrainAfterEdit(*world, world->rect, 0);
        editor = std::make_unique<CLevelEditor>(std::make_unique<CFixedCell>());
        RandomStates().state[RandomStream::Editor] = 1;
    }
    ~CEditorMap()
    {
        editor.reset();
        SetCurrentWorld(nullptr);
        world.reset();
        ResetWorldServices();
        FileSystem().Reset();
        std::filesystem::remove_all(m_dir);
    }

    std::unique_ptr<CWorld> world;
    std::unique_ptr<CLevelEditor> editor;

private:
    std::filesystem::path m_dir;
};

// One frame of the held button: the step of the kind at the brush of size 24, raising and
// lowering in turn so the ground stays where it was.
void BM_AltitudeBrushStep(benchmark::State& state)
{
    CEditorMap map;
    CLevelEditor& editor = *map.editor;
    editor.altitudeKind = static_cast<int>(state.range(0));
    editor.altitudeBrushSize = 24;
    editor.altitudeForce = 15;
    editor.BuildBrushMask();
    const STileRect brush{116, 116, 140, 140};
    int mode = 1;
    for (auto _ : state) {
        editor.ApplyAltitudeBrush(brush, mode);
        mode = 3 - mode;
    }
}
BENCHMARK(BM_AltitudeBrushStep)->DenseRange(0, 10)->Unit(benchmark::kMillisecond);

// A raise fill that reaches every tile of the map's interior (the water starts below the lowest
// ground and rises above the highest), then the water is taken away again outside the timing.
void BM_RaiseFillWholeMap(benchmark::State& state)
{
    CEditorMap map;
    SWorldPlanes& p = Planes();
    for (auto _ : state) {
        state.PauseTiming();
        for (uint16_t& water : p.waterHeight)
            water = 0;
        // The start tile's ground lies just under the level the fill takes.
        for (const int i : {TileIndex(128, 128), TileIndex(129, 128), TileIndex(129, 129), TileIndex(128, 129)})
            p.groundHeight[i] = 2600;
        state.ResumeTiming();
        benchmark::DoNotOptimize(map.editor->ApplyWaterTool(128, 128, 1));
    }
}
BENCHMARK(BM_RaiseFillWholeMap)->Unit(benchmark::kMillisecond);

// The deposit under the cursor: a 100 x 100 field of resource tiles.
void BM_CountResourcesDeposit(benchmark::State& state)
{
    CEditorMap map;
    for (int y = 78; y < 178; ++y)
        for (int x = 78; x < 178; ++x)
            Planes().resources[TileIndex(x, y)] = static_cast<uint8_t>(1 + (x + y) % 50);
    for (auto _ : state)
        benchmark::DoNotOptimize(CountResources(1, 128, 128));
}
BENCHMARK(BM_CountResourcesDeposit)->Unit(benchmark::kMicrosecond);

// The worst case of the slope limit: a checkerboard of the lowest and highest altitudes over the
// whole 256 x 256 map, so that every triangle's apex is pulled (most of them to the midpoint of an
// empty band). The walk alone, then the whole operation (settling, reflooding, re-derivation).
void ResetCheckerboard()
{
    SWorldPlanes& p = Planes();
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            p.groundHeight[TileIndex(x, y)] = static_cast<uint16_t>((x + y) % 2 == 0 ? 768 : 6719);
}

void BM_LimitSlopesWalkWorstCase(benchmark::State& state)
{
    CEditorMap map;
    SSlopeWalkLog log;
    for (auto _ : state) {
        state.PauseTiming();
        ResetCheckerboard();
        state.ResumeTiming();
        benchmark::DoNotOptimize(WalkSlopes(map.world->rect, map.world->rect, 1, 512));
    }
    ResetCheckerboard();
    WalkSlopes(map.world->rect, map.world->rect, 1, 512, &log);
    uint16_t most = 0;
    for (const uint16_t v : log.visits)
        most = std::max(most, v);
    state.counters["triangles"] = static_cast<double>(log.evaluations.size());
    state.counters["most visits"] = most;
}
BENCHMARK(BM_LimitSlopesWalkWorstCase)->Unit(benchmark::kMillisecond);

void BM_LimitSlopesWorstCase(benchmark::State& state)
{
    CEditorMap map;
    for (auto _ : state) {
        state.PauseTiming();
        ResetCheckerboard();
        state.ResumeTiming();
        benchmark::DoNotOptimize(map.editor->LimitSlopes(map.world->rect, 1, 512));
    }
}
BENCHMARK(BM_LimitSlopesWorstCase)->Unit(benchmark::kMillisecond);

uint32_t AltitudeHash()
{
    uint32_t hash = 2166136261u;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int a = Planes().groundHeight[TileIndex(x, y)];
            hash = (hash ^ static_cast<uint32_t>(a & 0xFF)) * 16777619u;
            hash = (hash ^ static_cast<uint32_t>(a >> 8)) * 16777619u;
        }
    return hash;
}

// Generation over the whole 256 x 256 map from seed 1 (the hash of the grid is the same each
// run and on every machine): 0 eight octaves of gradient noise, 1 spectral synthesis.
void BM_GenerateTerrain(benchmark::State& state)
{
    CEditorMap map;
    for (auto _ : state) {
        RandomStates().state[RandomStream::Editor] = 1;
        if (state.range(0) == 0)
            GeneratePerlinTerrain(*map.world, 1500.0f, 0.5f, 8, 1);
        else
            GenerateSpectralTerrain(*map.world, 1.0e6f, 0.8f, 1);
    }
    char label[32];
    std::snprintf(label, sizeof label, "grid hash %08x", AltitudeHash());
    state.SetLabel(label);
}
BENCHMARK(BM_GenerateTerrain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
