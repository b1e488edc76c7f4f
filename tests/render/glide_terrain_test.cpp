// The Glide terrain slots on the recording board: the passes and chains drawn as vertex arrays
// of Glide records (depth mapping, fog coordinates), chains across blocks, passes without their
// texture, the decal slots (immediate cells, chains, the fog flag, a zero extent), and the
// vertex reserve.
#include "glide_fixture.h"
#include "terrain_scene.h"

#include "render/terrain_batches.h"

#include <cmath>

namespace rendertest {
namespace glide_terrain_test {

// Drives the renderer table's terrain slots against a recorded board and checks the vertices that
// arrive there. SetUp opens the renderer, empties the terrain batch store, builds a scene and
// rewinds the slot count. The tests then fill the store through DrawTerrain, the decal slots or
// AddTerrainQuad, and play a pass or a chain back through Draw. The store, the terrain frame and
// the render state are globals, so slot numbers and triangle counts run on within a test unless it
// rewinds them.
class GlideTerrainTest : public GlideFixture {
protected:
    void SetUp() override
    {
        GlideFixture::SetUp();
        // A failure here leaves SetUp with scene still null. The test body is then skipped, but
        // TearDown runs all the same and resets an empty pointer.
        ASSERT_NE(Open(), nullptr);
        TerrainBatches().Clear();
        scene = std::make_unique<STerrainScene>(10, 10, 8, 20.0f);
        scene->MakeTerrainTextures();
        decal = scene->MakeTexture(1, 0xFFFFFFFF);
        TerrainBatches().SlotCount = 0;
    }
    void TearDown() override
    {
        scene.reset();
        TerrainBatches().Clear();
        TerrainFrame().window.SetNone();
        GlideFixture::TearDown();
    }
    void DrawTerrain()
    {
        // Rewinding first leaves the store with the slots of this call alone.
        TerrainBatches().SlotCount = 0;
        RendererTable().DrawTerrain(1, 0, 0, 0);
    }
    // The triangles the board drew for one DrawTerrainBatches call.
    size_t Draw(int32_t list)
    {
        // The records stay in place after the return, and the tests go on to read corners and draw
        // counts from them.
        recording->draws.clear();
        RendererTable().DrawTerrainBatches(list);
        size_t corners = 0;
        for (const auto& d : recording->draws)
            corners += d.corners.size();
        // A quad arrives as two triangles of three corners, so a full slot of 16 quads is 96
        // corners and counts as 32.
        return corners / 3;
    }
    std::unique_ptr<STerrainScene> scene;
    CTexture* decal = nullptr;
};

TEST_F(GlideTerrainTest, TheGroundPassDrawsEveryGroundQuadAsGlideRecords)
{
    STerrainFrame& frame = TerrainFrame();
    // Corners alternate between the top and the bottom of the fog range, so the fog check below
    // meets both ends.
    for (int32_t k = 0; k < frame.window.Count; ++k)
        frame.state[k].fog = (k % 2) ? 255.9f : 0.5f;
    DrawTerrain();
    ASSERT_GT(TerrainBatches().SlotCount, 0);
    const int32_t submitted = RenderState().trianglesSubmitted;
    const size_t triangles = Draw(eTerrainPassGround);
    EXPECT_EQ(triangles, 8u * 8u * 2u) << "every cell of the window is ground";
    EXPECT_EQ(RenderState().trianglesSubmitted - submitted, int32_t(triangles));
    for (const auto& d : recording->draws) {
        ASSERT_FALSE(d.corners.empty());
        EXPECT_LE(d.corners.size(), 96u) << "a slot is one array of at most 16 quads";
        for (const glide::SBoardVertex& v : d.corners) {
            // By the mapping used further down, 49152 - 32768 x depth, depth 0 gives 49152 and
            // depth 1 gives 16384.
            EXPECT_GE(v.z, 16384.0f);
            EXPECT_LE(v.z, 49152.0f);
            // Fog 255.9 gives coordinate 1 (no fog), fog 0.5 entry 0, the far end of the table.
            EXPECT_TRUE(v.fog == 0.0f || v.fog > 0.9f) << v.fog;
        }
    }
    // The screen positions are those the terrain pass left for the corners.
    const glide::SBoardVertex& first = recording->draws[0].corners[0];
    // Nothing here fixes which window corner the first quad starts from, so the search goes on
    // until one agrees in x, y and mapped depth.
    bool found = false;
    for (int32_t k = 0; k < frame.window.Count && !found; ++k)
        found = frame.screen[k].x == first.x && frame.screen[k].y == first.y &&
                std::fabs(49152.0f - 32768.0f * frame.screen[k].depth - first.z) < 0.01f;
    EXPECT_TRUE(found);
}

TEST_F(GlideTerrainTest, TheFinishPassAndUnknownPassesDrawNothingAndAMissingPassTextureNeither)
{
    DrawTerrain();
    // A copy, because RenderState() is the live state and its counters would move along with the
    // draws.
    const SRenderState before = RenderState();
    EXPECT_EQ(Draw(eTerrainPassFinish), 0u);
    EXPECT_EQ(Draw(-7), 0u);
    EXPECT_EQ(RenderState().trianglesDrawn, before.trianglesDrawn);
    TerrainFrame().textures.water = nullptr;
    EXPECT_EQ(Draw(eTerrainPassWater), 0u);
    // The refused passes above leave the stored slots as they were, so the ground can still be
    // drawn.
    EXPECT_GT(Draw(eTerrainPassGround), 0u);
}

TEST_F(GlideTerrainTest, AChainAcrossTwoBlocksDrawsEverySlot)
{
    STerrainBatches& store = TerrainBatches();
    store.SlotCount = 0;
    SD3DVertex quad[4] = {};
    for (SD3DVertex& v : quad)
        v.z = 0.5f;
    // -1 is the empty chain. AddTerrainQuad takes the head by reference and moves it on whenever
    // it starts a slot.
    int32_t filler = -1, chain = -1;
    // The filler occupies slots 0 to 254, which puts the two slots of the tested chain at 255 and
    // 256, on either side of the block boundary.
    for (int i = 0; i < 255 * kTerrainQuadsPerSlot; ++i)
        store.AddTerrainQuad(filler, decal, 0, quad, false);
    for (int i = 0; i < 2 * kTerrainQuadsPerSlot; ++i)
        store.AddTerrainQuad(chain, decal, 0, quad, i % 2 == 0);
    // A new slot becomes the head and points back at the full one, so the chain is entered at 256
    // and goes on to 255.
    ASSERT_EQ(chain, 256);
    ASSERT_EQ(store.slots[256].next, 255);
    EXPECT_EQ(Draw(chain), 2u * 2u * kTerrainQuadsPerSlot);
    EXPECT_EQ(recording->draws.size(), 2u);
    for (const auto& d : recording->draws)
        EXPECT_FLOAT_EQ(d.corners[0].z, 49152.0f - 16384.0f);
}

TEST_F(GlideTerrainTest, DecalsWithoutTextureDrawAtOnceAndOthersChainBySixteen)
{
    DrawTerrain();
    SRendererTable& t = RendererTable();
    recording->draws.clear();
    const int32_t drawn = RenderState().trianglesDrawn;
    // The upper cell bounds are exclusive: 11 to 13 both ways is 2 x 2 = 4 cells, hence 8
    // triangles. -1 says that no chain is left to draw later.
    EXPECT_EQ(t.DrawTerrainDecal(nullptr, 0, 11, 11, 13, 13, 12, 12, 0, -1, -1, 1, 1), -1);
    EXPECT_EQ(recording->draws.size(), 8u) << "two triangles per cell";
    EXPECT_EQ(RenderState().trianglesDrawn, drawn + 8);
    // 17 cells: a second slot whose next is the first.
    const int32_t head = t.DrawTerrainDecal(decal, 0, 10, 10, 17, 13, 12, 12, 0, -1, -1, 1, 1);
    ASSERT_GE(head, 0);
    ASSERT_GE(TerrainBatches().slots[head].next, 0);
    // Cells 10 to 16 by 10 to 12 make 7 x 3 = 21 quads. The first slot takes 16 and the head holds
    // the remaining 5.
    EXPECT_EQ(TerrainBatches().slots[head].quadCount, 21 - 16);
    EXPECT_EQ(Draw(head), 21u * 2u);
    // A decal of no extent covers nothing.
    EXPECT_EQ(t.DrawTerrainDecal(decal, 0, 10, 10, 17, 13, 12, 12, 0, 1, 1, 1, 1), -1);
    // Outside the drawn cells.
    EXPECT_EQ(t.DrawTerrainDecal(decal, 0, 100, 100, 110, 110, 12, 12, 0, -1, -1, 1, 1), -1);
    EXPECT_EQ(Board().state.tmu[0].clampS, glide::kTextureClampWrap) << "texture wrap is on again";
}

TEST_F(GlideTerrainTest, DecalFogFollowsTheFlagInTheFogVariant)
{
    STerrainFrame& frame = TerrainFrame();
    for (int32_t k = 0; k < frame.window.Count; ++k)
        frame.state[k].fog = 0.0f; // full fog everywhere
    DrawTerrain();
    SRendererTable& t = RendererTable();
    // Components run from 0 to 255 on this renderer, so alpha 128 and red 255 become the packed
    // 0x80FF0000 checked at the end.
    const SColor4 colour{255, 0, 0, 128};
    auto fogOf = [&](int32_t head) {
        Draw(head);
        return recording->draws.at(0).corners.at(0).fog;
    };
    const float fogged = fogOf(t.DrawTerrainDecal(decal, 0, 11, 11, 12, 12, 12, 12, 0, -1, -1, 1, 1));
    EXPECT_GT(fogged, 0.9f) << "the plain decal always takes the corner's fog";
    // With the last argument 0 the coloured and packed decals carry fog coordinate 0; with 1 the
    // coloured one gets the same value as the plain decal.
    EXPECT_FLOAT_EQ(fogOf(t.DrawTerrainDecalColor(decal, 0, 11, 11, 12, 12, 12, 12, 0, -1, -1, 1, 1, &colour, 0)),
                    0.0f);
    EXPECT_FLOAT_EQ(fogOf(t.DrawTerrainDecalColor(decal, 0, 11, 11, 12, 12, 12, 12, 0, -1, -1, 1, 1, &colour, 1)),
                    fogged);
    EXPECT_FLOAT_EQ(fogOf(t.DrawTerrainDecalPacked(decal, 0, 11, 11, 12, 12, 12, 12, 0, -1, -1, 1, 1, 64, 0)), 0.0f);
    Draw(t.DrawTerrainDecalColor(decal, 0, 11, 11, 12, 12, 12, 12, 0, -1, -1, 1, 1, &colour, 1));
    EXPECT_EQ(recording->draws.at(0).corners.at(0).argb, 0x80FF0000u);
}

TEST_F(GlideTerrainTest, ReserveVerticesFreesAndGrowsEachHalfByItself)
{
    SRendererTable& t = RendererTable();
    // Freeing both halves first gives the growth a known start, so the capacities below follow
    // from these calls alone.
    t.ReserveVertices(0, 0);
    t.ReserveVertices(8, 30);
    std::vector<SGlideFogVertex>& vertices = GlideFogVertices();
    EXPECT_EQ(vertices.capacity(), 8u);
    // -1 leaves the queue's half alone. The other half grows from 8 by a step of 4, and the
    // resulting 12 holds the 9 asked for.
    t.ReserveVertices(9, -1);
    EXPECT_EQ(vertices.size(), 9u);
    EXPECT_EQ(vertices.capacity(), 12u) << "8 / 8 is raised to the least step, 4";
    EXPECT_EQ(GlideFogQueueVertices().size(), 30u);
    // Zero gives the storage back, which is why capacity and not only size is checked.
    t.ReserveVertices(0, -1);
    EXPECT_EQ(vertices.capacity(), 0u);
    EXPECT_EQ(GlideFogQueueVertices().size(), 30u);
    t.ReserveVertices(-1, 6);
    EXPECT_EQ(vertices.size(), 0u);
    EXPECT_EQ(GlideFogQueueVertices().size(), 6u);
}

} // namespace glide_terrain_test
} // namespace rendertest
