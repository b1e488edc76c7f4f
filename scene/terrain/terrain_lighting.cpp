// Terrain vertex lighting: sun visibility with terrain shadows (integer rays towards the sun)
// and cloud shadows, the slope's sun term from cached normal factors, water and lava light, and
// the brightness of the black fog of war with its smoothing.

#include "scene/terrain/terrain_scene.h"

#include <algorithm>
#include <cmath>

#include "world/tiles/tile_planes.h"

namespace {

// The larger offset plus half the smaller, close enough for a range test: 3 and 4 give 5.5 instead
// of 5.
float ApproxDistance2(float a, float b) { return std::max(a, b) + std::min(a, b) * 0.5f; }

// Steps of a shadow ray along one axis: 32 / Lz * L truncated. A sun on the horizon (Lz = 0)
// walks as far as the map reaches instead of dividing by zero, and no step count leaves the map.
int RaySteps(float lz, float l)
{
    if (l == 0.0f)
        return 0;
    if (lz == 0.0f)
        return l > 0.0f ? 256 : -256;
    // With lz = 0.5 and l = 0.25 the ray takes 64 * 0.25 = 16 steps, and RayRise gives 512 per
    // step, so it ends 8192 height units up.
    return static_cast<int>(std::clamp(32.0f / lz * l, -256.0f, 256.0f));
}

// The rise of a shadow ray per step along one axis, in 1/256 tile: Lz / L * 256 truncated. An
// axis the sun has no component on (L = 0) takes no steps, so it needs no rise.
int RayRise(float lz, float l)
{
    if (l == 0.0f)
        return 0;
    // The clamp also keeps the height sum in range: 256 steps of 1048576 plus a 16-bit ground
    // height still fit an int.
    return static_cast<int>(std::clamp(lz / l * 256.0f, -1048576.0f, 1048576.0f));
}

} // namespace

// The fog-of-war cover of a vertex, 0..8: how many of the eight shares around it belong to
// cells hidden from the local player (the world's edges count as hidden).
int CTerrainScene::FogOfWarCover(const STerrainWorld& world, const SBounds& b, int layer, int x, int y) const
{
    // A missing fog plane hides nothing, though the world's edges still add their shares.
    const uint16_t* plane = world.fog[layer];
    const uint16_t bit = world.localFogBit;
    const auto hidden = [&](int cx, int cy) -> int {
        return plane != nullptr && (plane[cy * kCellGridSize + cx] & bit) != 0 ? 1 : 0;
    };
    // One fog cell spans 4 x 4 tiles, so the vertex's own cell is found by dividing by 4.
    const int c = hidden(x / 4, y / 4);
    // Each axis gives four shares. On a cell's first or last vertex the neighbouring cell takes
    // three of them, elsewhere the own cell takes all four. A visible cell with a hidden left
    // neighbour gives 3 at x % 4 == 0 if y is mid-cell.
    int o;
    // The edge test comes before the lookup, so no cell left of the world is read.
    if (x % 4 == 0)
        o = c + 3 * (x < b.x0 + 3 ? 1 : hidden((x - 4) / 4, y / 4));
    else if (x % 4 == 3)
        o = c + 3 * (x > b.x1 - 4 ? 1 : hidden((x + 4) / 4, y / 4));
    else
        o = 4 * c;
    if (y % 4 == 0)
        o += c + 3 * (y < b.y0 + 3 ? 1 : hidden(x / 4, (y - 4) / 4));
    else if (y % 4 == 3)
        o += c + 3 * (y > b.y1 - 4 ? 1 : hidden(x / 4, (y + 4) / 4));
    else
        o += 4 * c;
    return o;
}

