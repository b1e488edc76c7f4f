#pragma once
// The heading from one point towards another, in eighths of the circle: a byte of the 256-step
// circle (0 towards negative y, 64 towards positive x) rounded down to a multiple of 32. The
// octant comes from the signs of the differences and the arctangent table of the ratio of the
// smaller to the larger difference, so the result is the same on every machine.

#include <array>
#include <cstdint>
#include <cstdlib>

// round(atan(r / 256) * 128 / pi) for r = 0..256: the heading steps of a slope r / 256.
inline constexpr std::array<uint8_t, 257> kArctanTable = {
    0,  0,  0,  0,  1,  1,  1,  1,  1,  1,  2,  2,  2,  2,  2,  2,  3,  3,  3,  3,  3,  3,  3,  4,  4,  4,  4,  4,  4,
    5,  5,  5,  5,  5,  5,  6,  6,  6,  6,  6,  6,  6,  7,  7,  7,  7,  7,  7,  8,  8,  8,  8,  8,  8,  8,  9,  9,  9,
    9,  9,  9,  10, 10, 10, 10, 10, 10, 10, 11, 11, 11, 11, 11, 11, 11, 12, 12, 12, 12, 12, 12, 12, 13, 13, 13, 13, 13,
    13, 13, 14, 14, 14, 14, 14, 14, 14, 15, 15, 15, 15, 15, 15, 15, 16, 16, 16, 16, 16, 16, 16, 17, 17, 17, 17, 17, 17,
    17, 17, 18, 18, 18, 18, 18, 18, 18, 19, 19, 19, 19, 19, 19, 19, 19, 20, 20, 20, 20, 20, 20, 20, 20, 21, 21, 21, 21,
    21, 21, 21, 21, 21, 22, 22, 22, 22, 22, 22, 22, 22, 23, 23, 23, 23, 23, 23, 23, 23, 23, 24, 24, 24, 24, 24, 24, 24,
    24, 24, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 26, 26, 26, 26, 26, 26, 26, 26, 26, 27, 27, 27, 27, 27, 27, 27, 27,
    27, 27, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 30, 30, 30, 30, 30,
    30, 30, 30, 30, 30, 30, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 32, 32, 32, 32, 32, 32, 32,
};

// The heading (a multiple of 32) of the direction (dx, dy); 64 for no difference at all.
constexpr int HeadingTowardsPoint(int32_t dx, int32_t dy)
{
    auto slope = [](int64_t small, int64_t large) { return int(kArctanTable[size_t(256 * small / large)]); };
    int heading = 0;
    const int64_t ax = dx < 0 ? -int64_t(dx) : dx;
    const int64_t ay = dy < 0 ? -int64_t(dy) : dy;
    if (dy == 0)
        heading = dx < 0 ? 192 : 64;
    else if (dx == 0)
        heading = dy < 0 ? 0 : 128;
    else if (dx > 0 && dy < 0)
        heading = ay < ax ? 64 - slope(ay, ax) : slope(ax, ay);
    else if (dx > 0)
        heading = ay < ax ? 64 + slope(ay, ax) : 128 - slope(ax, ay);
    else if (dy > 0)
        heading = ay < ax ? 192 - slope(ay, ax) : 128 + slope(ax, ay);
    else
        heading = ay < ax ? 192 + slope(ay, ax) : 256 - slope(ax, ay);
    return heading & 0xE0;
}
