// Screen triangles, screen rectangles, the sorted triangle queue, the transformed-vertex arrays
// and the render-state switches of the Direct3D renderer.

#include "render/direct3d/direct3d_renderer.h"
#include "render/render_state.h"
#include "render/textures/texture.h"
#include "render/triangle_queue.h"
#include "render/camera/views.h"

#include <algorithm>
#include <cstring>

using namespace d3d8;

namespace {

// Corners are numbered top left, top right, bottom left, bottom right. The two triangles share the
// edge 1-2 and turn the same way, so a cull mode treats both halves alike.
constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

} // namespace

void CDirect3DRenderer::MakeVertex(SD3DVertex* out, float x, float y, float z, float rhw, uint32_t diffuse,
                                   uint32_t specular, float u, float v) const
{
    out->x = x;
    out->y = y;
    out->z = z;
    out->rhw = rhw;
    out->diffuse = diffuse;
    out->specular = specular;
    out->u = u;
    out->v = v;
}

// Counts the triangle as submitted at once and as drawn after the cull and range tests, so the
// counters also move without a device. Takes the corners in screen space and sends them straight
// from the stack.
void CDirect3DRenderer::DrawScreenTriangle(const SCorner c[3], bool culled)
{
    SRenderState& rs = RenderState();
    ++rs.trianglesSubmitted;
    const SScreenPoint &a = *c[0].p, &b = *c[1].p, &d = *c[2].p;
    // The cross product of two edges gives the turning direction. With y pointing down, (0,0),
    // (10,0), (0,10) gives 10 * 10 - 0 = 100, a clockwise triangle, which is dropped when culled
    // is set.
    if (culled && (b.x - a.x) * (d.y - b.y) - (b.y - a.y) * (d.x - b.x) > 0.0f)
        return;
    const float xLimit = rs.screenWidthF + 200.0f;
    for (int i = 0; i < 3; ++i) {
        const SScreenPoint& p = *c[i].p;
        // One corner out of range drops the whole triangle; nothing is clipped. The test is
        // written as a negated "inside", so a NaN coordinate fails it too. It also keeps huge
        // values away from the integer casts below.
        if (!(p.x >= -2000.0f && p.x <= xLimit && p.y >= -2000.0f && p.y <= 2000.0f && p.z >= 0.0f && p.z <= 1.0f))
            return;
    }
    ++rs.trianglesDrawn;
    if (!m_device)
        return;
    SD3DVertex v[3];
    // Sent first, third, second.
    static constexpr int kOrder[3] = {0, 2, 1};
    // Swapping the last two corners reverses the winding; StreamBatch does the same through its
    // indices, so both paths hand the device the same orientation.
    for (int i = 0; i < 3; ++i) {
        const SCorner& k = c[kOrder[i]];
        const float z = m_depthNear + k.p->z * m_depthScale;
        // The casts cut positions to whole pixels towards zero: 12.9 becomes 12 and -3.7 becomes
        // -3. Depth 0..1 is mapped into the current depth range first, and rhw is the reciprocal
        // of that mapped depth.
        MakeVertex(&v[i], static_cast<float>(static_cast<int32_t>(k.p->x)),
                   static_cast<float>(static_cast<int32_t>(k.p->y)), z, 1.0f / z, k.diffuse, k.specular, k.u, k.v);
    }
    Track(m_device->DrawPrimitiveUP(kTriangleList, 1, v, sizeof(SD3DVertex)));
}

// Here z goes to the device as given, without the depth range mapping, and rhw is 1. The specular
// word is black with full alpha; Direct3D reads that alpha as the fog factor of pre-transformed
// vertices, and full means no fog.
void CDirect3DRenderer::DrawScreenRect(float x1, float x2, float y1, float y2, float u1, float u2, float v1, float v2,
                                       uint32_t colour, float z)
{
    SRenderState& rs = RenderState();
    rs.trianglesSubmitted += 2;
    rs.trianglesDrawn += 2;
    if (!m_device)
        return;
    // Packed colours keep red in the low byte, while a device diffuse word has it in bits 16-23.
    const uint32_t diffuse = SwapRedBlue(colour);
    SD3DVertex v[4];
    MakeVertex(&v[0], x1, y1, z, 1.0f, diffuse, 0xFF000000u, u1, v1);
    MakeVertex(&v[1], x2, y1, z, 1.0f, diffuse, 0xFF000000u, u2, v1);
    MakeVertex(&v[2], x1, y2, z, 1.0f, diffuse, 0xFF000000u, u1, v2);
    MakeVertex(&v[3], x2, y2, z, 1.0f, diffuse, 0xFF000000u, u2, v2);
    Track(m_device->DrawIndexedPrimitiveUP(kTriangleList, 0, 4, 2, kQuadIndices, v, sizeof(SD3DVertex)));
}

