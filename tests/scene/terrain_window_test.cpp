// The visible terrain window: the flood fill against an independent oracle on generated worlds,
// the marks of the visibility map, the window's margin and clipping, the depth scale, the draw
// distance bounds and the seeds that lie off the map.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <queue>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "terrain_scene_fixture.h"

namespace {

using scenetest::SSceneFixture;

float Distance2(float a, float b) { return std::max(a, b) + std::min(a, b) * 0.5f; }

// The tiles a fill from the camera target must accept: the 8-connected set of acceptable tiles
// around the first acceptable seed, inside the world's bounds moved in by one tile.
std::set<std::pair<int, int>> OracleAccepted(SSceneFixture& f)
{
    const auto& h = f.host;
    const STileRect r = h.world.rect;
    const int bx0 = r.left + 1, bx1 = r.right - 1, by0 = r.top + 1, by1 = r.bottom - 1;
    const float v = h.camera.halfExtent;
    const float dd = f.scene.settings.drawDistance;
    // A tile is acceptable when some part of its cell (corners x..x + 1, y..y + 1, their ground
    // and water surface) lies in the view: the box of the projected corners meets it.
    auto acceptable = [&](int x, int y) {
        std::vector<SScenePoint> corners;
        for (int cy = y; cy <= y + 1; ++cy)
            for (int cx = x; cx <= x + 1; ++cx) {
                const int ground = h.ground[cy * 256 + cx], water = h.water[cy * 256 + cx] & 0x1FFF;
                corners.push_back(h.camera.ProjectNormalised(float(cx), float(cy), ground / 256.0f));
                if (water > 0)
                    corners.push_back(h.camera.ProjectNormalised(float(cx), float(cy), water / 256.0f));
            }
        const auto [left, right] =
            std::minmax_element(corners.begin(), corners.end(), [](auto& a, auto& b) { return a.x < b.x; });
        const auto [low, high] =
            std::minmax_element(corners.begin(), corners.end(), [](auto& a, auto& b) { return a.y < b.y; });
        const bool in = right->x >= -1 && left->x <= 1 && high->y >= -v && low->y <= v;
        return in && Distance2(std::fabs(h.camera.targetX - x), std::fabs(h.camera.targetY - y)) <= dd + 3;
    };
    const int sx = int(h.camera.targetX), sy = int(h.camera.targetY);
    const int seeds[4][2] = {{sx, sy}, {sx + 1, sy}, {sx, sy + 1}, {sx + 1, sy + 1}};
    for (const auto& seed : seeds) {
        std::set<std::pair<int, int>> found;
        std::queue<std::pair<int, int>> open;
        if (seed[0] < bx0 || seed[0] > bx1 || seed[1] < by0 || seed[1] > by1 || !acceptable(seed[0], seed[1]))
            continue;
        open.push({seed[0], seed[1]});
        found.insert({seed[0], seed[1]});
        while (!open.empty()) {
            auto [x, y] = open.front();
            open.pop();
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < bx0 || nx > bx1 || ny < by0 || ny > by1 || found.count({nx, ny}) || !acceptable(nx, ny))
                        continue;
                    found.insert({nx, ny});
                    open.push({nx, ny});
                }
        }
        return found;
    }
    return {};
}

