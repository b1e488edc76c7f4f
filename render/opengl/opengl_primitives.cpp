// The OpenGL renderer's drawing, surface and state slots: the eight screen-triangle slots, the
// two screen rectangles (flipped: the table gives them with y downwards), the mesh faces of the
// transformed-vertex buffer with their hit test, the sorted triangle queue and its flush, texture
// images, the blend, depth, fog, filter and dither switches, gamma and the read-back of the
// screen. Screen triangles, rectangles, mesh faces and the queue's runs go into the draw batch
// (opengl_draw_batch.cpp), which sends them from client arrays, one draw per run of one state.

#include "render/opengl/opengl_renderer.h"

#include "render/graphics_settings.h"
#include "render/render_state.h"
#include "render/textures/texture.h"
#include "render/textures/texture_surface.h"
#include "render/triangle_queue.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

using namespace opengl;

namespace {

constexpr float kFogStep = 0.003921569f; // 1 / 255

// Turns a fog value into the coordinate sent with a vertex: 255 gives 0, 0 gives about 1, 51 gives
// 0.8.
inline float FogCoordinate(float fog) { return (255.0f - fog) * kFogStep; }

// Counter-clockwise on the screen with y upwards is positive.
inline float Facing(float ax, float ay, float bx, float by, float cx, float cy)
{
    // The cross product of two edges, which is twice the signed area. Corners (0,0), (4,0), (0,4)
    // give 4 * 4 - 0 * -4 = 16; swapping two corners gives -16, and three corners on one line give
    // 0.
    return (bx - ax) * (cy - by) - (by - ay) * (cx - bx);
}

// One corner as the triangle slots pass it on to ScreenTriangle. The point is borrowed from the
// caller and read before the slot returns.
struct SCorner {
    const SScreenPoint* p;
    float red, green, blue, alpha;
    float u, v;
    float fog; // the fog coordinate sent before the corner
};

// The limits themselves count as inside. A coordinate that is not a number fails its comparisons
// and so counts as outside.
inline bool InsideBox(const SScreenPoint& p)
{
    return p.x >= -2000.0f && p.x <= 2000.0f && p.y >= -2000.0f && p.y <= 2000.0f && p.z >= 0.0f && p.z <= 1.0f;
}

// rgba: the colours' four components are drawn, else three (alpha 1).
void ScreenTriangle(const SCorner (&c)[3], bool culled, bool rgba)
{
    SRenderState& rs = RenderState();
    // Counted before any test, while trianglesDrawn is counted after them, so the difference
    // between the two is what was dropped.
    ++rs.trianglesSubmitted;
    // Zero passes, so edge-on triangles are not culled here.
    if (culled && Facing(c[0].p->x, c[0].p->y, c[1].p->x, c[1].p->y, c[2].p->x, c[2].p->y) < 0.0f)
        return;
    // Nothing is cut at the box: one corner outside drops the whole triangle.
    for (const SCorner& corner : c)
        if (!InsideBox(*corner.p))
            return;
    ++rs.trianglesDrawn;
    SGLVertex corners[3];
    for (int k = 0; k < 3; ++k) {
        const SCorner& corner = c[k];
        // The values are matched to the members of SGLVertex by position, so this list has to
        // change together with that type. The last group, the secondary colour, is zero for screen
        // triangles.
        corners[k] = {corner.p->x,
                      corner.p->y,
                      OpenGLDepth(corner.p->z),
                      corner.red,
                      corner.green,
                      corner.blue,
                      rgba ? corner.alpha : 1.0f,
                      corner.fog,
                      corner.u,
                      corner.v,
                      {0, 0, 0}};
    }
    QueueOpenGLTriangles(corners, 3, rgba);
}

// A colour without alpha gets alpha 1. The fog is stored as given, so callers convert it with
// FogCoordinate first.
SCorner Corner3(const SScreenPoint* p, const SColor3* c, float u, float v, float fog)
{
    return {p, c->red, c->green, c->blue, 1.0f, u, v, fog};
}
SCorner Corner4(const SScreenPoint* p, const SColor4* c, float u, float v, float fog)
{
    return {p, c->red, c->green, c->blue, c->alpha, u, v, fog};
}

void DrawTriangle(const SScreenPoint* p0, const SColor3* c0, float u0, float v0, const SScreenPoint* p1,
                  const SColor3* c1, float u1, float v1, const SScreenPoint* p2, const SColor3* c2, float u2, float v2)
{
    // The 0 here is already a fog coordinate. Passing a fog value of 0 through FogCoordinate would
    // give about 1 instead.
    const SCorner c[3] = {Corner3(p0, c0, u0, v0, 0), Corner3(p1, c1, u1, v1, 0), Corner3(p2, c2, u2, v2, 0)};
    ScreenTriangle(c, false, false);
}

// The flag is a template argument, so that the culled and unculled slots share this body while
// each still has a plain function address for the table.
template <bool kCulled>
void DrawTriangleFog(const SScreenPoint* p0, const SColor3* c0, float u0, float v0, float f0, const SScreenPoint* p1,
                     const SColor3* c1, float u1, float v1, float f1, const SScreenPoint* p2, const SColor3* c2,
                     float u2, float v2, float f2)
{
    const SCorner c[3] = {Corner3(p0, c0, u0, v0, FogCoordinate(f0)), Corner3(p1, c1, u1, v1, FogCoordinate(f1)),
                          Corner3(p2, c2, u2, v2, FogCoordinate(f2))};
    ScreenTriangle(c, kCulled, false);
}

void DrawTriangleFogAlpha(const SScreenPoint* p0, const SColor3* c0, float u0, float v0, float f0,
                          const SScreenPoint* p1, const SColor3* c1, float u1, float v1, float f1,
                          const SScreenPoint* p2, const SColor3* c2, float u2, float v2, float f2, float alpha)
{
    // Corner3 fills in alpha 1; the loop below replaces it with the one alpha meant for the whole
    // triangle, and the last argument of ScreenTriangle makes it count.
    SCorner c[3] = {Corner3(p0, c0, u0, v0, FogCoordinate(f0)), Corner3(p1, c1, u1, v1, FogCoordinate(f1)),
                    Corner3(p2, c2, u2, v2, FogCoordinate(f2))};
    for (SCorner& corner : c)
        corner.alpha = alpha;
    ScreenTriangle(c, false, true);
}

void DrawTriangleRGBA(const SScreenPoint* p0, const SColor4* c0, float u0, float v0, const SScreenPoint* p1,
                      const SColor4* c1, float u1, float v1, const SScreenPoint* p2, const SColor4* c2, float u2,
                      float v2)
{
    const SCorner c[3] = {Corner4(p0, c0, u0, v0, 0), Corner4(p1, c1, u1, v1, 0), Corner4(p2, c2, u2, v2, 0)};
    ScreenTriangle(c, false, true);
}

template <bool kCulled>
void DrawTriangleRGBAFog(const SScreenPoint* p0, const SColor4* c0, float u0, float v0, float f0,
                         const SScreenPoint* p1, const SColor4* c1, float u1, float v1, float f1,
                         const SScreenPoint* p2, const SColor4* c2, float u2, float v2, float f2)
{
    const SCorner c[3] = {Corner4(p0, c0, u0, v0, FogCoordinate(f0)), Corner4(p1, c1, u1, v1, FogCoordinate(f1)),
                          Corner4(p2, c2, u2, v2, FogCoordinate(f2))};
    ScreenTriangle(c, kCulled, true);
}

void DrawTriangleSpecular(const SScreenPoint* p0, const SColor4* c0, const SColor3*, float u0, float v0, float f0,
                          const SScreenPoint* p1, const SColor4* c1, const SColor3*, float u1, float v1, float f1,
                          const SScreenPoint* p2, const SColor4* c2, const SColor3*, float u2, float v2, float f2)
{
    const SCorner c[3] = {Corner4(p0, c0, u0, v0, FogCoordinate(f0)), Corner4(p1, c1, u1, v1, FogCoordinate(f1)),
                          Corner4(p2, c2, u2, v2, FogCoordinate(f2))};
    ScreenTriangle(c, false, true);
}

// One fan of four corners (right top, left top, left bottom, right bottom) at the depth as given,
// each its colour; the rows flipped into the window's upward rows. It is queued
// (opengl_draw_batch.cpp) and drawn with the next call that is not a draw or a state.
void Rectangle(float left, float right, float top, float bottom, float uLeft, float uRight, float vTop, float vBottom,
               const SColor4 (&colours)[4], float depth)
{
    SRenderState& rs = RenderState();
    const float h = rs.projectionHalfHeight;
    // Turns rows counted from the top into rows counted from the bottom: with a half height of
    // 300, row 10 becomes 600 - 10 - 1 = 589.
    const float flippedTop = 2.0f * h - top - 1.0f, flippedBottom = 2.0f * h - bottom - 1.0f;
    // A rectangle counts as two triangles. It passes neither the facing test nor the box test, so
    // both counters rise together.
    rs.trianglesSubmitted += 2;
    rs.trianglesDrawn += 2;
    const float xs[4] = {right, left, left, right}, ys[4] = {flippedTop, flippedTop, flippedBottom, flippedBottom};
    const float us[4] = {uRight, uLeft, uLeft, uRight}, vs[4] = {vTop, vTop, vBottom, vBottom};
    QueueOpenGLRect(xs, ys, us, vs, colours, depth);
}

// Red is in the lowest byte, alpha in the highest. Dividing by 256 makes 128 exactly 0.5, and 255
// becomes 0.99609375, so a full byte stays just under 1.
inline SColor4 Unpacked(uint32_t colour)
{
    return {static_cast<float>(colour & 0xFF) / 256.0f, static_cast<float>(colour >> 8 & 0xFF) / 256.0f,
            static_cast<float>(colour >> 16 & 0xFF) / 256.0f, static_cast<float>(colour >> 24) / 256.0f};
}

void DrawScreenRect(float left, float right, float top, float bottom, float uLeft, float uRight, float vTop,
                    float vBottom, uint32_t colour, float depth)
{
    const SColor4 c = Unpacked(colour);
    const SColor4 colours[4] = {c, c, c, c};
    Rectangle(left, right, top, bottom, uLeft, uRight, vTop, vBottom, colours, depth);
}

// Like DrawScreenRect, but each corner's colour is multiplied by the light found at that corner,
// so the light is blended across the rectangle from four samples. Alpha is left as unpacked.
void DrawScreenRectLit(float left, float right, float top, float bottom, float uLeft, float uRight, float vTop,
                       float vBottom, uint32_t colour, float depth)
{
    const SRenderState& rs = RenderState();
    const SRectLights& lights = rs.rectLights;
    const SColor4 c = Unpacked(colour);
    const float width = static_cast<float>(rs.screenWidth), height = static_cast<float>(rs.screenHeight);
    // In the fan's corner order, before the flip.
    const float xs[4] = {right, left, left, right}, ys[4] = {top, top, bottom, bottom};
    SColor4 colours[4];
    for (int i = 0; i < 4; ++i) {
        // The lights are asked with positions as fractions of the screen: x = 200 on a width of
        // 800 gives 0.25. A screen size of 0 gives 0 and avoids the division.
        const float cx = width > 0 ? xs[i] / width : 0.0f, cy = height > 0 ? ys[i] / height : 0.0f;
        float sum[3];
        lights.LightAt(cx, cy, sum);
        colours[i] = {c.red * sum[0], c.green * sum[1], c.blue * sum[2], c.alpha};
    }
    Rectangle(left, right, top, bottom, uLeft, uRight, vTop, vBottom, colours, depth);
}

// Queues count vertices (whole triangles) to be drawn from client arrays. alpha: the colours'
// four components are drawn, else three (alpha 1), as glColor3f would give them.
void DrawVertexArray(const SGLVertex* vertices, size_t count, bool alpha)
{
    QueueOpenGLTriangles(vertices, count, alpha);
}

// The draw buffer holding at least count vertices.
SGLVertex* DrawBuffer(size_t count)
{
    // One scratch buffer serves both the queue flush and the mesh faces. It grows but does not
    // shrink, and growing can move it, so a caller asks once for the largest size it may need and
    // a pointer from an earlier call must not be used after that.
    std::vector<SGLVertex>& buffer = OpenGL().drawVertices;
    if (buffer.size() < count)
        buffer.resize(count);
    return buffer.data();
}

// The queue's triangles in key order, each run of one texture and frame in one draw, with the
// corners in the order 0, 2, 1. The first flush of a frame sends the frame so far to the driver.
int32_t FlushTriangleQueue()
{
    // Key i belongs to the three vertices from i * 3 on. The count is returned as found and is not
    // reset here.
    CTriangleQueueKeys& keys = TriangleQueueKeys();
    const int32_t count = std::min<int32_t>(TriangleQueueCount(), keys.GetCount());
    const std::vector<SGLVertex>& vertices = OpenGL().queueVertices;
    // The number of triangles actually drawn is held to what the vertex array can supply, so it
    // may be lower than the count returned.
    const int32_t queued = std::min<int32_t>(count, static_cast<int32_t>(vertices.size() / 3));
    SGLVertex* run = DrawBuffer(static_cast<size_t>(queued) * 3);
    size_t inRun = 0;
    const CTexture* boundTexture = nullptr;
    int32_t boundFrame = 0;
    // Tells whether a key has been seen yet, since a null texture and frame 0 are also values that
    // a key can hold.
    bool bound = false;
    for (int32_t i = 0; i < queued; ++i) {
        const STriangleQueueKey& key = keys[i];
        if (!bound || key.texture != boundTexture || key.frameSelector != boundFrame) {
            // The finished run has to be handed over before Bind changes the state it is to be
            // drawn with. On the first key the run is still empty.
            DrawVertexArray(run, inRun, false);
            inRun = 0;
            if (key.texture != nullptr)
                key.texture->Bind(static_cast<uint32_t>(key.frameSelector), kFullDetail);
            boundTexture = key.texture;
            boundFrame = key.frameSelector;
            bound = true;
        }
        ++RenderState().trianglesDrawn;
        const SGLVertex* v = &vertices[static_cast<size_t>(i) * 3];
        // Swapping the last two corners reverses the winding. DrawMeshFaces does the same for
        // faces it draws at once, so both paths hand over triangles turned the same way.
        run[inRun++] = v[0];
        run[inRun++] = v[2];
        run[inRun++] = v[1];
    }
    // The last run is not followed by a change of key, so the loop has not handed it over.
    DrawVertexArray(run, inRun, false);
    // The first queue of a frame ends the view's world: it is sent to the driver now, so that the
    // software rasteriser draws it while the interface is built.
    SOpenGLState& state = OpenGL();
    // The stored frame number lets this happen once per frame, however many flushes follow.
    // glFlush starts the work without waiting for it to finish, unlike the glFinish in
    // ReadScreenPixels.
    if (state.sentFrame != RenderState().frameNumber) {
        state.sentFrame = RenderState().frameNumber;
        GL().glFlush();
    }
    return count;
}

// A face takes part when no corner is clipped or outside the buffer and it faces the viewer.
bool FaceUnclipped(const SMeshFace& face)
{
    // Each index is compared with the shorter of the two arrays before it is used, so a face
    // naming a vertex that does not exist is refused and not read. FaceFacing has no such check
    // and relies on this one having passed.
    const std::vector<SGLVertex>& vertices = OpenGL().vertices;
    const CDynArray<SVertexClip>& clips = VertexClips();
    const size_t limit = std::min(vertices.size(), static_cast<size_t>(clips.GetCount()));
    for (uint16_t index : face.index)
        if (index >= limit || clips[index].clipped != 0)
            return false;
    return true;
}

float FaceFacing(const SMeshFace& face)
{
    const std::vector<SGLVertex>& vertices = OpenGL().vertices;
    const SGLVertex& a = vertices[face.index[0]];
    const SGLVertex& b = vertices[face.index[1]];
    const SGLVertex& c = vertices[face.index[2]];
    return Facing(a.x, a.y, b.x, b.y, c.x, c.y);
}

void DrawMeshFaces(CTexture* texture, const SFaceList* faces, int32_t mask)
{
    SRenderState& rs = RenderState();
    const int32_t count = faces != nullptr ? faces->GetCount() : 0;
    // Counts every face of the list, including those the pass mask or the tests below reject.
    rs.trianglesSubmitted += count;
    if (count == 0)
        return;
    std::vector<SGLVertex>& vertices = OpenGL().vertices;
    // The order matters: FaceFacing reads the vertices without checking the indices, so
    // FaceUnclipped has to come first. Faces seen exactly edge-on pass here, though HitTestFaces
    // refuses them.
    auto eligible = [&](const SMeshFace& face) {
        return (face.passMask & mask) != 0 && FaceUnclipped(face) && FaceFacing(face) >= 0.0f;
    };
    // Faces of a sorted texture are stored for FlushTriangleQueue and nothing is bound or drawn
    // now. trianglesDrawn is raised at the flush, not here.
    if (texture != nullptr && texture->IsSorted()) {
        CTriangleQueueKeys& keys = TriangleQueueKeys();
        int32_t& queued = TriangleQueueCount();
        std::vector<SGLVertex>& queue = OpenGL().queueVertices;
        for (int32_t i = 0; i < count; ++i) {
            const SMeshFace& face = (*faces)[i];
            if (!eligible(face))
                continue;
            // A full queue drops the face; the frame view grows the queue between views.
            if (queued >= keys.GetCount() || static_cast<size_t>(queued + 1) * 3 > queue.size())
                break;
            // The frame selector is kept with the key because it may have changed by the time the
            // queue is flushed. The corners are copied for the same reason: the next part's
            // transform overwrites the vertex buffer from its start.
            SetTriangleQueueKey(queued, texture, static_cast<int32_t>(rs.textureFrameSelector));
            for (int k = 0; k < 3; ++k)
                queue[static_cast<size_t>(queued) * 3 + k] = vertices[face.index[k]];
            // This is a reference to the shared count, raised last, once the key and all three
            // corners are in place.
            ++queued;
        }
        return;
    }
    // One pass with the states the binding set (no register combiners for the normal-map passes),
    // the faces' corners in the order 0, 2, 1, in one draw.
    if (texture != nullptr)
        texture->Bind(rs.textureFrameSelector, kFullDetail);
    // Sized for the case that every face is drawn, so that the pointer stays valid and the loop
    // needs no check of its own.
    SGLVertex* out = DrawBuffer(static_cast<size_t>(count) * 3);
    size_t drawn = 0;
    for (int32_t i = 0; i < count; ++i) {
        const SMeshFace& face = (*faces)[i];
        if (!eligible(face))
            continue;
        ++rs.trianglesDrawn;
        out[drawn++] = vertices[face.index[0]];
        out[drawn++] = vertices[face.index[2]];
        out[drawn++] = vertices[face.index[1]];
    }
    // The vertices' own alpha is used here, while the queue flush passes false and draws its
    // triangles with alpha 1.
    DrawVertexArray(out, drawn, true);
}

// Answers 1 at the first face that contains the hit-test point, without comparing depths, so it
// tells that the part is hit but not where. It reads the vertex buffer and clip records, so it has
// to follow the transform of the same part and come before the next one.
int32_t HitTestFaces(const SFaceList* faces)
{
    const SRenderState& rs = RenderState();
    const float px = rs.hitTestX, py = rs.hitTestY;
    const std::vector<SGLVertex>& vertices = OpenGL().vertices;
    const int32_t count = faces != nullptr ? faces->GetCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const SMeshFace& face = (*faces)[i];
        if (!FaceUnclipped(face) || !(FaceFacing(face) > 0.0f))
            continue;
        const SGLVertex& a = vertices[face.index[0]];
        const SGLVertex& b = vertices[face.index[1]];
        const SGLVertex& c = vertices[face.index[2]];
        // One signed area per edge; the point is inside when all three are positive, so a point
        // exactly on an edge is not a hit. For (0,0), (4,0), (0,4) the point (1,1) gives 4, 8 and
        // 4, and the point (3,3) gives -8 for the second edge and misses.
        if ((b.y - a.y) * (a.x - px) - (b.x - a.x) * (a.y - py) > 0.0f &&
            (c.y - b.y) * (b.x - px) - (c.x - b.x) * (b.y - py) > 0.0f &&
            (c.x - px) * (a.y - c.y) - (c.y - py) * (a.x - c.x) > 0.0f)
            return 1;
    }
    return 0;
}