void CTerrainScene::ComputeSunVisibility(const STerrainWorld& world, const SBounds& b)
{
    const STerrainWindow& w = m_frame.window;
    SVertexScreen* screen = m_frame.screen.GetData();
    for (int32_t i = 0; i < w.Count; ++i)
        screen[i].sunVisibility = 1.0f;
    // With shadows off the vertices keep the full visibility just written.
    if (settings.shadows == 0)
        return;
    const STerrainLighting light = m_host.Lighting();
    const float lx = light.sun[0], ly = light.sun[1], lz = light.sun[2];
    int nx = RaySteps(lz, lx), ny = RaySteps(lz, ly);
    int hx = RayRise(lz, lx), hy = RayRise(lz, ly);
    int sx = 1, sy = 1;
    // The sign moves into the step direction. The rise has the same sign as the sun's component,
    // so negating both keeps the ray climbing towards the sun.
    if (nx < 0) {
        sx = -1;
        nx = -nx;
        hx = -hx;
    }
    if (ny < 0) {
        sy = -1;
        ny = -ny;
        hy = -hy;
    }
    const uint16_t* H = world.ground;
    // An integer line walk: the longer axis moves each step and the shorter one when the error
    // overflows. With nx = 16 and ny = 8, y moves on every second step. A sun straight overhead
    // gives no steps, hence no shadow.
    const auto inShadow = [&](int px, int py) {
        int h = H[TileIndex(px, py)], error = 0;
        const bool alongX = nx > ny;
        const int steps = alongX ? nx : ny;
        for (int s = 0; s < steps; ++s) {
            if (alongX) {
                px += sx;
                error += ny;
                if (error >= nx) {
                    error -= nx;
                    py += sy;
                }
                h += hx;
            } else {
                py += sy;
                error += nx;
                if (error >= ny) {
                    error -= ny;
                    px += sx;
                }
                h += hy;
            }
            // A ray that leaves the world meets nothing more and counts as lit. This must come
            // before the height lookup.
            if (px < b.x0 || px > b.x1 || py < b.y0 || py > b.y1)
                return false;
            if (h < H[TileIndex(px, py)])
                return true;
        }
        return false;
    };
    for (int y = w.Y0; y <= w.Y1; ++y)
        for (int x = w.X0; x <= w.X1; ++x) {
            if (!inShadow(x, y))
                continue;
            const int i = w.Index(x, y);
            // A shadowed vertex is set to 0 and takes half from each direct neighbour, which
            // softens the border: a lit vertex beside one shadowed neighbour ends at 0.5, beside
            // two or more at 0.
            screen[i].sunVisibility = 0.0f;
            if (x > w.X0)
                screen[i - 1].sunVisibility -= 0.5f;
            if (x < w.X1)
                screen[i + 1].sunVisibility -= 0.5f;
            if (y > w.Y0)
                screen[i - w.Width].sunVisibility -= 0.5f;
            if (y < w.Y1)
                screen[i + w.Width].sunVisibility -= 0.5f;
        }
    // Subtractions from neighbours visited later can leave negative values, so the clamp has to
    // wait until the whole window is done.
    for (int32_t i = 0; i < w.Count; ++i)
        screen[i].sunVisibility = std::max(screen[i].sunVisibility, 0.0f);
}

STerrainLighting CTerrainScene::SurfaceLighting(bool tunnelView)
{
    STerrainLighting l = m_host.Lighting();
    if (lightValues.fixed == 0 || tunnelView)
        return l;
    // LightWindow uses diffuse as the constant part and ambient as the part scaled by the slope,
    // which is why base and sun go to these two fields. Sun direction, underwater colour and scale
    // stay the host's.
    const auto grey = [](float v) { return SColor3{v, v, v}; };
    l.diffuse = grey(lightValues.base);
    l.ambient = grey(lightValues.sun);
    l.water = grey(lightValues.water);
    return l;
}

