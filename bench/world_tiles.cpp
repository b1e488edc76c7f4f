// The world's tile work: a full grid rebuild of the largest world, the approach search next to a
// building and headings through the arctangent table.

#include "bench/loaded_terrain.h"
#include "world/tiles/approach_tile.h"
#include "world/tiles/heading.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

#include <benchmark/benchmark.h>

namespace {

void BM_RebuildGridsFull(benchmark::State& state)
{
    MarkTerrainSetLoaded();
    const int size = static_cast<int>(state.range(0));
    CWorld world;
    world.NewLand(size, size, 0, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(world.RebuildGrids(CWorld::kRebuildFull | CWorld::kRebuildQuiet, 0));
    ResetWorldServices();
}
BENCHMARK(BM_RebuildGridsFull)->Arg(64)->Arg(256);

void BM_FindApproachTileFootprint(benchmark::State& state)
{
    const SApproachSubject building{false, 0xEEE0, 100, 100, 0};
    SMapPosition target;
    target.x = 90 * 256;
    target.y = 120 * 256;
    STilePosition out;
    for (auto _ : state)
        benchmark::DoNotOptimize(FindApproachTile(building, target, eMoveLand, kNoTile, kNoTile, out));
}
BENCHMARK(BM_FindApproachTileFootprint);

void BM_HeadingTo(benchmark::State& state)
{
    int t = 0;
    for (auto _ : state) {
        t = (t + 37) & 0xFF;
        benchmark::DoNotOptimize(HeadingTo(true, 0, 128, 128, t, 255 - t));
    }
}
BENCHMARK(BM_HeadingTo);

} // namespace