// Sets both arrays to the given sizes, which can also shorten them: 0 frees an array and a
// negative count leaves it as it is. MakeRoom may lengthen the vertex buffer again for a larger
// part.
void ReserveVertices(int32_t vertexCount, int32_t queueVertexCount)
{
    SizeOpenGLVertices(OpenGL().vertices, vertexCount);
    SizeOpenGLVertices(OpenGL().queueVertices, queueVertexCount);
}

void ReadScreenPixels(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t* out)
{
    const SOpenGLEntryPoints& g = GL();
    // Both end corners belong to the rectangle, so x from 10 to 19 is 10 pixels wide. The caller's
    // buffer has to hold w * h values.
    const int32_t w = x2 - x1 + 1, h = y2 - y1 + 1;
    if (out == nullptr || w <= 0 || h <= 0)
        return;
    g.glFinish();
    // OpenGL counts rows from the bottom: on a screen 600 high, rows 0 to 9 from the top start at
    // 600 - 1 - 9 = 590.
    g.glReadPixels(x1, RenderState().screenHeight - 1 - y2, w, h, kGlRgba, kGlUnsignedByte, out);
    // The rows arrive bottom first, so they are swapped in pairs from the outside in. With 5 rows,
    // 0 and 4 change places, then 1 and 3, and row 2 stays.
    for (int32_t top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(out + static_cast<size_t>(top) * w, out + static_cast<size_t>(top + 1) * w,
                         out + static_cast<size_t>(bottom) * w);
}

void SetGamma(float red, float green, float blue)
{
    SOpenGLState& state = OpenGL();
    if (!state.open)
        return;
    uint16_t ramps[3 * 256];
    const float gammas[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i) {
            // The table holds 256 steps for red, then green, then blue. With gamma 1, step 128
            // gives 32896, which is 0x8080, and the mask below leaves 0x8000.
            const double value = std::pow(i / 255.0, 1.0 / gammas[c]) * 65535.0;
            // Clamping alone would not catch a result that is not a number, and casting one to an
            // integer is undefined. Such results and infinite ones, for example from a negative
            // gamma at step 0, become the highest value.
            const double clamped = std::isfinite(value) ? std::clamp(value, 0.0, 65535.0) : 65535.0;
            ramps[c * 256 + i] = static_cast<uint16_t>(static_cast<uint32_t>(clamped) & 0xFF00);
        }
    }
    SetDeviceGammaRamp(state.dc, ramps);
}

