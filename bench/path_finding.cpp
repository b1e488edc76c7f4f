// Path graph rebuilds, region searches and unit routes on a 256 x 256 map with two layers, and
// full rebuilds and new plans on the generated map kinds of the path tests.

#include "core/containers/tables.h"
#include "tests/world/path/path_maps.h"
#include "world/path/path_finder.h"
#include "world/path/path_sectors.h"
#include "world/path/path_tiles.h"
#include "world/path/unit_route.h"
#include "world/world.h"
#include "world/world_list.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint16_t kLandCosts[16] = {4, 5, 3, 3, 3, 3, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0};

enum class ELayout {
    // Rooms of 4 x 4 tiles with doors, lakes and scattered rocks, and tunnels under a quarter.
    kRooms,
    // Diagonal lines of land: separate regions in the sectors of even columns, joined by a row
    // in the odd columns, so that thousands of regions hang together.
    kLines,
};

bool LineTile(int x, int y)
{
    const bool joined = (x >> 4) % 2 == 1;
    return (x + y) % 3 == 0 || (joined && y % 16 == 8);
}

// A 256 x 256 world with a margin of 16 tiles.
class CBenchMap {
public:
    explicit CBenchMap(ELayout layout) : layout(layout)
    {
        std::memset(&Planes(), 0, sizeof(SWorldPlanes));
        world = std::make_unique<CWorld>();
        world->rect = {0, 0, 256, 256};
        SetCurrentWorld(world.get());
        uint32_t seed = 4711;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                uint32_t& w = Planes().tileWord[TileIndex(x, y)];
                if (x < 16 || y < 16 || x >= 240 || y >= 240) {
                    w = TileWord::kMargin;
                    continue;
                }
                if (layout == ELayout::kLines) {
                    w = (LineTile(x, y) ? 0 : 15) | 0xF0;
                    continue;
                }
                const int roll = DrawRandom(seed) % 100;
                const bool lake = ((x / 24) + (y / 24)) % 5 == 0 && (x % 24) > 4 && (y % 24) > 4;
                // Each wall piece has its door or not by a fixed hash of the room.
                const uint32_t room = static_cast<uint32_t>(x / 5 * 977 + y / 5 * 131) * 2654435761u;
                const bool door = (x % 5 == 0 && y % 5 == 2 && (room >> 28) < 13) ||
                                  (y % 5 == 0 && x % 5 == 2 && ((room >> 24) & 15) < 13);
                const bool wall = (x % 5 == 0 || y % 5 == 0) && !door;
                uint32_t cls = lake ? 8 : wall || roll < 6 ? 15 : roll < 20 ? 1 + roll % 7 : 0;
                w = cls | 0xF0;
                if (x >= 128 && y >= 128 && (x % 8 == 0 || y % 8 == 0))
                    w |= TileWord::kTunnel | 0xF00;
            }
        RebuildAll();
        ChooseLongestTrip();
    }
    ~CBenchMap()
    {
        ClearPathSectors(world->rect, 0);
        ClearPathSectors(world->rect, 1);
        SetCurrentWorld(nullptr);
    }
    void RebuildAll()
    {
        RebuildPathSectors(*world, world->rect, 0);
        RebuildPathSectors(*world, world->rect, 1);
    }
    // Start and goal: of a few starts, the one reaching most regions,
    // and the region it reaches at the highest cost.
    void ChooseLongestTrip()
    {
        uint32_t seed = 5;
        int most = -1;
        for (int attempt = 0; attempt < 20; ++attempt) {
            const auto [x, y] = LandTile(seed);
            CPathRegion* s = PathRegionAt(x, y, 0, 0);
            if (!s || s->MovementClass() != 0)
                continue;
            SearchRegions(s, nullptr);
            int reached = 0;
            const CPathRegion* far = s;
            for (int sy = 0; sy < 16; ++sy)
                for (int sx = 0; sx < 16; ++sx)
                    for (const CPathRegion* r : PathSector(sx, sy, 0))
                        if (WasReached(r)) {
                            ++reached;
                            if (r->searchCost > far->searchCost)
                                far = r;
                        }
            if (reached > most) {
                most = reached;
                start = {x, y};
                goal = {far->x, far->y};
            }
        }
    }
    // A tile of a class-0 region, drawn from the seed.
    static std::pair<int, int> LandTile(uint32_t& seed)
    {
        for (;;) {
            const int x = 16 + DrawRandom(seed) % 224, y = 16 + DrawRandom(seed) % 224;
            const CPathRegion* r = PathRegionAt(x, y, 0, 0);
            if (r && r->MovementClass() == 0)
                return {x, y};
        }
    }
    ELayout layout;
    std::unique_ptr<CWorld> world;
    std::pair<int, int> start;
    std::pair<int, int> goal;
};

