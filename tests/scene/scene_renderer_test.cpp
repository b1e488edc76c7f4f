// The scene's start-up resources: the banner texture's images (copy, clear, refusal of pictures
// that are not 32 x 32 at 32 bits) and a start that cannot open the renderer.
#include <vector>

#include <gtest/gtest.h>

#include "../render/render_fixture.h"
#include "render/camera/views.h"
#include "render/renderer.h"
#include "render/textures/texture.h"
#include "scene/scene_renderer.h"

namespace {

// Builds the global banner texture by hand, one image per slot, so the banner functions can be
// tested without starting the renderer.
class SceneBannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SSceneResources& r = SceneResources();
        r.banner = CreateTexture(kBannerSize, kBannerSize, kBannerSlots, 0, "Textures\\Banner.tex");
        r.banner->SetFrameLayout(kBannerSlots, 1, 1, 1);
    }
    void TearDown() override
    {
        SSceneResources& r = SceneResources();
        r.banner->Release();
        // Cleared after the release so that the global does not keep pointing at a texture this
        // fixture has given up.
        r.banner = nullptr;
    }

    static const uint32_t* Banner(int slot) { return SceneResources().banner->GetImage(slot)->Pixels(); }
    // Compares whole 32-bit pixels with 0, so colour left behind under a zero alpha also counts as
    // not clear.
    static bool IsClear(int slot)
    {
        for (int i = 0; i < kBannerSize * kBannerSize; ++i)
            if (Banner(slot)[i] != 0)
                return false;
        return true;
    }
};

TEST_F(SceneBannerTest, CopyFillsOnlyThatPlayersImageAndClearMakesItTransparent)
{
    std::vector<uint32_t> pixels(kBannerSize * kBannerSize);
    // Gives each pixel its own value: its index under a full alpha. A shifted or shortened copy
    // would then show: the last pixel, 32 x 32 - 1 = 1023, must read 0xFF0003FF.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | uint32_t(i);
    // The copy is asked for by this name, so the source is held until the end of the test.
    CTexture* source = CreateTextureFromPixels(kBannerSize, kBannerSize, pixels.data(), 0, "Textures\\Flag1.tex");
    ASSERT_EQ(CopyBannerImage("Textures\\Flag1.tex", 5), 1);
    EXPECT_EQ(Banner(5)[0], 0xFF000000u);
    EXPECT_EQ(Banner(5)[1023], 0xFF0003FFu);
    // The neighbours are checked too, since a wrong image offset would spill into them.
    for (int slot = 0; slot < kBannerSlots; ++slot) {
        if (slot != 5) {
            EXPECT_TRUE(IsClear(slot)) << slot;
        }
    }
    ClearPlayerBanner(5);
    EXPECT_TRUE(IsClear(5));
    ClearPlayerBanner(99); // no such slot: nothing
    source->Release();
}

TEST_F(SceneBannerTest, PicturesOfAnotherSizeOrMissingOnesLeaveTheBannerAlone)
{
    // Opaque white, so even one pixel copied by mistake would make IsClear fail.
    std::vector<uint32_t> pixels(16 * 16, 0xFFFFFFFFu);
    CTexture* small = CreateTextureFromPixels(16, 16, pixels.data(), 0, "Textures\\Small.tex");
    EXPECT_EQ(CopyBannerImage("Textures\\Small.tex", 2), 0);
    EXPECT_TRUE(IsClear(2));
    // No texture was created under this name; the answer is the same 0 as for a wrong size.
    EXPECT_EQ(CopyBannerImage("Textures\\NoSuchBanner.tex", 2), 0);
    EXPECT_TRUE(IsClear(2));
    small->Release();
}

// A renderer that draws upwards on an 800 x 600 screen and fills no slot.
int32_t StartUpwards(SGraphicsDevice&, IWindowSystem&)
{
    // Half of the 800-pixel width. The positive y scale below is what makes this renderer draw
    // upwards; one drawing downwards has a negative scale there.
    RenderState().projectionScaleX = 400;
    RenderState().projectionScaleY = 400;
    return 1;
}
int32_t CloseUpwards(int32_t) { return 1; }

TEST(SceneRendererStart, TheViewsTakeTheOpenRenderersScreenAndDirection)
{
    Settings().UseMemory();
    // Starts from an empty list, so the device added below is the only one.
    ReleaseDeviceList();
    const SRendererBackEnd upwards{&StartUpwards, &CloseUpwards};
    // The back end is registered by address and is a local of this test, so the previous one has
    // to be put back before the test returns.
    const SRendererBackEnd* previous = SetRendererBackEnd(ERendererType::OpenGL, &upwards);
    SGraphicsDevice* device = new SD3DDevice;
    device->type = ERendererType::OpenGL;
    device->AddMode(800, 600, 32, 0);
    DeviceList().Add(device);
    // Drops the test's own reference; the list keeps the device alive from here on.
    device->Release();
    // A copy, whereas screen below is a reference and sees the values the start has written.
    const SViewScreen saved = Cameras().screen;
    rendertest::NullWindow window;
    ASSERT_EQ(StartSceneRenderer(0, window), 1);
    const SViewScreen& screen = Cameras().screen;
    EXPECT_EQ(screen.width, 800.0f);
    EXPECT_EQ(screen.height, 600.0f);
    EXPECT_EQ(screen.projectionScaleX, 400.0f);
    EXPECT_EQ(screen.projectionScaleY, 400.0f);
    // Stops while the test's back end is still registered, and only then are the camera screen,
    // back end, device list and render state reset.
    StopSceneRenderer(0);
    Cameras().screen = saved;
    SetRendererBackEnd(ERendererType::OpenGL, previous);
    ReleaseDeviceList();
    ClearRendererTable(RendererTable());
    RenderState() = SRenderState{};
}

} // namespace