// Any one of the three bits is enough. The answer picks the stored format in UploadSurface and the
// blending in BindSurface, so the two stay in step.
bool AlphaImage(const CTextureSurface* surface) { return (surface->flags & (0x10 | 0x20 | 0x40)) != 0; }

// The filters belong to the texture bound at the moment, not to the renderer as a whole, so this
// has to follow glBindTexture.
void ApplyFilters(const SOpenGLEntryPoints& g)
{
    const GLint filter = GraphicsVariables().smoothTextures != 0 ? kGlLinear : kGlNearest;
    g.glTexParameteri(kGlTexture2D, kGlTextureMinFilter, filter);
    g.glTexParameteri(kGlTexture2D, kGlTextureMagFilter, filter);
}

// The entry points for changing or freeing a texture (0: a texture made anew). While draws wait
// that do not use it, they may stay queued: the change reaches no pixel they draw. Otherwise
// they are sent first.
const SOpenGLEntryPoints& ForTexture(GLuint texture)
{
    // The first return leaves the waiting draws queued, so a caller that binds another texture has
    // to finish with RestoreQueuedBinding.
    if (QueuedDrawState() != nullptr && (texture == 0 || !QueueUsesTexture(texture)))
        return OpenGLEntryPoints();
    return GL();
}

// After a texture was changed with draws waiting, the driver's binding and texturing are put
// back to those the queued draws start from.
void RestoreQueuedBinding(const SOpenGLEntryPoints& g)
{
    const SGLDrawState* queued = QueuedDrawState();
    if (queued == nullptr)
        return;
    // The state to restore is the one the driver had when the waiting draws began, not the newest
    // one asked for, which is in the record QueuedDrawState returns.
    const SGLDrawState& drawn = OpenGL().batch.drawn;
    g.glBindTexture(kGlTexture2D, drawn.texture);
    if (drawn.texturing)
        g.glEnable(kGlTexture2D);
    else
        g.glDisable(kGlTexture2D);
}

