// The texture tool as a program, and the sample textures it builds.
#include "core/io/files/file_system.h"
#include "platform/png/png_codec.h"
#include "render/textures/tex_file.h"
#include "render/textures/texture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace texbuild_test {

namespace {

const std::string kTool = std::string(TORVANE_BUILD_DIR) + "/tools/texbuild/texbuild";

int RunTool(const std::string& arguments)
{
    const int status = std::system((kTool + " " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads a ".tex" file of a folder through the file system.
bool ReadTex(const std::string& folder, const char* name, CSurfaceArray& images, STexCounts* counts)
{
    CFileSystem& files = FileSystem();
    files.Reset();
    files.MountPattern(folder.c_str(), ">");
    const bool read = ReadTexFile(images, name, counts);
    files.Reset();
    return read;
}

TEST(Texbuild, BuildsFramesFromPicturesAndPngFiles)
{
    testsupport::TempDir dir;
    SPngPicture png;
    png.width = 2;
    png.height = 1;
    png.rgba = {255, 0, 0, 255, 0, 0, 255, 128};
    ASSERT_TRUE(WritePngFile(dir.File("two.png"), png));
    dir.Write("in.txt", std::string(R"(# five frames
frames 5
image png two.png alpha
image 8 8 checker 2 FFFFFF 000000 levels 3
image 16 8 noise 3 102030 405060 format jpeg 80
same 1
image png two.png part 1 0 1 1 alpha extra 16 30 1 4
)"));
    ASSERT_EQ(RunTool(dir.File("in.txt") + " " + dir.File("out.tex")), 0);
    CSurfaceArray images;
    STexCounts counts;
    ASSERT_TRUE(ReadTex(dir.Path().string(), "out.tex", images, &counts));
    EXPECT_EQ(counts.frames, 5u);
    ASSERT_EQ(images.GetCount(), 5);
    EXPECT_EQ(images[0]->Pixels()[0], 0xFF0000FFu);
    EXPECT_EQ(images[0]->Pixels()[1], 0x80FF0000u);
    EXPECT_NE(images[0]->flags & kImageAlpha, 0u);
    EXPECT_EQ(images[1]->levelCount, 3);
    EXPECT_EQ(images[1]->pixelCount, 64 + 16 + 4);
    // Checker cells of two: (0, 0) white, (2, 0) black; the 2 x 2 level below averages to grey.
    EXPECT_EQ(images[1]->Pixels()[0], 0xFFFFFFFFu);
    EXPECT_EQ(images[1]->Pixels()[2], 0xFF000000u);
    EXPECT_EQ(images[1]->Pixels()[64 + 16], 0xFF808080u);
    EXPECT_EQ(images[2]->format, kTexFormatJpeg);
    EXPECT_EQ(images[2]->width, 16);
    EXPECT_EQ(images[3], images[1]);
    // A part of a sheet: the file's second pixel alone.
    EXPECT_EQ(images[4]->width, 1);
    EXPECT_EQ(images[4]->Pixels()[0], 0x80FF0000u);
    // Its extra values (a pointer shape's hot spot, animation kind and period) stay with it.
    EXPECT_EQ(images[4]->flags & (0x1Fu << 16), 0xFu << 16);
    EXPECT_EQ(images[4]->extraValues[0], 16u);
    EXPECT_EQ(images[4]->extraValues[1], 30u);
    EXPECT_EQ(images[4]->extraValues[3], 4u);
    EXPECT_NE(images[4]->flags & kImageAlpha, 0u);
}

TEST(Texbuild, TerrainSetTexturesHaveAFramePerTileBlendingItsCorners)
{
    testsupport::TempDir dir;
    dir.Write("set.txt", std::string("name Test\ntexture Test\ntile 0 0 0 1\ntile 1 1 1 1 trash\npatterns 2\n"));
    dir.Write("in.txt", std::string("kind 0 solid FF0000\nkind 1 solid 0000FF\nterrainset set.txt 16\n"));
    ASSERT_EQ(RunTool(dir.File("in.txt") + " " + dir.File("out.tex")), 0);
    CSurfaceArray images;
    STexCounts counts;
    ASSERT_TRUE(ReadTex(dir.Path().string(), "out.tex", images, &counts));
    // Two tiles and the six patterns of two kinds (0000, 0001, 0011, 0101, 0111, 1111).
    EXPECT_EQ(counts.frames, 8u);
    ASSERT_EQ(images.GetCount(), 8);
    // Tile 0 has kind 1 at its bottom-left corner only.
    const uint32_t* tile = images[0]->Pixels();
    EXPECT_EQ(tile[0], 0xFF0000FFu);            // top left: red
    EXPECT_EQ(tile[15], 0xFF0000FFu);           // top right
    EXPECT_EQ(tile[15 * 16], 0xFFFF0000u);      // bottom left: blue
    EXPECT_EQ(tile[15 * 16 + 15], 0xFF0000FFu); // bottom right
    // A kind without a picture is refused.
    dir.Write("in.txt", std::string("kind 0 solid FF0000\nterrainset set.txt 16\n"));
    EXPECT_EQ(RunTool(dir.File("in.txt") + " " + dir.File("out2.tex")), 1);
}

TEST(Texbuild, RefusesDescriptionsItCannotHonour)
{
    testsupport::TempDir dir;
    SPngPicture png;
    png.width = 2;
    png.height = 1;
    png.rgba.assign(8, 255);
    ASSERT_TRUE(WritePngFile(dir.File("two.png"), png));
    const char* const descriptions[] = {
        "frames 2\nimage 4 4 solid FFFFFF\n",            // one image short
        "image 4 4 solid FFFFFG\n",                      // a bad colour
        "image 0 4 solid FFFFFF\n",                      // no size
        "image 4 4 marble 1 000000 FFFFFF\n",            // an unknown picture
        "image 4 4 solid FFFFFF format gif\n",           // an unknown format
        "image png missing.png\n",                       // no such file
        "image png two.png part 1 0 2 1\n",              // a part outside the picture
        "image png two.png part 0 0\n",                  // a part without its size
        "frames 2\nimage 4 4 solid FFFFFF\nsame 1\n",    // sharing itself
        "image 4 4 solid FFFFFF levels 2 format jpeg\n", // JPEG with levels
        "colour 4\n",                                    // an unknown statement
        "image 4 4 solid FFFFFF extra\n",                // extra values without a value
    };
    for (const char* description : descriptions) {
        dir.Write("bad.txt", std::string(description));
        std::filesystem::remove(dir.File("bad.tex"));
        EXPECT_EQ(RunTool(dir.File("bad.txt") + " " + dir.File("bad.tex")), 1) << description;
        EXPECT_FALSE(std::filesystem::exists(dir.File("bad.tex"))) << description;
    }
    EXPECT_EQ(RunTool(""), 2);
}

TEST(SampleTextures, EveryTextureLoadsAndTheTerrainFramesLookLikeGround)
{
    CFileSystem& files = FileSystem();
    files.Reset();
    files.MountPattern((std::string(TORVANE_BUILD_DIR) + "/data").c_str(), ">");
    CTexture* fallback = GetTexture(kDefaultTextureName, false);
    CTexture* terrain = GetTexture("Terrains\\Teren1.tex", false);
    CTexture* water = GetTexture("Terrains\\Water.tex", false);
    files.Reset();
    ASSERT_NE(fallback, nullptr);
    ASSERT_NE(terrain, nullptr);
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(fallback->GetImage(0)->Pixels()[0], 0xFFFF00FFu);
    // One frame per tile of the sample terrain set: at least every corner pattern of its kinds.
    EXPECT_GE(terrain->GetFrameCount(), 100u);
    ASSERT_EQ(uint32_t(terrain->GetImageCount()), terrain->GetFrameCount());

    // A mosaic of the first terrain frames and the water, kept in the build folder to look at.
    SPngPicture mosaic;
    mosaic.width = 64 * 17;
    mosaic.height = 64;
    mosaic.rgba.assign(size_t(mosaic.width) * 64 * 4, 0);
    for (int frame = 0; frame < 17; ++frame) {
        const CTextureSurface& image = frame < 16 ? *terrain->GetImage(frame) : *water->GetImage(0);
        ASSERT_EQ(image.width, 64);
        ASSERT_EQ(image.levelCount, 4);
        uint32_t lowest = 0xFFFFFFFF, highest = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const uint32_t p = image.Pixels()[y * 64 + x];
                const uint32_t green = (p >> 8) & 0xFF;
                lowest = std::min(lowest, green);
                highest = std::max(highest, green);
                for (int c = 0; c < 4; ++c)
                    mosaic.rgba[(size_t(y) * size_t(mosaic.width) + size_t(frame * 64 + x)) * 4 + size_t(c)] =
                        uint8_t(p >> (8 * c));
            }
        }
        // Not one flat colour: the picture has texture.
        EXPECT_GT(highest - lowest, 8u) << frame;
        // A tile of one kind (frame 0: all grass) and the water repeat seamlessly: the left and
        // right edges are close in colour.
        if (frame != 0 && frame != 16)
            continue;
        int edge = 0;
        for (int y = 0; y < 64; ++y)
            edge +=
                std::abs(int((image.Pixels()[y * 64] >> 8) & 0xFF) - int((image.Pixels()[y * 64 + 63] >> 8) & 0xFF));
        EXPECT_LT(edge / 64, 16) << frame;
    }
    std::filesystem::create_directories(std::string(TORVANE_BUILD_DIR) + "/tests/pictures");
    EXPECT_TRUE(WritePngFile(std::string(TORVANE_BUILD_DIR) + "/tests/pictures/sample_terrain_textures.png", mosaic));
    for (CTexture* t : {fallback, terrain, water})
        t->Release();
}

} // namespace

} // namespace texbuild_test