void CTerrainScene::LightWindow(const STerrainWorld& world, const SBounds& b)
{
    const STerrainWindow& w = m_frame.window;
    SVertexLight* light = m_frame.light.GetData();
    SVertexState* state = m_frame.state.GetData();
    SVertexScreen* screen = m_frame.screen.GetData();
    ISceneCamera& camera = m_host.Camera();
    const bool tunnel = camera.IsTunnelView();
    const STerrainLighting L = SurfaceLighting(tunnel);
    const float scale = L.colorScale;
    const int effectiveFog = GetEffectiveFogMode();
    float tx, ty;
    camera.GetTarget(&tx, &ty);

    // Must run before the vertex loop, which reads the visibility and scales it further by the
    // clouds.
    ComputeSunVisibility(world, b);

    // World edges: black unless the white fog of war covers them anyway.
    int lx0 = w.X0, lx1 = w.X1, ly0 = w.Y0, ly1 = w.Y1;
    const auto black = [&](int x, int y) {
        const int i = w.Index(x, y);
        light[i] = SVertexLight{0, 0, 0};
        state[i].red = state[i].green = state[i].blue = 0.0f;
        state[i].brightness = 0.0f;
    };
    // Each blackened edge also shrinks the loop bounds, so the lighting below does not overwrite
    // it.
    if (effectiveFog != eFogWhite) {
        if (w.X0 == b.x0) {
            for (int y = w.Y0; y <= w.Y1; ++y)
                black(w.X0, y);
            ++lx0;
        }
        if (w.X1 == b.x1) {
            for (int y = w.Y0; y <= w.Y1; ++y)
                black(w.X1, y);
            --lx1;
        }
        if (w.Y0 == b.y0) {
            for (int x = w.X0; x <= w.X1; ++x)
                black(x, w.Y0);
            ++ly0;
        }
        if (w.Y1 == b.y1) {
            for (int x = w.X0; x <= w.X1; ++x)
                black(x, w.Y1);
            --ly1;
        }
    }

    const uint16_t* H = world.ground;
    const int layer = tunnel ? 1 : 0;
    const SColor3 C = L.diffuse, S = L.ambient, T = L.water, U = L.underwater;
    const float* sun = L.sun;
    bool anyGlow = false;
    for (int y = ly0; y <= ly1; ++y)
        for (int x = lx0; x <= lx1; ++x) {
            const int i = w.Index(x, y);
            SVertexState& v = state[i];
            if (effectiveFog == eFogBlack) {
                float o = float(FogOfWarCover(world, b, layer, x, y));
                // Vertices beyond the draw distance count as fully covered, which gives brightness
                // 0. A cover of 3 would give 5/8 of the scale.
                if (ApproxDistance2(std::fabs(tx - float(x)), std::fabs(ty - float(y))) > settings.drawDistance)
                    o = 8.0f;
                v.brightness = (8.0f - o) * scale / 8.0f;
            } else {
                v.brightness = scale;
            }
            float& sunVisibility = screen[i].sunVisibility;
            // A cloud value of 0 leaves the sun as it is and 255 halves it.
            if (settings.cloudShadows != 0 && world.clouds != nullptr)
                sunVisibility = sunVisibility * float(510 - world.clouds[CellIndex(x / 4, y / 4)]) / 510.0f;
            // Clears the painted lights of the previous frame, so lights for this frame have to be
            // painted after the window is lit.
            v.red = v.green = v.blue = 0.0f;
            // Underground a vertex gets the flat diffuse colour; slope, sun and water are skipped.
            if (tunnel) {
                light[i] = SVertexLight{C.red, C.green, C.blue};
                continue;
            }
            const int h = H[TileIndex(x, y)];
            const int dx = x < b.x1 ? H[TileIndex(x + 1, y)] - H[TileIndex(x - 1, y)] : 0;
            const int dy = y < b.y1 ? H[TileIndex(x, y + 1)] - H[TileIndex(x, y - 1)] : 0;
            // The slope normal (-dx, -dy, 256) times the sun direction, scaled by the cached
            // reciprocal length. On flat ground that factor is 1/256, so k becomes sun[2] times
            // the visibility. Slopes facing away clamp to 0.
            const float k = std::clamp((sun[2] * 256.0f - (float(dx) * sun[0] + float(dy) * sun[1])) * sunVisibility *
                                           NormalFactor(x, y),
                                       0.0f, 1.0f);
            SVertexLight l{C.red + S.red * k, C.green + S.green * k, C.blue + S.blue * k};
            const int waterLevel = world.water[TileIndex(x, y)] & kWaterLevelMask;
            if (h < waterLevel) {
                // Depth in tiles sets how far the light moves towards the water's: 128 units deep
                // is halfway. Over lava t is 0, so the ground colour stays and just the glow is
                // added later.
                const float t = world.lava ? 0.0f : float(waterLevel - h) / 256.0f;
                l.red += t * ((T.red - C.red - S.red) + U.red * k);
                l.green += t * ((T.green - C.green - S.green) + U.green * k);
                l.blue += t * ((T.blue - C.blue - S.blue) + U.blue * k);
                anyGlow = anyGlow || world.lava;
            }
            light[i] = l;
        }

    // Lava glows on its vertices and their neighbours, added once the whole window is lit so that
    // the additions accumulate.
    if (anyGlow)
        for (int y = ly0; y <= ly1; ++y)
            for (int x = lx0; x <= lx1; ++x) {
                if ((H[TileIndex(x, y)] >= (world.water[TileIndex(x, y)] & kWaterLevelMask)))
                    continue;
                // A vertex surrounded by lava collects 0.3 of its own and 0.1 from each of eight
                // neighbours, 1.1 in total, in red alone.
                light[w.Index(x, y)].red += 0.3f;
                for (int ny = y - 1; ny <= y + 1; ++ny)
                    for (int nx = x - 1; nx <= x + 1; ++nx)
                        if ((nx != x || ny != y) && nx >= w.X0 && nx <= w.X1 && ny >= w.Y0 && ny <= w.Y1)
                            light[w.Index(nx, ny)].red += 0.1f;
            }

    // Soften the edges of the fog of war.
    if ((m_fogMode == eFogBlack || m_fogMode == eFogWhite) && settings.fogSmooth > 0)
        for (int pass = 0; pass < settings.fogSmooth; ++pass)
            for (int y = ly0 + 1; y < ly1; ++y)
                for (int x = lx0 + 1; x < lx1; ++x) {
                    const int i = w.Index(x, y);
                    // Fully dark vertices stay dark, so smoothing dims the visible side and does
                    // not reveal hidden ground.
                    if (state[i].brightness <= 0.0f)
                        continue;
                    float sum = 0.0f;
                    for (int r = -1; r <= 1; ++r)
                        for (int c = -1; c <= 1; ++c)
                            sum += state[i + r * w.Width + c].brightness;
                    // The average is written in place, so vertices above and to the left already
                    // carry this pass's result. The loops stay one vertex inside the lit area,
                    // which keeps the 3 x 3 block within the window.
                    state[i].brightness = std::min(scale, sum / 9.0f);
                }
}

