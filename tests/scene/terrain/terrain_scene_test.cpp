// The scene's shared state: its console entries, the scene options, the fog mode, the water and
// tunnel colours, the terrain pick, the release of the scene, the projection of points, the
// quad classification and the terrain pass handing the window to the renderer.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/console/console.h"
#include "platform/cpu/fake_clock.h"
#include "render/graphics_settings.h"
#include "render/render_state.h"
#include "render/textures/texture.h"
#include "render/textures/texture_surface.h"
#include "render/camera/views.h"
#include "scene/mesh/mesh_cache.h"
#include "tests/scene/terrain_scene_fixture.h"

namespace {

using scenetest::SSceneFixture;

// The count is taken before registering and compared as a difference, so entries a new console may
// already hold do not matter. A second registration on the same console finds the names taken,
// returns 0 and adds nothing. The console is declared after the fixture and so destroyed first,
// before the settings its entries write to.
TEST(TerrainScene, ConsoleEntriesRegisterOnceWithTheirInitialValues)
{
    SSceneFixture f;
    CConsole console;
    const int before = console.GetEntryCount();
    ASSERT_EQ(f.scene.RegisterSceneVariables(console), 1);
    EXPECT_EQ(console.GetEntryCount() - before, 24);
    EXPECT_EQ(f.scene.RegisterSceneVariables(console), 0) << "names already taken";
    EXPECT_EQ(console.GetEntryCount() - before, 24);

    EXPECT_EQ(console.ExecuteLine("Graph.Shadows 1", 0), 1);
    EXPECT_EQ(f.scene.settings.shadows, 1);
    // A value outside the entry's range is refused with 0, unlike the valid line above it, which
    // returns 1 and reaches the scene's settings at once.
    EXPECT_EQ(console.ExecuteLine("Graph.Shadows 2", 0), 0) << "outside 0..1";
    EXPECT_EQ(console.ExecuteLine("Graph.DrawDistance 80", 0), 1);
    EXPECT_FLOAT_EQ(f.scene.settings.drawDistance, 80.0f);
    // No console line here sets these three, so they show the values in place right after
    // registration.
    EXPECT_FLOAT_EQ(f.scene.settings.mipMapFactor, 15.0f);
    EXPECT_EQ(f.scene.settings.fogSmooth, 10);
    EXPECT_EQ(f.scene.settings.tunnelsCeiling, 0);
}

// The water colour accepts three or four numbers and the tunnel ambient colour needs three. Text
// with too few is refused as a whole: the setter returns 0 and no component changes, not even
// those that could be read.
TEST(TerrainScene, WaterColourAndTunnelAmbientTakeOnlyWellFormedText)
{
    SSceneFixture f;
    CConsole console;
    f.scene.RegisterSceneVariables(console);
    EXPECT_EQ(console.ExecuteLine("Graph.WaterColor 0.2,0.3,0.4", 0), 1);
    // A reference into the frame, so the checks after each later call see the new colour without
    // fetching it again.
    const SColor4& c = f.frame->waterColor;
    EXPECT_FLOAT_EQ(c.red, 0.2f);
    EXPECT_FLOAT_EQ(c.blue, 0.4f);
    // Three numbers leave the alpha out, and it then becomes 1. The four-number text below sets it
    // to 0.25.
    EXPECT_FLOAT_EQ(c.alpha, 1.0f);
    EXPECT_EQ(f.scene.SetWaterColorText("0.5,0.5,0.5,0.25"), 1);
    EXPECT_FLOAT_EQ(c.alpha, 0.25f);
    EXPECT_EQ(f.scene.SetWaterColorText("0.2,0.3"), 0);
    // Still the 0.5 of the four-number text; had the refused text been taken in part, red would be
    // 0.2.
    EXPECT_FLOAT_EQ(c.red, 0.5f);
    EXPECT_EQ(f.scene.SetTunnelAmbientText("0.1,0.2"), 0);
    EXPECT_FLOAT_EQ(f.scene.environment.tunnelAmbient.red, 0.3f);
    EXPECT_EQ(f.scene.SetTunnelAmbientText("0.1,0.2,0.6"), 1);
    EXPECT_FLOAT_EQ(f.scene.environment.tunnelAmbient.blue, 0.6f);
}

// Each row pairs an option number with the setting it must switch. Number 13 is left out because
// it sets a level instead of switching one of these fields; the mipmap test covers it.
TEST(TerrainScene, SceneOptionsSwitchTheirTable)
{
    SSceneFixture f;
    STerrainSettings& s = f.scene.settings;
    struct SCase {
        int n;
        int32_t* target;
    } cases[] = {
        {0, &s.rain},
        {1, &s.snow},
        {2, &s.terrain},
        {5, &s.tunnels},
        {6, &s.tunnelsCeiling},
        {7, &s.tunnelsWall},
        {8, &s.tunnelsWallTransparent},
        {9, &s.atmosphericFog},
        {10, &s.shadows},
        {11, &s.showEdgeGrid},
        {12, &s.resources},
    };
    // Disabling comes first and enabling second, so both directions are seen whatever value the
    // setting starts with. After the loop every listed setting is 1, which the check of unknown
    // numbers further down relies on.
    for (const SCase& c : cases) {
        f.scene.DisableSceneOption(c.n);
        EXPECT_EQ(*c.target, 0) << c.n;
        f.scene.EnableSceneOption(c.n);
        EXPECT_EQ(*c.target, 1) << c.n;
    }
    // Snow is held twice, in the terrain settings and in the mesh settings, and option 1 has to
    // keep the two in step.
    f.scene.DisableSceneOption(1);
    EXPECT_EQ(MeshSettings().snow, 0);
    f.scene.EnableSceneOption(1);
    EXPECT_EQ(MeshSettings().snow, 1);
    const STerrainSettings before = s;
    // Numbers without a switch must be ignored. Each round ends with a disable, so a number that
    // wrongly reached rain or resources, the first and last rows of the table, would leave 0 there
    // against the 1 in the copy.
    for (int n : {3, 4, 14, -1, 99}) {
        f.scene.EnableSceneOption(n);
        f.scene.DisableSceneOption(n);
    }
    EXPECT_EQ(s.rain, before.rain);
    EXPECT_EQ(s.resources, before.resources);
}

// "Graph.MipMap.Level" and scene option 13 set the level the renderer's terrain batches and the
// texture uploads read, and a change makes every loaded texture upload again.
TEST(TerrainScene, TheMipMapLevelReachesTheRenderer)
{
    SSceneFixture f;
    CConsole console;
    ASSERT_EQ(f.scene.RegisterSceneVariables(console), 1);
    EXPECT_EQ(console.ExecuteLine("Graph.MipMap.Level 2", 0), 1);
    EXPECT_EQ(GraphicsVariables().mipMapLevel, 2u);
    EXPECT_EQ(console.ExecuteLine("Graph.MipMap.Level 3", 0), 0) << "outside 0..2";

    CTexture* texture = CreateTexture(4, 4, 1, 0, "Uploaded");
    // The image gets a nonzero detail by hand, as if it had been uploaded, so that a reset to 0
    // can be seen.
    texture->GetImage(0)->uploadedDetail = 4096;
    // The level is 2 at this point, so option 13 makes a real change to 1. Disabling it then gives
    // 0, not the 2 that was set through the console.
    f.scene.EnableSceneOption(13);
    EXPECT_EQ(GraphicsVariables().mipMapLevel, 1u);
    EXPECT_EQ(texture->GetImage(0)->uploadedDetail, 0) << "uploads again at the new level";
    f.scene.DisableSceneOption(13);
    EXPECT_EQ(GraphicsVariables().mipMapLevel, 0u);
    texture->Release();
}

// Three things can turn white fog black, in two ways. A renderer without vertex fog changes what
// GetFogMode itself returns, while the tunnel view and the terrain's own flag change only the
// effective mode.
TEST(TerrainScene, FogModeFollowsTheRendererTheTerrainAndTheTunnelView)
{
    SSceneFixture f;
    EXPECT_EQ(f.scene.GetFogMode(), eFogWhite);
    f.host.vertexFog = false;
    f.scene.SetFogMode(eFogWhite);
    EXPECT_EQ(f.scene.GetFogMode(), eFogBlack);
    // No fog is a valid choice without vertex fog too; only white is replaced by black.
    f.scene.SetFogMode(eFogNone);
    EXPECT_EQ(f.scene.GetFogMode(), eFogNone);
    f.host.vertexFog = true;
    f.scene.SetFogMode(eFogWhite);
    EXPECT_EQ(f.scene.GetEffectiveFogMode(), eFogWhite);
    f.host.camera.tunnel = true;
    EXPECT_EQ(f.scene.GetEffectiveFogMode(), eFogBlack);
    // The tunnel view is switched off again so that the terrain's flag alone must account for the
    // black fog checked next.
    f.host.camera.tunnel = false;
    f.scene.environment.terrainFogBlack = true;
    EXPECT_EQ(f.scene.GetEffectiveFogMode(), eFogBlack);
    // The chosen mode is still white, so white fog can return once the terrain or the view no
    // longer asks for black.
    EXPECT_EQ(f.scene.GetFogMode(), eFogWhite);
}

TEST(TerrainScene, PickResetAndReleaseOfTheScene)
{
    SSceneFixture f;
    // The render state is shared beyond this fixture, so it is copied here and put back straight
    // after the pick begins. The cursor checks further down therefore read the pick's own copy of
    // the mouse point, not the render state.
    const SRenderState saved = RenderState();
    RenderState().hitTestX = 123.0f;
    RenderState().hitTestY = 45.0f;
    f.scene.BeginTerrainPick();
    RenderState() = saved;
    EXPECT_EQ(f.frame->pick.enabled, 1);
    EXPECT_FLOAT_EQ(f.frame->pick.bestDepth, 1000.0f);
    EXPECT_EQ(f.frame->pick.x, -1);
    // The frame's mouse point is where the passes pick.
    EXPECT_FLOAT_EQ(f.frame->pick.cursorX, 123.0f);
    EXPECT_FLOAT_EQ(f.frame->pick.cursorY, 45.0f);
    f.scene.EndTerrainPick();
    EXPECT_EQ(f.frame->pick.enabled, 0);

    // A frame is prepared first so that the release has a window and vertex states to drop.
    // Afterwards the window's corners are -1, the states are empty, and preparing another frame
    // returns 0 instead of 1.
    ASSERT_EQ(f.scene.PrepareTerrainFrame(), 1);
    EXPECT_EQ(f.scene.ReleaseTerrainScene(), 1);
    const STerrainWindow& w = f.Window();
    EXPECT_EQ(w.X0, -1);
    EXPECT_EQ(w.X1, -1);
    EXPECT_EQ(f.frame->state.GetCount(), 0);
    EXPECT_EQ(f.frame->textures.water, nullptr);
    EXPECT_FALSE(f.scene.IsTerrainReady());
    EXPECT_EQ(f.scene.PrepareTerrainFrame(), 0);

    // The colour and the rain length are moved away from their reset values, so the checks cannot
    // pass on what was there before. The reset colour has red 1 but alpha 255, the colour scale
    // set here.
    f.frame->waterColor = {0, 0, 0, 0};
    f.host.lighting.colorScale = 255.0f;
    f.scene.settings.rainLength = 9.0f;
    EXPECT_EQ(f.scene.ResetSceneEnvironment(), 1);
    EXPECT_FLOAT_EQ(f.frame->waterColor.red, 1.0f);
    EXPECT_FLOAT_EQ(f.frame->waterColor.alpha, 255.0f);
    EXPECT_FLOAT_EQ(f.scene.settings.rainLength, 4.0f);
}

// With x = 3, y = 5, z = 2 the depth is 0.3 + 1 - 1 + 10 = 10.3. Screen x is (6 + 5 + 3) * 100 /
// 10.3 + 320, about 455.9, and screen y is (1.5 - 5 + 8 + 2) * 100 / 10.3 + 240, about 303.1.
TEST(TerrainScene, ProjectPointUsesTheViewMatrixOfTheCurrentView)
{
    CFakeClock clock;
    CCameraSystem cameras(clock);
    // Coefficients a (screen x), b (screen y), c (depth) by hand.
    const float a[4] = {2.0f, 1.0f, 7.0f, 3.0f}, b[4] = {0.5f, -1.0f, 4.0f, 2.0f}, c[4] = {0.1f, 0.2f, -0.5f, 10.0f};
    // The first index picks the world axis, with 3 for the constant term, and the second picks
    // screen x, screen y or depth. Swapping them would transpose the matrix.
    for (int i = 0; i < 4; ++i) {
        cameras.viewMatrix[i][0] = a[i];
        cameras.viewMatrix[i][1] = b[i];
        cameras.viewMatrix[i][2] = c[i];
    }
    cameras.focalScale = 100.0f;
    cameras.currentView.centreX = 320.0f;
    cameras.currentView.centreY = 240.0f;
    const std::unique_ptr<ISceneCamera> view = MakeCameraSceneView(cameras);
    const float x = 3.0f, y = 5.0f, z = 2.0f;
    const float d = 0.1f * x + 0.2f * y - 0.5f * z + 10.0f;
    // UpdateProjection is not called here: ProjectScreen works from the matrix filled in by hand.
    // a[2] is 7 so that its absence shows, since counting the height in would make the x sum 28
    // instead of 14.
    const SScenePoint p = view->ProjectScreen(x, y, z);
    EXPECT_FLOAT_EQ(p.depth, d);
    EXPECT_FLOAT_EQ(p.x, (2.0f * x + 1.0f * y + 3.0f) * (100.0f / d) + 320.0f); // height left out
    EXPECT_FLOAT_EQ(p.y, (0.5f * x - 1.0f * y + 4.0f * z + 2.0f) * (100.0f / d) + 240.0f);
}

// The camera looks at (40, 30) on ground of height 8 from a distance of 20, so that point must
// land at (0, 0) with depth 20.
TEST(TerrainScene, NormalisedProjectionOfARealCameraPutsTheTargetInTheMiddle)
{
    CFakeClock clock;
    CCameraSystem cameras(clock);
    cameras.current.perspective = 2.5f;
    cameras.current.groundHeight = 8.0f;
    cameras.current.heightOverride = 8.0f;
    cameras.current.Set(cameras, 40.0f, 30.0f, 20.0f, 0.3f, 0.6f, 1);
    cameras.currentView.widthScale = 1.0f;
    cameras.currentView.aspect = 0.75f;
    const std::unique_ptr<ISceneCamera> view = MakeCameraSceneView(cameras);
    // ProjectNormalised depends on this step, which has to follow each change of the camera or of
    // the depth scale; the test repeats it after SetDepthScale.
    view->UpdateProjection();
    const SScenePoint centre = view->ProjectNormalised(40.0f, 30.0f, 8.0f);
    EXPECT_NEAR(centre.x, 0.0f, 1e-4);
    EXPECT_NEAR(centre.y, 0.0f, 1e-4);
    EXPECT_NEAR(centre.depth, 20.0f, 1e-3);
    // A point under the target leaves the middle vertically only.
    const SScenePoint below = view->ProjectNormalised(40.0f, 30.0f, 0.0f);
    EXPECT_NEAR(below.x, 0.0f, 1e-4);
    EXPECT_GT(std::fabs(below.y), 0.1f);
    // The depth scale does not change where a point lands, only its depth's scale.
    const SScenePoint before = view->ProjectNormalised(45.0f, 33.0f, 9.0f);
    view->SetDepthScale(0.01f);
    view->UpdateProjection();
    const SScenePoint after = view->ProjectNormalised(45.0f, 33.0f, 9.0f);
    EXPECT_NEAR(after.x, before.x, 1e-4);
    EXPECT_NEAR(after.y, before.y, 1e-4);
    EXPECT_NEAR(after.depth, before.depth, 1e-3);
    // Guards the comparisons above: two projections that both gave 0 would also agree.
    EXPECT_NE(before.x, 0.0f);
}

// The renderer table takes a plain function pointer, which cannot capture anything, so the
// recorded calls go into a global that the test clears before use.
std::vector<std::string> g_drawTerrainCalls;
void RecordDrawTerrain(int32_t a, int32_t b, int32_t c, int32_t d)
{
    g_drawTerrainCalls.push_back(std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," +
                                 std::to_string(d));
}

TEST(TerrainScene, TerrainPassHandsTheWindowToTheRendererOrOnlyClassifies)
{
    SSceneFixture f;
    SRendererTable& table = RendererTable();
    // The table is shared by the whole program, so the test keeps a copy and puts it back at its
    // end.
    const SRendererTable saved = table;
    table.DrawTerrain = &RecordDrawTerrain;
    g_drawTerrainCalls.clear();

    f.scene.DrawTerrainPass(); // no window yet
    EXPECT_TRUE(g_drawTerrainCalls.empty());
    ASSERT_EQ(f.scene.PrepareTerrainFrame(), 1);
    f.scene.settings.resources = 0;
    f.scene.DrawTerrainPass();
    f.host.edgeGridKey = true;
    f.scene.settings.resources = 1;
    f.scene.DrawTerrainPass();
    // The call made without a window left no entry. Between the two recorded calls the edge grid
    // key and the resources setting both go on, and the second and fourth arguments change from 0
    // to 1.
    EXPECT_EQ(g_drawTerrainCalls, (std::vector<std::string>{"1,0,0,0", "1,1,0,1"}));

    // With the textured terrain off only the quads are classified: a brighter column, a darker
    // row and one vertex with its own dynamic light.
    for (int y = 16; y <= 25; ++y)
        f.State(20, y).brightness = 7.0f;
    // Written after the column, so vertex (20, 23), where the two cross, holds 5.
    for (int x = 16; x <= 25; ++x)
        f.State(x, 23).brightness = 5.0f;
    f.State(17, 17).green = 0.5f;
    // The mark -1 shows up in any checked quad that the pass fails to classify.
    for (SVertexState& s : f.frame->state)
        s.quadFlags = -1;
    f.scene.DisableSceneOption(2);
    f.scene.DrawTerrainPass();
    EXPECT_EQ(g_drawTerrainCalls.size(), 2u);
    EXPECT_EQ(f.State(18, 18).quadFlags, eQuadUniform);
    // A quad is stored at its lower corner and spans to x + 1 and y + 1. Quads 19 and 20 both
    // touch the odd column 20, so their light varies along x but not along y. Quad (17, 22)
    // reaches row 23 and is the reverse case.
    EXPECT_EQ(f.State(19, 18).quadFlags, eQuadUniformY);
    EXPECT_EQ(f.State(20, 18).quadFlags, eQuadUniformY);
    EXPECT_EQ(f.State(17, 22).quadFlags, eQuadUniformX);
    // Vertex (17, 17) is the far corner of this quad and the near corner of the next one checked.
    // One differing corner breaks uniformity along both axes, and dynamic light counts here just
    // as brightness does.
    EXPECT_EQ(f.State(16, 16).quadFlags, eQuadGeneral);
    EXPECT_EQ(f.State(17, 17).quadFlags, eQuadGeneral);
    table = saved;
}

// The window's bounds are inclusive, so the vertices at X1 and Y1 carry flags too, though no quad
// of the window starts there.
TEST(TerrainScene, UniformWindowClassifiesEveryQuadAsUniformButTheLastRowAndColumn)
{
    SSceneFixture f;
    f.SetWindow(10, 10, 14, 13);
    f.scene.ClassifyQuads();
    const STerrainWindow& w = f.Window();
    for (int y = w.Y0; y <= w.Y1; ++y)
        for (int x = w.X0; x <= w.X1; ++x) {
            int expected = eQuadUniform;
            // The last column is uniform along x and the last row along y. The corner at (X1, Y1)
            // meets neither condition and keeps eQuadUniform.
            if (x == w.X1 && y != w.Y1)
                expected = eQuadUniformX;
            else if (y == w.Y1 && x != w.X1)
                expected = eQuadUniformY;
            EXPECT_EQ(f.State(x, y).quadFlags, expected) << x << "," << y;
        }
}

} // namespace
