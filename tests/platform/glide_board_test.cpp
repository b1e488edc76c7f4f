// The emulated Glide board through our Glide library: the library table, queries, vertex layout,
// culling and primitive lists on the recording back end; the combine units, depth, fog, texture
// memory and the 565 read-back drawn by the OpenGL back end in a headless window.
#include "platform/glide/glide_board.h"
#include "platform/window/main_window.h"
#include "support/fuzz.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace glide_board_test {

using namespace glide;

// The entry points of the board's library, looked up by name as a renderer does.
struct SEntries {
// The entry point list is expanded twice: here it declares one typed pointer for each entry, in
// the constructor it fills them, so a new entry in the list needs no change in this struct.
#define TORVANE_GLIDE_POINTER(name, bytes, result, params) name##Fn* name = nullptr;
    TORVANE_GLIDE_ENTRY_POINTS(TORVANE_GLIDE_POINTER)
#undef TORVANE_GLIDE_POINTER
    SEntries()
    {
        CGlideLibrary* library = OpenGlideLibrary("glide3x.dll");
        // Steps through kDecoratedNames in the order of the entry point list. The two must agree
        // entry by entry, or a pointer would be cast to the type of another function.
        int i = 0;
#define TORVANE_GLIDE_FIND(name, bytes, result, params)                                                                \
    name = reinterpret_cast<name##Fn*>(FindGlideEntryPoint(library, kDecoratedNames[i++]));
        TORVANE_GLIDE_ENTRY_POINTS(TORVANE_GLIDE_FIND)
#undef TORVANE_GLIDE_FIND
    }
};

// The renderer's 40-byte record: x, y, packed colour, z, w, s, t, two unused words, fog.
struct SVertex {
    // The offsets are part of the test: x 0, y 4, argb 8, z 12, w 16, s 20, t 24, unused 28 and
    // fog 36. Open passes these numbers to grVertexLayout, so moving a field means changing them
    // there too.
    float x, y;
    uint32_t argb;
    float z, w, s, t;
    uint32_t unused[2];
    float fog;
};

IWindowSystem& Windows()
{
    // Built on the first call and shared by the tests of this file. The pointer is released from
    // its owner and never deleted, so the window lives until the process ends and no destructor
    // runs at exit. A failed creation is not reported here; the OpenGL fixture asks HasMainWindow.
    static IWindowSystem* windows = [] {
        IWindowSystem* made = CreateSdlWindowSystem().release();
        made->CreateMainWindow(64, 48, "Glide board test");
        made->ShowMainWindow();
        return made;
    }();
    return *windows;
}

class GlideBoardTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The factory set by Open captures this fixture, so it has to be taken out before the
        // fixture is destroyed. The board itself is shared between tests, hence the reset.
        SetBoardBackEndFactory(nullptr);
        Board().Reset();
    }
    // Opens the board in the window (recording or OpenGL) with the renderer's layout.
    bool Open(bool recording)
    {
        Board().Reset();
        if (recording)
            SetBoardBackEndFactory([this] {
                // The board gets ownership and the fixture keeps only a raw pointer to look at the
                // recorded draws. It is null until the board calls the factory, and usable only
                // while the board holds the back end.
                auto made = std::make_unique<CRecordingBackEnd>();
                rec = made.get();
                return std::unique_ptr<IBoardBackEnd>(std::move(made));
            });
        else
            SetBoardBackEndFactory(nullptr);
        g.grGlideInit();
        // The window system's address travels as the integer window handle. The last two arguments
        // ask for two colour buffers and one auxiliary buffer, here used for depth; a zero context
        // means that opening failed.
        if (g.grSstWinOpen(reinterpret_cast<uintptr_t>(&Windows()), kResolutionNone, kRefreshNone, kColorFormatRgba,
                           kOriginUpperLeft, 2, 1) == 0)
            return false;
        // Offsets into SVertex. One entry at 20 covers both s and t, so t is read from 24.
        g.grVertexLayout(kParamXY, 0, kParamEnable);
        g.grVertexLayout(kParamPargb, 8, kParamEnable);
        g.grVertexLayout(kParamZ, 12, kParamEnable);
        g.grVertexLayout(kParamW, 16, kParamEnable);
        g.grVertexLayout(kParamSt0, 20, kParamEnable);
        g.grVertexLayout(kParamFogExt, 36, kParamEnable);
        g.grDepthBufferMode(kDepthBufferZ);
        // The greater depth wins. Together with the clear to depth 0 below, a first rectangle at
        // 1000 passes everywhere, and a later one must have at least the depth already stored.
        g.grDepthBufferFunction(kCmpGEqual);
        // With the local function the result is the local colour alone, here the one interpolated
        // from the vertices; the factor and the other input play no part.
        g.grColorCombine(kCombineFunctionLocal, kCombineFactorZero, kCombineLocalIterated, kCombineOtherIterated, 0);
        g.grAlphaCombine(kCombineFunctionLocal, kCombineFactorZero, kCombineLocalIterated, kCombineOtherIterated, 0);
        g.grBufferClear(0, 0, 0);
        return true;
    }
    // A rectangle of two triangles in one colour at a depth, texture coordinates over 0..256.
    void Rect(float x0, float y0, float x1, float y1, uint32_t argb, float z, float fog = 1.0f)
    {
        SVertex v[4] = {{x0, y0, argb, z, 1, 0, 0, {}, fog},
                        {x1, y0, argb, z, 1, 256, 0, {}, fog},
                        {x0, y1, argb, z, 1, 0, 256, {}, fog},
                        {x1, y1, argb, z, 1, 256, 256, {}, fog}};
        // Corners 0, 1, 2 and 2, 1, 3 share the diagonal and turn the same way, so culling treats
        // both halves alike.
        const void* list[6] = {&v[0], &v[1], &v[2], &v[2], &v[1], &v[3]};
        g.grDrawVertexArray(kTriangles, 6, list);
    }
    uint16_t Pixel(uint32_t x, uint32_t y)
    {
        // Starts as white, so a read that failed is not taken for the black of a cleared buffer.
        // The stride of 2 is one 16-bit pixel.
        uint16_t p = 0xFFFF;
        EXPECT_EQ(g.grLfbReadRegion(kBufferBack, x, y, 1, 1, 2, &p), 1);
        return p;
    }

    SEntries g;
    CRecordingBackEnd* rec = nullptr;
};

TEST_F(GlideBoardTest, TheLibraryOffersEveryNameAndAnswersItsQueries)
{
    int count = 0;
    const SGlideExport* exports = BoardExports(&count);
    ASSERT_EQ(count, kEntryPointCount);
    for (int i = 0; i < count; ++i)
        EXPECT_STREQ(exports[i].name, kDecoratedNames[i]);
    EXPECT_EQ(OpenGlideLibrary("glide2x.dll"), nullptr);
    int32_t answer = 0;
    // The return value is the number of bytes written. Too small a buffer or an unknown query
    // gives 0.
    EXPECT_EQ(g.grGet(kGetNumTmu, 4, &answer), 4u);
    EXPECT_EQ(answer, 2);
    EXPECT_EQ(g.grGet(kGetNumTmu, 2, &answer), 0u) << "no room for the answer";
    EXPECT_EQ(g.grGet(0x7777, 4, &answer), 0u);
    const SGrResolution any{kQueryAny, kRefresh60, 2, 1};
    // Without a list the call only returns the bytes needed, here for 16 resolutions. The second
    // query names resolution 12 and leaves the rest open, which matches a single entry.
    EXPECT_EQ(g.grQueryResolutions(&any, nullptr), 16 * int32_t(sizeof(SGrResolution)));
    const SGrResolution one{12, kQueryAny, kQueryAny, kQueryAny};
    SGrResolution list[2] = {};
    EXPECT_EQ(g.grQueryResolutions(&one, list), int32_t(sizeof(SGrResolution)));
    EXPECT_EQ(list[0].resolution, 12);
    // The levels from 32 by 32 down to 1 by 1 hold 1024 + 256 + 64 + 16 + 4 + 1 = 1365 texels, at
    // two bytes each 2730.
    EXPECT_EQ(g.grTexCalcMemRequired(0, 5, 0, kTexFmtRgb565), 2730u);
    EXPECT_EQ(g.grTexCalcMemRequired(0, 9, 0, kTexFmtRgb565), 0u) << "levels above 256 do not exist";
    // This test never calls Open, so grGlideInit has not run and no context may be handed out.
    EXPECT_EQ(g.grSstWinOpen(0, 7, 0, kColorFormatRgba, 0, 2, 1), GrContext(0)) << "not initialised";
}

