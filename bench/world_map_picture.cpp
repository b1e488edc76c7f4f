// The world-map picture: the whole picture of a 256 x 256 world (made when a world's picture is
// first needed) and the repaint of a 16 x 16 rectangle (after each terrain edit), on hilly
// terrain with lakes and 64 terrain images.

#include "render/textures/texture.h"
#include "render/textures/texture_surface.h"
#include "scene/terrain/world_map_picture.h"
#include "world/tiles/tile_planes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// The source holds raw pointers into the vectors beside it, so they must not be resized after the
// constructor, and a copy of this struct would still point at the arrays of the first one.
struct SPictureWorld {
    std::vector<uint16_t> ground = std::vector<uint16_t>(kPlaneTiles);
    std::vector<uint16_t> water = std::vector<uint16_t>(kPlaneTiles);
    std::vector<uint32_t> textures = std::vector<uint32_t>(kPlaneTiles);
    std::vector<float> normals = std::vector<float>(kPlaneTiles, 1.0f / 256.0f);
    CTexture* terrainSet = CreateTexture(8, 8, 64, 0, nullptr, 85);
    CTexture* waterTexture = CreateTexture(8, 8, 1, 0, nullptr, 85);
    SWorldMapSource source;

    SPictureWorld()
    {
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const int i = TileIndex(x, y);
                // Heights run between 1500 and 4500. Ground below 2500 gets water up to 2500, so a
                // tile at 1800 lies 700 deep; the others get 0.
                ground[i] = uint16_t(3000 + 1500 * std::sin(x * 0.1) * std::cos(y * 0.07));
                water[i] = ground[i] < 2500 ? 2500 : 0;
                textures[i] = uint32_t((x * 7 + y * 13) % 64);
            }
        // Pixel 84 comes after 64 + 16 + 4 pixels, where the 1 x 1 level of an 8 x 8 image lies if
        // its levels follow one another. The largest product, 63 * 0x030507, stays below
        // 0x1000000, so the alpha byte remains 0xFF.
        for (int i = 0; i < 64; ++i)
            terrainSet->GetImage(i)->Pixels()[84] = 0xFF000000u | uint32_t(i * 0x030507);
        source.rect = {0, 0, 256, 256};
        source.ground = ground.data();
        source.water = water.data();
        source.textureWords = textures.data();
        source.normals = normals.data();
        source.terrainSet = terrainSet;
        source.waterTexture = waterTexture;
    }
    ~SPictureWorld()
    {
        terrainSet->Release();
        waterTexture->Release();
    }
};

void BM_WholeWorldMapPicture(benchmark::State& state)
{
    SPictureWorld w;
    // Starts null and is kept from one iteration to the next, so only the first call is handed no
    // picture. It is released once, after the loop.
    CTexture* picture = nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderWorldMapPicture(w.source, &picture));
    if (picture != nullptr)
        picture->Release();
}
BENCHMARK(BM_WholeWorldMapPicture)->Unit(benchmark::kMillisecond);

void BM_WorldMapRepaint16x16(benchmark::State& state)
{
    SPictureWorld w;
    // The buffer has the size of the whole picture although only tiles 120 to 135 each way are
    // painted.
    std::vector<uint32_t> pixels(kWorldMapPictureSide * kWorldMapPictureSide);
    for (auto _ : state) {
        PaintWorldMapRect(w.source, 120, 120, 136, 136, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_WorldMapRepaint16x16)->Unit(benchmark::kMicrosecond);

} // namespace
