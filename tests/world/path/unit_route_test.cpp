#include "tests/world/path/path_fixture.h"

#include "world/path/height_route.h"
#include "world/path/path_scratch.h"
#include "world/path/region_path_pool.h"
#include "world/path/unit_route.h"
#include "world/tiles/unit_stamp.h"

#include <algorithm>
#include <functional>

namespace pathtest {
namespace {

constexpr uint16_t kLandCosts[16] = {4, 5, 3, 3, 3, 3, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0};

struct STile {
    int x, y;
    bool operator==(const STile&) const = default;
    friend void PrintTo(const STile& t, std::ostream* os) { *os << t.x << "," << t.y; }
};

// Walks the moves of a route from (x, y), checking that every move is open and enters a tile
// the mover can cross; returns the tile reached.
STile Walk(STile at, SRouteWord route, int layer = 0)
{
    for (int k = 0; k < route.Count(); ++k) {
        const int d = route.Move(k);
        EXPECT_TRUE(Path::IsMoveOpen(at.x, at.y, layer, d)) << "move " << k << " from " << at.x << "," << at.y;
        at.x += Path::kDirX[d];
        at.y += Path::kDirY[d];
        EXPECT_NE(kLandCosts[Path::TileClass(at.x, at.y, layer)], 0) << at.x << "," << at.y;
    }
    return at;
}

// Walks a mover from `at` towards `goal` as a unit does, at most 20 routes (each planned anew from
// an empty region path unless `keepPlan`), and fails on a move back onto a tile the walk has left;
// `onTile` sees every tile entered. Returns the tile reached.
template <class FOnTile>
STile WalkWithoutComingBack(STile at, STile goal, bool keepPlan, FOnTile onTile)
{
    CPathRegionArray path;
    std::vector<int> visited{TileIndex(at.x, at.y)};
    for (int calls = 0; calls < 20 && !(at == goal); ++calls) {
        if (!keepPlan)
            path.RemoveAll();
        const SRouteWord route =
            BuildRoute(at.x, at.y, 0, goal.x, goal.y, 0, 0, kLandCosts, kStandardOccupancyCosts, path);
        if (route.Count() == 0) {
            ADD_FAILURE() << "no route from " << at.x << "," << at.y;
            return at;
        }
        for (int k = 0; k < route.Count(); ++k) {
            at.x += Path::kDirX[route.Move(k)];
            at.y += Path::kDirY[route.Move(k)];
            if (std::find(visited.begin(), visited.end(), TileIndex(at.x, at.y)) != visited.end()) {
                ADD_FAILURE() << "back on " << at.x << "," << at.y;
                return at;
            }
            visited.push_back(TileIndex(at.x, at.y));
            onTile(at);
        }
    }
    return at;
}

class OpenBand : public PathTest {
protected:
    void SetUp() override
    {
        PathTest::SetUp();
        Fill({0, 0, 64, 64}, 15);
        Fill({0, 0, 48, 16}, 0);
        Rebuild();
    }
    SRouteWord Route(STile from, STile goal)
    {
        return BuildRoute(from.x, from.y, 0, goal.x, goal.y, 0, 0, kLandCosts, kStandardOccupancyCosts, path);
    }
    CPathRegionArray path;
};

TEST_F(OpenBand, SameTileEmptiesThePath)
{
    path.Add(At(5, 5));
    EXPECT_EQ(Route({5, 5}, {5, 5}).value, 0u);
    EXPECT_TRUE(path.IsEmpty());
}

TEST_F(OpenBand, StartWithoutRegionGivesNoRoute) { EXPECT_EQ(Route({50, 5}, {5, 5}).value, 0u); }

TEST_F(OpenBand, RouteStopsOnEnteringTheThirdRegion)
{
    const SRouteWord route = Route({14, 8}, {44, 8});
    ASSERT_EQ(path.GetCount(), 3);
    EXPECT_EQ(route.Count(), 18);
    EXPECT_FALSE(route.IsFinal());
    EXPECT_FALSE(route.PathChanged());
    const STile end = Walk({14, 8}, route);
    EXPECT_EQ(end, (STile{32, 8}));
    EXPECT_EQ(At(end.x, end.y), path[2]);
}

TEST_F(OpenBand, KeptPlanNeedsNoNewSearchAndArrives)
{
    STile at{2, 3};
    const STile goal{45, 12};
    ASSERT_NE(Route(at, goal).value, 0u);
    const uint16_t generation = PathSearchGeneration();
    path.RemoveAll();
    SRouteWord route = Route(at, goal);
    ASSERT_NE(route.value, 0u);
    at = Walk(at, route);
    int calls = 1;
    while (!(at == goal) && calls < 20) {
        route = Route(at, goal);
        ASSERT_NE(route.value, 0u);
        at = Walk(at, route);
        ++calls;
    }
    EXPECT_EQ(at, goal);
    EXPECT_TRUE(route.IsFinal());
    EXPECT_EQ(PathSearchGeneration(), static_cast<uint16_t>(generation + 1)) << "one plan for the whole way";
}

// A mover's path takes its room from the pool with the regions it holds, and its routes from
// then on fill that room without new storage.
TEST_F(OpenBand, ALentRoomKeepsThePathsRegionsAndServesItsRoutes)
{
    CPathRegion* a = At(2, 8);
    CPathRegion* b = At(24, 8);
    CPathRegionArray kept;
    kept.Add(a);
    kept.Add(b);
    const int refsA = a->GetRefCount(), refsB = b->GetRefCount();
    LendRegionPathRoom(kept);
    ASSERT_EQ(kept.GetCount(), 2);
    EXPECT_EQ(kept[0], a);
    EXPECT_EQ(kept[1], b);
    EXPECT_EQ(a->GetRefCount(), refsA);
    EXPECT_EQ(b->GetRefCount(), refsB);
    EXPECT_GE(kept.GetCapacity(), kRegionPathRoom);
    const CPathRegion* const* room = kept.GetData();
    LendRegionPathRoom(kept);
    EXPECT_EQ(kept.GetData(), room) << "a path with room keeps its own";
    kept.SetSize(0, -1, 0);
    ASSERT_NE(BuildRoute(2, 3, 0, 45, 12, 0, 0, kLandCosts, kStandardOccupancyCosts, kept).value, 0u);
    EXPECT_EQ(kept.GetData(), room);
}

// A route that steps back into a region it passed keeps the plan ahead: the regions after the
// one re-entered are still the way on.
TEST_F(OpenBand, TraceBackIntoAPassedRegionKeepsThePlan)
{
    CPathRegion* s = At(8, 8);
    CPathRegion* p1 = At(24, 8);
    CPathRegion* p2 = At(40, 8);
    path.Add(s);
    path.Add(p1);
    path.Add(p2);
    PrepareSearchWindow(s, p1, p2);
    // Labels falling from (14, 8) out of the first region at x = 16, back in and out again.
    const STile tiles[] = {{14, 8},  {15, 8},  {16, 8},  {17, 9},  {17, 10},
                           {16, 11}, {15, 12}, {15, 13}, {16, 14}, {17, 14}};
    uint16_t label = 9;
    for (const STile& t : tiles)
        Path::Label(t.x, t.y) = label--;
    const SRouteWord route = TraceRoute(14, 8, 0, 0, -1, path);
    EXPECT_TRUE(route.IsFinal());
    EXPECT_EQ(route.Count(), 9);
    EXPECT_FALSE(route.PathChanged());
    ASSERT_EQ(path.GetCount(), 3);
    EXPECT_EQ(path[0], s);
    EXPECT_EQ(path[1], p1);
    EXPECT_EQ(path[2], p2);
}

TEST_F(OpenBand, DroppedRegionsInTheKeptPlanAreReplanned)
{
    ASSERT_NE(Route({2, 3}, {45, 12}).value, 0u);
    RebuildPathSectors(*world, {16, 0, 32, 16}, 0);
    ASSERT_FALSE(path[1]->IsValid());
    const uint16_t generation = PathSearchGeneration();
    const SRouteWord route = Route({2, 3}, {45, 12});
    EXPECT_NE(route.value, 0u);
    EXPECT_NE(PathSearchGeneration(), generation);
    for (CPathRegion* r : path)
        EXPECT_TRUE(r->IsValid());
}

TEST_F(WalledBand, UnreachableGoalLeadsToTheNearestReachedTile)
{
    CPathRegionArray path;
    STile at{2, 8};
    SRouteWord route;
    for (int calls = 0; calls < 10; ++calls) {
        route = BuildRoute(at.x, at.y, 0, 25, 8, 0, 0, kLandCosts, kStandardOccupancyCosts, path);
        if (route.value == 0)
            break;
        at = Walk(at, route);
    }
    EXPECT_EQ(route.value, 0u);
    // (19, 7) and (19, 8) are equally near the goal; the column scan meets (19, 7) first.
    EXPECT_EQ(at, (STile{19, 7}));
    EXPECT_TRUE(path.IsEmpty());
}

// A goal inside a walled block that fills its sector: movers from every side end on the same
// tile, since where they aim does not depend on where they stand.
TEST_F(PathTest, UnreachableGoalGivesOneAimFromEverywhere)
{
    Fill({0, 0, 64, 64}, 0);
    Fill({22, 24, 58, 54}, 15);
    Rebuild();
    std::vector<STile> ends;
    for (STile start : {STile{1, 1}, STile{62, 2}, STile{60, 60}, STile{3, 61}, STile{40, 58}}) {
        for (bool keep : {false, true}) {
            CPathRegionArray path;
            STile at = start;
            SRouteWord route;
            for (int calls = 0; calls < 40; ++calls) {
                if (!keep)
                    path.RemoveAll();
                route = BuildRoute(at.x, at.y, 0, 40, 40, 0, 0, kLandCosts, kStandardOccupancyCosts, path);
                if (route.value == 0 && path.IsEmpty())
                    break;
                at = Walk(at, route);
            }
            EXPECT_EQ(route.value, 0u) << "from " << start.x << "," << start.y;
            ends.push_back(at);
        }
    }
    for (const STile& end : ends)
        EXPECT_EQ(end, ends[0]);
}

// A goal on water in a channel that winds through its sector, beside the land a land mover walks
// on: the mover ends on the land tile next to it and never steps onto the water.
TEST_F(PathTest, LandMoversEndBesideAGoalInAWindingChannel)
{
    Fill({0, 0, 64, 64}, 0);
    Fill({16, 17, 32, 32}, 15);
    // Rows of water joined at alternate ends, the top row going on west out of the sector.
    Fill({8, 17, 31, 18}, 8);
    for (int y = 19; y < 30; y += 2) {
        Fill({17, y, 31, y + 1}, 8);
        const int x = (y / 2) % 2 == 1 ? 30 : 17;
        Fill({x, y - 1, x + 1, y}, 8);
    }
    Rebuild();
    const STile goal{20, 17};
    ASSERT_NE(At(goal.x, goal.y), nullptr);
    ASSERT_EQ(At(goal.x, goal.y), At(30, 29)) << "one channel";
    for (const STile start : {STile{24, 8}, STile{40, 16}, STile{2, 40}}) {
        SCOPED_TRACE(testing::Message() << "from " << start.x << "," << start.y);
        CPathRegionArray path;
        STile at = start;
        for (int calls = 0; calls < 20; ++calls) {
            path.RemoveAll();
            const SRouteWord route =
                BuildRoute(at.x, at.y, 0, goal.x, goal.y, 0, 0, kLandCosts, kStandardOccupancyCosts, path);
            if (route.value == 0)
                break;
            at = Walk(at, route);
        }
        // (19, 16) and (20, 16) are equally near the goal; the column scan meets (19, 16) first.
        EXPECT_EQ(at, (STile{19, 16}));
    }
}

TEST_F(TunnelEntrance, PassageRoutes)
{
    CPathRegionArray path;
    // Towards the passage first: the waypoint is the passage tile.
    SRouteWord route = BuildRoute(2, 2, 0, 44, 44, 1, 0, kLandCosts, kStandardOccupancyCosts, path);
    ASSERT_EQ(path.GetCount(), 2);
    EXPECT_TRUE(route.IsFinal());
    EXPECT_EQ(Walk({2, 2}, route), (STile{5, 5}));
    // Standing on it: the arrival word.
    route = BuildRoute(5, 5, 0, 44, 44, 1, 0, kLandCosts, kStandardOccupancyCosts, path);
    EXPECT_EQ(route, SRouteWord::Arrival());
    // Through it: the mover is moved to the exit by the passage; from there the tunnel route.
    route = BuildRoute(40, 40, 1, 44, 44, 1, 0, kLandCosts, kStandardOccupancyCosts, path);
    EXPECT_TRUE(route.IsFinal());
    EXPECT_EQ(Walk({40, 40}, route, 1), (STile{44, 44}));
    // The way back up is closed: the mover only gets to the tunnel's tile nearest the goal.
    path.RemoveAll();
    STile at{40, 40};
    for (int calls = 0; calls < 5; ++calls) {
        route = BuildRoute(at.x, at.y, 1, 2, 2, 0, 0, kLandCosts, kStandardOccupancyCosts, path);
        if (route.value == 0)
            break;
        at = Walk(at, route, 1);
    }
    EXPECT_EQ(route.value, 0u);
    EXPECT_EQ(at, (STile{32, 32}));
}

// A plan made across open land is kept for the movers that start from a region it holds or from
// one beside a diagonal step of it (making that step), going to the same goal; movers elsewhere
// have none to take, however near the plan they stand.
TEST_F(PathTest, KeptPlanServesTheRegionsOnItAndBesideItsDiagonalSteps)
{
    world->rect = {0, 0, 128, 128};
    Fill(world->rect, 0);
    Rebuild();
    const STile goal{120, 120};
    CPathRegionArray path;
    ASSERT_NE(BuildRoute(8, 8, 0, goal.x, goal.y, 0, 0, kLandCosts, kStandardOccupancyCosts, path).value, 0u);
    ASSERT_EQ(path.GetCount(), 8);
    for (int k = 0; k < path.GetCount(); ++k)
        ASSERT_EQ(path[k], At(8 + 16 * k, 8 + 16 * k)) << "the plan goes down the diagonal";
    const struct {
        STile from;
        bool served;
    } cases[] = {
        {{40, 40}, true},   // on the plan
        {{24, 8}, true},    // beside its first step, on either side
        {{8, 24}, true},
        {{72, 56}, true},   // beside a later step
        {{56, 8}, false},   // two sectors off
        {{8, 120}, false},  // far off
        {{104, 72}, false}, // next to regions of the plan, beside none of its steps
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasSharedRoutePlan(c.from.x, c.from.y, 0, goal.x, goal.y, 0, 0, kStandardOccupancyCosts), c.served)
            << c.from.x << "," << c.from.y;
}

// Rough ground (class 1) in the start's sector and smooth ground (class 2) in the three sectors
// round it, the goal in the one diagonally next to it. The plan makes that diagonal step, whose
// link is measured through the corner the two sectors share; from the far side of its sector the
// cheap way leaves the rough ground at once for the sector beside the step. The walk costs the
// least, on each of the four diagonals (the map mirrored), whether the mover plans anew for each
// route or keeps its plan.
TEST_F(PathTest, RoutesCutTheCornerOfADiagonalStepThroughTheSectorBeside)
{
    for (const bool mirrorX : {false, true})
        for (const bool mirrorY : {false, true})
            for (const bool kept : {false, true}) {
                auto place = [&](int x, int y) { return STile{mirrorX ? 31 - x : x, mirrorY ? 31 - y : y}; };
                Fill({0, 0, 64, 64}, 15);
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 32; ++x) {
                        const STile t = place(x, y);
                        Fill({t.x, t.y, t.x + 1, t.y + 1}, x < 16 && y < 16 ? 1 : 2);
                    }
                Rebuild();
                const STile start = place(14, 1), goal = place(17, 30);
                // The least cost over the tiles.
                std::vector<int> least(kPlaneTiles, -1);
                std::vector<std::pair<int, int>> open{{0, TileIndex(start.x, start.y)}};
                least[TileIndex(start.x, start.y)] = 0;
                while (!open.empty()) {
                    std::pop_heap(open.begin(), open.end(), std::greater<>());
                    const auto [cost, i] = open.back();
                    open.pop_back();
                    if (cost > least[i])
                        continue;
                    for (int d = 0; d < 8; ++d) {
                        const int x = i % kPlaneSize + Path::kDirX[d], y = i / kPlaneSize + Path::kDirY[d];
                        if (!Path::IsMoveOpen(i % kPlaneSize, i / kPlaneSize, 0, d) ||
                            kLandCosts[Path::TileClass(x, y, 0)] == 0)
                            continue;
                        const int next = cost + kLandCosts[Path::TileClass(x, y, 0)];
                        if (least[TileIndex(x, y)] < 0 || next < least[TileIndex(x, y)]) {
                            least[TileIndex(x, y)] = next;
                            open.push_back({next, TileIndex(x, y)});
                            std::push_heap(open.begin(), open.end(), std::greater<>());
                        }
                    }
                }
                CPathRegionArray path;
                STile at = start;
                int walked = 0;
                for (int calls = 0; calls < 20 && !(at == goal); ++calls) {
                    if (!kept)
                        path.RemoveAll();
                    const SRouteWord route =
                        BuildRoute(at.x, at.y, 0, goal.x, goal.y, 0, 0, kLandCosts, kStandardOccupancyCosts, path);
                    ASSERT_GT(route.Count(), 0);
                    for (int k = 0; k < route.Count(); ++k) {
                        at.x += Path::kDirX[route.Move(k)];
                        at.y += Path::kDirY[route.Move(k)];
                        walked += kLandCosts[Path::TileClass(at.x, at.y, 0)];
                    }
                }
                EXPECT_EQ(at, goal);
                EXPECT_EQ(walked, least[TileIndex(goal.x, goal.y)])
                    << "mirrored x " << mirrorX << " y " << mirrorY << (kept ? ", plan kept" : ", plans anew");
            }
}

TEST_F(PathTest, RouteAroundOccupiedTiles)
{
    Fill({0, 0, 64, 64}, 15);
    Fill({0, 0, 16, 16}, 0);
    Rebuild();
    // A row of impassable occupants (layer field 5) with one gap, and a dear one (3) in the way.
    for (int x = 0; x < 16; ++x)
        SetField(x, 8, 0, x == 12 ? 0 : 5);
    SetField(4, 9, 0, 3);
    CPathRegionArray path;
    STile at{4, 2};
    SRouteWord route;
    for (int calls = 0; calls < 5 && !(at == STile{4, 14}); ++calls) {
        route = BuildRoute(at.x, at.y, 0, 4, 14, 0, 0, kLandCosts, kStandardOccupancyCosts, path);
        ASSERT_NE(route.value, 0u);
        STile step = at;
        for (int k = 0; k < route.Count(); ++k) {
            step.x += Path::kDirX[route.Move(k)];
            step.y += Path::kDirY[route.Move(k)];
            EXPECT_EQ(Path::LayerField(step.x, step.y, 0), 0u) << step.x << "," << step.y;
        }
        at = Walk(at, route);
    }
    EXPECT_EQ(at, (STile{4, 14}));
}

// A wall across the map with two doors, the near one on the straight way. The plan prices the
// occupants of the regions it passes, so a unit goes round by the far door while a dear occupant
// holds the near one; once the occupant has moved into the far door, it takes the near one.
TEST_F(PathTest, PlansGoRoundDoorsThatDearOccupantsHold)
{
    world->rect = {0, 0, 64, 64};
    Fill({0, 0, 64, 64}, 0);
    Fill({0, 20, 64, 21}, 15);
    const STile nearDoor{8, 20}, farDoor{40, 20};
    Fill({nearDoor.x, 20, nearDoor.x + 1, 21}, 0);
    Fill({farDoor.x, 20, farDoor.x + 1, 21}, 0);
    // Cheap occupants out of the way in the sectors of both doors: the prices of their links are
    // measured and kept from the first plan on.
    SetField(0, 31, 0, 1);
    SetField(47, 31, 0, 1);
    Rebuild();
    // Walks with a new plan at every call, like a unit on its own; which doors it went through.
    auto walk = [&] {
        std::vector<STile> doors;
        CPathRegionArray path;
        STile at{8, 10};
        const STile goal{8, 30};
        for (int calls = 0; calls < 20 && !(at == goal); ++calls) {
            path.RemoveAll();
            const SRouteWord route =
                BuildRoute(at.x, at.y, 0, goal.x, goal.y, 0, 0, kLandCosts, kStandardOccupancyCosts, path);
            if (route.value == 0)
                break;
            for (int k = 0; k < route.Count(); ++k) {
                at.x += Path::kDirX[route.Move(k)];
                at.y += Path::kDirY[route.Move(k)];
                if (at.y == 20)
                    doors.push_back(at);
            }
        }
        EXPECT_EQ(at, goal);
        return doors;
    };
    // Plans may see the occupants as a search a few searches before saw them (and price links
    // as they were measured that many searches before), and take a plan shared from as many
    // searches before.
    auto laterSearches = [] {
        for (int k = 0; k < std::max<int>(kSharedPlanSearches, kOccupiedPriceSearches); ++k)
            SearchRegions(nullptr, nullptr);
    };
    EXPECT_EQ(walk(), std::vector<STile>{nearDoor}) << "no occupant: the straight way";
    SetField(nearDoor.x, nearDoor.y, 0, 3);
    laterSearches();
    EXPECT_EQ(walk(), std::vector<STile>{farDoor}) << "round the occupant";
    SetField(nearDoor.x, nearDoor.y, 0, 0);
    SetField(farDoor.x, farDoor.y, 0, 3);
    laterSearches();
    EXPECT_EQ(walk(), std::vector<STile>{nearDoor}) << "the prices follow the occupant";
}

// Two rooms of one region, joined by a door in the middle of their sector: the door is the
// region's representative tile, and a dear occupant holds it. The far room opens only to the
// north, the near one only to the sides. The links are measured from the cheapest tile next to the
// door, in the far room; a plan from the near room that priced them so went north through the door
// and over the occupant, where the way round by the side is free.
TEST_F(PathTest, PlansFromBehindAnOccupiedRepresentativeTileGoRound)
{
    world->rect = {0, 0, 64, 128};
    Fill({0, 0, 64, 128}, 0);
    Fill({16, 120, 32, 121}, 15); // the wall between the rooms
    Fill({24, 120, 25, 121}, 0);  // and its door
    Fill({16, 112, 17, 120}, 15); // the far room's sides
    Fill({31, 112, 32, 120}, 15);
    Rebuild();
    CPathRegion* s = At(24, 124);
    ASSERT_EQ(s, At(24, 116)) << "one region through the door";
    ASSERT_EQ(s->x, 24);
    ASSERT_EQ(s->y, 120);
    SetField(24, 120, 0, 3);
    CPathRegionArray path;
    STile at{24, 124};
    const STile goal{24, 8};
    for (int calls = 0; calls < 20 && !(at == goal); ++calls) {
        path.RemoveAll();
        const SRouteWord route =
            BuildRoute(at.x, at.y, 0, goal.x, goal.y, 0, 0, kLandCosts, kStandardOccupancyCosts, path);
        ASSERT_GT(route.Count(), 0);
        for (int k = 0; k < route.Count(); ++k) {
            at.x += Path::kDirX[route.Move(k)];
            at.y += Path::kDirY[route.Move(k)];
            ASSERT_NE(at, (STile{24, 120})) << "through the occupied door";
        }
    }
    EXPECT_EQ(at, goal);
}

// A dear occupant cuts a strip along the left border of a region off from the rest of it; the
// strip runs beside a corridor one tile wide, where one tile costs more, so the least way down the
// corridor steps onto the strip and back, and enters the rest of the region further down. A plan
// from the strip cannot go out of its region and back into it, and the way out of the region from
// the strip passes the occupant: it led back up the corridor and round by the north, and the plan
// from there down the corridor again, so that a unit went back and forth for ever. The walks plan
// anew at every call and keep their plans; none comes back onto a tile.
TEST_F(PathTest, RoutesPastAStripThatAnOccupantCutsOffNeverComeBack)
{
    Fill({0, 0, 64, 64}, 15);
    Paint(0, 0,
          {
              // x: 012345678901234567890123456789012345678901234567
              "................................................", // y 0
              "................................................", //
              "................................................", //
              "................................................", //
              "................................................", //
              "................................................", //
              "................................................", //
              "................................................", //
              "................................................", //
              "................................................", //
              "................................................", //
              "................................................", //
              "................................................", //
              "................................................", //
              "................................................", //
              "................................................", // y 15
              "###############.###############################.", // y 16: the corridor, a door far east
              "###############.##..............................", //
              "###############.##..............................", //
              "###############.##..............................", //
              "###############..#..............................", // y 20: the strip, x 16
              "###############,.#..............................", // y 21: the corridor's dear tile
              "###############..#..............................", //
              "###############..#..............................", //
              "###############..#..............................", // y 24: the occupant on the strip
              "###############.................................", //
              "###############.................................", //
              "###############.................................", //
              "###############.................................", //
              "###############.................................", //
              "###############.................................", //
              "###############.................................", // y 31
          });
    SetField(16, 24, 0, 3);
    Rebuild();
    ASSERT_EQ(At(16, 21), At(20, 28)) << "the strip belongs to the region east of it";
    const STile goal{34, 28};
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "plan kept" : "plans anew");
        const STile end = WalkWithoutComingBack({8, 4}, goal, kept, [](STile at) {
            EXPECT_NE(Path::LayerField(at.x, at.y, 0), 3u) << "over the occupant at " << at.x << "," << at.y;
        });
        EXPECT_EQ(end, goal);
    }
}

