// Whole walks of units on their own across generated 256 x 256 maps: a mover asks BuildRoute
// from its tile, plans anew each time (as a unit does), walks the moves and asks again until it
// stands on its goal. Per map kind: the walks' costs against the least cost (a Dijkstra over the
// tiles: p50, p90, p99, worst, and the walks over 3 times), and the time of all walks against a
// plain A* over the tiles with the same costs (a binary heap, the cheapest step times the moves
// as the bound). The map kinds are those of the path tests, and the same with a quarter (rooms: a
// fifth) of the tiles held by occupants that cost more to pass (layer fields 1-3) or nothing (7).
// The worst walk of each kind is named by its map seed and tiles. Where the time goes, per walk:
// the routes asked for, the region searches they made and the tiles their tile searches took off
// the open list, against the tiles the plain A* took off its own.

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
#include <cstdio>
#include <cstring>
#include <memory>
#include <queue>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kAllCosts[16] = {4, 5, 3, 3, 3, 3, 5, 5, 6, 6, 5, 0, 0, 0, 0, 0};
constexpr uint32_t kLeastStep = 3;

struct SKind {
    const char* name;
    pathmaps::EPathMap base;
    int occupiedPercent;
};
constexpr SKind kKinds[] = {
    {"RandomSparse", pathmaps::EPathMap::kRandomSparse, 0},
    {"RandomDense", pathmaps::EPathMap::kRandomDense, 0},
    {"BlockMaze1", pathmaps::EPathMap::kBlockMaze1, 0},
    {"BlockMaze3", pathmaps::EPathMap::kBlockMaze3, 0},
    {"BlockMaze5", pathmaps::EPathMap::kBlockMaze5, 0},
    {"EdgeMazeClosed", pathmaps::EPathMap::kEdgeMazeClosed, 0},
    {"EdgeMazeCorners", pathmaps::EPathMap::kEdgeMazeCorners, 0},
    {"WaterAndLand", pathmaps::EPathMap::kWaterAndLand, 0},
    {"Rooms", pathmaps::EPathMap::kRooms, 0},
    {"Occupied", pathmaps::EPathMap::kOccupied, 0},
    {"occ25", pathmaps::EPathMap::kRandomSparse, 25},
    {"occ25 corridors", pathmaps::EPathMap::kBlockMaze3, 25},
    {"occ20 rooms", pathmaps::EPathMap::kRooms, 20},
    {"occ25 shores", pathmaps::EPathMap::kWaterAndLand, 25},
};

uint32_t Draw(uint32_t& seed)
{
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}

// A 256 x 256 world over the planes, its surface path graph built from a generated map.
class CWalkMap {
public:
    CWalkMap(const SKind& kind, uint32_t seed)
    {
        ClearPathSectors({0, 0, kPlaneSize, kPlaneSize}, 0);
        std::memset(&Planes(), 0, sizeof(SWorldPlanes));
        world = std::make_unique<CWorld>();
        world->rect = {0, 0, kPlaneSize, kPlaneSize};
        SetCurrentWorld(world.get());
        pathmaps::MakePathMap(kind.base, world->rect, seed);
        uint32_t s = seed * 7919u + 1;
        static constexpr uint32_t kFields[4] = {1, 2, 3, 7};
        for (int i = 0; i < kPlaneTiles && kind.occupiedPercent > 0; ++i)
            if (Draw(s) % 100 < uint32_t(kind.occupiedPercent))
                Planes().tileWord[i] = TileWord::WithOccupant(Planes().tileWord[i], 0, kFields[Draw(s) % 4]);
        RebuildPathSectors(*world, world->rect, 0);
        for (int i = 0; i < kPlaneTiles; ++i) {
            const int x = i % kPlaneSize, y = i / kPlaneSize;
            const uint32_t c = kAllCosts[Path::TileClass(x, y, 0)];
            const uint32_t o = kStandardOccupancyCosts[Path::LayerField(x, y, 0)];
            enter[i] = c == 0 || Path::TileClass(x, y, 0) >= 8 || o == 0xFFFF ? 0 : c + o;
        }
    }
    ~CWalkMap()
    {
        ClearPathSectors(world->rect, 0);
        SetCurrentWorld(nullptr);
    }

