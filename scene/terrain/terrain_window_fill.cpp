// The visible terrain window: a flood fill over the tile grid from the tile under the camera
// target accepts every tile whose cell (its ground or water surface) projects into the view within
// the draw distance, marks it in the visibility map, and the accepted tiles' bounding rectangle with
// one tile of margin becomes the window that every later pass walks.

#include "scene/terrain/terrain_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "world/tiles/tile_planes.h"

namespace {

// The visibility map is x major.
constexpr int VisibilityIndex(int x, int y) { return x * 256 + y; }

// The 2-D distance without a square root: max + min / 2.
float ApproxDistance2(float a, float b) { return std::max(a, b) + std::min(a, b) * 0.5f; }

} // namespace

void CTerrainScene::ClampDrawDistance()
{
    const float m = settings.minDrawDistance;
    const float least = m * m * m / 65536.0f + 5.0f;
    if (least > settings.drawDistance)
        settings.drawDistance = least;
    else
        settings.drawDistance = std::min(settings.drawDistance, kMaxDrawDistance);
}

void CTerrainScene::Push(int x, int y)
{
    // A full stack drops the push; the tile may still be reached from another neighbour.
    if (m_stackTop >= kFillStackSize)
        return;
    m_stack[m_stackTop++] = static_cast<uint16_t>((x & 0xFF) | ((y & 0xFF) << 8));
}

void CTerrainScene::PushNeighbours(int x, int y, const SBounds& b)
{
    const uint8_t* visible = m_frame.visibility;
    const auto push = [&](int nx, int ny) {
        if ((visible[VisibilityIndex(nx, ny)] & kVertexProcessed) == 0)
            Push(nx, ny);
    };
    if (x > b.x0) {
        push(x - 1, y);
        if (y > b.y0)
            push(x - 1, y - 1);
        if (y < b.y1)
            push(x - 1, y + 1);
    }
    if (x < b.x1) {
        push(x + 1, y);
        if (y < b.y1)
            push(x + 1, y + 1);
        if (y > b.y0)
            push(x + 1, y - 1);
    }
    if (y > b.y0)
        push(x, y - 1);
    if (y < b.y1)
        push(x, y + 1);
}

void CTerrainScene::AcceptTile(int x, int y)
{
    m_accepted = true;
    m_minX = std::min(m_minX, x);
    m_maxX = std::max(m_maxX, x);
    m_minY = std::min(m_minY, y);
    m_maxY = std::max(m_maxY, y);
}

// The walk shared by both fills: pops tiles, skips those already accepted, and asks `test` for
// the mark of a tile (0: not accepted; it may be tested again from another neighbour).
template <class Test>
bool CTerrainScene::Fill(int sx, int sy, const SBounds& b, Test test)
{
    // A seed outside the world (the camera target off the map) accepts nothing and touches no map.
    if (sx < b.x0 || sx > b.x1 || sy < b.y0 || sy > b.y1)
        return false;
    uint8_t* visible = m_frame.visibility;
    bool any = false;
    m_stackTop = 0;
    Push(sx, sy);
    while (m_stackTop > 0) {
        const uint16_t entry = m_stack[--m_stackTop];
        const int x = entry & 0xFF, y = entry >> 8;
        if (visible[VisibilityIndex(x, y)] & kVertexProcessed)
            continue;
        const uint8_t mark = test(x, y);
        if (mark == 0)
            continue;
        any = true;
        AcceptTile(x, y);
        PushNeighbours(x, y, b);
        visible[VisibilityIndex(x, y)] = mark;
    }
    return any;
}

