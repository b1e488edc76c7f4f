// The Glide terrain slots: DrawTerrain and the decal slots fill the terrain batch store through
// the shared terrain work (render/direct3d/direct3d_terrain.h) into plain memory blocks;
// DrawTerrainBatches turns a slot's quads into Glide records (device depth from the depth
// range, the fog coordinate from the fog value in the specular alpha byte) and draws them with
// one grDrawVertexArray through the block's vertex pointers. A slot is converted again only when
// its block was refilled or it gained quads since. Also ReserveVertices, SetDepthRange,
// HasVertexFog and SetGamma.

#include "render/glide/glide_renderer.h"

#include "render/direct3d/direct3d_terrain.h"
#include "render/graphics_settings.h"
#include "render/render_state.h"
#include "render/terrain_batch_passes.h"
#include "render/terrain_batches.h"
#include "render/terrain_window.h"
#include "render/textures/texture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

namespace {

template <bool kFog>
using TVertex = std::conditional_t<kFog, SGlideFogVertex, SGlideVertex>;

// A block of the store in plain memory: the screen vertices and indices the store writes, and
// the Glide records and vertex pointers drawn from them.
class CGlideTerrainBlock final : public ITerrainBlockStorage {
public:
    CGlideTerrainBlock()
        : m_vertices(kTerrainBlockVertices), m_indices(kTerrainBlockIndices), m_pointers(kTerrainBlockIndices, nullptr)
    {
        m_converted.fill(SConverted{});
    }

    bool Lock(SD3DVertex** vertices, uint16_t** indices) override
    {
        ++m_fill;
        *vertices = m_vertices.data();
        *indices = m_indices.data();
        return true;
    }
    void Unlock() override {}

    // The vertex pointers of a slot's quads, converted when the slot changed.
    template <bool kFog>
    const void* const* SlotPointers(int32_t slotInBlock, int32_t quads)
    {
        auto& records = Records<kFog>();
        if (records.empty())
            records.resize(kTerrainBlockVertices);
        SConverted& c = m_converted[static_cast<size_t>(slotInBlock)];
        const int32_t firstQuad = slotInBlock * kTerrainQuadsPerSlot;
        if (c.fill != m_fill || c.quads != quads || c.fog != kFog) {
            const SGlideState& glide = Glide();
            for (int32_t v = firstQuad * 4; v < (firstQuad + quads) * 4; ++v) {
                const SD3DVertex& in = m_vertices[static_cast<size_t>(v)];
                TVertex<kFog>& out = records[static_cast<size_t>(v)];
                out.x = in.x;
                out.y = in.y;
                out.argb = in.diffuse;
                // The store's depth is the depth range's 0..1 depth: 49152 - 32768 x depth is
                // offset + w x scale of the Glide mapping for every range.
                out.z = 49152.0f - 32768.0f * in.z;
                out.w = 1.0f;
                out.s = in.u;
                out.t = in.v;
                if constexpr (kFog)
                    out.fog = glide.fogCoordinateTable[in.specular >> 24];
            }
            for (int32_t i = firstQuad * 6; i < (firstQuad + quads) * 6; ++i)
                m_pointers[static_cast<size_t>(i)] = &records[m_indices[static_cast<size_t>(i)]];
            c = SConverted{m_fill, quads, kFog};
        }
        return &m_pointers[static_cast<size_t>(firstQuad) * 6];
    }

private:
    struct SConverted {
        uint32_t fill = 0;
        int32_t quads = -1;
        bool fog = false;
    };
    template <bool kFog>
    std::vector<TVertex<kFog>>& Records()
    {
        if constexpr (kFog)
            return m_fogRecords;
        else
            return m_records;
    }

