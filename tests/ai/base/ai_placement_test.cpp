// The placement search tries tiles breadth-first from the wished tile inside the world's
// rectangle less its margin, in a fixed neighbour order, each tile once; the heading of a step
// comes from the arctangent table and turns into one of four building directions.
#include "tests/ai/ai_fixture.h"

#include "ai/base/ai_placement.h"
#include "units/movement/directions.h"
#include "units/unit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace aitest;

// An object that stands placed only on the tiles it is told, and remembers every tile tried.
class CPlaceProbe : public CGameObject {
public:
    int SetCellPosition(int x, int y, int layer, int, int) override
    {
        tried.emplace_back(x, y);
        layers.insert(layer);
        if (fits.count({x, y}) != 0)
            SetFlagBits(ObjectFlag::Placed);
        return 1;
    }
    std::set<std::pair<int, int>> fits;
    std::vector<std::pair<int, int>> tried;
    std::set<int> layers;
};

// The world of the fixture: 64 x 64 tiles at (0, 0) with a margin of 16, so the search keeps to
// tiles 16..47.
TEST_F(AITest, AWishedTileThatFitsIsTakenWithoutTryingANeighbour)
{
    CPlaceProbe probe;
    probe.fits = {{20, 20}, {21, 20}};
    int x = -1, y = -1;
    EXPECT_EQ(FindPlaceInRect(world, &probe, 1, 20, 20, &x, &y), 1);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(20, 20));
    EXPECT_EQ(probe.tried.size(), 1u);
    EXPECT_EQ(probe.layers, std::set<int>{1});
}

TEST_F(AITest, NeighboursAreTriedEastWestSouthNorthThenTheDiagonals)
{
    CPlaceProbe probe;
    int x = -1, y = -1;
    EXPECT_EQ(FindPlaceInRect(world, &probe, 0, 30, 30, &x, &y), 0);
    const std::vector<std::pair<int, int>> first = {{30, 30}, {31, 30}, {29, 30}, {30, 31}, {30, 29},
                                                    {31, 31}, {29, 31}, {31, 29}, {29, 29}};
    ASSERT_GE(probe.tried.size(), first.size());
    const std::vector<std::pair<int, int>> nine(probe.tried.begin(), probe.tried.begin() + 9);
    EXPECT_EQ(nine, first);
    EXPECT_EQ(x, -1) << "a failed search leaves the outs untouched";

    // Among tiles of one ring, those queued earlier come first: the second ring starts east of
    // the east neighbour.
    EXPECT_EQ(probe.tried[9], std::make_pair(32, 30));
}

TEST_F(AITest, AFullyBlockedRectangleIsWalkedOnceAndTheSearchFails)
{
    CPlaceProbe probe;
    int x = 0, y = 0;
    EXPECT_EQ(FindPlaceInRect(world, &probe, 0, 16, 47, &x, &y), 0);
    // Tiles 16..47 on both axes (the right and bottom edges less the margin are exclusive), each
    // once, and the start a second time as a neighbour of a neighbour.
    std::set<std::pair<int, int>> distinct(probe.tried.begin(), probe.tried.end());
    EXPECT_EQ(distinct.size(), 32u * 32u);
    EXPECT_EQ(probe.tried.size(), 32u * 32u + 1);
    for (const auto& [tx, ty] : distinct) {
        EXPECT_GE(tx, 16);
        EXPECT_LE(tx, 47);
        EXPECT_GE(ty, 16);
        EXPECT_LE(ty, 47);
    }
}

TEST_F(AITest, AWishedTileOutsideTheBoundsIsTriedFirstAndTheSearchTurnsInward)
{
    CPlaceProbe probe;
    probe.fits = {{16, 16}};
    int x = 0, y = 0;
    EXPECT_EQ(FindPlaceInRect(world, &probe, 0, 5, 5, &x, &y), 1);
    EXPECT_EQ(probe.tried.front(), std::make_pair(5, 5));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(16, 16));
    for (size_t i = 1; i < probe.tried.size(); ++i) {
        EXPECT_GE(probe.tried[i].first, 5) << "only steps toward the inside are queued";
        EXPECT_GE(probe.tried[i].second, 5);
    }
}

