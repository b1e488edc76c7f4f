// The Glide renderer's drawing and state slots: the eight screen-triangle slots, the two screen
// rectangles, the sorted triangle queue and its flush, the mesh faces of the transformed-vertex
// buffer with their hit test, the blend, depth, fog, filter and dither switches, and the
// read-back of the 565 colour buffer. Each drawing slot exists in the two record variants
// (TVertex: 36-byte records, or 40-byte records with the fog coordinate).

#include "render/glide/glide_renderer.h"

#include "render/render_state.h"
#include "render/textures/texture.h"
#include "render/triangle_queue.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

// One bool, chosen in FillGlidePrimitiveSlots, fixes the record layout for the templated slots and
// with it the vertex and queue buffers they use. A triangle slot packs its corners and hands them
// to ScreenTriangle; mesh faces come straight from the transformed buffer or go through the queue.
template <bool kFog>
using TVertex = std::conditional_t<kFog, SGlideFogVertex, SGlideVertex>;

// A colour component on 0..255 rounded to the nearest integer (halves to the even neighbour).
inline uint32_t Component(float value)
{
    const float r = std::nearbyint(value);
    // The bounds are tested before the cast, since converting a negative float to unsigned is
    // undefined. 126.5 becomes 126 and 127.5 becomes 128.
    return r <= 0.0f ? 0u : (r >= 255.0f ? 255u : static_cast<uint32_t>(r));
}

// Component returns at most 255, so the fields cannot run into each other: (255, 255, 128, 0)
// gives 0xFFFF8000.
inline uint32_t Pack(float alpha, float red, float green, float blue)
{
    return Component(alpha) << 24 | Component(red) << 16 | Component(green) << 8 | Component(blue);
}

// The fraction is dropped and the index held to 0..255; NaN and infinity take entry 255, because
// they cannot be converted to an integer.
inline float FogCoordinate(float fog)
{
    const int32_t index = std::isfinite(fog) ? std::clamp(static_cast<int32_t>(fog), 0, 255) : 255;
    return Glide().fogCoordinateTable[index];
}

inline float DeviceDepth(float z) { return Glide().depthOffset + z * Glide().depthScale; }

// The buffer the mesh transforms fill. It holds the last transformed part, so a part's faces must
// be drawn or hit-tested before the next transform.
template <bool kFog>
std::vector<TVertex<kFog>>& Vertices()
{
    if constexpr (kFog)
        return GlideFogVertices();
    else
        return GlideVertices();
}

// Three records per queued triangle: triangle i owns records 3i to 3i + 2.
template <bool kFog>
std::vector<TVertex<kFog>>& QueueVertices()
{
    if constexpr (kFog)
        return GlideFogQueueVertices();
    else
        return GlideQueueVertices();
}

// Borrows the caller's point, so it must not outlive the slot call that builds it.
struct SCorner {
    const SScreenPoint* p;
    uint32_t argb;
    float u, v;
    float fog; // negative: the member has no fog value (fog coordinate 0)
};

// Twice the signed area of the triangle. (0,0), (10,0), (0,10) gives 100, which counts as facing
// away; swapping the last two corners gives -100, facing the viewer. Zero is a triangle seen
// edge-on.
inline float Facing(float ax, float ay, float bx, float by, float cx, float cy)
{
    return (bx - ax) * (cy - by) - (by - ay) * (cx - bx);
}

