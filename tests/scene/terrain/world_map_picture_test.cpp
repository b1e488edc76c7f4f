// The world-map picture of synthetic worlds: the colour of flat, sloped, edge and flooded tiles,
// the terrain image a tile's texture word selects and its average colour (the last pixel of the
// mip chain), rectangle repaints, the replaced picture, and a property test against the shading
// rule worked out in double precision with the normal factors computed here.
#include "render/textures/texture.h"
#include "render/textures/texture_surface.h"
#include "scene/terrain/world_map_picture.h"
#include "world/tiles/tile_planes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kSide = kWorldMapPictureSide;

// A world of its own planes: heights, water words, texture words and the normal factor grid as
// the terrain lighting computes it (0 on the first and last row and column inside the world).
struct SSyntheticWorld {
    STileRect rect{32, 16, 96, 64};
    std::vector<uint16_t> ground = std::vector<uint16_t>(kPlaneTiles, 0);
    std::vector<uint16_t> water = std::vector<uint16_t>(kPlaneTiles, 0);
    std::vector<uint32_t> textures = std::vector<uint32_t>(kPlaneTiles, 0);
    std::vector<float> normals = std::vector<float>(kPlaneTiles, 0.0f);
    CTexture* terrainSet = nullptr;
    CTexture* waterTexture = nullptr;

    SSyntheticWorld()
    {
        // Three terrain images with mip chains (the last pixel of each is its average colour),
        // and a water image whose first pixels differ from its last.
        terrainSet = CreateTexture(4, 4, 3, 0, nullptr, 21);
        waterTexture = CreateTexture(4, 4, 1, 0, nullptr, 21);
        const uint32_t averages[3] = {0xFF0000C8u, 0xFF00C800u, 0xFF64C8FAu};
        for (int i = 0; i < 3; ++i) {
            CTextureSurface* image = terrainSet->GetImage(i);
            std::fill(image->Pixels(), image->Pixels() + image->pixelCount, 0xFF000000u);
            image->Pixels()[image->pixelCount - 1] = averages[i];
        }
        CTextureSurface* w = waterTexture->GetImage(0);
        std::fill(w->Pixels(), w->Pixels() + w->pixelCount, 0xFFFFFFFFu);
        w->Pixels()[w->pixelCount - 1] = 0x40FF0000u; // blue; its alpha is not kept
    }
    ~SSyntheticWorld()
    {
        terrainSet->Release();
        waterTexture->Release();
    }
    uint16_t& H(int x, int y) { return ground[TileIndex(x, y)]; }
    void ComputeNormals()
    {
        std::fill(normals.begin(), normals.end(), 0.0f);
        for (int y = rect.top + 2; y < rect.bottom - 2; ++y)
            for (int x = rect.left + 2; x < rect.right - 2; ++x) {
                const double dx = double(H(x + 1, y)) - double(H(x - 1, y));
                const double dy = double(H(x, y + 1)) - double(H(x, y - 1));
                normals[TileIndex(x, y)] = float(1.0 / std::sqrt(dx * dx + dy * dy + 65536.0));
            }
    }
    SWorldMapSource Source() const
    {
        SWorldMapSource s;
        s.rect = rect;
        s.ground = ground.data();
        s.water = water.data();
        s.textureWords = textures.data();
        s.normals = normals.data();
        s.terrainSet = terrainSet;
        s.waterTexture = waterTexture;
        return s;
    }
    // The pixel of a tile after painting the whole world.
    uint32_t PaintedPixel(int x, int y)
    {
        std::vector<uint32_t> pixels(kSide * kSide, 0);
        PaintWorldMapRect(Source(), rect.left, rect.top, rect.right, rect.bottom, pixels.data());
        return pixels[(y - rect.top) * kSide + (x - rect.left)];
    }
};

// The colour of an average shaded by s, truncated, opaque.
uint32_t ShadedByHand(uint32_t average, double s)
{
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= uint32_t(double((average >> shift) & 0xFF) * s) << shift;
    return out;
}

