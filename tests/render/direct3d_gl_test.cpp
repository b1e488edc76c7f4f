// The Direct3D renderer on the layer's OpenGL device, headless (SDL_VIDEODRIVER=offscreen): one
// frame drawn through the slots and read back. The frame is also written as
// <build>/screenshots/direct3d_frame.ppm for a look by eye.

#include "direct3d_fixture.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace d3d8;

namespace rendertest {
namespace {

class Direct3DGLTest : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        ASSERT_TRUE(HeadlessWindows().HasMainWindow());
        Direct3D().Close(false);
    }
    void TearDown() override
    {
        UnloadAllTextures();
        Direct3D().Close(false);
        Direct3D().ReserveVertices(0, 0);
        RenderFixture::TearDown();
    }
    uint32_t Pixel(const std::vector<uint32_t>& frame, int x, int y) const { return frame[y * 640 + x] & 0xFFFFFF; }
};

void WritePpm(const std::vector<uint32_t>& frame, int width, int height, const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    for (uint32_t p : frame) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(p), static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p >> 16)};
        std::fwrite(rgb, 1, 3, file);
    }
    std::fclose(file);
}

TEST_F(Direct3DGLTest, DrawsAFrameThatReadsBack)
{
    ASSERT_TRUE(Direct3D().Open(0, kDevHardware, 640, 480, 32, 0, false, &HeadlessWindows()));
    Direct3D().ReserveVertices(1000, 3000);
    SRendererTable& t = RendererTable();
    const SColor4 navy{0, 0, 128, 255};
    ASSERT_EQ(t.BeginFrame(&navy, 1), 1);

    // An untextured red triangle, and one that is all fog (white fog colour).
    t.EnableTexturing(0);
    t.SetBlendOff();
    t.SetFog(1);
    const SColor3 white{255, 255, 255}, red{255, 0, 0}, green{0, 255, 0};
    t.SetFogColor(&white);
    const SScreenPoint a{40, 40, 0.5f}, b{300, 40, 0.5f}, c{40, 300, 0.5f};
    t.DrawTriangle(&a, &red, 0, 0, &b, &red, 0, 0, &c, &red, 0, 0);
    const SScreenPoint d{340, 40, 0.5f}, e{600, 40, 0.5f}, f{340, 300, 0.5f};
    t.DrawTriangleFog(&d, &green, 0, 0, 0, &e, &green, 0, 0, 0, &f, &green, 0, 0, 0);
    // A green triangle without fog behind the red one fails the depth test.
    const SScreenPoint g{40, 40, 0.9f}, h{200, 40, 0.9f}, k{40, 200, 0.9f};
    t.DrawTriangleFog(&g, &green, 0, 0, 255, &h, &green, 0, 0, 255, &k, &green, 0, 0, 255);

    // A 2 x 2 texture on a rectangle with point sampling: four coloured quarters.
    const uint32_t texels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF00FFFF};
    CTexture* texture = CreateTextureFromPixels(2, 2, texels);
    ASSERT_NE(texture, nullptr);
    t.SetTextureFilter(0, 0);
    texture->Bind(0, kFullDetail);
    t.DrawScreenRect(100, 300, 340, 440, 0, 1, 0, 1, 0xFFFFFFFF, 0.001f);
    t.EnableTexturing(0);

    // Pixels written straight into the back buffer.
    std::vector<uint32_t> magenta(20 * 10, 0xFFFF00FF);
    t.WriteScreenPixels(500, 400, 519, 409, magenta.data());

    std::vector<uint32_t> frame(640 * 480);
    t.ReadScreenPixels(0, 0, 639, 479, frame.data());
    EXPECT_EQ(Pixel(frame, 5, 5), 0x800000u);     // clear colour
    EXPECT_EQ(Pixel(frame, 100, 100), 0x0000FFu); // red, in front of the green one
    EXPECT_EQ(Pixel(frame, 400, 100), 0xFFFFFFu); // fully fogged
    EXPECT_EQ(Pixel(frame, 150, 360), 0x0000FFu); // texture quarters
    EXPECT_EQ(Pixel(frame, 250, 360), 0x00FF00u);
    EXPECT_EQ(Pixel(frame, 150, 420), 0xFF0000u);
    EXPECT_EQ(Pixel(frame, 250, 420), 0x00FFFFu);
    EXPECT_EQ(Pixel(frame, 500, 400), 0xFF00FFu); // written block, both corners
    EXPECT_EQ(Pixel(frame, 519, 409), 0xFF00FFu);
    EXPECT_EQ(Pixel(frame, 520, 409), 0x800000u);
    // Edges as the device rasterises them: pixel centres on whole coordinates.
    EXPECT_EQ(Pixel(frame, 40, 40), 0x0000FFu);
    EXPECT_EQ(Pixel(frame, 39, 40), 0x800000u);
    EXPECT_EQ(Pixel(frame, 40, 39), 0x800000u);
    EXPECT_EQ(Pixel(frame, 299, 40), 0x0000FFu);
    EXPECT_EQ(Pixel(frame, 300, 40), 0x800000u);  // right edge left out
    EXPECT_EQ(Pixel(frame, 100, 339), 0x800000u); // rectangle from row 340
    EXPECT_EQ(Pixel(frame, 100, 340), 0x0000FFu);
    EXPECT_EQ(Pixel(frame, 299, 439), 0x00FFFFu);
    EXPECT_EQ(Pixel(frame, 300, 439), 0x800000u);
    WritePpm(frame, 640, 480, std::string(TORVANE_BUILD_DIR) + "/screenshots/direct3d_frame.ppm");

    EXPECT_EQ(t.EndFrame(1), 1);
    texture->Release();
}

} // namespace
} // namespace rendertest