TEST_F(GlideBoardTest, VerticesAreReadAtTheLayoutsOffsetsCulledAndListedAsTriangles)
{
    ASSERT_TRUE(Open(true));
    g.grFogMode(kFogWithTableOnFogCoord);
    uint8_t table[64];
    for (int i = 0; i < 64; ++i)
        table[i] = uint8_t(i * 4);
    g.grFogTable(table);
    SVertex a{1, 2, 0x80FF0000u, 300, 1, 16, 32, {}, 1.0f};
    // A fog coordinate of 2^-8 falls on entry 32 of the table. The loop above stored 32 * 4 = 128
    // there, which gives the 128/255 expected below. The other two corners use the ends 1 and 0,
    // where no fog applies.
    SVertex b{10, 2, 0, 0, 1, 0, 0, {}, std::exp2(-8.0f)};
    SVertex c{1, 20, 0, 0, 1, 0, 0, {}, 0.0f};
    g.grDrawTriangle(&a, &b, &c);
    ASSERT_EQ(rec->draws.size(), 1u);
    const SBoardVertex& v = rec->draws[0].corners[0];
    EXPECT_FLOAT_EQ(v.x, 1);
    EXPECT_FLOAT_EQ(v.y, 2);
    EXPECT_EQ(v.argb, 0x80FF0000u);
    EXPECT_FLOAT_EQ(v.z, 300);
    EXPECT_FLOAT_EQ(v.t, 32);
    EXPECT_FLOAT_EQ(v.fog, 0.0f) << "coordinate 1: no fog";
    EXPECT_NEAR(rec->draws[0].corners[1].fog, 128.0f / 255.0f, 1e-4f) << "half way down the table";
    EXPECT_FLOAT_EQ(rec->draws[0].corners[2].fog, 0.0f) << "coordinate 0: no fog";

    // Culling of the screen turn; strips and fans become lists.
    g.grCullMode(kCullNegative);
    // The two calls list the same corners in opposite turns, so exactly one is culled and the
    // count rises from 1 to 2.
    g.grDrawTriangle(&a, &c, &b);
    g.grDrawTriangle(&a, &b, &c);
    EXPECT_EQ(rec->draws.size(), 2u);
    g.grCullMode(kCullDisable);
    SVertex d{10, 20, 0, 0, 1, 0, 0, {}, 1};
    const void* strip[4] = {&a, &b, &c, &d};
    // Four vertices make two triangles both as a strip and as a fan, and the back end receives
    // them as separate triangles: six corners.
    g.grDrawVertexArray(kTriangleStrip, 4, strip);
    EXPECT_EQ(rec->draws.back().corners.size(), 6u);
    const SVertex fan[4] = {a, b, c, d};
    // Takes the records themselves with their size as the stride, whereas grDrawVertexArray takes
    // a list of pointers.
    g.grDrawVertexArrayContiguous(kTriangleFan, 4, fan, sizeof(SVertex));
    EXPECT_EQ(rec->draws.back().corners.size(), 6u);
    const void* broken[3] = {&a, nullptr, &c};
    const size_t before = rec->draws.size();
    g.grDrawVertexArray(kTriangles, 3, broken);
    EXPECT_EQ(rec->draws.size(), before) << "a missing vertex draws nothing";
}

