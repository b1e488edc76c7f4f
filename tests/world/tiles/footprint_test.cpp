#include "world/tiles/footprint.h"

#include <gtest/gtest.h>

namespace {

// Footprint word from mask, row offset and column offset.
constexpr uint32_t Word(uint16_t mask, int row, int column)
{
    return mask | static_cast<uint32_t>(row) << 28 | static_cast<uint32_t>(column) << 30;
}

TEST(Footprint, SpreadPlacesEachMaskCell)
{
    // Mask cell (r, c) is mask bit 15 - (4r + c) and lands at bit 8(4 - r) + (4 - c).
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const uint16_t mask = static_cast<uint16_t>(0x8000u >> (4 * r + c));
            EXPECT_EQ(SpreadNibbles(mask), 1ull << (8 * (4 - r) + (4 - c))) << r << "," << c;
        }
    }
    EXPECT_EQ(SpreadNibbles(0xFFFF), 0x1E1E1E1E00ull);
}

TEST(Footprint, DilationTables)
{
    EXPECT_EQ(kDilateSquare[0], 0x383838000000ull);
    EXPECT_EQ(kDilatePlus[0], 0x103810000000ull);
    // Every entry is its shape centred on its own cell, and the sum of the table is the
    // dilation of the full mask.
    for (int i = 0; i < 16; ++i) {
        const uint64_t cell = SpreadNibbles(static_cast<uint16_t>(0x8000u >> i));
        EXPECT_EQ(kDilateSquare[i],
                  cell | cell << 1 | cell >> 1 | cell << 8 | cell >> 8 | cell << 9 | cell << 7 | cell >> 7 | cell >> 9)
            << i;
        EXPECT_EQ(kDilatePlus[i], cell | cell << 1 | cell >> 1 | cell << 8 | cell >> 8) << i;
    }
    EXPECT_EQ(SpreadFootprintDilated(0xFFFF), 0x3F3F3F3F3F3Full << 8 >> 8 & 0x3F3F3F3F3F3Full);
    EXPECT_EQ(SpreadFootprintDilated(0x8000), 0x383838000000ull);
}

TEST(Footprint, BoundsOfTheWindow)
{
    struct Case {
        uint64_t layout;
        STileRect rect;
    };
    const Case cases[] = {
        {0, {16, 26, 10, 20}},                     // empty: inverted rectangle
        {SpreadNibbles(0x8000), {11, 21, 12, 22}}, // mask cell (0, 0) is window (1, 1)
        {SpreadNibbles(0xCC00), {11, 21, 13, 23}}, // 2 x 2 in the top-left
        {SpreadFootprintDilated(0x8000), {10, 20, 13, 23}},
        {SpreadNibbles(0x0001), {14, 24, 15, 25}}, // bottom-right cell
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FootprintBounds(c.layout, 10, 20), c.rect) << std::hex << c.layout;
    }
}

TEST(Footprint, RectanglesAtATile)
{
    // A 2 x 2 footprint standing on its bottom-right cell.
    const uint32_t word = Word(0xCC00, 1, 1);
    EXPECT_EQ(FootprintRectAt(word, 50, 60), (STileRect{49, 59, 51, 61}));
    SMapPosition at;
    at.x = 50 * 256 + 128;
    at.y = 60 * 256 + 100;
    EXPECT_EQ(FootprintRectFineAt(word, at), (STileRect{49 * 256, 59 * 256 - 28, 51 * 256 - 1, 61 * 256 - 29}));
    EXPECT_TRUE(FootprintCoversTile(word, 50, 60, 49, 59));
    EXPECT_TRUE(FootprintCoversTile(word, 50, 60, 50, 60));
    EXPECT_FALSE(FootprintCoversTile(word, 50, 60, 51, 60));
    EXPECT_FALSE(FootprintCoversTile(word, 50, 60, 10, 10));
}

TEST(Footprint, EdgeRingOfOneTile)
{
    const uint64_t ring = FootprintEdgeRing(0x8000);
    EXPECT_EQ(__builtin_popcountll(ring), 4);
    EXPECT_EQ(ring, 0x103810000000ull & ~SpreadNibbles(0x8000));
    // An L of three cells has an edge ring of seven tiles.
    EXPECT_EQ(__builtin_popcountll(FootprintEdgeRing(0xC800)), 7);
}

TEST(Footprint, EdgeAdjacency)
{
    const uint32_t one = Word(0x8000, 0, 0);
    const uint32_t square = Word(0xCC00, 0, 0); // tiles (20..21, 30..31)
    struct Case {
        bool point;
        uint32_t word;
        int ox, oy, olayer;
        bool adjacent;
    };
    const Case cases[] = {
        {true, 0, 21, 30, 0, true},        {true, 0, 20, 29, 0, true},       {true, 0, 21, 31, 0, false},
        {true, 0, 20, 30, 0, false},       {true, 0, 21, 30, 1, false},      {false, one, 19, 30, 0, true},
        {false, one, 21, 31, 0, false},    {false, square, 22, 31, 0, true}, {false, square, 21, 31, 0, false},
        {false, square, 22, 32, 0, false}, {false, square, 20, 29, 0, true}, {false, square, 20, 29, 1, false},
        {false, square, 60, 60, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsEdgeAdjacent(c.point, c.word, 20, 30, 0, c.ox, c.oy, c.olayer), c.adjacent)
            << (c.point ? "point " : "footprint ") << c.ox << "," << c.oy << " layer " << c.olayer;
    }
}

} // namespace