// Works out a light colour at each of the four corners and lets the device blend between them, so
// a light in the middle of a large rectangle shows only as far as it reaches the corners.
void CDirect3DRenderer::DrawScreenRectLit(float x1, float x2, float y1, float y2, float u1, float u2, float v1,
                                          float v2, uint32_t colour, float z)
{
    SRenderState& rs = RenderState();
    const float xs[4] = {x1, x2, x1, x2};
    const float ys[4] = {y1, y1, y2, y2};
    uint32_t corner[4];
    // Exactly opaque white skips the lights and stays full white. White with a lower alpha is lit
    // like other colours.
    if (colour == 0xFFFFFFFFu) {
        std::fill(corner, corner + 4, 0xFFFFFFFFu);
    } else {
        const uint32_t swapped = SwapRedBlue(colour);
        const uint32_t alpha = swapped & 0xFF000000u;
        const float channel[3] = {static_cast<float>((swapped >> 16) & 0xFF), static_cast<float>((swapped >> 8) & 0xFF),
                                  static_cast<float>(swapped & 0xFF)};
        const SRectLights& lights = rs.rectLights;
        for (int k = 0; k < 4; ++k) {
            // Light positions and radii are compared in fractions of the screen, with x and y
            // scaled separately, so equal reach in both directions holds in fractions and not in
            // pixels.
            const float cx = xs[k] / rs.screenWidthF, cy = ys[k] / rs.screenHeightF;
            // Entry 2 supplies a base colour without a position; entries 0, 1 and 3 are added to
            // it as point lights.
            float sum[3] = {lights.colors[2].red, lights.colors[2].green, lights.colors[2].blue};
            for (int light : {0, 1, 3}) {
                const SRectLight& l = lights.lights[light];
                // Falls off with the squared distance: radius 0.1 at distance 0.2 gives 0.01 /
                // 0.0401, about 0.25. The small constant keeps the division finite when a corner
                // sits exactly on a light.
                const float intensity =
                    l.radius * l.radius / ((l.x - cx) * (l.x - cx) + (l.y - cy) * (l.y - cy) + 0.0001f);
                sum[0] += lights.colors[light].red * intensity;
                sum[1] += lights.colors[light].green * intensity;
                sum[2] += lights.colors[light].blue * intensity;
            }
            uint32_t out = alpha;
            for (int i = 0; i < 3; ++i) {
                // The clamp means light can darken the given colour but not raise it above itself:
                // channel 200 with a sum of 0.5 gives 100, and with a sum of 3 stays 200. Alpha is
                // carried over unlit.
                const float s = std::clamp(sum[i], 0.0f, 1.0f);
                out |= (static_cast<uint32_t>(channel[i] * s) & 0xFF) << (16 - 8 * i);
            }
            corner[k] = out;
        }
    }
    rs.trianglesSubmitted += 2;
    rs.trianglesDrawn += 2;
    if (!m_device)
        return;
    SD3DVertex v[4];
    // Bit 0 of k selects the right edge and bit 1 the bottom edge, matching the order of xs, ys
    // and kQuadIndices.
    for (int k = 0; k < 4; ++k)
        MakeVertex(&v[k], xs[k], ys[k], z, 1.0f / z, corner[k], 0xFF000000u, k & 1 ? u2 : u1, k & 2 ? v2 : v1);
    Track(m_device->DrawIndexedPrimitiveUP(kTriangleList, 0, 4, 2, kQuadIndices, v, sizeof(SD3DVertex)));
}

