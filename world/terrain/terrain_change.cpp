// The world's work after part of its land changed: classification, path sectors, the smoothed
// surface, terrain drawing and the world-map picture.

#include "world/path/path_sectors.h"
#include "world/terrain/terrain_height.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint16_t kSmoothedEdge = 0xF000;

uint16_t SmoothedWord(int height, int tileClass)
{
    // Twelve bits hold (height + 384) / 2; heights beyond the editor's range saturate instead
    // of running into the class bits.
    const int value = std::clamp((height + 384) >> 1, 0, 0xFFF);
    return static_cast<uint16_t>(value | tileClass << 12);
}

// The surface heights of a rectangle of tiles, each sampled once.
class CSurfaceHeights {
public:
    explicit CSurfaceHeights(const STileRect& r)
        : m_left(r.left), m_top(r.top), m_stride(r.right - r.left),
          m_heights(size_t(r.right - r.left) * size_t(r.bottom - r.top))
    {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                m_heights[Index(x, y)] = SurfaceHeightAtTile(x, y);
    }
    int At(int x, int y) const { return m_heights[Index(x, y)]; }

private:
    size_t Index(int x, int y) const { return size_t(y - m_top) * size_t(m_stride) + size_t(x - m_left); }
    int m_left;
    int m_top;
    int m_stride;
    std::vector<int> m_heights;
};

// The smoothed surface of one tile inside the world's inner band: the mean of the 5 x 5 surface
// heights around it (neighbours on the world's edge rows and columns count as the tile itself),
// held at most 96 below the tile, with the class 3 where the tile stands above its surroundings
// or well above the water, else 1.
uint16_t SmoothedInner(const CWorld& world, const CSurfaceHeights& heights, int x, int y)
{
    const STileRect& w = world.rect;
    const int h = heights.At(x, y);
    int sum = 0;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const int nx = x + dx;
            const int ny = y + dy;
            const bool inside = w.top < ny && ny < w.bottom - 1 && w.left < nx && nx < w.right - 1;
            sum += inside ? heights.At(nx, ny) : h;
        }
    }
    int m = sum / 25;
    if (m < h - 96)
        m = h - 96;
    const int above = h - world.waterLevel;
    int tileClass = 1;
    if (above >= -63) {
        const int d = above / 64;
        tileClass = ((h > m ? 1 : 0) + d) != 0 ? 3 : 1;
    }
    return SmoothedWord(m, tileClass);
}

void SmoothSurface(const CWorld& world, const STileRect& r)
{
    const STileRect& w = world.rect;
    SWorldPlanes& p = Planes();
    const int top = std::max(r.top - 2, w.top);
    const int bottom = std::min(r.bottom + 2, w.bottom);
    const int left = std::max(r.left - 2, w.left);
    const int right = std::min(r.right + 2, w.right);
    if (top >= bottom || left >= right)
        return;
    // Every tile the means reach, two around the band, inside the world.
    const CSurfaceHeights heights({std::max(left - 2, w.left), std::max(top - 2, w.top), std::min(right + 2, w.right),
                                   std::min(bottom + 2, w.bottom)});
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const int i = TileIndex(x, y);
            if (w.top + 1 < y && y < w.bottom - 2 && w.left + 1 < x && x < w.right - 2)
                p.smoothedSurface[i] = SmoothedInner(world, heights, x, y);
            else
                p.smoothedSurface[i] = static_cast<uint16_t>(SmoothedWord(p.groundHeight[i], 0) | kSmoothedEdge);
        }
    }
}

} // namespace

int CWorld::OnTerrainChanged(const STileRect& r, int layer, int textureFlag)
{
    if (flags & kFlagSuspended)
        return 1;
    SWorldServices& services = WorldServices();
    if (services.editor->ClassifyTerrainRect(*this, r, layer))
        RebuildPathSectors(*this, r, layer);
    services.progress->Step(8);
    services.progress->Step(9);
    if (layer == 0) {
        SmoothSurface(*this, r);
        services.progress->Step(10);
    }
    const int result = services.terrain->InvalidateTerrainCells(*this, r, layer);
    if (textureFlag && layer == 0 && (flags & kFlagTerrainTextures) && terrainTextures)
        services.terrain->UpdateTerrainTextureSet(*this, terrainTextures, r);
    if (this == ViewedWorld())
        services.worldMap->RedrawRect(r, layer);
    if (layer == 0)
        services.progress->Step(11);
    return result;
}

int CWorld::RefreshTerrainRect(const STileRect& r, int flag)
{
    if (flag == 0 && (flags & kFlagTerrainTextures) && terrainTextures)
        WorldServices().terrain->UpdateTerrainTextureSet(*this, terrainTextures, r);
    return 1;
}
