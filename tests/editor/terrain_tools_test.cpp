// Tools 2, 8, 9 and 10: terrain kinds, resources, tunnel tiles and water; the deposit count, the
// trash scatter and the re-derivation by passes.
#include "editor/terrain_passes.h"
#include "tests/editor/level_editor_fixture.h"

#include <deque>
#include <random>
#include <set>

namespace {

using editortest::LevelEditorTest;

class TerrainToolsTest : public LevelEditorTest {
protected:
    static int KindAt(int x, int y) { return Planes().terrainKind[TileIndex(x, y)] & 7; }
    static bool TextureFits(int x, int y)
    {
        const int k[4] = {KindAt(x, y), KindAt(x + 1, y), KindAt(x + 1, y + 1), KindAt(x, y + 1)};
        uint16_t list[kTerrainSetMaxTiles];
        const int n = GetTerrainTileCandidates(k, 0, list, 0);
        const uint32_t t = Planes().textureWord[TileIndex(x, y)] & kTextureMask;
        return std::find(list, list + n, t) != list + n;
    }
    static void AllKinds(int kind)
    {
        for (int y = 0; y <= 32; ++y)
            for (int x = 0; x <= 32; ++x)
                SetKind(x, y, kind);
    }
};

TEST_F(TerrainToolsTest, PaintingSkipsDisabledKinds)
{
    AllKinds(3);
    editor->UpdateTerrainRect(world.rect, TerrainPass::kTiles);
    const auto before = Snapshot();
    EditorState().kindEnabled[3] = 0;
    editor->terrainKind = 5;
    editor->PaintTerrainKinds({8, 8, 12, 12}, 1);
    EXPECT_EQ(Snapshot(), before);
    EditorState().kindEnabled[3] = 1;
    editor->PaintTerrainKinds({8, 8, 12, 12}, 1);
    EXPECT_EQ(KindAt(10, 10), 5);
    EXPECT_EQ(KindAt(8, 8), 5);
    EXPECT_EQ(KindAt(12, 12), 5);
    EXPECT_EQ(KindAt(13, 13), 3);
    // Shift paints kind 3.
    editor->PaintTerrainKinds({9, 9, 11, 11}, 2);
    EXPECT_EQ(KindAt(10, 10), 3);
}

// Painting any kind over generated land leaves every tile of the map with a texture that fits
// its corners; kinds the terrain set has no tiles for (6 and 7) are put back at the rectangle's
// outer corners where an outer tile would lose its texture.
TEST_F(TerrainToolsTest, PaintedLandKeepsATextureOnEveryTile)
{
    std::mt19937 random(3);
    std::uniform_int_distribution<int> kind(0, 5), place(0, 28), size(1, 6);
    for (int y = 0; y <= 32; ++y)
        for (int x = 0; x <= 32; ++x)
            SetKind(x, y, kind(random));
    editor->UpdateTerrainRect(world.rect, TerrainPass::kAll);
    for (int round = 0; round < 40; ++round) {
        editor->terrainKind = round % 6;
        const int x = place(random), y = place(random), s = size(random);
        editor->PaintTerrainKinds({x, y, x + s, y + s}, 1 + round % 2);
        for (int ty = 0; ty < 31; ++ty)
            for (int tx = 0; tx < 31; ++tx)
                ASSERT_TRUE(TextureFits(tx, ty)) << "round " << round << " tile " << tx << "," << ty;
    }
}

TEST_F(TerrainToolsTest, ResourcesSaturateAndCountTheirChange)
{
    Planes().resources[TileIndex(10, 10)] = 250;
    editor->resourceStep = 10;
    editor->PaintResources({10, 10, 11, 11}, 1);
    EXPECT_EQ(Planes().resources[TileIndex(10, 10)], 255);
    EXPECT_EQ(editor->resourceTotal, 5);
    editor->PaintResources({9, 10, 11, 11}, 2);
    EXPECT_EQ(Planes().resources[TileIndex(10, 10)], 245);
    EXPECT_EQ(Planes().resources[TileIndex(9, 10)], 0);
    EXPECT_EQ(editor->resourceTotal, -5);
}

TEST_F(TerrainToolsTest, DepositCountFollowsConnectedTiles)
{
    EXPECT_EQ(CountResources(1, 5, 5), 0) << "an empty tile";
    EXPECT_EQ(CountResources(1, -1, 5), 0);
    // Two deposits; the count of one never includes the other, which touches it only diagonally.
    for (int x = 5; x < 10; ++x)
        Planes().resources[TileIndex(x, 5)] = 8;
    Planes().resources[TileIndex(7, 6)] = 16;
    Planes().resources[TileIndex(10, 6)] = 80;
    EXPECT_EQ(CountResources(1, 9, 5), ResourcesAsMoney(56));
    EXPECT_EQ(CountResources(1, 10, 6), ResourcesAsMoney(80));
    EXPECT_EQ(CountResources(0), ResourcesAsMoney(136));
}

TEST_F(TerrainToolsTest, DepositCountMatchesAFloodOverGeneratedFields)
{
    std::mt19937 random(11);
    for (int round = 0; round < 30; ++round) {
        std::bernoulli_distribution filled(0.3 + 0.02 * round);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                Planes().resources[TileIndex(x, y)] = filled(random) ? static_cast<uint8_t>(1 + (x * y) % 200) : 0;
        std::uniform_int_distribution<int> cell(0, 31);
        const int sx = cell(random), sy = cell(random);
        // The oracle: a breadth-first flood over the tiles strictly inside the map.
        int expected = 0;
        if (Planes().resources[TileIndex(sx, sy)] != 0) {
            std::set<int> seen{TileIndex(sx, sy)};
            std::deque<std::pair<int, int>> open{{sx, sy}};
            while (!open.empty()) {
                const auto [x, y] = open.front();
                open.pop_front();
                expected += Planes().resources[TileIndex(x, y)];
                for (const auto& [dx, dy] : {std::pair{0, -1}, std::pair{1, 0}, std::pair{0, 1}, std::pair{-1, 0}}) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx <= 0 || ny <= 0 || nx >= 32 || ny >= 32 || Planes().resources[TileIndex(nx, ny)] == 0 ||
                        !seen.insert(TileIndex(nx, ny)).second)
                        continue;
                    open.push_back({nx, ny});
                }
            }
        }
        ASSERT_EQ(CountResources(1, sx, sy), ResourcesAsMoney(expected)) << round;
    }
}

