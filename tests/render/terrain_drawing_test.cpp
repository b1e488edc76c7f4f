// DrawTerrain of the Direct3D renderer on the recording device: projection and colours of the
// ground, light classes, water with its shore table and depth limit, picking, overlays, and the
// process's random generator left alone.

#include "direct3d_fixture.h"
#include "render/direct3d/direct3d_terrain.h"
#include "render/direct3d/direct3d_terrain_local.h"
#include "render/render_random.h"
#include "terrain_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace rendertest {
namespace {

class TerrainDrawingTest : public Direct3DFixture {
protected:
    void SetUp() override
    {
        Direct3DFixture::SetUp();
        ASSERT_NE(Open(), nullptr);
        TerrainBatches().Clear();
        TerrainBatches().makeStorage = &MakeDirect3DTerrainBlock;
        RenderState().frameNumber = 0;
    }
    void TearDown() override
    {
        TerrainBatches().Clear();
        TerrainFrame().window.SetNone();
        Direct3DFixture::TearDown();
    }
    // Draws the terrain into a fresh frame of slots and unlocks them.
    void Draw(int32_t ground = 1, int32_t arrows = 0, int32_t resources = 0)
    {
        TerrainBatches().SlotCount = 0;
        RendererTable().DrawTerrain(ground, arrows, 0, resources);
        RendererTable().DrawTerrainBatches(eTerrainPassFinish);
    }
    // The quads of every slot of the texture: four corners each, in quad order.
    std::vector<std::array<d3d8::SRecordedVertex, 4>> Quads(CTexture* texture, std::vector<uint32_t>* frames = nullptr)
    {
        std::vector<std::array<d3d8::SRecordedVertex, 4>> quads;
        const STerrainBatches& b = TerrainBatches();
        for (int32_t s = 0; s < b.SlotCount; ++s) {
            if (b.slots[s].texture != texture)
                continue;
            device->draws.clear();
            Direct3DDrawTerrainBatches(s);
            // A chain head draws older slots too: keep only this slot's own draw.
            const auto& corners = device->draws.front().corners;
            for (size_t t = 0; t + 6 <= corners.size(); t += 6) {
                // Triangles (b, b+2, b+3 | b+1, b, b+3) or (b, b+2, b+1 | b+1, b+2, b+3).
                std::array<d3d8::SRecordedVertex, 4> q;
                q[0] = corners[t];
                q[2] = corners[t + 1];
                const bool diagonal = corners[t + 3].x == corners[t + 2].x && corners[t + 3].y == corners[t + 2].y &&
                                      corners[t + 4].x == q[2].x && corners[t + 4].y == q[2].y;
                q[1] = diagonal ? corners[t + 2] : corners[t + 3];
                q[3] = corners[t + 5];
                quads.push_back(q);
                if (frames != nullptr)
                    frames->push_back(b.slots[s].frame);
            }
        }
        return quads;
    }
};

TEST_F(TerrainDrawingTest, WithoutAnInterfacePlayerOrAWorldNothingIsTouched)
{
    STerrainScene scene(10, 10, 4, 20.0f);
    scene.MakeTerrainTextures();
    scene.ui.player = nullptr;
    device->stageStates[0][d3d8::kTssAddressU] = 99;
    Draw();
    EXPECT_EQ(TerrainBatches().SlotCount, 0);
    EXPECT_EQ(device->stageStates[0][d3d8::kTssAddressU], 99u);
    scene.ui.player = scene.worldPlayer.get();
    SetCurrentWorld(nullptr);
    Draw();
    EXPECT_EQ(TerrainBatches().SlotCount, 0);
    EXPECT_EQ(TerrainFrame().visibility[10 * 256 + 10] & kVertexProjected, 0);
}

TEST_F(TerrainDrawingTest, GroundVerticesAreProjectedColouredAndBatchedByTerrainFrame)
{
    STerrainScene scene(20, 30, 6, 20.0f);
    scene.MakeTerrainTextures();
    TerrainFrame().state[0].red = 0.25f; // dynamic light on a dry vertex adds to its ground colour
    Draw();
    const STerrainFrame& f = TerrainFrame();
    // Vertex (21, 32): w = 0.5 - 0.01 h, s = 0.5 / w, x = s * (21 - 20) * 20, y = s * ((32 - 30) * 20 - 5 h).
    const float h = Planes().groundHeight[TileIndex(21, 32)] / 256.0f;
    const float w = 0.5f - 0.01f * h, s = 0.5f / w;
    const SVertexScreen& v = f.screen[f.window.Index(21, 32)];
    EXPECT_FLOAT_EQ(v.x, s * 20.0f);
    EXPECT_FLOAT_EQ(v.y, s * (40.0f - 5.0f * h));
    EXPECT_FLOAT_EQ(v.depth, w);
    EXPECT_NE(f.visibility[21 * 256 + 32] & kVertexProjected, 0);
    EXPECT_FLOAT_EQ(f.light[0].red, 0.75f * 255.0f);
    EXPECT_FLOAT_EQ(f.light[1].red, 0.5f * 255.0f);

    // 36 cells in four terrain frames (x + y mod 4): 9 quads each, one slot per frame.
    std::vector<uint32_t> frames;
    const auto quads = Quads(scene.textures[0], &frames);
    ASSERT_EQ(quads.size(), 36u);
    EXPECT_EQ(TerrainBatches().SlotCount, 4);
    // The quad of cell (20, 30): frame 2, orientation 4 (x mod 8), diagonal clear.
    const auto& q = quads[0];
    EXPECT_EQ(frames[0], 50u % 4);
    EXPECT_EQ(q[0].diffuse, 0xFFBF8080u); // red (0.5 + 0.25) x 255
    EXPECT_EQ(q[1].diffuse, 0xFF808080u);
    EXPECT_EQ(q[0].specular, 0xFF000000u);
    EXPECT_FLOAT_EQ(q[0].z, f.screen[0].depth);
    EXPECT_FLOAT_EQ(q[0].rhw, 1.0f);
    // Orientation 4: (x, y) lo, hi; (x, y+1) lo, lo; (x+1, y) hi, hi; (x+1, y+1) hi, lo.
    EXPECT_FLOAT_EQ(q[0].u, 1.0f / 64);
    EXPECT_FLOAT_EQ(q[0].v, 63.0f / 64);
    EXPECT_FLOAT_EQ(q[1].v, 1.0f / 64);
    EXPECT_FLOAT_EQ(q[2].u, 63.0f / 64);
    EXPECT_FLOAT_EQ(q[3].v, 1.0f / 64);
}

TEST_F(TerrainDrawingTest, TerrainOrientationsFollowTheTable)
{
    // (u, v) per corner as "lo"/"hi" of each orientation.
    const char* kTable[8] = {"ll lh hl hh", "lh hh ll hl", "hh hl lh ll", "hl ll hh lh",
                             "lh ll hh hl", "hh lh hl ll", "hl hh ll lh", "ll hl lh hh"};
    for (uint32_t o = 0; o < 8; ++o) {
        SD3DVertex q[4] = {};
        SetTerrainTexCoords(q, o, 1, 2);
        std::string got;
        for (int c = 0; c < 4; ++c) {
            got += q[c].u == 2 ? 'h' : 'l';
            got += q[c].v == 2 ? 'h' : 'l';
            if (c < 3)
                got += ' ';
        }
        EXPECT_EQ(got, kTable[o]) << o;
    }
}

TEST_F(TerrainDrawingTest, LightClassesMarkUniformQuadsAndTheWindowEdges)
{
    STerrainScene scene(0, 0, 3, 20.0f);
    STerrainFrame& f = TerrainFrame();
    // Row 1 darker from x = 2: the quads touching it are uniform along x only or not at all.
    for (int x = 2; x <= 3; ++x)
        f.state[f.window.Index(x, 1)].brightness = 200.0f;
    Draw();
    std::string classes;
    for (int32_t k = 0; k < f.window.Count; ++k)
        classes += char('0' + f.state[k].quadFlags);
    // 4 x 4 vertices, row after row.
    EXPECT_EQ(classes, "3011"
                       "3011"
                       "3331"
                       "2223");
}

TEST_F(TerrainDrawingTest, WaterFollowsTheShoreTableWithItsAnimation)
{
    struct SCase {
        uint32_t mask;
        bool diagonal;
        uint32_t frame; // at animation step 0
        uint32_t orientation;
    };
    const SCase kCases[] = {
        {1, false, 12, 1}, {2, false, 12, 2}, {3, false, 4, 0},  {4, false, 12, 0}, {5, false, 4, 3}, {6, false, 16, 0},
        {6, true, 20, 1},  {7, false, 8, 3},  {8, false, 12, 3}, {9, false, 20, 0}, {9, true, 16, 1}, {10, false, 4, 1},
        {11, false, 8, 0}, {12, false, 4, 2}, {13, false, 8, 2}, {14, false, 8, 1},
    };
    STerrainScene scene(40, 40, 1, 40.0f);
    scene.MakeTerrainTextures();
    const int cx[4] = {40, 41, 40, 41}, cy[4] = {40, 40, 41, 41};
    for (const SCase& c : kCases) {
        for (int i = 0; i < 4; ++i) {
            Planes().groundHeight[TileIndex(cx[i], cy[i])] = 2048;
            Planes().waterHeight[TileIndex(cx[i], cy[i])] = (c.mask >> i) & 1 ? 2100 : 0;
        }
        Planes().textureWord[TileIndex(40, 40)] = c.diagonal ? 0x8000 : 0;
        for (int32_t animation : {0, 9}) {
            scene.SetWindow(40, 40, 41, 41);
            RenderState().frameNumber = animation;
            Draw();
            std::vector<uint32_t> frames;
            const auto quads = Quads(scene.textures[1], &frames);
            ASSERT_EQ(quads.size(), 1u) << c.mask;
            EXPECT_EQ(frames[0], c.frame + uint32_t(animation / 4)) << c.mask << " " << c.diagonal;
            SD3DVertex expected[4] = {};
            SetTerrainTexCoords(expected, c.orientation, 1.0f / 64, 63.0f / 64);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(quads[0][k].u, expected[k].u) << c.mask << " corner " << k;
        }
    }
}

TEST_F(TerrainDrawingTest, OpenWaterCyclesFourFramesWithAPhasePerCell)
{
    STerrainScene scene(40, 40, 8, 20.0f, 4000); // all under water
    scene.MakeTerrainTextures();
    std::vector<uint32_t> first, later;
    Draw();
    Quads(scene.textures[1], &first);
    RenderState().frameNumber = 4;
    scene.SetWindow(40, 40, 48, 48);
    Draw();
    Quads(scene.textures[1], &later);
    ASSERT_EQ(first.size(), 64u);
    std::set<uint32_t> distinct(first.begin(), first.end());
    EXPECT_GT(distinct.size(), 1u);
    for (uint32_t frame : first)
        EXPECT_LT(frame, 4u);
    // One animation step later every cell shows its next frame (the slots come in another order).
    std::multiset<uint32_t> a, b;
    for (uint32_t f : first)
        a.insert((f + 1) & 3);
    for (uint32_t f : later)
        b.insert(f);
    EXPECT_EQ(a, b);
}

TEST_F(TerrainDrawingTest, DeepGroundIsDrawnTwoTilesBelowTheSurfaceAndEndsAtTheWaterProjection)
{
    STerrainScene scene(40, 40, 2, 20.0f, 3000);
    scene.MakeTerrainTextures();
    Planes().groundHeight[TileIndex(41, 41)] = 1000; // 2000 below the surface
    Draw();
    const STerrainFrame& f = TerrainFrame();
    // The ground quad's corner (41, 41) lies at 3000 - 512; its screen entry at the surface.
    const float hGround = (3000 - 512) / 256.0f, hWater = 3000 / 256.0f;
    const float wWater = 0.5f - 0.01f * hWater;
    const SVertexScreen& v = f.screen[f.window.Index(41, 41)];
    EXPECT_FLOAT_EQ(v.depth, wWater);
    EXPECT_FLOAT_EQ(v.y, 0.5f / wWater * (20.0f - 5.0f * hWater));
    const auto ground = Quads(scene.textures[0]);
    ASSERT_EQ(ground.size(), 4u);
    bool found = false;
    for (const auto& q : ground)
        for (const auto& c : q)
            found = found || (c.x == (0.5f / (0.5f - 0.01f * hGround)) * 20.0f &&
                              c.y == (0.5f / (0.5f - 0.01f * hGround)) * (20.0f - 5.0f * hGround));
    EXPECT_TRUE(found);
}

TEST_F(TerrainDrawingTest, PickingTakesTheNearestHitAndNothingOnABoxEdge)
{
    STerrainScene scene(0, 0, 4, 40.0f);
    for (int y = 0; y <= 4; ++y)
        for (int x = 0; x <= 4; ++x)
            Planes().groundHeight[TileIndex(x, y)] = 0; // flat: cell (x, y) covers 40x .. 40x + 40
    STerrainPick& pick = TerrainFrame().pick;
    auto pickAt = [&](float px, float py) {
        scene.SetWindow(0, 0, 4, 4);
        pick.enabled = 1;
        pick.cursorX = px;
        pick.cursorY = py;
        pick.bestDepth = -1;
        Draw();
        return std::make_pair(pick.x, pick.y);
    };
    EXPECT_EQ(pickAt(50, 95), std::make_pair(1, 2));
    EXPECT_EQ(pickAt(130, 15), std::make_pair(3, 0));
    // Exactly on the line between two cells: strictly inside neither box.
    EXPECT_EQ(pickAt(80, 95), std::make_pair(-1, -1));
    // Picking off: nothing.
    scene.SetWindow(0, 0, 4, 4);
    pick.enabled = 0;
    pick.cursorX = 50;
    pick.cursorY = 95;
    Draw();
    EXPECT_EQ(pick.x, -1);

    // A point inside a triangle of the winding picks; the other winding never does.
    const float a[2] = {0, 0}, b[2] = {0, 10}, c[2] = {10, 10}, p[2] = {2, 5}, edge[2] = {0, 5};
    EXPECT_TRUE(PointInTriangle2D(a, b, c, p, 1));
    EXPECT_TRUE(PointInTriangle2D(a, b, c, edge, 1));
    EXPECT_FALSE(PointInTriangle2D(a, b, c, p, 0));
    EXPECT_TRUE(PointInTriangle2D(a, c, b, p, 0));
}

TEST_F(TerrainDrawingTest, WaterIsPickedAgainstGroundByDepth)
{
    STerrainScene scene(0, 0, 2, 40.0f, 256);
    for (int y = 0; y <= 2; ++y)
        for (int x = 0; x <= 2; ++x)
            Planes().groundHeight[TileIndex(x, y)] = 0;
    scene.SetWindow(0, 0, 2, 2);
    STerrainPick& pick = TerrainFrame().pick;
    pick.enabled = 1;
    pick.cursorX = 20;
    pick.cursorY = 10;
    Draw();
    // The water surface lies nearer (smaller w) than the ground: its depth is the sum of a
    // triangle's three w, smaller than three times the ground corner's.
    const float wWater = 0.5f - 0.01f;
    EXPECT_EQ(pick.x, 0);
    EXPECT_FLOAT_EQ(pick.bestDepth, 3 * wWater);
}

TEST_F(TerrainDrawingTest, OverlaysShowEdgeArrowsSymbolsAndOtherPlayersResources)
{
    STerrainScene scene(0, 0, 2, 40.0f);
    scene.MakeTerrainTextures();
    SWorldPlanes& p = Planes();
    p.tileWord[TileIndex(0, 0)] = 0x30 | (5u << 20); // own arrows 1 + 2, symbol 5
    p.tileWord[TileIndex(1, 0)] = 0x20;              // neighbour arrow 2 of cell (0, 0)
    TerrainFrame().symbolFrames[5] = 9;
    p.resources[TileIndex(0, 0)] = 48;
    p.resources[TileIndex(1, 1)] = 16;
    p.playerMask[CellIndex(0, 0)] = 0;
    Draw(1, 1, 1);
    std::vector<uint32_t> arrowFrames, symbolFrames;
    Quads(scene.textures[2], &arrowFrames);
    Quads(scene.textures[3], &symbolFrames);
    std::sort(arrowFrames.begin(), arrowFrames.end());
    // Cell (0, 0): own mask 3, neighbour mask 2; cell (1, 0): own mask 2.
    EXPECT_EQ(arrowFrames, (std::vector<uint32_t>{2, 2, 3}));
    EXPECT_EQ(symbolFrames, (std::vector<uint32_t>{9}));
    const auto resources = Quads(scene.textures[4]);
    ASSERT_EQ(resources.size(), 2u);
    // Amount 48 spans exactly the cell; 16 shows the texture at half the cell's width, centred.
    EXPECT_FLOAT_EQ(resources[0][0].u, 0.0f);
    EXPECT_FLOAT_EQ(resources[0][3].u, 1.0f);
    EXPECT_FLOAT_EQ(resources[1][0].u, -0.5f);
    EXPECT_FLOAT_EQ(resources[1][3].u, 1.5f);
    EXPECT_EQ(resources[0][0].diffuse, 0xFFFFFFFFu);

    // The player's own cells show no resources; without the overlays only ground is added.
    p.playerMask[CellIndex(0, 0)] = 1;
    scene.SetWindow(0, 0, 2, 2);
    Draw(0, 0, 1);
    EXPECT_TRUE(Quads(scene.textures[4]).empty());
    EXPECT_TRUE(Quads(scene.textures[0]).empty());
}

TEST_F(TerrainDrawingTest, WaterHighlightsStayGreyBytesWhateverTheLightLength)
{
    // The renderer's default light direction is (.., .., 1.7), longer than 1: seen from straight
    // above, the mirrored light term passes 1 and its power must still give at most 255.
    STerrainScene scene(20, 20, 2, 20.0f, 3000);
    scene.MakeTerrainTextures();
    SSceneLight& light = RenderState().sceneLight;
    light.direction[0] = 0;
    light.direction[1] = 0;
    light.direction[2] = 1.7f;
    CCamera& eye = Cameras().current;
    eye = CCamera{};
    eye.x = 21;
    eye.y = 21;
    eye.groundHeight = 30;
    eye.cosView = 1;
    eye.distance = 10;
    Draw();
    const STerrainFrame& f = TerrainFrame();
    ASSERT_EQ(f.waterHighlights.GetCount(), 9);
    EXPECT_EQ(f.waterHighlights[f.window.Index(21, 21)], 0xFFFFFFu);
    for (int32_t k = 0; k < f.waterHighlights.GetCount(); ++k)
        EXPECT_EQ(f.waterHighlights[k], (f.waterHighlights[k] & 0xFF) * 0x010101u) << k;
    Cameras().current = CCamera{};
}

TEST_F(TerrainDrawingTest, DrawingLeavesTheProcessGeneratorAloneAndSeedsItsOwn)
{
    STerrainScene scene(3, 5, 4, 20.0f);
    scene.MakeTerrainTextures();
    std::srand(77);
    const int expected = std::rand();
    std::srand(77);
    Draw();
    EXPECT_EQ(std::rand(), expected);
    EXPECT_EQ(RenderRandom().State(), uint32_t(3 * 7 * 5 * 9));
}

// Colour bytes round halves up like the C library's lround, also one float step either side of
// every half and every whole byte, where adding 0.5 and truncating goes wrong.
TEST(TerrainColourBytes, RoundLikeTheLibraryOnGeneratedFloats)
{
    auto expected = [](float v) -> uint32_t {
        if (!(v > 0.0f))
            return 0;
        return v >= 255.0f ? 255u : static_cast<uint32_t>(std::lround(v));
    };
    std::vector<float> values = {
        0.0f, -0.0f, -1.0f, 255.0f, 1e30f, -1e30f, std::nanf(""), 1e-40f, std::numeric_limits<float>::infinity()};
    for (int n = 0; n <= 256; ++n)
        for (float base : {float(n), float(n) + 0.5f}) {
            float below = base, above = base;
            for (int step = 0; step < 4; ++step) {
                values.push_back(below);
                values.push_back(above);
                below = std::nextafter(below, -1000.0f);
                above = std::nextafter(above, 1000.0f);
            }
        }
    std::mt19937 generator(5);
    std::uniform_real_distribution<float> spread(-2.0f, 258.0f);
    for (int i = 0; i < 100000; ++i)
        values.push_back(spread(generator));
    for (float v : values)
        ASSERT_EQ(RoundedByte(v), expected(v)) << std::hexfloat << v;
}

} // namespace
} // namespace rendertest
