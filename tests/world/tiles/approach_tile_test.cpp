#include "world/tiles/approach_tile.h"
#include "world/tiles/tile_planes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class ApproachTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SWorldPlanes& p = Planes();
        std::memset(p.tileWord, 0, sizeof p.tileWord);
        for (uint16_t& h : p.groundHeight)
            h = 2048;
    }
    static void SetOccupant(int x, int y, uint32_t kind, int layer = 0)
    {
        uint32_t& w = Planes().tileWord[TileIndex(x, y)];
        w = TileWord::WithOccupant(w, layer, kind);
    }
    static void SetClass(int x, int y, uint32_t cls)
    {
        uint32_t& w = Planes().tileWord[TileIndex(x, y)];
        w = (w & ~TileWord::kClassMask) | cls;
    }
    static SMapPosition At(int x, int y)
    {
        SMapPosition p;
        p.x = static_cast<uint16_t>(x * 256 + 128);
        p.y = static_cast<uint16_t>(y * 256 + 128);
        return p;
    }
    SApproachSubject unit{true, 0, 20, 20, 0};
};

TEST_F(ApproachTest, OccupiedNeighbours)
{
    for (const auto& [x, y] : {std::pair{20, 19}, {19, 20}, {21, 20}, {20, 21}})
        SetOccupant(x, y, 3);
    STilePosition out{7, 7, 0};
    EXPECT_EQ(FindApproachTile(unit, At(30, 20), eMoveLand, kNoTile, kNoTile, out), 0);
    EXPECT_EQ(out.x, 7);

    // Kind 2 nearer than the one free tile: the free tile wins.
    SetOccupant(21, 20, 2);
    SetOccupant(19, 20, 0);
    ASSERT_EQ(FindApproachTile(unit, At(30, 20), eMoveLand, kNoTile, kNoTile, out), 1);
    EXPECT_EQ(out.x, 19);
    EXPECT_EQ(out.y, 20);

    // With no free tile the nearest kind 1 or 2 tile is taken.
    SetOccupant(19, 20, 1);
    ASSERT_EQ(FindApproachTile(unit, At(30, 20), eMoveLand, kNoTile, kNoTile, out), 1);
    EXPECT_EQ(out.x, 21);

    // The target's own tile counts as free even when occupied.
    ASSERT_EQ(FindApproachTile(unit, At(20, 21), eMoveLand, kNoTile, kNoTile, out), 1);
    EXPECT_EQ(out.y, 21);
}

TEST_F(ApproachTest, NearestFreeTileAndExclusions)
{
    STilePosition out;
    ASSERT_EQ(FindApproachTile(unit, At(20, 40), eMoveLand, kNoTile, kNoTile, out), 1);
    EXPECT_EQ(out.x, 20);
    EXPECT_EQ(out.y, 21);
    ASSERT_EQ(FindApproachTile(unit, At(20, 40), eMoveLand, PackTile(20, 21), kNoTile, out), 1);
    EXPECT_EQ(out.y, 20); // (19, 20) and (21, 20) tie: the first in order stays
    EXPECT_EQ(out.x, 19);
    ASSERT_EQ(FindApproachTile(unit, At(20, 40), eMoveLand, PackTile(19, 20), PackTile(20, 21), out), 1);
    EXPECT_EQ(out.x, 21);
}

TEST_F(ApproachTest, MovementClasses)
{
    SetClass(20, 19, 15);
    SetClass(19, 20, 15);
    SetClass(21, 20, 9); // water
    SetClass(20, 21, 15);
    struct Case {
        int movementClass, found;
    };
    const Case cases[] = {{eMoveLand, 0}, {eMoveWater, 1}, {eMoveAny, 1}, {3, 0}};
    for (const Case& c : cases) {
        STilePosition out;
        EXPECT_EQ(FindApproachTile(unit, At(30, 20), c.movementClass, kNoTile, kNoTile, out), c.found)
            << c.movementClass;
    }

    // Above the surface only tiles where the layer exists are land.
    SApproachSubject tunnel{true, 0, 20, 20, 1};
    STilePosition out;
    EXPECT_EQ(FindApproachTile(tunnel, At(30, 20), eMoveLand, kNoTile, kNoTile, out), 0);
    Planes().tileWord[TileIndex(20, 19)] |= TileWord::LayerBit(1);
    ASSERT_EQ(FindApproachTile(tunnel, At(30, 20), eMoveLand, kNoTile, kNoTile, out), 1);
    EXPECT_EQ(out.y, 19);
    EXPECT_EQ(out.layer, 1);
}

TEST_F(ApproachTest, EdgeOfThePlanes)
{
    SApproachSubject corner{true, 0, 0, 0, 0};
    STilePosition out;
    ASSERT_EQ(FindApproachTile(corner, At(0, 5), eMoveLand, kNoTile, kNoTile, out), 1);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 1);
}

TEST_F(ApproachTest, FootprintRing)
{
    // A 2 x 2 building on (40..41, 40..41), own cell top-left.
    SApproachSubject building{false, 0xCC00, 40, 40, 0};
    STilePosition out;
    ASSERT_EQ(FindApproachTile(building, At(45, 41), eMoveLand, kNoTile, kNoTile, out), 1);
    EXPECT_EQ(out.x, 42);
    EXPECT_EQ(out.y, 41);
}

TEST_F(ApproachTest, LevelledApproachPrefersFlatCorners)
{
    SApproachSubject building{false, 0xCC00, 40, 40, 0};
    SWorldPlanes& p = Planes();
    // The right side is nearer but steep; the top side is flat.
    for (int y = 38; y <= 44; ++y)
        p.groundHeight[TileIndex(43, y)] = 2200;
    STilePosition out;
    ASSERT_EQ(FindApproachTileLevel(building, At(45, 41), eMoveLand, 2048, kNoTile, kNoTile, out), 1);
    EXPECT_NE(out.x, 42);

    // A base height that differs from the land makes corners under the footprint count.
    ASSERT_EQ(FindApproachTileLevel(building, At(45, 41), eMoveLand, 2200, kNoTile, kNoTile, out), 1);
    EXPECT_EQ(out.x, 42);

    // Rough ground is ranked last.
    ASSERT_EQ(FindApproachTileLevel(building, At(40, 30), eMoveLand, 2048, kNoTile, kNoTile, out), 1);
    EXPECT_EQ(out.y, 39);
    SetClass(40, 39, 6);
    SetClass(41, 39, 6);
    ASSERT_EQ(FindApproachTileLevel(building, At(40, 30), eMoveLand, 2048, kNoTile, kNoTile, out), 1);
    EXPECT_NE(out.y, 39);
}

} // namespace
