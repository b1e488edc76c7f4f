// Rain and snow: the per-view tile records kept across window moves, particles following the
// cloud density, falling with the wind, frozen while paused, and the triangles they draw.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "render/render_random.h"
#include "render/renderer_table.h"
#include "scene/weather_particles.h"
#include "terrain_scene_fixture.h"

namespace weather_particles_test {

namespace {

struct STriangle {
    SScreenPoint p[3];
    SColor4 c[3];
};
std::vector<STriangle> g_triangles;

void RecordTriangle(const SScreenPoint* a, const SColor4* ca, float, float, const SScreenPoint* b, const SColor4* cb,
                    float, float, const SScreenPoint* c, const SColor4* cc, float, float)
{
    g_triangles.push_back(STriangle{{*a, *b, *c}, {*ca, *cb, *cc}});
}

class WeatherParticlesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = RendererTable();
        ClearRendererTable(RendererTable());
        RendererTable().DrawTriangleRGBA = &RecordTriangle;
        g_triangles.clear();
        RenderRandom().Seed(7);
        ground.assign(256 * 256, 0);
        clouds.assign(64 * 64, 0);
        // A camera high above that maps map tiles to pixels 10 per tile, depth in (0, 1).
        camera.project = [](float x, float y, float z) { return SScenePoint{x * 10.0f, y * 10.0f, 0.5f - z * 0.001f}; };
        in.clouds = clouds.data();
        in.ground = ground.data();
        in.eyeZ = 30.0f;
        in.color = SColor4{2.0f, 0.5f, 0.5f, 255.0f};
        in.endColor = SColor4{0, 0, 0, 0};
        in.screenWidth = 4000;
        in.screenHeight = 4000;
    }
    void TearDown() override { RendererTable() = m_saved; }

    void SetDensity(int density)
    {
        for (uint8_t& c : clouds)
            c = uint8_t(density);
    }
    static STerrainWindow Window(int x0, int y0, int x1, int y1)
    {
        STerrainWindow w;
        w.Set(x0, y0, x1, y1);
        return w;
    }
    void Rain(const STerrainWindow& w, int frames)
    {
        for (int i = 0; i < frames; ++i)
            particles.DrawRain(0, w, in, camera);
    }

    std::vector<uint16_t> ground;
    std::vector<uint8_t> clouds;
    scenetest::CFakeCamera camera;
    SWeatherPassInput in;
    CWeatherParticles particles;
    SRendererTable m_saved{};
};

// Every tile of the window has its own record that names the tile; records are never shared.
void ExpectArranged(const CWeatherParticles& p, const STerrainWindow& w)
{
    std::set<const SWeatherTile*> seen;
    for (int x = w.X0; x < w.X1; ++x) {
        for (int y = w.Y0; y < w.Y1; ++y) {
            const SWeatherTile* r = p.TileRecord(0, x, y);
            ASSERT_NE(r, nullptr);
            ASSERT_EQ(r->tileX, x);
            ASSERT_EQ(r->tileY, y);
            ASSERT_TRUE(seen.insert(r).second) << "record shared at " << x << "," << y;
        }
    }
}

TEST_F(WeatherParticlesTest, TilesThatStayKeepTheirRecordsAsTheWindowMoves)
{
    SetDensity(255);
    in.animate = true;
    STerrainWindow w = Window(10, 10, 30, 25);
    Rain(w, 3);
    ExpectArranged(particles, w);
    // Grow by one column: every tile still visible keeps its particles (its record is not
    // restarted or swapped); the new column's tiles take free records.
    std::map<std::pair<int, int>, SWeatherTile> before;
    for (int x = w.X0; x < w.X1; ++x)
        for (int y = w.Y0; y < w.Y1; ++y)
            before[{x, y}] = *particles.TileRecord(0, x, y);
    const int32_t recordsBefore = particles.RecordCount(0);
    const STerrainWindow grown = Window(10, 10, 31, 25);
    particles.UpdateCache(0, grown);
    ExpectArranged(particles, grown);
    for (const auto& [tile, record] : before) {
        const SWeatherTile* now = particles.TileRecord(0, tile.first, tile.second);
        ASSERT_EQ(now->count, record.count);
        EXPECT_EQ(std::memcmp(now->particles, record.particles, sizeof(float) * 3 * size_t(record.count)), 0);
    }
    EXPECT_EQ(particles.TileRecord(0, 30, 12)->count, 0);
    EXPECT_EQ(particles.RecordCount(0), recordsBefore + 15);

    // Random walks of the window (moves, growth, shrinking) keep the arrangement sound and never
    // need more records than the largest window had tiles.
    std::mt19937 rng(11);
    int64_t largest = 0;
    for (int step = 0; step < 300; ++step) {
        const int x0 = int(rng() % 200), y0 = int(rng() % 200);
        const STerrainWindow next = Window(x0, y0, x0 + 1 + int(rng() % 50), y0 + 1 + int(rng() % 50));
        largest = std::max<int64_t>(largest, int64_t(next.X1 - next.X0) * (next.Y1 - next.Y0));
        if (step % 3 == 0)
            Rain(next, 1);
        else
            particles.UpdateCache(0, next);
        ExpectArranged(particles, next);
        if (HasFatalFailure())
            return;
    }
    EXPECT_LE(particles.RecordCount(0), std::max<int64_t>(largest, 21 * 15));
}