    // What entering the tile costs a land mover (class 0); 0 where it may not.
    std::array<uint32_t, kPlaneTiles> enter{};
    std::unique_ptr<CWorld> world;
};

uint16_t LandCosts(int k) { return k < 8 ? kAllCosts[k] : 0; }

// The least cost of every tile from the start (Dijkstra); -1 where it cannot be reached.
void LeastCosts(const CWalkMap& map, int sx, int sy, std::vector<int64_t>& dist)
{
    dist.assign(kPlaneTiles, -1);
    using Entry = std::pair<int64_t, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    dist[TileIndex(sx, sy)] = 0;
    open.push({0, TileIndex(sx, sy)});
    while (!open.empty()) {
        auto [d, i] = open.top();
        open.pop();
        if (d > dist[i])
            continue;
        const int x = i % kPlaneSize, y = i / kPlaneSize;
        for (int dir = 0; dir < 8; ++dir) {
            const int nx = x + Path::kDirX[dir], ny = y + Path::kDirY[dir];
            if (nx < 0 || ny < 0 || nx >= kPlaneSize || ny >= kPlaneSize || !Path::IsMoveOpen(x, y, 0, dir))
                continue;
            const int n = TileIndex(nx, ny);
            const uint32_t step = map.enter[n];
            if (step != 0 && (dist[n] < 0 || d + step < dist[n])) {
                dist[n] = d + step;
                open.push({dist[n], n});
            }
        }
    }
}

// A plain A* from the start to the goal over the tiles: the cost, or -1. `popped` counts the tiles
// taken off the open list.
int64_t PlainAStar(const CWalkMap& map, int sx, int sy, int gx, int gy, std::vector<int64_t>& g, int64_t& popped)
{
    g.assign(kPlaneTiles, -1);
    using Entry = std::pair<int64_t, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    auto h = [&](int x, int y) { return int64_t(kLeastStep) * std::max(std::abs(x - gx), std::abs(y - gy)); };
    const int goal = TileIndex(gx, gy);
    g[TileIndex(sx, sy)] = 0;
    open.push({h(sx, sy), TileIndex(sx, sy)});
    while (!open.empty()) {
        auto [f, i] = open.top();
        open.pop();
        const int x = i % kPlaneSize, y = i / kPlaneSize;
        if (f > g[i] + h(x, y))
            continue;
        ++popped;
        if (i == goal)
            return g[i];
        for (int dir = 0; dir < 8; ++dir) {
            const int nx = x + Path::kDirX[dir], ny = y + Path::kDirY[dir];
            if (nx < 0 || ny < 0 || nx >= kPlaneSize || ny >= kPlaneSize || !Path::IsMoveOpen(x, y, 0, dir))
                continue;
            const int n = TileIndex(nx, ny);
            const uint32_t step = map.enter[n];
            if (step != 0 && (g[n] < 0 || g[i] + step < g[n])) {
                g[n] = g[i] + step;
                open.push({g[n] + h(nx, ny), n});
            }
        }
    }
    return -1;
}

// What a walk's routes cost.
struct SWalkWork {
    int64_t calls = 0, regionSearches = 0, tiles = 0;
};

// Follows BuildRoute from the start to the goal, planning anew each time; the cost walked, or
// -1 when the walk stopped short or went on too long.
int64_t Walk(const CWalkMap& map, int x, int y, int gx, int gy, CPathRegionArray& path, SWalkWork& work)
{
    uint16_t costs[16];
    for (int k = 0; k < 16; ++k)
        costs[k] = LandCosts(k);
    int64_t cost = 0;
    for (int calls = 0; calls < 4000; ++calls) {
        if (x == gx && y == gy)
            return cost;
        path.RemoveAll();
        const uint16_t generation = PathSearchGeneration();
        const uint32_t tiles = TilesSearched();
        const SRouteWord route = BuildRoute(x, y, 0, gx, gy, 0, 0, costs, kStandardOccupancyCosts, path);
        ++work.calls;
        work.regionSearches += static_cast<uint16_t>(PathSearchGeneration() - generation);
        work.tiles += TilesSearched() - tiles;
        if (route.Count() == 0)
            return -1;
        for (int k = 0; k < route.Count(); ++k) {
            x += Path::kDirX[route.Move(k)];
            y += Path::kDirY[route.Move(k)];
            cost += map.enter[TileIndex(x, y)];
        }
    }
    return -1;
}

