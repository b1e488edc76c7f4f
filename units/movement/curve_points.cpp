/*
 * Looks up a sampled point in a constant table and turns a copy of it into an octant, so one
 * stored row serves eight orientations.
 */
#include "units/movement/curve_points.h"

#include <cassert>

namespace CurvePoints {
namespace {

constexpr SPoint kRows[Rows][PointsPerRow] = {
#include "units/movement/curve_point_rows.inc"
};

} // namespace

const SPoint& Get(int row, int index)
{
    // With NDEBUG this check is gone; InterpolateGroundStep clamps its index before calling.
    assert(row >= 0 && row < Rows && index >= 0 && index < PointsPerRow);
    return kRows[row][index];
}

SPoint Turn(SPoint point, int octant)
{
    const int x = point.dx;
    const int y = point.dy;
    const int h = point.heading;
    int tx = x, ty = y, th = h;
    switch (octant & 7) {
    case 0:
        break;
    case 1:
        tx = -y;
        ty = x;
        th = h + 64;
        break;
    case 2:
        tx = -x;
        ty = -y;
        th = h - 128;
        break;
    case 3:
        tx = y;
        ty = -x;
        th = h - 64;
        break;
    // Octants 4 to 7 mirror x first, then apply the quarter turn of octants 0 to 3.
    case 4:
        tx = -x;
        th = -h;
        break;
    case 5:
        tx = -y;
        ty = -x;
        th = 64 - h;
        break;
    case 6:
        ty = -y;
        th = 128 - h;
        break;
    case 7:
        tx = y;
        ty = x;
        th = 192 - h;
        break;
    }
    // The mask wraps negative headings: 32 in octant 4 gives -32, stored as 224.
    return {static_cast<int8_t>(tx), static_cast<int8_t>(ty), static_cast<uint8_t>(th & 0xFF)};
}

} // namespace CurvePoints
