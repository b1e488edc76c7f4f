// Random maps: the region graph must agree with the tiles, region searches must find least-cost
// paths, and movers following BuildRoute must walk legal moves to every goal they can reach and
// stop, never going round in circles, when they cannot reach it.
//
// The walks on generated maps run small maps by default; TORVANE_LONG_ROUTE_WALKS=1 runs maps of
// 240 x 224 tiles with many more pairs.

#include "tests/world/path/path_fixture.h"
#include "tests/world/path/path_maps.h"

#include "core/containers/tables.h"
#include "world/path/path_scratch.h"
#include "world/path/path_search_state.h"
#include "world/path/path_sectors_local.h"
#include "world/path/region_flows.h"
#include "world/path/unit_route.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <queue>
#include <set>
#include <tuple>

namespace pathtest {
namespace {

constexpr uint16_t kAllCosts[16] = {4, 5, 3, 3, 3, 3, 5, 5, 6, 6, 5, 0, 0, 0, 0, 0};
// Occupancy costs of a mover that passes every occupant it may pass for free.
constexpr uint16_t kFreeOccupants[8] = {0, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0};

class RandomMaps : public PathTest {
protected:
    int Draw(int n) { return static_cast<int>(DrawRandom(seed) % n); }

    void MakeMap()
    {
        const STileRect& w = world->rect;
        for (int y = w.top; y < w.bottom; ++y)
            for (int x = w.left; x < w.right; ++x) {
                const int roll = Draw(100);
                const uint32_t cls = roll < 62   ? 0
                                     : roll < 72 ? 8
                                     : roll < 80 ? 1 + Draw(7)
                                     : roll < 84 ? 9 + Draw(2)
                                                 : 15;
                uint32_t edges = 0;
                for (int e = 0; e < 4; ++e)
                    if (Draw(100) < 88)
                        edges |= 1u << (4 + e);
                // Some tiles are dear to stand on (occupants of kinds 1 and 2).
                const uint32_t field = Draw(100) < 5 ? 1 + Draw(2) : 0;
                Word(x, y) = cls | edges | field << 12;
            }
        Rebuild();
    }

    // Connected tiles of a movement class, numbered per component; -1 where the class cannot go.
    std::vector<int> TileComponents(int movementClass)
    {
        const STileRect& w = world->rect;
        std::vector<int> comp(kPlaneTiles, -1);
        int next = 0;
        for (int y = w.top; y < w.bottom; ++y)
            for (int x = w.left; x < w.right; ++x) {
                if (comp[TileIndex(x, y)] >= 0 ||
                    !Path::InClassMask(Path::TileClass(x, y, 0), Path::kClassMask[movementClass]))
                    continue;
                std::vector<std::pair<int, int>> stack{{x, y}};
                comp[TileIndex(x, y)] = next;
                while (!stack.empty()) {
                    auto [tx, ty] = stack.back();
                    stack.pop_back();
                    for (int d = 0; d < 8; ++d) {
                        const int nx = tx + Path::kDirX[d], ny = ty + Path::kDirY[d];
                        if (!w.Contains(nx, ny) || comp[TileIndex(nx, ny)] >= 0 ||
                            !Path::InClassMask(Path::TileClass(nx, ny, 0), Path::kClassMask[movementClass]) ||
                            !Path::IsMoveOpen(tx, ty, 0, d))
                            continue;
                        comp[TileIndex(nx, ny)] = next;
                        stack.push_back({nx, ny});
                    }
                }
                ++next;
            }
        return comp;
    }

    // A plain Dijkstra over the open links of the region graph.
    static std::map<const CPathRegion*, int> Distances(const CPathRegion* from)
    {
        std::map<const CPathRegion*, int> dist{{from, 0}};
        using Entry = std::pair<int, const CPathRegion*>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
        open.push({0, from});
        while (!open.empty()) {
            auto [d, r] = open.top();
            open.pop();
            if (d > dist[r])
                continue;
            for (int i = 0; i < r->LinkCount(); ++i) {
                const uint16_t word = r->LinkWord(i);
                if (word & CPathRegion::kClosedLink)
                    continue;
                const int nd = d + (word & CPathRegion::kCostMask);
                auto it = dist.find(r->LinkAt(i));
                if (it == dist.end() || nd < it->second) {
                    dist[r->LinkAt(i)] = nd;
                    open.push({nd, r->LinkAt(i)});
                }
            }
        }
        return dist;
    }

    // A plain Dijkstra over the tiles from (sx, sy): enter(x, y, nx, ny, dir) is what the move from
    // (x, y) in direction dir onto (nx, ny) costs, 0 where it may not be made. The least cost of
    // every tile, -1 where it cannot be reached.
    template <class FEnter>
    static std::vector<int64_t> TileDistances(int sx, int sy, FEnter enter)
    {
        std::vector<int64_t> dist(kPlaneTiles, -1);
        using Entry = std::pair<int64_t, int>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
        dist[TileIndex(sx, sy)] = 0;
        open.push({0, TileIndex(sx, sy)});
        while (!open.empty()) {
            const auto [d, i] = open.top();
            open.pop();
            if (d > dist[i])
                continue;
            const int x = i % kPlaneSize, y = i / kPlaneSize;
            for (int dir = 0; dir < 8; ++dir) {
                const int nx = x + Path::kDirX[dir], ny = y + Path::kDirY[dir];
                const int64_t step = enter(x, y, nx, ny, dir);
                const int n = TileIndex(nx, ny);
                if (step != 0 && (dist[n] < 0 || d + step < dist[n])) {
                    dist[n] = d + step;
                    open.push({dist[n], n});
                }
            }
        }
        return dist;
    }

    // A random tile the class can stand on (one with a region of its own class).
    std::pair<int, int> RandomTile(int movementClass)
    {
        const STileRect& w = world->rect;
        for (;;) {
            const int x = w.left + Draw(w.right - w.left), y = w.top + Draw(w.bottom - w.top);
            const CPathRegion* r = At(x, y, 0, movementClass & 1);
            if (r && r->MovementClass() == movementClass)
                return {x, y};
        }
    }

    // The class costs of a movement class: every tile class it may cross.
    static std::array<uint16_t, 16> ClassCosts(int movementClass)
    {
        std::array<uint16_t, 16> costs{};
        for (int k = 0; k < 16; ++k)
            costs[k] = Path::InClassMask(k, Path::kClassMask[movementClass]) ? kAllCosts[k] : 0;
        return costs;
    }