TEST_F(TerrainToolsTest, TunnelTilesOpenAndCloseInsideTheMargin)
{
    const uint16_t stand = Planes().topHeight[1][TileIndex(10, 10)];
    editor->tunnelKind = 1;
    editor->tunnelVariants = 0x6; // variants 1 and 2
    editor->PaintTunnels({10, 10, 12, 12}, 1);
    for (const auto& [x, y] : {std::pair{10, 10}, std::pair{11, 11}}) {
        EXPECT_NE(Planes().tileWord[TileIndex(x, y)] & TileWord::kTunnel, 0u);
        const int piece = Planes().tunnelCode[TileIndex(x, y)];
        EXPECT_TRUE(piece == 17 || piece == 18) << piece;
    }
    EXPECT_EQ(Planes().topHeight[1][TileIndex(10, 10)], stand - 512);
    // A second pass keeps the depth: only tiles without a tunnel are lowered.
    editor->PaintTunnels({10, 10, 12, 12}, 1);
    EXPECT_EQ(Planes().topHeight[1][TileIndex(10, 10)], stand - 512);
    editor->PaintTunnels({10, 10, 11, 11}, 2);
    EXPECT_EQ(Planes().tileWord[TileIndex(10, 10)] & TileWord::kTunnel, 0u);
    EXPECT_EQ(Planes().tunnelCode[TileIndex(10, 10)], kTunnelPieceNone);
    EXPECT_EQ(Planes().topHeight[1][TileIndex(10, 10)], stand);

    // A rectangle touching the margin (2) on its bottom side, and an empty variant set, do nothing.
    const auto before = Snapshot();
    editor->PaintTunnels({10, 25, 12, 29}, 1);
    editor->tunnelVariants = 0;
    editor->PaintTunnels({14, 14, 16, 16}, 1);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Planes().tunnelCode[TileIndex(14, 14)], Planes().tunnelCode[TileIndex(3, 3)]);
}

