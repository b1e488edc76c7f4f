// Uploads on demand, frame accounting and eviction against the probe renderer's texture memory.
#include "tests/render/probe_renderer.h"
#include "tests/render/render_fixture.h"

#include "render/screen_text.h"
#include "render/textures/texture_uploads.h"

#include <gmock/gmock.h>

namespace rendertest {
namespace {

// Opens the renderer on the probe and starts each test with no recorded calls, an empty screen
// text and a printer of its own. Frames are advanced by hand through NextFrame. Textures from Make
// belong to the fixture, which releases them after the test, so the tests do not.
class TextureUploadTest : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        AddDevice("Card", {{640, 480, 32, 0}});
        ASSERT_TRUE(OpenRenderer(0, window));
        probe.ClearCalls();
        ClearScreenText();
        // Notices printed during a test start here; a cursor that has not moved means nothing was
        // printed.
        printStart = ScreenTextCursor();
        // Bind hands back the printer it replaces. TearDown puts that one back before the
        // fixture's own printer is destroyed.
        previousPrinter = ProgramContext().Bind<IScreenTextPrinter>(&printer);
    }
    void TearDown() override
    {
        ProgramContext().Bind<IScreenTextPrinter>(previousPrinter);
        // The variables are global and several tests change them, so the defaults are restored for
        // the next test.
        TextureVariables() = STextureVariables{};
        for (CTexture* t : textures)
            t->Release();
        RenderFixture::TearDown();
    }
    // A texture of one 8 x 8 image (64 pixels of texture memory).
    CTexture* Make(const char* name)
    {
        textures.push_back(CreateTexture(8, 8, 1, 0, name));
        return textures.back();
    }
    static CTextureSurface* Image(CTexture* t) { return t->GetImage(0); }
    void NextFrame() { ++RenderState().frameNumber; }

    // The notices go into the screen text through the program's printer.
    CScreenTextPrinter printer;
    IScreenTextPrinter* previousPrinter = nullptr;
    CProbeRenderer probe;
    NullWindow window;
    std::vector<CTexture*> textures;
    int32_t printStart = 0;
};

TEST_F(TextureUploadTest, AnImageIsUploadedOnceAtTheHighestDetailAskedFor)
{
    CTexture* t = Make("t");
    t->Bind(0, 4095);
    t->Bind(0, 4095);
    EXPECT_EQ(probe.uploads, 1);
    t->Bind(0, kFullDetail); // more detail: uploaded again
    EXPECT_EQ(probe.uploads, 2);
    t->Bind(0, 4095); // less: the copy serves
    EXPECT_EQ(probe.uploads, 2);
    EXPECT_EQ(Image(t)->uploadedDetail, kFullDetail);
    EXPECT_EQ(TextureUploads().GetCount(), 1);

    // A changing image is uploaded at every bind.
    Image(t)->flags |= kImageChanging;
    t->Bind(0, 4095);
    t->Bind(0, 4095);
    // Two binds, two uploads: 2 + 2 = 4, although the copy already had enough detail. The image
    // still has a single entry in the upload list.
    EXPECT_EQ(probe.uploads, 4);
    EXPECT_EQ(TextureUploads().GetCount(), 1);

    // Renewed pixels are uploaded again at the next bind only, into the copy it has.
    CTexture* renewed = Make("renewed");
    renewed->Bind(0, kFullDetail);
    const int frees = probe.CountCalls("FreeSurface");
    Image(renewed)->Renew();
    // Renew leaves the copy on the device and marks the image; the next bind writes into that
    // copy, so no surface is freed.
    EXPECT_TRUE(Image(renewed)->IsUploaded());
    renewed->Bind(0, kFullDetail);
    renewed->Bind(0, kFullDetail);
    // One upload for the first bind and one for the bind after Renew: 4 + 2 = 6. The last bind
    // finds the mark cleared and uploads nothing.
    EXPECT_EQ(probe.uploads, 6);
    EXPECT_EQ(probe.CountCalls("FreeSurface"), frees);
    // Without a copy there is nothing to renew: the next bind makes one as always.
    CTexture* fresh = Make("fresh");
    Image(fresh)->Renew();
    EXPECT_FALSE(Image(fresh)->renewed);
}