TEST_F(WeatherParticlesTest, ParticlesFollowTheCloudDensity)
{
    in.animate = true;
    const STerrainWindow w = Window(8, 8, 16, 12);
    // One particle appears per tile and frame until the density's share of 15 is reached.
    const struct {
        int density;
        int wanted;
    } cases[] = {{255, 15}, {128, 7}, {17, 1}, {16, 0}};
    for (const auto& c : cases) {
        CWeatherParticles fresh;
        SetDensity(c.density);
        for (int i = 0; i < 40; ++i)
            fresh.DrawRain(0, w, in, camera);
        for (int x = w.X0; x < w.X1; ++x)
            for (int y = w.Y0; y < w.Y1; ++y)
                EXPECT_EQ(fresh.TileRecord(0, x, y)->count, c.wanted) << c.density;
    }

    // The clouds part: no particle appears, and the count drops as particles reach the ground.
    SetDensity(255);
    Rain(w, 20);
    EXPECT_EQ(particles.ParticleCount(0), 15 * 32);
    SetDensity(0);
    int64_t last = particles.ParticleCount(0);
    for (int i = 0; i < 400 && last > 0; ++i) {
        Rain(w, 1);
        const int64_t now = particles.ParticleCount(0);
        EXPECT_LE(now, last);
        last = now;
    }
    EXPECT_EQ(last, 0);
}

TEST_F(WeatherParticlesTest, RainFallsWithTheWindAndFreezesWhilePaused)
{
    SetDensity(255);
    in.animate = true;
    in.windX = 4;
    in.framesPerSecond = 20.0f; // one 50 ms tick per frame
    const STerrainWindow w = Window(20, 20, 40, 40);
    Rain(w, 2);
    const SWeatherTile* r = particles.TileRecord(0, 30, 30);
    ASSERT_EQ(r->count, 2);
    const float x = r->particles[0][0], y = r->particles[0][1], z = r->particles[0][2];
    Rain(w, 1);
    EXPECT_FLOAT_EQ(r->particles[0][0], x + 4 * 0.025f);
    EXPECT_FLOAT_EQ(r->particles[0][1], y);
    EXPECT_FLOAT_EQ(r->particles[0][2], z - 0.3f);

    // Paused: nothing moves or appears, yet every particle is drawn again, as a streak from the
    // drop back along its fall in the drop colour (red clamped to 1) fading to the end colour.
    in.animate = false;
    const std::vector<float> frozen(&r->particles[0][0], &r->particles[0][0] + 3 * r->count);
    const int64_t count = particles.ParticleCount(0);
    g_triangles.clear();
    Rain(w, 5);
    EXPECT_EQ(particles.ParticleCount(0), count);
    EXPECT_EQ(std::vector<float>(&r->particles[0][0], &r->particles[0][0] + 3 * r->count), frozen);
    EXPECT_EQ(int64_t(g_triangles.size()), 5 * count);
    const STriangle& t = g_triangles.front();
    EXPECT_FLOAT_EQ(t.p[1].x, t.p[0].x + 1.0f);
    EXPECT_FLOAT_EQ(t.p[2].x, t.p[0].x - 4 * 0.025f * 4.0f * 10.0f); // back along the wind, length 4
    EXPECT_FLOAT_EQ(t.c[0].red, 255.0f);
    EXPECT_FLOAT_EQ(t.c[0].green, 127.5f);
    EXPECT_FLOAT_EQ(t.c[0].alpha, 255.0f);
    EXPECT_FLOAT_EQ(t.c[2].alpha, 0.0f);

    // The eye at height 0 lets no particle appear.
    CWeatherParticles fresh;
    in.animate = true;
    in.eyeZ = 0;
    fresh.DrawRain(0, w, in, camera);
    EXPECT_EQ(fresh.ParticleCount(0), 0);
}

TEST_F(WeatherParticlesTest, SnowFlakesAreLargerNearTheCamera)
{
    SetDensity(255);
    in.animate = true;
    in.screenHeight = 1e6f;
    const STerrainWindow w = Window(20, 20, 22, 22);
    particles.DrawSnow(0, w, in, camera);
    in.animate = false;
    // A flake's size is how far 0.05 tiles of height move it on the screen, kept to 2..6 pixels:
    // a steep projection near the camera, a flat one far away.
    for (const auto& [scale, size] : {std::pair{1000.0f, 6.0f}, std::pair{80.0f, 4.0f}, std::pair{1.0f, 2.0f}}) {
        camera.project = [scale = scale](float x, float y, float z) {
            return SScenePoint{x * 10.0f, 500000.0f + y * 10.0f - z * scale, 0.5f};
        };
        g_triangles.clear();
        particles.DrawSnow(0, w, in, camera);
        ASSERT_EQ(g_triangles.size(), 4u);
        const STriangle& t = g_triangles.front();
        EXPECT_FLOAT_EQ(t.p[1].x - t.p[0].x, size) << scale;
        EXPECT_FLOAT_EQ(t.p[2].y - t.p[0].y, size) << scale;
    }
    // Flakes off the screen or outside the depth range are not drawn.
    for (const SScenePoint off :
         {SScenePoint{-1.0f, 5.0f, 0.5f}, SScenePoint{5.0f, 5.0f, 1.0f}, SScenePoint{5.0f, 5.0f, 0.0f}}) {
        camera.project = [off](float, float, float) { return off; };
        g_triangles.clear();
        particles.DrawSnow(0, w, in, camera);
        EXPECT_TRUE(g_triangles.empty());
    }
}

} // namespace

} // namespace weather_particles_test
