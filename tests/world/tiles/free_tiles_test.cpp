// The free-tile searches in front of exits: the target tile along a heading and the rings around
// it, and the walk along a tunnel.
#include "world/tiles/free_tiles.h"
#include "world/tiles/tile_planes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace free_tiles_test {
namespace {

constexpr STileRect kAll{0, 0, 64, 64};

class FreeTilesTest : public ::testing::Test {
protected:
    void SetUp() override { std::memset(Planes().tileWord, 0, sizeof Planes().tileWord); }
    static void Occupy(int x, int y, int layer = 0, uint32_t kind = 2)
    {
        uint32_t& w = Planes().tileWord[TileIndex(x, y)];
        w = TileWord::WithOccupant(w, layer, kind);
    }
    static void Floor(int x, int y) { Planes().tileWord[TileIndex(x, y)] |= TileWord::LayerBit(1); }
};

TEST_F(FreeTilesTest, TowardAHeadingTheTargetThenTheRingsInTheirOrder)
{
    EXPECT_EQ(FindFreeTileToward(10, 10, 0, 64, 4, 0, kAll), (STileOnLayer{14, 10, 0}));
    EXPECT_EQ(FindFreeTileToward(10, 10, 0, 128, 4, 0, kAll), (STileOnLayer{10, 14, 0}));
    Occupy(14, 10);
    EXPECT_EQ(FindFreeTileToward(10, 10, 0, 64, 4, 0, kAll), (STileOnLayer{13, 9, 0})) << "top row, left first";
    for (int x = 13; x <= 15; ++x)
        Occupy(x, 9);
    EXPECT_EQ(FindFreeTileToward(10, 10, 0, 64, 4, 0, kAll), (STileOnLayer{13, 11, 0})) << "then the bottom row";
    // The rectangle clips the rings (right and bottom exclusive): the columns come last.
    const STileRect upperLeft{0, 0, 15, 11};
    EXPECT_EQ(FindFreeTileToward(10, 10, 0, 64, 4, 0, upperLeft), (STileOnLayer{13, 10, 0}));
    // Water tiles are free only for the second class set.
    Planes().tileWord[TileIndex(10, 6)] |= TileWord::kClassDeep;
    EXPECT_EQ(FindFreeTileToward(10, 10, 0, 0, 4, 1, kAll), (STileOnLayer{10, 6, 0}));
}

TEST_F(FreeTilesTest, EveryRingBlockedGivesTheTargetAndTheStartTileIsNeverTheAnswer)
{
    for (int y = 6; y <= 14; ++y)
        for (int x = 10; x <= 18; ++x)
            Occupy(x, y);
    EXPECT_EQ(FindFreeTileToward(10, 10, 0, 64, 4, 0, kAll), (STileOnLayer{14, 10, 0}));
    std::memset(Planes().tileWord, 0, sizeof Planes().tileWord);
    // Around (11, 10) only the start tile (10, 10) and (12, 10) are free: (12, 10) it is.
    for (int x = 10; x <= 12; ++x) {
        Occupy(x, 9);
        Occupy(x, 11);
    }
    Occupy(11, 10);
    EXPECT_EQ(FindFreeTileToward(10, 10, 0, 64, 1, 0, kAll), (STileOnLayer{12, 10, 0}));
}

TEST_F(FreeTilesTest, AlongATunnelTheWalkEndsOnTheCountOrOnTheTileThatStopsIt)
{
    for (int x = 10; x <= 15; ++x)
        Floor(x, 20);
    struct {
        const char* what;
        std::vector<std::pair<int, int>> walls;
        int heading;
        STileOnLayer expected;
    } cases[] = {
        {"free: the third tile", {}, 64, {13, 20, 1}},
        {"a wall at the second tile", {{12, 20}}, 64, {12, 20, 1}},
        {"no first step and no walkable neighbour: the start tile", {{11, 20}}, 64, {10, 20, 1}},
    };
    for (const auto& c : cases) {
        for (const auto& [x, y] : c.walls)
            Occupy(x, y, 1, 4);
        const STileOnLayer found = FindFreeTileAlong(10, 20, 1, c.heading, 3, kAll);
        EXPECT_EQ(found, c.expected) << c.what;
        for (const auto& [x, y] : c.walls)
            Occupy(x, y, 1, 0);
    }
    // No step west: the neighbours in the order south, north, west, east.
    EXPECT_EQ(FindFreeTileAlong(10, 20, 1, 192, 3, kAll), (STileOnLayer{11, 20, 1}));
    Floor(10, 19);
    EXPECT_EQ(FindFreeTileAlong(10, 20, 1, 192, 3, kAll), (STileOnLayer{10, 19, 1}));
    Floor(10, 21);
    EXPECT_EQ(FindFreeTileAlong(10, 20, 1, 192, 3, kAll), (STileOnLayer{10, 21, 1}));
}

} // namespace
} // namespace free_tiles_test