// Walks between random land tiles that are connected (the goals of the route property test's
// kinds), on `maps` maps of the kind with `pairs` pairs each.
void BM_RouteWalks(benchmark::State& state)
{
    const SKind& kind = kKinds[state.range(0)];
    const int maps = int(state.range(1)), pairs = int(state.range(2));
    state.SetLabel(kind.name);
    std::vector<double> ratios;
    double walkSeconds = 0, aStarSeconds = 0;
    int stopped = 0;
    double worst = 0;
    std::string worstWalk;
    std::vector<int64_t> dist, g;
    CPathRegionArray path;
    SWalkWork work;
    int64_t aStarTiles = 0, walks = 0;
    for (auto _ : state) {
        for (int m = 0; m < maps; ++m) {
            const uint32_t mapSeed = uint32_t(m + 1);
            CWalkMap map(kind, mapSeed);
            uint32_t seed = 99u + mapSeed * 31u;
            auto land = [&](int& x, int& y) {
                do {
                    x = int(Draw(seed) % kPlaneSize);
                    y = int(Draw(seed) % kPlaneSize);
                } while (map.enter[TileIndex(x, y)] == 0 || !PathRegionAt(x, y, 0, 0));
            };
            for (int p = 0; p < pairs; ++p) {
                int sx, sy, gx, gy;
                land(sx, sy);
                land(gx, gy);
                LeastCosts(map, sx, sy, dist);
                const int64_t least = dist[TileIndex(gx, gy)];
                if (least <= 0)
                    continue;
                const auto t0 = std::chrono::steady_clock::now();
                const int64_t walked = Walk(map, sx, sy, gx, gy, path, work);
                const auto t1 = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize(PlainAStar(map, sx, sy, gx, gy, g, aStarTiles));
                ++walks;
                const auto t2 = std::chrono::steady_clock::now();
                walkSeconds += std::chrono::duration<double>(t1 - t0).count();
                aStarSeconds += std::chrono::duration<double>(t2 - t1).count();
                if (walked < 0) {
                    if (++stopped <= 3)
                        std::fprintf(stderr, "%s seed %u: the walk from (%d, %d) to (%d, %d) stopped short\n",
                                     kind.name, mapSeed, sx, sy, gx, gy);
                    continue;
                }
                const double ratio = double(walked) / double(least);
                ratios.push_back(ratio);
                if (ratio > worst) {
                    worst = ratio;
                    worstWalk = std::string(kind.name) + " seed " + std::to_string(mapSeed) + " from (" +
                                std::to_string(sx) + ", " + std::to_string(sy) + ") to (" + std::to_string(gx) + ", " +
                                std::to_string(gy) + "): " + std::to_string(walked) + " where " +
                                std::to_string(least) + " is least";
                }
            }
        }
    }
    if (ratios.empty())
        return state.SkipWithError("no walks");
    std::sort(ratios.begin(), ratios.end());
    auto at = [&](double q) { return ratios[std::min(ratios.size() - 1, size_t(q * double(ratios.size())))]; };
    state.counters["walks"] = double(ratios.size());
    state.counters["p50"] = at(0.5);
    state.counters["p90"] = at(0.9);
    state.counters["p99"] = at(0.99);
    state.counters["worst"] = ratios.back();
    state.counters["over3x"] = double(ratios.end() - std::upper_bound(ratios.begin(), ratios.end(), 3.0));
    state.counters["stopped"] = stopped;
    state.counters["faster_than_astar"] = aStarSeconds / walkSeconds;
    state.counters["routes_per_walk"] = double(work.calls) / double(walks);
    state.counters["region_searches_per_walk"] = double(work.regionSearches) / double(walks);
    state.counters["route_tiles_per_walk"] = double(work.tiles) / double(walks);
    state.counters["astar_tiles_per_walk"] = double(aStarTiles) / double(walks);
    if (!worstWalk.empty())
        state.SetLabel(worstWalk);
}

void WalkArgs(benchmark::internal::Benchmark* b)
{
    for (int k = 0; k < int(std::size(kKinds)); ++k)
        b->Args({k, 4, 100});
}
BENCHMARK(BM_RouteWalks)->Apply(WalkArgs)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
