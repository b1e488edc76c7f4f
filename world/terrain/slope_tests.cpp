/*
 * Tests altitudes for building placement without changing them. IsCornerSlopeAcceptable checks one
 * tile's height spread and twist. FindAreaLevelAltitude has Narrow shrink an interval of allowed
 * levels along each of the platform's four sides, then accepts the platform's mean altitude if it
 * fits a usable side.
 */
#include "world/terrain/slope_tests.h"

#include "world/terrain/terrain_thresholds.h"
#include "world/tiles/tile_planes.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Does no range check; the caller must have made sure that the corner is on the plane.
int AltitudeAt(int x, int y) { return Planes().groundHeight[TileIndex(x, y)]; }

// The admissible levels of one side, narrowed position by position.
struct SSide {
    int lo = -8191;
    int hi = 8191;
    bool run = false;
    bool usable = false;
};

// Here q is the altitude beside the platform and p the one a step farther out. The level must lie
// within join of q and also within join of 2q - p, the slope from p to q carried on. With q = 100,
// p = 90 and join = 16 the ranges 84..116 and 94..126 leave 94..116.
void Narrow(SSide& side, int q, int p, int join, bool single)
{
    const int lo = std::max({side.lo, q - join, 2 * q - p - join});
    const int hi = std::min({side.hi, q + join, 2 * q - p + join});
    // A position that leaves no common level breaks the run, but the interval found so far is
    // kept.
    if (lo > hi) {
        side.run = false;
        return;
    }
    side.lo = lo;
    side.hi = hi;
    // A side becomes usable at the second fitting position in a row, or at the first when it has
    // just one position. It stays usable after a later break.
    if (side.run || single)
        side.usable = true;
    side.run = true;
}

} // namespace

int IsCornerSlopeAcceptable(const int corners[4])
{
    const STerrainThresholds& limits = TerrainThresholds();
    const int lo = std::min({corners[0], corners[1], corners[2], corners[3]});
    const int hi = std::max({corners[0], corners[1], corners[2], corners[3]});
    if (hi - lo > limits.rockAngle)
        return 0;
    // Bit i is set when corner i is at least as near to the lowest corner as to the highest, so a
    // level tile gives 15.
    int code = 0;
    for (int i = 0; i < 4; ++i)
        if (std::abs(corners[i] - lo) <= std::abs(corners[i] - hi))
            code |= 1 << i;
    // Codes 2, 8, 7 and 13 are the tiles where B or D alone is low or high. Corners 0, 0, 0, 10
    // give code 7, so the twist is |0 - 2 * 5| = 10.
    const bool splitBD = code == 0 || code == 2 || code == 7 || code == 8 || code == 13 || code == 15;
    const int a = corners[0], b = corners[1], c = corners[2], d = corners[3];
    // floor, not truncation: altitudes handed in may be negative.
    auto half = [](int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
    // Halving and doubling again rounds an odd sum down to even: 5 counts as 4 and -5 as -6.
    const int twist = splitBD ? std::abs(a + c - 2 * half(b + d)) : std::abs(b + d - 2 * half(a + c));
    return twist <= limits.angleDiff ? 1 : 0;
}

int FindAreaLevelAltitude(int left, int top, int right, int bottom, const STileRect& bounds, int* altitude, int* flag)
{
    if (flag)
        *flag = 0;
    // Leaves room for the corners read below: two before left and top, three past right and
    // bottom.
    if (top - 2 < bounds.top || left - 2 < bounds.left || right + 3 >= bounds.right || bottom + 3 >= bounds.bottom)
        return 0;
    if (left > right || top > bottom || !IsPlaneTile(left - 2, top - 2) || !IsPlaneTile(right + 3, bottom + 3))
        return 0;
    const int join = TerrainThresholds().joinDiff;
    SSide sides[4];
    const bool singleColumn = left == right;
    const bool singleRow = top == bottom;
    // The far sides are read one step farther out than the near ones, at +2 and +3 against -1 and
    // -2.
    for (int x = left; x <= right; ++x) {
        Narrow(sides[0], AltitudeAt(x, top - 1), AltitudeAt(x, top - 2), join, singleColumn);
        Narrow(sides[1], AltitudeAt(x, bottom + 2), AltitudeAt(x, bottom + 3), join, singleColumn);
    }
    for (int y = top; y <= bottom; ++y) {
        Narrow(sides[2], AltitudeAt(left - 1, y), AltitudeAt(left - 2, y), join, singleRow);
        Narrow(sides[3], AltitudeAt(right + 2, y), AltitudeAt(right + 3, y), join, singleRow);
    }
    if (std::none_of(sides, sides + 4, [](const SSide& s) { return s.usable; }))
        return 0;
    int64_t sum = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            sum += AltitudeAt(x, y);
    // The mean is the only level tried, and the division drops its fraction: a sum of 10 over 4
    // corners gives 2.
    const int mean = static_cast<int>(sum / ((right - left + 1) * (bottom - top + 1)));
    for (const SSide& s : sides) {
        // One fitting side is enough. If none fits, *altitude is left unwritten.
        if (s.usable && s.lo <= mean && mean <= s.hi) {
            if (altitude)
                *altitude = mean;
            return 1;
        }
    }
    return 0;
}