TEST(TerrainWindow, FillMatchesTheOracleOnGeneratedWorlds)
{
    std::mt19937 random(1234);
    int nonEmpty = 0;
    for (int round = 0; round < 40; ++round) {
        SSceneFixture f;
        auto& h = f.host;
        const int left = 16 * int(random() % 3), top = 16 * int(random() % 3);
        h.world.rect = STileRect{left, top, left + 16 * int(2 + random() % 6), top + 16 * int(2 + random() % 6)};
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                h.Ground(x, y) = uint16_t(1024 + random() % 3072);
                h.Water(x, y) = random() % 5 == 0 ? uint16_t(h.Ground(x, y) + random() % 600) : 0;
            }
        h.camera.targetX = float(h.world.rect.left) + float(random() % 100);
        h.camera.targetY = float(h.world.rect.top) + float(random() % 100);
        // A view that leans with the height, so that what is in view is ragged.
        const float lean = float(random() % 100) / 200.0f, reach = 3.0f + float(random() % 20);
        h.camera.project = [&h, lean, reach](float x, float y, float z) {
            return SScenePoint{(x - h.camera.targetX) / reach + (z - 8.0f) * lean,
                               (y - h.camera.targetY) / reach - (z - 8.0f) * lean * 0.5f, 40.0f - z + y * 0.1f};
        };
        f.scene.settings.minDrawDistance = 0;
        f.scene.settings.drawDistance = 5.0f + float(random() % 30);

        const int32_t drawn = f.scene.PrepareTerrainFrame();
        const auto expected = OracleAccepted(f);
        std::set<std::pair<int, int>> accepted;
        for (int x = 0; x < 256; ++x)
            for (int y = 0; y < 256; ++y) {
                const uint8_t mark = f.Visibility(x, y);
                if (mark == 0)
                    continue;
                accepted.insert({x, y});
                const int ground = h.Ground(x, y), water = h.Water(x, y) & 0x1FFF;
                const uint8_t want = ground >= water ? 3 : (water - ground > 256 ? 15 : 7);
                ASSERT_EQ(mark, want) << x << "," << y;
            }
        ASSERT_EQ(accepted, expected) << "round " << round;
        if (expected.empty()) {
            EXPECT_EQ(drawn, 0);
            continue;
        }
        ++nonEmpty;
        int minX = 256, maxX = 0, minY = 256, maxY = 0;
        for (auto [x, y] : expected) {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        const STileRect& r = h.world.rect;
        const STerrainWindow& w = f.Window();
        EXPECT_EQ(w.X0, std::max(r.left + 1, minX - 1));
        EXPECT_EQ(w.X1, std::min(r.right - 1, maxX + 1));
        EXPECT_EQ(w.Y0, std::max(r.top + 1, minY - 1));
        EXPECT_EQ(w.Y1, std::min(r.bottom - 1, maxY + 1));
        EXPECT_EQ(w.Count, w.Width * (w.Y1 - w.Y0 + 1));
        EXPECT_EQ(f.frame->state.GetCount(), w.Count);
        EXPECT_EQ(f.frame->light.GetCount(), w.Count);
        EXPECT_EQ(drawn, (w.X1 > w.X0 && w.Y1 > w.Y0) ? 1 : 0);
    }
    EXPECT_GT(nonEmpty, 10) << "the generated views must see something";
}

// A perspective camera over the flat ground of the fixture (height 8 tiles): it looks at the
// target from `distance` tiles away, turned by `turn` (radians, 0 looks along +y) and tilted down
// by `tilt`; the view spans x -1..1 and y -v..v at focal length `focal`.
struct SPerspective {
    float eye[3], forward[3], right[3], up[3];
    float focal;

    SPerspective(float tx, float ty, float turn, float tilt, float distance, float focal) : focal(focal)
    {
        const float ct = std::cos(tilt), st = std::sin(tilt), sh = std::sin(turn), ch = std::cos(turn);
        const float f[3] = {ct * sh, ct * ch, -st}, r[3] = {ch, -sh, 0.0f}, u[3] = {st * sh, st * ch, ct};
        for (int k = 0; k < 3; ++k) {
            forward[k] = f[k];
            right[k] = r[k];
            up[k] = u[k];
        }
        eye[0] = tx - distance * f[0];
        eye[1] = ty - distance * f[1];
        eye[2] = 8.0f - distance * f[2];
    }
    SScenePoint Project(float x, float y, float z) const
    {
        const float q[3] = {x - eye[0], y - eye[1], z - eye[2]};
        const float d = q[0] * forward[0] + q[1] * forward[1] + q[2] * forward[2];
        return SScenePoint{(q[0] * right[0] + q[1] * right[1]) * focal / d,
                           (q[0] * up[0] + q[1] * up[1] + q[2] * up[2]) * focal / d, d};
    }
    // Where the ray through the view point (sx, sy) meets the ground; false above the horizon.
    bool Ground(float sx, float sy, float* gx, float* gy) const
    {
        float dir[3];
        for (int k = 0; k < 3; ++k)
            dir[k] = forward[k] + (sx * right[k] + sy * up[k]) / focal;
        if (!(dir[2] < 0.0f))
            return false;
        const float t = (8.0f - eye[2]) / dir[2];
        *gx = eye[0] + t * dir[0];
        *gy = eye[1] + t * dir[1];
        return true;
    }
};

