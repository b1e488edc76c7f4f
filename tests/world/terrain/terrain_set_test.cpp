// Terrain sets: canonical corner codes, look-ups with rotation and mirror, and the file reader.
#include "tests/world/terrain_files.h"
#include "tests/world/world_fixture.h"
#include "world/terrain/terrain_set.h"
#include "core/io/streams/file_stream.h"
#include "core/io/streams/stream_values.h"
#include "core/text/string_stream.h"

#include <algorithm>
#include <random>

namespace {

using worldtest::CTerrainFiles;
using worldtest::WorldTest;

uint16_t Code(int c0, int c1, int c2, int c3) { return static_cast<uint16_t>(c0 << 9 | c1 << 6 | c2 << 3 | c3); }

// The corners of a code turned by k places and optionally mirrored, as the symmetry says.
void Corners(uint16_t code, int c[4])
{
    c[0] = code >> 9 & 7;
    c[1] = code >> 6 & 7;
    c[2] = code >> 3 & 7;
    c[3] = code & 7;
}

TEST(CanonicalCornerCode, Cases)
{
    struct Case {
        uint16_t code;
        uint16_t canonical;
        int symmetry;
    };
    const Case cases[] = {
        {0x0001, 0x0001, 0}, // c3 = 1 is already smallest
        {0x0200, 0x0001, 3}, // c0 = 1 turns three places
        {Code(5, 5, 5, 5), Code(5, 5, 5, 5), 0},
        {static_cast<uint16_t>(0x1000 | Code(2, 0, 0, 0)), static_cast<uint16_t>(0x1000 | Code(0, 0, 0, 2)), 3},
        {Code(0, 1, 2, 0), Code(0, 0, 1, 2), 1},
    };
    for (const Case& c : cases) {
        uint16_t code = c.code;
        EXPECT_EQ(CanonicalCornerCode(&code), c.symmetry) << std::hex << c.code;
        EXPECT_EQ(code, c.canonical) << std::hex << c.code;
    }
}

TEST(CanonicalCornerCode, EverySymmetricFormSharesTheCode)
{
    std::mt19937 random(7);
    for (int round = 0; round < 500; ++round) {
        const uint16_t code = static_cast<uint16_t>(random() & 0xFFF);
        int c[4];
        Corners(code, c);
        uint16_t canonical = code;
        CanonicalCornerCode(&canonical);
        for (int k = 0; k < 4; ++k) {
            for (const bool mirror : {false, true}) {
                int t[4];
                for (int i = 0; i < 4; ++i)
                    t[i] = mirror ? c[(3 - i + k) % 4] : c[(i + k) % 4];
                uint16_t other = Code(t[0], t[1], t[2], t[3]);
                CanonicalCornerCode(&other);
                ASSERT_EQ(other, canonical) << std::hex << code;
            }
        }
        ASSERT_LE(canonical, code);
    }
}

class TerrainSetTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ClearTerrainKey();
    }
    CTerrainFiles files;
};

TEST_F(TerrainSetTest, LookUpTurnsStoredTilesToTheAskedCorners)
{
    // Tile 0 is drawn for corners (1, 0, 0, 0), tile 1 for a mirrored pair, tile 2 a trash tile.
    STerrainSetSource set;
    set.name = "Turns";
    set.codes = {Code(1, 0, 0, 0), Code(2, 1, 0, 0), static_cast<uint16_t>(kCornerCodeFlag | Code(4, 4, 4, 4)),
                 Code(4, 4, 4, 4)};
    files.WriteSet("Turns", set);
    ASSERT_EQ(LoadTerrainSet(files.Key("Turns")), 1);

    uint16_t out[kTerrainSetMaxTiles];
    // The stored corners give rotation 0; each turn of the corners turns the tile along:
    // drawn corner i shows stored corner i - r.
    for (int k = 0; k < 4; ++k) {
        int c[4] = {0, 0, 0, 0};
        c[k] = 1;
        ASSERT_EQ(LookUpTerrainTiles(c, 0, out, 0), 1);
        EXPECT_EQ(out[0] & 0x1FF, 0);
        EXPECT_EQ(out[0] & TerrainTile::kMirror, 0);
        EXPECT_EQ(out[0] >> 9 & 3, k) << k;
    }
    // The mirror image of tile 1's corners gets the mirror bit.
    const int mirrored[4] = {1, 2, 0, 0};
    ASSERT_EQ(LookUpTerrainTiles(mirrored, 0, out, 0), 1);
    EXPECT_EQ(out[0] & 0x1FF, 1);
    EXPECT_NE(out[0] & TerrainTile::kMirror, 0);
    // Uniform corners take the variant in place of the stored rotation; the flag asks for trash.
    const int uniform[4] = {4, 4, 4, 4};
    ASSERT_EQ(LookUpTerrainTiles(uniform, 0, out, 3), 1);
    EXPECT_EQ(out[0], 3 | 3 << 9);
    ASSERT_EQ(LookUpTerrainTiles(uniform, 1, out, 0), 1);
    EXPECT_EQ(out[0], 2);
    const int unknown[4] = {6, 6, 6, 7};
    EXPECT_EQ(LookUpTerrainTiles(unknown, 0, out, 0), 0);
}

