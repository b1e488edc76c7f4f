// The board's OpenGL back end: the board's triangles drawn on the main window through
// platform/gl.
//   - positions in pixels (y downwards) and device depth 0..65535 go through one orthographic
//     projection (depth / 65535 as window depth, so the board's comparisons keep their sense);
//   - the colour and alpha combine units become the texture environment's combiner on unit 0,
//     which always has a texture bound (a white texel when the combine reads none), so that
//     the constant colour and the iterated colour can be chosen as well as the texture;
//   - fog is OpenGL's linear fog on the fog coordinate, which carries the board's fog amount;
//   - textures are kept per texture-memory address and uploaded again when their version
//     changes;
//   - triangles that follow each other with one look (state and texture) are drawn together, one
//     state change and one draw call for the run instead of some thirty calls a triangle; what
//     reads or changes the picture (clear, swap, finish, read-back) and a texture's new upload
//     draw the run first;
//   - read-back reads the back buffer and narrows it to RGB 565;
//   - gamma through the window's gamma ramp, only while the board drives the display (full screen).

#include "platform/glide/glide_board.h"
#include "platform/gl/gl_context.h"
#include "platform/window/main_window.h"

#include <GL/glext.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace glide {

namespace {

// Interleaved vertex layout that FlushRun hands to OpenGL, with sizeof(SGLVertex) as the stride.
// The pointer calls there name each field's type and component count, so a change here must be
// matched there.
struct SGLVertex {
    float x, y, z, w;
    // The board's ARGB word is copied as it is: on a little-endian machine 0xAARRGGBB lies in
    // memory as B, G, R, A, the order GL_BGRA reads.
    uint32_t colour; // bytes B, G, R, A
    float s, t;
    float fog;
};

// The board's "other colour" factors mean the opposite side of the blend: the destination's colour
// when used as source factor, the source's colour when used as destination factor. An unknown
// factor falls back to one for the source and zero for the destination, which simply overwrites.
GLenum BlendFactor(int32_t factor, bool source)
{
    switch (factor) {
    case kBlendZero:
        return GL_ZERO;
    case kBlendSrcAlpha:
        return GL_SRC_ALPHA;
    case kBlendOtherColor:
        return source ? GL_DST_COLOR : GL_SRC_COLOR;
    case kBlendDstAlpha:
        return GL_DST_ALPHA;
    case kBlendOne:
        return GL_ONE;
    case kBlendOneMinusSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendOneMinusOtherColor:
        return source ? GL_ONE_MINUS_DST_COLOR : GL_ONE_MINUS_SRC_COLOR;
    case kBlendOneMinusDstAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    default:
        return source ? GL_ONE : GL_ZERO;
    }
}

bool SameCombine(const SCombine& a, const SCombine& b)
{
    return a.function == b.function && a.factor == b.factor && a.local == b.local && a.other == b.other &&
           a.invert == b.invert;
}

// Whether two states draw alike: every field the state's application reads.
bool SameLook(const SBoardState& a, const SBoardState& b)
{
    // A field that ApplyState starts to read must be compared here too. Otherwise triangles that
    // differ only in that field join the run and are drawn with the first triangle's look.
    const STextureUnit &u = a.tmu[0], &v = b.tmu[0];
    return a.rgbSource == b.rgbSource && a.rgbDest == b.rgbDest && a.depthMode == b.depthMode &&
           a.depthFunction == b.depthFunction && a.depthMask == b.depthMask && a.rgbMask == b.rgbMask &&
           a.alphaMask == b.alphaMask && a.ditherMode == b.ditherMode && a.fogMode == b.fogMode &&
           a.FogArgb() == b.FogArgb() && a.ConstantArgb() == b.ConstantArgb() &&
           SameCombine(a.colorCombine, b.colorCombine) && SameCombine(a.alphaCombine, b.alphaCombine) &&
           u.mipMapMode == v.mipMapMode && u.minFilter == v.minFilter && u.magFilter == v.magFilter &&
           u.clampS == v.clampS && u.clampT == v.clampT;
}

GLenum DepthFunction(int32_t function)
{
    // The index is a set of bits: 1 passes less, 2 equal, 4 greater. So 3 is GL_LEQUAL and 6 is
    // GL_GEQUAL; a value outside 0..7 passes everything.
    static constexpr GLenum kFunctions[8] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                             GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return function >= 0 && function < 8 ? kFunctions[function] : GL_ALWAYS;
}

// Collects triangles in m_vertices and draws them late, in FlushRun. Any new method that touches
// the picture, the textures or the context has to flush first, or the waiting triangles are drawn
// after it. Methods that need OpenGL do nothing until Open has succeeded and again after Close.
class CGLBackEnd final : public IBoardBackEnd {
public:
    bool Open(uintptr_t window, int32_t* width, int32_t* height) override
    {
        // The integer handle carries a pointer to the window system, not a native window handle;
        // zero makes Open fail.
        auto* windows = reinterpret_cast<IWindowSystem*>(window);
        if (windows == nullptr)
            return false;
        SGLContextOptions options;
        // A 24-bit buffer has 256 steps for each of the board's 65536 depth values, so
        // neighbouring depths stay distinct.
        options.depthBits = 24;
        m_context = CGLContext::Open(*windows, options);
        if (!m_context)
            return false;
        m_gl = &m_context->Functions();
        int w = 0, h = 0;
        m_context->GetDrawableSize(&w, &h);
        // A board given a resolution drives the display; in a window it leaves its gamma alone.
        m_ownsDisplay = *width > 0 && *height > 0;
        // This has to follow the ownership test above: once the drawable's size is written back, a
        // windowed board would look like one that was given a resolution. If either side is
        // missing, both are replaced.
        if (*width <= 0 || *height <= 0) {
            *width = w;
            *height = h;
        }
        // The picture never exceeds a known drawable: a request for 1024x768 on an 800x600
        // drawable draws at 800x600, while the caller's values stay 1024x768. A drawable side of 0
        // leaves the request as it is.
        m_width = std::min(*width, w > 0 ? w : *width);
        m_height = std::min(*height, h > 0 ? h : *height);
        const SGLFunctions& gl = *m_gl;
        // The viewport starts at the lower left corner, which is why ReadPixels can flip its rows
        // with m_height alone.
        gl.glViewport(0, 0, m_width, m_height);
        LoadProjection();
        gl.glDisable(GL_CULL_FACE);
        gl.glDisable(GL_LIGHTING);
        gl.glShadeModel(GL_SMOOTH);
        // With start 0 and end 1 the linear equation leaves 1 - f of the fragment for a fog
        // coordinate f: 0.25 keeps 75% of the colour and mixes in 25% fog.
        gl.glFogi(GL_FOG_MODE, GL_LINEAR);
        gl.glFogf(GL_FOG_START, 0.0f);
        gl.glFogf(GL_FOG_END, 1.0f);
        // Without this OpenGL would take the fog distance from the fragment's depth and ignore the
        // coordinate sent with each vertex.
        gl.glFogi(GL_FOG_COORD_SRC, GL_FOG_COORD);
        gl.glGenTextures(1, &m_white);
        gl.glBindTexture(GL_TEXTURE_2D, m_white);
        // All four channels read as 1, so a combine that multiplies by the texture leaves its
        // other input unchanged.
        const uint32_t white = 0xFFFFFFFFu;
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return true;
    }