TEST(WorldMapPictureTest, FlatSlopedAndEdgeTilesAreShadedUnderTheFixedLight)
{
    SSyntheticWorld w;
    w.ComputeNormals();
    // A flat dry tile: s = 256 / sqrt(3) / 256 + 0.2.
    const double flat = 1.0 / std::sqrt(3.0) + 0.2;
    EXPECT_EQ(w.PaintedPixel(50, 30), ShadedByHand(0xFF0000C8u, flat));
    EXPECT_EQ(w.PaintedPixel(50, 30), 0xFF00009Bu);

    // A slope falling towards the light (north-west) is lit more, one rising towards it less.
    for (int x = 40; x < 60; ++x)
        for (int y = 20; y < 40; ++y)
            w.H(x, y) = uint16_t(1000 + 10 * (x + y));
    w.ComputeNormals();
    const uint32_t facing = w.PaintedPixel(50, 30);
    for (int x = 40; x < 60; ++x)
        for (int y = 20; y < 40; ++y)
            w.H(x, y) = uint16_t(5000 - 10 * (x + y));
    w.ComputeNormals();
    const uint32_t away = w.PaintedPixel(50, 30);
    EXPECT_LT(facing & 0xFF, 0xC8u);
    EXPECT_GT(facing & 0xFF, 0x9Bu);
    EXPECT_LT(away & 0xFF, 0x9Bu);

    // The first and last rows and columns have no normal factor: only the ambient share lights
    // them; a tile on the right or bottom edge takes itself as its missing neighbour.
    std::fill(w.ground.begin(), w.ground.end(), 0);
    w.ComputeNormals();
    EXPECT_EQ(w.PaintedPixel(w.rect.right - 1, 30), ShadedByHand(0xFF0000C8u, 0.2));
    w.normals[TileIndex(w.rect.right - 1, 30)] = 1.0f / 256.0f;
    w.H(w.rect.right - 2, 30) = 256; // the left neighbour is higher; the right one is the tile itself
    const double s = 1.0 / 256.0 * (256.0 / std::sqrt(3.0) - (0.0 - 256.0) * (-1.0 / std::sqrt(3.0))) + 0.2;
    EXPECT_EQ(w.PaintedPixel(w.rect.right - 1, 30), ShadedByHand(0xFF0000C8u, s));
}

TEST(WorldMapPictureTest, OnlyTilesWithFourFloodedCornersShowTheWater)
{
    SSyntheticWorld w;
    w.ComputeNormals();
    for (int x = 50; x <= 51; ++x)
        for (int y = 30; y <= 31; ++y) {
            w.H(x, y) = 500;
            w.water[TileIndex(x, y)] = 0xE000 | 600; // flag bits above the 13-bit surface
        }
    EXPECT_EQ(w.PaintedPixel(50, 30), 0xFFFF0000u) << "the water's average, opaque and unshaded";
    w.water[TileIndex(51, 31)] = 0;
    EXPECT_NE(w.PaintedPixel(50, 30), 0xFFFF0000u) << "three flooded corners are land";
    // A tile at the bottom-right corner counts its own corner for the missing ones.
    const int x = w.rect.right - 1, y = w.rect.bottom - 1;
    w.H(x, y) = 100;
    w.water[TileIndex(x, y)] = 200;
    EXPECT_EQ(w.PaintedPixel(x, y), 0xFFFF0000u);
    // Ground level with the surface is dry.
    w.H(x, y) = 200;
    EXPECT_NE(w.PaintedPixel(x, y), 0xFFFF0000u);
}

TEST(WorldMapPictureTest, TheTextureNumberSelectsTheImage)
{
    SSyntheticWorld w;
    w.ComputeNormals();
    const double flat = 1.0 / std::sqrt(3.0) + 0.2;
    w.textures[TileIndex(50, 30)] = 2 | 0xFE00; // only the low 9 bits select
    EXPECT_EQ(w.PaintedPixel(50, 30), ShadedByHand(0xFF64C8FAu, flat));
    w.textures[TileIndex(50, 30)] = 7; // beyond the images: black
    EXPECT_EQ(w.PaintedPixel(50, 30), 0xFF000000u);
    SWorldMapSource none = w.Source();
    none.terrainSet = nullptr;
    std::vector<uint32_t> pixels(kSide * kSide, 1);
    PaintWorldMapRect(none, 50, 30, 51, 31, pixels.data());
    EXPECT_EQ(pixels[(30 - w.rect.top) * kSide + (50 - w.rect.left)], 0xFF000000u);
}

TEST(WorldMapPictureTest, ARectangleRepaintTouchesOnlyItsTilesInsideTheWorld)
{
    SSyntheticWorld w;
    w.ComputeNormals();
    std::vector<uint32_t> pixels(kSide * kSide, 0x12345678u);
    // Clipped to the world: the part outside is left alone.
    PaintWorldMapRect(w.Source(), w.rect.left - 8, w.rect.top - 8, w.rect.left + 16, w.rect.top + 16,
                      pixels.data());
    int painted = 0;
    for (int row = 0; row < kSide; ++row)
        for (int column = 0; column < kSide; ++column) {
            const bool inside = row < 16 && column < 16;
            const uint32_t p = pixels[row * kSide + column];
            EXPECT_EQ(p != 0x12345678u, inside) << row << "," << column;
            painted += inside ? 1 : 0;
        }
    EXPECT_EQ(painted, 256);
}

