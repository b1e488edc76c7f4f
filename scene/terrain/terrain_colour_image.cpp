/*
 * This computes one averaged ground colour per tile and stores it in a 256 x 256 texture, tinted
 * where water stands above the ground. Building creates the texture and fills it whole, while
 * updating refills a clipped rectangle of an existing one through the same Fill. The averages of
 * the terrain set are held in a static cache shared by both paths, so a small edit does not scan
 * the source images again. Reading a texel back swaps red and blue for the caller.
 */
#include "scene/terrain/terrain_colour_image.h"

#include "render/terrain_window.h"
#include "render/textures/texture.h"
#include "render/textures/texture_surface.h"
#include "world/tiles/tile_planes.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Serves as both the image's side and its row stride, so a texel's index is y * 256 + x.
constexpr int32_t kSide = 256;
// The low nine bits of a tile's texture word select the frame, 0 to 511; the higher bits are
// dropped before the lookup.
constexpr uint32_t kTerrainFrameMask = 0x1FF;

// The average colour (surface layout: red in bits 0-7) of the first level of an image.
uint32_t AverageOf(const CTextureSurface* surface)
{
    // An image without pixels counts as opaque black, which also keeps the division below away
    // from a zero count.
    if (surface == nullptr || surface->Pixels() == nullptr || surface->width <= 0 || surface->height <= 0)
        return 0xFF000000u;
    const uint32_t* p = surface->Pixels();
    const uint64_t count = uint64_t(surface->width) * uint64_t(surface->height);
    uint64_t sum[3] = {};
    for (uint64_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            sum[c] += (p[i] >> (8 * c)) & 0xFF;
    // Adding half the count rounds to nearest: a channel sum of 10 over 4 pixels gives (10 + 2) /
    // 4 = 3.
    uint32_t out = 0xFF000000u;
    for (int c = 0; c < 3; ++c)
        out |= uint32_t((sum[c] + count / 2) / count) << (8 * c);
    return out;
}

// The average colour of every image of the terrain set texture, kept while the same texture is
// loaded: terrain edits update small rectangles often.
const std::vector<uint32_t>& ImageAverages(const CTexture& texture)
{
    struct SCache {
        const CTexture* texture = nullptr;
        std::string name;
        std::vector<uint32_t> averages;
    };
    static SCache cache;
    const int32_t count = texture.GetImageCount();
    // The address alone is not enough, because a new texture can be allocated where a released one
    // was; the name and image count are compared too.
    if (cache.texture != &texture || cache.averages.size() != static_cast<size_t>(count) ||
        cache.name != texture.GetName().GetText()) {
        cache.texture = &texture;
        cache.name = texture.GetName().GetText();
        cache.averages.resize(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            cache.averages[static_cast<size_t>(i)] = AverageOf(texture.GetImage(i));
    }
    return cache.averages;
}

uint32_t Blend(uint32_t ground, uint32_t water)
{
    // One part ground to three parts water, with 2 added for rounding: ground 100 under water 200
    // gives 702 / 4 = 175. Alpha is always opaque.
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((((ground >> shift) & 0xFF) + 3 * ((water >> shift) & 0xFF) + 2) / 4) << shift;
    return out;
}

bool IsColourImage(const CTexture& image)
{
    // Fill and TerrainColourAt index the pixels without further checks, so a texture must pass
    // this test first.
    const CTextureSurface* surface = image.GetImageCount() == 1 ? image.GetImage(0) : nullptr;
    return surface != nullptr && surface->Pixels() != nullptr && surface->width == kSide && surface->height == kSide;
}

void Fill(CTextureSurface& surface, const STerrainTextures& textures, const STileRect& rect)
{
    // The terrain set is dereferenced unchecked; both callers test it for null beforehand.
    const std::vector<uint32_t>& ground = ImageAverages(*textures.terrainSet);
    const uint32_t water = textures.water != nullptr && textures.water->GetImageCount() > 0
                               ? AverageOf(textures.water->GetImage(0))
                               : 0xFF000000u;
    const SWorldPlanes& planes = Planes();
    const int x0 = std::max(rect.left, 0), x1 = std::min(rect.right, kSide);
    const int y0 = std::max(rect.top, 0), y1 = std::min(rect.bottom, kSide);
    uint32_t* texels = surface.Pixels();
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const int i = TileIndex(x, y);
            const uint32_t image = textures.terrainSet->ImageIndex(planes.textureWord[i] & kTerrainFrameMask);
            uint32_t colour = image < ground.size() ? ground[image] : 0xFF000000u;
            // Water level with the ground does not count as covering it, so such a tile keeps its
            // dry colour.
            if ((planes.waterHeight[i] & kWaterLevelMask) > (planes.groundHeight[i] & kWaterLevelMask))
                colour = Blend(colour, water);
            texels[y * kSide + x] = colour;
        }
    }
    // The device copy is made again at the next bind.
    surface.Unload();
}

} // namespace

CTexture* BuildTerrainColourImage(const STerrainTextures& textures)
{
    if (textures.terrainSet == nullptr || textures.terrainSet->GetImageCount() == 0)
        return nullptr;
    CTexture* image = CreateTexture(kSide, kSide, 1, 0);
    // A texture of the wrong shape is released here, since the caller gets null and could not free
    // it.
    if (image == nullptr || !IsColourImage(*image)) {
        if (image != nullptr)
            image->Release();
        return nullptr;
    }
    Fill(*image->GetImage(0), textures, {0, 0, kSide, kSide});
    return image;
}

void UpdateTerrainColourImage(CTexture& image, const STerrainTextures& textures, const STileRect& rect)
{
    if (textures.terrainSet != nullptr && IsColourImage(image))
        Fill(*image.GetImage(0), textures, rect);
}

bool TerrainColourAt(const CTexture& image, int x, int y, uint32_t* argb)
{
    if (x < 0 || y < 0 || x >= kSide || y >= kSide || !IsColourImage(image))
        return false;
    // A stored texel of 0xFF332211 holds red 0x11 in its low byte and comes out as 0xFF112233.
    const uint32_t texel = image.GetImage(0)->Pixels()[y * kSide + x];
    // Red moves from bits 0-7 to bits 16-23, blue the other way.
    *argb = (texel & 0xFF00FF00u) | (texel & 0xFF) << 16 | (texel >> 16 & 0xFF);
    return true;
}