    void Close() override
    {
        // The order matters: waiting triangles need their textures, and deleting textures needs
        // the context, which goes last. A second call, such as the destructor's after an explicit
        // Close, finds no functions and no textures and does nothing more.
        FlushRun();
        if (m_gl != nullptr) {
            for (auto& [key, texture] : m_textures)
                m_gl->glDeleteTextures(1, &texture.name);
            if (m_white != 0)
                m_gl->glDeleteTextures(1, &m_white);
        }
        m_textures.clear();
        m_white = 0;
        m_gl = nullptr;
        m_context.reset();
    }

    ~CGLBackEnd() override { Close(); }

    void Clear(uint32_t argb, bool colour, uint32_t depth) override
    {
        if (m_gl == nullptr)
            return;
        // Waiting triangles were issued before the clear, so they must reach the buffers before
        // it; drawn later they would show up on the cleared picture.
        FlushRun();
        const SGLFunctions& gl = *m_gl;
        gl.glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                        (argb >> 24) / 255.0f);
        // The same scale as vertex depth: 65535 clears to 1.0, the far end, and 0 to the near end.
        gl.glClearDepth(static_cast<double>(depth) / 65535.0);
        // glClear obeys the write masks, so a mask left by the last run would keep channels from
        // being cleared. The masks need no restoring, as ApplyState sets them before the next
        // draw.
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.glDepthMask(GL_TRUE); // a clear writes depth whatever the mask says
        gl.glClear((colour ? GL_COLOR_BUFFER_BIT : 0) | GL_DEPTH_BUFFER_BIT);
    }

