// Drawing and hit-testing the faces of the transformed-vertex array: faces of the asked pass
// that face the viewer and have no clipped corner are drawn at once, or queued for the sorted
// pass when their texture asks for it.

#include "render/direct3d/direct3d_renderer.h"
#include "render/render_state.h"
#include "render/texture.h"
#include "render/texture_surface.h"
#include "render/triangle_queue.h"

using namespace d3d8;

namespace {

// Twice the signed area on the screen (y downwards): 0 or below faces the viewer.
float Facing(const SD3DVertex& a, const SD3DVertex& b, const SD3DVertex& c)
{
    return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
}

float Edge(const SD3DVertex& a, const SD3DVertex& b, float px, float py)
{
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

} // namespace

bool CDirect3DRenderer::FaceVisible(const SMeshFace& face) const
{
    const CDynArray<SVertexClip>& clips = VertexClips();
    const size_t limit = std::min(vertices.size(), static_cast<size_t>(clips.GetCount()));
    for (uint16_t index : face.index)
        if (index >= limit || clips[index].clipped != 0)
            return false;
    return Facing(vertices[face.index[0]], vertices[face.index[1]], vertices[face.index[2]]) <= 0.0f;
}

void CDirect3DRenderer::DrawMeshFaces(CTexture* texture, const SFaceList* faces, int32_t mask)
{
    SRenderState& rs = RenderState();
    const int32_t count = faces != nullptr ? faces->GetCount() : 0;
    rs.trianglesSubmitted += count;
    if (count == 0)
        return;
    if (texture != nullptr && texture->IsSorted()) {
        CTriangleQueueKeys& keys = TriangleQueueKeys();
        int32_t& queued = TriangleQueueCount();
        for (int32_t i = 0; i < count; ++i) {
            const SMeshFace& face = (*faces)[i];
            if ((face.passMask & mask) == 0 || !FaceVisible(face))
                continue;
            // A full queue drops the face; the frame view grows the queue between views.
            if (queued >= keys.GetCount() || static_cast<size_t>(queued + 1) * 3 > queueVertices.size())
                break;
            SetTriangleQueueKey(queued, texture, static_cast<int32_t>(rs.textureFrameSelector));
            for (int k = 0; k < 3; ++k)
                queueVertices[static_cast<size_t>(queued) * 3 + k] = vertices[face.index[k]];
            ++queued;
        }
        return;
    }
    if (texture != nullptr)
        texture->Bind(rs.textureFrameSelector, kFullDetail);
    m_indexScratch.clear();
    uint16_t low = 0xFFFF, high = 0;
    for (int32_t i = 0; i < count; ++i) {
        const SMeshFace& face = (*faces)[i];
        if ((face.passMask & mask) == 0 || !FaceVisible(face))
            continue;
        // Corners first, third, second, as every triangle of this renderer.
        for (int k : {0, 2, 1}) {
            m_indexScratch.push_back(face.index[k]);
            low = std::min(low, face.index[k]);
            high = std::max(high, face.index[k]);
        }
    }
    const uint32_t drawn = static_cast<uint32_t>(m_indexScratch.size() / 3);
    rs.trianglesDrawn += static_cast<int32_t>(drawn);
    if (drawn == 0 || !m_device)
        return;
    Track(m_device->DrawIndexedPrimitiveUP(kTriangleList, low, static_cast<uint32_t>(high - low + 1), drawn,
                                           m_indexScratch.data(), vertices.data(), sizeof(SD3DVertex)));
}

int32_t CDirect3DRenderer::HitTestFaces(const SFaceList* faces) const
{
    const SRenderState& rs = RenderState();
    const int32_t count = faces != nullptr ? faces->GetCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const SMeshFace& face = (*faces)[i];
        if (!FaceVisible(face))
            continue;
        const SD3DVertex& a = vertices[face.index[0]];
        const SD3DVertex& b = vertices[face.index[1]];
        const SD3DVertex& c = vertices[face.index[2]];
        // Strictly inside: every edge on the same side as the (viewer-facing) triangle.
        if (Edge(a, b, rs.hitTestX, rs.hitTestY) < 0.0f && Edge(b, c, rs.hitTestX, rs.hitTestY) < 0.0f &&
            Edge(c, a, rs.hitTestX, rs.hitTestY) < 0.0f)
            return 1;
    }
    return 0;
}