// The map of the layout; the planes hold one map at a time.
CBenchMap& Map(ELayout layout = ELayout::kRooms)
{
    static std::unique_ptr<CBenchMap> map;
    if (!map || map->layout != layout) {
        map.reset();
        map = std::make_unique<CBenchMap>(layout);
    }
    return *map;
}

int RegionCount()
{
    int n = 0;
    for (int layer = 0; layer < 2; ++layer)
        for (int sy = 0; sy < 16; ++sy)
            for (int sx = 0; sx < 16; ++sx)
                n += PathSector(sx, sy, layer).GetCount();
    return n;
}

void BM_FullRebuildTwoLayers(benchmark::State& state)
{
    CBenchMap& map = Map();
    for (auto _ : state)
        map.RebuildAll();
    state.counters["regions"] = RegionCount();
}
BENCHMARK(BM_FullRebuildTwoLayers)->Unit(benchmark::kMillisecond);

void BM_SectorRebuildAndRelink(benchmark::State& state)
{
    CBenchMap& map = Map();
    for (auto _ : state)
        RebuildPathSectors(*map.world, {100, 100, 102, 102}, 0);
}
BENCHMARK(BM_SectorRebuildAndRelink)->Unit(benchmark::kMicrosecond);

void BM_SearchRegions(benchmark::State& state)
{
    const ELayout layout = static_cast<ELayout>(state.range(0));
    const auto [sx, sy] = Map(layout).start;
    const auto [gx, gy] = Map(layout).goal;
    CPathRegion* s = PathRegionAt(sx, sy, 0, 0);
    CPathRegion* g = PathRegionAt(gx, gy, 0, 0);
    if (SearchRegions(s, g) == 0)
        state.SkipWithError("no path across the map");
    SearchRegions(s, nullptr);
    int reached = 0;
    for (int sy = 0; sy < 16; ++sy)
        for (int sx = 0; sx < 16; ++sx)
            for (const CPathRegion* r : PathSector(sx, sy, 0))
                reached += WasReached(r);
    state.counters["reached"] = reached;
    for (auto _ : state)
        benchmark::DoNotOptimize(SearchRegions(s, g));
    state.counters["regions"] = RegionCount();
}
BENCHMARK(BM_SearchRegions)->Arg(0)->Arg(1)->ArgName("lines")->Unit(benchmark::kMicrosecond);

void BM_QueryPathAcrossTheMap(benchmark::State& state)
{
    Map();
    const auto [sx, sy] = Map().start;
    const auto [gx, gy] = Map().goal;
    CPathRegionArray path;
    for (auto _ : state) {
        path.RemoveAll();
        benchmark::DoNotOptimize(QueryPath(sx, sy, 0, gx, gy, 0, 0, path));
    }
    state.counters["path"] = path.GetCount();
}
BENCHMARK(BM_QueryPathAcrossTheMap)->Unit(benchmark::kMicrosecond);

void BM_BuildRouteNewPlan(benchmark::State& state)
{
    Map();
    const auto [sx, sy] = Map().start;
    const auto [gx, gy] = Map().goal;
    CPathRegionArray path;
    SRouteWord route;
    for (auto _ : state) {
        path.RemoveAll();
        route = BuildRoute(sx, sy, 0, gx, gy, 0, 0, kLandCosts, kStandardOccupancyCosts, path);
        benchmark::DoNotOptimize(route);
    }
    state.counters["moves"] = route.Count();
}
BENCHMARK(BM_BuildRouteNewPlan)->Unit(benchmark::kMicrosecond);

void BM_BuildRouteKeptPlan(benchmark::State& state)
{
    Map();
    const auto [sx, sy] = Map().start;
    const auto [gx, gy] = Map().goal;
    CPathRegionArray path;
    BuildRoute(sx, sy, 0, gx, gy, 0, 0, kLandCosts, kStandardOccupancyCosts, path);
    CPathRegionArray kept;
    for (auto _ : state) {
        state.PauseTiming();
        kept.RemoveAll();
        for (CPathRegion* r : path)
            kept.Add(r);
        state.ResumeTiming();
        benchmark::DoNotOptimize(BuildRoute(sx, sy, 0, gx, gy, 0, 0, kLandCosts, kStandardOccupancyCosts, kept));
    }
}
BENCHMARK(BM_BuildRouteKeptPlan)->Unit(benchmark::kMicrosecond);

// 200 units with new goals all plan in one tick.
void BM_TwoHundredUnitsReplan(benchmark::State& state)
{
    Map();
    uint32_t seed = 99;
    struct SUnit {
        int x, y, gx, gy;
        CPathRegionArray path;
    };
    std::vector<SUnit> units(200);
    for (SUnit& u : units) {
        std::tie(u.x, u.y) = CBenchMap::LandTile(seed);
        std::tie(u.gx, u.gy) = CBenchMap::LandTile(seed);
    }
    for (auto _ : state) {
        for (SUnit& u : units) {
            u.path.RemoveAll();
            benchmark::DoNotOptimize(
                BuildRoute(u.x, u.y, 0, u.gx, u.gy, 0, 0, kLandCosts, kStandardOccupancyCosts, u.path));
        }
    }
}
BENCHMARK(BM_TwoHundredUnitsReplan)->Unit(benchmark::kMillisecond);