int32_t CTerrainScene::UpdateTerrainNormals(const STileRect& rect, int32_t layer)
{
    STerrainWorld world;
    // Other layers and an invalid world are skipped, yet the result is still 1, so it does not
    // tell whether anything was updated.
    if (layer != 0 || !m_host.GetWorld(&world) || !IsValidWorldRect(world.rect))
        return 1;
    const STileRect& wr = world.rect;
    int x0 = std::max(rect.left + 1, wr.left + 1), x1 = std::min(rect.right - 1, wr.right - 1);
    int y0 = std::max(rect.top + 1, wr.top + 1), y1 = std::min(rect.bottom - 1, wr.bottom - 1);
    float* N = m_normals.get();
    // Edge vertices lack a neighbour on one side, so their factor is set to 0, which removes the
    // sun term there.
    if (x0 == wr.left + 1) {
        for (int y = y0; y <= y1; ++y)
            N[TileIndex(x0, y)] = 0.0f;
        ++x0;
    }
    if (x1 == wr.right - 1) {
        for (int y = y0; y <= y1; ++y)
            N[TileIndex(x1, y)] = 0.0f;
        --x1;
    }
    if (y0 == wr.top + 1) {
        for (int x = x0; x <= x1; ++x)
            N[TileIndex(x, y0)] = 0.0f;
        ++y0;
    }
    if (y1 == wr.bottom - 1) {
        for (int x = x0; x <= x1; ++x)
            N[TileIndex(x, y1)] = 0.0f;
        --y1;
    }
    const uint16_t* H = world.ground;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float dx = float(H[TileIndex(x + 1, y)]) - float(H[TileIndex(x - 1, y)]);
            const float dy = float(H[TileIndex(x, y + 1)]) - float(H[TileIndex(x, y - 1)]);
            // 65536 is 256 squared, the normal's upward part, so the root is never zero. Flat
            // ground gives 1/256, and dx = 256 alone gives about 1/362.
            N[TileIndex(x, y)] = 1.0f / std::sqrt(dx * dx + dy * dy + 65536.0f);
        }
    return 1;
}

SColor3 CTerrainScene::GetTerrainLightAt(int32_t x, int32_t y) const
{
    const STerrainWindow& w = m_frame.window;
    // Without a lit window there are no arrays to read, and the answer is black.
    if (w.IsEmpty() || w.X0 < 0 || m_frame.state.GetCount() < w.Count || w.Count <= 0)
        return SColor3{0, 0, 0};
    // A point outside the window gets the light of the nearest vertex on its border.
    x = std::clamp(x, w.X0, w.X1);
    y = std::clamp(y, w.Y0, w.Y1);
    const int i = w.Index(x, y);
    STerrainWorld world;
    bool underWater = false;
    // If the host has no world, the vertex is treated as dry and the ground light is used.
    if (m_host.GetWorld(&world))
        underWater = world.ground[TileIndex(x, y)] < (world.water[TileIndex(x, y)] & kWaterLevelMask);
    const SVertexState& s = m_frame.state[i];
    // Under water the water surface's light replaces the ground's; the painted light is added in
    // both cases.
    if (underWater) {
        const SWaterLight& l = m_frame.water[i];
        return SColor3{l.red + s.red, l.green + s.green, l.blue + s.blue};
    }
    const SVertexLight& l = m_frame.light[i];
    return SColor3{l.red + s.red, l.green + s.green, l.blue + s.blue};
}
