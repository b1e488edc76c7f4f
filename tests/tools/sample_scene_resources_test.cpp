// The sample data of the scene's resources: every texture the scene loads by name is there in
// the layout its users index (so nothing falls back to the default texture), the default
// banners fit the banner slots, and the camera profiles read, the first one keeping the
// built-in tuning.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "build_config.h"
#include "core/io/files/file_system.h"
#include "platform/cpu/fake_clock.h"
#include "render/textures/texture.h"
#include "render/camera/views.h"
#include "scene/scene_renderer.h"
#include "players/player.h"

namespace {

// Checks the scene's sample data by loading it through the scene's own loaders and comparing the
// results with expected layouts and built-in values. Each test runs on the shared file system,
// reset and then mounted on the default data directory, and reset again afterwards so that the
// mount does not reach later tests. The texture test takes and releases one texture at a time. The
// banner test fills the shared scene resources and has to empty them again, while the camera test
// compares two separate camera systems.
class SampleSceneResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileSystem().Reset();
        FileSystem().MountPattern(TORVANE_DEFAULT_DATA_DIR, ">");
    }
    void TearDown() override { FileSystem().Reset(); }
};

TEST_F(SampleSceneResources, EveryNamedTextureIsThereInItsLayout)
{
    struct SCase {
        const char* name;
        uint32_t frames; // the selector's frame count (0: one picture)
        uint32_t variantsB;
        int width, height; // of the first image
    } cases[] = {
        {"Textures\\Selection.tex", 0, 0, 64, 64},     {"Textures\\TreeShadows.tex", 4, 0, 32, 32},
        {"Textures\\sidecolor.tex", 0, 16, 8, 8},      {"Textures\\logo1.tex", 0, 0, 192, 192},
        {"Textures\\logo2.tex", 0, 0, 192, 192},       {"Textures\\logo3.tex", 0, 0, 192, 192},
        {"Banners\\BannerDef.tex", 0, 0, 32, 32},      {"Banners\\BannerDefDemo.tex", 0, 0, 32, 32},
        {"Textures\\Arrows.tex", 16, 0, 32, 32},       {"Textures\\Symbolic.tex", 64, 0, 32, 32},
        {"Textures\\resource.tex", 0, 0, 32, 32},      {"Textures\\TunnelFloor.tex", 64, 0, 64, 64},
        {"Textures\\TunnelWall.tex", 64, 0, 64, 64},   {"Textures\\TunnelForbidden.tex", 0, 0, 32, 32},
        {"Textures\\TunnelAllowed.tex", 0, 0, 32, 32}, {"Terrains\\Lava.tex", 0, 0, 64, 64},
        {"Textures\\HeadLight.tex", 0, 0, 32, 32},     {"Textures\\HeadLightAlpha.tex", 0, 0, 32, 32},
        {"Textures\\Light.tex", 0, 0, 32, 32},         {"Textures\\Light2.tex", 0, 0, 32, 32},
        {"Textures\\Snow.tex", 0, 0, 32, 32},          {"Interface\\CursorsMM.tex", 36, 0, 64, 64},
    };
    for (const SCase& c : cases) {
        CTexture* texture = GetTexture(c.name, false);
        ASSERT_NE(texture, nullptr) << c.name;
        // A count of 0 or 1 is folded to 0, the table's mark for a single picture, while larger
        // counts are compared as they are. The B variants below follow the same rule.
        EXPECT_EQ(texture->GetFrameCount() > 1 ? texture->GetFrameCount() : 0u, c.frames) << c.name;
        EXPECT_EQ(texture->GetVariantBCount() > 1 ? texture->GetVariantBCount() : 0u, c.variantsB) << c.name;
        // Each frame has a picture for each B variant, and a 0 counts as one: TreeShadows.tex
        // gives 4 * 1 = 4 images, sidecolor.tex 1 * 16 = 16 and Selection.tex 1 * 1 = 1.
        const uint32_t images = (c.frames > 0 ? c.frames : 1) * (c.variantsB > 0 ? c.variantsB : 1);
        EXPECT_EQ(uint32_t(texture->GetImageCount()), images) << c.name;
        EXPECT_EQ(texture->GetImage(0)->width, c.width) << c.name;
        EXPECT_EQ(texture->GetImage(0)->height, c.height) << c.name;
        texture->Release();
    }
}