// Common end of the eight triangle slots. The submitted count rises before the tests and the drawn
// count after them, so their difference shows what was rejected.
template <bool kFog>
void ScreenTriangle(const SCorner (&c)[3], bool culled)
{
    SRenderState& rs = RenderState();
    ++rs.trianglesSubmitted;
    if (culled && Facing(c[0].p->x, c[0].p->y, c[1].p->x, c[1].p->y, c[2].p->x, c[2].p->y) > 0.0f)
        return;
    const float right = rs.screenWidthF + 200.0f;
    for (const SCorner& corner : c) {
        const SScreenPoint& p = *corner.p;
        // One corner out of range drops the whole triangle; nothing is cut at the border. On a
        // screen 800 wide x may run from -2000 to 1000. The test is written as a negated "inside",
        // so a NaN coordinate, which fails every comparison, is rejected too.
        if (!(p.x >= -2000.0f && p.x <= right && p.y >= -2000.0f && p.y <= 2000.0f && p.z >= 0.0f && p.z <= 1.0f))
            return;
    }
    ++rs.trianglesDrawn;
    // Reused from call to call, so each field has to be set in the loop or it would carry over
    // from the previous triangle.
    static TVertex<kFog> scratch[3];
    for (int i = 0; i < 3; ++i) {
        TVertex<kFog>& v = scratch[i];
        v.x = c[i].p->x;
        v.y = c[i].p->y;
        v.argb = c[i].argb;
        v.z = DeviceDepth(c[i].p->z);
        v.w = 1.0f;
        // Texture coordinates go in as given, without the texCoordScale factor that Rectangle
        // applies.
        v.s = c[i].u;
        v.t = c[i].v;
        if constexpr (kFog)
            v.fog = c[i].fog >= 0.0f ? FogCoordinate(c[i].fog) : 0.0f;
    }
    GlideEntryPoints().grDrawTriangle(&scratch[0], &scratch[1], &scratch[2]);
}

inline uint32_t Opaque(const SColor3* c) { return Pack(255.0f, c->red, c->green, c->blue); }
inline uint32_t WithAlpha(const SColor4* c) { return Pack(c->alpha, c->red, c->green, c->blue); }

// The fog of -1 marks corners without fog, so the fog records get coordinate 0.
template <bool kFog>
void DrawTriangle(const SScreenPoint* p0, const SColor3* c0, float u0, float v0, const SScreenPoint* p1,
                  const SColor3* c1, float u1, float v1, const SScreenPoint* p2, const SColor3* c2, float u2, float v2)
{
    const SCorner c[3] = {{p0, Opaque(c0), u0, v0, -1}, {p1, Opaque(c1), u1, v1, -1}, {p2, Opaque(c2), u2, v2, -1}};
    ScreenTriangle<kFog>(c, false);
}

// Serves two slots, with and without culling of triangles that face away; kCulled decides which.
template <bool kFog, bool kCulled>
void DrawTriangleFog(const SScreenPoint* p0, const SColor3* c0, float u0, float v0, float f0, const SScreenPoint* p1,
                     const SColor3* c1, float u1, float v1, float f1, const SScreenPoint* p2, const SColor3* c2,
                     float u2, float v2, float f2)
{
    const SCorner c[3] = {{p0, Opaque(c0), u0, v0, f0}, {p1, Opaque(c1), u1, v1, f1}, {p2, Opaque(c2), u2, v2, f2}};
    ScreenTriangle<kFog>(c, kCulled);
}

// One alpha on 0..255 serves all three corners, while colour and fog differ per corner.
template <bool kFog>
void DrawTriangleFogAlpha(const SScreenPoint* p0, const SColor3* c0, float u0, float v0, float f0,
                          const SScreenPoint* p1, const SColor3* c1, float u1, float v1, float f1,
                          const SScreenPoint* p2, const SColor3* c2, float u2, float v2, float f2, float alpha)
{
    const SCorner c[3] = {{p0, Pack(alpha, c0->red, c0->green, c0->blue), u0, v0, f0},
                          {p1, Pack(alpha, c1->red, c1->green, c1->blue), u1, v1, f1},
                          {p2, Pack(alpha, c2->red, c2->green, c2->blue), u2, v2, f2}};
    ScreenTriangle<kFog>(c, false);
}

// Takes each corner's own alpha from its colour, and has no fog value.
template <bool kFog>
void DrawTriangleRGBA(const SScreenPoint* p0, const SColor4* c0, float u0, float v0, const SScreenPoint* p1,
                      const SColor4* c1, float u1, float v1, const SScreenPoint* p2, const SColor4* c2, float u2,
                      float v2)
{
    const SCorner c[3] = {
        {p0, WithAlpha(c0), u0, v0, -1}, {p1, WithAlpha(c1), u1, v1, -1}, {p2, WithAlpha(c2), u2, v2, -1}};
    ScreenTriangle<kFog>(c, false);
}

