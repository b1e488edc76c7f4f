// Painting terrain by corners.
#include "editor/terrain_corner.h"
#include "tests/editor/editor_fixture.h"

#include <random>

namespace {

using editortest::EditorTest;

class CornerTest : public EditorTest {
protected:
    // Whether tile (x, y) shows one of the textures of its corners (a trash one with `trash`).
    static bool TextureFits(int x, int y, int trash = 0)
    {
        const int k[4] = {Planes().terrainKind[TileIndex(x, y)] & 7, Planes().terrainKind[TileIndex(x + 1, y)] & 7,
                          Planes().terrainKind[TileIndex(x + 1, y + 1)] & 7,
                          Planes().terrainKind[TileIndex(x, y + 1)] & 7};
        uint16_t list[kTerrainSetMaxTiles];
        const int n = GetTerrainTileCandidates(k, trash, list, 0);
        for (int i = 0; i < n; ++i)
            if (list[i] == (Planes().textureWord[TileIndex(x, y)] & kTextureMask))
                return true;
        return false;
    }
    static int Kind(int x, int y) { return Planes().terrainKind[TileIndex(x, y)] & 7; }

    // A set that only draws tiles of one kind or of one kind next to kind 3.
    void LoadPairSet()
    {
        STerrainSetSource set;
        set.name = "Pairs";
        for (const uint16_t code : CanonicalCornerCodes(6)) {
            bool ok = true;
            int other = -1;
            for (const int shift : {0, 3, 6, 9}) {
                const int k = code >> shift & 7;
                if (k == 3)
                    continue;
                if (other >= 0 && other != k)
                    ok = false;
                other = k;
            }
            if (ok)
                set.codes.push_back(code);
        }
        files.WriteSet("Pairs", set);
        ASSERT_EQ(LoadTerrainSet(files.Key("Pairs")), 1);
    }
};

TEST_F(CornerTest, SameKindRepicksOnlyAUniformTile)
{
    // All corners kind 3 (a new land): the tile is re-picked; trash sets the corner's bit.
    EXPECT_EQ(SetTerrainCorner(world, 3, 1, 10, 10), 1);
    EXPECT_NE(Planes().terrainKind[TileIndex(10, 10)] & CornerByte::kTrash, 0);
    EXPECT_TRUE(TextureFits(10, 10, 1));
    EXPECT_EQ(SetTerrainCorner(world, -1, 0, 10, 10), 1);
    EXPECT_EQ(Planes().terrainKind[TileIndex(10, 10)] & CornerByte::kTrash, 0);
    EXPECT_TRUE(TextureFits(10, 10));
    // A tile whose corners differ is left alone, successfully.
    SetKind(11, 10, 0);
    Planes().textureWord[TileIndex(10, 10)] = 0x1234;
    EXPECT_EQ(SetTerrainCorner(world, 3, 0, 10, 10), 1);
    EXPECT_EQ(Planes().textureWord[TileIndex(10, 10)], 0x1234u);
}

TEST_F(CornerTest, KindWithoutTexturesFailsAndChangesNothing)
{
    const std::vector<uint8_t> before = Snapshot();
    EXPECT_EQ(SetTerrainCorner(world, 6, 0, 12, 12), 0);
    EXPECT_LE(LastCornerLookUps(), 121);
    EXPECT_EQ(Snapshot(), before);
    // A write-protected present kind is refused before anything is looked up.
    EditorState().kindEnabled[3] = 0;
    EXPECT_EQ(SetTerrainCorner(world, 0, 0, 12, 12), 0);
    EXPECT_EQ(LastCornerLookUps(), 0);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(CornerTest, ProtectedNeighboursKeepTheirKind)
{
    LoadPairSet();
    // Kind 5 all around; painting kind 4 in the middle needs its neighbours to become 3 or 4,
    // which kind 5's protection forbids.
    for (int y = 0; y <= 32; ++y)
        for (int x = 0; x <= 32; ++x)
            SetKind(x, y, 5);
    EditorState().kindEnabled[5] = 0;
    const std::vector<uint8_t> before = Snapshot();
    EXPECT_EQ(SetTerrainCorner(world, 4, 0, 12, 12), 0);
    EXPECT_EQ(Snapshot(), before);
    // Unprotected, the neighbours give way and every tile around fits its corners.
    EditorState().kindEnabled[5] = 1;
    ASSERT_EQ(SetTerrainCorner(world, 4, 0, 12, 12), 1);
    EXPECT_EQ(Kind(12, 12), 4);
    for (int y = 10; y < 14; ++y)
        for (int x = 10; x < 14; ++x)
            EXPECT_TRUE(TextureFits(x, y)) << x << "," << y;
}

TEST_F(CornerTest, RandomPaintsLeaveFittingTexturesOrNothing)
{
    // Property over generated paints: a success leaves the painted kind and a fitting texture on
    // every tile of the block inside the world; a failure leaves the world byte-identical.
    LoadPairSet();
    std::mt19937 random(3);
    // Every tile starts with a fitting texture.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(SetTerrainCorner(world, -1, 0, x, y), x < 31 && y < 31 ? 1 : 0);
    int successes = 0, failures = 0;
    for (int round = 0; round < 300; ++round) {
        const int x = static_cast<int>(random() % 32);
        const int y = static_cast<int>(random() % 32);
        const int kind = static_cast<int>(random() % 6);
        const std::vector<uint8_t> before = Snapshot();
        if (SetTerrainCorner(world, kind, 0, x, y)) {
            ++successes;
            ASSERT_EQ(Kind(x, y), kind);
            for (int ty = std::max(y - 2, 0); ty < std::min(y + 2, 31); ++ty)
                for (int tx = std::max(x - 2, 0); tx < std::min(x + 2, 31); ++tx)
                    ASSERT_TRUE(TextureFits(tx, ty)) << "round " << round << " tile " << tx << "," << ty;
        } else {
            ++failures;
            ASSERT_EQ(Snapshot(), before) << round;
        }
        ASSERT_LE(LastCornerLookUps(), 121);
    }
    EXPECT_GT(successes, 0);
    EXPECT_GT(failures, 0);
}

TEST_F(CornerTest, CornersOutsideTheWorldReadAsKind3AndAreNeverWritten)
{
    world.rect = {0, 0, 32, 32};
    SetKind(32, 5, 6); // beyond the right edge: another world's corner
    ASSERT_EQ(SetTerrainCorner(world, 0, 0, 31, 5), 1);
    EXPECT_EQ(Kind(31, 5), 0);
    EXPECT_EQ(Kind(32, 5), 6);
    EXPECT_EQ(Planes().textureWord[TileIndex(31, 5)], 0u); // partly outside: never written
}

} // namespace