int32_t BindSurface(CTextureSurface* surface)
{
    const GLint wrap = OpenGL().textureWrap != 0 ? kGlRepeat : kGlClamp;
    // While draws wait, binding just writes the wanted state into the record, without touching the
    // driver. The path below makes the same settings directly, so a change to one has to be made
    // in the other.
    if (SGLDrawState* queued = QueuedDrawState()) {
        const GLint filter = GraphicsVariables().smoothTextures != 0 ? kGlLinear : kGlNearest;
        queued->texturing = true;
        queued->texture = static_cast<GLuint>(surface->rendererWord);
        queued->minFilter = queued->magFilter = filter;
        queued->envMode = kGlModulate;
        queued->blend = AlphaImage(surface);
        // The blend factors are left as they were when blending is off, since they have no effect
        // then.
        if (queued->blend) {
            queued->blendSource = kGlSrcAlpha;
            queued->blendDestination = kGlOneMinusSrcAlpha;
        }
        queued->wrapS = queued->wrapT = wrap;
        // Kept up to date on both paths, so that the renderer's own note of blending agrees with
        // what was asked for.
        OpenGL().blend = queued->blend;
        return 1;
    }
    const SOpenGLEntryPoints& g = GL();
    g.glEnable(kGlTexture2D);
    g.glBindTexture(kGlTexture2D, static_cast<GLuint>(surface->rendererWord));
    ApplyFilters(g);
    g.glTexEnvi(kGlTextureEnv, kGlTextureEnvMode, kGlModulate);
    OpenGL().blend = AlphaImage(surface);
    if (AlphaImage(surface)) {
        g.glEnable(kGlBlend);
        g.glBlendFunc(kGlSrcAlpha, kGlOneMinusSrcAlpha);
    } else {
        g.glDisable(kGlBlend);
    }
    // Wrapping is stored with each texture, and UploadSurface leaves it at repeat, so the current
    // choice has to be set again at every bind.
    g.glTexParameteri(kGlTexture2D, kGlTextureWrapS, wrap);
    g.glTexParameteri(kGlTexture2D, kGlTextureWrapT, wrap);
    return 1;
}