// A generated map of 256 x 256 tiles, its path graph built; the planes hold one map at a time.
class CGeneratedMap {
public:
    explicit CGeneratedMap(pathmaps::EPathMap kind) : kind(kind)
    {
        ClearPathSectors({0, 0, 256, 256}, 0);
        ClearPathSectors({0, 0, 256, 256}, 1);
        std::memset(&Planes(), 0, sizeof(SWorldPlanes));
        world = std::make_unique<CWorld>();
        world->rect = {0, 0, 256, 256};
        SetCurrentWorld(world.get());
        pathmaps::MakePathMap(kind, world->rect, 17 + static_cast<uint32_t>(kind));
        Rebuild();
    }
    ~CGeneratedMap()
    {
        ClearPathSectors(world->rect, 0);
        SetCurrentWorld(nullptr);
    }
    void Rebuild() { RebuildPathSectors(*world, world->rect, 0); }

    // Pairs of land tiles at least `minDistance` apart whose regions are connected.
    std::vector<std::array<int, 4>> LongPairs(int count, int minDistance)
    {
        std::vector<std::array<int, 4>> pairs;
        uint32_t seed = 3;
        for (int attempt = 0; attempt < count * 50 && static_cast<int>(pairs.size()) < count; ++attempt) {
            const auto [sx, sy] = CBenchMap::LandTile(seed);
            const auto [gx, gy] = CBenchMap::LandTile(seed);
            if (Path::TileDistance(gx - sx, gy - sy) < minDistance)
                continue;
            if (SearchRegions(PathRegionAt(sx, sy, 0, 0), PathRegionAt(gx, gy, 0, 0)) == 0)
                continue;
            pairs.push_back({sx, sy, gx, gy});
        }
        return pairs;
    }

    pathmaps::EPathMap kind;
    std::unique_ptr<CWorld> world;
};

CGeneratedMap& GeneratedMap(pathmaps::EPathMap kind)
{
    static std::unique_ptr<CGeneratedMap> map;
    if (!map || map->kind != kind) {
        map.reset();
        map = std::make_unique<CGeneratedMap>(kind);
    }
    return *map;
}

void GeneratedMapArgs(benchmark::internal::Benchmark* b)
{
    for (int kind = 0; kind < static_cast<int>(pathmaps::EPathMap::kCount); ++kind)
        b->Arg(kind);
}

void BM_FullRebuildGenerated(benchmark::State& state)
{
    const auto kind = static_cast<pathmaps::EPathMap>(state.range(0));
    CGeneratedMap& map = GeneratedMap(kind);
    state.SetLabel(pathmaps::PathMapName(kind));
    for (auto _ : state)
        map.Rebuild();
    state.counters["regions"] = RegionCount();
}
BENCHMARK(BM_FullRebuildGenerated)->Apply(GeneratedMapArgs)->Unit(benchmark::kMillisecond);

// The first BuildRoute of a new plan over many long pairs: the median and the 90th percentile
// of single calls, in microseconds. Each pair is planned once an iteration; p50_us and p90_us
// take each pair's fastest call, which leaves out the calls that other programs on the machine
// interrupted, and p90_all_us takes every call.
void BM_BuildRouteNewPlanGenerated(benchmark::State& state)
{
    const auto kind = static_cast<pathmaps::EPathMap>(state.range(0));
    CGeneratedMap& map = GeneratedMap(kind);
    state.SetLabel(pathmaps::PathMapName(kind));
    const std::vector<std::array<int, 4>> pairs = map.LongPairs(400, 96);
    if (pairs.empty()) {
        state.SkipWithError("no long pairs");
        return;
    }
    std::vector<double> times, fastest(pairs.size(), 1e9);
    CPathRegionArray path;
    for (auto _ : state) {
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const auto& [sx, sy, gx, gy] = pairs[i];
            path.RemoveAll();
            const auto t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(BuildRoute(sx, sy, 0, gx, gy, 0, 0, kLandCosts, kStandardOccupancyCosts, path));
            const double t = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
            times.push_back(t);
            fastest[i] = std::min(fastest[i], t);
        }
    }
    std::sort(times.begin(), times.end());
    std::sort(fastest.begin(), fastest.end());
    state.counters["pairs"] = static_cast<double>(pairs.size());
    state.counters["p50_us"] = fastest[fastest.size() / 2];
    state.counters["p90_us"] = fastest[fastest.size() * 9 / 10];
    state.counters["p90_all_us"] = times[times.size() * 9 / 10];
}
BENCHMARK(BM_BuildRouteNewPlanGenerated)->Apply(GeneratedMapArgs)->Unit(benchmark::kMillisecond);

} // namespace
