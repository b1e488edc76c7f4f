/*
 * Paints a world's tiles from above, choosing for each the water colour or its texture's colour
 * shaded by the slope. The overloads that take a CWorld first gather pointers to the shared
 * planes, lighting factors and textures into an SWorldMapSource, then call the ones that take the
 * source. A full render makes and checks a new texture before it replaces the old picture, then
 * paints it and unloads it; a partial repaint writes only into pixels the caller hands over.
 * Painting and reading back share one row and column layout, so both must change together.
 */
#include "scene/terrain/world_map_picture.h"

#include "render/terrain_window.h"
#include "render/textures/texture.h"
#include "render/textures/texture_surface.h"
#include "scene/terrain/terrain_scene.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

#include <algorithm>

namespace {

constexpr int kSide = kWorldMapPictureSide;
constexpr uint32_t kTextureNumberMask = 0x1FF;
constexpr uint32_t kOpaque = 0xFF000000u;
// The fixed light (-1, -1, 1) / sqrt(3): its vertical share over a tile's length in height
// units, and its horizontal components.
constexpr float kInvSqrt3 = 0.57735026918962576f;
constexpr float kLightUp = 256.0f * kInvSqrt3;
constexpr float kLightX = -kInvSqrt3;
constexpr float kLightY = -kInvSqrt3;
constexpr float kAmbient = 0.2f;

// The last pixel of an image: the one-pixel level of its mip chain.
uint32_t AverageColour(const CTextureSurface* image)
{
    // Without pixels the result is 0, which becomes opaque black once the callers set alpha.
    if (image == nullptr || image->Pixels() == nullptr || image->pixelCount <= 0)
        return 0;
    return image->Pixels()[image->pixelCount - 1];
}

uint32_t Shaded(uint32_t colour, float s)
{
    // s must lie within 0 to 1, or a channel would spill into the next one; the source alpha is
    // dropped. A channel of 101 at 0.5 becomes 50, as the fraction is cut off.
    uint32_t out = kOpaque;
    for (int shift = 0; shift < 24; shift += 8)
        out |= static_cast<uint32_t>(static_cast<float>((colour >> shift) & 0xFF) * s) << shift;
    return out;
}

bool IsPicture(const CTexture& texture)
{
    const CTextureSurface* image = texture.GetImageCount() == 1 ? texture.GetImage(0) : nullptr;
    return image != nullptr && image->Pixels() != nullptr && image->width == kSide && image->height == kSide;
}

} // namespace

// Only the rectangle comes from the world; the rest are borrowed pointers to what is loaded now,
// so gather a new source for each repaint instead of keeping one.
SWorldMapSource WorldMapSourceOf(const CWorld& world)
{
    const SWorldPlanes& planes = Planes();
    SWorldMapSource source;
    source.rect = world.rect;
    source.ground = planes.groundHeight;
    source.water = planes.waterHeight;
    source.textureWords = planes.textureWord;
    source.normals = TerrainScene().NormalFactors();
    source.terrainSet = TerrainFrame().textures.terrainSet;
    source.waterTexture = TerrainFrame().textures.water;
    return source;
}