int32_t UploadSurface(CTextureSurface* surface)
{
    SOpenGLState& state = OpenGL();
    // An image without a name of its own and nothing asked anew goes into the bound texture.
    const bool named = surface->rendererWord != 0 || surface->uploadedDetail < surface->requestedDetail;
    const SOpenGLEntryPoints& g = named ? ForTexture(static_cast<GLuint>(surface->rendererWord)) : GL();
    int32_t w = surface->width, h = surface->height, levels = surface->levelCount;
    const uint32_t* pixels = surface->Pixels();
    int64_t at = 0;
    // Skips the largest levels when less detail is asked for, moving past their pixels. A
    // requestedDetail of 4094 skips two: a 256 x 256 image with 5 levels starts at 65536 + 16384 =
    // 81920, at 64 x 64, with 3 levels left. It stops early at a width of 32 or at the last level.
    for (int32_t skip = 4096 - surface->requestedDetail; skip > 0 && w > 32 && levels > 1; --skip) {
        at += static_cast<int64_t>(w) * h;
        w /= 2;
        h /= 2;
        --levels;
    }
    const GLint internal = AlphaImage(surface) ? kGlRgba : kGlRgb;
    g.glEnable(kGlTexture2D);
    // A request for more detail than was uploaded gets a new texture name and gives up the old
    // one. Otherwise the image is loaded again into the name it has.
    if (surface->uploadedDetail < surface->requestedDetail) {
        GLuint name = 0;
        g.glGenTextures(1, &name);
        // When the driver supplies no name, the renderer's own counter does.
        if (name == 0)
            name = state.nextTextureName++;
        // The comparison keeps a name that has just been taken from being deleted again.
        if (surface->rendererWord != 0 && static_cast<GLuint>(surface->rendererWord) != name) {
            const GLuint old = static_cast<GLuint>(surface->rendererWord);
            g.glDeleteTextures(1, &old);
        }
        surface->rendererWord = name;
        if (name != 0)
            g.glBindTexture(kGlTexture2D, name);
    } else if (surface->rendererWord != 0) {
        g.glBindTexture(kGlTexture2D, static_cast<GLuint>(surface->rendererWord));
    }
    const bool converts = (surface->flags & kImageConvertsItself) != 0 && surface->convertPixels != nullptr;
    // Without pixels this is 0, so the size check in the loop stops at the first level, unless the
    // image converts itself.
    const int64_t available = pixels != nullptr ? surface->pixelCount : 0;
    int32_t uploaded = 0;
    // Also ends when halving brings a side to 0: an image of 64 x 16 goes through 32 x 8, 16 x 4
    // and 8 x 2 to 4 x 1 and stops after 5 levels, whatever levelCount says.
    for (int32_t level = 0; level < levels && w > 0 && h > 0; ++level) {
        const int64_t size = static_cast<int64_t>(w) * h;
        const void* data = nullptr;
        if (converts) {
            // The buffer holds the level being converted, however large.
            if (state.conversion.size() < static_cast<size_t>(size))
                state.conversion.resize(static_cast<size_t>(size));
            surface->convertPixels(*surface, w, h, 5, state.conversion.data());
            data = state.conversion.data();
        } else {
            // A level the image's pixels do not hold whole is not uploaded.
            if (at + size > available)
                break;
            data = pixels + at;
            at += size;
        }
        // Levels are numbered from 0 after the skipped ones, so the largest level kept becomes the
        // texture's base.
        g.glTexImage2D(kGlTexture2D, level, internal, w, h, 0, kGlRgba, kGlUnsignedByte, data);
        ++uploaded;
        w /= 2;
        h /= 2;
    }
    // The levels uploaded are the whole chain, so that mipmapped filtering finds it complete.
    if (uploaded > 0)
        g.glTexParameteri(kGlTexture2D, kGlTextureMaxLevel, uploaded - 1);
    ApplyFilters(g);
    g.glTexParameteri(kGlTexture2D, kGlTextureWrapS, kGlRepeat);
    g.glTexParameteri(kGlTexture2D, kGlTextureWrapT, kGlRepeat);
    // An image loaded into the texture that was already bound leaves that binding alone.
    if (surface->rendererWord != 0)
        g.glBindTexture(kGlTexture2D, 0);
    // Has to come after the unbinding above, which would otherwise undo the binding the waiting
    // draws need.
    RestoreQueuedBinding(g);
    // Once the two details are equal, the next upload reuses the name, until a higher detail is
    // requested.
    surface->uploadedDetail = surface->requestedDetail;
    return surface->rendererWord != 0 ? 1 : 0;
}