TEST(WorldMapPictureTest, RenderingReplacesThePictureAndPaintsTheWholeWorld)
{
    SSyntheticWorld w;
    w.ComputeNormals();
    CTexture* old = CreateTexture(8, 8, 1, 0);
    old->AddRef(); // one for the test, one for the reference the picture slot holds
    CTexture* slot = old;
    CTexture* made = RenderWorldMapPicture(w.Source(), &slot);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(slot, made);
    EXPECT_EQ(old->GetRefCount(), 1) << "the old picture was released";
    old->Release();
    ASSERT_EQ(made->GetImageCount(), 1);
    const CTextureSurface* image = made->GetImage(0);
    EXPECT_EQ(image->width, kSide);
    EXPECT_FALSE(image->IsUploaded());
    const int width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
    EXPECT_EQ(image->Pixels()[(height - 1) * kSide + width - 1] >> 24, 0xFFu) << "the last tile is painted";
    EXPECT_EQ(image->Pixels()[height * kSide], 0u) << "below the world nothing";
    uint32_t argb = 0;
    ASSERT_TRUE(WorldMapPixelAt(*made, w.rect, w.rect.left + 3, w.rect.top + 2, &argb));
    EXPECT_EQ(argb, 0xFF9B0000u) << "a flat tile of the first image as ARGB";
    EXPECT_FALSE(WorldMapPixelAt(*made, w.rect, w.rect.right, w.rect.top, &argb));
    made->Release();
}

// Generated terrain and water against the rule of the picture computed in double precision: every
// channel within one step of the oracle (single against double precision at a truncation).
TEST(WorldMapPictureTest, GeneratedWorldsMatchTheShadingRule)
{
    std::mt19937 random(97);
    for (int round = 0; round < 6; ++round) {
        SSyntheticWorld w;
        const int left = 16 * int(random() % 8), top = 16 * int(random() % 8);
        w.rect = {left, top, left + 16 * (1 + int(random() % 8)), top + 16 * (1 + int(random() % 8))};
        int flooded = 0, land = 0;
        for (int y = w.rect.top; y < w.rect.bottom; ++y)
            for (int x = w.rect.left; x < w.rect.right; ++x) {
                w.H(x, y) = uint16_t(2000 + int(random() % 1200));
                w.water[TileIndex(x, y)] = random() % 3 == 0 ? uint16_t(2600 + random() % 600) : 0;
                w.textures[TileIndex(x, y)] = uint32_t(random() % 3 + 512 * (random() % 4));
            }
        w.ComputeNormals();
        std::vector<uint32_t> pixels(kSide * kSide, 0);
        PaintWorldMapRect(w.Source(), 0, 0, kSide, kSide, pixels.data());
        const STileRect& r = w.rect;
        auto under = [&](int x, int y) { return w.H(x, y) < (w.water[TileIndex(x, y)] & 0x1FFF); };
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const int xr = std::min(x + 1, r.right - 1), xl = std::max(x - 1, r.left);
                const int yd = std::min(y + 1, r.bottom - 1), yu = std::max(y - 1, r.top);
                const uint32_t got = pixels[(y - r.top) * kSide + x - r.left];
                if (under(x, y) && under(xr, y) && under(x, yd) && under(xr, yd)) {
                    EXPECT_EQ(got, 0xFFFF0000u);
                    ++flooded;
                    continue;
                }
                ++land;
                const double k = 1.0 / std::sqrt(3.0);
                const double s = std::clamp(double(w.normals[TileIndex(x, y)]) *
                                                    (256.0 * k - ((double(w.H(x, yd)) - w.H(x, yu)) * -k +
                                                                  (double(w.H(xr, y)) - w.H(xl, y)) * -k)) +
                                                0.2,
                                            0.0, 1.0);
                const CTextureSurface* image = w.terrainSet->GetImage(int(w.textures[TileIndex(x, y)] % 512));
                const uint32_t expected = ShadedByHand(image->Pixels()[image->pixelCount - 1], s);
                for (int shift = 0; shift < 32; shift += 8)
                    EXPECT_LE(std::abs(int((got >> shift) & 0xFF) - int((expected >> shift) & 0xFF)), 1)
                        << x << "," << y;
            }
        EXPECT_GT(flooded, 0);
        EXPECT_GT(land, 0);
    }
}

} // namespace
