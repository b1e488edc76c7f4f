// The Direct3D decal slots on the recording device: clipping to the drawn cells, chains of 16
// quads, the immediate path without a texture, the three texture mappings and colourings, and
// refused arguments.

#include "direct3d_fixture.h"
#include "render/direct3d/direct3d_terrain.h"
#include "terrain_scene.h"

#include <gtest/gtest.h>

namespace rendertest {
namespace {

class TerrainDecalTest : public Direct3DFixture {
protected:
    void SetUp() override
    {
        Direct3DFixture::SetUp();
        ASSERT_NE(Open(), nullptr);
        TerrainBatches().Clear();
        TerrainBatches().makeStorage = &MakeDirect3DTerrainBlock;
        scene = std::make_unique<STerrainScene>(10, 10, 8, 20.0f);
        scene->MakeTerrainTextures();
        decal = scene->MakeTexture(1, 0xFFFFFFFF);
        TerrainBatches().SlotCount = 0;
        RendererTable().DrawTerrain(1, 0, 0, 0);
    }
    void TearDown() override
    {
        scene.reset();
        TerrainBatches().Clear();
        TerrainFrame().window.SetNone();
        Direct3DFixture::TearDown();
    }
    // The corners of a chain's quads as the device draws them.
    std::vector<d3d8::SRecordedVertex> DrawChain(int32_t chain)
    {
        RendererTable().DrawTerrainBatches(eTerrainPassFinish);
        device->draws.clear();
        RendererTable().DrawTerrainBatches(chain);
        std::vector<d3d8::SRecordedVertex> corners;
        for (const auto& d : device->draws)
            corners.insert(corners.end(), d.corners.begin(), d.corners.end());
        return corners;
    }
    // The slots of a chain, newest first.
    std::vector<int32_t> Chain(int32_t head)
    {
        std::vector<int32_t> slots;
        for (int32_t s = head; s >= 0; s = TerrainBatches().slots[s].next)
            slots.push_back(s);
        return slots;
    }
    std::unique_ptr<STerrainScene> scene;
    CTexture* decal = nullptr;
};

TEST_F(TerrainDecalTest, ARectangleIsClippedToTheDrawnCellsAndSpreadOverSlotsOfSixteen)
{
    SRendererTable& t = RendererTable();
    // x from 8 to 14 clipped to 10..14, y from 16 to 30 clipped to 16..18: 4 x 2 cells.
    const int32_t small = t.DrawTerrainDecal(decal, 3, 8, 16, 14, 30, 12, 17, 0, 0, 0, 2, 2);
    ASSERT_GE(small, 0);
    EXPECT_EQ(Chain(small).size(), 1u);
    EXPECT_EQ(TerrainBatches().slots[small].quadCount, 8);
    EXPECT_EQ(TerrainBatches().slots[small].frame, 3u);
    // 6 x 6 cells: 36 quads in slots of 16, 16 and 4, the newest first.
    const int32_t large = t.DrawTerrainDecal(decal, 0, 11, 11, 17, 17, 14, 14, 0, 0, 0, 2, 2);
    const std::vector<int32_t> slots = Chain(large);
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(TerrainBatches().slots[slots[0]].quadCount, 4);
    EXPECT_EQ(TerrainBatches().slots[slots[2]].quadCount, 16);
    EXPECT_EQ(DrawChain(large).size(), 36u * 6);
    // Texture wrap is back on.
    EXPECT_EQ(device->stageStates[0][d3d8::kTssAddressU], d3d8::kAddressWrap);
    // Outside the window, or of no extent: nothing, -1.
    EXPECT_EQ(t.DrawTerrainDecal(decal, 0, 30, 30, 40, 40, 35, 35, 0, 0, 0, 2, 2), -1);
    EXPECT_EQ(t.DrawTerrainDecal(decal, 0, 11, 11, 13, 13, 12, 12, 0, 0, 0, 0, 2), -1);
    EXPECT_EQ(t.DrawTerrainDecalColor(decal, 0, 11, 11, 13, 13, 12, 12, 0, 1, 1, 1, 3, nullptr, 0), -1);
}

TEST_F(TerrainDecalTest, WithoutATextureEveryCellIsDrawnAtOnce)
{
    device->draws.clear();
    RenderState().trianglesDrawn = 0;
    EXPECT_EQ(RendererTable().DrawTerrainDecal(nullptr, 0, 11, 11, 13, 14, 12, 12, 0, 0, 0, 2, 2), -1);
    EXPECT_EQ(device->draws.size(), 6u);
    EXPECT_EQ(RenderState().trianglesDrawn, 12);
    EXPECT_EQ(device->draws[0].kind, d3d8::SDrawCall::kIndexedUserPointer);
}

TEST_F(TerrainDecalTest, AQuarterTurnMapsTheTextureAsEachSlotRotatesAndScales)
{
    // Direction 64 with extents 4: plain u = dy / 4, v = -dx / 4 (S = 1); colour and packed
    // u = 1 - dy / 4, v = -dx / 4 around the reference point (12, 12).
    SRendererTable& t = RendererTable();
    const SColor4 colour{10, 20, 30, 128};
    const int32_t plain = t.DrawTerrainDecal(decal, 0, 13, 14, 14, 15, 12, 12, 64, 1, 1, 5, 5);
    const int32_t coloured = t.DrawTerrainDecalColor(decal, 0, 13, 14, 14, 15, 12, 12, 64, 1, 1, 5, 5, &colour, 0);
    const int32_t packed = t.DrawTerrainDecalPacked(decal, 0, 13, 14, 14, 15, 12, 12, 64 + 256, 1, 1, 5, 5, 200, 1);
    ASSERT_GE(packed, 0);
    RendererTable().DrawTerrainBatches(eTerrainPassFinish);
    // Corner (13, 14) of each: dx = 1, dy = 2. Read the quads back from their slots' first draw.
    auto corner = [&](int32_t chain) {
        device->draws.clear();
        RendererTable().DrawTerrainBatches(chain);
        return device->draws.front().corners.front();
    };
    const auto p = corner(plain);
    EXPECT_NEAR(p.u, 2.0f / 4, 1e-5);
    EXPECT_NEAR(p.v, -1.0f / 4, 1e-5);
    EXPECT_EQ(p.diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(p.specular, 0xFF000000u); // the corner's fog, 255
    const auto c = corner(coloured);
    EXPECT_NEAR(c.u, 1.0f - 2.0f / 4, 1e-5);
    EXPECT_NEAR(c.v, -1.0f / 4, 1e-5);
    EXPECT_EQ(c.diffuse, 0x800A141Eu);
    EXPECT_EQ(c.specular, 0xFF000000u); // no fog
    // The packed slot: the direction is taken modulo 256, the ground colour with the alpha.
    const auto k = corner(packed);
    EXPECT_NEAR(k.u, 1.0f - 2.0f / 4, 1e-5);
    EXPECT_EQ(k.diffuse, 0xC8808080u);
}

TEST_F(TerrainDecalTest, CornersUnderWaterLieOnTheSurface)
{
    scene.reset();
    TerrainBatches().Clear();
    TerrainBatches().makeStorage = &MakeDirect3DTerrainBlock;
    scene = std::make_unique<STerrainScene>(10, 10, 4, 20.0f, 3000);
    scene->MakeTerrainTextures();
    decal = scene->MakeTexture(1, 0xFFFFFFFF);
    TerrainBatches().SlotCount = 0;
    RendererTable().DrawTerrain(1, 0, 0, 0);
    const int32_t chain = RendererTable().DrawTerrainDecal(decal, 0, 11, 11, 12, 12, 11, 11, 0, 0, 0, 1, 1);
    const auto corners = DrawChain(chain);
    ASSERT_EQ(corners.size(), 6u);
    const float w = 0.5f - 0.01f * (3000 / 256.0f);
    EXPECT_FLOAT_EQ(corners[0].z, w);
    EXPECT_FLOAT_EQ(corners[0].y, 0.5f / w * (20.0f - 5.0f * 3000 / 256.0f));
}

} // namespace
} // namespace rendertest