bool CTerrainScene::SurfaceFill(int sx, int sy, const STerrainWorld& world, const SBounds& b)
{
    ISceneCamera& camera = m_host.Camera();
    const float v = camera.VerticalHalfExtent();
    float tx, ty;
    camera.GetTarget(&tx, &ty);
    const float reach = settings.drawDistance + 3.0f;
    // A tile is drawn as the cell from its corner to the next corners along x and y, so it is in
    // view when the box of that cell's projected corners (the ground, and the water surface where
    // there is water) meets the view. Testing the first corner alone drops every cell whose first
    // corner lies just outside while the rest of it is inside: in turned views a saw-tooth of
    // missing ground along the view's edges. Corners behind the eye do not widen the box.
    // Each corner is projected once a fill (see m_corners).
    constexpr int kCornersPerRow = 257;
    if (m_corners == nullptr)
        m_corners = std::make_unique<SCornerBox[]>(kCornersPerRow * kCornersPerRow);
    const uint32_t stamp = ++m_cornerStamp;
    const auto corner = [&](int cx, int cy) -> const SCornerBox& {
        SCornerBox& box = m_corners[cy * kCornersPerRow + cx];
        if (box.stamp == stamp)
            return box;
        box = SCornerBox{1e30f, -1e30f, 1e30f, -1e30f, stamp};
        const auto extend = [&](int height) {
            const SScenePoint p = camera.ProjectNormalised(float(cx), float(cy), float(height) / 256.0f);
            m_largestDepth = std::max(m_largestDepth, p.depth);
            if (!(p.depth > 0.0f))
                return;
            box.x0 = std::min(box.x0, p.x);
            box.x1 = std::max(box.x1, p.x);
            box.y0 = std::min(box.y0, p.y);
            box.y1 = std::max(box.y1, p.y);
        };
        extend(world.ground[TileIndex(cx, cy)]);
        if (const int surface = world.water[TileIndex(cx, cy)] & kWaterLevelMask; surface > 0)
            extend(surface);
        return box;
    };
    return Fill(sx, sy, b, [&](int x, int y) -> uint8_t {
        const int ground = world.ground[TileIndex(x, y)];
        const int water = world.water[TileIndex(x, y)] & kWaterLevelMask;
        float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
        for (int k = 0; k < 4; ++k) {
            const SCornerBox& c = corner(x + (k & 1), y + (k >> 1));
            x0 = std::min(x0, c.x0);
            x1 = std::max(x1, c.x1);
            y0 = std::min(y0, c.y0);
            y1 = std::max(y1, c.y1);
        }
        const bool inView = x1 >= -1.0f && x0 <= 1.0f && y1 >= -v && y0 <= v;
        const float d = ApproxDistance2(std::fabs(tx - float(x)), std::fabs(ty - float(y)));
        if (!(d <= reach && inView))
            return 0;
        if (ground >= water)
            return kVertexProcessed | kVertexVisible;
        return water - ground > 256 ? kVertexProcessed | kVertexVisible | kVertexUnderWater | kVertexDeepWater
                                    : kVertexProcessed | kVertexVisible | kVertexUnderWater;
    });
}

bool CTerrainScene::TunnelFill(int sx, int sy, const SBounds& b)
{
    ISceneCamera& camera = m_host.Camera();
    const float v = camera.VerticalHalfExtent() + 0.05f;
    return Fill(sx, sy, b, [&](int x, int y) -> uint8_t {
        const SScenePoint p = camera.ProjectNormalised(float(x), float(y), kTunnelFloorHeight);
        m_largestDepth = std::max(m_largestDepth, p.depth);
        const bool inView = p.x >= -1.0f && p.x <= 1.0f && p.y >= -v && p.y <= v;
        return inView ? kVertexProcessed | kVertexVisible : 0;
    });
}

int32_t CTerrainScene::PrepareTerrainFrame()
{
    if (m_terrainReady == 0)
        return 0;
    ClampDrawDistance();
    STerrainWorld world;
    SBounds b;
    if (!WorldBounds(&world, &b))
        return 0;
    ISceneCamera& camera = m_host.Camera();
    camera.UpdateProjection();

    m_minX = m_minY = 256;
    m_maxX = m_maxY = 0;
    std::memset(m_frame.visibility, 0, sizeof m_frame.visibility);
    m_largestDepth = 0;
    m_accepted = false;

    float tx, ty;
    camera.GetTarget(&tx, &ty);
    const int sx = static_cast<int>(tx), sy = static_cast<int>(ty);
    const bool tunnel = camera.IsTunnelView();
    const int seeds[4][2] = {{sx, sy}, {sx + 1, sy}, {sx, sy + 1}, {sx + 1, sy + 1}};
    for (const auto& seed : seeds) {
        const bool found = tunnel ? TunnelFill(seed[0], seed[1], b) : SurfaceFill(seed[0], seed[1], world, b);
        if (found)
            break;
    }

    STerrainWindow& w = m_frame.window;
    if (m_accepted) {
        const int x0 = std::max(b.x0, m_minX - 1), x1 = std::min(b.x1, m_maxX + 1);
        const int y0 = std::max(b.y0, m_minY - 1), y1 = std::min(b.y1, m_maxY + 1);
        if (x0 != w.X0 || x1 != w.X1 || y0 != w.Y0 || y1 != w.Y1) {
            w.Set(x0, y0, x1, y1);
            m_frame.SizeVertexArrays();
            if (m_largestDepth > 0.0f)
                camera.SetDepthScale(1.0f / (m_largestDepth * 1.2f));
        }
    }
    camera.UpdateProjection();
    if (m_frame.state.GetCount() != w.Count)
        m_frame.SizeVertexArrays();
    if (w.Count <= 0 || w.X1 <= w.X0 || w.Y1 <= w.Y0)
        return 0;
    LightWindow(world, b);
    return 1;
}
