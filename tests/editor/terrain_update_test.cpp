// Re-derivation after an edit: textures, splits, classes, water and the passes together.
#include "editor/terrain_update.h"
#include "tests/editor/editor_fixture.h"

namespace {

using editortest::EditorTest;

class UpdateTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        world.RebuildGrids(CWorld::kRebuildFull | CWorld::kRebuildQuiet, 0);
        for (int y = 0; y <= 32; ++y)
            for (int x = 0; x <= 32; ++x)
                SetKind(x, y, 0);
    }
    int Update(const STileRect& r) { return UpdateTerrainAfterEdit(world, r, 0); }
    bool TextureFits(int x, int y)
    {
        const int k[4] = {Planes().terrainKind[TileIndex(x, y)] & 7, Planes().terrainKind[TileIndex(x + 1, y)] & 7,
                          Planes().terrainKind[TileIndex(x + 1, y + 1)] & 7,
                          Planes().terrainKind[TileIndex(x, y + 1)] & 7};
        uint16_t list[kTerrainSetMaxTiles];
        const int n = GetTerrainTileCandidates(k, 0, list, 0);
        const uint32_t t = Planes().textureWord[TileIndex(x, y)] & kTextureMask;
        for (int i = 0; i < n; ++i)
            if (list[i] == t)
                return true;
        return false;
    }
};

TEST_F(UpdateTest, ClassesBySpanKindsAndWater)
{
    // The ground steps up from `low` to `high` between corner columns 14 and 15 over the whole
    // map, so tile column 14 is one long slope; the inner-class pass may make a class inner.
    struct Case {
        int low, high;
        int kind;
        int water; // level at every corner, 0 for none
        uint32_t expected, inner;
    };
    const Case cases[] = {
        {2048, 2228, 0, 0, TileWord::kClassRock, TileWord::kClassRock},      // span 180
        {2048, 2227, 0, 0, TileWord::kClassSlope, TileWord::kClassSlope},    // span 179
        {2048, 2141, 5, 0, TileWord::kClassSand, TileWord::kClassSandInner}, // span 93: by kinds
        {2048, 2142, 5, 0, TileWord::kClassSand, TileWord::kClassSandInner}, // 94: slope, sand by kinds
        {2048, 2048, 1, 0, TileWord::kClassRock, TileWord::kClassRock},      // rock corners
        {1792, 1792, 0, 2048, TileWord::kClassDeep, TileWord::kClassDeepInner},
        {1793, 1793, 0, 2048, TileWord::kClassShallow, TileWord::kClassShallow},
        {2000, 2100, 0, 2048, TileWord::kClassShore, TileWord::kClassShore},
    };
    for (const Case& c : cases) {
        SetUp();
        for (int y = 0; y <= 32; ++y) {
            for (int x = 0; x <= 32; ++x) {
                SetAltitude(x, y, x <= 14 ? c.low : c.high);
                SetKind(x, y, c.kind);
                SetWater(x, y, c.water);
            }
        }
        Update(world.rect);
        const uint32_t got = ClassAt(14, 14);
        EXPECT_TRUE(got == c.expected || got == c.inner)
            << c.low << ".." << c.high << " kind " << c.kind << ": " << got;
    }
}

TEST_F(UpdateTest, AutomaticRockOption)
{
    for (int y = 13; y <= 16; ++y)
        for (int x = 13; x <= 16; ++x)
            SetKind(x, y, 1);
    Update({12, 12, 18, 18});
    EXPECT_EQ(ClassAt(14, 14), TileWord::kClassRock);
    EditorState().Set(EditorFlag::kAutoRock, true);
    Update({12, 12, 18, 18});
    EXPECT_LE(ClassAt(14, 14), TileWord::kClassFreeInner);
    EXPECT_NE(ClassAt(14, 14), TileWord::kClassSand);
}

