// Vertex fog: the camera distance of every vertex of the window and the fog value the renderer
// uses per vertex (atmospheric fog along the day's curve a * d^b + c, full fog beyond the draw
// distance, and in the white fog mode the fog of war over unexplored cells). It also shrinks the
// draw distance to what the window needs.

#include "scene/terrain/terrain_scene.h"

#include <algorithm>
#include <cmath>

#include "world/tiles/tile_planes.h"

namespace {

// Larger plus half the smaller, for non-negative inputs: exact along an axis and otherwise up to
// about 12% too long, so (3, 4) gives 5.5 rather than 5.
float ApproxDistance2(float a, float b) { return std::max(a, b) + std::min(a, b) * 0.5f; }

// The 3-D distance without a square root: largest + middle / 2 + smallest / 4.
float ApproxDistance3(float a, float b, float c)
{
    // Three swaps sort the values downwards: (1, 2, 4) becomes (2, 1, 4), then (2, 4, 1), then (4,
    // 2, 1), which gives 5.25.
    if (a < b)
        std::swap(a, b);
    if (b < c)
        std::swap(b, c);
    if (a < b)
        std::swap(a, b);
    return a + b * 0.5f + c * 0.25f;
}

} // namespace

// Fails without touching *b; otherwise the bounds lie one tile inside the world's rectangle, so 0
// to 256 becomes 1 to 255.
bool CTerrainScene::WorldBounds(STerrainWorld* world, SBounds* b)
{
    if (!m_host.GetWorld(world) || !IsValidWorldRect(world->rect))
        return false;
    *b = SBounds{world->rect.left + 1, world->rect.top + 1, world->rect.right - 1, world->rect.bottom - 1};
    return true;
}

bool CTerrainScene::HasLitWindow() const
{
    const STerrainWindow& w = m_frame.window;
    // The array counts must equal the window's, since ComputeVertexFog indexes the states by
    // w.Index without further checks.
    return m_terrainReady != 0 && w.X0 >= 0 && w.Y0 >= 0 && w.X1 > w.X0 && w.Y1 > w.Y0 && w.Count > 0 &&
           m_frame.state.GetCount() == w.Count && m_frame.screen.GetCount() == w.Count;
}

void CTerrainScene::ComputeVertexFog()
{
    STerrainWorld world;
    SBounds b;
    if (!HasLitWindow() || !WorldBounds(&world, &b))
        return;
    const STerrainWindow& w = m_frame.window;
    SVertexState* state = m_frame.state.GetData();
    ISceneCamera& camera = m_host.Camera();
    float ex, ey, ez, tx, ty;
    camera.GetEye(&ex, &ey, &ez);
    camera.GetTarget(&tx, &ty);
    const int effective = GetEffectiveFogMode();
    const bool atmospheric = settings.atmosphericFog == 1 && effective != eFogBlack;
    const float drawDistance = settings.drawDistance;
    const float a = settings.fogA, bExp = settings.fogB, c = settings.fogC;

    float largest = 0.0f;
    for (int y = w.Y0; y <= w.Y1; ++y)
        for (int x = w.X0; x <= w.X1; ++x) {
            SVertexState& v = state[w.Index(x, y)];
            const int ground = world.ground[TileIndex(x, y)];
            const int water = world.water[TileIndex(x, y)] & kWaterLevelMask;
            // The higher of water and ground, turned from 1/256 units into tiles: 512 becomes 2.0.
            const float top = float(std::max(ground, water)) / 256.0f;
            v.cameraDistance = ApproxDistance3(std::fabs(ex - float(x)), std::fabs(ey - float(y)), std::fabs(ez - top));
            const float d2 = ApproxDistance2(std::fabs(tx - float(x)), std::fabs(ty - float(y)));
            largest = std::max(largest, d2);
            if (!atmospheric) {
                v.fog = 255.0f;
                continue;
            }
            // 255 is clear and 0 is full fog: with a = 0.5, b = 1, c = 10 and distance 40, p is 30
            // and the vertex gets 225.
            const float p = std::clamp(a * std::pow(std::max(v.cameraDistance, 0.0f), bExp) + c, 0.0f, 255.0f);
            v.fog = d2 > drawDistance ? 0.0f : 255.0f - p;
        }

    if (m_fogMode == eFogWhite && effective == eFogWhite) {
        for (int y = w.Y0; y <= w.Y1; ++y)
            for (int x = w.X0; x <= w.X1; ++x) {
                SVertexState& v = state[w.Index(x, y)];
                const int o = FogOfWarCover(world, b, 0, x, y);
                // Each step of cover takes 32, so 3 allows at most 160 and 8 gives 0; no cover
                // gives 256, which leaves the value alone.
                v.fog = std::min(v.fog, float((8 - o) * 32));
                // Needed again because without atmospheric fog the first loop leaves 255 at every
                // distance.
                if (ApproxDistance2(std::fabs(tx - float(x)), std::fabs(ty - float(y))) > drawDistance)
                    v.fog = 0.0f;
            }
        // Smoothing works in place, so neighbours above and to the left are already averaged; the
        // outermost vertices are left out because their 3 x 3 block would leave the window.
        for (int pass = 0; pass < settings.fogSmooth; ++pass)
            for (int y = w.Y0 + 1; y < w.Y1; ++y)
                for (int x = w.X0 + 1; x < w.X1; ++x) {
                    const int i = w.Index(x, y);
                    // Fully fogged vertices stay at 0, so smoothing cannot reveal them.
                    if (state[i].fog <= 0.0f)
                        continue;
                    float sum = 0.0f;
                    for (int r = -1; r <= 1; ++r)
                        for (int k = -1; k <= 1; ++k)
                            sum += state[i + r * w.Width + k].fog;
                    state[i].fog = sum / 9.0f;
                }
    }

    // Only lowers the setting, while the loops above used the copy: a farthest vertex at 40 turns
    // 100 into 43.
    if (settings.drawDistance > largest + 3.0f)
        settings.drawDistance = largest + 3.0f;
}
