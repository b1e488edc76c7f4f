/*
 * Tests that run the Direct3D renderer on a simulated device, from uploading, binding and freeing
 * texture surfaces to reading and writing screen pixels. What the device offers (formats, memory,
 * row padding) is set in system->set before Open. Surfaces come from Image, which numbers the
 * pixels so that a pixel read back from the device copy tells where in the source it came from.
 * Image also keeps each surface in a list, and TearDown works through that list while the renderer
 * is still up. Calls go partly through RendererTable() and partly through Direct3D() directly, so
 * the table slots are exercised too.
 */
#include "direct3d_fixture.h"

#include "render/direct3d/direct3d_pixels.h"
#include "render/textures/texture_surface.h"

#include <memory>

using namespace d3d8;

namespace rendertest {
namespace {

// The first pixel of a texture's top level as a packed colour without alpha.
uint32_t FirstPixel(const ITexture* texture)
{
    // LockRect is not const, hence the cast. The format must be one FindPixelLayout knows, because
    // its result is dereferenced unchecked.
    SLockedRect top;
    const_cast<ITexture*>(texture)->LockRect(0, &top, 0);
    const SPixelLayout& layout = *FindPixelLayout(texture->Format());
    return DeviceToPacked(layout, LoadDevicePixel(top.bits, layout.bytes));
}

class Direct3DSurfacesTest : public Direct3DFixture {
protected:
    // An image of w x h with the given levels; pixel i of all levels holds i.
    CTextureSurface* Image(int w, int h, int levels, uint32_t flags = 0)
    {
        // The count covers the whole level chain: 4 x 4 with two levels gives 16 + 4 = 20 pixels,
        // stored one level after another.
        const int64_t count = TexPixelCount(w, h, levels);
        CTextureSurface* s = CTextureSurface::Create(w, h, flags, static_cast<int32_t>(count));
        s->levelCount = levels;
        // The index sits in the colour bits under a full alpha, so pixel 5 is 0xFF000005.
        for (int64_t i = 0; i < count; ++i)
            s->Pixels()[i] = static_cast<uint32_t>(i) | 0xFF000000u;
        images.push_back(s);
        return s;
    }
    void TearDown() override
    {
        // The device copy goes first, then the test's reference, and only then the fixture.
        // Clearing the list matters because some tests call TearDown once per case and the
        // framework calls it again at the end; without it the surfaces would be released twice.
        for (CTextureSurface* s : images) {
            Direct3D().FreeSurface(s);
            s->Release();
        }
        images.clear();
        Direct3DFixture::TearDown();
    }
    const ITexture* DeviceCopy(const CTextureSurface* s) const { return static_cast<ITexture*>(s->deviceTexture); }