    uint32_t seed = 1;
};

TEST_F(RandomMaps, GraphSearchesAndRoutesAgreeWithTheTiles)
{
    world->rect = {16, 32, 96, 96};
    int arrivals = 0;
    for (int map = 1; map <= 6; ++map) {
        seed = static_cast<uint32_t>(map) * 7919u;
        MakeMap();
        for (int c = 0; c < 3; ++c) {
            const std::vector<int> comp = TileComponents(c);
            const std::array<uint16_t, 16> costArray = ClassCosts(c);
            const uint16_t* costs = costArray.data();
            for (int pair = 0; pair < 12; ++pair) {
                const auto [sx, sy] = RandomTile(c);
                const auto [gx, gy] = RandomTile(c);
                SCOPED_TRACE(testing::Message() << "map " << map << " class " << c << " from " << sx << "," << sy
                                                << " to " << gx << "," << gy);
                CPathRegion* s = At(sx, sy, 0, c & 1);
                CPathRegion* g = At(gx, gy, 0, c & 1);
                const bool connected = comp[TileIndex(sx, sy)] == comp[TileIndex(gx, gy)];
                const auto dist = Distances(s);
                if (s != g) {
                    const uint16_t cost = SearchRegions(s, g);
                    ASSERT_EQ(cost != 0, connected);
                    if (connected) {
                        EXPECT_EQ(cost, dist.at(g));
                        CPathRegionArray path;
                        uint32_t bits = 0;
                        TraceRegionPath(s, g, path, bits);
                        ASSERT_GE(path.GetCount(), 2);
                        EXPECT_EQ(path[0], s);
                        EXPECT_EQ(path[path.GetCount() - 1], g);
                        EXPECT_EQ(PathCost(path), dist.at(g));
                    }
                }

                // A mover following the routes; every other one passes the occupants for free, so
                // that its plans are priced by the links alone.
                const bool freeOccupants = pair % 2 == 0;
                const uint16_t* occupancy = freeOccupants ? kFreeOccupants : kStandardOccupancyCosts;
                CPathRegionArray path;
                int x = sx, y = sy;
                for (int calls = 0; calls < 200 && !(x == gx && y == gy); ++calls) {
                    const bool fresh = path.IsEmpty();
                    const SRouteWord route = BuildRoute(x, y, 0, gx, gy, 0, c, costs, occupancy, path);
                    // Like a unit, the mover asks again after a 0 that ended a kept plan.
                    if (route.value == 0 && fresh)
                        break;
                    if (route.value == 0)
                        continue;
                    // A new plan is a least-cost region path (unless the trace already bent it).
                    if (freeOccupants && fresh && !route.PathChanged() && !path.IsEmpty()) {
                        EXPECT_EQ(PathCost(path), Distances(path[0]).at(path[path.GetCount() - 1]));
                    }
                    ASSERT_GT(route.Count(), 0);
                    for (int i = 0; i < path.GetCount(); ++i)
                        for (int j = i + 1; j < path.GetCount(); ++j)
                            ASSERT_NE(path[i], path[j]) << "a region planned twice";
                    for (int k = 0; k < route.Count(); ++k) {
                        const int d = route.Move(k);
                        ASSERT_TRUE(Path::IsMoveOpen(x, y, 0, d)) << "closed move " << d << " at " << x << "," << y;
                        x += Path::kDirX[d];
                        y += Path::kDirY[d];
                        ASSERT_TRUE(world->rect.Contains(x, y));
                        ASSERT_NE(costs[Path::TileClass(x, y, 0)], 0) << "impassable tile " << x << "," << y;
                    }
                }
                if (connected) {
                    EXPECT_EQ(x, gx);
                    EXPECT_EQ(y, gy);
                    arrivals += x == gx && y == gy;
                }
            }
        }
    }
    EXPECT_GT(arrivals, 50) << "the maps must give the movers somewhere to go";
}

// The route tile search in a window returns the least cost from the start to the waypoint over
// the window's tiles (a Dijkstra over them is the oracle), in windows with their blocked ring on
// every side and in windows against each side and corner of the world, beyond which open land
// lies that no search may enter. Half the starts stand on occupants, which do not keep a mover
// from leaving.
TEST_F(RandomMaps, TileSearchesInAWindowCostTheLeastWayThroughIt)
{
    world->rect = {16, 16, 96, 96};
    const std::array<uint16_t, 16> costArray = ClassCosts(0);
    const uint16_t* costs = costArray.data();
    const uint16_t* occupancy = kStandardOccupancyCosts;
    // Boxes by their place: inside the world, and against each of its sides and corners.
    const STileRect boxes[] = {{36, 36, 72, 66}, {16, 16, 46, 50}, {66, 16, 96, 46}, {16, 62, 52, 96},
                               {60, 66, 96, 96}, {16, 36, 40, 76}, {76, 32, 96, 68}, {32, 16, 80, 34},
                               {40, 82, 86, 96}, {16, 16, 96, 96}};
    int reached = 0;
    for (int map = 1; map <= 3; ++map) {
        seed = static_cast<uint32_t>(map) * 104729u;
        Fill({0, 0, 112, 112}, 0);
        MakeMap();
        for (const STileRect& box : boxes) {
            for (int pair = 0; pair < 8; ++pair) {
                auto inBox = [&] {
                    for (;;) {
                        const int x = box.left + Draw(box.right - box.left), y = box.top + Draw(box.bottom - box.top);
                        if (costs[Path::TileClass(x, y, 0)] != 0)
                            return std::pair{x, y};
                    }
                };
                const std::pair<int, int> start = inBox();
                const int sx = start.first, sy = start.second; // captured below, so not a binding
                const auto [wx, wy] = inBox();
                if (pair % 2 == 0)
                    SetField(sx, sy, 0, 3);
                SCOPED_TRACE(testing::Message() << "map " << map << " box " << box.left << "," << box.top << " from "
                                                << sx << "," << sy << " to " << wx << "," << wy);
                // The oracle: least costs from the waypoint, each tile entered costing its class and
                // occupant, the start what it costs to leave it.
                auto step = [&](int x, int y) -> uint32_t {
                    const uint32_t v = costs[Path::TileClass(x, y, 0)], w = occupancy[Path::LayerField(x, y, 0)];
                    if (x == sx && y == sy)
                        return (v == 0 ? 1 : v) + (w == 0xFFFF ? 0 : w);
                    return v == 0 || w == 0xFFFF ? 0 : v + w;
                };
                const std::vector<int64_t> dist = TileDistances(wx, wy, [&](int x, int y, int nx, int ny, int dir) {
                    return box.Contains(nx, ny) && Path::IsMoveOpen(x, y, 0, dir) ? int64_t(step(nx, ny)) : 0;
                });
                // Outside the window every tile is left unvisited, as by an earlier search.
                std::fill_n(Path::Labels(), kPlaneTiles, Path::kLabelUnvisited);
                Path::PrepareWindow(box);
                const int64_t least = sx == wx && sy == wy ? 0 : dist[TileIndex(sx, sy)];
                EXPECT_EQ(SearchTiles(sx, sy, wx, wy, 0, costs, occupancy), least < 0 ? 0 : least);
                reached += least > 0;
                SetField(sx, sy, 0, 0);
            }
        }
    }
    EXPECT_GT(reached, 150) << "the searches must find ways";
}

// In a maze whose corridors wind through every sector, a walk that starts within a sector of its
// goal's sector costs the least way inside the sectors round the goal's, whatever regions it
// passes: a plan there keeps to regions whose links, priced between tiles deep in their
// corridors, can cost far more than a way through a region beside them.
TEST_F(RandomMaps, WalksNearAGoalInAMazeCostTheLeastWayRoundTheGoal)
{
    world->rect = {0, 0, 96, 96};
    const std::array<uint16_t, 16> costs = ClassCosts(0);
    int walks = 0;
    for (uint32_t map = 0; map < 3; ++map) {
        pathmaps::MakePathMap(pathmaps::EPathMap::kEdgeMazeClosed, world->rect, 300 + map);
        Rebuild();
        for (int pair = 0; pair < 30; ++pair) {
            const auto [gx, gy] = RandomTile(0);
            const STileRect box{std::max(0, (gx / 16 - 1) * 16), std::max(0, (gy / 16 - 1) * 16),
                                std::min(96, (gx / 16 + 2) * 16), std::min(96, (gy / 16 + 2) * 16)};
            int sx, sy;
            do {
                std::tie(sx, sy) = RandomTile(0);
            } while (!box.Contains(sx, sy));
            const std::vector<int64_t> least = TileDistances(sx, sy, [&](int x, int y, int nx, int ny, int dir) {
                return box.Contains(nx, ny) && Path::IsMoveOpen(x, y, 0, dir)
                           ? int64_t(costs[Path::TileClass(nx, ny, 0)])
                           : 0;
            });
            if (least[TileIndex(gx, gy)] <= 0)
                continue;
            SCOPED_TRACE(testing::Message()
                         << "map " << map << " from " << sx << "," << sy << " to " << gx << "," << gy);
            CPathRegionArray path;
            int x = sx, y = sy;
            int64_t walked = 0;
            for (int calls = 0; calls < 200 && !(x == gx && y == gy); ++calls) {
                path.RemoveAll();
                const SRouteWord route = BuildRoute(x, y, 0, gx, gy, 0, 0, costs.data(), kStandardOccupancyCosts, path);
                ASSERT_GT(route.Count(), 0);
                for (int k = 0; k < route.Count(); ++k) {
                    x += Path::kDirX[route.Move(k)];
                    y += Path::kDirY[route.Move(k)];
                    walked += costs[Path::TileClass(x, y, 0)];
                }
            }
            ASSERT_TRUE(x == gx && y == gy);
            EXPECT_EQ(walked, least[TileIndex(gx, gy)]);
            ++walks;
        }
    }
    EXPECT_GT(walks, 60) << "the walks must find ways";
}

// A flow gives every region from which its goal can be reached a least-cost way there (and none
// to the others), and serves a start that asks for at most as many regions as that way has; a
// flow made for a few starts gives them theirs; no flow serves while a link is closed for a
// search, and it serves again once the link is open.
TEST_F(RandomMaps, FlowsLeadEveryRegionTheLeastWayToTheirGoal)
{
    world->rect = {16, 32, 96, 96};
    for (int map = 1; map <= 4; ++map) {
        seed = static_cast<uint32_t>(map) * 104729u;
        Fill({0, 0, 112, 112}, 0);
        MakeMap();
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(testing::Message() << "map " << map << " class " << c);
            std::vector<CPathRegion*> regions;
            for (int sy = world->rect.top / 16; sy < world->rect.bottom / 16; ++sy)
                for (int sx = world->rect.left / 16; sx < world->rect.right / 16; ++sx)
                    for (CPathRegion* r : PathSector(sx, sy, 0))
                        if (r->MovementClass() == c)
                            regions.push_back(r);
            const auto [gx, gy] = RandomTile(c);
            CPathRegion* g = At(gx, gy, 0, c & 1);
            ASSERT_TRUE(MakeRegionFlow(g, kFreeOccupants, nullptr, 0));
            std::vector<CPathRegion*> reaching;
            for (CPathRegion* s : regions) {
                if (s == g)
                    continue;
                const auto dist = Distances(s);
                CPathRegionArray path;
                const bool served = FollowRegionFlow(s, g, kFreeOccupants, 2, &path);
                ASSERT_EQ(served, dist.count(g) > 0);
                if (!served)
                    continue;
                reaching.push_back(s);
                ASSERT_GE(path.GetCount(), 2);
                EXPECT_EQ(path[0], s);
                EXPECT_EQ(path[path.GetCount() - 1], g);
                EXPECT_EQ(PathCost(path), dist.at(g));
                EXPECT_TRUE(FollowRegionFlow(s, g, kFreeOccupants, path.GetCount(), nullptr));
                EXPECT_FALSE(FollowRegionFlow(s, g, kFreeOccupants, path.GetCount() + 1, nullptr));
            }
            if (reaching.size() < 2)
                continue;
            const CPathRegion* wanted[] = {reaching.front(), reaching.back()};
            ASSERT_TRUE(MakeRegionFlow(g, kFreeOccupants, wanted, 2));
            for (const CPathRegion* w : wanted) {
                CPathRegionArray path;
                ASSERT_TRUE(FollowRegionFlow(const_cast<CPathRegion*>(w), g, kFreeOccupants, 2, &path));
                EXPECT_EQ(PathCost(path), Distances(w).at(g));
                EXPECT_TRUE(FollowRegionFlow(const_cast<CPathRegion*>(w), g, kFreeOccupants, path.GetCount(), nullptr));
                EXPECT_FALSE(
                    FollowRegionFlow(const_cast<CPathRegion*>(w), g, kFreeOccupants, path.GetCount() + 1, nullptr));
            }
            CPathRegion* s = reaching.front();
            s->SetLinkClosed(0, 1);
            EXPECT_FALSE(FollowRegionFlow(s, g, kFreeOccupants, 2, nullptr));
            s->SetLinkClosed(0, 0);
            EXPECT_TRUE(FollowRegionFlow(s, g, kFreeOccupants, 2, nullptr));
        }
    }
}

// With no path to fill, a flow serves a start that reaches its goal for that goal and for every
// region the goal links to, on the flow's plan; for no other region.
TEST_F(RandomMaps, FlowServesTheRegionsItsGoalLinksTo)
{
    world->rect = {16, 32, 96, 96};
    int beside = 0;
    for (int map = 1; map <= 4; ++map) {
        SCOPED_TRACE(testing::Message() << "map " << map);
        seed = static_cast<uint32_t>(map) * 15485863u;
        Fill({0, 0, 112, 112}, 0);
        MakeMap();
        std::vector<CPathRegion*> regions;
        for (int sy = world->rect.top / 16; sy < world->rect.bottom / 16; ++sy)
            for (int sx = world->rect.left / 16; sx < world->rect.right / 16; ++sx)
                for (CPathRegion* r : PathSector(sx, sy, 0))
                    if (r->MovementClass() == 0)
                        regions.push_back(r);
        const auto [gx, gy] = RandomTile(0);
        CPathRegion* g = At(gx, gy, 0, 0);
        ASSERT_TRUE(MakeRegionFlow(g, kFreeOccupants, nullptr, 0));
        for (CPathRegion* s : regions) {
            if (s == g || Distances(s).count(g) == 0)
                continue;
            for (CPathRegion* h : regions) {
                if (h == s)
                    continue;
                const bool served = h == g || g->FindLink(h) >= 0;
                beside += served && h != g;
                SCOPED_TRACE(testing::Message() << s->Key() << " to " << h->Key());
                ASSERT_EQ(FollowRegionFlow(s, h, kFreeOccupants, 2, nullptr), served);
                CPathRegionArray path;
                ASSERT_EQ(FollowRegionFlow(s, h, kFreeOccupants, 2, &path), served);
                if (served) {
                    EXPECT_EQ(path[path.GetCount() - 1], g);
                }
            }
            break;
        }
    }
    EXPECT_GT(beside, 8);
}

// Flows made one after another for more goals than there are flow slots, the slots taken again
// and again: each of the latest flows still serves its goal and the regions beside it, from every
// start that reaches the goal.
TEST_F(RandomMaps, LatestFlowsServeTheirGoalsWhileSlotsAreTakenAgain)
{
    world->rect = {16, 32, 96, 96};
    seed = 86028121u;
    Fill({0, 0, 112, 112}, 0);
    MakeMap();
    std::vector<CPathRegion*> regions;
    std::map<const CPathRegion*, std::map<const CPathRegion*, int>> reach;
    for (int sy = world->rect.top / 16; sy < world->rect.bottom / 16; ++sy)
        for (int sx = world->rect.left / 16; sx < world->rect.right / 16; ++sx)
            for (CPathRegion* r : PathSector(sx, sy, 0))
                if (r->MovementClass() == 0) {
                    regions.push_back(r);
                    reach[r] = Distances(r);
                }
    ASSERT_GT(regions.size(), 20u);
    std::vector<CPathRegion*> goals;
    int served = 0;
    for (int n = 0; n < 2 * CPathRegion::kFlowSlots + 10; ++n) {
        CPathRegion* g = regions[static_cast<size_t>(Draw(static_cast<int>(regions.size())))];
        if (!MakeRegionFlow(g, kFreeOccupants, nullptr, 0))
            continue;
        goals.push_back(g);
        for (size_t i = goals.size() - std::min<size_t>(goals.size(), 6); i < goals.size(); ++i) {
            CPathRegion* goal = goals[i];
            SCOPED_TRACE(testing::Message() << "flow " << n << " goal " << goal->Key());
            for (CPathRegion* s : regions) {
                if (s == goal || reach[s].count(goal) == 0)
                    continue;
                ASSERT_TRUE(FollowRegionFlow(s, goal, kFreeOccupants, 2, nullptr));
                for (int k = 0; k < goal->LinkCount(); ++k) {
                    if (goal->LinkAt(k) != s) {
                        ASSERT_TRUE(FollowRegionFlow(s, goal->LinkAt(k), kFreeOccupants, 2, nullptr));
                    }
                }
                ++served;
            }
        }
    }
    EXPECT_GT(served, 1000);
}

// Movers of several regions on one flow ask for their routes in turn, region after region: each
// route traced on the labels kept from the first search of its window is the route the mover's
// own search makes when nothing is kept.
TEST_F(RandomMaps, RoutesTracedOnKeptLabelsAreThoseOfTheMoversOwnSearch)
{
    world->rect = {16, 32, 112, 112};
    const std::array<uint16_t, 16> costs = ClassCosts(0);
    int traced = 0;
    for (int map = 1; map <= 4; ++map) {
        SCOPED_TRACE(testing::Message() << "map " << map);
        seed = static_cast<uint32_t>(map) * 7919u;
        MakeMap();
        const std::pair<int, int> goal = RandomTile(0);
        const int gx = goal.first, gy = goal.second; // captured below, so not a binding
        CPathRegion* g = At(gx, gy, 0, 0);
        ASSERT_TRUE(MakeRegionFlow(g, kStandardOccupancyCosts, nullptr, 0));
        // Up to 8 regions far enough from the goal for the flow to serve them, 5 movers in each.
        std::vector<std::vector<std::pair<int, int>>> groups;
        for (int tries = 0; tries < 400 && groups.size() < 8; ++tries) {
            const auto [x, y] = RandomTile(0);
            CPathRegion* s = At(x, y, 0, 0);
            if (!FollowRegionFlow(s, g, kStandardOccupancyCosts, 5, nullptr))
                continue;
            std::vector<std::pair<int, int>> movers;
            for (int k = 0; k < 400 && movers.size() < 5; ++k) {
                const int tx = s->left + Draw(s->right - s->left), ty = s->top + Draw(s->bottom - s->top);
                if (At(tx, ty, 0, 0) == s)
                    movers.push_back({tx, ty});
            }
            groups.push_back(movers);
        }
        auto route = [&](std::pair<int, int> at, CPathRegionArray& path) {
            path.SetSize(0);
            return BuildRoute(at.first, at.second, 0, gx, gy, 0, 0, costs.data(), kStandardOccupancyCosts, path)
                .value;
        };
        // Round after round, one mover of each region in turn; then each mover once more with
        // nothing kept.
        std::vector<std::pair<std::pair<int, int>, uint64_t>> routes;
        std::vector<std::vector<CPathRegion*>> plans;
        for (size_t k = 0; k < 5; ++k)
            for (const auto& movers : groups) {
                if (k >= movers.size())
                    continue;
                CPathRegionArray path;
                const uint32_t before = TilesSearched();
                routes.push_back({movers[k], route(movers[k], path)});
                plans.emplace_back(path.begin(), path.end());
                traced += TilesSearched() == before ? 1 : 0;
            }
        for (size_t i = 0; i < routes.size(); ++i) {
            for (SPathSearchState::SSharedLabels& labels : PathSearchState().sharedLabels)
                labels.n = -1;
            CPathRegionArray own;
            EXPECT_EQ(routes[i].second, route(routes[i].first, own))
                << routes[i].first.first << "," << routes[i].first.second;
            EXPECT_EQ(plans[i], std::vector<CPathRegion*>(own.begin(), own.end()));
        }
    }
    EXPECT_GT(traced, 20);
}

// Movers of several regions on one flow, whose routes are traced on the labels kept from the
// first search of their window, find the first tile of that route held since (a unit stepping
// into it, or the diagonal a moving unit crosses) and ask round it: no route starts into the held
// tile where another move leads down the kept labels, none into a tile they may not enter, and
// the kept labels still serve the others as before.
TEST_F(RandomMaps, RoutesAskedRoundAHeldFirstTileDoNotStartIntoIt)
{
    world->rect = {16, 32, 112, 112};
    const std::array<uint16_t, 16> costs = ClassCosts(0);
    struct SHeld {
        const char* what;
        uint32_t field;
    };
    const SHeld holds[] = {{"held by a unit stepping in", 1}, {"a crossed diagonal", TileWord::kOccupantPassage}};
    int roundTraced = 0, roundSearched = 0;
    for (const SHeld& held : holds) {
        SCOPED_TRACE(held.what);
        for (int map = 1; map <= 4; ++map) {
            SCOPED_TRACE(testing::Message() << "map " << map);
            seed = static_cast<uint32_t>(map) * 7919u;
            MakeMap();
            const std::pair<int, int> goal = RandomTile(0);
            const int gx = goal.first, gy = goal.second; // captured below, so not a binding
            CPathRegion* g = At(gx, gy, 0, 0);
            ASSERT_TRUE(MakeRegionFlow(g, kStandardOccupancyCosts, nullptr, 0));
            auto route = [&](int x, int y, int heldTile) {
                CPathRegionArray path;
                return BuildRoute(x, y, 0, gx, gy, 0, 0, costs.data(), kStandardOccupancyCosts, path, heldTile);
            };
            for (int tries = 0; tries < 400; ++tries) {
                const auto [x, y] = RandomTile(0);
                if (!FollowRegionFlow(At(x, y, 0, 0), g, kStandardOccupancyCosts, 5, nullptr))
                    continue;
                // The first search of the window labels it; this route is traced on its labels.
                route(x, y, -1);
                uint32_t before = TilesSearched();
                const SRouteWord first = route(x, y, -1);
                if (TilesSearched() != before || first.Count() < 2)
                    continue;
                const int hx = x + Path::kDirX[first.Move(0)], hy = y + Path::kDirY[first.Move(0)];
                const uint32_t word = Word(hx, hy);
                Word(hx, hy) = TileWord::WithOccupant(word, 0, held.field);
                before = TilesSearched();
                const SRouteWord round = route(x, y, TileIndex(hx, hy));
                const bool traced = TilesSearched() == before;
                roundTraced += traced ? 1 : 0;
                roundSearched += traced ? 0 : 1;
                // The mover's own search may find no way in the window once the tile is shut.
                EXPECT_TRUE(traced || round.Count() > 0 || held.field == TileWord::kOccupantPassage) << x << "," << y;
                if (round.Count() > 0) {
                    const int nx = x + Path::kDirX[round.Move(0)], ny = y + Path::kDirY[round.Move(0)];
                    if (traced || held.field == TileWord::kOccupantPassage) {
                        EXPECT_FALSE(nx == hx && ny == hy) << x << "," << y;
                    }
                    EXPECT_NE(kStandardOccupancyCosts[TileWord::Occupant(Word(nx, ny), 0)], 0xFFFF) << x << "," << y;
                }
                Word(hx, hy) = word;
                EXPECT_EQ(route(x, y, -1), first) << x << "," << y;
            }
        }
    }
    EXPECT_GT(roundTraced, 20);
    EXPECT_GT(roundSearched, 0);
}

// How a mover treats its region path between calls: a unit on its own empties it before every
// call, a unit of a platoon keeps it.
enum class EPlanMode { kFresh, kKept };

class GeneratedMaps : public RandomMaps, public testing::WithParamInterface<int> {
protected:
    static bool LongRun()
    {
        const char* v = std::getenv("TORVANE_LONG_ROUTE_WALKS");
        return v && *v && *v != '0';
    }

