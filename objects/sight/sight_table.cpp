/*
 * Computes the column span of every row of every sight circle and answers lookups from that
 * constant table. GetSightSpan checks the row and clamps the radius before it indexes, so callers
 * may pass values outside the table.
 */
#include "objects/sight/sight_table.h"

#include <array>

namespace {

constexpr int kRows = 2 * kSightRowOffsetLimit + 1;
using SightTable = std::array<std::array<SSightSpan, kRows>, kSightRadiusLimit + 1>;

// Integer square root, truncated.
constexpr int IntSqrt(int value)
{
    // Counts up in at most 31 steps, since the largest value passed is 31 x 31 = 961.
    int root = 0;
    while ((root + 1) * (root + 1) <= value)
        ++root;
    return root;
}

// The table is computed at compile time: every sight pass and search reads it, and none may run
// before it is filled.
constexpr SightTable BuildSightCircleTable()
{
    SightTable table{};
    for (int r = 0; r <= kSightRadiusLimit; ++r) {
        for (int row = 0; row < kRows; ++row) {
            const int dy = row - kSightRowOffsetLimit;
            // With left above right, a loop over the columns runs zero times, so rows beyond the
            // radius need no special case.
            SSightSpan span{0, -1};
            if (r == 1) {
                if (dy >= -1 && dy <= 1)
                    span = {31, 33};
            } else if (dy >= -r && dy <= r) {
                // Half the row's width by Pythagoras: radius 5 at dy 3 gives the root of 16, so b
                // is 4 and the span 28 to 36.
                const int b = IntSqrt(r * r - dy * dy);
                span = {32 - b, 32 + b};
            }
            table[r][row] = span;
        }
    }
    return table;
}

constexpr SightTable kSightTable = BuildSightCircleTable();

static_assert(kSightTable[0][32].left == 32 && kSightTable[0][32].right == 32, "radius 0 is one cell");
static_assert(kSightTable[1][31].left == 31 && kSightTable[1][33].right == 33, "radius 1 is a square");
static_assert(kSightTable[2][30].left == 32 && kSightTable[2][30].right == 32, "radius 2 top row");

} // namespace

SSightSpan GetSightSpan(int radius, int dy)
{
    if (dy < -kSightRowOffsetLimit || dy > kSightRowOffsetLimit)
        return {0, -1};
    return kSightTable[ClampSightRadius(radius)][dy + kSightRowOffsetLimit];
}