void CDirect3DRenderer::DrawScreenTriangles(const float* xy, const float* uv, int32_t vertexCount,
                                            int32_t triangleCount, const uint16_t* indices, float z)
{
    // The scratch holds 32 vertices: larger lists, and indices outside the list, are refused.
    if (vertexCount <= 0 || vertexCount > kScreenTriangleVertices || triangleCount <= 0)
        return;
    // A single bad index refuses the whole list before anything is counted or drawn; otherwise the
    // device would read past the vertices in the stack array.
    for (int32_t i = 0; i < triangleCount * 3; ++i)
        if (indices[i] >= vertexCount)
            return;
    SRenderState& rs = RenderState();
    rs.trianglesSubmitted += 2;
    rs.trianglesDrawn += 2;
    if (!m_device)
        return;
    SD3DVertex scratch[kScreenTriangleVertices];
    for (int32_t i = 0; i < vertexCount; ++i)
        MakeVertex(&scratch[i], xy[2 * i], xy[2 * i + 1], z, 1.0f / z, 0xFFFFFFFFu, 0xFF000000u, uv[2 * i],
                   uv[2 * i + 1]);
    Track(m_device->DrawIndexedPrimitiveUP(kTriangleList, 0, static_cast<uint32_t>(vertexCount),
                                           static_cast<uint32_t>(triangleCount), indices, scratch, sizeof(SD3DVertex)));
}

// Streams n triangles (3n vertices, indices base + 3k, +2, +1) through the dynamic buffers:
// appended behind the fill positions without overwriting, or from the start with a discard when
// they no longer fit.
void CDirect3DRenderer::StreamBatch(const SD3DVertex* source, uint32_t n)
{
    // The caller must keep n within kDynamicVertices / 3, since a restart makes room for one full
    // buffer and no more.
    const uint32_t count = 3 * n;
    // With vertexFill at 19500, a batch of 200 triangles needs 600 vertices; 20100 is over 20000,
    // so it starts again at 0. The index buffer is tested on its own and may carry on while the
    // vertices restart.
    const bool restartVertices = vertexFill + count > kDynamicVertices;
    const uint32_t base = restartVertices ? 0 : vertexFill;
    if (restartVertices)
        vertexFill = 0;
    const bool restartIndices = indexFill + count > kDynamicIndices;
    if (restartIndices)
        indexFill = 0;

    uint8_t* data = nullptr;
    // No-overwrite promises the device that data of earlier draws stays untouched, so it need not
    // wait. Discard gives up the old contents, which is why it goes with a restart at 0. A failed
    // lock drops the batch.
    if (Track(m_vertexBuffer->Lock(vertexFill * sizeof(SD3DVertex), count * sizeof(SD3DVertex), &data,
                                   restartVertices ? kLockDiscard : kLockNoOverwrite)) != kOk)
        return;
    std::memcpy(data, source, count * sizeof(SD3DVertex));
    m_vertexBuffer->Unlock();
    if (Track(m_indexBuffer->Lock(indexFill * 2, count * 2, &data, restartIndices ? kLockDiscard : kLockNoOverwrite)) !=
        kOk)
        return;
    auto* indices = reinterpret_cast<uint16_t*>(data);
    for (uint32_t k = 0; k < n; ++k) {
        // Indices are absolute positions in the vertex buffer because SetIndices gets a base of 0.
        // With base 600, the second triangle is 603, 605, 604. The buffer's 20000 vertices fit in
        // 16 bits.
        indices[3 * k] = static_cast<uint16_t>(base + 3 * k);
        indices[3 * k + 1] = static_cast<uint16_t>(base + 3 * k + 2);
        indices[3 * k + 2] = static_cast<uint16_t>(base + 3 * k + 1);
    }
    m_indexBuffer->Unlock();
    m_device->SetIndices(m_indexBuffer.get(), 0);
    m_device->SetStreamSource(0, m_vertexBuffer.get(), sizeof(SD3DVertex));
    Track(m_device->DrawIndexedPrimitive(kTriangleList, vertexFill, count, indexFill, n));
    // Moved on after the draw, which still needs the old positions as its lowest vertex and first
    // index.
    vertexFill += count;
    indexFill += count;
}

