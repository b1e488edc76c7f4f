// Vertex fog: the camera distance approximation, the fog curve, the cut at the draw distance,
// white fog of war over hidden cells, and the draw distance shrinking to the window's reach.
#include <gtest/gtest.h>

#include "tests/scene/terrain_scene_fixture.h"

namespace {

using scenetest::SSceneFixture;

void Prepare(SSceneFixture& f)
{
    f.scene.settings.fogSmooth = 0;
    ASSERT_EQ(f.scene.PrepareTerrainFrame(), 1);
}

TEST(VertexFog, CurveOfTheCameraDistanceAndTheCutAtTheDrawDistance)
{
    struct SCase {
        int mode;
        int atmospheric;
        float a, b, c;
        float at2020, beyond;
    } cases[] = {
        // d3(0.5, 0.5, 22) = 22 + 0.25 + 0.125; 255 - 2 * 22.375.
        {eFogNone, 1, 2.0f, 1.0f, 0.0f, 255.0f - 2.0f * 22.375f, 0.0f},
        {eFogNone, 1, 0.0f, 1.0f, 0.0f, 255.0f, 0.0f},
        {eFogNone, 1, 1.0f, 1.0f, 300.0f, 0.0f, 0.0f},
        {eFogBlack, 1, 2.0f, 1.0f, 0.0f, 255.0f, 255.0f}, // black fog never shows atmospheric fog
        {eFogNone, 0, 2.0f, 1.0f, 0.0f, 255.0f, 255.0f},
    };
    for (const SCase& c : cases) {
        SSceneFixture f;
        f.scene.SetFogMode(c.mode);
        c.atmospheric ? f.scene.EnableSceneOption(9) : f.scene.DisableSceneOption(9);
        f.scene.settings.fogA = c.a;
        f.scene.settings.fogB = c.b;
        f.scene.settings.fogC = c.c;
        f.scene.settings.minDrawDistance = 0;
        f.scene.settings.drawDistance = 4.0f;
        Prepare(f);
        f.scene.ComputeVertexFog();
        EXPECT_FLOAT_EQ(f.State(20, 20).cameraDistance, 22.375f);
        EXPECT_FLOAT_EQ(f.State(20, 20).fog, c.at2020) << c.mode << " " << c.c;
        // (24, 24): 3.5 + 1.75 from the target, beyond 5 (the least draw distance).
        EXPECT_FLOAT_EQ(f.State(24, 24).fog, c.beyond) << c.mode << " " << c.c;
    }
}

TEST(VertexFog, WaterSurfaceIsTheTopOfAVertex)
{
    SSceneFixture f;
    f.host.Water(20, 20) = 2048 + 1024;
    Prepare(f);
    f.scene.ComputeVertexFog();
    EXPECT_FLOAT_EQ(f.State(20, 20).cameraDistance, 18.0f + 0.25f + 0.125f);
}

TEST(VertexFog, WhiteFogOfWarCoversHiddenCellsAndLeavesSeenOnes)
{
    SSceneFixture f;
    f.scene.SetFogMode(eFogWhite);
    f.scene.settings.fogA = 0;
    f.host.world.localFogBit = 0x2;
    for (int cy = 0; cy < 64; ++cy)
        for (int cx = 0; cx < 64; ++cx)
            if (cx <= 4)
                f.host.fog0[cy * 64 + cx] = 0x2; // tiles x < 20
    Prepare(f);
    f.scene.ComputeVertexFog();
    EXPECT_FLOAT_EQ(f.State(17, 20).fog, 0.0f);
    // x = 20 looks left into the hidden cell: o = 3.
    EXPECT_FLOAT_EQ(f.State(20, 21).fog, 5.0f * 32.0f);
    EXPECT_FLOAT_EQ(f.State(22, 21).fog, 255.0f);

    // With the black-fog flag of the terrain the white fog is not drawn.
    SSceneFixture black;
    black.scene.SetFogMode(eFogWhite);
    black.scene.environment.terrainFogBlack = true;
    black.scene.settings.fogA = 0;
    black.host.world.localFogBit = 0x2;
    black.host.fog0 = f.host.fog0;
    Prepare(black);
    black.scene.ComputeVertexFog();
    EXPECT_FLOAT_EQ(black.State(17, 20).fog, 255.0f);
}

TEST(VertexFog, DrawDistanceShrinksToTheWindowsReach)
{
    SSceneFixture f;
    f.scene.settings.drawDistance = 200.0f;
    Prepare(f);
    f.scene.ComputeVertexFog();
    // The farthest vertex of the window 15..25 from (20.5, 20.5): 5.5 + 2.75.
    EXPECT_FLOAT_EQ(f.scene.settings.drawDistance, 5.5f + 2.75f + 3.0f);
}

TEST(VertexFog, NothingIsTouchedWithoutALitWindow)
{
    SSceneFixture f;
    f.Window().SetEmpty();
    f.scene.settings.drawDistance = 200.0f;
    f.scene.ComputeVertexFog();
    EXPECT_FLOAT_EQ(f.scene.settings.drawDistance, 200.0f);
}

} // namespace
