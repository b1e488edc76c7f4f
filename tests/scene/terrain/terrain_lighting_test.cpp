// Terrain vertex lighting against hand-computed values: the slope's sun term from the normal
// factors, terrain shadows behind a wall (and a sun on an axis or on the horizon), cloud shadows,
// water and lava light, the tunnel view, the black fog of war and the world's edges.
#include <cmath>

#include <gtest/gtest.h>

#include "tests/scene/terrain_scene_fixture.h"

namespace {

using scenetest::SSceneFixture;

// Lights the window 15..25 x 15..25 around the default target.
void Light(SSceneFixture& f)
{
    f.scene.UpdateTerrainNormals(f.host.world.rect, 0);
    ASSERT_EQ(f.scene.PrepareTerrainFrame(), 1);
}

TEST(TerrainLighting, SlopeTermFollowsTheSunAndTheNormalFactor)
{
    SSceneFixture f;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            f.host.Ground(x, y) = uint16_t(2048 + 64 * x);
    f.host.lighting.sun[0] = 0.6f;
    f.host.lighting.sun[2] = 0.8f;
    Light(f);
    // dx = 128, dy = 0: N = 1 / sqrt(128^2 + 256^2); k = (0.8 * 256 - 128 * 0.6) * N.
    const float n = 1.0f / std::sqrt(128.0f * 128.0f + 65536.0f);
    EXPECT_FLOAT_EQ(f.scene.NormalFactor(20, 20), n);
    const float k = (0.8f * 256.0f - 128.0f * 0.6f) * n;
    const SVertexLight& l = f.Light(20, 20);
    EXPECT_NEAR(l.red, 0.1f + 0.5f * k, 1e-6);
    EXPECT_NEAR(l.green, 0.2f + 0.4f * k, 1e-6);
    EXPECT_NEAR(l.blue, 0.3f + 0.3f * k, 1e-6);
    EXPECT_FLOAT_EQ(f.State(20, 20).brightness, 255.0f);
    EXPECT_FLOAT_EQ(f.Screen(20, 20).sunVisibility, 1.0f);
}

TEST(TerrainLighting, NormalUpdatesKeepTheWorldEdgesAndIgnoreOtherLayers)
{
    SSceneFixture f;
    f.host.Ground(10, 11) = 4096;
    f.scene.UpdateTerrainNormals(STileRect{0, 0, 64, 64}, 1);
    EXPECT_EQ(f.scene.NormalFactor(10, 10), 0.0f);
    f.scene.UpdateTerrainNormals(STileRect{0, 0, 64, 64}, 0);
    EXPECT_FLOAT_EQ(f.scene.NormalFactor(10, 10), 1.0f / std::sqrt(2048.0f * 2048.0f + 65536.0f));
    EXPECT_FLOAT_EQ(f.scene.NormalFactor(30, 30), 1.0f / 256.0f);
    // The first column and row inside each edge hold 0.
    EXPECT_EQ(f.scene.NormalFactor(1, 30), 0.0f);
    EXPECT_EQ(f.scene.NormalFactor(30, 63), 0.0f);
    EXPECT_EQ(f.scene.NormalFactor(63, 30), 0.0f);
}

TEST(TerrainLighting, WallCastsAShadowAlongTheSunAndItsNeighboursLoseHalf)
{
    SSceneFixture f;
    f.host.camera.targetX = 27.5f; // window 23..32
    for (int y = 0; y < 64; ++y)
        f.host.Ground(30, y) = 2048 + 5 * 256;
    f.host.lighting.sun[0] = 0.5f; // the ray rises one tile per tile towards +x
    f.host.lighting.sun[2] = 0.5f;
    f.scene.settings.shadows = 1;
    Light(f);
    const float expected[] = {1.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 1.0f};
    for (int x = 23; x <= 32; ++x)
        EXPECT_FLOAT_EQ(f.Screen(x, 20).sunVisibility, expected[x - 23]) << x;

    f.scene.settings.shadows = 0;
    f.Window().SetEmpty();
    Light(f);
    for (int x = 23; x <= 32; ++x)
        EXPECT_FLOAT_EQ(f.Screen(x, 20).sunVisibility, 1.0f) << x;
}

TEST(TerrainLighting, SunWithoutAComponentOnAnAxisCastsNoShadowThereAndNeverDividesByZero)
{
    struct SCase {
        float sun[3];
        bool shadowBeforeWall;
    } cases[] = {
        {{0.0f, 0.0f, 1.0f}, false}, // straight above: no steps at all
        {{0.0f, 0.7f, 0.7f}, false}, // no x component: the wall along y is never reached
        {{1.0f, 0.0f, 0.0f}, true},  // on the horizon: the ray stays low up to the map's edge
        {{-1.0f, 0.0f, 0.0f}, false},
    };
    for (const SCase& c : cases) {
        SSceneFixture f;
        f.host.camera.targetX = 27.5f;
        for (int y = 0; y < 64; ++y)
            f.host.Ground(30, y) = 2048 + 5 * 256;
        for (int i = 0; i < 3; ++i)
            f.host.lighting.sun[i] = c.sun[i];
        f.scene.settings.shadows = 1;
        Light(f);
        EXPECT_FLOAT_EQ(f.Screen(27, 20).sunVisibility, c.shadowBeforeWall ? 0.0f : 1.0f) << c.sun[0] << c.sun[1];
    }
}

TEST(TerrainLighting, CloudsWaterAndLava)
{
    SSceneFixture f;
    f.host.clouds[5 * 64 + 5] = 255;   // cell of vertex (20, 20)
    f.host.Water(21, 20) = 2048 + 256; // one tile under water
    Light(f);
    EXPECT_FLOAT_EQ(f.Screen(20, 20).sunVisibility, 0.5f);
    // Flat ground, sun straight above: k = visibility.
    EXPECT_NEAR(f.Light(20, 20).red, 0.1f + 0.5f * 0.5f, 1e-6);
    // t = 1 under the same cloud (k = 0.5): C + S k + (T - C - S) + U k.
    const SVertexLight& under = f.Light(21, 20);
    EXPECT_NEAR(under.red, 0.1f + 0.5f * 0.5f + (0.0f - 0.1f - 0.5f) + 0.1f * 0.5f, 1e-6);
    EXPECT_NEAR(under.blue, 0.3f + 0.3f * 0.5f + (0.6f - 0.3f - 0.3f) + 0.1f * 0.5f, 1e-6);

    SSceneFixture lava;
    lava.host.world.lava = true;
    lava.host.Water(20, 20) = 2048 + 256;
    lava.host.Water(21, 20) = 2048 + 256;
    Light(lava);
    // t = 0 in a lava world; the glow adds 0.3 on a lava vertex and 0.1 from each lava neighbour.
    EXPECT_NEAR(lava.Light(20, 20).red, 0.1f + 0.5f + 0.3f + 0.1f, 1e-6);
    EXPECT_NEAR(lava.Light(22, 20).red, 0.1f + 0.5f + 0.1f, 1e-6);
    EXPECT_NEAR(lava.Light(20, 21).red, 0.1f + 0.5f + 0.1f + 0.1f, 1e-6);
    EXPECT_NEAR(lava.Light(20, 20).green, 0.2f + 0.4f, 1e-6);
}

TEST(TerrainLighting, FixedLightValuesReplaceTheDaysColoursOnTheSurfaceOnly)
{
    SSceneFixture f;
    f.host.Water(21, 20) = 2048 + 256; // one tile under water
    f.scene.lightValues = STerrainLightValues{0.01f, 0.8f, 0.3f, 1};
    Light(f);
    // Flat ground, sun straight above: k = 1, and every channel takes the grey values.
    for (float channel : {f.Light(20, 20).red, f.Light(20, 20).green, f.Light(20, 20).blue})
        EXPECT_NEAR(channel, 0.01f + 0.8f, 1e-6);
    // t = 1: T + U k, with the day's underwater share.
    EXPECT_NEAR(f.Light(21, 20).red, 0.3f + 0.1f, 1e-6);

    // Switched off, the day's colours light it again.
    f.scene.lightValues.fixed = 0;
    f.Window().SetEmpty();
    Light(f);
    EXPECT_NEAR(f.Light(20, 20).red, 0.1f + 0.5f, 1e-6);
    EXPECT_NEAR(f.Light(20, 20).blue, 0.3f + 0.3f, 1e-6);

    // The tunnel level keeps its own light.
    SSceneFixture tunnel;
    tunnel.host.camera.tunnel = true;
    tunnel.host.camera.reach = 3.0f;
    tunnel.scene.lightValues = STerrainLightValues{0.01f, 0.8f, 0.3f, 1};
    Light(tunnel);
    EXPECT_FLOAT_EQ(tunnel.Light(20, 20).red, 0.1f);
}

TEST(TerrainLighting, TunnelViewGivesEveryVertexTheBaseColour)
{
    SSceneFixture f;
    f.host.camera.tunnel = true;
    f.host.camera.reach = 3.0f;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            f.host.Ground(x, y) = uint16_t(2048 + 37 * x * y);
    Light(f);
    const STerrainWindow& w = f.Window();
    for (int y = w.Y0 + 1; y < w.Y1; ++y)
        for (int x = w.X0 + 1; x < w.X1; ++x) {
            EXPECT_FLOAT_EQ(f.Light(x, y).red, 0.1f);
            EXPECT_FLOAT_EQ(f.Light(x, y).blue, 0.3f);
        }
}

TEST(TerrainLighting, BlackFogOfWarDarkensHiddenCellsAndWhatLiesBeyondTheDrawDistance)
{
    SSceneFixture f;
    f.scene.SetFogMode(eFogBlack);
    f.scene.settings.fogSmooth = 0;
    f.scene.settings.minDrawDistance = 0;
    f.scene.settings.drawDistance = 1.0f; // raised to 5 by the walk
    f.host.world.localFogBit = 0x4;
    f.host.fog0[4 * 64 + 5] = 0x4; // cell (5, 4): tiles 20..23 x 16..19 hidden
    Light(f);
    // Vertex (21, 18) lies inside the hidden cell with hidden... only its own cell: o = 4 + 4.
    EXPECT_FLOAT_EQ(f.State(21, 18).brightness, 0.0f);
    // Vertex (21, 20): cell (5, 5) seen, y mod 4 = 0 looks up into the hidden cell: o = 0 + 0 + 3.
    EXPECT_FLOAT_EQ(f.State(21, 20).brightness, 5.0f * 255.0f / 8.0f);
    EXPECT_FLOAT_EQ(f.State(22, 22).brightness, 255.0f);
    // (24, 24) lies 3.5 + 1.75 from the target, beyond the draw distance of 5.
    EXPECT_FLOAT_EQ(f.State(24, 24).brightness, 0.0f);
}

TEST(TerrainLighting, SmoothingSoftensTheFogOfWarEdgeButKeepsDarkVertices)
{
    SSceneFixture f;
    f.scene.SetFogMode(eFogBlack);
    f.scene.settings.fogSmooth = 1;
    f.host.world.localFogBit = 0x1;
    for (int cy = 0; cy < 64; ++cy)
        for (int cx = 0; cx < 5; ++cx)
            f.host.fog0[cy * 64 + cx] = 0x1; // tiles x < 20 hidden
    Light(f);
    EXPECT_FLOAT_EQ(f.State(18, 20).brightness, 0.0f);
    const float b = f.State(21, 20).brightness;
    EXPECT_GT(b, 0.0f);
    EXPECT_LT(b, f.State(22, 20).brightness);
    EXPECT_LT(f.State(22, 20).brightness, 255.0f);
    // Without smoothing the edge is a step.
    f.scene.settings.fogSmooth = 0;
    f.Window().SetEmpty();
    Light(f);
    EXPECT_FLOAT_EQ(f.State(22, 20).brightness, 255.0f);
}

TEST(TerrainLighting, WorldEdgesAreBlackUnlessWhiteFogCoversThem)
{
    SSceneFixture f;
    f.host.camera.targetX = 2.5f; // window from the world's left bound x = 1
    f.scene.SetFogMode(eFogBlack);
    Light(f);
    ASSERT_EQ(f.Window().X0, 1);
    EXPECT_EQ(f.Light(1, 20).red, 0.0f);
    EXPECT_EQ(f.State(1, 20).brightness, 0.0f);
    EXPECT_GT(f.Light(2, 20).red, 0.0f);

    f.scene.SetFogMode(eFogWhite);
    f.Window().SetEmpty();
    Light(f);
    EXPECT_GT(f.Light(1, 20).red, 0.0f);
}

TEST(TerrainLighting, LightAtAPointIsClampedIntoTheWindowAndAddsTheDynamicLight)
{
    SSceneFixture f;
    Light(f);
    f.State(15, 15).red = 0.25f;
    const SColor3 c = f.scene.GetTerrainLightAt(-100, 3);
    EXPECT_FLOAT_EQ(c.red, f.Light(15, 15).red + 0.25f);
    f.Window().SetEmpty();
    EXPECT_FLOAT_EQ(f.scene.GetTerrainLightAt(20, 20).red, 0.0f);
}

} // namespace