template <bool kFog, bool kCulled>
void DrawTriangleRGBAFog(const SScreenPoint* p0, const SColor4* c0, float u0, float v0, float f0,
                         const SScreenPoint* p1, const SColor4* c1, float u1, float v1, float f1,
                         const SScreenPoint* p2, const SColor4* c2, float u2, float v2, float f2)
{
    const SCorner c[3] = {
        {p0, WithAlpha(c0), u0, v0, f0}, {p1, WithAlpha(c1), u1, v1, f1}, {p2, WithAlpha(c2), u2, v2, f2}};
    ScreenTriangle<kFog>(c, kCulled);
}

// The SColor3 arguments are unnamed and take no part in the result, which equals the unculled
// DrawTriangleRGBAFog.
template <bool kFog>
void DrawTriangleSpecular(const SScreenPoint* p0, const SColor4* c0, const SColor3*, float u0, float v0, float f0,
                          const SScreenPoint* p1, const SColor4* c1, const SColor3*, float u1, float v1, float f1,
                          const SScreenPoint* p2, const SColor4* c2, const SColor3*, float u2, float v2, float f2)
{
    const SCorner c[3] = {
        {p0, WithAlpha(c0), u0, v0, f0}, {p1, WithAlpha(c1), u1, v1, f1}, {p2, WithAlpha(c2), u2, v2, f2}};
    ScreenTriangle<kFog>(c, false);
}

// A rectangle of four corners (left top, right top, left bottom, right bottom), each its colour.
template <bool kFog>
void Rectangle(float left, float right, float top, float bottom, float uLeft, float uRight, float vTop, float vBottom,
               const uint32_t (&colours)[4], float depth)
{
    SRenderState& rs = RenderState();
    // Both counters move together, because a rectangle is neither culled nor range-tested.
    rs.trianglesSubmitted += 2;
    rs.trianglesDrawn += 2;
    static TVertex<kFog> corners[4];
    // Two triangles, 0-1-2 and 2-1-3, share the diagonal from right top to left bottom and wind
    // the same way. The corners are static, so the pointer list is built once and stays valid.
    static const void* const kList[6] = {&corners[0], &corners[1], &corners[2], &corners[2], &corners[1], &corners[3]};
    const float s = rs.texCoordScale;
    const float xs[4] = {left, right, left, right}, ys[4] = {top, top, bottom, bottom};
    const float us[4] = {uLeft, uRight, uLeft, uRight}, vs[4] = {vTop, vTop, vBottom, vBottom};
    for (int i = 0; i < 4; ++i) {
        TVertex<kFog>& v = corners[i];
        v.x = xs[i];
        v.y = ys[i];
        v.argb = colours[i];
        v.z = DeviceDepth(depth);
        v.w = 1.0f;
        // Callers give coordinates as fractions of the scale: with a texCoordScale of 256, u = 0.5
        // becomes 128.
        v.s = us[i] * s;
        v.t = vs[i] * s;
        if constexpr (kFog)
            v.fog = 0.0f;
    }
    GlideEntryPoints().grDrawVertexArray(glide::kTriangles, 6, kList);
}

template <bool kFog>
void DrawScreenRect(float left, float right, float top, float bottom, float uLeft, float uRight, float vTop,
                    float vBottom, uint32_t colour, float depth)
{
    // The colour arrives with red in its low byte, as DrawScreenRectLit unpacks it, while the
    // record wants red in bits 16 to 23.
    const uint32_t c = SwapRedBlue(colour);
    const uint32_t colours[4] = {c, c, c, c};
    Rectangle<kFog>(left, right, top, bottom, uLeft, uRight, vTop, vBottom, colours, depth);
}

