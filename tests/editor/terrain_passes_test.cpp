// The passability passes over the tile grid.
#include "editor/terrain_passes.h"
#include "tests/editor/editor_fixture.h"

namespace {

using editortest::EditorTest;

class PassesTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        world.RebuildGrids(CWorld::kRebuildFull | CWorld::kRebuildQuiet, 0);
    }
    // Every tile of the interior a plain open tile (class 0, no joins).
    void ClearInterior()
    {
        for (int y = 3; y < 29; ++y)
            for (int x = 3; x < 29; ++x)
                Planes().tileWord[TileIndex(x, y)] = 0;
    }
    void Rock(const STileRect& r)
    {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                SetClass(x, y, TileWord::kClassRock);
    }
    const STileRect interior{3, 3, 28, 28}; // inclusive bounds for the passes
};

TEST_F(PassesTest, TwistAtTheLimitKeepsTheJoinsOneMoreIsRock)
{
    ClearInterior();
    // Tile (10, 10) split along B-D (flag clear): twist |A + C - 2 floor((B + D) / 2)|.
    SetTileCorners(10, 10, 2048, 2048, 2048 + 160, 2048);
    UpdateJoinsAndSteepness(world, interior);
    EXPECT_EQ(ClassAt(10, 10), 0u);
    EXPECT_NE(Word(10, 10) & TileWord::kJoins, 0u);
    SetAltitude(11, 11, 2048 + 161);
    UpdateJoinsAndSteepness(world, interior);
    EXPECT_EQ(ClassAt(10, 10), TileWord::kClassRock);
    EXPECT_EQ(Word(10, 10) & TileWord::kJoins, 0u);
}

TEST_F(PassesTest, FirstInteriorRowAndColumnHaveNoOutwardJoins)
{
    ClearInterior();
    EXPECT_EQ(UpdateJoinsAndSteepness(world, STileRect{0, 0, 31, 31}), 1);
    // Margin 2: tiles 0..2 are margin, row 3 is the first interior row.
    EXPECT_EQ(Word(10, 3) & (TileWord::kJoinUp | TileWord::kJoinUpLeft | TileWord::kJoinUpRight), 0u);
    EXPECT_NE(Word(10, 3) & TileWord::kJoinLeft, 0u);
    EXPECT_EQ(Word(3, 10) & (TileWord::kJoinLeft | TileWord::kJoinUpLeft), 0u);
    EXPECT_NE(Word(10, 4) & TileWord::kJoinUp, 0u);
    // Margin tiles lose every join, also the ones that lead into them.
    EXPECT_EQ(Word(10, 2) & TileWord::kJoins, 0u);
    EXPECT_EQ(Word(10, 29) & TileWord::kJoinUp, 0u);
}

TEST_F(PassesTest, SmallRegionsAreSealed)
{
    // In a field of rock: a lone tile, a joined pair, a joined row of three, a lone water tile.
    ClearInterior();
    Rock({3, 3, 29, 29});
    for (const int x : {5, 9, 10, 14, 15, 16})
        SetClass(x, 5, 0);
    SetClass(20, 5, TileWord::kClassDeep);
    UpdateJoinsAndSteepness(world, interior);
    EXPECT_EQ(SealSmallRegions(world, interior), 1);
    EXPECT_EQ(ClassAt(5, 5), TileWord::kClassSealed);
    EXPECT_EQ(ClassAt(9, 5), TileWord::kClassSealed);
    EXPECT_EQ(ClassAt(10, 5), TileWord::kClassSealed);
    for (const int x : {14, 15, 16})
        EXPECT_EQ(ClassAt(x, 5), 0u) << x;
    EXPECT_EQ(ClassAt(20, 5), TileWord::kClassSealedWater);
}

TEST_F(PassesTest, AFullSearchStackEndsThePassSafely)
{
    // The open interior is one region far larger than the path one stack word holds: the
    // search gives up without writing past its stack and seals nothing.
    ClearInterior();
    SetClass(5, 5, TileWord::kClassRock);
    UpdateJoinsAndSteepness(world, interior);
    const std::vector<uint8_t> before = Snapshot();
    EXPECT_EQ(SealSmallRegions(world, interior, 1), 0);
    EXPECT_EQ(Snapshot(), before);
    // With room enough the same region is left open as well.
    EXPECT_EQ(SealSmallRegions(world, interior), 0);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(PassesTest, DryWaterDrainsOnlyWhereTheBlockIsDry)
{
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            SetWater(x, y, 0xE000 | 2000); // flags kept, level below the ground of 2048
    SetWater(20, 20, 0xE000 | 2048);       // at the ground: this corner holds water
    DrainDryWater(world, STileRect{5, 5, 25, 25});
    EXPECT_EQ(Planes().waterHeight[TileIndex(10, 10)], 0xE000); // level cleared, flags kept
    EXPECT_EQ(Planes().waterHeight[TileIndex(20, 20)], 0xE000 | 2048);
    // Tile (18, 18) sees corner (20, 20) in its 4 x 4 block: its corners keep the water.
    EXPECT_EQ(Planes().waterHeight[TileIndex(19, 19)] & kWaterLevelMask, 2000);
    // Outside the rectangle nothing changes.
    EXPECT_EQ(Planes().waterHeight[TileIndex(2, 2)], 0xE000 | 2000);
}

TEST_F(PassesTest, InnerClassesNeedTheirWholeWindow)
{
    ClearInterior();
    SetClass(12, 12, TileWord::kClassSand); // breaks the free window of its neighbours
    UpdateInnerClasses(world, interior, 5);
    EXPECT_EQ(ClassAt(12, 12), TileWord::kClassSandInner); // sand among free tiles is inner sand
    EXPECT_EQ(ClassAt(14, 14), TileWord::kClassFree);      // sees the sand tile two away
    EXPECT_EQ(ClassAt(15, 15), TileWord::kClassFreeInner);
    // A tile marked blocked in its layer-0 field belongs to no set.
    Planes().tileWord[TileIndex(20, 20)] = TileWord::WithOccupant(0, 0, TileWord::kOccupantPassage);
    UpdateInnerClasses(world, interior, 5);
    EXPECT_EQ(ClassAt(22, 22), TileWord::kClassFree);
    EXPECT_EQ(ClassAt(15, 15), TileWord::kClassFreeInner);
    // The sand tile is gone: its neighbours become inner again (the order does not matter).
    SetClass(12, 12, TileWord::kClassFreeInner);
    UpdateInnerClasses(world, interior, 5);
    EXPECT_EQ(ClassAt(14, 14), TileWord::kClassFreeInner);
}

TEST_F(PassesTest, TunnelJoins)
{
    for (const int x : {10, 11})
        for (const int y : {10, 11})
            Planes().tileWord[TileIndex(x, y)] |= TileWord::kTunnel;
    EXPECT_EQ(UpdateTunnelJoins(world, STileRect{5, 5, 20, 20}), 1);
    EXPECT_NE(Word(11, 11) & TileWord::kTunnelJoinUp, 0u);
    EXPECT_NE(Word(11, 11) & TileWord::kTunnelJoinLeft, 0u);
    EXPECT_NE(Word(11, 11) & TileWord::kTunnelBlockUpLeft, 0u);
    EXPECT_EQ(Word(10, 11) & TileWord::kTunnelBlockUpRight, TileWord::kTunnelBlockUpRight);
    EXPECT_EQ(Word(10, 10) & (TileWord::kTunnelJoinUp | TileWord::kTunnelJoinLeft), 0u);
    EXPECT_EQ(Word(12, 11) & TileWord::kTunnelJoinLeft, 0u);
}

} // namespace
