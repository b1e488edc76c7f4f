// Lights painted on the ground: point lights and ground lights combine by maximum, light lines
// add up; falloff by the integer distance approximations; nothing outside the window.
#include <gtest/gtest.h>

#include "tests/scene/terrain_scene_fixture.h"

namespace {

using scenetest::SSceneFixture;

struct SPaintFixture : SSceneFixture {
    SPaintFixture()
    {
        scene.UpdateTerrainNormals(host.world.rect, 0);
        EXPECT_EQ(scene.PrepareTerrainFrame(), 1); // window 15..25, dynamic light cleared
    }
};

constexpr int kTile = 256;

TEST(TerrainLightPainting, PointLightFallsOffWithTheApproximateDistance)
{
    SPaintFixture f;
    f.scene.PaintPointLight(20 * kTile, 20 * kTile, 2048, 1.0f, 0.5f, 0.25f);
    EXPECT_FLOAT_EQ(f.State(20, 20).red, 1.0f);
    EXPECT_FLOAT_EQ(f.State(20, 20).green, 0.5f);
    EXPECT_FLOAT_EQ(f.State(21, 20).red, 0.5f); // d = 256
    // (21, 21): L = M = 256, S = 0: d = 384, f = 1 / (1.5^2 + 1).
    EXPECT_FLOAT_EQ(f.State(21, 21).red, 1.0f / (1.5f * 1.5f + 1.0f));
    // Height counts a quarter when smallest: a light one tile up.
    f.scene.PaintPointLight(18 * kTile, 24 * kTile, 2048 + 256, 0.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(f.State(18, 24).blue, 0.5f);
    // Five tiles away f = 1 / 26 < 0.05: unchanged.
    EXPECT_FLOAT_EQ(f.State(25, 20).red, 0.0f);
}

TEST(TerrainLightPainting, OverlappingPointLightsTakeTheLargerAndLinesAddUp)
{
    SPaintFixture f;
    f.scene.PaintPointLight(20 * kTile, 20 * kTile, 2048, 0.4f, 0.0f, 0.0f);
    f.scene.PaintPointLight(20 * kTile, 20 * kTile, 2048, 0.3f, 0.2f, 0.0f);
    EXPECT_FLOAT_EQ(f.State(20, 20).red, 0.4f);
    EXPECT_FLOAT_EQ(f.State(20, 20).green, 0.2f);

    // Two crossing lines: a horizontal one through row 20 and a vertical one through column 22.
    f.scene.PaintLightLine(16 * kTile, 20 * kTile, 25 * kTile, 20 * kTile, 0.0f, 0.0f, 0.25f);
    f.scene.PaintLightLine(22 * kTile, 16 * kTile, 22 * kTile, 25 * kTile, 0.0f, 0.0f, 0.5f);
    EXPECT_FLOAT_EQ(f.State(22, 20).blue, 0.75f);
    EXPECT_FLOAT_EQ(f.State(18, 20).blue, 0.25f);
    EXPECT_FLOAT_EQ(f.State(22, 17).blue, 0.5f);
    EXPECT_FLOAT_EQ(f.State(21, 17).blue, 0.0f);
}

TEST(TerrainLightPainting, LinesBetweenRowsShareTheirLightBetweenTwoVertices)
{
    SPaintFixture f;
    // Along x at y = 20.25: 0.75 to row 20, 0.25 to row 21.
    f.scene.PaintLightLine(17 * kTile, 20 * kTile + 64, 24 * kTile, 20 * kTile + 64, 1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(f.State(19, 20).red, 0.75f);
    EXPECT_FLOAT_EQ(f.State(19, 21).red, 0.25f);
    EXPECT_FLOAT_EQ(f.State(25, 20).red, 0.0f);
    // A steep line from bottom to top is the same as from top to bottom.
    f.scene.PaintLightLine(23 * kTile + 128, 24 * kTile, 23 * kTile + 128, 17 * kTile, 0.0f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(f.State(23, 18).green, 0.5f);
    EXPECT_FLOAT_EQ(f.State(24, 18).green, 0.5f);
    // A line whose ends coincide paints nothing.
    f.scene.PaintLightLine(20 * kTile, 20 * kTile, 20 * kTile, 20 * kTile, 9.0f, 9.0f, 9.0f);
    EXPECT_FLOAT_EQ(f.State(20, 20).red, 0.75f);
}

TEST(TerrainLightPainting, GroundLightsUseTheBiasedDistanceAndTheirReach)
{
    SPaintFixture f;
    const SColor3 white{1.0f, 1.0f, 1.0f};
    f.scene.PaintGroundLight(20 * kTile, 20 * kTile, white, 2.0f);
    // On the vertex: m = o = 0 gives d = 256, f = 2 / 2.
    EXPECT_FLOAT_EQ(f.State(20, 20).red, 1.0f);
    // m = 0, o = 512: d = 512 + 128, f = 2 / (2.5^2 + 1).
    EXPECT_FLOAT_EQ(f.State(20, 22).red, 2.0f / (2.5f * 2.5f + 1.0f));
    // m = 768, o = 256: d = 64 + 768 + 128.
    EXPECT_FLOAT_EQ(f.State(23, 21).red, 2.0f / (3.75f * 3.75f + 1.0f));

    SPaintFixture small;
    small.scene.PaintGroundLightSmall(20 * kTile, 20 * kTile, white, 2.0f);
    EXPECT_FLOAT_EQ(small.State(22, 20).red, 2.0f / (2.5f * 2.5f + 1.0f));
    EXPECT_FLOAT_EQ(small.State(23, 20).red, 0.0f); // beyond the small reach
    EXPECT_FLOAT_EQ(small.State(17, 20).red, 0.0f);
}

TEST(TerrainLightPainting, NothingIsPaintedOutsideTheWindow)
{
    SPaintFixture f;
    f.scene.PaintPointLight(40 * kTile, 40 * kTile, 2048, 1, 1, 1);
    f.scene.PaintLightLine(30 * kTile, 0, 30 * kTile, 60 * kTile, 1, 1, 1);
    f.scene.PaintGroundLight(-4000, -4000, SColor3{1, 1, 1}, 5.0f);
    for (const SVertexState& s : f.frame->state)
        EXPECT_EQ(s.red, 0.0f);
    // A light at the window's edge paints only the vertices inside.
    f.scene.PaintPointLight(16 * kTile, 16 * kTile, 2048, 1, 1, 1);
    EXPECT_FLOAT_EQ(f.State(16, 16).red, 1.0f);
    // Without a window nothing at all.
    f.Window().SetNone();
    f.scene.PaintLightLine(0, 0, 256 * 200, 256 * 3, 1, 1, 1);
    f.scene.PaintPointLight(0, 0, 0, 1, 1, 1);
}

} // namespace