// Lights the four corners separately and leaves the shading between them to the hardware's
// interpolation. Alpha passes through unlit.
template <bool kFog>
void DrawScreenRectLit(float left, float right, float top, float bottom, float uLeft, float uRight, float vTop,
                       float vBottom, uint32_t colour, float depth)
{
    const SRenderState& rs = RenderState();
    const SRectLights& lights = rs.rectLights;
    const float red = static_cast<float>(colour & 0xFF), green = static_cast<float>(colour >> 8 & 0xFF),
                blue = static_cast<float>(colour >> 16 & 0xFF);
    const uint32_t alpha = colour >> 24;
    const float width = static_cast<float>(rs.screenWidth), height = static_cast<float>(rs.screenHeight);
    const float xs[4] = {left, right, left, right}, ys[4] = {top, top, bottom, bottom};
    uint32_t colours[4];
    for (int i = 0; i < 4; ++i) {
        // Lights are looked up by fraction of the screen: x = 200 on a width of 800 is 0.25. A
        // screen size of zero gives 0 instead of a division by zero.
        const float cx = width > 0 ? xs[i] / width : 0.0f, cy = height > 0 ? ys[i] / height : 0.0f;
        float sum[3];
        lights.LightAt(cx, cy, sum);
        // Red goes straight to bits 16 to 23, so no swap is needed here. Products are cut, not
        // rounded: 201 * 0.5 gives 100.
        colours[i] = alpha << 24 | static_cast<uint32_t>(red * sum[0]) << 16 |
                     static_cast<uint32_t>(green * sum[1]) << 8 | static_cast<uint32_t>(blue * sum[2]);
    }
    Rectangle<kFog>(left, right, top, bottom, uLeft, uRight, vTop, vBottom, colours, depth);
}

// Draws the triangles in the order they stand in the queue and returns their number. The queue
// count is left as it is, so emptying the queue is up to the caller.
template <bool kFog>
int32_t FlushTriangleQueue()
{
    CTriangleQueueKeys& keys = TriangleQueueKeys();
    const int32_t count = std::min<int32_t>(TriangleQueueCount(), keys.GetCount());
    const std::vector<TVertex<kFog>>& vertices = QueueVertices<kFog>();
    // Key i goes with records 3i to 3i + 2, so only whole triangles count: 100 records allow 33.
    const int32_t queued = std::min<int32_t>(count, static_cast<int32_t>(vertices.size() / 3));
    const CTexture* boundTexture = nullptr;
    int32_t boundFrame = 0;
    bool bound = false;
    const SGlideEntryPoints& g = GlideEntryPoints();
    for (int32_t i = 0; i < queued; ++i) {
        const STriangleQueueKey& key = keys[i];
        // Binds only when texture or frame differs from the triangle before: keys A0 A0 A1 B0 B0
        // need three binds. A null texture leaves the current binding in place.
        if (!bound || key.texture != boundTexture || key.frameSelector != boundFrame) {
            if (key.texture != nullptr)
                key.texture->Bind(static_cast<uint32_t>(key.frameSelector), kFullDetail);
            boundTexture = key.texture;
            boundFrame = key.frameSelector;
            bound = true;
        }
        // Counted here and not when queued; DrawMeshFaces has already counted these faces as
        // submitted.
        ++RenderState().trianglesDrawn;
        const TVertex<kFog>* v = &vertices[static_cast<size_t>(i) * 3];
        g.grDrawTriangle(&v[0], &v[1], &v[2]);
    }
    return count;
}

// A face takes part when no corner is clipped or outside the buffer and it faces the viewer.
template <bool kFog>
bool FaceVisible(const SMeshFace& face)
{
    const std::vector<TVertex<kFog>>& vertices = Vertices<kFog>();
    const CDynArray<SVertexClip>& clips = VertexClips();
    // An index is used on both arrays, so the shorter one sets the limit. All corners must pass
    // before any record is read.
    const size_t limit = std::min(vertices.size(), static_cast<size_t>(clips.GetCount()));
    for (uint16_t index : face.index)
        if (index >= limit || clips[index].clipped != 0)
            return false;
    const TVertex<kFog>& a = vertices[face.index[0]];
    const TVertex<kFog>& b = vertices[face.index[1]];
    const TVertex<kFog>& c = vertices[face.index[2]];
    // Edge-on faces, with an area of zero, still count as visible; HitTestFaces sorts them out
    // itself.
    return Facing(a.x, a.y, b.x, b.y, c.x, c.y) <= 0.0f;
}