// A ring of four-tile corridors round a wall, one region a sector. Two plans kept for
// neighbouring goals, the west and the south-west corners, both lead through the east and
// north-east regions, the other way round: from the east only the first has enough regions left
// to the south-west, from the north-east only the second. A mover on its own that takes the
// first from the east and the second from the north-east would go back and forth for ever, with
// no search to age the plans out.
TEST_F(PathTest, KeptPlansForNeighbouringGoalsNeverLeadAMoverBack)
{
    Fill({0, 0, 64, 64}, 15);
    Fill({0, 0, 48, 48}, 0);
    Fill({4, 4, 44, 44}, 15);
    // Dear between the west and the south-west, cheap between the east and the north-east: the
    // way from the east to the west goes north, the one from the north-east to the south-west
    // goes south.
    Fill({0, 24, 4, 44}, 1);
    Fill({44, 10, 48, 25}, 2);
    Rebuild();
    const STile east{45, 24}, northEast{40, 2}, west{2, 24}, southWest{2, 46};
    auto plan = [&](STile from, STile goal) {
        CPathRegionArray path;
        BuildRoute(from.x, from.y, 0, goal.x, goal.y, 0, 0, kLandCosts, kStandardOccupancyCosts, path);
        return std::vector<CPathRegion*>(path.begin(), path.end());
    };
    ASSERT_EQ(plan(east, west), (std::vector{At(east.x, east.y), At(northEast.x, northEast.y), At(24, 2), At(2, 2),
                                             At(west.x, west.y)}));
    ASSERT_EQ(plan(northEast, southWest), (std::vector{At(northEast.x, northEast.y), At(east.x, east.y), At(45, 40),
                                                       At(24, 45), At(southWest.x, southWest.y)}));
    // Walks with a new plan at every call, like a unit on its own.
    EXPECT_EQ(WalkWithoutComingBack(east, southWest, false, [](STile) {}), southWest);
}

