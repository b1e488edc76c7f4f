// The OpenGL terrain slots: DrawTerrain and the decal slots fill the terrain batch store through
// the shared terrain work (render/direct3d/direct3d_terrain.h) into plain memory blocks;
// DrawTerrainBatches turns a slot's quads into OpenGL vertices (colour with its alpha, the fog
// coordinate from the fog value in the specular alpha byte) and draws a pass's slots through
// client arrays, one glDrawElements per run of slots of one image (the ground pass: per frame of
// the terrain set), and a chain's into the draw batch (opengl_draw_batch.cpp). A slot is converted
// again only when its block was refilled or it gained quads since. Colours are
// drawn with all four components: a decal's alpha (tracks that fade, the alpha of the colour and
// packed decals) reaches the picture.

#include "render/opengl/opengl_renderer.h"

#include "render/direct3d/direct3d_terrain.h"
#include "render/graphics_settings.h"
#include "render/render_state.h"
#include "render/terrain_batch_passes.h"
#include "render/terrain_batches.h"
#include "render/terrain_window.h"
#include "render/textures/texture.h"
#include "render/textures/texture_surface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

using namespace opengl;

namespace {

constexpr float kByte = 1.0f / 255.0f;

// The OpenGL vertex of a store vertex: its ARGB colour and fog byte as floats.
SGLVertex Converted(const SD3DVertex& in)
{
    SGLVertex out{};
    out.x = in.x;
    out.y = in.y;
    out.z = in.z;
    out.red = static_cast<float>(in.diffuse >> 16 & 0xFF) * kByte;
    out.green = static_cast<float>(in.diffuse >> 8 & 0xFF) * kByte;
    out.blue = static_cast<float>(in.diffuse & 0xFF) * kByte;
    out.alpha = static_cast<float>(in.diffuse >> 24) * kByte;
    out.fog = static_cast<float>(255 - (in.specular >> 24)) * kByte;
    out.u = in.u;
    out.v = in.v;
    return out;
}

// A block of the store in plain memory: the screen vertices and indices the store writes, and
// the OpenGL vertices drawn from them.
class COpenGLTerrainBlock final : public ITerrainBlockStorage {
public:
    COpenGLTerrainBlock()
        : m_vertices(kTerrainBlockVertices), m_indices(kTerrainBlockIndices), m_records(kTerrainBlockVertices)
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

