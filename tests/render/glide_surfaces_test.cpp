// The Glide texture memory: block counts, first-fit aligned runs and the 2 MB line, the level
// drops of the detail, the 16-bit conversions, refused image sizes, and the surface slots.
#include "glide_fixture.h"

#include "render/textures/texture_surface.h"

#include <memory>

namespace rendertest {
namespace glide_surfaces_test {

class GlideSurfacesTest : public GlideFixture {
protected:
    // An image of w x h with the given levels; every texel the colour (red in the low byte).
    CTextureSurface* Image(int w, int h, int levels, uint32_t flags = 0, uint32_t colour = 0xFF000000u)
    {
        // Counts the texels of the whole level chain, so the fill below colours the smaller levels
        // too.
        const int64_t count = TexPixelCount(w, h, levels);
        CTextureSurface* s = CTextureSurface::Create(w, h, flags, static_cast<int32_t>(count));
        s->levelCount = levels;
        for (int64_t i = 0; i < count; ++i)
            s->Pixels()[i] = colour;
        // The fixture keeps the surface and releases it in TearDown; tests must not release it
        // themselves.
        images.push_back(s);
        return s;
    }
    // The requested detail must be set before the upload, which reads it to choose the levels. A
    // result of 0 means the image was refused or found no room.
    int32_t Upload(CTextureSurface* s, int32_t detail = kFullDetail)
    {
        s->requestedDetail = detail;
        return RendererTable().UploadSurface(s);
    }
    void TearDown() override
    {
        // Surfaces give back their texture memory before the base class closes the renderer. One
        // that a test has freed already, or that was never placed, is passed to FreeSurface again
        // here, so the slot has to accept a surface without a run.
        for (CTextureSurface* s : images) {
            // The slot may be empty when no renderer was opened.
            if (RendererTable().FreeSurface != nullptr)
                RendererTable().FreeSurface(s);
            s->Release();
        }
        images.clear();
        GlideFixture::TearDown();
    }
    CGlideTextureMemory& Pool() { return Glide().pools[0]; }

