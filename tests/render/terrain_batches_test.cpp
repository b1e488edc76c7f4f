// The terrain batch store on memory storage (slots, chains, blocks, failed storage) and the
// Direct3D passes on the recording device.

#include "direct3d_fixture.h"
#include "render/direct3d/direct3d_terrain.h"
#include "render/terrain_batches.h"
#include "render/terrain_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace rendertest {
namespace {

// Storage in memory that counts its locks and can refuse them.
struct SMemoryBlock final : ITerrainBlockStorage {
    static inline int made = 0, locks = 0, unlocks = 0;
    static inline bool failLock = false;
    std::vector<SD3DVertex> vertices = std::vector<SD3DVertex>(kTerrainBlockVertices);
    std::vector<uint16_t> indices = std::vector<uint16_t>(kTerrainBlockIndices);
    bool Lock(SD3DVertex** v, uint16_t** i) override
    {
        ++locks;
        if (failLock)
            return false;
        *v = vertices.data();
        *i = indices.data();
        return true;
    }
    void Unlock() override { ++unlocks; }
    static std::unique_ptr<ITerrainBlockStorage> Make()
    {
        ++made;
        return std::make_unique<SMemoryBlock>();
    }
};

// A quad whose corners carry the quad's number in u.
void Quad(SD3DVertex out[4], float number)
{
    for (int c = 0; c < 4; ++c)
        out[c] = SD3DVertex{float(c), float(c), 0.5f, 1.0f, 0xFFFFFFFF, 0xFF000000, number, float(c)};
}

class TerrainBatchStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SMemoryBlock::made = SMemoryBlock::locks = SMemoryBlock::unlocks = 0;
        SMemoryBlock::failLock = false;
        store.makeStorage = &SMemoryBlock::Make;
    }
    SMemoryBlock& Block(int b) { return *static_cast<SMemoryBlock*>(store.blocks[b].storage.get()); }
    STerrainBatches store;
};

TEST_F(TerrainBatchStoreTest, KeysFillSlotsOfSixteenQuadsChainedNewestFirst)
{
    int32_t keyA = -1, keyB = -1;
    SD3DVertex q[4];
    for (int n = 0; n < 33; ++n) {
        Quad(q, float(n));
        store.AddTerrainQuad(keyA, nullptr, 7, q, false);
        if (n == 0)
            store.AddTerrainQuad(keyB, nullptr, 9, q, true);
    }
    // A: slots 0, 2, 3 (16, 16, 1 quads); B: slot 1.
    ASSERT_EQ(store.SlotCount, 4);
    EXPECT_EQ(keyA, 3);
    EXPECT_EQ(keyB, 1);
    EXPECT_EQ(store.slots[3].next, 2);
    EXPECT_EQ(store.slots[2].next, 0);
    EXPECT_EQ(store.slots[0].next, -1);
    EXPECT_EQ(store.slots[1].next, -1);
    EXPECT_EQ(store.slots[0].quadCount, 16);
    EXPECT_EQ(store.slots[3].quadCount, 1);
    EXPECT_EQ(store.slots[1].frame, 9u);

    // Quad 16 of A is the first quad of slot 2: vertices from 2 x 64, indices from 2 x 96.
    SMemoryBlock& block = Block(0);
    EXPECT_EQ(block.vertices[2 * 64].u, 16.0f);
    EXPECT_EQ(block.vertices[2 * 64 + 3].v, 3.0f);
    const uint16_t b = 2 * 64;
    EXPECT_EQ(std::vector<uint16_t>(block.indices.begin() + 2 * 96, block.indices.begin() + 2 * 96 + 6),
              (std::vector<uint16_t>{b, uint16_t(b + 2), uint16_t(b + 3), uint16_t(b + 1), b, uint16_t(b + 3)}));
    // B's quad has its diagonal flag set.
    EXPECT_EQ(std::vector<uint16_t>(block.indices.begin() + 96, block.indices.begin() + 96 + 6),
              (std::vector<uint16_t>{64, 66, 65, 65, 66, 67}));
}