    // The slot's quads as OpenGL vertices, converted when the slot changed.
    void Convert(int32_t slotInBlock, int32_t quads)
    {
        SConverted& c = m_converted[static_cast<size_t>(slotInBlock)];
        if (c.fill == m_fill && c.quads == quads)
            return;
        const int32_t firstQuad = slotInBlock * kTerrainQuadsPerSlot;
        for (int32_t v = firstQuad * 4; v < (firstQuad + quads) * 4; ++v)
            m_records[static_cast<size_t>(v)] = Converted(m_vertices[static_cast<size_t>(v)]);
        c = SConverted{m_fill, quads};
    }
    const SGLVertex* Records() const { return m_records.data(); }
    const uint16_t* Indices() const { return m_indices.data(); }

private:
    struct SConverted {
        uint32_t fill = 0;
        int32_t quads = -1;
    };
    std::vector<SD3DVertex> m_vertices;
    std::vector<uint16_t> m_indices;
    std::vector<SGLVertex> m_records;
    std::array<SConverted, kTerrainSlotsPerBlock> m_converted;
    uint32_t m_fill = 0;
};

std::unique_ptr<ITerrainBlockStorage> MakeOpenGLTerrainBlock() { return std::make_unique<COpenGLTerrainBlock>(); }

// The draw being gathered within one DrawTerrainBatches call: the block of the slots taken since
// the last draw and their indices, in drawing order. Queued: the draw goes into the draw batch (a
// chain), else it is drawn from the block's arrays.
struct SArrays {
    const COpenGLTerrainBlock* block = nullptr;
    std::vector<uint16_t>& indices;
    bool queued = false;
};

void DrawGathered(SArrays& arrays)
{
    if (arrays.indices.empty())
        return;
    if (arrays.queued)
        QueueOpenGLIndexedTriangles(arrays.block->Records(), arrays.indices.data(), arrays.indices.size());
    else
        GL().glDrawElements(kGlTriangles, static_cast<GLsizei>(arrays.indices.size()), kGlUnsignedShort,
                            arrays.indices.data());
    arrays.indices.clear();
}

// Takes slot s's quads into the draw; a slot of another block draws what was gathered first.
void TakeSlot(STerrainBatches& store, int32_t s, SArrays& arrays)
{
    if (!store.IsSlotDrawable(s))
        return;
    auto* block = static_cast<COpenGLTerrainBlock*>(store.blocks[s / kTerrainSlotsPerBlock].storage.get());
    const int32_t quads = store.slots[s].quadCount;
    const int32_t inBlock = s % kTerrainSlotsPerBlock;
    block->Convert(inBlock, quads);
    if (arrays.block != block) {
        DrawGathered(arrays);
        if (!arrays.queued)
            PointOpenGLArraysAt(block->Records());
        arrays.block = block;
    }
    const uint16_t* first = block->Indices() + static_cast<size_t>(inBlock) * kTerrainQuadsPerSlot * 6;
    arrays.indices.insert(arrays.indices.end(), first, first + 6 * quads);
    SRenderState& rs = RenderState();
    rs.trianglesSubmitted += 2 * quads;
    rs.trianglesDrawn += 2 * quads;
}

// Whether every frame of the texture that the store's slots use is an image without alpha on the
// first unit: binding it either turns blending off or leaves it as it was.
bool BindsOpaque(const CTexture& texture, const STerrainBatches& store)
{
    for (int32_t s = 0; s < store.SlotCount; ++s) {
        const STerrainBatches::SSlot& slot = store.slots[s];
        if (slot.texture != &texture)
            continue;
        const uint32_t index = texture.ImageIndex(slot.frame);
        if (index >= static_cast<uint32_t>(texture.GetImageCount()))
            return false;
        const CTextureSurface* image = texture.GetImage(static_cast<int32_t>(index));
        if (image == nullptr || (image->flags & kImageAlphaMask) != 0 || image->secondUnit != 0)
            return false;
    }
    return true;
}

// The ground pass with its slots taken frame by frame (in the order each frame first comes),
// each frame bound once and drawn in one draw per block. Without blending and with depth test
// and depth writes on, the nearest fragment wins whatever the order, so the picture is the one
// slot order gives; false (nothing drawn) when that does not hold.
bool DrawGroundByFrame(STerrainBatches& store, SArrays& arrays)
{
    const SOpenGLState& state = OpenGL();
    CTexture* texture = TerrainPassTexture(eTerrainPassGround);
    if (texture == nullptr || !state.depthTest || !state.depthWrite || !BindsOpaque(*texture, store))
        return false;
    const int32_t detail = TerrainTextureDetail();
    std::vector<uint32_t>& frames = OpenGL().groundFrames;
    frames.clear();
    for (int32_t s = 0; s < store.SlotCount; ++s) {
        const STerrainBatches::SSlot& slot = store.slots[s];
        if (slot.texture == texture && store.IsSlotDrawable(s) &&
            std::find(frames.begin(), frames.end(), slot.frame) == frames.end())
            frames.push_back(slot.frame);
    }
    // Blending is off once the first frame is bound (a bind that fails leaves it as it was), and
    // the other frames keep it off.
    if (frames.empty())
        return true;
    texture->Bind(frames.front(), detail);
    if (state.blend)
        return false;
    for (uint32_t frame : frames) {
        if (frame != frames.front())
            texture->Bind(frame, detail);
        for (int32_t s = 0; s < store.SlotCount; ++s)
            if (store.slots[s].texture == texture && store.slots[s].frame == frame)
                TakeSlot(store, s, arrays);
        DrawGathered(arrays);
    }
    return true;
}

// A chain's slots share the texture bound before them and go into the draw batch, where the
// chains of one texture that the frame draws one after another (shadows and tracks of many
// objects) join one draw; a pass's slots are drawn in one draw per block and run of slots whose
// frames select one image, the ground pass frame by frame. The driver's cost is mostly per draw,
// and binding the image that is bound already changes nothing (the water pass is a few dozen
// slots whose frames all select one image).
void DrawTerrainBatches(int32_t list)
{
    STerrainBatches& store = TerrainBatches();
    if (!OpenGL().open || store.makeStorage != &MakeOpenGLTerrainBlock)
        return;
    SArrays arrays{nullptr, OpenGL().terrainIndices};
    arrays.indices.clear();
    arrays.queued = list >= 0;
    if (list != eTerrainPassGround || !DrawGroundByFrame(store, arrays)) {
        const CTexture* boundTexture = nullptr;
        uint32_t boundImage = 0;
        auto bindFrame = [&](CTexture& texture, uint32_t frame, int32_t detail) {
            const uint32_t image = texture.ImageIndex(frame);
            if (&texture == boundTexture && image == boundImage)
                return;
            DrawGathered(arrays);
            texture.Bind(frame, detail);
            boundTexture = &texture;
            boundImage = image;
        };
        DrawTerrainBatchList(
            store, list, [&](int32_t s) { TakeSlot(store, s, arrays); },
            [&](int on) {
                DrawGathered(arrays); // the slots taken so far are drawn with the wrap they were taken in
                OpenGLSetTextureWrap(on);
            },
            bindFrame);
        DrawGathered(arrays);
    }
    // The ground covers most of the picture: the software rasteriser draws it while the objects and
    // the interface are made.
    if (list == eTerrainPassGround)
        GL().glFlush();
}

void DrawTerrain(int32_t drawGround, int32_t showArrows, int32_t, int32_t showResources)
{
    if (!OpenGL().open)
        return;
    TerrainBatches().makeStorage = &MakeOpenGLTerrainBlock;
    BatchVisibleTerrain(drawGround, showArrows, showResources);
}

// A decal cell without a texture, drawn at once in two triangles, the indexed path's triangles
// with the opposite winding.
void DrawDecalCell(const SD3DVertex q[4], bool diagonal)
{
    // Corners (x, y), (x, y+1), (x+1, y), (x+1, y+1).
    static constexpr int kPlain[6] = {0, 3, 2, 1, 3, 0};
    static constexpr int kDiagonal[6] = {0, 1, 2, 1, 3, 2};
    const int* order = diagonal ? kDiagonal : kPlain;
    const SOpenGLEntryPoints& g = GL();
    g.glBegin(kGlTriangles);
    for (int i = 0; i < 6; ++i) {
        const SGLVertex v = Converted(q[order[i]]);
        g.glTexCoord2f(v.u, v.v);
        g.glFogCoordfEXT(v.fog);
        g.glColor4f(v.red, v.green, v.blue, v.alpha);
        g.glVertex3f(v.x, v.y, v.z);
    }
    g.glEnd();
    SRenderState& rs = RenderState();
    rs.trianglesSubmitted += 2;
    rs.trianglesDrawn += 2;
}

int32_t Decal(int32_t kind, CTexture* texture, uint32_t frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2, float cx,
              float cy, int32_t direction, float e1, float e2, float e3, float e4, uint32_t colour, bool fog)
{
    if (!OpenGL().open)
        return -1;
    TerrainBatches().makeStorage = &MakeOpenGLTerrainBlock;
    return BatchTerrainDecal(kind, texture, frame, x1, y1, x2, y2, cx, cy, direction, e1, e2, e3, e4, colour, fog,
                             &DrawDecalCell);
}

// A colour component on the 0..1 scale as a byte, rounded.
inline uint32_t Byte(float v)
{
    const float r = std::nearbyint(v * 255.0f);
    return r <= 0.0f ? 0u : (r >= 255.0f ? 255u : static_cast<uint32_t>(r));
}

int32_t DrawTerrainDecal(CTexture* texture, uint32_t frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2, float cx,
                         float cy, int32_t direction, float e1, float e2, float e3, float e4)
{
    return Decal(0, texture, frame, x1, y1, x2, y2, cx, cy, direction, e1, e2, e3, e4, 0, true);
}

int32_t DrawTerrainDecalColor(CTexture* texture, uint32_t frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              float cx, float cy, int32_t direction, float e1, float e2, float e3, float e4,
                              const SColor4* colour, int32_t fog)
{
    uint32_t packed = 0xFFFFFFFFu;
    if (colour != nullptr)
        packed = Byte(colour->alpha) << 24 | Byte(colour->red) << 16 | Byte(colour->green) << 8 | Byte(colour->blue);
    return Decal(1, texture, frame, x1, y1, x2, y2, cx, cy, direction, e1, e2, e3, e4, packed, fog != 0);
}

int32_t DrawTerrainDecalPacked(CTexture* texture, uint32_t frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               float cx, float cy, int32_t direction, float e1, float e2, float e3, float e4,
                               float alpha, int32_t fog)
{
    // The alpha comes on the byte scale, whatever the colour scale (255 draws opaque).
    const float a = std::nearbyint(alpha);
    const uint32_t alphaByte = a <= 0.0f ? 0u : (a >= 255.0f ? 255u : static_cast<uint32_t>(a));
    return Decal(2, texture, frame, x1, y1, x2, y2, cx, cy, direction, e1, e2, e3, e4, alphaByte, fog != 0);
}

} // namespace

void ReleaseOpenGLTerrainStorage()
{
    STerrainBatches& store = TerrainBatches();
    if (store.makeStorage != &MakeOpenGLTerrainBlock)
        return;
    store.ReleaseStorage();
    store.makeStorage = nullptr;
}

void FillOpenGLTerrainSlots(SRendererTable& t)
{
    t.DrawTerrain = &DrawTerrain;
    t.DrawTerrainBatches = &DrawTerrainBatches;
    t.DrawTerrainDecal = &DrawTerrainDecal;
    t.DrawTerrainDecalColor = &DrawTerrainDecalColor;
    t.DrawTerrainDecalPacked = &DrawTerrainDecalPacked;
    TerrainBatches().ReleaseStorage();
    TerrainBatches().makeStorage = &MakeOpenGLTerrainBlock;
}