    enum class EWalk { kArrived, kStopped, kFault };

    // Follows BuildRoute from (x, y) to the goal move by move, like a unit that asks again after
    // every route. A fault is an illegal move or any (tile, region path) state seen before at a
    // call: routes are a function of that state, so a repeat is a cycle. Otherwise the walk ends
    // on the goal or when a new plan gives no route (the unit stops).
    EWalk Walk(int x, int y, int gx, int gy, int movementClass, EPlanMode mode, std::string& fault)
    {
        const std::array<uint16_t, 16> costs = ClassCosts(movementClass);
        std::set<std::vector<intptr_t>> seen;
        CPathRegionArray path;
        for (;;) {
            if (x == gx && y == gy)
                return EWalk::kArrived;
            if (mode == EPlanMode::kFresh)
                path.RemoveAll();
            std::vector<intptr_t> state{x, y};
            for (const CPathRegion* r : path)
                state.push_back(reinterpret_cast<intptr_t>(r));
            if (!seen.insert(state).second) {
                fault = testing::PrintToString(path.GetCount()) + " planned regions at " + testing::PrintToString(x) +
                        "," + testing::PrintToString(y) + ": cycle after " + testing::PrintToString(seen.size()) +
                        " calls";
                return EWalk::kFault;
            }
            const bool fresh = path.IsEmpty();
            const SRouteWord route =
                BuildRoute(x, y, 0, gx, gy, 0, movementClass, costs.data(), kStandardOccupancyCosts, path);
            if (route.value == 0) {
                if (fresh)
                    return EWalk::kStopped;
                continue; // a kept plan ran out: the mover plans anew
            }
            if (route.Count() == 0) {
                fault = "arrival word on a map without passages";
                return EWalk::kFault;
            }
            for (int k = 0; k < route.Count(); ++k) {
                const int d = route.Move(k);
                const bool open = Path::IsMoveOpen(x, y, 0, d);
                x += Path::kDirX[d];
                y += Path::kDirY[d];
                if (!open || !world->rect.Contains(x, y) || costs[Path::TileClass(x, y, 0)] == 0) {
                    fault = "illegal move " + testing::PrintToString(d) + " onto " + testing::PrintToString(x) + "," +
                            testing::PrintToString(y);
                    return EWalk::kFault;
                }
            }
        }
    }
};

TEST_P(GeneratedMaps, ReachEveryReachableGoalAndStopOnTheOthers)
{
    const auto kind = static_cast<pathmaps::EPathMap>(GetParam());
    const bool longRun = LongRun();
    // A world smaller than the planes, with open land around it that no search may enter.
    world->rect = longRun ? STileRect{16, 16, 256, 240} : STileRect{16, 32, 144, 144};
    for (int i = 0; i < kPlaneTiles; ++i)
        Planes().tileWord[i] = pathmaps::kAllEdges;
    const int maps = longRun ? 4 : 2;
    const int pairsPerMap = longRun ? 300 : 40;
    const int classes = kind == pathmaps::EPathMap::kWaterAndLand ? 3 : 2;
    int arrivals = 0, faults = 0;
    for (int map = 0; map < maps; ++map) {
        // Among the default maps are ones on which movers went round in circles before their tile
        // searches kept to the planned regions.
        seed = 1000u * static_cast<uint32_t>(kind) + static_cast<uint32_t>(map) + 71;
        pathmaps::MakePathMap(kind, world->rect, seed);
        Rebuild();
        std::vector<int> components[3];
        for (int c = 0; c < classes; ++c)
            components[c] = TileComponents(c);
        for (int pair = 0; pair < pairsPerMap; ++pair) {
            const int c = pair % classes;
            const auto [sx, sy] = RandomTile(c);
            // Most goals are tiles the class can stand on (in reach or not), some any tile.
            auto [gx, gy] = RandomTile(c);
            if (Draw(4) == 0) {
                gx = world->rect.left + Draw(world->rect.right - world->rect.left);
                gy = world->rect.top + Draw(world->rect.bottom - world->rect.top);
            }
            const int goalComponent = components[c][TileIndex(gx, gy)];
            const bool reachable = goalComponent >= 0 && goalComponent == components[c][TileIndex(sx, sy)];
            for (EPlanMode mode : {EPlanMode::kFresh, EPlanMode::kKept}) {
                std::string fault;
                const EWalk walk = Walk(sx, sy, gx, gy, c, mode, fault);
                if (walk == EWalk::kArrived)
                    ++arrivals;
                else if (walk == EWalk::kStopped && reachable)
                    fault = "stopped short of a reachable goal";
                if (!fault.empty() && ++faults <= 3)
                    ADD_FAILURE() << pathmaps::PathMapName(kind) << " map " << map << " class " << c
                                  << (mode == EPlanMode::kFresh ? " fresh" : " kept") << " plans from " << sx << ","
                                  << sy << " to " << gx << "," << gy << ": " << fault;
            }
        }
    }
    EXPECT_EQ(faults, 0) << "walks that went wrong";
    EXPECT_GT(arrivals, maps * pairsPerMap / 2) << "most walks must have somewhere to go";
}

// Regions of neighbouring sectors are linked once, at the cost of their connection, exactly when
// a search over the tiles of the two finds one.
TEST_P(GeneratedMaps, LinksJoinExactlyTheRegionsThatTouch)
{
    const auto kind = static_cast<pathmaps::EPathMap>(GetParam());
    world->rect = {16, 32, 64, 80};
    pathmaps::MakePathMap(kind, world->rect, 500u + static_cast<uint32_t>(kind));
    Rebuild();
    int links = 0;
    for (int ay = 2; ay < 5; ++ay)
        for (int ax = 1; ax < 4; ++ax)
            for (int d = 0; d < 8; ++d) {
                const int bx = ax + Path::kDirX[d], by = ay + Path::kDirY[d];
                if (bx < 1 || bx >= 4 || by < 2 || by >= 5)
                    continue;
                for (CPathRegion* r : PathSector(ax, ay, 0))
                    for (CPathRegion* s : PathSector(bx, by, 0)) {
                        int count = 0, word = 0;
                        for (int i = 0; i < r->LinkCount(); ++i)
                            if (r->LinkAt(i) == s) {
                                ++count;
                                word = r->LinkWord(i);
                            }
                        // A link's cost is measured into the region of the upper (or left) sector.
                        const bool rFirst = ay < by || (ay == by && ax < bx);
                        const CPathRegion* into = rFirst ? r : s;
                        const CPathRegion* from = rFirst ? s : r;
                        PrepareSearchWindow(into, from, nullptr);
                        const uint16_t cost = r->MovementClass() == s->MovementClass()
                                                  ? MeasureRegionLink(into->x, into->y, from->x, from->y, 0, r->Plane(),
                                                                      into->id, from->id)
                                                  : 0;
                        ASSERT_EQ(count, cost != 0 ? 1 : 0) << "regions " << r->Key() << " and " << s->Key();
                        if (cost != 0) {
                            EXPECT_EQ(word, cost);
                            ++links;
                        }
                    }
            }
    EXPECT_GT(links, 20);
}

// A confined window opens exactly the tiles of its regions: every tile of their box that holds
// one of the regions' ids inside that region's sector is unvisited, every other tile of the box
// and of the ring round it blocked. Regions of one sector together, regions of the sectors round
// it, and boxes against the sides of a world smaller than the planes.
TEST_P(GeneratedMaps, ConfinedWindowsOpenExactlyTheTilesOfTheirRegions)
{
    const auto kind = static_cast<pathmaps::EPathMap>(GetParam());
    world->rect = {16, 32, 112, 112};
    pathmaps::MakePathMap(kind, world->rect, 700u + static_cast<uint32_t>(kind));
    Rebuild();
    int opened = 0;
    for (int k = 0; k < 40; ++k) {
        const auto [x, y] = RandomTile(0);
        CPathRegion* s = PathRegionAt(x, y, 0, 0);
        ASSERT_NE(s, nullptr);
        // The region, some of its neighbours, and another region of its sector now and then.
        const CPathRegion* regions[6] = {s};
        int count = 1;
        for (int i = 0; i < s->LinkCount() && count < 4; ++i)
            if (Draw(2) == 0)
                regions[count++] = s->LinkAt(i);
        for (const CPathRegion* r : PathSector(s->SectorX(), s->SectorY(), 0))
            if (r != s && count < 6 && Draw(2) == 0)
                regions[count++] = r;
        STileRect box{s->left, s->top, s->right, s->bottom};
        for (int i = 1; i < count; ++i)
            box = {std::min(box.left, regions[i]->left), std::min(box.top, regions[i]->top),
                   std::max(box.right, regions[i]->right), std::max(box.bottom, regions[i]->bottom)};
        std::fill_n(Path::Labels(), kPlaneTiles, uint16_t(1));
        PrepareConfinedWindow(regions, count, 0, 0);
        const STileRect& window = Path::SearchWindow();
        for (int ty = window.top; ty < window.bottom; ++ty)
            for (int tx = window.left; tx < window.right; ++tx) {
                bool in = false;
                for (int i = 0; i < count; ++i)
                    in |= (tx >> 4) == regions[i]->SectorX() && (ty >> 4) == regions[i]->SectorY() &&
                          Path::RegionId(tx, ty, 0, 0) == regions[i]->id;
                const bool open = in && box.Contains(tx, ty);
                ASSERT_EQ(Path::Label(tx, ty), open ? Path::kLabelUnvisited : Path::kLabelBlocked)
                    << "tile " << tx << "," << ty << " of " << count << " regions round " << s->Key();
                opened += open;
            }
    }
    EXPECT_GT(opened, 1000);
}

// One search from a tile prices every way out of its region: each costs what the least way from
// the tile through its region and then the neighbour's alone costs (a plain Dijkstra over those
// tiles), with every occupant on it counted but the end tile's, and none costs more than its limit.
TEST_P(GeneratedMaps, WaysOutAndWaysBetweenTwoRegionsCostTheLeastWayThroughThem)
{
    const auto kind = static_cast<pathmaps::EPathMap>(GetParam());
    world->rect = {16, 32, 112, 112};
    pathmaps::MakePathMap(kind, world->rect, 900u + static_cast<uint32_t>(kind));
    // Occupants that cost something, none, or bar the way.
    static constexpr uint32_t kFields[5] = {1, 2, 3, 4, 7};
    for (int y = world->rect.top; y < world->rect.bottom; ++y)
        for (int x = world->rect.left; x < world->rect.right; ++x)
            if (Draw(100) < 20)
                Word(x, y) = TileWord::WithOccupant(Word(x, y), 0, kFields[Draw(5)]);
    Rebuild();
    const uint16_t* costs = kStandardOccupancyCosts;
    auto inRegion = [](int x, int y, const CPathRegion* r) {
        return (x >> 4) == r->SectorX() && (y >> 4) == r->SectorY() && Path::RegionId(x, y, 0, r->Plane()) == r->id;
    };
    // The least way from (sx, sy) in s to the end tile in q that keeps to the two regions and, but
    // with `mayComeBack`, never comes back into s; 0: none.
    auto reference = [&](const CPathRegion* s, int sx, int sy, const CPathRegion* q, int ex, int ey,
                         bool mayComeBack) -> uint32_t {
        const std::vector<int64_t> dist = TileDistances(sx, sy, [&](int x, int y, int nx, int ny, int dir) -> int64_t {
            const bool intoQ = inRegion(nx, ny, q);
            const bool intoS = inRegion(nx, ny, s) && (mayComeBack || inRegion(x, y, s));
            if (!Path::IsMoveOpen(x, y, 0, dir) || !(intoQ || intoS))
                return 0;
            const uint32_t occupant = costs[Path::LayerField(nx, ny, 0)];
            const bool end = nx == ex && ny == ey;
            if (!end && occupant == 0xFFFF)
                return 0;
            return Path::kStepCost[Path::TileClass(nx, ny, 0)] + (end ? 0 : occupant);
        });
        const int64_t least = dist[TileIndex(ex, ey)];
        return least < 0 ? 0 : static_cast<uint32_t>(least);
    };
    int found = 0, none = 0;
    for (int k = 0; k < 40; ++k) {
        const auto [sx, sy] = RandomTile(0);
        CPathRegion* s = PathRegionAt(sx, sy, 0, 0);
        ASSERT_NE(s, nullptr);
        SWayOut ways[kMaxWaysOut];
        uint32_t least[kMaxWaysOut];
        int count = 0;
        for (int i = 0; i < s->LinkCount() && count < kMaxWaysOut; ++i) {
            if (s->LinkWord(i) & CPathRegion::kPassageLink)
                continue;
            const CPathRegion* q = s->LinkAt(i);
            int ex = q->x, ey = q->y;
            FindCheapTileNear(ex, ey, q, costs);
            least[count] = reference(s, sx, sy, q, ex, ey, false);
            // Every other way gets a limit it can be measured within, every third one just below
            // its cost.
            const uint32_t limit = least[count] != 0 && count % 3 == 2 ? least[count] - 1 : Path::kLabelBlocked - 1;
            ways[count++] = {q, ex, ey, limit};
            // The measure of one way between the two regions may come back into s.
            const uint32_t way = reference(s, sx, sy, q, ex, ey, true);
            const uint32_t wayLimit = way != 0 && count % 3 == 1 ? way - 1 : Path::kLabelBlocked - 1;
            ASSERT_EQ(MeasureOccupiedWay(s, sx, sy, q, ex, ey, costs, false, wayLimit), way <= wayLimit ? way : 0)
                << "from " << sx << "," << sy << " to " << ex << "," << ey;
        }
        uint16_t measured[kMaxWaysOut];
        MeasureOccupiedWaysOut(s, sx, sy, ways, count, costs, measured);
        for (int w = 0; w < count; ++w) {
            const uint32_t expected = least[w] <= ways[w].limit ? least[w] : 0;
            ASSERT_EQ(measured[w], expected) << "from " << sx << "," << sy << " to " << ways[w].x << "," << ways[w].y;
            ++(expected != 0 ? found : none);
        }
    }
    EXPECT_GT(found, 40) << "most ways out are found";
    EXPECT_GT(none, 5) << "some are dearer than their limit or barred";
}

// The tile a measure starts or ends on in place of a tile of the region: of the region's tiles the
// one whose occupant costs least, of those the nearest, of those the first column by column (each
// top to bottom), as a scan of every tile of the region picks it; the tile itself where its
// occupant costs nothing. Occupants on few and on most tiles, and cost tables whose cheapest
// entry stands on the map or on no tile at all (the look must then go over the whole region).
TEST_P(GeneratedMaps, CheapTileNearIsTheCheapestThenNearestThenFirstByColumn)
{
    const auto kind = static_cast<pathmaps::EPathMap>(GetParam());
    world->rect = {16, 32, 112, 112};
    pathmaps::MakePathMap(kind, world->rect, 1300u + static_cast<uint32_t>(kind));
    // A quarter of the tiles held in the west, all but a few in the east (none free to pass).
    static constexpr uint32_t kFields[5] = {1, 2, 3, 4, 7};
    for (int y = world->rect.top; y < world->rect.bottom; ++y)
        for (int x = world->rect.left; x < world->rect.right; ++x) {
            const bool west = x < 64;
            if (Draw(100) < (west ? 25 : 97))
                Word(x, y) = TileWord::WithOccupant(Word(x, y), 0, kFields[Draw(west ? 5 : 4)]);
        }
    Rebuild();
    static constexpr uint16_t kTables[3][8] = {
        {0, 64, 256, 4096, 0xFFFF, 0xFFFF, 0xFFFF, 0},       // the mover's own
        {9, 64, 256, 4096, 0xFFFF, 0xFFFF, 0xFFFF, 9},       // nothing is free
        {64, 64, 256, 4096, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, // the cheapest entry on no tile
    };
    auto reference = [](int x, int y, const CPathRegion* r, const uint16_t* costs) {
        uint32_t bestCost = costs[Path::LayerField(x, y, 0)];
        if (bestCost == 0)
            return std::pair{x, y};
        int bestX = x, bestY = y, bestDistance = 0;
        for (int tx = r->left; tx < r->right; ++tx)
            for (int ty = r->top; ty < r->bottom; ++ty) {
                if ((tx >> 4) != r->SectorX() || (ty >> 4) != r->SectorY() ||
                    Path::RegionId(tx, ty, 0, r->Plane()) != r->id)
                    continue;
                const uint32_t cost = costs[Path::LayerField(tx, ty, 0)];
                const int distance = Path::TileDistance(tx - x, ty - y);
                if (cost < bestCost || (cost == bestCost && distance < bestDistance)) {
                    bestX = tx;
                    bestY = ty;
                    bestCost = cost;
                    bestDistance = distance;
                }
            }
        return std::pair{bestX, bestY};
    };
    int moved = 0, far = 0;
    for (int sy = world->rect.top >> 4; sy < world->rect.bottom >> 4; ++sy)
        for (int sx = world->rect.left >> 4; sx < world->rect.right >> 4; ++sx)
            for (const CPathRegion* r : PathSector(sx, sy, 0))
                for (const uint16_t* costs : kTables)
                    for (int k = 0; k < 4; ++k) {
                        // The representative tile first, then tiles of the region's box.
                        int x = r->x, y = r->y;
                        if (k > 0) {
                            x = r->left + Draw(r->right - r->left);
                            y = r->top + Draw(r->bottom - r->top);
                            if (Path::RegionId(x, y, 0, r->Plane()) != r->id)
                                continue;
                        }
                        const auto [ex, ey] = reference(x, y, r, costs);
                        int fx = x, fy = y;
                        FindCheapTileNear(fx, fy, r, costs);
                        ASSERT_EQ(std::pair(fx, fy), std::pair(ex, ey)) << "region " << r->Key() << " from " << x << ","
                                                                        << y << ", table " << (costs - kTables[0]) / 8;
                        moved += fx != x || fy != y;
                        far += Path::TileDistance(fx - x, fy - y) >= 3;
                    }
    EXPECT_GT(moved, 40) << "many looks leave their tile";
    EXPECT_GT(far, 5) << "some go several rings out";
}

// Maps on which occupants make tiles dearer to pass: routes must cost about what the cheapest
// way costs (measured by a plain Dijkstra over the tiles), walk round the dearest occupants and
// never come back to a tile they left.
class OccupancyMaps : public GeneratedMaps {
protected:
    // Occupants on `percent` of the tiles of the world: layer fields 1-3 (dearer to pass) or 7
    // (free).
    void AddOccupants(int percent)
    {
        static constexpr uint32_t kFields[4] = {1, 2, 3, 7};
        const STileRect& w = world->rect;
        for (int y = w.top; y < w.bottom; ++y)
            for (int x = w.left; x < w.right; ++x)
                if (Draw(100) < percent)
                    Word(x, y) = TileWord::WithOccupant(Word(x, y), 0, kFields[Draw(4)]);
    }
    // What entering the tile costs the class; 0 where it may not.
    static int64_t EnterCost(int x, int y, const std::array<uint16_t, 16>& costs)
    {
        const uint16_t c = costs[Path::TileClass(x, y, 0)], o = kStandardOccupancyCosts[Path::LayerField(x, y, 0)];
        return c == 0 || o == 0xFFFF ? 0 : c + o;
    }

    // The least cost of every tile from (sx, sy); -1 where it cannot be reached.
    std::vector<int64_t> LeastCosts(int sx, int sy, const std::array<uint16_t, 16>& costs)
    {
        const STileRect& w = world->rect;
        return TileDistances(sx, sy, [&](int x, int y, int nx, int ny, int dir) {
            return w.Contains(nx, ny) && Path::IsMoveOpen(x, y, 0, dir) ? EnterCost(nx, ny, costs) : 0;
        });
    }

    // Walks between random pairs of tiles on maps of several kinds, planning fresh and keeping
    // plans; the ratios of the walks' costs to the least costs go to `ratios`. Returns the number
    // of walks that went wrong (an illegal move, a tile walked onto again, no arrival).
    int WalkOccupancyMaps(std::vector<double>& ratios)
    {
        struct SKind {
            const char* name;
            pathmaps::EPathMap base;
            int occupiedPercent;
        };
        const SKind kinds[] = {
            {"scattered occupants", pathmaps::EPathMap::kOccupied, 0},
            {"occupants among rocks", pathmaps::EPathMap::kRandomSparse, 25},
            {"occupied corridors", pathmaps::EPathMap::kBlockMaze3, 25},
            {"occupied rooms", pathmaps::EPathMap::kRooms, 20},
            {"occupied shores", pathmaps::EPathMap::kWaterAndLand, 25},
        };
        const bool longRun = LongRun();
        world->rect = longRun ? STileRect{16, 16, 256, 240} : STileRect{16, 32, 144, 144};
        const int pairsPerMap = longRun ? 200 : 30;
        int faults = 0;
        for (const SKind& kind : kinds) {
            for (int i = 0; i < kPlaneTiles; ++i)
                Planes().tileWord[i] = pathmaps::kAllEdges;
            seed = 4000u + static_cast<uint32_t>(&kind - kinds);
            pathmaps::MakePathMap(kind.base, world->rect, seed);
            AddOccupants(kind.occupiedPercent);
            Rebuild();
            for (int pair = 0; pair < pairsPerMap; ++pair) {
                const auto [sx, sy] = RandomTile(0);
                const auto [gx, gy] = RandomTile(0);
                const std::array<uint16_t, 16> costs = ClassCosts(0);
                const int64_t least = LeastCosts(sx, sy, costs)[TileIndex(gx, gy)];
                if (least <= 0)
                    continue;
                for (EPlanMode mode : {EPlanMode::kFresh, EPlanMode::kKept}) {
                    // Follows the routes move by move, asking again after each route like a unit.
                    // Units on their own plan anew each time; a walk of theirs never comes back to
                    // a tile it left. One route never does, whatever the mover keeps.
                    std::set<int> visited{TileIndex(sx, sy)};
                    CPathRegionArray path;
                    int x = sx, y = sy;
                    int64_t cost = 0;
                    std::string fault;
                    for (int calls = 0; calls < 2000 && fault.empty() && !(x == gx && y == gy); ++calls) {
                        if (mode == EPlanMode::kFresh)
                            path.RemoveAll();
                        const bool fresh = path.IsEmpty();
                        const SRouteWord route =
                            BuildRoute(x, y, 0, gx, gy, 0, 0, costs.data(), kStandardOccupancyCosts, path);
                        if (route.value == 0 && fresh)
                            fault = "stopped short";
                        if (mode == EPlanMode::kKept)
                            visited = {TileIndex(x, y)};
                        for (int k = 0; k < route.Count() && fault.empty(); ++k) {
                            const int d = route.Move(k);
                            if (!Path::IsMoveOpen(x, y, 0, d))
                                fault = "closed move";
                            x += Path::kDirX[d];
                            y += Path::kDirY[d];
                            cost += EnterCost(x, y, costs);
                            if (!visited.insert(TileIndex(x, y)).second)
                                fault = "back on " + testing::PrintToString(x) + "," + testing::PrintToString(y);
                        }
                    }
                    if (fault.empty() && !(x == gx && y == gy))
                        fault = "never arrived";
                    if (fault.empty()) {
                        ratios.push_back(static_cast<double>(cost) / static_cast<double>(least));
                    } else if (++faults <= 3)
                        ADD_FAILURE() << kind.name << (mode == EPlanMode::kFresh ? ", fresh" : ", kept")
                                      << " plans from " << sx << "," << sy << " to " << gx << "," << gy << ": "
                                      << fault;
                }
            }
        }
        return faults;
    }
};

TEST_F(OccupancyMaps, RoutesNeverComeBackAndAlwaysArrive)
{
    std::vector<double> ratios;
    EXPECT_EQ(WalkOccupancyMaps(ratios), 0) << "walks that went wrong";
    ASSERT_GT(ratios.size(), 100u);
    std::sort(ratios.begin(), ratios.end());
    // Routes that walk over dear occupants instead of round them cost several times the least
    // at the 90th percentile (the goal for it is below).
    EXPECT_LE(ratios[ratios.size() * 9 / 10], 2.0) << "median " << ratios[ratios.size() / 2];
}

// The cost the routes reach: the 90th percentile within 1.15 times the least cost, the 99th within
// 1.4 times, the worst within 3 times. Plans that knew nothing of occupants walked over dear ones
// instead of round them, and plans that measured their links between tiles held by occupants, or
// planned through a region that occupants part, walked over them too.
TEST_F(OccupancyMaps, RoutesCostAboutTheLeast)
{
    std::vector<double> ratios;
    WalkOccupancyMaps(ratios);
    ASSERT_GT(ratios.size(), 100u);
    std::sort(ratios.begin(), ratios.end());
    const double p90 = ratios[ratios.size() * 9 / 10], p99 = ratios[ratios.size() * 99 / 100], worst = ratios.back();
    EXPECT_LE(p90, 1.15) << "median " << ratios[ratios.size() / 2];
    EXPECT_LE(p99, 1.4) << "median " << ratios[ratios.size() / 2] << ", p90 " << p90;
    EXPECT_LE(worst, 3.0) << "median " << ratios[ratios.size() / 2] << ", p90 " << p90 << ", p99 " << p99;
}

INSTANTIATE_TEST_SUITE_P(MapKinds, GeneratedMaps, testing::Range(0, static_cast<int>(pathmaps::EPathMap::kCount)),
                         [](const auto& info) {
                             return std::string(pathmaps::PathMapName(static_cast<pathmaps::EPathMap>(info.param)));
                         });

} // namespace
} // namespace pathtest