TEST_F(GlideBoardTest, TextureMemoryHoldsBytesByAddressAndRefusesWhatOverrunsIt)
{
    ASSERT_TRUE(Open(true));
    std::vector<uint16_t> texels(32 * 32, 0xF800);
    SGrTexInfo info{5, 5, 0, kTexFmtRgb565, texels.data()};
    // Uses an address away from the start of the memory, so an address that was ignored on either
    // the download or the source side could show up.
    g.grTexDownloadMipMap(0, 2736, kMipMapLevelMaskBoth, &info);
    g.grTexSource(0, 2736, kMipMapLevelMaskBoth, &info);
    g.grColorCombine(kCombineFunctionScaleOther, kCombineFactorLocal, kCombineLocalIterated, kCombineOtherTexture, 0);
    const SBoardTexture* t = Board().CurrentTexture();
    ASSERT_NE(t, nullptr);
    // 0xF800 is full red in 565. The decoded texel has alpha in the top byte and red in the
    // lowest, so red reads 0xFF0000FF and the blue texels further down read 0xFFFF0000.
    EXPECT_EQ(t->levels[0][0], 0xFF0000FFu);
    const uint32_t version = t->version;
    std::fill(texels.begin(), texels.end(), uint16_t(0x001F));
    // There is no second grTexSource: the source stays set, and the board has to notice by itself
    // that the bytes below it changed.
    g.grTexDownloadMipMap(0, 2736, kMipMapLevelMaskBoth, &info);
    t = Board().CurrentTexture();
    EXPECT_NE(t->version, version) << "new bytes at the address decode again";
    EXPECT_EQ(t->levels[0][0], 0xFFFF0000u);
    // A texture that would run past the memory is not stored, and sourcing it draws untextured.
    const uint32_t end = g.grTexMaxAddress(0);
    // The one level described by info takes 32 * 32 * 2 = 2048 bytes, far more than the 100 left
    // before the highest address.
    g.grTexDownloadMipMap(0, end - 100, kMipMapLevelMaskBoth, &info);
    g.grTexSource(0, end - 100, kMipMapLevelMaskBoth, &info);
    EXPECT_EQ(Board().CurrentTexture(), nullptr);
    SGrTexInfo wrong{5, 5, 0, 77, texels.data()};
    g.grTexDownloadMipMap(0, 0, kMipMapLevelMaskBoth, &wrong);
    g.grTexSource(0, 0, kMipMapLevelMaskBoth, &wrong);
    EXPECT_EQ(Board().CurrentTexture(), nullptr) << "an unknown format";
}

// Arbitrary call sequences from a caller: texture descriptions with any level codes, aspects,
// formats and addresses, any vertex layout, combine and blend codes, vertex records of any bits,
// primitive lists with missing vertices, and read-backs of any rectangle. The board must neither
// crash nor read or write outside what it was given.
TEST_F(GlideBoardTest, ArbitraryCallSequencesStayInsideTheirBuffers)
{
    ASSERT_TRUE(Open(true));
    // Keeps the recorded draws from piling up over thousands of inputs; the triangle counter
    // checked at the end still runs.
    rec->keepDraws = false;
    rec->windowWidth = 64;
    // Large enough for a 256 by 256 texture of two-byte texels with all its smaller levels, which
    // takes 174,762 bytes. Whatever description the input makes up, the data pointer is this one
    // buffer.
    std::vector<uint8_t> texels(200000);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = uint8_t(i * 131);
    auto call = [&](const uint8_t* data, size_t size) {
        size_t at = 0;
        // Gives zeros once the input is used up, so an operation cut off in the middle still gets
        // its arguments, and the loop below ends because at has reached size.
        auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
        auto word = [&]() -> uint32_t { return uint32_t(next()) | uint32_t(next()) << 8 | uint32_t(next()) << 16; };
        // The first 1024 bytes of an input become four vertex records of 256 bytes. Shorter inputs
        // leave the rest zero and run no operation, which is why both seeds begin with 1024 bytes.
        alignas(16) uint8_t records[4][256];
        for (auto& record : records)
            for (uint8_t& b : record)
                b = next();
        while (at < size) {
            const uint8_t op = next();
            const int32_t tmu = next() & 1;
            switch (op % 8) {
            case 0:
            case 1: {
                // The level and aspect codes are signed bytes, so negative values are tried as
                // well.
                SGrTexInfo info{int8_t(next()), int8_t(next()), int8_t(next()), next(), texels.data()};
                // Three bytes times four reach up to 67,108,860, so addresses far beyond a small
                // texture memory occur too.
                const uint32_t address = word() * 4;
                if (op % 8 == 0)
                    g.grTexDownloadMipMap(tmu, address, kMipMapLevelMaskBoth, &info);
                else
                    g.grTexSource(tmu, address, kMipMapLevelMaskBoth, &info);
                break;
            }
            case 2:
                // The highest offset is 231, which leaves 25 bytes to the end of the 256-byte
                // record: room for any single parameter, so a read past the record would be the
                // board's doing.
                g.grVertexLayout(next(), next() % 232, next() & 1);
                break;
            case 3:
                g.grColorCombine(next() % 8, next() % 16, next() % 2, next() % 3, 0);
                g.grAlphaCombine(next() % 8, next() % 16, next() % 2, next() % 3, 0);
                g.grAlphaBlendFunction(next() % 9, next() % 9, kBlendOne, kBlendZero);
                break;
            case 4:
                g.grDrawTriangle(records[next() % 4], records[next() % 4], records[next() % 4]);
                break;
            case 5: {
                const void* list[8];
                // At most 8, the size of list; one pick in five possible values puts a null
                // pointer in the list.
                const uint32_t count = next() % 9;
                for (uint32_t i = 0; i < count; ++i) {
                    const uint8_t pick = next() % 5;
                    list[i] = pick == 4 ? nullptr : records[pick];
                }
                g.grDrawVertexArray(next() % 8, count, list);
                break;
            }
            case 6: {
                uint16_t pixels[48 * 48];
                // Width and height stay below 48, so a tightly packed region fits into pixels. The
                // corner may be as far out as 255, well outside the 64 by 48 window.
                const uint32_t w = next() % 48, h = next() % 48;
                g.grLfbReadRegion(next() % 3, next(), next(), w, h, w * 2, pixels);
                break;
            }
            default: {
                uint8_t table[64];
                std::fill(std::begin(table), std::end(table), next());
                g.grFogTable(table);
                g.grFogMode(next() % 3);
                g.grCullMode(next() % 3);
                g.grBufferClear(word(), next(), word());
                break;
            }
            }
        }
    };
    std::vector<testsupport::Bytes> seeds;
    testsupport::Bytes seed(1024 + 64);
    for (size_t i = 0; i < seed.size(); ++i)
        seed[i] = uint8_t(i * 7 + 3);
    seeds.push_back(seed);
    // A download, a source, a textured combine and draws.
    testsupport::Bytes calls(1024, 0);
    // The first nine bytes are one download: operation 0, unit 0, levels 5 and 5, aspect 0, format
    // 10 and three address bytes. The next nine repeat them with operation 1, which makes the same
    // texture the source.
    const uint8_t steps[] = {0, 0, 5, 5, 0, 10, 0, 0, 0, 1, 0, 5, 5, 0, 10, 0, 0, 0, 3, 0,  3,  1, 0, 1,
                             3, 1, 0, 1, 4, 4,  0, 1, 2, 4, 5, 0, 3, 0, 1,  2, 6, 6, 0, 16, 16, 1, 0, 0};
    calls.insert(calls.end(), std::begin(steps), std::end(steps));
    seeds.push_back(calls);
    testsupport::FuzzReader(seeds, 3000, call);
    // Shows that the inputs got as far as drawing; a run in which each call was refused early
    // would prove little.
    EXPECT_GT(rec->triangles, 0u);
}

