#include "world/tiles/heading.h"

#include <gtest/gtest.h>

namespace {

TEST(Heading, ArctangentTable)
{
    const auto& t = AtanTable();
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[128], 19); // atan(0.5) = 26.57 degrees = 18.9 steps
    EXPECT_EQ(t[256], 32);
    for (int i = 1; i <= 256; ++i)
        EXPECT_LE(t[i - 1], t[i]) << i;
}

TEST(Heading, PointPlacedObject)
{
    struct Case {
        int tx, ty, heading;
    };
    const Case cases[] = {
        {10, 15, 0},
        {10, 5, 128},
        {15, 10, 192},
        {5, 10, 64},
        {10, 10, 128},
        {13, 13, 224},
        {13, 7, 160},
        {7, 13, 32},
        {7, 7, 96},
        // One tile off an axis over ten: ratio 25, AtanTable[25] = 4, in every octant.
        {20, 11, 192 + 4},
        {11, 20, 256 - 4},
        {20, 9, 192 - 4},
        {11, 0, 128 + 4},
        {0, 11, 64 - 4},
        {9, 20, 4},
        {0, 9, 64 + 4},
        {9, 0, 128 - 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HeadingTo(true, 0, 10, 10, c.tx, c.ty) & 0xFF, c.heading) << c.tx << "," << c.ty;
}

TEST(Heading, FootprintObjectLooksAlongItsCells)
{
    // A 2 x 2 footprint with its own cell top-left: covers (10..11, 10..11).
    const uint32_t word = 0xCC00;
    struct Case {
        int tx, ty, heading;
    };
    const Case cases[] = {
        {11, 12, 0},                 // below the cell (11, 11): same column as a cell, not as the object
        {11, 9, 128}, {12, 11, 192}, // right of the cell (11, 11)
        {9, 11, 64},  {13, 13, 224}, // no shared edge: the arctangent from the own tile
    };
    for (const Case& c : cases)
        EXPECT_EQ(HeadingTo(false, word, 10, 10, c.tx, c.ty) & 0xFF, c.heading) << c.tx << "," << c.ty;
}

} // namespace
