#pragma once
// The curve point table of unit steps: ten paths inside one tile, each sampled at 47 points
// (offsets from the tile centre in 1/256 tile, x to the east and y to the south, and the heading
// of travel). A curved step reads one point per tick from a row turned into one of eight octants
// (the quarter turns and mirror images of the row), forwards or backwards.
//
// Rows 0 to 3 join two border points of a tile (0: an edge middle to the corner at its side,
// 1: a corner to the neighbouring corner, 2: an edge middle to the opposite diagonal corner,
// 3: an edge middle to the neighbouring edge middle); rows 4 to 7 lead from the centre to a border
// point while turning; row 8 runs straight from the centre to the middle of the north edge and
// row 9 to the north-east corner. The rows are written by tools/curve_points.py.

#include <cstdint>

namespace CurvePoints {

constexpr int Rows = 10;
constexpr int PointsPerRow = 47;

struct SPoint {
    int8_t dx;
    int8_t dy;
    uint8_t heading;
    friend constexpr bool operator==(SPoint, SPoint) = default;
};

// Point `index` of row `row`; the caller keeps index in 0..46 and row in 0..9.
const SPoint& Get(int row, int index);

// The point turned into octant 0..7 (the low three bits are used):
//   0 (x, y, h)     1 (-y, x, h + 64)   2 (-x, -y, h - 128)   3 (y, -x, h - 64)
//   4 (-x, y, -h)   5 (-y, -x, 64 - h)  6 (x, -y, 128 - h)    7 (y, x, 192 - h)
SPoint Turn(SPoint point, int octant);

} // namespace CurvePoints
