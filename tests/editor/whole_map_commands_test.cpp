// The whole-map commands: range fit, water clearing, inversion, noise, textures by altitude, and
// the height-map import with its fuzz test.
#include "editor/heightmap_import.h"
#include "tests/editor/level_editor_fixture.h"
#include "tests/support/fuzz.h"
#include "tests/support/temp_dir.h"

#include <bit>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace {

using editortest::LevelEditorTest;

class WholeMapTest : public LevelEditorTest {
protected:
    // Every corner of the edit rectangle from f(x, y).
    template <class F>
    void Fill(F f)
    {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                SetAltitude(x, y, f(x, y));
    }
    std::pair<int, int> Range() const
    {
        int low = 1 << 30, high = -1;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                low = std::min(low, Altitude(x, y));
                high = std::max(high, Altitude(x, y));
            }
        return {low, high};
    }
};

TEST_F(WholeMapTest, FitAltitudeRangeByType)
{
    // Within the range: type 0 and type 2 leave it, type 1 re-centres it.
    Fill([](int x, int y) { return 1000 + 20 * x + 10 * y; });
    EXPECT_EQ(editor->FitAltitudeRange(0), 0);
    EXPECT_EQ(Altitude(0, 0), 1000);
    editor->FitAltitudeRange(2);
    EXPECT_EQ(Altitude(0, 0), 1000);
    EXPECT_EQ(editor->FitAltitudeRange(1), 1);
    // Span 930: slack 5021, the minimum goes to 768 + 2510.
    EXPECT_EQ(Range(), (std::pair{3278, 4208}));

    // 1000..8000 with type 0: slack 0, the wide-span flag, shift -232, the top clipped, and the
    // sea level at the middle of the span after the shift.
    Fill([](int x, int y) { return x == 5 && y == 5 ? 8000 : 1000; });
    SetWater(3, 3, 1500 | 0x2000);
    EXPECT_EQ(editor->FitAltitudeRange(0), 1);
    EXPECT_TRUE(EditorState().Has(EditorFlag::kWideAltitudeSpan));
    EXPECT_EQ(Altitude(0, 0), 768);
    EXPECT_EQ(Altitude(5, 5), 6719);
    EXPECT_EQ(world.waterLevel, 4268);
    EXPECT_EQ(Planes().waterHeight[TileIndex(3, 3)], 1268 | 0x2000); // flags kept
    EXPECT_EQ(WaterLevel(4, 4), 0);

    // Type 2 clamps only.
    Fill([](int x, int) { return x == 0 ? 100 : 7000; });
    EXPECT_EQ(editor->FitAltitudeRange(2), 1);
    EXPECT_EQ(Range(), (std::pair{768, 6719}));
}

TEST_F(WholeMapTest, InvertAndClearWater)
{
    Fill([](int x, int) { return 768 + x * 191; }); // 768..6689
    const auto [low, high] = Range();
    editor->InvertAltitudes();
    EXPECT_EQ(Altitude(0, 0), high);
    EXPECT_EQ(Range(), (std::pair{low, high}));
    EXPECT_EQ(editor->modified, 1);
    // A low point at 0 ends above the range (no clamping).
    Fill([](int x, int) { return x == 0 ? 0 : 6000; });
    editor->InvertAltitudes();
    EXPECT_EQ(Altitude(0, 0), 6768);

    SetWater(2, 2, 3000 | 0x4000);
    SetWater(20, 9, 100);
    editor->UndoOrClearWater(1);
    EXPECT_EQ(Planes().waterHeight[TileIndex(2, 2)], 0x4000);
    EXPECT_EQ(WaterLevel(20, 9), 0);
}

TEST_F(WholeMapTest, NoiseMessageGeneratesFitsAndCanBeUndone)
{
    FillAltitude(3000);
    editor->currentTool = EditorTool::kAltitudes;
    auto* record = new CEditorPropertiesRecord(418);
    record->m_parameter = 1;
    record->value1 = std::bit_cast<int32_t>(1.0e6f);
    record->value2 = std::bit_cast<int32_t>(0.8f);
    record->value3 = 1;
    ASSERT_EQ(PostEditorMessage(record), 1);
    editor->ProcessEditorMessages();
    const auto [low, high] = Range();
    EXPECT_GE(low, 768);
    EXPECT_LE(high, 6719);
    EXPECT_GT(high - low, 1000);
    EXPECT_EQ(editor->modified, 1);
    // Message 416 puts the altitudes back.
    ASSERT_EQ(PostEditorMessage(416, 0), 1);
    editor->ProcessEditorMessages();
    EXPECT_EQ(Range(), (std::pair{3000, 3000}));
}