// Walks the queue in its existing order and joins neighbouring entries of equal texture and frame
// into one draw. Returns the number of queued entries even when nothing can be drawn, and leaves
// the queue itself as it is.
int32_t CDirect3DRenderer::FlushTriangleQueue()
{
    CTriangleQueueKeys& keys = TriangleQueueKeys();
    const int32_t count = std::min<int32_t>(TriangleQueueCount(), keys.GetCount());
    // Entry i owns vertices 3i to 3i + 2, so entries beyond the vertex array are left out of
    // drawing though still counted in the result.
    const int32_t queued = std::min<int32_t>(count, static_cast<int32_t>(queueVertices.size() / 3));
    if (!m_device || !m_vertexBuffer || !m_indexBuffer)
        return count;
    // A batch never exceeds what one buffer holds.
    constexpr int32_t kMaxBatch = kDynamicVertices / 3;
    int32_t i = 0;
    while (i < queued) {
        const STriangleQueueKey& key = keys[i];
        // An entry without a texture is drawn with whatever is bound at that moment.
        if (key.texture != nullptr)
            key.texture->Bind(static_cast<uint32_t>(key.frameSelector), 4096);
        int32_t end = i + 1;
        // Only neighbours are joined, to preserve the sorted order: textures A, A, B, A make three
        // batches, not two.
        while (end < queued && end - i < kMaxBatch && keys[end].texture == key.texture &&
               keys[end].frameSelector == key.frameSelector)
            ++end;
        const uint32_t n = static_cast<uint32_t>(end - i);
        RenderState().trianglesDrawn += static_cast<int32_t>(n);
        StreamBatch(&queueVertices[static_cast<size_t>(i) * 3], n);
        i = end;
    }
    return count;
}

// Expects a count of 0 or more; a negative one would turn into a huge size. Growth may move the
// array, so pointers into it do not survive this call.
void CDirect3DRenderer::GrowArray(std::vector<SD3DVertex>& array, int32_t count)
{
    if (count == 0) {
        // Swapping with an empty vector gives the memory back, which clear() would not do.
        std::vector<SD3DVertex>().swap(array);
        return;
    }
    const size_t n = static_cast<size_t>(count);
    if (n > array.capacity() && !array.empty()) {
        // Spare room is an eighth of the size, held to 4..1024, so that small increases don't
        // reallocate each time. A full array of 800 asked for 801 reserves 900.
        const size_t step = std::clamp<size_t>(array.size() / 8, 4, 1024);
        array.reserve(std::max(n, array.capacity() + step));
    }
    array.resize(n, SD3DVertex{});
}

// A negative count leaves that array alone, and 0 frees it.
void CDirect3DRenderer::ReserveVertices(int32_t vertexCount, int32_t queueVertexCount)
{
    if (vertexCount >= 0)
        GrowArray(vertices, vertexCount);
    if (queueVertexCount >= 0)
        GrowArray(queueVertices, queueVertexCount);
    m_indexScratch.resize(50000);
}

// Projects positions in place: x, y and z go in as world coordinates and come out as screen
// position and depth. Running it twice over the same range would project screen coordinates again.
void CDirect3DRenderer::TransformVertexRange(int32_t start, int32_t end)
{
    const CCameraSystem& cams = Cameras();
    const float(&m)[4][4] = cams.viewMatrix;
    const float f = cams.focalScale, cx = cams.currentView.centreX, cy = cams.currentView.centreY;
    const SRenderState& rs = RenderState();
    CDynArray<SVertexClip>& clips = VertexClips();
    start = std::max(start, 0);
    // Bounded by the clip records as well, because each vertex writes its own record.
    end = std::min({end, static_cast<int32_t>(vertices.size()), static_cast<int32_t>(clips.GetCount())});
    for (int32_t i = start; i < end; ++i) {
        SD3DVertex& v = vertices[i];
        const float x = v.x, y = v.y, z = v.z;
        const float X = m[0][0] * x + m[1][0] * y + m[3][0];
        const float Y = m[0][1] * x + m[1][1] * y + m[2][1] * z + m[3][1];
        const float Z = m[0][2] * x + m[1][2] * y + m[2][2] * z + m[3][2];
        // Perspective division around the view centre: centre 320, X 10, focal scale 500 and Z 100
        // give 320 + 50 = 370.
        v.x = cx + X * f / Z;
        v.y = cy + Y * f / Z;
        v.z = m_depthNear + Z * m_depthScale;
        v.rhw = 1.0f;
        // Vertices outside are flagged, not removed, so indices stay valid. The 200 pixel margin
        // keeps those just off screen. A Z of 0 yields an infinity or NaN, which fails these
        // comparisons and so counts as clipped.
        const bool inside = v.x >= -200.0f && v.y >= -200.0f && v.x <= rs.screenWidthF + 200.0f &&
                            v.y <= rs.screenHeightF + 200.0f && v.z <= 1.0f && v.z >= 0.001f;
        clips[i].clipped = inside ? 0 : 1;
    }
}