    void DrawTriangles(const SBoardVertex* vertices, int32_t count, const SBoardState& state,
                       const SBoardTexture* texture) override
    {
        // The count is in vertices, three to a triangle. Batches are appended to one list, so each
        // must be a multiple of three to keep later triangles grouped correctly.
        if (m_gl == nullptr || count < 3)
            return;
        // Stays at name 0 when there is no texture or it has no levels; ApplyState then binds the
        // white texel.
        SRunTexture runTexture;
        if (texture != nullptr && !texture->levels.empty()) {
            const auto known = m_textures.find(texture->key);
            // The run so far is drawn with the texture as it was before it is uploaded anew.
            if (known == m_textures.end() || known->second.version != texture->version)
                FlushRun();
            // Uploading binds the texture at once, which cannot disturb a waiting run: ApplyState
            // binds the run's own texture again when it draws.
            runTexture = {Upload(*texture), static_cast<int32_t>(texture->levels.size())};
        }
        // The level count is compared as well as the name because ApplyState chooses between
        // mipmapped and plain filters by it.
        if (!m_vertices.empty() && (runTexture.name != m_runTexture.name || runTexture.levels != m_runTexture.levels ||
                                    !SameLook(state, m_runState)))
            FlushRun();
        // The list is empty at the start or after a flush, so this batch opens a new run. State
        // and texture are kept by value, since the drawing happens after this call has returned.
        if (m_vertices.empty()) {
            m_runState = state;
            m_runTexture = runTexture;
        }
        const size_t first = m_vertices.size();
        m_vertices.resize(first + static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            const SBoardVertex& v = vertices[i];
            SGLVertex& g = m_vertices[first + static_cast<size_t>(i)];
            g.x = v.x;
            g.y = v.y;
            // Depth 0 becomes 0.0, 32767.5 becomes 0.5 and 65535 becomes 1.0. Clamping keeps a
            // vertex just outside the range from being cut off at the near or far plane.
            g.z = std::clamp(v.z / 65535.0f, 0.0f, 1.0f);
            // The positions are already screen pixels, so a w of 1 keeps OpenGL from dividing them
            // again.
            g.w = 1.0f;
            g.colour = v.argb;
            // 256 units span the whole texture whatever its size in texels: 128 is the middle
            // (0.5), and 512 gives 2.0, two repeats when the texture wraps.
            g.s = v.s / 256.0f;
            g.t = v.t / 256.0f;
            g.fog = v.fog;
        }
    }

    void Swap(uint32_t interval) override
    {
        if (!m_context)
            return;
        // The triangles still waiting belong to the frame about to be shown.
        FlushRun();
        // The interval is set only when it changes; m_interval starts at -1, so the first swap
        // with 0 or 1 sets it. Any non-zero interval waits for one refresh: 2 is passed on as 1.
        if (static_cast<int>(interval) != m_interval) {
            m_context->SetSwapInterval(interval != 0 ? 1 : 0);
            m_interval = static_cast<int>(interval);
        }
        m_context->SwapBuffers();
    }

    void Finish() override
    {
        // glFinish waits only for commands already issued, so the waiting triangles have to be
        // issued first.
        FlushRun();
        if (m_gl != nullptr)
            m_gl->glFinish();
    }