TEST_F(TerrainSetTest, LookUpAgreesWithTheCornersOfEveryTurn)
{
    // Property: for any asked corners, the one stored pattern of the same canonical code comes
    // back with a rotation and mirror that map its stored corners onto the asked ones.
    STerrainSetSource set;
    set.name = "All";
    set.codes = CanonicalCornerCodes(4);
    files.WriteSet("All", set);
    ASSERT_EQ(LoadTerrainSet(files.Key("All")), 1);
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        int asked[4];
        for (int& k : asked)
            k = static_cast<int>(random() % 4);
        if (asked[0] == asked[1] && asked[1] == asked[2] && asked[2] == asked[3])
            continue;
        uint16_t out[kTerrainSetMaxTiles];
        ASSERT_EQ(LookUpTerrainTiles(asked, 0, out, 0), 1);
        int stored[4];
        Corners(set.codes[out[0] & 0x1FF], stored);
        const int r = out[0] >> 9 & 3;
        const bool mirror = (out[0] & TerrainTile::kMirror) != 0;
        // Drawn corner i shows stored corner i - r, or, mirrored, 3 - i - r.
        bool matches = true;
        for (int i = 0; i < 4; ++i)
            matches = matches && stored[mirror ? (3 - i - r + 8) % 4 : (i - r + 4) % 4] == asked[i];
        EXPECT_TRUE(matches) << asked[0] << asked[1] << asked[2] << asked[3] << " r" << r << " m" << mirror;
    }
}

TEST_F(TerrainSetTest, ReadsAtMost512TilesAndLoadsAKeyOnce)
{
    STerrainSetSource set;
    set.name = "Big";
    set.terrainType = 9;
    set.textureName = "BigTex";
    for (int i = 0; i < 512; ++i)
        set.codes.push_back(Code(0, 0, 0, 1));
    files.WriteSet("Big", set);
    ASSERT_EQ(LoadTerrainSet(files.Key("Big")), 1);
    EXPECT_EQ(LoadedCornerTable().GetEntryCount(), 512);
    EXPECT_EQ(Planes().terrainType, 9);
    EXPECT_EQ(std::string(Planes().terrainName), "Big");
    EXPECT_EQ(terrain.lightings, std::vector<std::string>{"BigTex"});
    // The same key again reads nothing.
    ASSERT_EQ(LoadTerrainSet(files.Key("Big")), 1);
    EXPECT_EQ(terrain.lightings.size(), 1u);
    // A set of 513 codes cannot be written.
    set.codes.push_back(Code(0, 0, 0, 2));
    const uint8_t zero[16] = {};
    EXPECT_EQ(SaveTerrainSet("Bigger", zero, set), 0);
}

TEST_F(TerrainSetTest, The513thCodeEndsTheListWhateverItHolds)
{
    // 513 codes and no end mark: the reader keeps 512 tiles, takes the 513th code for the end
    // and still finds the texture name behind it.
    const uint8_t key[16] = {1, 2, 3};
    {
        CFileStream out;
        ASSERT_EQ(out.Open("Terrains\\Long.dat", kStreamWriteCompressed), 1);
        out.WriteHeader(key, "Long", kTerrainSetValue, 1);
        WriteValue(out, uint8_t{0});
        for (int i = 0; i < 513; ++i)
            WriteValue(out, Code(0, 0, 1, 2));
        WriteString(out, CRefString("LongTex"));
        ASSERT_EQ(out.Close(), 1);
    }
    ASSERT_EQ(LoadTerrainSet(key), 1);
    EXPECT_EQ(LoadedCornerTable().GetEntryCount(), 512);
    EXPECT_EQ(terrain.lightings, std::vector<std::string>{"LongTex"});
}

TEST_F(TerrainSetTest, UnknownFileLeavesTheTableEmptyAndTheKeyAsItWas)
{
    const uint8_t key[16] = {9, 9, 9};
    EXPECT_EQ(LoadTerrainSet(key), 0);
    EXPECT_EQ(LoadedCornerTable().GetEntryCount(), 0);
    EXPECT_TRUE(std::all_of(Planes().terrainKey, Planes().terrainKey + 16, [](uint8_t b) { return b == 0; }));
}

} // namespace
