// The OpenGL renderer's screen rectangles, drawn in runs of one state. The interface draws
// hundreds of small rectangles a frame whose textures, blending and dithering change from one
// element to the next (a frame's skin, then its text); every change costs the driver a state
// record, which is most of the interface's time. Rectangles that do not overlap can be drawn in
// any order without changing a pixel, so a rectangle is moved back to the last run of its state
// when no rectangle between overlaps it; overlapping ones keep their order. The state slots
// record into the batch's current state while rectangles wait, and any other call of the
// renderer (it goes through GL()) draws the runs first and leaves the driver in that state.

#include "render/opengl/opengl_renderer.h"

#include <algorithm>

using namespace opengl;

namespace {

// How many queued rectangles a new one is checked against before it starts a run of its own.
constexpr int32_t kOverlapLookBack = 256;

// Boxes closer than a pixel count as overlapping: a rectangle's pixels reach to its edges'
// pixel centres, whatever the offsets put on them.
bool Overlap(const SGLRectBatch::SRect& a, const SGLRectBatch::SRect& b)
{
    return a.left < b.right + 1.0f && b.left < a.right + 1.0f && a.top < b.bottom + 1.0f && b.top < a.bottom + 1.0f;
}

SGLRectState ReadDriverState(const SOpenGLEntryPoints& g)
{
    SGLRectState s;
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
void Apply(const SOpenGLEntryPoints& g, const SGLRectState& to, SGLRectState& at)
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

// Whether rectangles of the two states draw alike: the blend function counts only while
// blending is on.
bool DrawAlike(const SGLRectState& a, const SGLRectState& b)
{
    if (a.blend != b.blend)
        return false;
    SGLRectState c = b;
    if (!a.blend) {
        c.blendSource = a.blendSource;
        c.blendDestination = a.blendDestination;
    }
    return a == c;
}

// The run the rectangle joins: the last run of its state with no overlapping rectangle after
// it, or -1 for a new run at the end.
int32_t RunFor(const SGLRectBatch& batch, const SGLRectBatch::SRect& rect, const SGLRectState& state)
{
    int32_t checked = 0;
    for (int32_t r = static_cast<int32_t>(batch.runs.size()) - 1; r >= 0; --r) {
        const SGLRectBatch::SRun& run = batch.runs[static_cast<size_t>(r)];
        if (DrawAlike(batch.states[static_cast<size_t>(run.state)], state))
            return r;
        for (int32_t i = run.first; i >= 0; i = batch.rects[static_cast<size_t>(i)].next) {
            if (++checked > kOverlapLookBack || Overlap(rect, batch.rects[static_cast<size_t>(i)]))
                return -1;
        }
    }
    return -1;
}

} // namespace

SOpenGLEntryPoints& GL()
{
    if (OpenGL().rects.pending)
        FlushOpenGLRects();
    return OpenGLEntryPoints();
}

SGLRectState* QueuedRectState()
{
    SGLRectBatch& batch = OpenGL().rects;
    return batch.pending ? &batch.current : nullptr;
}

void QueueOpenGLRect(const float (&x)[4], const float (&y)[4], const float (&u)[4], const float (&v)[4],
                     const SColor4 (&colours)[4], float depth, float left, float right, float top, float bottom)
{
    SGLRectBatch& batch = OpenGL().rects;
    if (!batch.pending) {
        batch.drawn = ReadDriverState(OpenGLEntryPoints());
        batch.current = batch.drawn;
        batch.rects.clear();
        batch.states.clear();
        batch.runs.clear();
        batch.pending = true;
    }
    SGLRectBatch::SRect rect;
    for (int i = 0; i < 4; ++i) {
        rect.x[i] = x[i];
        rect.y[i] = y[i];
        rect.u[i] = u[i];
        rect.v[i] = v[i];
        rect.colour[i] = colours[i];
    }
    rect.depth = depth;
    rect.left = std::min(left, right);
    rect.right = std::max(left, right);
    rect.top = std::min(top, bottom);
    rect.bottom = std::max(top, bottom);
    rect.next = -1;
    const int32_t index = static_cast<int32_t>(batch.rects.size());
    const int32_t r = RunFor(batch, rect, batch.current);
    batch.rects.push_back(rect);
    if (r >= 0) {
        SGLRectBatch::SRun& run = batch.runs[static_cast<size_t>(r)];
        batch.rects[static_cast<size_t>(run.last)].next = index;
        run.last = index;
        return;
    }
    int32_t state = static_cast<int32_t>(batch.states.size()) - 1;
    while (state >= 0 && !(batch.states[static_cast<size_t>(state)] == batch.current))
        --state;
    if (state < 0) {
        state = static_cast<int32_t>(batch.states.size());
        batch.states.push_back(batch.current);
    }
    batch.runs.push_back({state, index, index});
}

void FlushOpenGLRects()
{
    SGLRectBatch& batch = OpenGL().rects;
    if (!batch.pending)
        return;
    batch.pending = false;
    const SOpenGLEntryPoints& g = OpenGLEntryPoints();
    SGLRectState at = batch.drawn;
    for (const SGLRectBatch::SRun& run : batch.runs) {
        Apply(g, batch.states[static_cast<size_t>(run.state)], at);
        for (int32_t i = run.first; i >= 0; i = batch.rects[static_cast<size_t>(i)].next) {
            const SGLRectBatch::SRect& rect = batch.rects[static_cast<size_t>(i)];
            g.glBegin(kGlTriangleFan);
            g.glFogCoordfEXT(0.0f);
            for (int k = 0; k < 4; ++k) {
                const SColor4& c = rect.colour[k];
                g.glColor4f(c.red, c.green, c.blue, c.alpha);
                g.glTexCoord2f(rect.u[k], rect.v[k]);
                g.glVertex3f(rect.x[k], rect.y[k], rect.depth);
            }
            g.glEnd();
        }
    }
    Apply(g, batch.current, at);
}

void DropOpenGLRects() { OpenGL().rects.pending = false; }