TEST_F(TerrainBatchStoreTest, BlocksAreMadeOnFirstUseLockedOncePerFrameAndUnlockedByTheFinish)
{
    SD3DVertex q[4];
    Quad(q, 0);
    // 257 keys of one quad each: the 257th slot opens block 1.
    std::vector<int32_t> keys(257, -1);
    for (int32_t& key : keys)
        store.AddTerrainQuad(key, nullptr, 0, q, false);
    EXPECT_EQ(store.SlotCount, 257);
    EXPECT_EQ(keys[256], 256);
    // One block beyond the one in use, whose storage is made only when its first slot opens.
    EXPECT_EQ(store.blocks.size(), 3u);
    EXPECT_EQ(SMemoryBlock::made, 2);
    EXPECT_EQ(SMemoryBlock::locks, 2);
    EXPECT_FALSE(store.blocks[2].storage);
    store.UnlockBlocks();
    EXPECT_EQ(SMemoryBlock::unlocks, 2);

    // The next frame reuses the storage; a frame with no slots unlocks nothing.
    store.SlotCount = 0;
    store.UnlockBlocks();
    EXPECT_EQ(SMemoryBlock::unlocks, 2);
    int32_t key = -1;
    store.AddTerrainQuad(key, nullptr, 0, q, false);
    EXPECT_EQ(SMemoryBlock::made, 2);
    EXPECT_EQ(SMemoryBlock::locks, 3);
}

TEST_F(TerrainBatchStoreTest, ABlockThatCannotBeLockedIsSkippedForTheFrame)
{
    SD3DVertex q[4];
    Quad(q, 0);
    SMemoryBlock::failLock = true;
    int32_t key = -1;
    store.AddTerrainQuad(key, nullptr, 0, q, false);
    store.AddTerrainQuad(key, nullptr, 0, q, false);
    EXPECT_EQ(store.slots[0].quadCount, 2);
    EXPECT_FALSE(store.IsSlotDrawable(0));
    store.UnlockBlocks();
    EXPECT_EQ(SMemoryBlock::unlocks, 0);

    // Without any storage at all nothing is stored either, and nothing crashes.
    STerrainBatches bare;
    int32_t other = -1;
    bare.AddTerrainQuad(other, nullptr, 0, q, false);
    EXPECT_FALSE(bare.IsSlotDrawable(0));

    // The next frame locks again.
    SMemoryBlock::failLock = false;
    store.SlotCount = 0;
    key = -1;
    store.AddTerrainQuad(key, nullptr, 0, q, false);
    EXPECT_TRUE(store.IsSlotDrawable(0));
}

TEST_F(TerrainBatchStoreTest, SlotsHoldTheirTexturesUntilReusedOrReleased)
{
    CTexture* first = CreateTexture(2, 2, 1, 0);
    CTexture* second = CreateTexture(2, 2, 1, 0);
    SD3DVertex q[4];
    Quad(q, 0);
    int32_t key = -1;
    store.AddTerrainQuad(key, first, 0, q, false);
    EXPECT_EQ(first->GetRefCount(), 2);
    store.SlotCount = 0;
    key = -1;
    store.AddTerrainQuad(key, second, 0, q, false);
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 2);
    store.ReleaseTextures();
    EXPECT_EQ(second->GetRefCount(), 1);
    EXPECT_EQ(store.slots[0].texture, nullptr);
    first->Release();
    second->Release();
}

// The passes on the recording device.
class Direct3DTerrainBatchesTest : public Direct3DFixture {
protected:
    void SetUp() override
    {
        Direct3DFixture::SetUp();
        ASSERT_NE(Open(), nullptr);
        TerrainBatches().Clear();
        TerrainBatches().makeStorage = &MakeDirect3DTerrainBlock;
        ground = CreateTexture(4, 4, 2, 0);
        water = CreateTexture(4, 4, 2, 0);
        resources = CreateTexture(4, 4, 1, 0);
        STerrainTextures& t = TerrainFrame().textures;
        t.terrainSet = ground;
        t.water = water;
        t.resources = resources;
    }
    void TearDown() override
    {
        TerrainFrame().textures = STerrainTextures{};
        TerrainBatches().Clear();
        ground->Release();
        water->Release();
        resources->Release();
        Direct3DFixture::TearDown();
    }
    void Add(int32_t& key, CTexture* texture, uint32_t frame, int quads)
    {
        SD3DVertex q[4];
        for (int n = 0; n < quads; ++n) {
            Quad(q, float(frame));
            TerrainBatches().AddTerrainQuad(key, texture, frame, q, false);
        }
    }
    CTexture* ground = nullptr;
    CTexture* water = nullptr;
    CTexture* resources = nullptr;
};