TEST_F(WholeMapTest, AutoTexturingByAltitudeBands)
{
    // Flat: every tile kind 0.
    FillAltitude(3000);
    editor->AutoTextureByAltitude();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(Planes().terrainKind[TileIndex(x, y)] & 7, 0) << x << "," << y;
    // A ramp along x: low columns sand or its spectral variant (5, 6), the top rock (0), and no
    // inner corner left alone among other kinds.
    Fill([](int x, int) { return 1000 + 150 * x; });
    editor->AutoTextureByAltitude();
    auto kind = [](int x, int y) { return Planes().terrainKind[TileIndex(x, y)] & 7; };
    for (int y = 1; y < 31; ++y) {
        EXPECT_TRUE(kind(2, y) == 5 || kind(2, y) == 6) << y;
        EXPECT_EQ(kind(30, y), 0) << y;
    }
    for (int y = 1; y <= 30; ++y)
        for (int x = 1; x <= 30; ++x) {
            bool alone = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if ((dx != 0 || dy != 0) && kind(x + dx, y + dy) == kind(x, y))
                        alone = false;
            EXPECT_FALSE(alone && kind(x, y) != kind(x - 1, y - 1)) << x << "," << y;
        }
}

// --- the height-map import ---

std::vector<uint8_t> Bmp(int width, int height, int bits, int compression, const std::function<uint8_t(int, int)>& pixel)
{
    const int rows = height < 0 ? -height : height;
    const size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
    const uint32_t offset = 54 + 1024;
    std::vector<uint8_t> out(offset + stride * static_cast<size_t>(rows), 0);
    auto put32 = [&out](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, static_cast<uint32_t>(out.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    out[26] = 1;
    out[28] = static_cast<uint8_t>(bits);
    put32(30, static_cast<uint32_t>(compression));
    // Stored row k is picture row rows - 1 - k (bottom row first) unless the height is negative.
    for (int k = 0; k < rows; ++k)
        for (int c = 0; c < width; ++c)
            out[offset + static_cast<size_t>(k) * stride + static_cast<size_t>(c)] = pixel(height < 0 ? k : rows - 1 - k, c);
    return out;
}

TEST(HeightmapArgumentsTest, NameAndScale)
{
    char name[kHeightmapNameLimit + 1];
    int scale = 0;
    ASSERT_TRUE(ParseHeightmapArguments("hills 4", name, &scale));
    EXPECT_STREQ(name, "hills.bmp");
    EXPECT_EQ(scale, 4);
    ASSERT_TRUE(ParseHeightmapArguments("hills.bmp", name, &scale));
    EXPECT_STREQ(name, "hills.bmp");
    EXPECT_EQ(scale, 16);
    ASSERT_TRUE(ParseHeightmapArguments("Hills.BMP", name, &scale)); // the test is case sensitive
    EXPECT_STREQ(name, "Hills.BMP.bmp");
    EXPECT_FALSE(ParseHeightmapArguments("", name, &scale));
    EXPECT_FALSE(ParseHeightmapArguments("   ", name, &scale));
    EXPECT_FALSE(ParseHeightmapArguments(nullptr, name, &scale));
    // A name that would not fit the name buffer is refused, not cut or written past it.
    EXPECT_TRUE(ParseHeightmapArguments("abcdefghijklmno", name, &scale)); // 19 with ".bmp"
    EXPECT_FALSE(ParseHeightmapArguments("abcdefghijklmnop", name, &scale));
    EXPECT_FALSE(ParseHeightmapArguments(std::string(300, 'x').c_str(), name, &scale));
}

TEST(HeightmapPictureTest, HeaderChecks)
{
    auto grey = [](int, int) -> uint8_t { return 7; };
    SHeightmapPicture picture;
    const auto good = Bmp(5, 3, 8, 0, grey);
    ASSERT_TRUE(ReadHeightmapPicture(good.data(), good.size(), &picture));
    EXPECT_EQ(picture.stride, 8u);
    // A last row without its padding is still whole.
    EXPECT_TRUE(ReadHeightmapPicture(good.data(), good.size() - 3, &picture));
    EXPECT_FALSE(ReadHeightmapPicture(good.data(), good.size() - 4, &picture));
    const std::vector<std::vector<uint8_t>> refused = {
        Bmp(5, 3, 24, 0, grey), Bmp(5, 3, 8, 1, grey), Bmp(0, 3, 8, 0, grey), Bmp(5, 0, 8, 0, grey),
        std::vector<uint8_t>(good.begin(), good.begin() + 20),
    };
    for (const auto& bytes : refused)
        EXPECT_FALSE(ReadHeightmapPicture(bytes.data(), bytes.size(), &picture));
    auto notBm = good;
    notBm[0] = 'X';
    EXPECT_FALSE(ReadHeightmapPicture(notBm.data(), notBm.size(), &picture));
    auto farOffset = good;
    farOffset[10] = 0xFF;
    farOffset[13] = 0x7F;
    EXPECT_FALSE(ReadHeightmapPicture(farOffset.data(), farOffset.size(), &picture));
    auto negativeWidth = good;
    negativeWidth[21] = 0xFF;
    EXPECT_FALSE(ReadHeightmapPicture(negativeWidth.data(), negativeWidth.size(), &picture));
}

TEST(HeightmapPictureTest, FuzzedHeadersAndRowsNeverReadOutside)
{
    const auto seedA = Bmp(7, 5, 8, 0, [](int r, int c) { return static_cast<uint8_t>(r * 7 + c); });
    const auto seedB = Bmp(4, -3, 8, 0, [](int r, int c) { return static_cast<uint8_t>(r + c); });
    testsupport::FuzzReader({seedA, seedB}, 4000, [](const uint8_t* data, size_t size) {
        SHeightmapPicture picture;
        if (!ReadHeightmapPicture(data, size, &picture))
            return;
        // Every byte the import may use lies inside the data.
        unsigned sum = 0;
        for (int r = 0; r < picture.height; ++r)
            for (int c = 0; c < picture.width; ++c)
                sum += picture.At(r, c);
        (void)sum;
    });
}

class HeightmapImportTest : public WholeMapTest {
protected:
    void SetUp() override
    {
        WholeMapTest::SetUp();
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
    }
    void TearDown() override
    {
        std::filesystem::current_path(previous);
        WholeMapTest::TearDown();
    }
    void Write(const char* name, const std::vector<uint8_t>& bytes) const { dir.Write(name, bytes); }
    testsupport::TempDir dir;
    std::filesystem::path previous;
};

TEST_F(HeightmapImportTest, ASmallPictureStandsUprightAndItsEdgesRepeat)
{
    // 16 x 8 on the 32 x 32 map; byte = 10 + column + 3 x picture row (row 0 the top).
    Write("hills.bmp", Bmp(16, 8, 8, 0, [](int r, int c) { return static_cast<uint8_t>(10 + c + 3 * r); }));
    FillAltitude(4000);
    ASSERT_EQ(ImportHeightmapBmp("hills 4"), 1);
    // Byte column c goes to point c + 1, so columns 0..14 are used; the lowest is 10.
    EXPECT_EQ(Altitude(1, 0), 2048);
    EXPECT_EQ(Altitude(15, 7), 2048 + (14 + 21) * 4);
    EXPECT_EQ(Altitude(0, 3), 2048); // column 0 keeps 2048
    // Right margin repeats point 15 of its row; rows 8.. repeat row 7.
    EXPECT_EQ(Altitude(25, 2), Altitude(15, 2));
    EXPECT_EQ(Altitude(31, 7), Altitude(15, 7));
    EXPECT_EQ(Altitude(9, 20), Altitude(9, 7));
    EXPECT_EQ(Altitude(30, 31), Altitude(15, 7));
    // The default scale of 16.
    ASSERT_EQ(ImportHeightmapBmp("hills.bmp"), 1);
    EXPECT_EQ(Altitude(15, 7), 2048 + (14 + 21) * 16);
}

TEST_F(HeightmapImportTest, RefusedFilesLeaveTheMap)
{
    Write("deep.bmp", Bmp(8, 8, 24, 0, [](int, int) -> uint8_t { return 0; }));
    Write("packed.bmp", Bmp(8, 8, 8, 1, [](int, int) -> uint8_t { return 0; }));
    auto cut = Bmp(16, 16, 8, 0, [](int, int) -> uint8_t { return 9; });
    cut.resize(cut.size() - 40);
    Write("cut.bmp", cut);
    FillAltitude(4000);
    const auto before = Snapshot();
    for (const char* arguments : {"deep", "packed", "cut", "missing", "", "averyveryverylongname"})
        EXPECT_EQ(ImportHeightmapBmp(arguments), 0) << arguments;
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(HeightmapImportTest, ResultsStayInTheEditorsRange)
{
    Write("steep.bmp", Bmp(40, 40, 8, 0, [](int r, int c) { return static_cast<uint8_t>((r * 40 + c) % 256); }));
    ASSERT_EQ(ImportHeightmapBmp("steep 100"), 1);
    const auto [low, high] = Range();
    EXPECT_GE(low, 768);
    EXPECT_EQ(high, 6719);
}

} // namespace
