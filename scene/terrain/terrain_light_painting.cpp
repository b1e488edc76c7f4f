// Lights painted on the ground: the lights of meshes, the glow of effects and the beams of lasers
// brighten the vertices around them through the dynamic light of the vertex state, which the
// frame clears when it lights the window. Point lights combine by maximum, light lines by sum.
// Positions are map coordinates in 1/256 tile; distances are integer approximations, so painting
// takes no square root.

#include "scene/terrain/terrain_scene.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "world/tiles/tile_planes.h"

namespace {

// The falloff of a light at a distance d (1/256 tile): 1 / ((d / 256)^2 + 1), or 0 below 0.05.
float Falloff(int d, float intensity)
{
    // At one tile (d = 256) the factor is half the intensity. The cutoff is applied after the
    // intensity, so a stronger light reaches further: at intensity 1 it ends at about 4.4 tiles.
    const float t = float(d) / 256.0f;
    const float f = intensity / (t * t + 1.0f);
    return f < 0.05f ? 0.0f : f;
}

void Brighten(SVertexState& v, float f, float red, float green, float blue)
{
    // Taking the maximum per channel makes the order of point lights irrelevant, and painting the
    // same light twice changes nothing.
    v.red = std::max(v.red, f * red);
    v.green = std::max(v.green, f * green);
    v.blue = std::max(v.blue, f * blue);
}

} // namespace

void CTerrainScene::PaintPointLight(int32_t x, int32_t y, int32_t z, float red, float green, float blue)
{
    STerrainWorld world;
    if (!HasLitWindow() || !m_host.GetWorld(&world))
        return;
    const STerrainWindow& w = m_frame.window;
    // The upper bounds are exclusive. A light at x = 2600 stands in tile 10 and is tried on
    // vertices 5 to 16, clipped to the window.
    const int i0 = std::max(w.X0, (x >> 8) - 5), i1 = std::min(w.X1, (x >> 8) + 7);
    const int j0 = std::max(w.Y0, (y >> 8) - 5), j1 = std::min(w.Y1, (y >> 8) + 7);
    for (int j = j0; j < j1; ++j)
        for (int i = i0; i < i1; ++i) {
            // The light falls on whichever surface is on top, so over flooded ground the height is
            // measured from the water.
            const int top =
                std::max<int>(world.ground[TileIndex(i, j)], world.water[TileIndex(i, j)] & kWaterLevelMask);
            // The three swaps sort the distances so that l is the largest and s the smallest, as
            // the weights 1, 1/2 and 1/4 require. Offsets of 300, 400 and 100 give 400 + 150 + 25
            // = 575 against a true distance of about 510.
            int l = std::abs(x - 256 * i), m = std::abs(y - 256 * j), s = std::abs(z - top);
            if (l < m)
                std::swap(l, m);
            if (m < s)
                std::swap(m, s);
            if (l < m)
                std::swap(l, m);
            const float f = Falloff(l + m / 2 + s / 4, 1.0f);
            Brighten(m_frame.state[w.Index(i, j)], f, red, green, blue);
        }
}

void CTerrainScene::PaintGroundLightRange(int32_t x, int32_t y, const SColor3& colour, float intensity, int below,
                                          int above)
{
    if (!HasLitWindow())
        return;
    const STerrainWindow& w = m_frame.window;
    const int i0 = std::max(w.X0, (x >> 8) - below), i1 = std::min(w.X1, (x >> 8) + above);
    const int j0 = std::max(w.Y0, (y >> 8) - below), j1 = std::min(w.Y1, (y >> 8) + above);
    for (int j = j0; j < j1; ++j)
        for (int i = i0; i < i1; ++i) {
            // Height plays no part here; constant offsets stand in for it. Directly at the light d
            // is 256, its smallest value, so a vertex gets at most half the intensity times the
            // colour.
            const int m = std::abs(x - 256 * i), o = std::abs(y - 256 * j);
            int d;
            if (m <= 256) {
                if (o >= 256)
                    d = o + m / 4 + 128;
                else
                    d = m < o ? o / 2 + m / 4 + 256 : o / 4 + m / 2 + 256;
            } else if (o < m) {
                // Here m is above 256 and is the larger offset: m = 512 and o = 256 give 64 + 512
                // + 128 = 704.
                d = o <= 256 ? o / 4 + m + 128 : o / 2 + m + 64;
            } else {
                d = o + m / 2 + 64;
            }
            const float f = Falloff(d, intensity);
            Brighten(m_frame.state[w.Index(i, j)], f, colour.red, colour.green, colour.blue);
        }
}

void CTerrainScene::PaintGroundLight(int32_t x, int32_t y, const SColor3& colour, float intensity)
{
    PaintGroundLightRange(x, y, colour, intensity, 5, 7);
}

void CTerrainScene::PaintGroundLightSmall(int32_t x, int32_t y, const SColor3& colour, float intensity)
{
    // With the exclusive upper bound this covers two vertices to either side of the light's tile
    // corner, five by five.
    PaintGroundLightRange(x, y, colour, intensity, 2, 3);
}

void CTerrainScene::PaintLightLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, float red, float green, float blue)
{
    if (!HasLitWindow())
        return;
    const STerrainWindow& w = m_frame.window;
    const auto add = [&](int i, int j, float f) {
        SVertexState& v = m_frame.state[w.Index(i, j)];
        v.red += f * red;
        v.green += f * green;
        v.blue += f * blue;
    };
    // Stepping along the longer axis gives one crossing per row or column, so the line has no
    // gaps, and the divisor cannot be zero.
    if (std::abs(y2 - y1) > std::abs(x2 - x1)) {
        // Both coordinates are swapped together, which keeps the slope while letting the loop
        // count upwards.
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        for (int j = std::max(w.Y0, y1 >> 8); j <= std::min(w.Y1, y2 >> 8); ++j) {
            // Where the line crosses row j, in tiles. From (512, 0) to (768, 1024), row 2 is
            // crossed at 2.5, so vertices 2 and 3 each get half the colour.
            const float xf = float(256 * j - y1) * float(x2 - x1) / float(y2 - y1) / 256.0f + float(x1) / 256.0f;
            const int i = static_cast<int>(xf);
            if (i < w.X0 || i > w.X1)
                continue;
            const float t = xf - float(i);
            add(i, j, 1.0f - t);
            if (i < w.X1)
                add(i + 1, j, t);
        }
    } else if (x1 != x2) {
        // Equal ends in both coordinates reach neither loop, so a line of no length paints
        // nothing.
        if (x1 > x2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        for (int i = std::max(w.X0, x1 >> 8); i <= std::min(w.X1, x2 >> 8); ++i) {
            const float yf = float(256 * i - x1) * float(y2 - y1) / float(x2 - x1) / 256.0f + float(y1) / 256.0f;
            const int j = static_cast<int>(yf);
            if (j < w.Y0 || j > w.Y1)
                continue;
            const float t = yf - float(j);
            add(i, j, 1.0f - t);
            if (j < w.Y1)
                add(i, j + 1, t);
        }
    }
}
