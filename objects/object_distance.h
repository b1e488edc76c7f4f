#pragma once
// Integer approximations of distances between map positions (1/256 tile), used by sight,
// searches and lines instead of square roots. Each halving and quartering rounds toward 0.

#include <cstdlib>

// The larger of |dx| and |dy| plus half the smaller.
constexpr int Distance2D(int dx, int dy)
{
    const int ax = dx < 0 ? -dx : dx;
    const int ay = dy < 0 ? -dy : dy;
    return ax > ay ? ax + ay / 2 : ay + ax / 2;
}

// The largest of |dx|, |dy| and |dz| plus half the middle one plus a quarter of the smallest.
constexpr int Distance3D(int dx, int dy, int dz)
{
    int a = dx < 0 ? -dx : dx;
    int b = dy < 0 ? -dy : dy;
    int c = dz < 0 ? -dz : dz;
    if (a < b) {
        const int t = a;
        a = b;
        b = t;
    }
    if (b < c) {
        const int t = b;
        b = c;
        c = t;
    }
    if (a < b) {
        const int t = a;
        a = b;
        b = t;
    }
    return a + b / 2 + c / 4;
}

static_assert(Distance2D(-300, 100) == 350);
static_assert(Distance3D(10, -40, 20) == 40 + 10 + 2);