    std::vector<CTextureSurface*> images;
};

// A requestedDetail of 4096 keeps every level, and each step below it leaves out one more from the
// top. 4094 takes 256 down two levels to 64 and leaves 7 of 9. 4000 asks for 96 steps but stops
// after three, at 32 across with 6 levels. An image with a single level, or one already under 32
// across, is uploaded whole.
TEST_F(Direct3DSurfacesTest, UploadLeavesOutTheLevelsTheDetailSkips)
{
    ASSERT_NE(Open(), nullptr);
    struct Case {
        int size, levels, detail;
        uint32_t wantSize, wantLevels;
    } cases[] = {
        {256, 9, 4094, 64, 7},  {256, 9, 4000, 32, 6}, // stops at 32 pixels across
        {256, 1, 4000, 256, 1}, {16, 5, 4090, 16, 5},  {64, 7, 4096, 64, 7},
    };
    for (const Case& c : cases) {
        CTextureSurface* s = Image(c.size, c.size, c.levels);
        s->requestedDetail = c.detail;
        ASSERT_EQ(RendererTable().UploadSurface(s), 1) << c.size << " " << c.detail;
        EXPECT_EQ(DeviceCopy(s)->LevelCount(), c.wantLevels) << c.size << " " << c.detail;
        // The surface records the detail asked for, not the one reached: it reads 4000 even where
        // only three levels were left out.
        EXPECT_EQ(s->uploadedDetail, c.detail);
        // The first pixel of the first level kept is the pixel after the levels left out.
        const uint32_t skipped = static_cast<uint32_t>(TexPixelCount(c.size, c.size, 1) * 4 / 3 -
                                                       TexPixelCount(c.wantSize, c.wantSize, 1) * 4 / 3);
        EXPECT_EQ(FirstPixel(DeviceCopy(s)), c.size == static_cast<int>(c.wantSize) ? 0u : skipped)
            << c.size << " " << c.detail;
    }
}

// An image without flags takes X8R8G8B8 although R5G6B5 is offered, and kImageFormatChoice turns
// that round. Flag 0x10 prefers A8R8G8B8 and falls back to A1R5G5B5, while 0x20 and 0x40 fall back
// to A4R4G4B4. With no alpha format offered at all, the upload still succeeds in R5G6B5.
TEST_F(Direct3DSurfacesTest, FormatFollowsTheImageFlagsAndWhatTheDeviceOffers)
{
    struct Case {
        std::vector<EFormat> offered;
        uint32_t flags;
        EFormat want;
    } cases[] = {
        {{kFmtX8R8G8B8, kFmtR5G6B5}, 0, kFmtX8R8G8B8},
        {{kFmtX8R8G8B8, kFmtR5G6B5}, kImageFormatChoice, kFmtR5G6B5},
        {{kFmtA8R8G8B8, kFmtA1R5G5B5, kFmtA4R4G4B4}, 0x10, kFmtA8R8G8B8},
        {{kFmtA1R5G5B5, kFmtA4R4G4B4}, 0x10, kFmtA1R5G5B5},
        {{kFmtA1R5G5B5, kFmtA4R4G4B4}, 0x20, kFmtA4R4G4B4},
        {{kFmtA1R5G5B5, kFmtA4R4G4B4}, 0x40, kFmtA4R4G4B4},
        {{kFmtR5G6B5}, 0x20, kFmtR5G6B5},
    };
    for (const Case& c : cases) {
        // Each case needs a device opened with its own format list, so the fixture is set up and
        // torn down inside the loop.
        SetUp();
        system->set.textureFormats = c.offered;
        ASSERT_NE(Open(), nullptr);
        CTextureSurface* s = Image(8, 8, 1, c.flags);
        s->requestedDetail = 4096;
        ASSERT_EQ(Direct3D().UploadSurface(s), 1);
        EXPECT_EQ(DeviceCopy(s)->Format(), c.want) << c.flags;
        TearDown();
    }
}

TEST_F(Direct3DSurfacesTest, UploadHonoursThePitchAndConvertsEachLevel)
{
    system->set.pitchPadding = 12;
    system->set.textureFormats = {kFmtR5G6B5};
    ASSERT_NE(Open(), nullptr);
    CTextureSurface* s = Image(4, 4, 2);
    s->Pixels()[5] = 0xFF0000FF;      // level 0, row 1, column 1: red
    s->Pixels()[16 + 3] = 0xFFFFFFFF; // level 1, row 1, column 1: white
    s->requestedDetail = 4096;
    ASSERT_EQ(Direct3D().UploadSurface(s), 1);
    auto* texture = const_cast<ITexture*>(DeviceCopy(s));
    SLockedRect level;
    texture->LockRect(0, &level, 0);
    // Four pixels of two bytes plus 12 bytes of padding give 20 bytes a row. Rows must be stepped
    // by the pitch; stepping by width would put row 1 into the padding.
    EXPECT_EQ(level.pitch, 4 * 2 + 12);
    // One row down and two bytes in is row 1, column 1. Red is the low byte in the packed source
    // but the top five bits in R5G6B5, hence 0xF800.
    EXPECT_EQ(LoadDevicePixel(level.bits + level.pitch + 2, 2), 0xF800u);
    texture->LockRect(1, &level, 0);
    EXPECT_EQ(LoadDevicePixel(level.bits + level.pitch + 2, 2), 0xFFFFu);
    // The padding between rows is left alone.
    EXPECT_EQ(level.bits[4], 0xCD);
}

TEST_F(Direct3DSurfacesTest, UploadRefusedWhenTheDeviceIsFullAndFreeForgetsTheCopy)
{
    // Room for 16384 bytes. A 128 x 128 image needs 65536 bytes at four bytes a pixel and 32768 at
    // two, so it is refused whichever format is picked.
    system->set.textureMemory = 64 * 64 * 4;
    ASSERT_NE(Open(), nullptr);
    CTextureSurface* big = Image(128, 128, 1);
    big->requestedDetail = 4096;
    EXPECT_EQ(Direct3D().UploadSurface(big), 0);
    EXPECT_EQ(big->deviceTexture, nullptr);
    EXPECT_EQ(big->uploadedDetail, 0);
    EXPECT_EQ(*device->textureBytes, 0u);

    // This surface has no device copy, yet freeing it must still reset uploadedDetail, or it would
    // pass for uploaded.
    CTextureSurface* never = Image(4, 4, 1);
    never->uploadedDetail = 4096;
    RendererTable().FreeSurface(never);
    EXPECT_EQ(never->uploadedDetail, 0);
}

TEST_F(Direct3DSurfacesTest, BindSetsTheBlendFromTheImage)
{
    ASSERT_NE(Open(), nullptr);
    CTextureSurface* alpha = Image(4, 4, 1, 0x20);
    CTextureSurface* opaque = Image(4, 4, 1, 0);
    alpha->requestedDetail = opaque->requestedDetail = 4096;
    Direct3D().UploadSurface(alpha);
    Direct3D().UploadSurface(opaque);
    EXPECT_EQ(RendererTable().BindSurface(alpha), 0);
    EXPECT_EQ(device->textures[0], DeviceCopy(alpha));
    EXPECT_EQ(device->renderStates[kRsAlphaBlendEnable], 1u);
    EXPECT_EQ(device->stageStates[0][kTssAlphaOp], kTopModulate);
    EXPECT_EQ(device->renderStates[kRsSrcBlend], kBlendSrcAlpha);
    // Additive blending is switched on in between, so the opaque bind has to turn blending off
    // itself instead of relying on the state it finds.
    RendererTable().SetBlendAdditive();
    RendererTable().BindSurface(opaque);
    EXPECT_EQ(device->renderStates[kRsAlphaBlendEnable], 0u);
    RendererTable().EnableTexturing(0);
    EXPECT_EQ(device->textures[0], nullptr);
}

// Narrow formats come back with their low bits zero: white in R5G6B5 reads F8, FC, F8, and the
// full red of A1R5G5B5 reads F8. Alpha reads as 0 in every case.
TEST_F(Direct3DSurfacesTest, ScreenPixelsRoundTripThroughTheBackBuffer)
{
    struct Case {
        EFormat format;
        uint32_t written, read;
    } cases[] = {
        {kFmtR5G6B5, 0xFFFFFFFF, 0x00F8FCF8},
        {kFmtX8R8G8B8, 0xFF123456, 0x00123456},
        {kFmtA1R5G5B5, 0xFF0000FF, 0x000000F8},
    };
    for (const Case& c : cases) {
        SetUp();
        system->set.desktop.format = c.format;
        system->set.pitchPadding = 6;
        ASSERT_NE(Open(), nullptr);
        // A 3 x 2 block at the bottom right corner: x2 and y2 are taken in.
        std::vector<uint32_t> block(6, c.written);
        // One black pixel at the top left shows that the block is neither flipped nor shifted.
        block[0] = 0;
        RendererTable().WriteScreenPixels(637, 478, 639, 479, block.data());
        std::vector<uint32_t> out(6, 0xDEADBEEF);
        RendererTable().ReadScreenPixels(637, 478, 639, 479, out.data());
        EXPECT_EQ(out[0], 0u) << c.format;
        for (int i = 1; i < 6; ++i)
            EXPECT_EQ(out[i], c.read) << c.format << " " << i;
        // The pixel left of the block is untouched.
        uint32_t left = 0xDEADBEEF;
        RendererTable().ReadScreenPixels(636, 479, 636, 479, &left);
        EXPECT_EQ(left, 0u);
        TearDown();
    }
}

TEST_F(Direct3DSurfacesTest, ScreenReadLeavesTheOutputWhenTheBufferCannotBeLocked)
{
    ASSERT_NE(Open(), nullptr);
    device->lockBackBufferResult = kFail;
    uint32_t out = 0x12345678;
    RendererTable().ReadScreenPixels(0, 0, 0, 0, &out);
    EXPECT_EQ(out, 0x12345678u);
    // Locking works again here, so the second refusal can only come from the coordinates. The
    // rectangle would span 641 pixels and out holds one, so it must be refused before anything is
    // stored.
    device->lockBackBufferResult = kOk;
    RendererTable().ReadScreenPixels(0, 0, 640, 0, &out); // past the right edge: refused
    EXPECT_EQ(out, 0x12345678u);
}

} // namespace
} // namespace rendertest