TEST_F(TextureUploadTest, FrameAccountingCountsEachImageOncePerFrame)
{
    CTexture* a = Make("a");
    CTexture* b = Make("b");
    // The frame view counts frames from 1 (frame 0 is never drawn).
    RenderState().frameNumber = 1;
    RenderState().textureMemoryCounter = 0;
    a->Bind(0, 4000);
    a->Bind(0, kFullDetail);
    b->Bind(0, kFullDetail);
    // The first bind of a adds its 64 pixels, the second adds nothing, and b adds 64 more: 128.
    EXPECT_EQ(RenderState().textureMemoryCounter, 128);
    EXPECT_EQ(Image(a)->frameDetail, kFullDetail);
    NextFrame();
    a->Bind(0, 4000);
    // A new frame number does not reset the counter; a is counted once more, 128 + 64 = 192.
    EXPECT_EQ(RenderState().textureMemoryCounter, 192);
    // The first bind of a frame starts the detail afresh, while later binds in that frame can
    // raise it.
    EXPECT_EQ(Image(a)->frameDetail, 4000);
    EXPECT_EQ(Image(a)->frameStamp, RenderState().frameNumber);
}

TEST_F(TextureUploadTest, TexturesSwitchedOffBindNothingAndCountNothing)
{
    CTexture* t = Make("t");
    TextureVariables().textures = 0;
    RenderState().textureMemoryCounter = 0;
    t->Bind(0, kFullDetail);
    // The whole call list is compared, so an upload or a surface bind would fail the test.
    EXPECT_THAT(probe.calls, ::testing::ElementsAre("EnableTexturing(0)"));
    EXPECT_EQ(RenderState().textureMemoryCounter, 0);
    EXPECT_FALSE(Image(t)->IsUploaded());
}

TEST_F(TextureUploadTest, AFullDeviceEvictsTheLeastRecentlyBoundImages)
{
    // Room for exactly three of the 8 x 8 images.
    probe.textureMemory = 3 * 64;
    CTexture* oldest = Make("oldest");
    CTexture* older = Make("older");
    CTexture* recent = Make("recent");
    // Each bind falls into a frame of its own, so the frame stamps rank the images by age.
    oldest->Bind(0, kFullDetail);
    NextFrame();
    older->Bind(0, kFullDetail);
    NextFrame();
    recent->Bind(0, kFullDetail);
    NextFrame();
    CTexture* incoming = Make("incoming");
    incoming->Bind(0, kFullDetail);
    // Evicting one image frees 64 pixels, enough for the new one, so the other two stay.
    EXPECT_FALSE(Image(oldest)->IsUploaded());
    EXPECT_TRUE(Image(older)->IsUploaded());
    EXPECT_TRUE(Image(recent)->IsUploaded());
    EXPECT_TRUE(Image(incoming)->IsUploaded());
    EXPECT_EQ(TextureUploads().GetCount(), 3);
    EXPECT_EQ(probe.textureMemoryUsed, 3 * 64);
    // Nothing drawn in this frame was evicted: no report.
    TextureVariables().showReloading = 1;
    NextFrame();
    Make("next")->Bind(0, kFullDetail);
    EXPECT_FALSE(Image(older)->IsUploaded());
    EXPECT_EQ(ScreenTextCursor(), printStart);
}

TEST_F(TextureUploadTest, EvictingAnImageOfTheCurrentFrameIsReportedWhenAskedFor)
{
    probe.textureMemory = 64;
    TextureVariables().showReloading = 1;
    RenderState().frameNumber = 7;
    Make("a")->Bind(0, kFullDetail);
    // The memory holds one image, so b pushes out a, which was bound in the same frame 7.
    Make("b")->Bind(0, kFullDetail);
    // Eight characters are read from the start position, so the comparison does not depend on a
    // terminator in the buffer.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ScreenTextBuffer()) + printStart, 8), "Reload 7");
    const int32_t afterLine = ScreenTextCursor();
    // The notice takes up its whole row, which leaves the cursor at the start of the next.
    EXPECT_EQ(afterLine % kScreenTextColumns, 0);
    TextureVariables().showReloading = 0;
    Make("c")->Bind(0, kFullDetail);
    EXPECT_EQ(ScreenTextCursor(), afterLine);
}

