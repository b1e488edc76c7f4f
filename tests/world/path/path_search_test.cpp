#include "tests/world/path/path_fixture.h"

#include "world/path/path_debug.h"
#include "world/path/path_scratch.h"
#include "world/path/unit_route.h"

#include <algorithm>
#include <cstdlib>

namespace pathtest {
namespace {

// The region a plan from ends' start tile goes to after s, for a plan that crosses three regions
// (nullptr, with a failure, for any other plan).
CPathRegion* SecondRegionOfPlan(CPathRegion* s, CPathRegion* g, const SPlanEnds& ends)
{
    if (SearchRegions(s, g, kStandardOccupancyCosts, &ends) == 0) {
        ADD_FAILURE() << "no plan";
        return nullptr;
    }
    CPathRegionArray path;
    uint32_t bits = 0;
    TraceRegionPath(s, g, path, bits);
    EXPECT_EQ(path.GetCount(), 3);
    return path.GetCount() == 3 ? path[1] : nullptr;
}

TEST_F(WalledBand, QueryPathCases)
{
    struct Case {
        const char* name;
        int x, y, gx, gy, gl, movementClass;
        int result;
        std::vector<std::pair<int, int>> regions; // a tile of each region of the path
    };
    const Case cases[] = {
        {"same tile", 2, 8, 2, 8, 0, 0, 0, {}},
        {"same region", 2, 8, 12, 3, 0, 0, 1, {{2, 8}}},
        {"next sector", 2, 8, 18, 3, 0, 0, 2, {{2, 8}, {18, 3}}},
        {"start without region", 20, 8, 2, 8, 0, 0, -1, {}},
        {"goal beyond the wall, nothing near reached", 2, 8, 30, 8, 0, 0, -1, {}},
        {"goal on the wall: the reached region next to it", 2, 8, 20, 8, 0, 0, 2, {{2, 8}, {19, 8}}},
        {"class 1 uses its own plane", 2, 8, 18, 3, 0, 1, 2, {{2, 8}, {18, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPathRegionArray path;
        path.Add(At(2, 8)); // QueryPath with the same tile clears what the caller held
        if (c.result != 0)
            path.RemoveAll();
        EXPECT_EQ(QueryPath(c.x, c.y, 0, c.gx, c.gy, c.gl, c.movementClass, path), c.result);
        if (c.result <= 0) {
            EXPECT_EQ(path.GetCount(), 0);
            continue;
        }
        ASSERT_EQ(path.GetCount(), static_cast<int>(c.regions.size()));
        for (int k = 0; k < path.GetCount(); ++k)
            EXPECT_EQ(path[k], At(c.regions[k].first, c.regions[k].second, 0, c.movementClass & 1));
    }
}

TEST_F(WalledBand, SearchReachesOnlyWhatIsLinked)
{
    CPathRegion* a = At(2, 8);
    CPathRegion* b = At(18, 8);
    CPathRegion* beyond = At(30, 8);
    ASSERT_TRUE(a && b && beyond);
    EXPECT_EQ(SearchRegions(a, beyond), 0);
    EXPECT_TRUE(WasReached(a));
    EXPECT_TRUE(WasReached(b)) << "a search that misses its goal visits all it can reach";
    EXPECT_FALSE(WasReached(beyond));
    EXPECT_EQ(SearchRegions(a, nullptr), 0);
    EXPECT_EQ(SearchRegions(nullptr, a), 0);
    EXPECT_GT(SearchRegions(a, b), 0);
    EXPECT_EQ(a->searchCost, 0);
}

TEST_F(WalledBand, GenerationWrapClearsEveryRegion)
{
    CPathRegion* a = At(2, 8);
    CPathRegion* beyond = At(30, 8);
    SearchRegions(beyond, nullptr);
    const uint16_t old = PathSearchGeneration();
    EXPECT_EQ(beyond->searchGeneration, old);
    while (PathSearchGeneration() != 0xFFFF)
        SearchRegions(a, nullptr);
    EXPECT_EQ(a->searchGeneration, 0xFFFF);
    EXPECT_EQ(SearchRegions(a, At(18, 8)) != 0, true);
    EXPECT_EQ(PathSearchGeneration(), 1);
    EXPECT_EQ(a->searchGeneration, 1);
    EXPECT_EQ(beyond->searchGeneration, 0) << "an old generation must not read as reached again";
    EXPECT_FALSE(WasReached(beyond));
}

TEST_F(PathTest, RegionSearchPrefersCheaperLinks)
{
    // Two corridors from the left column to the right one: along the top over class 2 (step 3)
    // and along the bottom over class 6 (step 5).
    Fill({0, 0, 64, 64}, 15);
    Fill({0, 0, 48, 4}, 2);
    Fill({0, 12, 48, 16}, 6);
    Fill({0, 0, 4, 16}, 2);
    Fill({44, 0, 48, 16}, 2);
    Rebuild();
    CPathRegion* s = At(1, 14);
    CPathRegion* g = At(46, 14);
    ASSERT_EQ(s, At(1, 1));
    const uint16_t cost = SearchRegions(s, g);
    ASSERT_GT(cost, 0);
    CPathRegionArray path;
    uint32_t bits = 0;
    TraceRegionPath(s, g, path, bits);
    ASSERT_EQ(path.GetCount(), 3);
    EXPECT_EQ(path[1], At(20, 1)) << "the cheap corridor";
    EXPECT_EQ(PathCost(path), cost);
    EXPECT_EQ(bits, 0u);
}

// A region bent round a wall, its representative tile in the right arm: from the left arm the
// way out to the left is the short one, from the representative tile the way out to the right.
// A plan from a tile whose way to the representative tile winds prices the links from that tile.
TEST_F(PathTest, PlansFromATileOfAWindingRegionLeaveItTheWayNearestTheTile)
{
    Fill({0, 0, 64, 64}, 15);
    Fill({0, 0, 48, 32}, 0);
    Fill({16, 16, 32, 17}, 15); // the bent region has no way straight up
    Fill({23, 17, 24, 30}, 15); // the wall between its arms
    Rebuild();
    CPathRegion* s = At(18, 20);
    ASSERT_EQ(s, At(28, 20)) << "one region round the wall";
    ASSERT_EQ(s->x, 24);
    CPathRegion* g = At(24, 8);
    struct Case {
        const char* name;
        int x, y;
        int firstX, firstY; // a tile of the region the plan goes to first
    };
    const Case cases[] = {
        {"from the left arm: out to the left", 18, 20, 8, 24},
        {"from the representative tile: out to the right", 24, 24, 40, 24},
        {"from the right arm near it: out to the right", 27, 21, 40, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SecondRegionOfPlan(s, g, {c.x, c.y, g->x, g->y}), At(c.firstX, c.firstY));
    }
}

// Two ways down through a wall from an open sector: by a gap under the sector on its west, or
// by one under the sector itself, near its east side. From the sector's middle the way by the
// gap under it is the shorter; from a tile on its west edge, the way west and down. A first plan
// towards a goal prices the ways out of its start region from the start tile; a later one (a
// mover going on along a kept plan) from the representative tile.
TEST_F(PathTest, FirstPlansLeaveTheStartRegionByTheBorderNearTheStartTile)
{
    Fill({0, 0, 64, 64}, 0);
    Fill({0, 32, 64, 33}, 15); // the wall
    Fill({2, 32, 3, 33}, 0);   // the gap under the sector west
    Fill({28, 32, 29, 33}, 0); // the gap under the start sector
    Rebuild();
    CPathRegion* s = At(17, 24);
    CPathRegion* g = At(10, 44);
    ASSERT_EQ(s->x, 24);
    ASSERT_EQ(s->y, 24);
    struct Case {
        const char* name;
        int x, y;
        bool firstPlan;
        int firstX, firstY; // a tile of the region the plan goes to first
    };
    const Case cases[] = {
        {"first plan from the west edge: west", 17, 24, true, 8, 24},
        {"later plan from the west edge: down", 17, 24, false, 24, 40},
        {"first plan from the middle: down", 24, 24, true, 24, 40},
    };
    auto plan = [&](const char* edges) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << edges);
            EXPECT_EQ(SecondRegionOfPlan(s, g, {c.x, c.y, 10, 44, c.firstPlan}), At(c.firstX, c.firstY));
        }
    };
    plan("every edge open");
    // An edge closed inside the start region, off the ways: the moves counted inside it go round.
    SetMove(20, 20, 0, 0, false);
    Rebuild();
    s = At(17, 24);
    g = At(10, 44);
    plan("an edge closed inside the start region");
    // A mover's first route there: no plan to the goal is kept yet.
    uint16_t costs[16] = {4, 5, 3, 3, 3, 3, 5, 5};
    CPathRegionArray path;
    const SRouteWord route = BuildRoute(17, 24, 0, 10, 44, 0, 0, costs, kStandardOccupancyCosts, path);
    ASSERT_GT(route.Count(), 0);
    EXPECT_LT(Path::kDirX[route.Move(0)], 0) << "the route sets off west";
}

// The same ways down, turned so that the start tile lies near each border of its sector in turn
// (the wall across or down the map, the near gap beyond that border, the far gap beyond the side
// opposite the start tile): a first plan leaves by the near border whichever it is, and a later
// plan, or one from the middle, by the gap beyond the far side.
TEST_F(PathTest, FirstPlansLeaveTheStartRegionByWhicheverBorderIsNearTheStartTile)
{
    struct Case {
        const char* name;
        STileRect wall, nearGap, farGap;
        int x, y;           // the start tile, seven moves from the representative tile
        int gx, gy;         // the goal, beyond the wall
        int nearX, nearY;   // a tile of the region beyond the near border
        int underX, underY; // a tile of the region beyond the gap the other way
    };
    const Case cases[] = {
        {"west", {0, 32, 64, 33}, {2, 32, 3, 33}, {28, 32, 29, 33}, 17, 24, 10, 44, 8, 24, 24, 40},
        {"east", {0, 32, 64, 33}, {61, 32, 62, 33}, {35, 32, 36, 33}, 47, 24, 53, 44, 55, 24, 39, 40},
        {"north", {32, 0, 33, 64}, {32, 2, 33, 3}, {32, 28, 33, 29}, 24, 17, 44, 10, 24, 8, 40, 24},
        {"south", {32, 0, 33, 64}, {32, 61, 33, 62}, {32, 35, 33, 36}, 24, 47, 44, 53, 24, 55, 40, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fill({0, 0, 64, 64}, 0);
        Fill(c.wall, 15);
        Fill(c.nearGap, 0);
        Fill(c.farGap, 0);
        Rebuild();
        CPathRegion* s = At(c.x, c.y);
        CPathRegion* g = At(c.gx, c.gy);
        ASSERT_EQ(std::max(std::abs(c.x - s->x), std::abs(c.y - s->y)), 7);
        EXPECT_EQ(SecondRegionOfPlan(s, g, {c.x, c.y, c.gx, c.gy, true}), At(c.nearX, c.nearY)) << "first plan";
        EXPECT_EQ(SecondRegionOfPlan(s, g, {c.x, c.y, c.gx, c.gy, false}), At(c.underX, c.underY)) << "later plan";
        EXPECT_EQ(SecondRegionOfPlan(s, g, {s->x, s->y, c.gx, c.gy, true}), At(c.underX, c.underY))
            << "first plan from the middle";
    }
}

// A corridor straight across a sector, with a dead end from it that winds down and round to the
// sector's middle: the ways through the region never go near its middle. The way round through
// the band above costs a little more than the corridor. Priced between tiles at the middle, the
// corridor would pay for the dead end there and back, and the plan would go round.
TEST_F(PathTest, PlansGoThroughARegionWhoseMiddleLiesOffItsWays)
{
    Fill({0, 0, 64, 64}, 15);
    Fill({0, 17, 48, 18}, 0);  // the corridor
    Fill({17, 18, 18, 31}, 0); // the dead end: down,
    Fill({17, 30, 25, 31}, 0); // along
    Fill({24, 24, 25, 30}, 0); // and up to the middle
    Fill({0, 12, 48, 16}, 0);  // the band above
    Fill({2, 16, 3, 17}, 0);   // and its ways down to the corridor near both ends
    Fill({45, 16, 46, 17}, 0);
    Rebuild();
    CPathRegion* s = At(2, 17);
    CPathRegion* corridor = At(20, 17);
    CPathRegion* g = At(45, 17);
    ASSERT_EQ(corridor, At(24, 24)) << "the dead end is part of the corridor's region";
    EXPECT_EQ(SecondRegionOfPlan(s, g, {2, 17, 45, 17}), corridor);
}

TEST_F(WalledBand, TileInfoForTheOverlay)
{
    Word(30, 8) = TileWord::WithOccupant(Word(30, 8), 1, 3);
    Path::Label(30, 8) = 0x1234;
    struct Case {
        int type, x, y, layer, value;
    };
    const Case cases[] = {
        {0, 20, 8, 0, 15}, {0, 30, 8, 1, 15}, {1, 2, 8, 0, 1},  {2, 2, 8, 0, 2}, {1, 30, 8, 0, 2},  {3, 2, 8, 0, 0},
        {3, 2, 8, 1, 0},   {4, 30, 8, 1, 3},  {6, 30, 8, 0, 4}, {9, 2, 8, 0, 0}, {0, 300, 8, 0, 0}, {0, 2, 8, 2, 0},
    };
    for (const Case& c : cases) {
        PathInfoType() = c.type;
        EXPECT_EQ(QueryTileInfo(c.x, c.y, c.layer), c.value) << "type " << c.type << " at " << c.x << "," << c.y;
    }
    PathInfoType() = 0;

    world->rect = {16, 16, 32, 32};
    Path::Label(15, 16) = 0xABCD;
    FillLabelGridRandom();
    EXPECT_EQ(Path::Label(15, 16), 0xABCD) << "outside the world's rectangle";
    bool varied = false;
    for (int x = 16; x < 32; ++x) {
        EXPECT_LE(Path::Label(x, 20), 32767);
        varied |= Path::Label(x, 20) != Path::Label(16, 20);
    }
    EXPECT_TRUE(varied);
}

TEST_F(WalledBand, WorldResetDropsTheGraph)
{
    TRefPtr<CPathRegion> held(At(2, 8));
    world->Uninitialise();
    EXPECT_FALSE(held->IsValid());
    EXPECT_EQ(held->LinkCount(), 0);
    EXPECT_EQ(PathSector(0, 0, 0).GetCount(), 0);
    EXPECT_EQ(At(2, 8), nullptr);
}

} // namespace
} // namespace pathtest