TEST_F(AITest, AWishedTileOffTheGridFindsNothing)
{
    for (const auto& [wx, wy] : {std::pair{-1, 20}, std::pair{20, -1}, std::pair{256, 20}, std::pair{20, 300}}) {
        CPlaceProbe probe;
        probe.fits = {{20, 20}};
        int x = 7, y = 7;
        EXPECT_EQ(FindPlaceInRect(world, &probe, 0, wx, wy, &x, &y), 0);
        EXPECT_TRUE(probe.tried.empty());
        EXPECT_EQ(std::make_pair(x, y), std::make_pair(7, 7));
    }
}

TEST_F(AITest, BoundsReachingPastTheGridAreKeptOnIt)
{
    // A world at the grid's far corner with no margin: the search must not step onto tile 256.
    world->rect = STileRect{192, 192, 256, 256};
    world->margin = 0;
    CPlaceProbe probe;
    int x = 0, y = 0;
    EXPECT_EQ(FindPlaceInRect(world, &probe, 0, 255, 255, &x, &y), 0);
    for (const auto& [tx, ty] : probe.tried) {
        EXPECT_LE(tx, 255);
        EXPECT_LE(ty, 255);
    }
    const std::set<std::pair<int, int>> distinct(probe.tried.begin(), probe.tried.end());
    EXPECT_EQ(distinct.size(), 64u * 64u);
}

TEST(AIHeading, TheArcTangentTableIsTheRoundedArcTangent)
{
    EXPECT_EQ(ArcTangentEntry(0), 0);
    EXPECT_EQ(ArcTangentEntry(256), 32);
    for (int k = 0; k <= 256; ++k)
        EXPECT_EQ(ArcTangentEntry(k), int(std::lround(std::atan(k / 256.0) * 128.0 / M_PI))) << k;
}

TEST(AIHeading, StepsTurnIntoHeadingsAndDirections)
{
    struct SCase {
        int dx, dy, heading, direction;
    };
    const SCase cases[] = {
        {5, 0, 64, 1},   {-5, 0, 192, 3}, {0, -5, 0, 0},  {0, 5, 128, 2}, {3, -3, 256 + 32, 0},
        {3, 3, 96, 1},   {-3, 3, 160, 2}, {-3, -3, 224, 3}, {10, -1, 64 - 4, 1}, {1, -10, 256 + 4, 0},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(HeadingOfStep(c.dx, c.dy), c.heading) << c.dx << "," << c.dy;
        EXPECT_EQ(BuildingDirectionOfHeading(HeadingOfStep(c.dx, c.dy)), c.direction) << c.dx << "," << c.dy;
    }
    // The direction bands: 33..96 -> 1, 97..160 -> 2, 161..224 -> 3, the rest (256 and above too) 0.
    const std::pair<int, int> bands[] = {{32, 0}, {33, 1}, {96, 1}, {97, 2}, {160, 2}, {161, 3},
                                         {224, 3}, {225, 0}, {256, 0}, {288, 0}};
    for (const auto& [h, d] : bands)
        EXPECT_EQ(BuildingDirectionOfHeading(h), d) << h;
}

// The units' own direction of a heading (eight directions, exact headings) is a different function
// from the building direction above: linked into one program, the computer player's must not take
// its place, or every unit that turns plans the same turn again and never moves off.
TEST(AIHeading, TheUnitsKeepTheirOwnDirectionOfAHeading)
{
    const int headings[] = {0, 32, 64, 96, 128, 160, 192, 224};
    for (int h : headings)
        EXPECT_EQ(DirectionNearestHeading(h), DirectionOfHeading(h)) << h;
    EXPECT_NE(DirectionNearestHeading(224), BuildingDirectionOfHeading(224));
}

TEST(AIHeading, HeadingsFollowTheAngleOfTheStep)
{
    // Every step within 40 tiles gives a heading within one 256th of a turn of its true angle
    // (0 toward smaller y, clockwise), counted modulo a whole turn.
    for (int dx = -40; dx <= 40; ++dx)
        for (int dy = -40; dy <= 40; ++dy) {
            if (dx == 0 && dy == 0)
                continue;
            const double turn = std::atan2(double(dx), double(-dy)) * 128.0 / M_PI;
            const int h = HeadingOfStep(dx, dy) % 256;
            double diff = std::fabs(h - (turn < 0 ? turn + 256 : turn));
            diff = std::min(diff, 256 - diff);
            ASSERT_LE(diff, 1.0) << dx << "," << dy << " gives " << h;
        }
}

} // namespace