void PaintWorldMapRect(const SWorldMapSource& source, int x0, int y0, int x1, int y1, uint32_t* pixels)
{
    const STileRect& r = source.rect;
    if (pixels == nullptr || source.ground == nullptr || source.water == nullptr || source.textureWords == nullptr ||
        source.normals == nullptr || !IsValidWorldRect(r))
        return;
    // Clipping keeps the pixel offsets from the rectangle's corner from going negative, so an
    // edited area may overlap the world's edge.
    x0 = std::max(x0, r.left);
    y0 = std::max(y0, r.top);
    x1 = std::min(x1, r.right);
    y1 = std::min(y1, r.bottom);
    const uint16_t* H = source.ground;
    const uint16_t* W = source.water;
    const float* N = source.normals;
    const uint32_t water = kOpaque | (source.waterTexture != nullptr && source.waterTexture->GetImageCount() > 0
                                          ? AverageColour(source.waterTexture->GetImage(0))
                                          : 0);
    const int32_t imageCount = source.terrainSet != nullptr ? source.terrainSet->GetImageCount() : 0;
    auto flooded = [H, W](int i) { return H[i] < (W[i] & kWaterLevelMask); };
    for (int x = x0; x < x1; ++x) {
        // At the edge a tile serves as its own neighbour, so the slope there spans one tile
        // instead of two and no height outside the rectangle is read.
        const int xr = x + 1 >= r.right ? x : x + 1;
        const int xl = x - 1 < r.left ? x : x - 1;
        for (int y = y0; y < y1; ++y) {
            const int yd = y + 1 >= r.bottom ? y : y + 1;
            const int yu = y - 1 < r.top ? y : y - 1;
            uint32_t* pixel = &pixels[(y - r.top) * kSide + (x - r.left)];
            // A corner exactly level with the water counts as dry, because the test is strictly
            // below.
            if (flooded(TileIndex(x, y)) && flooded(TileIndex(xr, y)) && flooded(TileIndex(x, yd)) &&
                flooded(TileIndex(xr, yd))) {
                *pixel = water;
                continue;
            }
            const float dy = static_cast<float>(int(H[TileIndex(x, yd)]) - int(H[TileIndex(x, yu)]));
            const float dx = static_cast<float>(int(H[TileIndex(xr, y)]) - int(H[TileIndex(xl, y)]));
            // Both horizontal light parts are negative, so ground rising towards larger x or y
            // gets brighter. On level ground a normal factor of 1/256 would give 0.577 + 0.2 =
            // 0.777.
            const float s = std::clamp(N[TileIndex(x, y)] * (kLightUp - (dy * kLightY + dx * kLightX)) + kAmbient,
                                       0.0f, 1.0f);
            const uint32_t image =
                imageCount > 0 ? source.terrainSet->ImageIndex(source.textureWords[TileIndex(x, y)] & kTextureNumberMask)
                               : 0;
            // The unsigned comparison also rejects a negative index, and without a terrain set 0 <
            // 0 fails; either way the tile is painted black.
            const uint32_t colour =
                image < static_cast<uint32_t>(imageCount) ? AverageColour(source.terrainSet->GetImage(int32_t(image))) : 0;
            *pixel = Shaded(colour, s);
        }
    }
}

void PaintWorldMapRect(const CWorld& world, int x0, int y0, int x1, int y1, uint32_t* pixels)
{
    PaintWorldMapRect(WorldMapSourceOf(world), x0, y0, x1, y1, pixels);
}

CTexture* RenderWorldMapPicture(const SWorldMapSource& source, CTexture** picture)
{
    CTexture* made = CreateTexture(kSide, kSide, 1, 0);
    if (made == nullptr || !IsPicture(*made)) {
        if (made != nullptr)
            made->Release();
        return nullptr;
    }
    if (*picture != nullptr)
        (*picture)->Release();
    *picture = made;
    CTextureSurface* image = made->GetImage(0);
    PaintWorldMapRect(source, source.rect.left, source.rect.top, source.rect.right, source.rect.bottom,
                      image->Pixels());
    image->Unload();
    return made;
}

CTexture* RenderWorldMapPicture(const CWorld& world, CTexture** picture)
{
    return RenderWorldMapPicture(WorldMapSourceOf(world), picture);
}

bool WorldMapPixelAt(const CTexture& picture, const STileRect& worldRect, int x, int y, uint32_t* argb)
{
    if (!worldRect.Contains(x, y) || !IsPicture(picture))
        return false;
    // Contains has ruled out tiles left of or above the corner, so only the upper limits need a
    // check.
    const int column = x - worldRect.left, row = y - worldRect.top;
    if (column >= kSide || row >= kSide)
        return false;
    // A stored 0xFF332211 comes out as 0xFF112233.
    const uint32_t p = picture.GetImage(0)->Pixels()[row * kSide + column];
    // Red moves from bits 0-7 to bits 16-23, blue the other way.
    *argb = (p & 0xFF00FF00u) | (p & 0xFF) << 16 | (p >> 16 & 0xFF);
    return true;
}