// Needed before skinning, which adds weighted positions onto what the entries hold; leftovers from
// an earlier frame would shift the result.
void CDirect3DRenderer::ClearVertexRange(int32_t start, int32_t end)
{
    start = std::max(start, 0);
    end = std::min(end, static_cast<int32_t>(vertices.size()));
    for (int32_t i = start; i < end; ++i)
        vertices[i] = SD3DVertex{};
}

// --- states ------------------------------------------------------------------------------------

void CDirect3DRenderer::SetBlendOff()
{
    if (m_device)
        Track(m_device->SetRenderState(kRsAlphaBlendEnable, 0));
}

// Source and destination are summed without regard to alpha, so 100 over 180 saturates at 255.
// When m_additive is off, alpha blending stands in.
void CDirect3DRenderer::SetBlendAdditive()
{
    if (!m_additive) {
        SetBlendAlpha();
        return;
    }
    if (!m_device)
        return;
    m_device->SetRenderState(kRsAlphaBlendEnable, 1);
    m_device->SetRenderState(kRsSrcBlend, kBlendOne);
    Track(m_device->SetRenderState(kRsDestBlend, kBlendOne));
}

// Sets both factors each time, since SetBlendAdditive leaves its own behind and SetBlendOff clears
// just the enable switch.
void CDirect3DRenderer::SetBlendAlpha()
{
    if (!m_device)
        return;
    m_device->SetRenderState(kRsAlphaBlendEnable, 1);
    m_device->SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
    Track(m_device->SetRenderState(kRsDestBlend, kBlendInvSrcAlpha));
}

void CDirect3DRenderer::SetDepthWrite(int32_t on)
{
    if (m_device)
        Track(m_device->SetRenderState(kRsZWriteEnable, on != 0 ? 1 : 0));
}

// "Off" means a comparison that always passes, not a disabled depth buffer: in Direct3D disabling
// it would stop depth writes too, which SetDepthWrite controls separately. Less-or-equal lets a
// later pass at the same depth draw over the first.
void CDirect3DRenderer::SetDepthTest(int32_t on)
{
    if (m_device)
        Track(m_device->SetRenderState(kRsZFunc, on != 0 ? kCmpLessEqual : kCmpAlways));
}

// Affects both texture directions of stage 0; later stages keep their own modes.
void CDirect3DRenderer::SetTextureWrap(int32_t on)
{
    if (!m_device)
        return;
    const uint32_t mode = on != 0 ? kAddressWrap : kAddressClamp;
    m_device->SetTextureStageState(0, kTssAddressU, mode);
    Track(m_device->SetTextureStageState(0, kTssAddressV, mode));
}

void CDirect3DRenderer::SetFog(int32_t on)
{
    if (m_device)
        Track(m_device->SetRenderState(kRsFogEnable, on != 0 ? 1 : 0));
}

// One switch drives both filters, and the mipmap argument has no effect here.
void CDirect3DRenderer::SetTextureFilter(int32_t smooth, int32_t /*mipmap*/)
{
    SetTextureFilterModes(smooth != 0 ? kFilterLinear : kFilterPoint, smooth != 0 ? kFilterLinear : kFilterPoint);
}

// Takes the device layer's own filter values and passes them on unchecked.
void CDirect3DRenderer::SetTextureFilterModes(int32_t minification, int32_t magnification)
{
    if (!m_device)
        return;
    m_device->SetTextureStageState(0, kTssMinFilter, static_cast<uint32_t>(minification));
    Track(m_device->SetTextureStageState(0, kTssMagFilter, static_cast<uint32_t>(magnification)));
}

void CDirect3DRenderer::SetSpecular(int32_t on)
{
    if (m_device)
        Track(m_device->SetRenderState(kRsSpecularEnable, on != 0 ? 1 : 0));
}

void CDirect3DRenderer::SetDither(int32_t on)
{
    if (m_device)
        Track(m_device->SetRenderState(kRsDitherEnable, on != 0 ? 1 : 0));
}

// The colour is stored before the device test, so fogColour is current even with no device open.
// rgb must not be null. Bytes 0x80, 0x90, 0xA0 become 0x8090A0, red highest as the device expects.
void CDirect3DRenderer::SetFogColor(const SColor3* rgb)
{
    fogColour = *rgb;
    if (!m_device)
        return;
    Track(m_device->SetRenderState(kRsFogColor, (ColourByte(rgb->red) << 16) + (ColourByte(rgb->green) << 8) +
                                                    ColourByte(rgb->blue)));
}