class GlideBoardGLTest : public GlideBoardTest {
protected:
    void SetUp() override
    {
        // The window is checked first, as Open hands it to the board. A skip in SetUp also keeps
        // the test body from running, so a machine without OpenGL reports skipped tests and not
        // failures.
        if (!Windows().HasMainWindow() || !Open(false))
            GTEST_SKIP() << "no OpenGL window here";
    }
};

TEST_F(GlideBoardGLTest, CombineUnitsChooseVertexConstantOrTextureColours)
{
    // Vertex colour.
    Rect(0, 0, 8, 8, 0xFFFF0000u, 1000);
    // Read-back is 565: full red is 0xF800, full green 0x07E0 and full blue 0x001F. The point lies
    // in the middle of the rectangle, away from its edges.
    EXPECT_EQ(Pixel(4, 4), 0xF800);
    // The constant colour (window format RGBA: red in the top byte).
    g.grConstantColorValue(0x00FF0000u);
    // The vertices of the next rectangle are red, so green there proves that the colour came from
    // the constant.
    g.grColorCombine(kCombineFunctionLocal, kCombineFactorZero, kCombineLocalConstant, kCombineOtherIterated, 0);
    Rect(8, 0, 16, 8, 0xFFFF0000u, 1000);
    EXPECT_EQ(Pixel(12, 4), 0x07E0);
    // Texture x vertex colour: blue texels under a white vertex colour.
    std::vector<uint16_t> texels(32 * 32, 0x001F);
    SGrTexInfo info{5, 5, 0, kTexFmtRgb565, texels.data()};
    g.grTexDownloadMipMap(0, 0, kMipMapLevelMaskBoth, &info);
    g.grTexSource(0, 0, kMipMapLevelMaskBoth, &info);
    // The other input, the texture, is multiplied by the local one, the vertex colour: white
    // leaves the blue texels as they are, and black turns them to 0.
    g.grColorCombine(kCombineFunctionScaleOther, kCombineFactorLocal, kCombineLocalIterated, kCombineOtherTexture, 0);
    Rect(16, 0, 24, 8, 0xFFFFFFFFu, 1000);
    EXPECT_EQ(Pixel(20, 4), 0x001F);
    Rect(24, 0, 32, 8, 0xFF000000u, 1000);
    EXPECT_EQ(Pixel(28, 4), 0x0000) << "the texture scaled by a black vertex";
    EXPECT_EQ(Pixel(40, 4), 0x0000) << "the clear colour beside";
}