void FreeSurface(CTextureSurface* surface)
{
    const GLuint name = static_cast<GLuint>(surface->rendererWord);
    // Draws still waiting that use this texture are sent before it is deleted; otherwise they
    // would be drawn without their image.
    if (name != 0)
        ForTexture(name).glDeleteTextures(1, &name);
    // Both fields are cleared, so that a later upload with a requestedDetail above 0 makes a new
    // texture instead of using the freed name.
    surface->uploadedDetail = 0;
    surface->rendererWord = 0;
}

// The pattern of the state switches below: while draws wait, the change goes into the record for
// the draws that follow, and the waiting ones keep their state. With nothing waiting it goes
// straight to the driver.
void EnableTexturing(int32_t on)
{
    if (SGLDrawState* queued = QueuedDrawState()) {
        queued->texturing = on != 0;
        return;
    }
    if (on != 0)
        GL().glEnable(kGlTexture2D);
    else
        GL().glDisable(kGlTexture2D);
}

void SetBlendOff()
{
    OpenGL().blend = false;
    if (SGLDrawState* queued = QueuedDrawState()) {
        queued->blend = false;
        return;
    }
    GL().glDisable(kGlBlend);
}
// Adds the drawn colour to the one on the screen: 0.3 over 0.4 gives 0.7, and sums above 1 end at
// 1 in an ordinary colour buffer. The texture environment is not changed, unlike in SetBlendAlpha.
void SetBlendAdditive()
{
    OpenGL().blend = true;
    if (SGLDrawState* queued = QueuedDrawState()) {
        queued->blend = true;
        queued->blendSource = queued->blendDestination = kGlOne;
        return;
    }
    GL().glEnable(kGlBlend);
    GL().glBlendFunc(kGlOne, kGlOne);
}
// Mixes by the drawn alpha: 0.8 at alpha 0.25 over 0.4 gives 0.2 + 0.3 = 0.5. It also sets
// modulation, so that the texture is multiplied with the vertex colour and alpha.
void SetBlendAlpha()
{
    OpenGL().blend = true;
    if (SGLDrawState* queued = QueuedDrawState()) {
        queued->blend = true;
        queued->envMode = kGlModulate;
        queued->blendSource = kGlSrcAlpha;
        queued->blendDestination = kGlOneMinusSrcAlpha;
        return;
    }
    GL().glEnable(kGlBlend);
    GL().glTexEnvi(kGlTextureEnv, kGlTextureEnvMode, kGlModulate);
    GL().glBlendFunc(kGlSrcAlpha, kGlOneMinusSrcAlpha);
}
void SetDepthWrite(int32_t on)
{
    OpenGL().depthWrite = on != 0;
    if (SGLDrawState* queued = QueuedDrawState()) {
        queued->depthWrite = on != 0;
        return;
    }
    GL().glDepthMask(on != 0 ? 1 : 0);
}
// Off means a comparison that lets everything pass, not a disabled depth test. In OpenGL disabling
// the test also stops depth writes, which would override SetDepthWrite.
void SetDepthTest(int32_t on)
{
    OpenGL().depthTest = on != 0;
    if (SGLDrawState* queued = QueuedDrawState()) {
        queued->depthFunc = on != 0 ? kGlLequal : kGlAlways;
        return;
    }
    GL().glDepthFunc(on != 0 ? kGlLequal : kGlAlways);
}
void SetTextureFilter(int32_t smooth, int32_t mipmap)
{
    // mipmap counts only together with smooth. The magnification filter has no mipmap form, so it
    // depends on smooth alone.
    const GLint minification = smooth == 0 ? kGlNearest : (mipmap != 0 ? kGlNearestMipmapLinear : kGlLinear);
    if (SGLDrawState* queued = QueuedDrawState()) {
        queued->minFilter = minification;
        queued->magFilter = smooth != 0 ? kGlLinear : kGlNearest;
        return;
    }
    GL().glTexParameteri(kGlTexture2D, kGlTextureMinFilter, minification);
    GL().glTexParameteri(kGlTexture2D, kGlTextureMagFilter, smooth != 0 ? kGlLinear : kGlNearest);
}
void SetDither(int32_t on)
{
    if (SGLDrawState* queued = QueuedDrawState()) {
        queued->dither = on != 0;
        return;
    }
    if (on != 0)
        GL().glEnable(kGlDither);
    else
        GL().glDisable(kGlDither);
}
// Fog has no field written in the queued state here, so this and SetFogColor go through GL() even
// while draws wait.
void SetFog(int32_t on)
{
    if (on != 0)
        GL().glEnable(kGlFog);
    else
        GL().glDisable(kGlFog);
}
void SetFogColor(const SColor3* colour)
{
    if (colour == nullptr)
        return;
    // The copy keeps the colour after the call, since the caller's object is not held. A null
    // colour leaves both the copy and the driver as they were.
    float* copy = OpenGL().fogColor;
    copy[0] = colour->red;
    copy[1] = colour->green;
    copy[2] = colour->blue;
    const GLfloat value[4] = {copy[0], copy[1], copy[2], 0.0f};
    GL().glFogfv(kGlFogColor, value);
}
// Makes no driver call: the range is applied to the vertices when they are transformed, so those
// already in the buffer keep their old depth. A range from 0.1 to 0.9 stores a scale of 0.8.
void SetDepthRange(float nearDepth, float farDepth)
{
    SRenderState& rs = RenderState();
    rs.depthNear = nearDepth;
    rs.depthFar = farDepth;
    OpenGL().depthNear = nearDepth;
    OpenGL().depthScale = farDepth - nearDepth;
}
int32_t HasVertexFog() { return HasExtension("GL_EXT_fog_coord"); }

} // namespace