TEST(TerrainWindow, EveryPixelOfTurnedAndTiltedViewsSeesGroundOfTheWindow)
{
    // For generated turns, tilts, distances and targets, the ground seen through every sampled
    // point of the view (edges included) lies in a cell that the window holds and marks visible,
    // wherever that cell is inside the world and the draw distance.
    std::mt19937 random(89);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    constexpr float kPi = 3.14159265f;
    for (int round = 0; round < 120; ++round) {
        SSceneFixture f;
        auto& h = f.host;
        h.world.rect = STileRect{0, 0, 128, 128};
        h.camera.targetX = 20.0f + 88.0f * unit(random);
        h.camera.targetY = 20.0f + 88.0f * unit(random);
        const float turn = 2.0f * kPi * unit(random), tilt = (25.0f + 64.0f * unit(random)) * kPi / 180.0f;
        const float distance = 6.0f + 30.0f * unit(random), focal = 1.2f + 1.3f * unit(random);
        const SPerspective view(h.camera.targetX, h.camera.targetY, turn, tilt, distance, focal);
        h.camera.project = [&view](float x, float y, float z) { return view.Project(x, y, z); };
        h.camera.halfExtent = 0.75f;
        f.scene.settings.minDrawDistance = 0;
        f.scene.settings.drawDistance = 20.0f + 20.0f * unit(random);
        ASSERT_EQ(f.scene.PrepareTerrainFrame(), 1) << "round " << round;

        const STerrainWindow& w = f.Window();
        const float reach = f.scene.settings.drawDistance + 3.0f;
        int checked = 0;
        for (int j = 0; j <= 72; ++j)
            for (int i = 0; i <= 96; ++i) {
                const float sx = -0.9999f + 1.9998f * float(i) / 96.0f;
                const float sy = 0.75f * (-0.9999f + 1.9998f * float(j) / 72.0f);
                float gx, gy;
                if (!view.Ground(sx, sy, &gx, &gy))
                    continue;
                const int cx = int(std::floor(gx)), cy = int(std::floor(gy));
                if (cx < 1 || cx > 125 || cy < 1 || cy > 125 ||
                    Distance2(std::fabs(h.camera.targetX - float(cx)), std::fabs(h.camera.targetY - float(cy))) > reach)
                    continue;
                ++checked;
                ASSERT_TRUE((f.Visibility(cx, cy) & kVertexVisible) != 0 && cx >= w.X0 && cx + 1 <= w.X1 &&
                            cy >= w.Y0 && cy + 1 <= w.Y1)
                    << "round " << round << ": view point " << sx << "," << sy << " sees cell " << cx << "," << cy
                    << " outside the window " << w.X0 << ".." << w.X1 << " x " << w.Y0 << ".." << w.Y1;
            }
        EXPECT_GT(checked, 0) << "round " << round;
    }
}

TEST(TerrainWindow, StraightDownViewGivesTheTilesInViewWithAMarginAndSetsTheDepthScale)
{
    SSceneFixture f;
    ASSERT_EQ(f.scene.PrepareTerrainFrame(), 1);
    // In view: 16.5 <= x <= 24.5 and 16.5 <= y <= 24.5. The cells that reach into it are those of
    // tiles 16..24 (tile 16's cell spans 16..17), and one tile of margin.
    const STerrainWindow& w = f.Window();
    EXPECT_EQ(w.X0, 15);
    EXPECT_EQ(w.X1, 25);
    EXPECT_EQ(w.Y0, 15);
    EXPECT_EQ(w.Y1, 25);
    EXPECT_EQ(w.Width, 11);
    EXPECT_EQ(w.Count, 121);
    EXPECT_EQ(f.Visibility(16, 24), 3);
    EXPECT_EQ(f.Visibility(24, 16), 3);
    EXPECT_EQ(f.Visibility(15, 20), 0);
    EXPECT_EQ(f.Visibility(25, 20), 0);
    // The deepest point lies 30 - 8 tiles from the eye.
    EXPECT_FLOAT_EQ(f.host.camera.depthScale, 1.0f / (22.0f * 1.2f));
}