TEST_F(GlideBoardGLTest, NearerDepthWinsAndFogBlendsTowardsItsColour)
{
    Rect(0, 0, 16, 16, 0xFFFF0000u, 40000);
    // 20000 is less than the stored 40000, so the greater-or-equal test drops it. The same
    // rectangle shows once the comparison is set to always.
    Rect(0, 0, 16, 16, 0xFF00FF00u, 20000); // farther: hidden
    EXPECT_EQ(Pixel(8, 8), 0xF800);
    g.grDepthBufferFunction(kCmpAlways);
    Rect(0, 0, 16, 16, 0xFF00FF00u, 20000);
    EXPECT_EQ(Pixel(8, 8), 0x07E0);

    uint8_t table[64];
    // Rises from 0 to exactly 255 at entry 63, so the last entry means nothing but the fog colour.
    for (int i = 0; i < 64; ++i)
        table[i] = uint8_t(i * 255 / 63);
    g.grFogTable(table);
    g.grFogColorValue(0x0000FF00u); // blue
    g.grFogMode(kFogWithTableOnFogCoord);
    Rect(16, 0, 32, 16, 0xFFFF0000u, 1000, std::exp2(-15.9375f));
    EXPECT_EQ(Pixel(24, 8), 0x001F) << "the far end of the table: the fog colour";
    Rect(32, 0, 48, 16, 0xFFFF0000u, 1000, 1.0f);
    EXPECT_EQ(Pixel(40, 8), 0xF800) << "coordinate 1: no fog";
    // Rows 40 to 47 fit the height of 48, but 60 + 8 = 68 columns pass the width of 64, and the
    // whole request is refused.
    EXPECT_EQ(g.grLfbReadRegion(kBufferBack, 60, 40, 8, 8, 16, table), 0) << "outside the buffer";
}

// Triangles of one look are drawn together by the back end, but the picture is the same as one
// draw a triangle: the draws before a change of state keep their state, the draws before a new
// download to the same address keep the texels they were drawn with, and read-back sees them all.
TEST_F(GlideBoardGLTest, DrawsKeptTogetherKeepTheirStateAndTexels)
{
    Rect(0, 0, 8, 8, 0xFFFF0000u, 1000);
    Rect(8, 0, 16, 8, 0xFFFF0000u, 1000);
    g.grConstantColorValue(0x00FF0000u);
    g.grColorCombine(kCombineFunctionLocal, kCombineFactorZero, kCombineLocalConstant, kCombineOtherIterated, 0);
    // The vertices are red and the constant green. If the two rectangles before were drawn only
    // after the change of state, they would turn green as well.
    Rect(16, 0, 24, 8, 0xFFFF0000u, 1000);
    std::vector<uint16_t> blue(32 * 32, 0x001F), red(32 * 32, 0xF800);
    SGrTexInfo info{5, 5, 0, kTexFmtRgb565, blue.data()};
    g.grTexDownloadMipMap(0, 0, kMipMapLevelMaskBoth, &info);
    g.grTexSource(0, 0, kMipMapLevelMaskBoth, &info);
    g.grColorCombine(kCombineFunctionScaleOther, kCombineFactorLocal, kCombineLocalIterated, kCombineOtherTexture, 0);
    Rect(24, 0, 32, 8, 0xFFFFFFFFu, 1000);
    // Shares texture and state with the rectangle before it, so both may still be waiting when the
    // red texels arrive at the same address. They must come out blue nevertheless.
    Rect(32, 0, 40, 8, 0xFFFFFFFFu, 1000);
    info.data = red.data();
    g.grTexDownloadMipMap(0, 0, kMipMapLevelMaskBoth, &info);
    Rect(40, 0, 48, 8, 0xFFFFFFFFu, 1000);
    const uint16_t expected[] = {0xF800, 0xF800, 0x07E0, 0x001F, 0x001F, 0xF800};
    // Reads the middle of each rectangle, x = 4, 12, 20 and so on, only after all six were
    // submitted.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Pixel(uint32_t(8 * i + 4), 4), expected[i]) << "rectangle " << i;
}

} // namespace glide_board_test
