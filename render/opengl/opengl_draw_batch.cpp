// The OpenGL renderer's draw batch: screen rectangles and whole triangles sent to the driver in
// runs of one state, each run's triangles in as few calls as their colours allow. The interface draws hundreds of small
// rectangles a frame whose textures, blending and dithering change from one element to the next, and the objects of a
// view change texture from one part to the next; the software driver keeps a record of its whole state for every draw
// that follows a change, which is most of the time it spends on them. Draws that share no pixel can be sent in any
// order without changing one, so a draw is moved back to the last run of its state when no draw between overlaps its
// screen box; overlapping ones keep their order. The state slots record into the batch's current state while draws
// wait, and any other call of the renderer (it goes through GL()) sends the runs first and leaves the driver in that
// state.

#include "render/opengl/opengl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace opengl;

namespace {

// How many queued draws a new one is checked against before it starts a run of its own.
constexpr int32_t kOverlapLookBack = 256;

// Whether two draws may share a pixel: their ranges of pixel centres meet in both directions.
bool Overlap(const SGLDrawBatch::SDraw& a, const SGLDrawBatch::SDraw& b)
{
    return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

// The columns and rows of the pixel centres (i + 0.5, j + 0.5) that the draw's corners' box
// holds: a triangle covers no pixel whose centre lies outside its box. The box is grown by an
// eighth of a pixel for the driver's snapping of corners to its grid of subpixels, so that
// rectangles meeting at a pixel edge share no pixel, while ones that meet on a row or column of
// centres (half-pixel offsets) do. One with a corner not finite covers the whole plane, so that it
// keeps its place.
void TakeBox(SGLDrawBatch::SDraw& draw, const SGLVertex* corners, size_t count)
{
    float left = corners[0].x, right = left, bottom = corners[0].y, top = bottom;
    bool finite = true;
    for (size_t i = 0; i < count; ++i) {
        const SGLVertex& c = corners[i];
        finite = finite && std::isfinite(c.x) && std::isfinite(c.y);
        left = std::min(left, c.x);
        right = std::max(right, c.x);
        bottom = std::min(bottom, c.y);
        top = std::max(top, c.y);
    }
    if (!finite) {
        draw.left = draw.bottom = -INFINITY;
        draw.right = draw.top = INFINITY;
        return;
    }
    constexpr float kSnap = 0.125f;
    draw.left = std::ceil(left - 0.5f - kSnap);
    draw.right = std::floor(right - 0.5f + kSnap);
    draw.bottom = std::ceil(bottom - 0.5f - kSnap);
    draw.top = std::floor(top - 0.5f + kSnap);
}

SGLDrawState ReadDriverState(const SOpenGLEntryPoints& g)
{
    SGLDrawState s;
    GLint value = 0;
    g.glGetIntegerv(kGlTextureBinding2D, &value);
    s.texture = static_cast<GLuint>(value);
    g.glGetTexParameteriv(kGlTexture2D, kGlTextureMinFilter, &s.minFilter);
    g.glGetTexParameteriv(kGlTexture2D, kGlTextureMagFilter, &s.magFilter);
    g.glGetTexParameteriv(kGlTexture2D, kGlTextureWrapS, &s.wrapS);
    g.glGetTexParameteriv(kGlTexture2D, kGlTextureWrapT, &s.wrapT);
    g.glGetTexEnviv(kGlTextureEnv, kGlTextureEnvMode, &s.envMode);
    g.glGetIntegerv(kGlBlendSrc, &s.blendSource);
    g.glGetIntegerv(kGlBlendDst, &s.blendDestination);
    g.glGetIntegerv(kGlDepthFunc, &s.depthFunc);
    GLboolean mask = 0;
    g.glGetBooleanv(kGlDepthWritemask, &mask);
    s.depthWrite = mask != 0;
    s.texturing = g.glIsEnabled(kGlTexture2D) != 0;
    s.blend = g.glIsEnabled(kGlBlend) != 0;
    s.dither = g.glIsEnabled(kGlDither) != 0;
    return s;
}

void Switch(const SOpenGLEntryPoints& g, GLenum cap, bool on)
{
    if (on)
        g.glEnable(cap);
    else
        g.glDisable(cap);
}

// Moves the driver from state `at` to `to`.
void Apply(const SOpenGLEntryPoints& g, const SGLDrawState& to, SGLDrawState& at)
{
    if (to.texturing != at.texturing)
        Switch(g, kGlTexture2D, to.texturing);
    const bool rebound = to.texture != at.texture;
    if (rebound)
        g.glBindTexture(kGlTexture2D, to.texture);
    // Another texture's own filters and wraps are not known: they are set in full.
    if (rebound || to.minFilter != at.minFilter)
        g.glTexParameteri(kGlTexture2D, kGlTextureMinFilter, to.minFilter);
    if (rebound || to.magFilter != at.magFilter)
        g.glTexParameteri(kGlTexture2D, kGlTextureMagFilter, to.magFilter);
    if (rebound || to.wrapS != at.wrapS)
        g.glTexParameteri(kGlTexture2D, kGlTextureWrapS, to.wrapS);
    if (rebound || to.wrapT != at.wrapT)
        g.glTexParameteri(kGlTexture2D, kGlTextureWrapT, to.wrapT);
    if (to.envMode != at.envMode)
        g.glTexEnvi(kGlTextureEnv, kGlTextureEnvMode, to.envMode);
    if (to.blend != at.blend)
        Switch(g, kGlBlend, to.blend);
    if (to.blendSource != at.blendSource || to.blendDestination != at.blendDestination)
        g.glBlendFunc(static_cast<GLenum>(to.blendSource), static_cast<GLenum>(to.blendDestination));
    if (to.dither != at.dither)
        Switch(g, kGlDither, to.dither);
    if (to.depthFunc != at.depthFunc)
        g.glDepthFunc(static_cast<GLenum>(to.depthFunc));
    if (to.depthWrite != at.depthWrite)
        g.glDepthMask(to.depthWrite ? 1 : 0);
    at = to;
}

// Whether draws of the two states draw alike: the blend function counts only while
// blending is on.
bool DrawAlike(const SGLDrawState& a, const SGLDrawState& b)
{
    if (a.blend != b.blend)
        return false;
    SGLDrawState c = b;
    if (!a.blend) {
        c.blendSource = a.blendSource;
        c.blendDestination = a.blendDestination;
    }
    return a == c;
}

// The run the draw joins: the last run of its state with no overlapping draw after it, or -1 for
// a new run at the end.
int32_t RunFor(const SGLDrawBatch& batch, const SGLDrawBatch::SDraw& draw, const SGLDrawState& state)
{
    int32_t checked = 0;
    for (int32_t r = static_cast<int32_t>(batch.runs.size()) - 1; r >= 0; --r) {
        const SGLDrawBatch::SRun& run = batch.runs[static_cast<size_t>(r)];
        if (DrawAlike(batch.states[static_cast<size_t>(run.state)], state))
            return r;
        for (int32_t i = run.first; i >= 0; i = batch.draws[static_cast<size_t>(i)].next) {
            if (++checked > kOverlapLookBack || Overlap(draw, batch.draws[static_cast<size_t>(i)]))
                return -1;
        }
    }
    return -1;
}

// Adds the draw whose corners were put at the end of the vertices to the run it joins.
void Enqueue(SGLDrawBatch& batch, SGLDrawBatch::SDraw draw)
{
    draw.next = -1;
    TakeBox(draw, batch.vertices.data() + draw.first, static_cast<size_t>(draw.count));
    const int32_t index = static_cast<int32_t>(batch.draws.size());
    const int32_t r = RunFor(batch, draw, batch.current);
    batch.draws.push_back(draw);
    if (r >= 0) {
        SGLDrawBatch::SRun& run = batch.runs[static_cast<size_t>(r)];
        batch.draws[static_cast<size_t>(run.last)].next = index;
        run.last = index;
        run.corners += draw.count;
        return;
    }
    int32_t state = static_cast<int32_t>(batch.states.size()) - 1;
    while (state >= 0 && !(batch.states[static_cast<size_t>(state)] == batch.current))
        --state;
    if (state < 0) {
        state = static_cast<int32_t>(batch.states.size());
        batch.states.push_back(batch.current);
    }
    batch.runs.push_back({state, index, index, draw.count});
}

SGLDrawBatch& OpenBatch()
{
    SGLDrawBatch& batch = OpenGL().batch;
    if (!batch.pending) {
        batch.drawn = ReadDriverState(OpenGLEntryPoints());
        batch.current = batch.drawn;
        batch.vertices.clear();
        batch.draws.clear();
        batch.states.clear();
        batch.runs.clear();
        batch.pending = true;
    }
    return batch;
}

// Draws the corners from client arrays in one call.
void DrawTriangles(const SOpenGLEntryPoints& g, const SGLVertex* vertices, size_t count)
{
    PointOpenGLArraysAt(vertices);
    g.glDrawArrays(kGlTriangles, 0, static_cast<GLsizei>(count));
}

// Sends one run's draws in order, in one call.
void DrawRun(const SOpenGLEntryPoints& g, SGLDrawBatch& batch, const SGLDrawBatch::SRun& run)
{
    // Draws that follow on in the vertices are drawn from there; others are gathered.
    const SGLVertex* store = batch.vertices.data();
    const SGLDrawBatch::SDraw& head = batch.draws[static_cast<size_t>(run.first)];
    int32_t end = head.first + head.count;
    std::vector<SGLVertex>& gathered = batch.gathered;
    gathered.clear();
    for (int32_t i = head.next; i >= 0; i = batch.draws[static_cast<size_t>(i)].next) {
        const SGLDrawBatch::SDraw& draw = batch.draws[static_cast<size_t>(i)];
        if (gathered.empty() && draw.first == end) {
            end += draw.count;
            continue;
        }
        if (gathered.empty())
            gathered.assign(store + head.first, store + end);
        gathered.insert(gathered.end(), store + draw.first, store + draw.first + draw.count);
    }
    if (gathered.empty())
        DrawTriangles(g, store + head.first, static_cast<size_t>(end - head.first));
    else
        DrawTriangles(g, gathered.data(), gathered.size());
}

// Points the arrays at vertices from base: an address in client memory, or an offset into the
// bound buffer object.
void PointArrays(const SOpenGLEntryPoints& g, uintptr_t base)
{
    auto at = [base](size_t offset) { return reinterpret_cast<const void*>(base + offset); };
    constexpr GLsizei stride = sizeof(SGLVertex);
    g.glColorPointer(4, kGlFloat, stride, at(offsetof(SGLVertex, red)));
    g.glVertexPointer(3, kGlFloat, stride, at(0));
    g.glTexCoordPointer(2, kGlFloat, stride, at(offsetof(SGLVertex, u)));
    if (OpenGL().fogCoordinates != 0)
        g.glFogCoordPointerEXT(kGlFloat, stride, at(offsetof(SGLVertex, fog)));
}

// Writes every run's corners in drawing order into the stream buffer, in one upload, and draws
// each run from its place there. Client arrays cost the driver a copy and a check of the arrays
// at every draw, most of a small draw's cost; this way it copies once a flush. False, with
// nothing drawn, when the buffer cannot be written.
bool DrawRunsFromBuffer(const SOpenGLEntryPoints& g, SGLDrawBatch& batch, SGLDrawState& at)
{
    const auto bytes = static_cast<GLsizeiptrARB>(batch.vertices.size() * sizeof(SGLVertex));
    g.glBindBufferARB(kGlArrayBuffer, OpenGL().streamBuffer);
    // A fresh store at every flush: the driver never waits for draws that still read the last.
    g.glBufferDataARB(kGlArrayBuffer, bytes, nullptr, kGlStreamDraw);
    auto* out = static_cast<SGLVertex*>(g.glMapBufferARB(kGlArrayBuffer, kGlWriteOnly));
    if (out != nullptr) {
        const SGLVertex* store = batch.vertices.data();
        for (const SGLDrawBatch::SRun& run : batch.runs)
            for (int32_t i = run.first; i >= 0; i = batch.draws[static_cast<size_t>(i)].next) {
                const SGLDrawBatch::SDraw& draw = batch.draws[static_cast<size_t>(i)];
                out = std::copy(store + draw.first, store + draw.first + draw.count, out);
            }
    }
    // An unmap that fails leaves the store undefined (the driver lost it).
    if (out == nullptr || g.glUnmapBufferARB(kGlArrayBuffer) == 0) {
        g.glBindBufferARB(kGlArrayBuffer, 0);
        return false;
    }
    PointArrays(g, 0);
    GLint first = 0;
    for (const SGLDrawBatch::SRun& run : batch.runs) {
        Apply(g, batch.states[static_cast<size_t>(run.state)], at);
        g.glDrawArrays(kGlTriangles, first, run.corners);
        first += run.corners;
    }
    // The arrays keep naming the buffer until they are pointed again, which every draw from client
    // memory does first.
    g.glBindBufferARB(kGlArrayBuffer, 0);
    return true;
}

} // namespace

void PointOpenGLArraysAt(const SGLVertex* vertices) { PointArrays(GL(), reinterpret_cast<uintptr_t>(vertices)); }

SOpenGLEntryPoints& GL()
{
    if (OpenGL().batch.pending)
        FlushOpenGLDraws();
    return OpenGLEntryPoints();
}

SGLDrawState* QueuedDrawState()
{
    SGLDrawBatch& batch = OpenGL().batch;
    return batch.pending ? &batch.current : nullptr;
}

bool QueueUsesTexture(GLuint texture)
{
    const SGLDrawBatch& batch = OpenGL().batch;
    if (!batch.pending)
        return false;
    if (batch.drawn.texture == texture || batch.current.texture == texture)
        return true;
    return std::any_of(batch.states.begin(), batch.states.end(),
                       [&](const SGLDrawState& s) { return s.texture == texture; });
}

void QueueOpenGLRect(const float (&x)[4], const float (&y)[4], const float (&u)[4], const float (&v)[4],
                     const SColor4 (&colours)[4], float depth)
{
    // The fan's two triangles as the driver makes them of a fan: corners 0, 1, 2 and 0, 2, 3.
    SGLVertex corners[6];
    constexpr int kFan[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) {
        const int k = kFan[i];
        corners[i] = {x[k], y[k], depth, colours[k].red, colours[k].green, colours[k].blue, colours[k].alpha,
                      0.0f, u[k], v[k],  {0, 0, 0}};
    }
    QueueOpenGLTriangles(corners, 6, true);
}

void QueueOpenGLTriangles(const SGLVertex* vertices, size_t count, bool fourColours)
{
    if (count == 0)
        return;
    SGLDrawBatch& batch = OpenBatch();
    const int32_t first = static_cast<int32_t>(batch.vertices.size());
    batch.vertices.insert(batch.vertices.end(), vertices, vertices + count);
    // Colours drawn without their alpha are drawn with alpha 1, as three components give it.
    if (!fourColours)
        for (size_t i = static_cast<size_t>(first); i < batch.vertices.size(); ++i)
            batch.vertices[i].alpha = 1.0f;
    Enqueue(batch, {first, static_cast<int32_t>(count), 0, 0, 0, 0, -1});
}

void QueueOpenGLIndexedTriangles(const SGLVertex* vertices, const uint16_t* indices, size_t count)
{
    if (count == 0)
        return;
    SGLDrawBatch& batch = OpenBatch();
    const size_t first = batch.vertices.size();
    batch.vertices.resize(first + count);
    SGLVertex* out = batch.vertices.data() + first;
    for (size_t i = 0; i < count; ++i)
        out[i] = vertices[indices[i]];
    Enqueue(batch, {static_cast<int32_t>(first), static_cast<int32_t>(count), 0, 0, 0, 0, -1});
}

void FlushOpenGLDraws()
{
    SGLDrawBatch& batch = OpenGL().batch;
    if (!batch.pending)
        return;
    batch.pending = false;
    const SOpenGLEntryPoints& g = OpenGLEntryPoints();
    SGLDrawState at = batch.drawn;
    if (OpenGL().streamBuffer == 0 || !DrawRunsFromBuffer(g, batch, at))
        for (const SGLDrawBatch::SRun& run : batch.runs) {
            Apply(g, batch.states[static_cast<size_t>(run.state)], at);
            DrawRun(g, batch, run);
        }
    Apply(g, batch.current, at);
}

void DropOpenGLDraws() { OpenGL().batch.pending = false; }