TEST(TerrainWindow, TileWhoseWaterSurfaceAloneIsInViewIsAccepted)
{
    SSceneFixture f;
    // Ground in view only up to x = 24.5, so the cells of column 25 show no ground; the water
    // surface of corner (25, 20) leans into view, and with it the cells that share that corner.
    f.host.Water(25, 20) = 2048 + 512;
    f.host.camera.project = [&f](float x, float y, float z) {
        const float lean = z > 9.0f ? -0.3f : 0.0f;
        return SScenePoint{(x - f.host.camera.targetX) / 4.0f + lean, (y - f.host.camera.targetY) / 4.0f, 30.0f - z};
    };
    f.scene.PrepareTerrainFrame();
    EXPECT_EQ(f.Visibility(25, 20), 7 | 8);
    EXPECT_EQ(f.Visibility(25, 19), 3) << "dry itself, its cell reaches the water corner";
    EXPECT_EQ(f.Visibility(25, 18), 0);
    EXPECT_EQ(f.Visibility(26, 20), 0);
}

TEST(TerrainWindow, DrawDistanceIsBoundedBeforeTheWalk)
{
    struct SCase {
        float set, minimum, expected;
    } cases[] = {
        {1000.0f, 130.0f, 266.0f},
        {1.0f, 130.0f, 130.0f * 130.0f * 130.0f / 65536.0f + 5.0f},
        {50.0f, 130.0f, 50.0f},
    };
    for (const SCase& c : cases) {
        SSceneFixture f;
        f.scene.settings.drawDistance = c.set;
        f.scene.settings.minDrawDistance = c.minimum;
        f.host.camera.reach = 1000.0f; // everything in view: the fill follows the distance only
        f.scene.PrepareTerrainFrame();
        // ComputeVertexFog is not run, so the value is the walk's.
        EXPECT_FLOAT_EQ(f.scene.settings.drawDistance, c.expected) << c.set;
    }
}

TEST(TerrainWindow, DistanceLimitsTheSurfaceWalkButNotTheTunnelWalk)
{
    SSceneFixture f;
    f.host.camera.reach = 1000.0f;
    f.scene.settings.minDrawDistance = 0;
    f.scene.settings.drawDistance = 6.0f;
    f.scene.PrepareTerrainFrame();
    // Accepted while max + min / 2 <= 9 from (20.5, 20.5): x from 12 to 29 on the target's row.
    EXPECT_EQ(f.Visibility(12, 20), 3);
    EXPECT_EQ(f.Visibility(11, 20), 0);
    EXPECT_EQ(f.Visibility(29, 20), 3);

    f.host.camera.tunnel = true;
    f.Window().SetEmpty();
    f.scene.PrepareTerrainFrame();
    EXPECT_EQ(f.Window().X0, 1);
    EXPECT_EQ(f.Window().X1, 63);
}

TEST(TerrainWindow, SeedsOffTheMapOrAViewOfTheSkyLeaveTheWindowEmpty)
{
    const float targets[][2] = {{-5.0f, 20.0f}, {300.0f, 20.0f}, {20.0f, -1000.0f}, {64.5f, 20.0f}, {1e9f, 5.0f}};
    for (const auto& t : targets) {
        SSceneFixture f;
        f.host.camera.targetX = t[0];
        f.host.camera.targetY = t[1];
        f.Window().SetEmpty();
        EXPECT_EQ(f.scene.PrepareTerrainFrame(), 0) << t[0] << "," << t[1];
        EXPECT_TRUE(f.Window().IsEmpty());
    }
    SSceneFixture sky;
    sky.host.camera.project = [](float, float, float) { return SScenePoint{5.0f, 5.0f, 1.0f}; };
    sky.Window().SetEmpty();
    EXPECT_EQ(sky.scene.PrepareTerrainFrame(), 0);
    EXPECT_TRUE(sky.Window().IsEmpty());
}

} // namespace