TEST_F(TerrainToolsTest, TunnelVariantIsTheNthSetBitCountedCyclically)
{
    struct Case {
        uint32_t variants;
        int random;
        int variant;
    };
    const Case cases[] = {
        {0x1, 0, 0},       {0x1, 15, 0},      {0x6, 0, 1},  {0x6, 1, 2}, {0x6, 2, 1},
        {0x8000, 7, 15},   {0xFFFF, 4, 4},    {0x5, 16, 0}, // only the low four bits of the draw count
        {0x0, 0, -1},      {0x10000, 3, -1}, // no variant in bits 0..15: no piece, and no endless walk
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseTunnelVariant(c.variants, c.random), c.variant) << std::hex << c.variants << " " << c.random;
}

TEST_F(TerrainToolsTest, WaterRaisesFromTheGroundAndLowersToItsOwnLevel)
{
    FillAltitude(3000);
    // A dry tile: its level becomes its lowest corner + 5.
    SetAltitude(11, 11, 2990);
    editor->ApplyWaterTool(10, 10, 1);
    EXPECT_EQ(WaterLevel(10, 10), 2995);
    // A tile whose water stands 5 or more below its lowest corner keeps it; neighbours above go
    // down to it.
    FillAltitude(3000);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            SetWater(x, y, 0);
    SetWater(10, 10, 2990);
    SetWater(10, 9, 3100);
    SetWater(20, 20, 3100);
    editor->ApplyWaterTool(10, 10, 2);
    EXPECT_EQ(WaterLevel(10, 10), 2990);
    EXPECT_EQ(WaterLevel(10, 9), 2990);
    EXPECT_EQ(WaterLevel(20, 20), 3100) << "not connected through low ground";
}

// A raise fill over generated land reaches exactly what a breadth-first flood with the same
// rules reaches (the rules do not depend on the order), keeps the water flags and stays inside
// the map's interior.
TEST_F(TerrainToolsTest, RaiseFillMatchesAFloodOverGeneratedLand)
{
    static constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1}, kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    // The flood of `level` from (sx, sy) over the current altitudes and splits.
    auto flood = [](int sx, int sy, int level) {
        std::vector<int> water(33 * 33, 0);
        auto at = [&water](int x, int y) -> int& { return water[y * 33 + x]; };
        at(sx, sy) = level;
        std::deque<std::pair<int, int>> open{{sx, sy}};
        while (!open.empty()) {
            const auto [x, y] = open.front();
            open.pop_front();
            for (int d = 0; d < 8; ++d) {
                const int nx = x + kDx[d], ny = y + kDy[d];
                if (nx <= 0 || ny <= 0 || nx >= 32 || ny >= 32 || at(nx, ny) >= level)
                    continue;
                const bool below = Altitude(nx, ny) < level;
                if ((d & 1) != 0 && below) {
                    // North-east and south-west cross a split tile, the other two an unsplit one.
                    const int tx = (d == 5 || d == 7) ? x - 1 : x, ty = (d == 1 || d == 7) ? y - 1 : y;
                    const bool isSplit = (Planes().terrainKind[TileIndex(tx, ty)] & CornerByte::kSplit) != 0;
                    if (isSplit != (d == 1 || d == 5))
                        continue;
                }
                at(nx, ny) = level;
                if (below)
                    open.push_back({nx, ny});
            }
        }
        return water;
    };
    std::mt19937 random(5);
    int widest = 0;
    for (int round = 0; round < 25; ++round) {
        std::uniform_int_distribution<int> height(2000, 2400), cell(1, 30), split(0, 1);
        for (int y = 0; y <= 32; ++y)
            for (int x = 0; x <= 32; ++x) {
                SetAltitude(x, y, height(random));
                SetWater(x, y, 0x2000);
                uint8_t& corner = Planes().terrainKind[TileIndex(x, y)];
                corner = static_cast<uint8_t>(split(random) ? corner | CornerByte::kSplit : corner & ~CornerByte::kSplit);
            }
        const int sx = cell(random), sy = cell(random);
        // A dry start tile fills at its lowest corner + 5.
        const int level = 2200;
        for (const auto& [cx, cy] : {std::pair{sx + 1, sy}, std::pair{sx + 1, sy + 1}, std::pair{sx, sy + 1}})
            SetAltitude(cx, cy, std::max(Altitude(cx, cy), level - 5));
        SetAltitude(sx, sy, level - 5);
        const std::vector<int> expected = flood(sx, sy, level);
        widest = std::max(widest, static_cast<int>(std::count(expected.begin(), expected.end(), level)));
        editor->ApplyWaterTool(sx, sy, 1);
        for (int y = 0; y <= 32; ++y)
            for (int x = 0; x <= 32; ++x) {
                ASSERT_EQ(WaterLevel(x, y), expected[y * 33 + x]) << "round " << round << " at " << x << "," << y;
                ASSERT_EQ(Planes().waterHeight[TileIndex(x, y)] & 0xE000, 0x2000) << "the flags stay";
            }
    }
    EXPECT_GT(widest, 100) << "some fills spread far";
}