    std::vector<SD3DVertex> m_vertices;
    std::vector<uint16_t> m_indices;
    std::vector<SGlideVertex> m_records;
    std::vector<SGlideFogVertex> m_fogRecords;
    std::vector<const void*> m_pointers;
    std::array<SConverted, kTerrainSlotsPerBlock> m_converted;
    uint32_t m_fill = 0;
};

std::unique_ptr<ITerrainBlockStorage> MakeGlideTerrainBlock() { return std::make_unique<CGlideTerrainBlock>(); }

template <bool kFog>
void DrawSlot(STerrainBatches& store, int32_t s)
{
    if (!store.IsSlotDrawable(s))
        return;
    auto* block = static_cast<CGlideTerrainBlock*>(store.blocks[s / kTerrainSlotsPerBlock].storage.get());
    const int32_t quads = store.slots[s].quadCount;
    const void* const* pointers = block->SlotPointers<kFog>(s % kTerrainSlotsPerBlock, quads);
    GlideEntryPoints().grDrawVertexArray(glide::kTriangles, static_cast<uint32_t>(6 * quads), pointers);
    SRenderState& rs = RenderState();
    rs.trianglesSubmitted += 2 * quads;
    rs.trianglesDrawn += 2 * quads;
}

template <bool kFog>
void DrawTerrainBatches(int32_t list)
{
    STerrainBatches& store = TerrainBatches();
    if (!Glide().open || store.makeStorage != &MakeGlideTerrainBlock)
        return;
    DrawTerrainBatchList(
        store, list, [&](int32_t s) { DrawSlot<kFog>(store, s); }, [](int on) { GlideSetTextureWrap(on); });
}

void DrawTerrain(int32_t drawGround, int32_t showArrows, int32_t, int32_t showResources)
{
    if (!Glide().open)
        return;
    TerrainBatches().makeStorage = &MakeGlideTerrainBlock;
    BatchVisibleTerrain(drawGround, showArrows, showResources);
}

// A decal cell without a texture, drawn at once in two triangles by the cell's diagonal.
template <bool kFog>
void DrawDecalCell(const SD3DVertex q[4], bool diagonal)
{
    TVertex<kFog> v[4];
    for (int c = 0; c < 4; ++c) {
        v[c].x = q[c].x;
        v[c].y = q[c].y;
        v[c].argb = q[c].diffuse;
        v[c].z = 49152.0f - 32768.0f * q[c].z;
        v[c].w = 1.0f;
        v[c].s = q[c].u;
        v[c].t = q[c].v;
        if constexpr (kFog)
            v[c].fog = Glide().fogCoordinateTable[q[c].specular >> 24];
    }
    // Corners (x, y), (x, y+1), (x+1, y), (x+1, y+1).
    const SGlideEntryPoints& g = GlideEntryPoints();
    if (!diagonal) {
        g.grDrawTriangle(&v[0], &v[3], &v[2]);
        g.grDrawTriangle(&v[1], &v[3], &v[0]);
    } else {
        g.grDrawTriangle(&v[0], &v[1], &v[2]);
        g.grDrawTriangle(&v[1], &v[3], &v[2]);
    }
}

template <bool kFog>
int32_t Decal(int32_t kind, CTexture* texture, uint32_t frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2, float cx,
              float cy, int32_t direction, float e1, float e2, float e3, float e4, uint32_t colour, bool fog)
{
    if (!Glide().open)
        return -1;
    TerrainBatches().makeStorage = &MakeGlideTerrainBlock;
    // The variant without fog coordinates ignores the fog flag.
    return BatchTerrainDecal(kind, texture, frame, x1, y1, x2, y2, cx, cy, direction, e1, e2, e3, e4, colour,
                             kFog ? fog : true, &DrawDecalCell<kFog>);
}

inline uint32_t RoundedComponent(float v)
{
    const float r = std::nearbyint(v);
    return r <= 0.0f ? 0u : (r >= 255.0f ? 255u : static_cast<uint32_t>(r));
}

template <bool kFog>
int32_t DrawTerrainDecal(CTexture* texture, uint32_t frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2, float cx,
                         float cy, int32_t direction, float e1, float e2, float e3, float e4)
{
    return Decal<kFog>(0, texture, frame, x1, y1, x2, y2, cx, cy, direction, e1, e2, e3, e4, 0, true);
}

template <bool kFog>
int32_t DrawTerrainDecalColor(CTexture* texture, uint32_t frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              float cx, float cy, int32_t direction, float e1, float e2, float e3, float e4,
                              const SColor4* colour, int32_t fog)
{
    uint32_t packed = 0xFFFFFFFFu;
    if (colour != nullptr)
        packed = RoundedComponent(colour->alpha) << 24 | RoundedComponent(colour->red) << 16 |
                 RoundedComponent(colour->green) << 8 | RoundedComponent(colour->blue);
    return Decal<kFog>(1, texture, frame, x1, y1, x2, y2, cx, cy, direction, e1, e2, e3, e4, packed, fog != 0);
}

template <bool kFog>
int32_t DrawTerrainDecalPacked(CTexture* texture, uint32_t frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               float cx, float cy, int32_t direction, float e1, float e2, float e3, float e4,
                               float alpha, int32_t fog)
{
    return Decal<kFog>(2, texture, frame, x1, y1, x2, y2, cx, cy, direction, e1, e2, e3, e4, RoundedComponent(alpha),
                       fog != 0);
}

// Sizes a buffer by the growth rule of the renderer's arrays: exact at first, then by the grow
// step (an eighth of the count, 4 to 1024) at least; new records zeroed; 0 frees it.
template <class T>
void SizeArray(std::vector<T>& array, int32_t count)
{
    if (count < 0)
        return;
    if (count == 0) {
        std::vector<T>().swap(array);
        return;
    }
    const size_t n = static_cast<size_t>(count);
    if (n > array.capacity() && !array.empty()) {
        const size_t step = std::clamp<size_t>(array.size() / 8, 4, 1024);
        array.reserve(std::max(n, array.capacity() + step));
    }
    array.resize(n, T{});
}

template <bool kFog>
void ReserveVertices(int32_t vertexCount, int32_t queueVertexCount)
{
    if constexpr (kFog) {
        SizeArray(GlideFogVertices(), vertexCount);
        SizeArray(GlideFogQueueVertices(), queueVertexCount);
    } else {
        SizeArray(GlideVertices(), vertexCount);
        SizeArray(GlideQueueVertices(), queueVertexCount);
    }
}

void SetDepthRange(float nearDepth, float farDepth)
{
    SRenderState& rs = RenderState();
    rs.depthNear = nearDepth;
    rs.depthFar = farDepth;
    Glide().depthOffset = (1.0f - nearDepth) * 32768.0f + 16384.0f;
    Glide().depthScale = (farDepth - nearDepth) * -32768.0f;
}

int32_t HasVertexFog() { return Glide().fogCoordinates; }

void SetGamma(float red, float green, float blue)
{
    if (Glide().open)
        GlideEntryPoints().guGammaCorrectionRGB(red, green, blue);
}

template <bool kFog>
void Fill(SRendererTable& t)
{
    t.DrawTerrainBatches = &DrawTerrainBatches<kFog>;
    t.ReserveVertices = &ReserveVertices<kFog>;
    t.DrawTerrainDecal = &DrawTerrainDecal<kFog>;
    t.DrawTerrainDecalColor = &DrawTerrainDecalColor<kFog>;
    t.DrawTerrainDecalPacked = &DrawTerrainDecalPacked<kFog>;
}

} // namespace

void ReleaseGlideTerrainStorage()
{
    STerrainBatches& store = TerrainBatches();
    if (store.makeStorage != &MakeGlideTerrainBlock)
        return;
    store.ReleaseStorage();
    store.makeStorage = nullptr;
}

void FillGlideTerrainSlots(SRendererTable& table, bool fog)
{
    if (fog)
        Fill<true>(table);
    else
        Fill<false>(table);
    table.DrawTerrain = &DrawTerrain;
    table.SetDepthRange = &SetDepthRange;
    table.HasVertexFog = &HasVertexFog;
    table.SetGamma = &SetGamma;
    TerrainBatches().ReleaseStorage();
    TerrainBatches().makeStorage = &MakeGlideTerrainBlock;
}