// Draws the faces whose passMask shares a bit with mask. Faces of a sorted texture are copied to
// the queue for FlushTriangleQueue; the others are drawn at once.
template <bool kFog>
void DrawMeshFaces(CTexture* texture, const SFaceList* faces, int32_t mask)
{
    SRenderState& rs = RenderState();
    const int32_t count = faces != nullptr ? faces->GetCount() : 0;
    // The whole list counts as submitted, including faces that the mask or the visibility test
    // leaves out.
    rs.trianglesSubmitted += count;
    if (count == 0)
        return;
    std::vector<TVertex<kFog>>& vertices = Vertices<kFog>();
    if (texture != nullptr && texture->IsSorted()) {
        CTriangleQueueKeys& keys = TriangleQueueKeys();
        // A reference to the shared counter: the increments below are what makes the new triangles
        // known to the flush.
        int32_t& queued = TriangleQueueCount();
        std::vector<TVertex<kFog>>& queue = QueueVertices<kFog>();
        for (int32_t i = 0; i < count; ++i) {
            const SMeshFace& face = (*faces)[i];
            if ((face.passMask & mask) == 0 || !FaceVisible<kFog>(face))
                continue;
            // A full queue drops the face; the frame view grows the queue between views.
            if (queued >= keys.GetCount() || static_cast<size_t>(queued + 1) * 3 > queue.size())
                break;
            // The frame is stored with the key because textureFrameSelector may have changed by
            // the time of the flush.
            SetTriangleQueueKey(queued, texture, static_cast<int32_t>(rs.textureFrameSelector));
            for (int k = 0; k < 3; ++k)
                queue[static_cast<size_t>(queued) * 3 + k] = vertices[face.index[k]];
            ++queued;
        }
        return;
    }
    // One bind serves the whole list, as all its faces share the texture and frame.
    if (texture != nullptr)
        texture->Bind(rs.textureFrameSelector, kFullDetail);
    const SGlideEntryPoints& g = GlideEntryPoints();
    for (int32_t i = 0; i < count; ++i) {
        const SMeshFace& face = (*faces)[i];
        if ((face.passMask & mask) == 0 || !FaceVisible<kFog>(face))
            continue;
        ++rs.trianglesDrawn;
        g.grDrawTriangle(&vertices[face.index[0]], &vertices[face.index[1]], &vertices[face.index[2]]);
    }
}

// Returns 1 at the first visible face that contains the hit-test point. There is no pass mask
// here, so faces of all passes count.
template <bool kFog>
int32_t HitTestFaces(const SFaceList* faces)
{
    const SRenderState& rs = RenderState();
    const float px = rs.hitTestX, py = rs.hitTestY;
    const std::vector<TVertex<kFog>>& vertices = Vertices<kFog>();
    const int32_t count = faces != nullptr ? faces->GetCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const SMeshFace& face = (*faces)[i];
        if (!FaceVisible<kFog>(face))
            continue;
        const TVertex<kFog>& a = vertices[face.index[0]];
        const TVertex<kFog>& b = vertices[face.index[1]];
        const TVertex<kFog>& c = vertices[face.index[2]];
        // Stricter than FaceVisible: an edge-on face has no inside and is skipped.
        if (!(Facing(a.x, a.y, b.x, b.y, c.x, c.y) < 0.0f))
            continue;
        // The point must lie strictly on the inner side of all three edges, so a point exactly on
        // an edge misses. For (0,0), (0,10), (10,0) the point (2,2) gives -20, -60, -20 and hits;
        // (8,8) gives +60 at the second edge and misses.
        if ((b.y - a.y) * (a.x - px) - (b.x - a.x) * (a.y - py) < 0.0f &&
            (c.y - b.y) * (b.x - px) - (c.x - b.x) * (b.y - py) < 0.0f &&
            (c.x - px) * (a.y - c.y) - (c.y - py) * (a.x - c.x) < 0.0f)
            return 1;
    }
    return 0;
}