TEST_F(Direct3DTerrainBatchesTest, PassesDrawTheSlotsOfTheirTextureInSlotOrder)
{
    SRendererTable& t = RendererTable();
    int32_t g0 = -1, g1 = -1, w = -1;
    Add(g0, ground, 0, 20); // slots 0 (16 quads) and 1 (4)
    Add(w, water, 1, 3);    // slot 2
    Add(g1, ground, 1, 2);  // slot 3
    Add(g0, ground, 0, 1);  // slot 1 takes a fifth quad
    ASSERT_EQ(TerrainBatches().SlotCount, 4);
    device->draws.clear();
    t.DrawTerrainBatches(eTerrainPassFinish);
    RenderState().trianglesDrawn = 0;
    t.DrawTerrainBatches(eTerrainPassGround);
    ASSERT_EQ(device->draws.size(), 3u);
    EXPECT_EQ(device->draws[0].primitiveCount, 32u);
    EXPECT_EQ(device->draws[0].startIndex, 0u);
    EXPECT_EQ(device->draws[1].startIndex, 1u * 96);
    EXPECT_EQ(device->draws[1].minIndex, 1u * 64);
    EXPECT_EQ(device->draws[1].primitiveCount, 10u);
    EXPECT_EQ(device->draws[2].startIndex, 3u * 96);
    EXPECT_EQ(device->draws[2].corners[0].u, 1.0f);
    EXPECT_EQ(RenderState().trianglesDrawn, 32 + 10 + 4);

    // A chain head draws its whole chain, newest slot first.
    device->draws.clear();
    t.DrawTerrainBatches(g0);
    ASSERT_EQ(device->draws.size(), 2u);
    EXPECT_EQ(device->draws[0].startIndex, 1u * 96);
    EXPECT_EQ(device->draws[1].startIndex, 0u);

    // A pass whose texture is missing, a code below -6 and a slot past the frame's draw nothing.
    device->draws.clear();
    t.DrawTerrainBatches(eTerrainPassArrows);
    t.DrawTerrainBatches(-7);
    t.DrawTerrainBatches(4);
    EXPECT_TRUE(device->draws.empty());
}

TEST_F(Direct3DTerrainBatchesTest, SlotsInTwoBlocksDrawWithAStreamSwitchAndTheResourcePassClampsTextures)
{
    SRendererTable& t = RendererTable();
    std::vector<int32_t> keys(300, -1);
    for (int32_t& key : keys)
        Add(key, resources, 0, 1);
    t.DrawTerrainBatches(eTerrainPassFinish);
    device->draws.clear();
    t.DrawTerrainBatches(eTerrainPassResources);
    ASSERT_EQ(device->draws.size(), 300u);
    // Slot 256 is the first of block 1: its indices start again at 0 in the block's own buffers.
    EXPECT_EQ(device->draws[256].startIndex, 0u);
    EXPECT_EQ(device->draws[256].minIndex, 0u);
    EXPECT_EQ(device->draws[255].startIndex, 255u * 96);
    // Wrap is on again after the pass.
    EXPECT_EQ(device->stageStates[0][d3d8::kTssAddressU], d3d8::kAddressWrap);
}

TEST_F(Direct3DTerrainBatchesTest, ADeviceResetMakesTheBlocksAgain)
{
    int32_t key = -1;
    Add(key, ground, 0, 1);
    RendererTable().DrawTerrainBatches(eTerrainPassFinish);
    device->cooperativeLevel = d3d8::kDeviceNotReset;
    const SColor4 black{0, 0, 0, 0};
    ASSERT_EQ(RendererTable().BeginFrame(&black, 1), 1);
    EXPECT_FALSE(TerrainBatches().blocks[0].storage);
    TerrainBatches().SlotCount = 0;
    key = -1;
    Add(key, ground, 0, 1);
    RendererTable().DrawTerrainBatches(eTerrainPassFinish);
    device->draws.clear();
    RendererTable().DrawTerrainBatches(eTerrainPassGround);
    EXPECT_EQ(device->draws.size(), 1u);
}

} // namespace
} // namespace rendertest
