// The visible terrain window: the flood fill against an independent oracle on generated worlds,
// the marks of the visibility map, the window's margin and clipping, the depth scale, the draw
// distance bounds and the seeds that lie off the map.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <queue>
#include <random>
#include <set>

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
    auto acceptable = [&](int x, int y) {
        const int ground = h.ground[y * 256 + x], water = h.water[y * 256 + x] & 0x1FFF;
        const SScenePoint p = h.camera.ProjectNormalised(float(x), float(y), ground / 256.0f);
        bool in = p.x >= -1 && p.x < 1 && p.y > -v && p.y < v;
        if (water > 0) {
            const SScenePoint q = h.camera.ProjectNormalised(float(x), float(y), water / 256.0f);
            in = in || (q.x >= -1 && q.x <= 1 && q.y >= -v && q.y <= v);
        }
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

TEST(TerrainWindow, StraightDownViewGivesTheTilesInViewWithAMarginAndSetsTheDepthScale)
{
    SSceneFixture f;
    ASSERT_EQ(f.scene.PrepareTerrainFrame(), 1);
    // In view: 16.5 <= x < 24.5 and 16.5 < y < 24.5, so tiles 17..24, one tile of margin.
    const STerrainWindow& w = f.Window();
    EXPECT_EQ(w.X0, 16);
    EXPECT_EQ(w.X1, 25);
    EXPECT_EQ(w.Y0, 16);
    EXPECT_EQ(w.Y1, 25);
    EXPECT_EQ(w.Width, 10);
    EXPECT_EQ(w.Count, 100);
    EXPECT_EQ(f.Visibility(17, 24), 3);
    EXPECT_EQ(f.Visibility(16, 20), 0);
    // The deepest point lies 30 - 8 tiles from the eye.
    EXPECT_FLOAT_EQ(f.host.camera.depthScale, 1.0f / (22.0f * 1.2f));
}

TEST(TerrainWindow, TileWhoseWaterSurfaceAloneIsInViewIsAccepted)
{
    SSceneFixture f;
    // Ground in view only up to x = 24; the water surface of column 25 leans into view.
    f.host.Water(25, 20) = 2048 + 512;
    f.host.camera.project = [&f](float x, float y, float z) {
        const float lean = z > 9.0f ? -0.3f : 0.0f;
        return SScenePoint{(x - f.host.camera.targetX) / 4.0f + lean, (y - f.host.camera.targetY) / 4.0f, 30.0f - z};
    };
    f.scene.PrepareTerrainFrame();
    EXPECT_EQ(f.Visibility(25, 20), 7 | 8);
    EXPECT_EQ(f.Visibility(25, 19), 0);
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