// Both corners are inclusive: x from 0 to 639 is 640 pixels, and out must hold width times height
// values. grFinish comes first so that pending drawing has reached the buffer before it is read.
void ReadScreenPixels(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t* out)
{
    const SGlideEntryPoints& g = GlideEntryPoints();
    g.grFinish();
    const int32_t w = x2 - x1 + 1, h = y2 - y1 + 1;
    if (out == nullptr || w <= 0 || h <= 0 || x1 < 0 || y1 < 0)
        return;
    // Prefilled with 0xFFFF, so pixels the read does not deliver come out near white, as
    // 0xFFF8FCF8.
    std::vector<uint16_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) + 10, 0xFFFF);
    g.grLfbReadRegion(glide::kBufferBack, static_cast<uint32_t>(x1), static_cast<uint32_t>(y1),
                      static_cast<uint32_t>(w), static_cast<uint32_t>(h), static_cast<uint32_t>(w) * 2, pixels.data());
    for (size_t i = 0; i < static_cast<size_t>(w) * static_cast<size_t>(h); ++i) {
        const uint32_t p = pixels[i];
        // Widens 565 to 8 bits per channel and puts red in the low byte: pure red 0xF800 becomes
        // 0xFF0000F8. The low bits stay zero, so full intensity reads as 248 or, for green, 252.
        out[i] = 0xFF000000u | (p & 31) << 19 | (p >> 5 & 63) << 10 | (p >> 11) << 3;
    }
}

// Factors one and zero: the new colour replaces the old one.
void SetBlendOff()
{
    GlideEntryPoints().grAlphaBlendFunction(glide::kBlendOne, glide::kBlendZero, glide::kBlendOne, glide::kBlendZero);
}
// Factors one and one add the new colour to the old; alpha is replaced.
void SetBlendAdditive()
{
    GlideEntryPoints().grAlphaBlendFunction(glide::kBlendOne, glide::kBlendOne, glide::kBlendOne, glide::kBlendZero);
}
// Mixes new and old colour by source alpha. The combine unit has to be set as well, so that this
// alpha is the one interpolated from the vertices; SetBlendOff and SetBlendAdditive leave that
// setting in place.
void SetBlendAlpha()
{
    using namespace glide;
    const SGlideEntryPoints& g = GlideEntryPoints();
    g.grAlphaBlendFunction(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOne, kBlendOne);
    g.grAlphaCombine(kCombineFunctionScaleOther, kCombineFactorOne, kCombineLocalConstant, kCombineOtherIterated, 0);
}
// New colour times old plus old times new gives twice the product, so mid-grey leaves the screen
// as it is, darker values darken and lighter ones brighten.
void SetBlendModulate2x()
{
    using namespace glide;
    const SGlideEntryPoints& g = GlideEntryPoints();
    g.grAlphaCombine(kCombineFunctionLocalAlpha, kCombineFactorLocalAlpha, kCombineLocalIterated, kCombineOtherConstant,
                     0);
    g.grAlphaBlendFunction(kBlendOtherColor, kBlendOtherColor, kBlendOne, kBlendOne);
}
void SetDepthWrite(int32_t on) { GlideEntryPoints().grDepthMask(on != 0 ? 1 : 0); }
// With the test on, an equal or greater device depth passes, so depthOffset and depthScale must
// map nearer points to larger values. Off lets all pixels pass; depth writes still follow
// SetDepthWrite.
void SetDepthTest(int32_t on)
{
    GlideEntryPoints().grDepthBufferFunction(on != 0 ? glide::kCmpGEqual : glide::kCmpAlways);
}
// Without fog coordinates a request to turn fog on ends as fog off, since the mode looks its table
// up by that coordinate.
void SetFog(int32_t on)
{
    GlideEntryPoints().grFogMode(on != 0 && Glide().fogCoordinates != 0 ? glide::kFogWithTableOnFogCoord
                                                                        : glide::kFogDisable);
}
// Sets the constant colour along with the fog colour; null changes neither. Components belong in
// 0..255, because the mask wraps instead of clamping: 256 becomes 0. (255, 128, 0) packs to
// 0xFF800000, with the low byte zero.
void SetFogColor(const SColor3* rgb)
{
    if (rgb == nullptr)
        return;
    auto part = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFF; };
    const uint32_t value = ((part(rgb->red) * 256 + part(rgb->green)) * 256 + part(rgb->blue)) * 256;
    GlideEntryPoints().grFogColorValue(value);
    GlideEntryPoints().grConstantColorValue(value);
}
// One filter serves both shrinking and enlarging; the second argument is ignored.
void SetTextureFilter(int32_t smooth, int32_t)
{
    const int32_t filter = smooth != 0 ? glide::kTextureFilterBilinear : glide::kTextureFilterPoint;
    GlideEntryPoints().grTexFilterMode(Glide().pools[0].unit, filter, filter);
}
// Concerns the choice between mipmap levels, not the colour buffer. The last argument keeps
// blending between levels off.
void SetDither(int32_t on)
{
    GlideEntryPoints().grTexMipMapMode(0, on != 0 ? glide::kMipMapNearestDither : glide::kMipMapNearest, 0);
}

