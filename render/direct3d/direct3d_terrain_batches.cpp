// The Direct3D storage of the terrain batch store and DrawTerrainBatches.

#include "render/direct3d/direct3d_renderer.h"
#include "render/direct3d/direct3d_terrain.h"
#include "render/graphics_settings.h"
#include "render/render_state.h"
#include "render/terrain_batch_passes.h"
#include "render/terrain_window.h"
#include "render/textures/texture.h"

using namespace d3d8;

namespace {

// Holds terrain blocks in pairs of dynamic device buffers and draws them slot by slot.
// MakeDirect3DTerrainBlock creates a pair; Lock maps both buffers for writing and Unlock gives
// them back before drawing. Direct3DDrawTerrainBatches either has the store unlock its blocks or
// walks a list and hands the slots to DrawSlot. Device results land in the renderer's single
// lastResult, so a later call overwrites an earlier one's.
class CD3DTerrainBlock final : public ITerrainBlockStorage {
public:
    CD3DTerrainBlock(std::unique_ptr<IBuffer> vertices, std::unique_ptr<IBuffer> indices)
        : m_vertices(std::move(vertices)), m_indices(std::move(indices))
    {
    }

    bool Lock(SD3DVertex** vertices, uint16_t** indices) override
    {
        CDirect3DRenderer& r = Direct3D();
        uint8_t* v = nullptr;
        uint8_t* i = nullptr;
        // Discard gives up the buffer's old contents, so whoever fills the block must write again
        // each quad it wants drawn.
        if ((r.lastResult = m_vertices->Lock(0, 0, &v, kLockDiscard)) != kOk || v == nullptr)
            return false;
        if ((r.lastResult = m_indices->Lock(0, 0, &i, kLockDiscard)) != kOk || i == nullptr) {
            // Both buffers end up locked or neither does: after a false return there is nothing to
            // unlock, and the caller's pointers are unchanged.
            m_vertices->Unlock();
            return false;
        }
        *vertices = reinterpret_cast<SD3DVertex*>(v);
        *indices = reinterpret_cast<uint16_t*>(i);
        return true;
    }
    void Unlock() override
    {
        Direct3D().lastResult = m_vertices->Unlock();
        Direct3D().lastResult = m_indices->Unlock();
    }

    IBuffer* VertexBuffer() const { return m_vertices.get(); }
    IBuffer* IndexBuffer() const { return m_indices.get(); }

private:
    std::unique_ptr<IBuffer> m_vertices;
    std::unique_ptr<IBuffer> m_indices;
};

// Draws one slot; the block's buffers are set as stream and indices when the block differs from
// the one set last in this call.
void DrawSlot(const STerrainBatches& store, int32_t s, int32_t& lastBlock)
{
    if (!store.IsSlotDrawable(s))
        return;
    IDevice* device = Direct3D().Device();
    const int32_t b = s / kTerrainSlotsPerBlock;
    // The cast is unchecked, so the store's blocks must have been made by MakeDirect3DTerrainBlock
    // when this renderer draws them.
    const auto* block = static_cast<const CD3DTerrainBlock*>(store.blocks[b].storage.get());
    if (b != lastBlock) {
        device->SetStreamSource(0, block->VertexBuffer(), sizeof(SD3DVertex));
        device->SetIndices(block->IndexBuffer(), 0);
        lastBlock = b;
    }
    const uint32_t q = static_cast<uint32_t>(store.slots[s].quadCount);
    const uint32_t first = static_cast<uint32_t>(s % kTerrainSlotsPerBlock);
    // A slot has a fixed place of 64 vertices and 96 indices, room for 16 quads. For the block's
    // third slot (first = 2) with 5 quads, the call covers 20 vertices from 128 and reads indices
    // from 192 for 10 triangles. The base vertex is 0, so the indices count from the start of the
    // block, not of the slot.
    Direct3D().lastResult = device->DrawIndexedPrimitive(kTriangleList, first * 64, 4 * q, first * 96, 2 * q);
    SRenderState& rs = RenderState();
    rs.trianglesSubmitted += static_cast<int32_t>(2 * q);
    rs.trianglesDrawn += static_cast<int32_t>(2 * q);
}

} // namespace

std::unique_ptr<ITerrainBlockStorage> MakeDirect3DTerrainBlock()
{
    CDirect3DRenderer& r = Direct3D();
    IDevice* device = r.Device();
    if (device == nullptr)
        return nullptr;
    std::unique_ptr<IBuffer> vertices, indices;
    r.lastResult =
        device->CreateVertexBuffer(kTerrainBlockVertices * sizeof(SD3DVertex), kUsageDynamic | kUsageWriteOnly,
                                   kFvfScreenVertex, kPoolDefault, &vertices);
    if (r.lastResult != kOk || !vertices)
        return nullptr;
    r.lastResult = device->CreateIndexBuffer(kTerrainBlockIndices * 2, kUsageDynamic | kUsageWriteOnly, kFmtIndex16,
                                             kPoolDefault, &indices);
    // On this return the vertex buffer already made is released by its unique_ptr.
    if (r.lastResult != kOk || !indices)
        return nullptr;
    return std::make_unique<CD3DTerrainBlock>(std::move(vertices), std::move(indices));
}

void Direct3DDrawTerrainBatches(int32_t list)
{
    STerrainBatches& store = TerrainBatches();
    if (Direct3D().Device() == nullptr)
        return;
    if (list == eTerrainPassFinish) {
        store.UnlockBlocks();
        return;
    }
    // No block has index -1, so the first slot drawn in a call sets the buffers, whatever other
    // drawing left on the device.
    int32_t lastBlock = -1;
    DrawTerrainBatchList(
        store, list, [&](int32_t s) { DrawSlot(store, s, lastBlock); }, [](int on) { Direct3D().SetTextureWrap(on); });
}