    std::vector<CTextureSurface*> images;
};

// Each 256 x 256 image takes 64 blocks and starts on a multiple of 64. Only 766 whole blocks fit
// below the 2 MB line, so a run from 704 to 767 would cross it and is passed over.
TEST_F(GlideSurfacesTest, APoolOfFourMegabytesPlacesWideImagesOnAlignedRunsOffTheTwoMegabyteLine)
{
    ASSERT_NE(Open(), nullptr);
    CGlideTextureMemory& pool = Pool();
    EXPECT_EQ(pool.BlockCount(), 1533);
    std::vector<uint32_t> addresses;
    for (int i = 0; i < 24; ++i) {
        CTextureSurface* s = Image(256, 256, 1);
        // The refusal ends the loop, not its bound of 24: 22 images fit, and a run at 1472 would
        // end at 1536, past the 1533 blocks.
        if (Upload(s) == 0)
            break;
        // The renderer word holds the image's byte address in the pool; dividing by the block size
        // gives its first block.
        addresses.push_back(static_cast<uint32_t>(s->rendererWord) / kGlideBlockBytes);
    }
    // 0, 64, ... 640, then 768 (704 straddles the line), ... up to 1408; the last 64 blocks of
    // the pool are never used.
    std::vector<uint32_t> expected;
    for (uint32_t b = 0; b <= 1408; b += 64)
        if (b != 704)
            expected.push_back(b);
    EXPECT_EQ(addresses, expected);
    EXPECT_EQ(pool.usedBlocks, int32_t(expected.size()) * 64);
}

TEST_F(GlideSurfacesTest, TheTwoMegabyteSettingLimitsEveryPool)
{
    // Must be loaded before opening, since the pools get their size then.
    LoadMachine("[Graphics\\Glide]\n\"MemoryFixed2Megs\"=dword:00000001\n");
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Pool().BlockCount(), 766);
    EXPECT_EQ(Glide().pools[1].BlockCount(), 766);
    int uploaded = 0;
    while (uploaded < 20 && Upload(Image(256, 256, 1)) != 0)
        ++uploaded;
    // Runs start at 0, 64, ... 640, which makes 11. The next would need blocks up to 767, but the
    // pool ends at 766.
    EXPECT_EQ(uploaded, 11);
    // Absent from both stores, the setting is written with its default; here it came from the
    // machine store and is left alone.
    uint32_t value = 0;
    // A result other than 0 means the user store has no such value.
    EXPECT_NE(Section("Graphics\\Glide").User().QueryDword("MemoryFixed2Megs", &value), 0);
}

// Each step of detail below 4096 drops one level, but never below 32 texels and never more levels
// than the image has. 4094 drops two, so 256 becomes 64. The run is the square of width / 32: 64
// wide takes 2 x 2 = 4 blocks, 256 wide takes 8 x 8 = 64.
TEST_F(GlideSurfacesTest, DetailDropsLevelsDownToThirtyTwoTexelsAndTheRunFollowsTheWidth)
{
    ASSERT_NE(Open(), nullptr);
    struct Case {
        // The sizes are given as base 2 logarithms, so 8 is 256 texels and 5 is 32. The last case
        // asks for far less detail, but its single level cannot be dropped and it keeps all 16
        // blocks.
        int size, levels, detail, blocks, largeLod, smallLod;
    } cases[] = {
        {256, 9, 4094, 4, 6, 0}, {256, 9, 4096, 64, 8, 0}, {32, 1, 4000, 1, 5, 5},
        {256, 9, 4000, 1, 5, 0}, {128, 1, 4000, 16, 7, 7},
    };
    for (const Case& c : cases) {
        const int32_t before = Pool().usedBlocks;
        CTextureSurface* s = Image(c.size, c.size, c.levels);
        ASSERT_EQ(Upload(s, c.detail), 1) << c.size << " " << c.detail;
        EXPECT_EQ(Pool().usedBlocks - before, c.blocks) << c.size << " " << c.detail;
        const glide::SGrTexInfo info = Pool().TextureInfo(*s);
        EXPECT_EQ(info.largeLodLog2, c.largeLod);
        EXPECT_EQ(info.smallLodLog2, c.smallLod);
        RendererTable().FreeSurface(s);
        EXPECT_EQ(Pool().usedBlocks, before) << "a free gives back exactly its run";
        EXPECT_EQ(s->uploadedDetail, 0);
    }
}

// A block is never shared: a 16 x 16 image with five levels still takes a whole one, and freeing
// it leaves its neighbour's block in use.
TEST_F(GlideSurfacesTest, NarrowImagesTakeOneBlockWithAllTheirLevels)
{
    ASSERT_NE(Open(), nullptr);
    CTextureSurface* small = Image(16, 16, 5);
    ASSERT_EQ(Upload(small), 1);
    EXPECT_EQ(Pool().usedBlocks, 1);
    CTextureSurface* next = Image(32, 32, 1);
    ASSERT_EQ(Upload(next), 1);
    EXPECT_EQ(next->rendererWord, intptr_t(kGlideBlockBytes)) << "the next image starts on the next block";
    RendererTable().FreeSurface(small);
    EXPECT_EQ(Pool().usedBlocks, 1);
}

TEST_F(GlideSurfacesTest, ImagesOutsideTheRunsAreRefusedWithoutTakingBlocks)
{
    ASSERT_NE(Open(), nullptr);
    struct Case {
        int w, h, levels;
        int32_t uploaded;
    } cases[] = {
        {512, 512, 1, 0}, {64, 128, 1, 0}, // taller than wide overruns its run
        {24, 24, 1, 0},   {64, 32, 1, 1},  {32, 32, 1, 1},
    };
    for (const Case& c : cases) {
        const int32_t before = Pool().usedBlocks;
        EXPECT_EQ(Upload(Image(c.w, c.h, c.levels)), c.uploaded) << c.w << " x " << c.h;
        if (c.uploaded == 0) {
            EXPECT_EQ(Pool().usedBlocks, before);
        }
    }
}

TEST_F(GlideSurfacesTest, ConversionsPackTheBoardFormats)
{
    ASSERT_NE(Open(), nullptr);
    // Texel bytes R 0xF8, G 0x84, B 0x18, A 0x90: 565 takes no alpha, 1555 the top bit, 4444 four.
    const uint32_t colour = 0x901884F8u;
    // Low bits are dropped, not rounded. For this colour 565 gives 0xFC23, 1555 gives 0xFE03 and
    // 4444 gives 0x9F81; flags 0x20 and 0x40 both select 4444.
    struct Case {
        uint32_t flags;
        int32_t format;
        uint32_t texel;
    } cases[] = {
        {0, glide::kTexFmtRgb565, (0xF8u >> 3) << 11 | (0x84u >> 2) << 5 | (0x18u >> 3)},
        {0x10, glide::kTexFmtArgb1555, 1u << 15 | (0xF8u >> 3) << 10 | (0x84u >> 3) << 5 | (0x18u >> 3)},
        {0x20, glide::kTexFmtArgb4444, 0x9u << 12 | 0xFu << 8 | 0x8u << 4 | 0x1u},
        {0x40, glide::kTexFmtArgb4444, 0x9u << 12 | 0xFu << 8 | 0x8u << 4 | 0x1u},
    };
    for (const Case& c : cases) {
        CTextureSurface* s = Image(32, 32, 1, c.flags, colour);
        ASSERT_EQ(Upload(s), 1);
        EXPECT_EQ(Pool().TextureInfo(*s).format, c.format);
        const uint8_t* memory = &Board().textureMemory[0][static_cast<size_t>(s->rendererWord)];
        // Texels lie in board memory with the low byte first.
        EXPECT_EQ(uint32_t(memory[0] | memory[1] << 8), c.texel) << c.flags;
    }
}

// Binding sets the blend factors itself, so the opaque image must undo what the alpha image left
// behind. A blend mode wanted for a bound image therefore has to be set after the bind, as the
// additive one is here.
TEST_F(GlideSurfacesTest, BindingSwitchesBlendingByTheImagesAlpha)
{
    glide::CRecordingBackEnd* rec = Open();
    ASSERT_NE(rec, nullptr);
    CTextureSurface* alpha = Image(32, 32, 1, 0x20);
    CTextureSurface* opaque = Image(32, 32, 1);
    ASSERT_EQ(Upload(alpha), 1);
    ASSERT_EQ(Upload(opaque), 1);
    SRendererTable& t = RendererTable();
    t.BindSurface(alpha);
    EXPECT_EQ(Board().state.rgbSource, glide::kBlendSrcAlpha);
    EXPECT_EQ(Board().state.rgbDest, glide::kBlendOneMinusSrcAlpha);
    t.BindSurface(opaque);
    EXPECT_EQ(Board().state.rgbSource, glide::kBlendOne);
    EXPECT_EQ(Board().state.rgbDest, glide::kBlendZero);
    t.SetBlendAdditive();
    EXPECT_EQ(Board().state.rgbDest, glide::kBlendOne);
    EXPECT_EQ(Board().state.tmu[0].address, static_cast<uint32_t>(opaque->rendererWord));
}

TEST_F(GlideSurfacesTest, ABoundImageDrawsTexturedThroughTheLitRectangleAndUntexturedAfterTexturingIsOff)
{
    glide::CRecordingBackEnd* rec = Open();
    ASSERT_NE(rec, nullptr);
    CTextureSurface* s = Image(32, 32, 1, 0, 0xFF0000FFu);
    ASSERT_EQ(Upload(s), 1);
    SRendererTable& t = RendererTable();
    // Full constant light keeps the white vertex colour at 255 in every channel.
    RenderState().rectLights.colors[2] = SColor3{1, 1, 1};
    t.EnableTexturing(0);
    // Binding turns texturing on again, which is why the first rectangle is textured although it
    // was switched off just before.
    t.BindSurface(s);
    t.DrawScreenRectLit(0, 32, 0, 32, 0, 1, 0, 1, 0xFFFFFFFFu, 0.5f);
    t.EnableTexturing(0);
    t.DrawScreenRect(0, 32, 0, 32, 0, 1, 0, 1, 0xFFFFFFFFu, 0.5f);
    ASSERT_EQ(rec->draws.size(), 2u);
    const glide::SRecordedDraw& textured = rec->draws[0];
    EXPECT_NE(textured.textureKey + textured.textureVersion, 0u);
    EXPECT_EQ(textured.corners.size(), 6u);
    EXPECT_EQ(textured.corners[0].argb, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(textured.corners[5].s, 256.0f);
    EXPECT_EQ(rec->draws[1].textureVersion, 0u) << "texturing off draws the vertex colour";
    // The board decodes the texels it was given: red.
    t.BindSurface(s);
    const glide::SBoardTexture* decoded = Board().CurrentTexture();
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->width, 32);
    // The texel passed through 565, yet red reads 255: the board's decoder widens 31 to the full
    // range, unlike the screen read-back, which gives 248.
    EXPECT_EQ(decoded->levels[0][5], 0xFF0000FFu);
}

// With one unit the second pool has no blocks, yet the upload still answers 1, so callers need no
// special case for such boards.
TEST_F(GlideSurfacesTest, OneTextureUnitLeavesTheSecondUnitSlotsDoingNothing)
{
    Board().config.textureUnits = 1;
    ASSERT_NE(Open(), nullptr);
    CTextureSurface* s = Image(32, 32, 1);
    // Set by hand, since the Upload helper goes to the first unit.
    s->requestedDetail = kFullDetail;
    EXPECT_EQ(RendererTable().UploadSurfaceSecondUnit(s), 1);
    RendererTable().BindSurfaceSecondUnit(s);
    EXPECT_FALSE(Board().state.tmu[1].sourced);
    EXPECT_EQ(Glide().pools[1].BlockCount(), 0);
}

} // namespace glide_surfaces_test
} // namespace rendertest
