// The curve point table: its fixed points, the ends of every row and the smoothness of the paths
// in all eight octants.
#include "units/movement/curve_points.h"
#include "units/movement/directions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

using CurvePoints::SPoint;

int HeadingDifference(int a, int b) { return int(int8_t(uint8_t(a - b))); }

// The heading of a move by (dx, dy): 0 towards negative y, 64 towards positive x.
int HeadingOfMove(int dx, int dy)
{
    const double turn = std::atan2(double(dx), double(-dy)) / (2 * std::numbers::pi);
    return int(std::lround(turn * 256 + 256)) % 256;
}

TEST(CurvePoints, FixedPointsOfTheRows)
{
    struct SCase {
        int row, index;
        SPoint point;
    };
    const SCase cases[] = {
        {0, 0, {0, -125, 125}}, {0, 23, {59, -92, 60}}, {0, 46, {126, -126, 33}}, {3, 0, {0, -124, 128}},
        {3, 23, {36, -36, 96}}, {3, 46, {124, 0, 64}},  {8, 0, {0, -1, 0}},       {8, 23, {0, -51, 0}},
        {8, 46, {0, -125, 0}},  {9, 0, {1, -1, 32}},    {9, 23, {45, -45, 32}},   {9, 46, {124, -124, 32}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CurvePoints::Get(c.row, c.index), c.point) << "row " << c.row << " point " << c.index;
}

// Every row starts and ends where its step starts and ends, facing the way the step goes there.
TEST(CurvePoints, RowsRunBetweenTheirEndsWithTheirEndHeadings)
{
    struct SEnd {
        int x, y, heading;
    };
    struct SCase {
        const char* what;
        SEnd first, last;
    };
    const SCase rows[CurvePoints::Rows] = {
        {"edge middle to the corner at its side", {0, -128, 128}, {128, -128, 32}},
        {"corner to the neighbouring corner", {-128, -128, 96}, {128, -128, 32}},
        {"edge middle to the opposite diagonal corner", {0, -128, 128}, {128, 128, 96}},
        {"edge middle to the neighbouring edge middle", {0, -128, 128}, {128, 0, 64}},
        {"centre to a corner", {0, 0, 0}, {128, -128, 32}},
        {"centre to an edge middle", {0, 0, 0}, {128, 0, 64}},
        {"centre facing a corner to an edge middle", {0, 0, 32}, {128, 0, 64}},
        {"centre facing a corner to the next corner", {0, 0, 32}, {128, 128, 96}},
        {"straight to the north edge", {0, 0, 0}, {0, -128, 0}},
        {"straight to the north-east corner", {0, 0, 32}, {128, -128, 32}},
    };
    for (int row = 0; row < CurvePoints::Rows; ++row) {
        SCOPED_TRACE(rows[row].what);
        const SPoint first = CurvePoints::Get(row, 0);
        const SPoint last = CurvePoints::Get(row, CurvePoints::PointsPerRow - 1);
        EXPECT_LE(std::abs(first.dx - rows[row].first.x), 4);
        EXPECT_LE(std::abs(first.dy - rows[row].first.y), 4);
        EXPECT_LE(std::abs(HeadingDifference(first.heading, rows[row].first.heading)), 3);
        EXPECT_LE(std::abs(last.dx - rows[row].last.x), 4);
        EXPECT_LE(std::abs(last.dy - rows[row].last.y), 4);
        EXPECT_LE(std::abs(HeadingDifference(last.heading, rows[row].last.heading)), 1);
    }
}

// In every octant the points follow each other in short moves, each along the heading of its
// points, and the heading turns a little at a time: a turned point whose heading went the wrong
// way, or a jump in a row, shows here.
TEST(CurvePoints, PathsAreSmoothAndFaceTheWayTheyGoInEveryOctant)
{
    for (int octant = 0; octant < 8; ++octant) {
        for (int row = 0; row < CurvePoints::Rows; ++row) {
            for (int i = 1; i < CurvePoints::PointsPerRow; ++i) {
                SCOPED_TRACE(testing::Message() << "octant " << octant << " row " << row << " point " << i);
                const SPoint a = CurvePoints::Turn(CurvePoints::Get(row, i - 1), octant);
                const SPoint b = CurvePoints::Turn(CurvePoints::Get(row, i), octant);
                const int dx = b.dx - a.dx;
                const int dy = b.dy - a.dy;
                const int length2 = dx * dx + dy * dy;
                ASSERT_GT(length2, 0) << "the path stands still";
                ASSERT_LE(length2, 8 * 8);
                ASSERT_LE(std::abs(HeadingDifference(b.heading, a.heading)), 10);
                if (length2 >= 4 * 4) {
                    const int move = HeadingOfMove(dx, dy);
                    ASSERT_LE(
                        std::abs(HeadingDifference(move, a.heading + HeadingDifference(b.heading, a.heading) / 2)), 16);
                }
            }
        }
    }
}

// The straight rows turned into the octants reach the eight border points of the tile, facing
// the direction of each.
TEST(CurvePoints, StraightRowsTurnedReachEveryBorderPoint)
{
    struct SCase {
        int row, octant, direction;
    };
    const SCase cases[] = {{8, 0, 0}, {8, 1, 1}, {8, 2, 2}, {8, 3, 3}, {9, 3, 4}, {9, 0, 5}, {9, 1, 6},
                           {9, 2, 7}, {8, 4, 0}, {9, 4, 4}, {9, 5, 5}, {9, 7, 7}, {8, 7, 3}};
    for (const SCase& c : cases) {
        const SPoint end = CurvePoints::Turn(CurvePoints::Get(c.row, CurvePoints::PointsPerRow - 1), c.octant);
        const STileDirection& d = TileDirection(c.direction);
        EXPECT_EQ(end.heading, d.heading) << "row " << c.row << " octant " << c.octant;
        EXPECT_EQ(end.dx > 100 ? 1 : end.dx < -100 ? -1 : 0, d.dx);
        EXPECT_EQ(end.dy > 100 ? 1 : end.dy < -100 ? -1 : 0, d.dy);
    }
}

} // namespace