TEST_F(UpdateTest, LiquidThatNeverJoinsMakesShoresRock)
{
    world.levelInfo.waterKind = CLevelInfo::kLiquidNeverJoins;
    SetTileCorners(14, 14, 2000, 2100, 2100, 2000);
    for (int y = 10; y <= 20; ++y)
        for (int x = 10; x <= 20; ++x)
            SetWater(x, y, 2048);
    Update({10, 10, 20, 20});
    EXPECT_EQ(ClassAt(14, 14), TileWord::kClassRock);
    EXPECT_EQ(Word(14, 14) & TileWord::kJoins, 0u);
    EXPECT_EQ(Word(14, 15) & TileWord::kJoinUp, 0u);
    EXPECT_EQ(Word(15, 14) & TileWord::kJoinLeft, 0u);
}

TEST_F(UpdateTest, ConditionalAndBridgeTilesKeepTheirClassEvenInTheMargin)
{
    SetClass(1, 10, TileWord::kClassConditional);
    SetClass(1, 12, TileWord::kClassBridge);
    SetClass(14, 14, TileWord::kClassBridge);
    SetTileCorners(14, 14, 2048, 2400, 2048, 2048);
    Update(world.rect);
    EXPECT_EQ(ClassAt(1, 10), TileWord::kClassConditional);
    EXPECT_EQ(ClassAt(1, 12), TileWord::kClassBridge);
    EXPECT_EQ(ClassAt(14, 14), TileWord::kClassBridge);
    EXPECT_EQ(ClassAt(1, 11), TileWord::kClassSealed);
}

TEST_F(UpdateTest, WholeMapRechoosesTexturesAPartKeepsThoseThatFit)
{
    // Mixed kinds on the left (one texture each), plain grass on the right (several).
    for (int y = 0; y <= 32; ++y)
        for (int x = 0; x <= 32; ++x)
            SetKind(x, y, x < 16 ? (x * 7 + y * 3) % 6 : 0);
    Update(world.rect);
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 31; ++x)
            ASSERT_TRUE(TextureFits(x, y)) << x << "," << y;
    const std::vector<uint32_t> first(Planes().textureWord, Planes().textureWord + kPlaneTiles);
    // A partial update keeps every texture that still fits.
    Update({5, 5, 20, 20});
    EXPECT_TRUE(std::equal(first.begin(), first.end(), Planes().textureWord));
    // The whole map draws them again: with several candidates per pattern some change.
    Update(world.rect);
    int changed = 0;
    for (int i = 0; i < kPlaneTiles; ++i)
        changed += (first[i] & kTextureMask) != (Planes().textureWord[i] & kTextureMask) ? 1 : 0;
    EXPECT_GT(changed, 0);
}

TEST_F(UpdateTest, KindsWithoutTexturesAreRepainted)
{
    // Kind 6 has no texture in the set: the tile's corners are repainted until one fits.
    SetKind(14, 14, 6);
    Update({10, 10, 20, 20});
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            EXPECT_TRUE(TextureFits(x, y)) << x << "," << y;
    EXPECT_NE(Planes().terrainKind[TileIndex(14, 14)] & 7, 6);
}

TEST_F(UpdateTest, TunnelLevelChangesOnlyTunnelJoins)
{
    SetTileCorners(14, 14, 2048, 2400, 2048, 2048);
    Planes().tileWord[TileIndex(10, 10)] |= TileWord::kTunnel;
    Planes().tileWord[TileIndex(10, 9)] |= TileWord::kTunnel;
    std::vector<uint8_t> before = Snapshot();
    EXPECT_EQ(UpdateTerrainAfterEdit(world, {5, 5, 20, 20}, 1), 1);
    std::vector<uint8_t> after = Snapshot();
    // Only the tunnel join bits of tile (10, 10) differ.
    const size_t at = static_cast<size_t>(TileIndex(10, 10)) * 4 + 1;
    EXPECT_EQ(after[at] & ~before[at], TileWord::kTunnelJoinUp >> 8);
    after[at] = before[at];
    EXPECT_EQ(after, before);
}

TEST_F(UpdateTest, PassabilityChangeAsksForNewPathSectors)
{
    EXPECT_EQ(Update(world.rect), 1);
    // All rock: no joins anywhere, nothing sealed.
    for (int y = 0; y <= 32; ++y)
        for (int x = 0; x <= 32; ++x)
            SetKind(x, y, 1);
    EXPECT_EQ(Update(world.rect), 0);
}

} // namespace