void OpenGLSetTextureWrap(int32_t repeat)
{
    // Remembered for BindSurface, which applies it to each texture bound later; the rest of the
    // function applies it to the one bound now.
    OpenGL().textureWrap = repeat != 0 ? 1 : 0;
    const GLint wrap = repeat != 0 ? kGlRepeat : kGlClamp;
    if (SGLDrawState* queued = QueuedDrawState()) {
        queued->wrapS = queued->wrapT = wrap;
        return;
    }
    GL().glTexParameteri(kGlTexture2D, kGlTextureWrapS, wrap);
    GL().glTexParameteri(kGlTexture2D, kGlTextureWrapT, wrap);
}

void SizeOpenGLVertices(std::vector<SGLVertex>& array, int32_t count)
{
    if (count < 0)
        return;
    if (count == 0) {
        // Swapping with an empty vector gives the memory back, while resizing to 0 would keep it.
        std::vector<SGLVertex>().swap(array);
        return;
    }
    const size_t n = static_cast<size_t>(count);
    // Growth leaves some room to spare, so that counts rising a little at a time do not move the
    // array each time. With capacity 9000 and n = 10000 the step is 1250 held to 1024, so 10024
    // are reserved. An empty array skips this and is sized directly.
    if (n > array.capacity() && !array.empty()) {
        const size_t step = std::clamp<size_t>(n / 8, 4, 1024);
        array.reserve(std::max(n, array.capacity() + step));
    }
    // Vertices already there are kept and added ones are zeroed. Any pointer into the array has to
    // be fetched again afterwards.
    array.resize(n, SGLVertex{});
}