TEST_F(TextureUploadTest, WhenNothingIsLeftToEvictTheImageDrawsUntextured)
{
    probe.textureMemory = 32; // smaller than any image
    CTexture* t = Make("t");
    t->Bind(0, kFullDetail);
    EXPECT_FALSE(Image(t)->IsUploaded());
    // The upload fails once, and with no other image on the device to evict there is no reason to
    // try again.
    EXPECT_EQ(probe.CountCalls("UploadSurface"), 1);
    EXPECT_EQ(probe.CountCalls("BindSurface"), 0);
    EXPECT_EQ(probe.calls.back(), "EnableTexturing(0)");
    // An image that failed to upload must not enter the list, where it would stand for memory it
    // does not occupy.
    EXPECT_TRUE(TextureUploads().IsEmpty());
}

TEST_F(TextureUploadTest, EvictionOrderPutsRecentImagesFirst)
{
    struct Case {
        int32_t stampA, uploadedA, requestedA;
        int32_t stampB, uploadedB, requestedB;
        int sign; // of EvictionOrder(a, b)
    };
    // A negative result puts a ahead of b, and eviction takes images from the back. The shortfall
    // is requested minus uploaded detail, 4096 - 4000 = 96 against 0 in the third row. In the
    // fourth, b is one frame newer and 96 short, so b goes ahead. The last row pairs the extreme
    // stamps, whose plain difference does not fit 32 bits.
    const Case cases[] = {
        {10, 4096, 4096, 5, 4096, 4096, -1}, // a more recent: first
        {5, 4096, 4096, 10, 4096, 4096, 1},
        {5, 4000, 4096, 5, 4096, 4096, -1}, // same frame: the larger shortfall first
        {5, 4096, 4096, 6, 4000, 4096, 1},  // b one frame later: detail decides
        {6, 4000, 4096, 5, 4096, 4096, -1}, // a one frame later: recency decides
        {5, 4096, 4096, 5, 4096, 4096, 0},
        {INT32_MIN, 4096, 4096, INT32_MAX, 4096, 4096, 1}, // no overflow
    };
    for (const Case& c : cases) {
        CTexture* a = CreateTexture(1, 1, 1, 0, "a");
        CTexture* b = CreateTexture(1, 1, 1, 0, "b");
        CTextureSurface& ia = *Image(a);
        CTextureSurface& ib = *Image(b);
        ia.frameStamp = c.stampA;
        ia.uploadedDetail = c.uploadedA;
        ia.requestedDetail = c.requestedA;
        ib.frameStamp = c.stampB;
        ib.uploadedDetail = c.uploadedB;
        ib.requestedDetail = c.requestedB;
        const int32_t order = EvictionOrder(ia, ib);
        // The result is reduced to its sign, since the test makes no demand on its size.
        EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.stampA << " " << c.stampB;
        // The uploaded details were written by hand with no upload behind them, so they go back to
        // 0 before the textures are released.
        ia.uploadedDetail = ib.uploadedDetail = 0;
        a->Release();
        b->Release();
    }
}

TEST_F(TextureUploadTest, PixelEditsUnloadTheImageWhenTheLastWriterEnds)
{
    CTexture* t = Make("t");
    t->Bind(0, kFullDetail);
    uint32_t* pixels = t->BeginPixelEdit();
    ASSERT_NE(pixels, nullptr);
    // Edits are counted, so two begins need two ends. The first end leaves a writer active and the
    // copy stays; the last one unloads it, and the next bind uploads the changed pixels.
    t->BeginPixelEdit();
    pixels[0] = 0xFFFFFFFF;
    t->EndPixelEdit();
    EXPECT_TRUE(Image(t)->IsUploaded());
    t->EndPixelEdit();
    EXPECT_FALSE(Image(t)->IsUploaded());
    t->Bind(0, kFullDetail);
    EXPECT_EQ(probe.uploads, 2);
}

} // namespace
} // namespace rendertest