template <bool kFog>
void FillVariant(SRendererTable& t)
{
    t.DrawTriangle = &DrawTriangle<kFog>;
    t.DrawTriangleFog = &DrawTriangleFog<kFog, false>;
    t.DrawTriangleFogAlpha = &DrawTriangleFogAlpha<kFog>;
    t.DrawTriangleFogCulled = &DrawTriangleFog<kFog, true>;
    t.DrawTriangleRGBA = &DrawTriangleRGBA<kFog>;
    t.DrawTriangleRGBAFog = &DrawTriangleRGBAFog<kFog, false>;
    t.DrawTriangleRGBAFogCulled = &DrawTriangleRGBAFog<kFog, true>;
    t.DrawTriangleSpecular = &DrawTriangleSpecular<kFog>;
    t.DrawScreenRect = &DrawScreenRect<kFog>;
    t.DrawScreenRectLit = &DrawScreenRectLit<kFog>;
    t.FlushTriangleQueue = &FlushTriangleQueue<kFog>;
    t.DrawMeshFaces = &DrawMeshFaces<kFog>;
    t.HitTestFaces = &HitTestFaces<kFog>;
}

} // namespace

// Applies one mode to both s and t, so a texture cannot wrap in one direction and clamp in the
// other.
void GlideSetTextureWrap(int32_t on)
{
    const int32_t mode = on != 0 ? glide::kTextureClampWrap : glide::kTextureClampClamp;
    GlideEntryPoints().grTexClampMode(Glide().pools[0].unit, mode, mode);
}

// Starts empty and is grown by the mesh transforms. Growing may move the records, so do not keep
// pointers into it across a transform.
std::vector<SGlideVertex>& GlideVertices()
{
    static std::vector<SGlideVertex> vertices;
    return vertices;
}
std::vector<SGlideFogVertex>& GlideFogVertices()
{
    static std::vector<SGlideFogVertex> vertices;
    return vertices;
}
// DrawMeshFaces does not grow this queue but stops at its size, so while it is empty the faces of
// sorted textures are dropped.
std::vector<SGlideVertex>& GlideQueueVertices()
{
    static std::vector<SGlideVertex> vertices;
    return vertices;
}
std::vector<SGlideFogVertex>& GlideFogQueueVertices()
{
    static std::vector<SGlideFogVertex> vertices;
    return vertices;
}

void FillGlidePrimitiveSlots(SRendererTable& t, bool fog)
{
    if (fog)
        FillVariant<true>(t);
    else
        FillVariant<false>(t);
    // The remaining slots do not touch vertex records, so both variants share them.
    t.ReadScreenPixels = &ReadScreenPixels;
    t.SetBlendOff = &SetBlendOff;
    t.SetBlendAdditive = &SetBlendAdditive;
    t.SetBlendAlpha = &SetBlendAlpha;
    t.SetBlendModulate2x = &SetBlendModulate2x;
    t.SetDepthWrite = &SetDepthWrite;
    t.SetDepthTest = &SetDepthTest;
    t.SetTextureWrap = &GlideSetTextureWrap;
    t.SetFog = &SetFog;
    t.SetFogColor = &SetFogColor;
    t.SetTextureFilter = &SetTextureFilter;
    t.SetDither = &SetDither;
}