// The fog slots with and without culling are two instances of one template, so the true or false
// here is what tells them apart.
void FillOpenGLPrimitiveSlots(SRendererTable& t)
{
    t.DrawTriangle = &DrawTriangle;
    t.DrawTriangleFog = &DrawTriangleFog<false>;
    t.DrawTriangleFogAlpha = &DrawTriangleFogAlpha;
    t.DrawTriangleFogCulled = &DrawTriangleFog<true>;
    t.DrawTriangleRGBA = &DrawTriangleRGBA;
    t.DrawTriangleRGBAFog = &DrawTriangleRGBAFog<false>;
    t.DrawTriangleRGBAFogCulled = &DrawTriangleRGBAFog<true>;
    t.DrawTriangleSpecular = &DrawTriangleSpecular;
    t.DrawScreenRect = &DrawScreenRect;
    t.DrawScreenRectLit = &DrawScreenRectLit;
    t.DrawMeshFaces = &DrawMeshFaces;
    t.HitTestFaces = &HitTestFaces;
    t.FlushTriangleQueue = &FlushTriangleQueue;
    t.ReserveVertices = &ReserveVertices;
    t.ReadScreenPixels = &ReadScreenPixels;
    t.EnableTexturing = &EnableTexturing;
    t.BindSurface = &BindSurface;
    t.UploadSurface = &UploadSurface;
    t.FreeSurface = &FreeSurface;
    t.SetBlendAdditive = &SetBlendAdditive;
    t.SetBlendOff = &SetBlendOff;
    t.SetBlendAlpha = &SetBlendAlpha;
    t.SetTextureWrap = &OpenGLSetTextureWrap;
    t.SetDepthWrite = &SetDepthWrite;
    t.SetDepthTest = &SetDepthTest;
    t.SetTextureFilter = &SetTextureFilter;
    t.SetDither = &SetDither;
    t.SetFogColor = &SetFogColor;
    t.SetFog = &SetFog;
    t.SetDepthRange = &SetDepthRange;
    t.HasVertexFog = &HasVertexFog;
    t.SetGamma = &SetGamma;
}