    bool ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint16_t* out) override
    {
        // The rectangle must lie wholly inside the picture; it is refused rather than clipped, and
        // the output is left untouched.
        if (m_gl == nullptr || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > m_width ||
            y + height > m_height)
            return false;
        FlushRun();
        std::vector<uint8_t> rows(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        m_gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // OpenGL counts rows from the bottom, so the start is the rectangle's lowest row. With a
        // height of 480, y 10 and 20 rows start at 480 - 10 - 20 = 450, and OpenGL's rows 450..469
        // are the board's rows 29..10.
        m_gl->glReadPixels(x, m_height - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        for (int32_t row = 0; row < height; ++row) { // GL rows run upwards
            const uint8_t* p = &rows[static_cast<size_t>(height - 1 - row) * static_cast<size_t>(width) * 4];
            uint16_t* o = out + static_cast<size_t>(row) * static_cast<size_t>(width);
            // The low bits are cut off, not rounded: (255, 128, 0) becomes 31, 32, 0 and packs to
            // 0xFC00. The output rows are tightly packed, width values each.
            for (int32_t i = 0; i < width; ++i, p += 4)
                o[i] = static_cast<uint16_t>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
        }
        return true;
    }

    // Gamma through the window's gamma ramp: value i of 255 raised to 1 / gamma.
    void SetGamma(float red, float green, float blue) override
    {
        // The window is taken from the current OpenGL context, so without one the call does
        // nothing.
        SDL_Window* window = SDL_GL_GetCurrentWindow();
        if (window == nullptr || !m_ownsDisplay)
            return;
        uint16_t ramps[3][256];
        const float gammas[3] = {red, green, blue};
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i) {
                // With gamma 2, entry 64 becomes sqrt(64 / 255) * 65535, about 32831, brighter
                // than the linear 16448. A gamma of zero or less has no usable exponent and gives
                // full brightness in every entry.
                double v = gammas[c] > 0.0f ? std::pow(i / 255.0, 1.0 / gammas[c]) * 65535.0 : 65535.0;
                // Written as a negated comparison so that a value that is not a number also
                // becomes 0; converting one to an integer would be undefined.
                if (!(v >= 0.0))
                    v = 0.0;
                ramps[c][i] = static_cast<uint16_t>(std::min(v, 65535.0));
            }
        SDL_SetWindowGammaRamp(window, ramps[0], ramps[1], ramps[2]);
    }

private:
    struct STexture {
        GLuint name = 0;
        uint32_t version = 0;
        int32_t levels = 0;
    };
    // The texture a run draws with: its uploaded name and level count (name 0: none, the white
    // texel).
    struct SRunTexture {
        GLuint name = 0;
        int32_t levels = 0;
    };

    // Draws the triangles kept so far, with their state and texture.
    void FlushRun()
    {
        // Without a context nothing can be drawn, so the waiting vertices are dropped.
        if (m_vertices.empty() || m_gl == nullptr) {
            m_vertices.clear();
            return;
        }
        const SGLFunctions& gl = *m_gl;
        // State is applied here and not when the triangles arrive, because clears and uploads may
        // have changed masks and bindings since.
        ApplyState(m_runState, m_runTexture);
        const GLsizei stride = sizeof(SGLVertex);
        const SGLVertex* v = m_vertices.data();
        gl.glEnableClientState(GL_VERTEX_ARRAY);
        gl.glEnableClientState(GL_COLOR_ARRAY);
        gl.glEnableClientState(GL_FOG_COORD_ARRAY);
        gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
        // The pointers lead straight into m_vertices. OpenGL reads that memory during
        // glDrawArrays, so the vector must not grow or be cleared before that call returns.
        gl.glVertexPointer(4, GL_FLOAT, stride, &v->x);
        gl.glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, &v->colour);
        gl.glFogCoordPointer(GL_FLOAT, stride, &v->fog);
        gl.glTexCoordPointer(2, GL_FLOAT, stride, &v->s);
        gl.glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_vertices.size()));
        // Clearing marks the run as empty, which lets the next batch choose a new state, and keeps
        // the storage for reuse.
        m_vertices.clear();
    }

    // Pixels (y down, centres on whole numbers) and depth 0..1 to clip space, as the Direct3D
    // layer's device does it.
    void LoadProjection()
    {
        // OpenGL's pixel centres lie on halves, so half a pixel is added. Taking 1/256 off puts
        // whole-number edges just before the centres: a span from 10 to 20 runs from 10.496 to
        // 20.496 and covers the centres 10.5 to 19.5, pixels 10..19, with no tie on either edge.
        constexpr float kShift = 0.5f - 1.0f / 256.0f;
        const float sx = 2.0f / static_cast<float>(m_width), sy = -2.0f / static_cast<float>(m_height);
        // The matrix is in column order, so the last four values are the translation. The negative
        // y scale turns the picture's top to clip +1. Depth d becomes 2d - 1, which the default
        // depth range turns back into d: 0.25 goes to -0.5 and returns as 0.25.
        const float m[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 2, 0, -1.0f + sx * kShift, 1.0f + sy * kShift, -1, 1};
        m_gl->glMatrixMode(GL_PROJECTION);
        m_gl->glLoadMatrixf(m);
        m_gl->glMatrixMode(GL_MODELVIEW);
        m_gl->glLoadIdentity();
    }

    GLuint Upload(const SBoardTexture& texture)
    {
        // A first use creates the entry with name 0 and version 0, so uploading its texels relies
        // on the incoming version being non-zero.
        STexture& t = m_textures[texture.key];
        const SGLFunctions& gl = *m_gl;
        if (t.name == 0)
            gl.glGenTextures(1, &t.name);
        gl.glBindTexture(GL_TEXTURE_2D, t.name);
        if (t.version != texture.version) {
            gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            // Each level is half the one before, and no side falls below 1: 8x2 is followed by
            // 4x1, 2x1 and 1x1. Every level's data must hold four bytes for each texel of that
            // size.
            int32_t w = texture.width, h = texture.height;
            for (size_t level = 0; level < texture.levels.size(); ++level) {
                gl.glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                texture.levels[level].data());
                w = std::max(1, w / 2);
                h = std::max(1, h / 2);
            }
            // By default OpenGL expects mipmaps all the way down to 1x1 and treats a shorter chain
            // as incomplete. Naming the last level makes three levels (0..2) a complete texture.
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(texture.levels.size()) - 1);
            t.version = texture.version;
            t.levels = static_cast<int32_t>(texture.levels.size());
        }
        return t.name;
    }

    // One channel group of the combiner (colour or alpha) from a combine unit.
    void Combine(const SCombine& c, bool alpha)
    {
        const SGLFunctions& gl = *m_gl;
        const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
        const GLenum source[3] = {alpha ? GLenum(GL_SOURCE0_ALPHA) : GLenum(GL_SOURCE0_RGB),
                                  alpha ? GLenum(GL_SOURCE1_ALPHA) : GLenum(GL_SOURCE1_RGB),
                                  alpha ? GLenum(GL_SOURCE2_ALPHA) : GLenum(GL_SOURCE2_RGB)};
        const GLenum operand[2] = {alpha ? GLenum(GL_OPERAND0_ALPHA) : GLenum(GL_OPERAND0_RGB),
                                   alpha ? GLenum(GL_OPERAND1_ALPHA) : GLenum(GL_OPERAND1_RGB)};
        // Alpha combiners accept only alpha operands, so "unchanged" and "one minus" are spelled
        // differently for the two groups.
        const GLenum plain = alpha ? GL_SRC_ALPHA : GL_SRC_COLOR;
        const GLenum plainInverse = alpha ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE_MINUS_SRC_COLOR;
        // The constant is the environment colour that ApplyState sets, the primary colour is the
        // one interpolated from the vertices. Any unlisted choice means the interpolated colour,
        // here and for the other input.
        const GLenum local = c.local == kCombineLocalConstant ? GLenum(GL_CONSTANT) : GLenum(GL_PRIMARY_COLOR);
        const GLenum other = c.other == kCombineOtherTexture    ? GLenum(GL_TEXTURE)
                             : c.other == kCombineOtherConstant ? GLenum(GL_CONSTANT)
                                                                : GLenum(GL_PRIMARY_COLOR);
        auto replace = [&](GLenum s, GLenum op) {
            gl.glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
            gl.glTexEnvi(GL_TEXTURE_ENV, source[0], static_cast<GLint>(s));
            gl.glTexEnvi(GL_TEXTURE_ENV, operand[0], static_cast<GLint>(op));
        };
        // Multiplies two inputs, each read through its operand. For one minus local, an other of
        // 0.8 and a local of 0.25 give 0.8 * 0.75 = 0.6.
        auto modulate = [&](GLenum s0, GLenum op0, GLenum s1, GLenum op1) {
            gl.glTexEnvi(GL_TEXTURE_ENV, combine, GL_MODULATE);
            gl.glTexEnvi(GL_TEXTURE_ENV, source[0], static_cast<GLint>(s0));
            gl.glTexEnvi(GL_TEXTURE_ENV, operand[0], static_cast<GLint>(op0));
            gl.glTexEnvi(GL_TEXTURE_ENV, source[1], static_cast<GLint>(s1));
            gl.glTexEnvi(GL_TEXTURE_ENV, operand[1], static_cast<GLint>(op1));
        };
        // The combiner's standard sources include no zero, so one is made by subtracting the
        // interpolated colour from itself.
        auto zero = [&] {
            gl.glTexEnvi(GL_TEXTURE_ENV, combine, GL_SUBTRACT);
            gl.glTexEnvi(GL_TEXTURE_ENV, source[0], GL_PRIMARY_COLOR);
            gl.glTexEnvi(GL_TEXTURE_ENV, source[1], GL_PRIMARY_COLOR);
            gl.glTexEnvi(GL_TEXTURE_ENV, operand[0], static_cast<GLint>(plain));
            gl.glTexEnvi(GL_TEXTURE_ENV, operand[1], static_cast<GLint>(plain));
        };
        // These three functions do not read the other input and are finished here; the remaining
        // ones go on to the factor.
        switch (c.function) {
        case kCombineFunctionZero:
            zero();
            return;
        case kCombineFunctionLocal:
            replace(local, plain);
            return;
        // In the colour group this spreads the local alpha over red, green and blue; in the alpha
        // group it equals the plain local function.
        case kCombineFunctionLocalAlpha:
            replace(local, GL_SRC_ALPHA);
            return;
        default:
            break;
        }
        // Scale other by the factor (the added and subtracted forms draw as the scaled one).
        switch (c.factor) {
        case kCombineFactorZero:
            zero();
            break;
        case kCombineFactorOne:
            replace(other, plain);
            break;
        case kCombineFactorLocal:
            modulate(other, plain, local, plain);
            break;
        case kCombineFactorOneMinusLocal:
            modulate(other, plain, local, plainInverse);
            break;
        // Differs from the local factor only in the colour group, where all three channels are
        // scaled by one alpha value.
        case kCombineFactorLocalAlpha:
            modulate(other, plain, local, GL_SRC_ALPHA);
            break;
        case kCombineFactorOneMinusLocalAlpha:
            modulate(other, plain, local, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case kCombineFactorOtherAlpha:
            modulate(other, plain, other, GL_SRC_ALPHA);
            break;
        case kCombineFactorOneMinusOtherAlpha:
            modulate(other, plain, other, GL_ONE_MINUS_SRC_ALPHA);
            break;
        // Works without a texture too: the white texel's alpha is 1, so this factor leaves other
        // unchanged and its inverse gives zero.
        case kCombineFactorTextureAlpha:
            modulate(other, plain, GL_TEXTURE, GL_SRC_ALPHA);
            break;
        case kCombineFactorOneMinusTextureAlpha:
            modulate(other, plain, GL_TEXTURE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        // An unknown factor counts as one.
        default:
            replace(other, plain);
            break;
        }
    }

    void ApplyState(const SBoardState& s, const SRunTexture& texture)
    {
        const SGLFunctions& gl = *m_gl;
        const auto on = [&gl](GLenum cap, bool enable) { enable ? gl.glEnable(cap) : gl.glDisable(cap); };
        // Source times one plus destination times zero is the source itself, so blending can stay
        // off for that pair.
        const bool blend = !(s.rgbSource == kBlendOne && s.rgbDest == kBlendZero);
        on(GL_BLEND, blend);
        if (blend)
            gl.glBlendFunc(BlendFactor(s.rgbSource, true), BlendFactor(s.rgbDest, false));
        on(GL_DEPTH_TEST, s.depthMode != kDepthBufferDisable);
        gl.glDepthFunc(DepthFunction(s.depthFunction));
        // Depth is written only when the board's depth buffer is on and its mask allows it.
        gl.glDepthMask(s.depthMode != kDepthBufferDisable && s.depthMask ? GL_TRUE : GL_FALSE);
        gl.glColorMask(s.rgbMask ? GL_TRUE : GL_FALSE, s.rgbMask ? GL_TRUE : GL_FALSE, s.rgbMask ? GL_TRUE : GL_FALSE,
                       s.alphaMask ? GL_TRUE : GL_FALSE);
        on(GL_DITHER, s.ditherMode != 0);
        on(GL_FOG, s.fogMode == kFogWithTableOnFogCoord);
        // OpenGL's fog mixes only red, green and blue, so the fog colour's alpha has no effect and
        // is passed as 0.
        const uint32_t fc = s.FogArgb();
        const GLfloat fogColour[4] = {((fc >> 16) & 0xFF) / 255.0f, ((fc >> 8) & 0xFF) / 255.0f, (fc & 0xFF) / 255.0f,
                                      0.0f};
        gl.glFogfv(GL_FOG_COLOR, fogColour);

        // The unit's combiner runs only while texturing is enabled, so it stays enabled for
        // untextured triangles as well.
        gl.glEnable(GL_TEXTURE_2D);
        const STextureUnit& unit = s.tmu[0];
        if (texture.name != 0) {
            gl.glBindTexture(GL_TEXTURE_2D, texture.name);
            // Mipmapping needs both the board's mode and more than one uploaded level. The mipmap
            // filters used below take the nearest level and do not blend between two.
            const bool mip = unit.mipMapMode != kMipMapDisable && texture.levels > 1;
            const bool linear = unit.minFilter == kTextureFilterBilinear;
            // Filters and wrapping are stored in the texture object, not in the unit. They are set
            // for every run because the same texture may be drawn with different settings from one
            // run to the next.
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                               mip ? (linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                   : (linear ? GL_LINEAR : GL_NEAREST));
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                               unit.magFilter == kTextureFilterBilinear ? GL_LINEAR : GL_NEAREST);
            // For a coordinate of 1.25, clamping reads the edge texel while repeating reads at
            // 0.25.
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                               unit.clampS == kTextureClampClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T,
                               unit.clampT == kTextureClampClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        } else {
            gl.glBindTexture(GL_TEXTURE_2D, m_white);
        }
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        const uint32_t cc = s.ConstantArgb();
        const GLfloat constant[4] = {((cc >> 16) & 0xFF) / 255.0f, ((cc >> 8) & 0xFF) / 255.0f, (cc & 0xFF) / 255.0f,
                                     (cc >> 24) / 255.0f};
        gl.glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
        Combine(s.colorCombine, false);
        Combine(s.alphaCombine, true);
    }

    std::unique_ptr<CGLContext> m_context;
    // Borrowed from m_context and valid only as long as it lives; null marks the back end as
    // closed.
    const SGLFunctions* m_gl = nullptr;
    int32_t m_width = 0, m_height = 0;
    int m_interval = -1;
    GLuint m_white = 0;
    bool m_ownsDisplay = false;
    // Entries are added on first use and stay until Close.
    std::unordered_map<uint64_t, STexture> m_textures;
    // The run of triangles not drawn yet.
    std::vector<SGLVertex> m_vertices;
    // Meaningful only while m_vertices holds something; the first batch of a run overwrites both.
    SBoardState m_runState;
    SRunTexture m_runTexture;
};

} // namespace

// The new back end is still closed: Open has to succeed before anything is drawn.
std::unique_ptr<IBoardBackEnd> CreateGLBackEnd() { return std::make_unique<CGLBackEnd>(); }

} // namespace glide