TEST_F(TerrainToolsTest, ScatteredTrashFallsOncePerBlock)
{
    ScatterTrash(0);
    // Size 0: blocks of 4 tiles from the map's corner, one trash corner at most in each.
    int total = 0;
    for (int by = 0; by < 8; ++by)
        for (int bx = 0; bx < 8; ++bx) {
            int inBlock = 0;
            for (int y = by * 4; y < by * 4 + 4; ++y)
                for (int x = bx * 4; x < bx * 4 + 4; ++x)
                    inBlock += (Planes().terrainKind[TileIndex(x, y)] & CornerByte::kTrash) != 0;
            EXPECT_LE(inBlock, 1);
            total += inBlock;
        }
    EXPECT_GT(total, 20);
}

TEST_F(TerrainToolsTest, PassesChooseTheStages)
{
    AllKinds(0);
    editor->UpdateTerrainRect(world.rect, TerrainPass::kAll);
    // Unchanged corners keep every texture.
    const std::vector<uint32_t> before(Planes().textureWord, Planes().textureWord + kPlaneTiles);
    editor->UpdateTerrainRect({4, 4, 20, 20}, TerrainPass::kTiles);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), Planes().textureWord));

    // 0x70 after an altitude step: cells dropped, tiles and water derived, no joins pass.
    terrain.changes.clear();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            Planes().tileWord[TileIndex(x, y)] &= ~TileWord::kJoins;
    editor->UpdateTerrainRect({8, 8, 12, 12}, TerrainPass::kDropCells | TerrainPass::kTilesAfterAltitudes |
                                                  TerrainPass::kWater);
    EXPECT_EQ(terrain.changes.size(), 1u);
    EXPECT_EQ(Planes().tileWord[TileIndex(10, 10)] & TileWord::kJoins, 0u);
    editor->UpdateTerrainRect({8, 8, 12, 12}, TerrainPass::kJoins);
    EXPECT_NE(Planes().tileWord[TileIndex(10, 10)] & TileWord::kJoins, 0u);

    // A tile under lava is rock; under water it is water.
    FillAltitude(2000);
    for (int y = 0; y <= 32; ++y)
        for (int x = 0; x <= 32; ++x)
            SetWater(x, y, 2600);
    for (const uint8_t liquid : {uint8_t(2), uint8_t(1)}) {
        world.levelInfo.waterKind = liquid;
        editor->UpdateTerrainRect({8, 8, 12, 12}, TerrainPass::kTiles | TerrainPass::kWater);
        EXPECT_EQ(ClassAt(10, 10), liquid == 2 ? TileWord::kClassRock : TileWord::kClassDeep) << int(liquid);
    }
}

} // namespace

namespace {

using editortest::LevelEditorTest;

TEST_F(LevelEditorTest, TrashModePutsTrashOnOneCornerAndShiftTakesItOff)
{
    const auto trash = [](int x, int y) { return (Planes().terrainKind[TileIndex(x, y)] & CornerByte::kTrash) != 0; };
    EditorState().Set(EditorFlag::kTrashMode, true);
    editor->terrainSize = 1; // no spread: the rectangle's first corner
    editor->PaintTerrainKinds({10, 10, 13, 13}, 1);
    EXPECT_TRUE(trash(10, 10));
    int count = 0;
    for (int y = 9; y <= 14; ++y)
        for (int x = 9; x <= 14; ++x)
            count += trash(x, y);
    EXPECT_EQ(count, 1);
    editor->PaintTerrainKinds({8, 8, 14, 14}, 2);
    EXPECT_FALSE(trash(10, 10));
    // Trash put over the whole map comes off with message 401.
    ScatterTrash(2);
    PostEditorMessage(401, 0);
    editor->ProcessEditorMessages();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_FALSE(trash(x, y)) << x << "," << y;
}

} // namespace
