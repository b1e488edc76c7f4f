#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/sight/sight_table.h"
#include "tests/objects/sight/sight_fakes.h"

using namespace sighttest;

namespace {

// The explored cells of the surface plane for a player bit, as "x,y" texts.
std::vector<std::string> Explored(uint16_t bit, int layer = 0)
{
    std::vector<std::string> cells;
    for (int cy = 0; cy < kFogGridSize; ++cy)
        for (int cx = 0; cx < kFogGridSize; ++cx)
            if (!(GetFogWord(layer, cx, cy) & bit))
                cells.push_back(std::to_string(cx) + "," + std::to_string(cy));
    return cells;
}

// Width of each non-empty row of a radius, top to bottom.
std::vector<int> RowWidths(int radius)
{
    std::vector<int> widths;
    for (int dy = -32; dy <= 32; ++dy) {
        const SSightSpan span = GetSightSpan(radius, dy);
        if (span.right >= span.left)
            widths.push_back(span.right - span.left + 1);
    }
    return widths;
}

} // namespace

TEST(SightCircleTest, RowsOfSmallAndClampedRadii)
{
    EXPECT_EQ(RowWidths(0), (std::vector<int>{1}));
    EXPECT_EQ(RowWidths(1), (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(RowWidths(2), (std::vector<int>{1, 3, 5, 3, 1}));
    EXPECT_EQ(RowWidths(3), (std::vector<int>{1, 5, 5, 7, 5, 5, 1}));
    // Ranges past the table read its last radius, and negative ones its first.
    EXPECT_EQ(RowWidths(40), RowWidths(31));
    EXPECT_EQ(RowWidths(-3), RowWidths(0));
    EXPECT_EQ(RowWidths(31).size(), 63u);
    const SSightSpan outside = GetSightSpan(31, 33);
    EXPECT_GT(outside.left, outside.right);
}

TEST(SightPassTest, ExploresTheDiscOfItsRangeForTheSide)
{
    struct Case {
        int range;
        uint32_t tick;
        bool weathered;
        size_t cells;
    };
    const Case cases[] = {
        {1, SightFixture::kNoon, false, 9},      {2, SightFixture::kNoon, false, 13},
        {1, SightFixture::kMidnight, false, 9},  // at night a range of 1 stays 1
        {3, SightFixture::kMidnight, false, 13}, // night: one cell less
        {3, SightFixture::kMidnight, true, 9},   // night and weather: two less
        {2, SightFixture::kNoon, true, 9},
    };
    for (const Case& c : cases) {
        SightFixture f;
        f.objectWorld.tick = c.tick;
        if (c.weathered)
            f.world.weathered.insert(8 * 64 + 8);
        TestActive& viewer = f.Make(&f.red, 33, 33); // cell (8, 8)
        viewer.sight = c.range;
        viewer.UpdateSight();
        SCOPED_TRACE("range " + std::to_string(c.range));
        EXPECT_EQ(Explored(0x0001).size(), c.cells);
        // Shared sight: the ally's bit is explored too, the enemy's is not.
        EXPECT_EQ(Explored(0x0004).size(), c.cells);
        EXPECT_TRUE(Explored(0x0002).empty());
    }
}

TEST(SightPassTest, RangesBeyondTheTableAreClampedAndClippedToTheWorld)
{
    SightFixture f;
    f.world.cells = {0, 0, 64, 64};
    TestActive& viewer = f.Make(&f.red, 128, 128); // cell (32, 32)
    viewer.sight = 45;
    viewer.UpdateSight();
    size_t disc = 0;
    for (int dy = -31; dy <= 31; ++dy)
        disc += size_t(RowWidths(31)[size_t(dy + 31)]);
    EXPECT_EQ(Explored(0x0001).size(), disc);
    EXPECT_EQ(viewer.GetSightRadius(), 31);

    // Near the world's corner nothing outside the rectangle is touched.
    SightFixture g;
    TestActive& corner = g.Make(&g.red, 1, 1);
    corner.sight = 3;
    corner.UpdateSight();
    for (const std::string& cell : Explored(0x0001)) {
        EXPECT_EQ(cell.find('-'), std::string::npos) << cell;
    }
    EXPECT_EQ(Explored(0x0001).size(), 11u); // the quarter disc: rows of 4, 3, 3 and 1 cells
}

TEST(SightPassTest, RefreshesOnlyCellsNewlyExploredByTheLocalPlayer)
{
    SightFixture f;
    f.players.localBit = 0x0004; // the ally at this computer shares red's sight
    TestActive& viewer = f.Make(&f.red, 33, 33);
    viewer.sight = 1;
    viewer.UpdateSight();
    EXPECT_EQ(f.players.refreshes.size(), 9u);
    EXPECT_EQ(f.players.refreshes.front(), "7,7,0");
    f.players.refreshes.clear();
    viewer.UpdateSight();
    EXPECT_TRUE(f.players.refreshes.empty());

    SightFixture g;
    g.players.localBit = 0x0002;
    TestActive& other = g.Make(&g.red, 33, 33);
    other.sight = 1;
    other.UpdateSight();
    EXPECT_TRUE(g.players.refreshes.empty());
}

TEST(SightPassTest, MarksEnemiesInSightAndAnnouncesNewOnes)
{
    SightFixture f;
    TestActive& viewer = f.Make(&f.red, 33, 33);
    viewer.sight = 3;
    TestActive& enemy = f.Put(&f.blue, 37, 33);
    TestActive& building = f.Put(&f.blue, 33, 37);
    building.classId = ClassId::Building;
    TestActive& farAway = f.Put(&f.blue, 33, 60);
    viewer.UpdateSight();
    EXPECT_EQ(enemy.GetVisibility(), 0x0005);
    EXPECT_EQ(building.GetVisibility(), 0x0005);
    EXPECT_EQ(farAway.GetVisibility(), 0);
    // Only the unit is announced, at its position; buildings are not.
    EXPECT_EQ(f.players.talk, (std::vector<std::string>{"voice 4 at 9600,8576"}));

    // Seen in the previous pass: no second announcement.
    f.players.talk.clear();
    enemy.BeginSightPass(0);
    viewer.UpdateSight();
    EXPECT_TRUE(f.players.talk.empty());
    EXPECT_EQ(enemy.GetVisibility(), 0x0007);
}

TEST(SightPassTest, NoAnnouncementForPlayersThatAreNotEnemies)
{
    SightFixture f;
    FakeWorldPlayer neutral{3, 0x0008, 0, 0, 0, 0, 0};
    TestActive& viewer = f.Make(&f.red, 33, 33);
    viewer.sight = 2;
    TestActive& other = f.Put(&neutral, 35, 33);
    viewer.UpdateSight();
    EXPECT_EQ(other.GetVisibility(), 0x0005); // seen all the same
    EXPECT_TRUE(f.players.talk.empty());
}

TEST(SightPassTest, HillsBlockTheLineOfSight)
{
    SightFixture f;
    TestActive& viewer = f.Make(&f.red, 33, 33);
    viewer.sight = 5;
    TestActive& behindHill = f.Put(&f.blue, 45, 33);
    for (int y = 0; y < 256; ++y)
        f.world.ground[size_t(y * 256 + 40)] = 500;
    viewer.UpdateSight();
    EXPECT_EQ(behindHill.GetVisibility(), 0);

    f.world.ground.assign(f.world.ground.size(), 0);
    viewer.UpdateSight();
    EXPECT_EQ(behindHill.GetVisibility(), 0x0005);
}

TEST(LineOfSightTest, SamplesTheGroundBetweenButNeverTheEnds)
{
    SightFixture f;
    auto& ground = f.world.ground;
    for (int y = 0; y < 256; ++y) {
        ground[size_t(y * 256 + 12)] = 300; // a ridge at column 12
        ground[size_t(y * 256 + 20)] = 300; // and one at column 20
    }
    struct Case {
        int x0, h0, x1, h1;
        int visible;
    };
    const Case cases[] = {
        {10 * 256, 100, 14 * 256, 100, 0},         // the ridge rises above the line
        {10 * 256, 400, 14 * 256, 400, 1},         // looking over it
        {10 * 256, 100, 14 * 256, 600, 1},         // up to a high target: the line clears the ridge
        {19 * 256 + 200, 0, 20 * 256 + 200, 0, 1}, // one step away: nothing is sampled
        {20 * 256, 0, 20 * 256, 0, 1},             // the same point
        {14 * 256, 100, 10 * 256, 100, 0},         // both directions alike
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CActive::HasLineOfSight(c.x0, 5 * 256, c.h0, c.x1, 5 * 256, c.h1), c.visible)
            << c.x0 << " -> " << c.x1 << " at " << c.h0 << "/" << c.h1;
    }
}

TEST(LineOfSightTest, TunnelLinesNeedATunnelOnEveryTileBetween)
{
    SightFixture f;
    for (int x = 10; x <= 20; ++x)
        f.world.tileWords[size_t(5 * 256 + x)] = kTileWordTunnel;
    EXPECT_EQ(CActive::HasTunnelLine(10 * 256 + 128, 5 * 256 + 128, 20 * 256 + 128, 5 * 256 + 128), 1);
    f.world.tileWords[size_t(5 * 256 + 15)] = 0;
    EXPECT_EQ(CActive::HasTunnelLine(10 * 256 + 128, 5 * 256 + 128, 20 * 256 + 128, 5 * 256 + 128), 0);
    // A neighbour tile: nothing lies between.
    EXPECT_EQ(CActive::HasTunnelLine(14 * 256 + 128, 5 * 256 + 128, 15 * 256 + 128, 5 * 256 + 128), 1);
}

TEST(SightPassTest, NeverLitEnemiesAreSeenFromOneCellUnlessMarked)
{
    for (const bool night : {false, true}) {
        SightFixture f;
        f.objectWorld.tick = night ? SightFixture::kMidnight : SightFixture::kNoon;
        TestActive& viewer = f.Make(&f.red, 33, 33);
        viewer.sight = 6;
        TestActive& twoCells = f.Put(&f.blue, 41, 33);
        TestActive& marked = f.Put(&f.blue, 33, 41);
        TestActive& close = f.Put(&f.blue, 36, 33);
        for (TestActive* o : {&twoCells, &marked, &close})
            o->SetFlagBits(ObjectFlag::NeverLit);
        marked.MarkMask(0x0004); // the ally marked it
        viewer.UpdateSight();
        SCOPED_TRACE(night ? "night" : "day");
        EXPECT_EQ(twoCells.GetVisibility(), 0);
        EXPECT_EQ(marked.GetVisibility(), 0x0005);
        EXPECT_EQ(close.GetVisibility(), 0x0005);
    }
}

TEST(SightPassTest, AtNightUnitsWithLightsKeptOffAreSeenFromHalfTheRange)
{
    SightFixture f;
    f.objectWorld.tick = SightFixture::kMidnight;
    TestActive& viewer = f.Make(&f.red, 33, 33);
    viewer.sight = 7; // 6 at night: seen within 3 cells
    // Half the range is 3 cells, 3072 in 1/256 tile.
    TestActive& lit = f.Put(&f.blue, 47, 33);        // 3584 away, lights following the night
    TestActive& dark = f.Put(&f.blue, 33, 47);       // 3584 away, lights kept off
    TestActive& darkMarked = f.Put(&f.blue, 33, 19); // 3584 away, lights off, marked by the side
    TestActive& darkNear = f.Put(&f.blue, 41, 39);   // 2048 + 1536 / 2 = 2816 away, lights off
    for (TestActive* o : {&dark, &darkMarked, &darkNear})
        o->SetLightsMode(0);
    darkMarked.MarkMask(0x0001);
    viewer.UpdateSight();
    EXPECT_EQ(lit.GetVisibility(), 0x0005);
    EXPECT_EQ(dark.GetVisibility(), 0);
    EXPECT_EQ(darkMarked.GetVisibility(), 0x0005);
    EXPECT_EQ(darkNear.GetVisibility(), 0x0005);
    // By day the lights make no difference.
    f.objectWorld.tick = SightFixture::kNoon;
    viewer.UpdateSight();
    EXPECT_EQ(dark.GetVisibility(), 0x0005);
}