TEST(RouteWords, LineRoutes)
{
    std::memset(&Planes(), 0, sizeof(SWorldPlanes));
    Planes().smoothedSurface[TileIndex(102, 100)] = 0xF000; // blocked third tile east of 99
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
        int count;
        bool final;
        int firstMove;
    };
    const Case cases[] = {
        {"25 tiles away", 10, 10, 35, 10, 19, false, Path::kEast},
        {"5 tiles away", 10, 10, 10, 5, 5, true, Path::kNorth},
        {"blocked third tile", 99, 100, 110, 100, 2, true, Path::kEast},
        {"start is goal", 10, 10, 10, 10, 0, true, -1},
        {"equal differences step along y", 10, 10, 13, 7, 3, true, Path::kNorthEast},
        {"shallow line", 10, 10, 4, 12, 6, true, Path::kWest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SRouteWord r = MakeLineRoute(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(r.Count(), c.count);
        EXPECT_EQ(r.IsFinal(), c.final);
        if (c.firstMove >= 0) {
            EXPECT_EQ(r.Move(0), c.firstMove);
        }
    }
    // The shallow line ends on its goal: 6 steps west, 2 south spread over them.
    STile at{10, 10};
    const SRouteWord shallow = MakeLineRoute(10, 10, 4, 12);
    for (int k = 0; k < shallow.Count(); ++k) {
        at.x += Path::kDirX[shallow.Move(k)];
        at.y += Path::kDirY[shallow.Move(k)];
    }
    EXPECT_EQ(at, (STile{4, 12}));
}

TEST(RouteWords, Append)
{
    auto moves = [](int n, int dir, bool final) {
        SRouteWord r;
        for (int i = 0; i < n; ++i)
            r.Push(dir);
        if (final)
            r.value |= SRouteWord::kFinal;
        return r;
    };
    struct Case {
        const char* name;
        SRouteWord a, b;
        int count;
        bool final;
    };
    const Case cases[] = {
        {"4 + 3, first final", moves(4, 1, true), moves(3, 2, false), 7, true},
        {"4 + 3, second final only", moves(4, 1, false), moves(3, 2, true), 7, false},
        {"first without moves gives the second", SRouteWord{SRouteWord::kFinal}, moves(3, 2, false), 3, false},
        {"second empty gives the first", SRouteWord{}, SRouteWord{}, 0, false},
        {"moves past 19 are left off", moves(15, 1, false), moves(10, 2, false), 19, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SRouteWord r = AppendRoute(c.a, c.b);
        EXPECT_EQ(r.Count(), c.count);
        EXPECT_EQ(r.IsFinal(), c.final);
    }
    const SRouteWord joined = AppendRoute(moves(4, 1, true), moves(3, 2, false));
    EXPECT_EQ(joined.Move(3), 1);
    EXPECT_EQ(joined.Move(4), 2);
    EXPECT_EQ(joined.Move(6), 2);
}

int g_cleared = 0;

TEST(UnitStamp, WrapClearsUnitsAndRestartsAtOne)
{
    ResetUnitStamp();
    g_cleared = 0;
    SetUnitStampClearer([] { ++g_cleared; });
    EXPECT_EQ(NextUnitStamp(), 2);
    uint16_t last = 2;
    while (last != 0xFFFE)
        last = NextUnitStamp();
    EXPECT_EQ(g_cleared, 0);
    EXPECT_EQ(NextUnitStamp(), 1);
    EXPECT_EQ(g_cleared, 1);
    EXPECT_EQ(NextUnitStamp(), 3);
    while (last != 0xFFFF)
        last = NextUnitStamp();
    EXPECT_EQ(NextUnitStamp(), 1) << "an odd counter wraps at 0xffff";
    EXPECT_EQ(g_cleared, 2);
    SetUnitStampClearer(nullptr);
    ResetUnitStamp();
}

class HeightRoute : public PathTest {
protected:
    void SetUp() override
    {
        PathTest::SetUp();
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                Planes().smoothedSurface[TileIndex(x, y)] = 0x1000; // class 1
    }
    static void SetSurface(int x, int y, int cls)
    {
        Planes().smoothedSurface[TileIndex(x, y)] = static_cast<uint16_t>(cls << 12);
    }
};

TEST_F(HeightRoute, Costs)
{
    struct Case {
        const char* name;
        std::function<void()> build;
        int cost;
    };
    const Case cases[] = {
        {"flat, 8 tiles", [] {}, 8},
        {"an occupied column on the way",
         [] {
             for (int y = 0; y < 64; ++y)
                 SetField(14, y, 0, 1);
         },
         7 + 1 + 64},
        {"up onto a plateau two classes higher",
         [] {
             for (int y = 0; y < 64; ++y) {
                 SetSurface(10, y, 3);
                 SetSurface(11, y, 3);
             }
         },
         6 + (3 + 3 * 1) + 3},
        {"down from a plateau four classes higher",
         [] {
             for (int y = 0; y < 64; ++y)
                 for (int x = 17; x < 64; ++x)
                     SetSurface(x, y, 5);
         },
         5 + (1 + (5 - 1 - 1) * 5 * 4) + 6},
        {"walled in",
         [] {
             for (int d = 0; d < 8; ++d)
                 SetSurface(18 + Path::kDirX[d], 10 + Path::kDirY[d], 15);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.build();
        EXPECT_EQ(SearchTilesByHeight(10, 10, 18, 10), c.cost);
    }
}

TEST_F(HeightRoute, TraceFollowsTheSearchAroundAWall)
{
    for (int y = 0; y < 20; ++y)
        SetSurface(30, y, 15);
    STile at{25, 5};
    const STile goal{35, 5};
    SRouteWord route;
    for (int calls = 0; calls < 10 && !(at == goal); ++calls) {
        ASSERT_GT(SearchTilesByHeight(at.x, at.y, goal.x, goal.y), 0);
        route = TraceHeightRoute(at.x, at.y);
        ASSERT_GT(route.Count(), 0);
        for (int k = 0; k < route.Count(); ++k) {
            at.x += Path::kDirX[route.Move(k)];
            at.y += Path::kDirY[route.Move(k)];
            EXPECT_NE(Planes().smoothedSurface[TileIndex(at.x, at.y)] >> 12, 15);
        }
    }
    EXPECT_EQ(at, goal);
    EXPECT_TRUE(route.IsFinal());
    // Outside the current world nothing is entered.
    EXPECT_EQ(SearchTilesByHeight(10, 10, 100, 10), 0);
}

} // namespace
} // namespace pathtest