TEST_F(SampleSceneResources, DefaultBannersFillABannerSlot)
{
    SSceneResources& r = SceneResources();
    // The banner texture is shared state, so the test insists on an empty pointer before it puts
    // its own texture there.
    ASSERT_EQ(r.banner, nullptr);
    r.banner = CreateTexture(kBannerSize, kBannerSize, kBannerSlots, 0, "Textures\\Banner.tex");
    r.banner->SetFrameLayout(kBannerSlots, 1, 1, 1);
    EXPECT_EQ(CopyBannerImage("Banners\\BannerDef.tex", 2), 1);
    EXPECT_EQ(CopyBannerImage("Banners\\BannerDefDemo.tex", 3), 1);
    EXPECT_NE(r.banner->GetImage(2)->Pixels()[0], 0u);
    // Slot 4 is still blank here, so the match with slot 2 further down can only come from
    // LoadPlayerBanner.
    EXPECT_EQ(r.banner->GetImage(4)->Pixels()[0], 0u);
    // A player without a banner of its own shows the default one in the slot of its colour.
    CPlayer player;
    player.SetSideColor(4);
    EXPECT_EQ(LoadPlayerBanner(player), 1);
    // Compares the whole picture at four bytes a pixel; slot 2 holds BannerDef.tex from the first
    // copy.
    EXPECT_EQ(
        std::memcmp(r.banner->GetImage(4)->Pixels(), r.banner->GetImage(2)->Pixels(), 4 * kBannerSize * kBannerSize),
        0);
    r.banner->Release();
    // Cleared after the release so that the shared pointer does not dangle and the check for null
    // at the top holds on another run.
    r.banner = nullptr;
}

TEST_F(SampleSceneResources, CameraProfilesReadAndTheFirstKeepsTheBuiltInTuning)
{
    CFakeClock clock;
    // This system reads no file, so it keeps the values it was constructed with as the reference.
    CCameraSystem built(clock);
    CCameraSystem cameras(clock);
    ASSERT_EQ(cameras.ReadCameraParameters("Interface\\Camera.dat"), 1);
    EXPECT_GE(cameras.profiles.size(), 2u);
    // Both are references, so b follows later changes to cameras.settings; the comparisons
    // therefore come before another profile is applied.
    const SCameraSettings &a = built.settings, &b = cameras.settings;
    EXPECT_FLOAT_EQ(a.friction, b.friction);
    EXPECT_FLOAT_EQ(a.frictionH, b.frictionH);
    EXPECT_FLOAT_EQ(a.force, b.force);
    EXPECT_FLOAT_EQ(a.forceH, b.forceH);
    EXPECT_FLOAT_EQ(a.viewAngleMax, b.viewAngleMax);
    EXPECT_FLOAT_EQ(a.viewAngleMin, b.viewAngleMin);
    EXPECT_EQ(a.viewAngleAuto, b.viewAngleAuto);
    EXPECT_FLOAT_EQ(a.zoomMax, b.zoomMax);
    EXPECT_FLOAT_EQ(a.zoomMin, b.zoomMin);
    EXPECT_FLOAT_EQ(built.globalPerspective, cameras.globalPerspective);
    EXPECT_EQ(cameras.ApplyCameraProfile(1), 1);
    // Index 1 is the second profile; a differing zoomMax shows that applying it really replaced
    // the settings that matched the built-in ones above.
    EXPECT_NE(cameras.settings.zoomMax, a.zoomMax);
}

} // namespace
