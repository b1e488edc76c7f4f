#pragma once
// The sight circle: for each radius 0..31 (in 4x4-tile cells) and each row offset -32..32, the
// span of column offsets that lie within the circle. Sight passes and object searches walk
// these spans instead of testing every cell of a square.
//
// Radius 1 is a 3 x 3 square rather than the plus shape the circle rule gives, so that the
// smallest sight still covers the diagonal neighbours.

#include <cstdint>

constexpr int kSightRadiusLimit = 31;
constexpr int kSightRowOffsetLimit = 32;

// Column offsets of one row, both stored plus 32; an empty row holds {0, -1}.
struct SSightSpan {
    int32_t left;
    int32_t right;
};

// The span of row offset dy (-32..32) for a radius; radii outside 0..31 are clamped first, and
// rows outside -32..32 are empty.
SSightSpan GetSightSpan(int radius, int dy);

// A sight or search radius brought into the table: below 0 counts as 0, above 31 as 31.
constexpr int ClampSightRadius(int radius)
{
    return radius < 0 ? 0 : (radius > kSightRadiusLimit ? kSightRadiusLimit : radius);
}
