// Terrain, decals and screen text through the Direct3D renderer on the layer's OpenGL device,
// headless (SDL_VIDEODRIVER=offscreen): one frame read back and checked loosely, and written as
// <build>/screenshots/terrain_frame.png for a look by eye.

#include "direct3d_fixture.h"
#include "platform/png/png_codec.h"
#include "render/screen_text.h"
#include "terrain_scene.h"

#include <filesystem>
#include <string>

namespace rendertest {
namespace {

class TerrainPixelsTest : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        ASSERT_TRUE(HeadlessWindows().HasMainWindow());
        Direct3D().Close(false);
        TerrainBatches().Clear();
    }
    void TearDown() override
    {
        TerrainBatches().Clear();
        TerrainFrame().window.SetNone();
        ReleaseScreenFont();
        UnloadAllTextures();
        Direct3D().Close(false);
        Direct3D().ReserveVertices(0, 0);
        RenderFixture::TearDown();
    }
};

uint32_t Pixel(const std::vector<uint32_t>& frame, int x, int y) { return frame[y * 640 + x] & 0xFFFFFF; }
int Red(uint32_t p) { return p & 0xFF; }
int Green(uint32_t p) { return (p >> 8) & 0xFF; }
int Blue(uint32_t p) { return (p >> 16) & 0xFF; }

TEST_F(TerrainPixelsTest, GroundWaterDecalsAndTextDrawAFrame)
{
    ASSERT_TRUE(Direct3D().Open(0, d3d8::kDevHardware, 640, 480, 32, 0, false, &HeadlessWindows()));
    Direct3D().ReserveVertices(1000, 3000);
    SRendererTable& t = RendererTable();

    // 16 x 12 tiles of 40 pixels, water at 2048 over the hollows of the hills.
    STerrainScene scene(20, 20, 16, 40.0f, 2048);
    scene.SetWindow(20, 20, 36, 32);
    Cameras().currentView.centreY = 60;
    scene.MakeTerrainTextures();
    // Four terrain frames of green with a light grid, so that texturing shows.
    CTexture* ground = scene.MakeTexture(4, 0xFF30A040);
    for (int frame = 0; frame < 4; ++frame)
        for (int n = 0; n < 256; ++n)
            if (n % 16 == frame || n / 16 == frame)
                ground->GetImage(frame)->Pixels()[n] = 0xFF80E0A0;
    TerrainFrame().textures.terrainSet = ground;
    SSceneLight& light = RenderState().sceneLight;
    light.direction[0] = 0.3f;
    light.direction[1] = -0.4f;
    light.direction[2] = 0.8f;
    light.directional = SColor3{0.5f, 0.5f, 0.5f};
    light.constant = SColor3{0.4f, 0.4f, 0.4f};
    CTexture* decal = scene.MakeTexture(1, 0xFF0000FF);

    CreateScreenFont();
    ScreenTextShown() = 1;
    PrintScreenText("Torvane terrain\n");

    const SColor4 clear{0, 0, 0, 255};
    ASSERT_EQ(t.BeginFrame(&clear, 1), 1);
    t.SetBlendOff();
    t.SetFog(0);
    TerrainBatches().SlotCount = 0;
    t.DrawTerrain(1, 0, 0, 0);
    const int32_t chain = t.DrawTerrainDecal(decal, 0, 30, 22, 32, 24, 31, 23, 32, 0, 0, 2, 2);
    t.DrawTerrainBatches(eTerrainPassFinish);
    t.DrawTerrainBatches(eTerrainPassGround);
    t.DrawTerrainBatches(eTerrainPassResources);
    t.DrawTerrainBatches(eTerrainPassWater);
    t.DrawTerrainBatches(chain);
    t.DrawTerrainBatches(eTerrainPassArrows);
    t.DrawTerrainBatches(eTerrainPassSymbols);
    DrawScreenText();

    std::vector<uint32_t> frame(640 * 480);
    t.ReadScreenPixels(0, 0, 639, 479, frame.data());
    EXPECT_EQ(t.EndFrame(1), 1);

    SPngPicture picture;
    picture.width = 640;
    picture.height = 480;
    for (uint32_t p : frame) {
        picture.rgba.push_back(static_cast<uint8_t>(p));
        picture.rgba.push_back(static_cast<uint8_t>(p >> 8));
        picture.rgba.push_back(static_cast<uint8_t>(p >> 16));
        picture.rgba.push_back(255);
    }
    const std::string dir = std::string(TORVANE_BUILD_DIR) + "/screenshots";
    std::filesystem::create_directories(dir);
    WritePngFile(dir + "/terrain_frame.png", picture);

    // Loosely: green ground and blue water both on the screen, the red decal, white text.
    int greenish = 0, bluish = 0, reddish = 0, white = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint32_t p = Pixel(frame, x, y);
            greenish += Green(p) > Red(p) + 20 && Green(p) > Blue(p) + 20;
            bluish += Blue(p) > Red(p) + 40 && Blue(p) > Green(p);
            reddish += Red(p) > 100 && Green(p) < 40 && Blue(p) < 40;
            white += p == 0xFFFFFF;
        }
    EXPECT_GT(greenish, 20000);
    EXPECT_GT(bluish, 5000);
    EXPECT_GT(reddish, 1000);
    EXPECT_GT(white, 50);
    // The top-left text cell holds the first letter.
    int lit = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            lit += Pixel(frame, x, y) == 0xFFFFFF;
    EXPECT_GT(lit, 5);
}

} // namespace
} // namespace rendertest
