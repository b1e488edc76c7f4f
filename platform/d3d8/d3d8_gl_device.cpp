// The Direct3D 8 layer's device over OpenGL (platform/gl). Everything the renderer draws is
// already in screen space, so the device needs no transformation of its own:
//   - positions in pixels (y downwards) and device depth 0..1 go through one orthographic
//     projection, pixel centres at whole coordinates; 1 / rhw is the clip w, so that texture
//     coordinates are interpolated with perspective;
//   - the diffuse colour is the primary colour, the specular colour the secondary colour (added
//     when specular is on), and the specular alpha the fog coordinate (255: no fog);
//   - stage 0 modulates the texture by the diffuse colour; no texture: the diffuse colour alone;
//   - buffers live in client memory, textures keep a copy of each locked level and upload it on
//     unlock in the GL layout that stores that format's pixels exactly;
//   - the back buffer is locked through a read-back (and written back on unlock);
//   - gamma through the window's gamma ramp.
// The device offers only the formats it stores exactly: X8R8G8B8 back buffers, and 8-8-8-8,
// 5-6-5, 1-5-5-5 and 4-4-4-4 textures.

#include "platform/d3d8/d3d8_device.h"
#include "platform/gl/gl_context.h"
#include "platform/window/main_window.h"

#include <GL/glext.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace d3d8 {
namespace {

// CheckDeviceFormat answers from this list and CreateTexture from GLFormatOf, so both must name
// the same formats; an entry only here would be promised and then refused.
constexpr EFormat kTextureFormats[] = {kFmtA8R8G8B8, kFmtX8R8G8B8, kFmtR5G6B5,  kFmtA1R5G5B5,
                                       kFmtX1R5G5B5, kFmtA4R4G4B4, kFmtX4R4G4B4};
constexpr EFormat kDepthFormats[] = {kFmtD16, kFmtD24X8, kFmtD24S8, kFmtD32};

bool Listed(const EFormat* begin, const EFormat* end, EFormat f) { return std::find(begin, end, f) != end; }

// How a texture format is handed to GL: internal format, pixel format and type.
struct SGLFormat {
    // The internal format is what GL is asked to store; format and type describe the client
    // pixels, and bytes is the size of one client pixel, used for pitch and level size.
    GLint internal;
    GLenum format, type;
    int bytes;
};

// The packed types read each pixel as one native integer. With GL_BGRA and a _REV type blue sits
// in the lowest bits, so an A8R8G8B8 pixel is 0xAARRGGBB. The X formats ask for an internal format
// without alpha, so their unused bits are ignored and the texture samples as opaque. On false, out
// is left untouched.
bool GLFormatOf(EFormat f, SGLFormat* out)
{
    switch (f) {
    case kFmtA8R8G8B8:
        *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4};
        return true;
    case kFmtX8R8G8B8:
        *out = {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4};
        return true;
    // Green has six bits here, so the internal format is GL_RGB8; GL_RGB5 would ask for only five.
    case kFmtR5G6B5:
        *out = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2};
        return true;
    case kFmtA1R5G5B5:
        *out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2};
        return true;
    case kFmtX1R5G5B5:
        *out = {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2};
        return true;
    case kFmtA4R4G4B4:
        *out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2};
        return true;
    case kFmtX4R4G4B4:
        *out = {GL_RGB4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2};
        return true;
    default:
        return false;
    }
}

GLenum BlendFactor(uint32_t blend)
{
    switch (blend) {
    case kBlendZero:
        return GL_ZERO;
    case kBlendOne:
        return GL_ONE;
    case kBlendSrcAlpha:
        return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    // A factor not listed above acts as GL_ONE.
    default:
        return GL_ONE;
    }
}

// A vertex as GL reads it from client memory.
struct SGLVertex {
    // Position is already multiplied by w, as Convert leaves it. Draw points GL at these fields by
    // address and stride, so a change of type or count here needs the matching pointer call
    // changed.
    float x, y, z, w;
    uint32_t diffuse, specular; // B, G, R, A bytes
    float u, v;
    float fog;
};

// The renderer's screen vertex.
struct SScreenVertex {
    // The draw and stream calls compare the caller's stride with the size of this struct, 32
    // bytes, so the field order and sizes must match what the caller writes.
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};

// The vector is sized once and never resized, so a pointer from Lock stays good for the buffer's
// life. Draw calls read the bytes directly, which is why Unlock has nothing to upload.
class CMemoryBuffer final : public IBuffer {
public:
    explicit CMemoryBuffer(uint32_t bytes) : m_data(bytes) {}
    Result Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t) override
    {
        // The size is compared with what remains after the offset, so a huge size cannot wrap the
        // sum. In a 100-byte buffer, offset 90 with size 20 fails because only 10 bytes remain.
        if (offset > m_data.size() || size > m_data.size() - offset)
            return kInvalidCall;
        *data = m_data.data() + offset;
        return kOk;
    }
    Result Unlock() override { return kOk; }
    uint32_t Size() const override { return static_cast<uint32_t>(m_data.size()); }
    const uint8_t* Data() const { return m_data.data(); }

private:
    std::vector<uint8_t> m_data;
};

// A GL texture with a client copy of each level. LockRect hands out the copy and UnlockRect sends
// the whole level to GL, so writes reach the screen only after the unlock. It keeps a reference to
// the GL function table, which must therefore outlive the texture, destructor included.
class CGLTexture final : public ITexture {
public:
    CGLTexture(const SGLFunctions& gl, uint32_t w, uint32_t h, uint32_t levels, EFormat format, const SGLFormat& glf)
        : m_gl(gl), m_format(format), m_glFormat(glf)
    {
        gl.glGenTextures(1, &m_name);
        gl.glBindTexture(GL_TEXTURE_2D, m_name);
        // GL treats a mipmapped texture as incomplete unless the levels up to this maximum exist;
        // naming the last level made here lets a short chain work.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels) - 1);
        for (uint32_t i = 0; i < levels; ++i) {
            SLevel level;
            // Each level halves the sides but none goes below 1: for 256x64, level 7 is 2x1, since
            // 64 >> 7 is 0.
            level.width = std::max(1u, w >> i);
            level.height = std::max(1u, h >> i);
            // Levels start as zero bytes, so a texture drawn before its first unlock has defined
            // contents.
            level.data.assign(static_cast<size_t>(level.width) * level.height * glf.bytes, 0);
            gl.glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), glf.internal, static_cast<GLsizei>(level.width),
                            static_cast<GLsizei>(level.height), 0, glf.format, glf.type, level.data.data());
            m_levels.push_back(std::move(level));
        }
    }
    ~CGLTexture() override { m_gl.glDeleteTextures(1, &m_name); }
    uint32_t LevelCount() const override { return static_cast<uint32_t>(m_levels.size()); }
    EFormat Format() const override { return m_format; }
    Result LockRect(uint32_t level, SLockedRect* out, uint32_t) override
    {
        if (level >= m_levels.size())
            return kInvalidCall;
        // Rows are packed without padding: a level 64 wide in a 2-byte format has a pitch of 128.
        out->pitch = static_cast<int32_t>(m_levels[level].width) * m_glFormat.bytes;
        out->bits = m_levels[level].data.data();
        return kOk;
    }
    Result UnlockRect(uint32_t level) override
    {
        if (level >= m_levels.size())
            return kInvalidCall;
        const SLevel& l = m_levels[level];
        m_gl.glBindTexture(GL_TEXTURE_2D, m_name);
        // Rows are tightly packed, so a level 1 pixel wide at 2 bytes has 2-byte rows; with GL's
        // default alignment of 4 the upload would skip bytes between them.
        m_gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        m_gl.glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(l.width),
                             static_cast<GLsizei>(l.height), m_glFormat.format, m_glFormat.type, l.data.data());
        return kOk;
    }
    GLuint Name() const { return m_name; }

private:
    struct SLevel {
        uint32_t width = 0, height = 0;
        std::vector<uint8_t> data;
    };
    const SGLFunctions& m_gl;
    EFormat m_format;
    SGLFormat m_glFormat;
    GLuint m_name = 0;
    std::vector<SLevel> m_levels;
};

// Render, stage and texture settings are only recorded, with m_statesDirty raised; Draw passes
// them to GL just before drawing. Viewport, clear and back buffer calls go to GL at once. Textures
// and buffers that are set are borrowed by plain pointer, so the caller must keep them alive while
// they are set.
class CGLDevice final : public IDevice {
public:
    CGLDevice(std::unique_ptr<CGLContext> context, const SPresentParameters& parameters)
        : m_context(std::move(context)), m_gl(m_context->Functions())
    {
        // This comes first so that size, viewport and projection are in place before the device is
        // used; it needs only the context and the function table.
        ApplyParameters(parameters);
        const GLfloat fogColour[4] = {1, 1, 1, 0};
        // With linear fog from 0 to 1 the share of the fragment's own colour is 1 minus the fog
        // coordinate, which is the form Convert supplies.
        m_gl.glFogi(GL_FOG_MODE, GL_LINEAR);
        m_gl.glFogf(GL_FOG_START, 0.0f);
        m_gl.glFogf(GL_FOG_END, 1.0f);
        m_gl.glFogi(GL_FOG_COORD_SRC, GL_FOG_COORD);
        m_gl.glFogfv(GL_FOG_COLOR, fogColour);
        m_gl.glDisable(GL_CULL_FACE);
        m_gl.glDisable(GL_LIGHTING);
        m_gl.glEnable(GL_DEPTH_TEST);
        m_gl.glDepthFunc(GL_LEQUAL);
        m_gl.glShadeModel(GL_SMOOTH);
        m_gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        // These mirror Direct3D's starting values in the recorded state. m_statesDirty starts
        // true, so the first draw sends them to GL, fog colour included.
        m_state[kRsZEnable] = 1;
        m_state[kRsZWriteEnable] = 1;
        m_state[kRsZFunc] = kCmpLessEqual;
        m_state[kRsSrcBlend] = kBlendOne;
        m_state[kRsDestBlend] = kBlendZero;
        m_stage[kTssMinFilter] = m_stage[kTssMagFilter] = kFilterPoint;
        m_stage[kTssAddressU] = m_stage[kTssAddressV] = kAddressWrap;
    }

    Result TestCooperativeLevel() override { return kOk; }
    Result Reset(const SPresentParameters& parameters) override
    {
        ApplyParameters(parameters);
        return kOk;
    }
    Result BeginScene() override { return kOk; }
    Result EndScene() override
    {
        m_gl.glFlush();
        return kOk;
    }
    Result Present() override
    {
        m_context->SwapBuffers();
        return kOk;
    }
    Result Clear(const SRect& r, uint32_t flags, uint32_t color, float z, uint32_t) override
    {
        m_gl.glEnable(GL_SCISSOR_TEST);
        // GL counts rows from the bottom. On a back buffer 480 high, a rectangle from top 100 to
        // bottom 200 becomes y 280 with height 100.
        m_gl.glScissor(r.left, m_height - r.bottom, r.right - r.left, r.bottom - r.top);
        m_gl.glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                          (color >> 24) / 255.0f);
        m_gl.glClearDepth(z);
        m_gl.glDepthMask(GL_TRUE); // a clear writes depth whatever the write switch says
        m_gl.glClear(((flags & kClearTarget) ? GL_COLOR_BUFFER_BIT : 0) |
                     ((flags & kClearZBuffer) ? GL_DEPTH_BUFFER_BIT : 0));
        // The recorded write switch is put back here because a draw with clean states would not
        // set it again.
        m_gl.glDepthMask(m_state[kRsZWriteEnable] ? GL_TRUE : GL_FALSE);
        // ApplyStates does not touch the scissor test, so leaving it on would clip later draws to
        // this rectangle.
        m_gl.glDisable(GL_SCISSOR_TEST);
        return kOk;
    }
    Result SetRenderState(ERenderState state, uint32_t value) override
    {
        if (state >= kRenderStateCount)
            return kInvalidCall;
        m_state[state] = value;
        m_statesDirty = true;
        return kOk;
    }
    Result SetTextureStageState(uint32_t stage, ETextureStageState type, uint32_t value) override
    {
        if (stage >= kTextureStages || type >= kTextureStageStateCount)
            return kInvalidCall;
        // Only stage 0 is drawn. Settings for other stages in range are accepted and dropped, so
        // the caller need not treat them as errors.
        if (stage == 0) {
            m_stage[type] = value;
            m_statesDirty = true;
        }
        return kOk;
    }
    Result SetTexture(uint32_t stage, ITexture* texture) override
    {
        if (stage >= kTextureStages)
            return kInvalidCall;
        if (stage == 0) {
            // The cast is unchecked, so the texture must come from this device's CreateTexture.
            // Null is valid and turns texturing off at the next draw.
            m_texture = static_cast<CGLTexture*>(texture);
            m_statesDirty = true;
        }
        return kOk;
    }
    Result SetViewport(const SViewport& v) override
    {
        // The y is turned over from the top edge to the bottom one: with m_height 480, y 20 and
        // height 200 the GL origin is 260. m_height must be current before this call.
        m_gl.glViewport(static_cast<GLint>(v.x), m_height - static_cast<GLint>(v.y + v.height),
                        static_cast<GLsizei>(v.width), static_cast<GLsizei>(v.height));
        m_gl.glDepthRange(v.minZ, v.maxZ);
        // Vertices stay in back buffer pixels, not viewport pixels, so the projection has to
        // follow each viewport change.
        LoadProjection(v.x, v.y, v.width, v.height);
        return kOk;
    }
    Result SetVertexShader(uint32_t) override { return kOk; }

    Result DrawPrimitiveUP(EPrimitive type, uint32_t count, const void* vertices, uint32_t stride) override
    {
        if (type != kTriangleList || stride != sizeof(SScreenVertex))
            return kInvalidCall;
        // A triangle list takes three vertices per triangle, so count 2 converts and draws 6.
        Convert(static_cast<const SScreenVertex*>(vertices), count * 3);
        Draw(nullptr, count * 3);
        return kOk;
    }
    Result DrawIndexedPrimitiveUP(EPrimitive type, uint32_t minIndex, uint32_t vertexCount, uint32_t count,
                                  const uint16_t* indices, const void* vertices, uint32_t stride) override
    {
        if (type != kTriangleList || stride != sizeof(SScreenVertex))
            return kInvalidCall;
        // All indices are checked before anything is converted, so a bad one draws nothing and GL
        // never reads past the converted vertices.
        for (uint32_t i = 0; i < count * 3; ++i)
            if (indices[i] < minIndex || indices[i] >= minIndex + vertexCount)
                return kInvalidCall;
        // The indices count from the start of the caller's array, so conversion starts at vertex 0
        // and also covers those below minIndex. With minIndex 10 and vertexCount 4, 14 vertices
        // are converted.
        Convert(static_cast<const SScreenVertex*>(vertices), minIndex + vertexCount);
        Draw(indices, count * 3);
        return kOk;
    }
    Result CreateVertexBuffer(uint32_t bytes, uint32_t, uint32_t, EPool, std::unique_ptr<IBuffer>* out) override
    {
        *out = std::make_unique<CMemoryBuffer>(bytes);
        return kOk;
    }
    Result CreateIndexBuffer(uint32_t bytes, uint32_t, EFormat, EPool, std::unique_ptr<IBuffer>* out) override
    {
        *out = std::make_unique<CMemoryBuffer>(bytes);
        return kOk;
    }
    Result SetStreamSource(uint32_t, IBuffer* buffer, uint32_t stride) override
    {
        // The stride is checked here once, so DrawIndexedPrimitive can read the stream as
        // SScreenVertex without checking again.
        if (stride != sizeof(SScreenVertex))
            return kInvalidCall;
        m_stream = static_cast<CMemoryBuffer*>(buffer);
        return kOk;
    }
    Result SetIndices(IBuffer* buffer, uint32_t baseVertex) override
    {
        m_indices = static_cast<CMemoryBuffer*>(buffer);
        // The base is added to each index in DrawIndexedPrimitive, so it can change between draws
        // without touching the buffer.
        m_baseVertex = baseVertex;
        return kOk;
    }
    // Draws from the buffers set by SetStreamSource and SetIndices. Only the vertices from
    // minIndex up to minIndex + vertexCount are converted, and the indices are rebased to match,
    // so a small draw from a large buffer stays cheap.
    Result DrawIndexedPrimitive(EPrimitive type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                                uint32_t count) override
    {
        if (type != kTriangleList || m_stream == nullptr || m_indices == nullptr)
            return kInvalidCall;
        const uint32_t indexCount = count * 3;
        // Indices are 16 bits, hence the factor of 2 from index count to bytes.
        if ((startIndex + indexCount) * 2 > m_indices->Size())
            return kInvalidCall;
        const auto* indices = reinterpret_cast<const uint16_t*>(m_indices->Data()) + startIndex;
        const uint32_t end = minIndex + vertexCount;
        if (end * sizeof(SScreenVertex) > m_stream->Size())
            return kInvalidCall;
        m_shifted.resize(indexCount);
        for (uint32_t i = 0; i < indexCount; ++i) {
            // The base is added before the range test, so minIndex is compared as a position in
            // the whole stream. With base 100, minIndex 100 and vertexCount 4, index 2 becomes
            // 102, passes, and is stored as 2.
            const uint32_t index = indices[i] + m_baseVertex;
            if (index < minIndex || index >= end)
                return kInvalidCall;
            m_shifted[i] = static_cast<uint16_t>(index - minIndex);
        }
        // The first converted vertex is the one at minIndex, which is the vertex a rebased index
        // of 0 means.
        Convert(reinterpret_cast<const SScreenVertex*>(m_stream->Data()) + minIndex, vertexCount);
        Draw(m_shifted.data(), indexCount);
        return kOk;
    }
    Result CreateTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t, EFormat format, EPool,
                         std::unique_ptr<ITexture>* out) override
    {
        SGLFormat glf;
        // At most 16 levels keeps the shifts in the texture's constructor below the width of the
        // integer.
        if (w == 0 || h == 0 || levels == 0 || levels > 16 || !GLFormatOf(format, &glf))
            return kInvalidCall;
        // GL holds an error until it is read; reading here keeps an earlier one from being taken
        // for a failure of this texture.
        m_gl.glGetError();
        auto texture = std::make_unique<CGLTexture>(m_gl, w, h, levels, format, glf);
        m_statesDirty = true; // the texture binding changed
        // On this return the local pointer deletes the half-made texture, and out is left as it
        // was.
        if (m_gl.glGetError() == GL_OUT_OF_MEMORY)
            return kOutOfVideoMemory;
        *out = std::move(texture);
        return kOk;
    }
    EFormat BackBufferFormat() const override { return kFmtX8R8G8B8; }
    // Copies the rectangle out of GL into m_lockPixels and gives the caller that copy, top row
    // first. One lock may be open at a time, and the rectangle must be non-empty and inside the
    // back buffer. The pointer is meant for use until UnlockBackBuffer; the next lock refills the
    // same vector.
    Result LockBackBuffer(const SRect& r, SLockedRect* out, uint32_t flags) override
    {
        if (m_locked || r.left < 0 || r.top < 0 || r.right > m_width || r.bottom > m_height || r.left >= r.right ||
            r.top >= r.bottom)
            return kInvalidCall;
        const int w = r.right - r.left, h = r.bottom - r.top;
        m_lockRect = r;
        m_lockWrites = (flags & kLockReadOnly) == 0;
        m_lockPixels.assign(static_cast<size_t>(w) * h * 4, 0);
        std::vector<uint8_t> rows(m_lockPixels.size());
        m_gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        m_gl.glReadPixels(r.left, m_height - r.bottom, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
        // In a rectangle 3 rows high, row 0 of the copy comes from row 2 of the read-back.
        for (int y = 0; y < h; ++y) // GL rows run upwards
            std::memcpy(&m_lockPixels[static_cast<size_t>(y) * w * 4], &rows[static_cast<size_t>(h - 1 - y) * w * 4],
                        static_cast<size_t>(w) * 4);
        m_locked = true;
        out->pitch = w * 4;
        out->bits = m_lockPixels.data();
        return kOk;
    }
    Result UnlockBackBuffer() override
    {
        if (!m_locked)
            return kInvalidCall;
        m_locked = false;
        // A read-only lock ends here, so GL's pixels and state are untouched and changes to the
        // copy are dropped.
        if (!m_lockWrites)
            return kOk;
        const SRect& r = m_lockRect;
        const int w = r.right - r.left, h = r.bottom - r.top;
        std::vector<uint8_t> rows(m_lockPixels.size());
        // The same row flip as in LockBackBuffer, the other way, because glDrawPixels also fills
        // from the bottom row up.
        for (int y = 0; y < h; ++y)
            std::memcpy(&rows[static_cast<size_t>(h - 1 - y) * w * 4], &m_lockPixels[static_cast<size_t>(y) * w * 4],
                        static_cast<size_t>(w) * 4);
        // The pixels replace what is there: no depth test, blend, texture or fog on the way.
        m_gl.glDisable(GL_DEPTH_TEST);
        m_gl.glDisable(GL_BLEND);
        m_gl.glDisable(GL_TEXTURE_2D);
        m_gl.glDisable(GL_FOG);
        m_gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        m_gl.glRasterPos2i(r.left, r.bottom);
        m_gl.glDrawPixels(w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
        // The four switches turned off above no longer match the recorded state; this makes the
        // next draw set them again.
        m_statesDirty = true;
        return kOk;
    }
    Result GetGammaRamp(SGammaRamp* out) override
    {
        // SDL keeps the ramp per window, so this needs a GL context current on the calling thread;
        // without one the result is kNotAvailable.
        SDL_Window* window = SDL_GL_GetCurrentWindow();
        return window != nullptr && SDL_GetWindowGammaRamp(window, out->red, out->green, out->blue) == 0
                   ? kOk
                   : kNotAvailable;
    }
    Result SetGammaRamp(uint32_t, const SGammaRamp& ramp) override
    {
        SDL_Window* window = SDL_GL_GetCurrentWindow();
        return window != nullptr && SDL_SetWindowGammaRamp(window, ramp.red, ramp.green, ramp.blue) == 0
                   ? kOk
                   : kNotAvailable;
    }
    // The system draws the mouse cursor itself.
    Result SetCursorPosition(int32_t, int32_t, uint32_t) override { return kOk; }

private:
    // Zero in a requested side means the drawable's side. A larger request is cut to the drawable:
    // 1024 asked of an 800 wide one gives 800. If the drawable reports 0, the request stands.
    void ApplyParameters(const SPresentParameters& parameters)
    {
        int w = 0, h = 0;
        m_context->GetDrawableSize(&w, &h);
        m_width = parameters.backBufferWidth != 0 ? static_cast<int>(parameters.backBufferWidth) : w;
        m_height = parameters.backBufferHeight != 0 ? static_cast<int>(parameters.backBufferHeight) : h;
        m_width = std::min(m_width, w > 0 ? w : m_width);
        m_height = std::min(m_height, h > 0 ? h : m_height);
        SViewport all;
        all.width = static_cast<uint32_t>(m_width);
        all.height = static_cast<uint32_t>(m_height);
        // The size must be stored before this call, since SetViewport uses m_height to turn y
        // over.
        SetViewport(all);
    }

    // Pixels (y down, centres on whole numbers) and depth 0..1 to clip space. Positions move by
    // half a pixel less 1/256, so that a pixel centre on a left or top edge is inside and one on a
    // right or bottom edge outside, and image rectangles start on whole pixels.
    void LoadProjection(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
    {
        // The shift is 0.49609375. A left edge at x 10 lands at 10.496, left of pixel 10's centre
        // at 10.5, so that pixel is drawn; a right edge at 10 lands there too and leaves it out.
        constexpr float kShift = 0.5f - 1.0f / 256.0f;
        const float sx = 2.0f / static_cast<float>(w), sy = -2.0f / static_cast<float>(h);
        // The matrix is in GL's column order, so the last four values are the translation. Depth
        // becomes 2z - w, which maps 0..1 to -1..1 after the divide, and w passes through
        // unchanged.
        const float m[16] = {sx,
                             0,
                             0,
                             0,
                             0,
                             sy,
                             0,
                             0,
                             0,
                             0,
                             2,
                             0,
                             -1.0f + sx * (kShift - static_cast<float>(x)),
                             1.0f + sy * (kShift - static_cast<float>(y)),
                             -1,
                             1};
        m_gl.glMatrixMode(GL_PROJECTION);
        m_gl.glLoadMatrixf(m);
        m_gl.glMatrixMode(GL_MODELVIEW);
        // Positions are already in screen space, so the model matrix must stay the identity.
        m_gl.glLoadIdentity();
    }

    // Fills m_vertices from the first vertex given, replacing the last draw's contents; Draw reads
    // them next, so the two calls belong together.
    void Convert(const SScreenVertex* v, uint32_t count)
    {
        m_vertices.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            // A zero, negative, infinite or NaN rhw falls back to w 1, giving a flat vertex rather
            // than a division that spoils the position.
            const float w = v[i].rhw > 0.0f && std::isfinite(v[i].rhw) ? 1.0f / v[i].rhw : 1.0f;
            SGLVertex& g = m_vertices[i];
            // GL divides by w again, so the screen position is unchanged: rhw 0.5 gives w 2, x 100
            // is stored as 200 and comes back as 100, while texture coordinates gain perspective.
            g.x = v[i].x * w;
            g.y = v[i].y * w;
            g.z = v[i].z * w;
            g.w = w;
            g.diffuse = v[i].diffuse;
            g.specular = v[i].specular;
            g.u = v[i].u;
            g.v = v[i].v;
            // Specular alpha is the share of the vertex's own colour. Alpha 255 gives coordinate 0
            // and no fog, alpha 0 gives 1 and full fog, and alpha 51 gives 0.8, which keeps a
            // fifth of the colour.
            g.fog = 1.0f - static_cast<float>(v[i].specular >> 24) / 255.0f;
        }
    }

    // Sends the whole recorded state to GL rather than just what changed, so code that disturbs GL
    // state need only raise m_statesDirty.
    void ApplyStates()
    {
        const auto on = [this](GLenum cap, bool enable) { enable ? m_gl.glEnable(cap) : m_gl.glDisable(cap); };
        on(GL_BLEND, m_state[kRsAlphaBlendEnable] != 0);
        m_gl.glBlendFunc(BlendFactor(m_state[kRsSrcBlend]), BlendFactor(m_state[kRsDestBlend]));
        on(GL_DEPTH_TEST, m_state[kRsZEnable] != 0);
        // Every comparison other than kCmpAlways is drawn as less-or-equal.
        m_gl.glDepthFunc(m_state[kRsZFunc] == kCmpAlways ? GL_ALWAYS : GL_LEQUAL);
        m_gl.glDepthMask(m_state[kRsZWriteEnable] ? GL_TRUE : GL_FALSE);
        on(GL_FOG, m_state[kRsFogEnable] != 0);
        const uint32_t fc = m_state[kRsFogColor];
        const GLfloat fogColour[4] = {((fc >> 16) & 0xFF) / 255.0f, ((fc >> 8) & 0xFF) / 255.0f, (fc & 0xFF) / 255.0f,
                                      0.0f};
        m_gl.glFogfv(GL_FOG_COLOR, fogColour);
        on(GL_DITHER, m_state[kRsDitherEnable] != 0);
        on(GL_COLOR_SUM, m_state[kRsSpecularEnable] != 0);
        on(GL_TEXTURE_2D, m_texture != nullptr);
        if (m_texture != nullptr) {
            m_gl.glBindTexture(GL_TEXTURE_2D, m_texture->Name());
            // A single level or a mip filter of none must use a plain minifying filter, which
            // samples level 0 only.
            const bool mip = m_texture->LevelCount() > 1 && m_stage[kTssMipFilter] != kFilterNone;
            const bool linearMin = m_stage[kTssMinFilter] == kFilterLinear;
            const bool linearMip = m_stage[kTssMipFilter] == kFilterLinear;
            const GLint minFilter =
                !mip ? (linearMin ? GL_LINEAR : GL_NEAREST)
                     : (linearMin ? (linearMip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                  : (linearMip ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST));
            // GL keeps filters and wrap modes in the texture object, not per stage, so they are
            // set again on whichever texture is now bound.
            m_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
            m_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                                 m_stage[kTssMagFilter] == kFilterLinear ? GL_LINEAR : GL_NEAREST);
            m_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                                 m_stage[kTssAddressU] == kAddressClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT);
            m_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T,
                                 m_stage[kTssAddressV] == kAddressClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        }
        m_statesDirty = false;
    }

    // Draws the vertices left by Convert. Null indices mean they are taken in order; otherwise
    // each index is a position in m_vertices.
    void Draw(const uint16_t* indices, uint32_t count)
    {
        if (m_vertices.empty() || count == 0)
            return;
        if (m_statesDirty)
            ApplyStates();
        // Resizing in Convert can move the vector's storage, so the array pointers are given
        // afresh on each draw. GL has finished with client arrays when the draw call returns, so
        // the next Convert may overwrite them.
        const SGLVertex* v = m_vertices.data();
        const GLsizei stride = sizeof(SGLVertex);
        m_gl.glEnableClientState(GL_VERTEX_ARRAY);
        m_gl.glEnableClientState(GL_COLOR_ARRAY);
        m_gl.glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
        m_gl.glEnableClientState(GL_FOG_COORD_ARRAY);
        m_gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        m_gl.glVertexPointer(4, GL_FLOAT, stride, &v->x);
        // GL_BGRA as the size tells GL that the four bytes start with blue, matching a 0xAARRGGBB
        // value on a little-endian machine.
        m_gl.glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, &v->diffuse);
        m_gl.glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, &v->specular);
        m_gl.glFogCoordPointer(GL_FLOAT, stride, &v->fog);
        m_gl.glTexCoordPointer(2, GL_FLOAT, stride, &v->u);
        if (indices != nullptr)
            m_gl.glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, indices);
        else
            m_gl.glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
    }

    // Declared before m_gl because members are built in this order and m_gl is taken from the
    // context.
    std::unique_ptr<CGLContext> m_context;
    const SGLFunctions& m_gl;
    int m_width = 0, m_height = 0;
    uint32_t m_state[kRenderStateCount] = {};
    uint32_t m_stage[kTextureStageStateCount] = {};
    CGLTexture* m_texture = nullptr;
    bool m_statesDirty = true;
    std::vector<SGLVertex> m_vertices;
    // Kept between draws so that its storage is reused; it holds the rebased indices of the latest
    // DrawIndexedPrimitive.
    std::vector<uint16_t> m_shifted;
    CMemoryBuffer* m_stream = nullptr;
    CMemoryBuffer* m_indices = nullptr;
    uint32_t m_baseVertex = 0;
    bool m_locked = false, m_lockWrites = false;
    SRect m_lockRect;
    std::vector<uint8_t> m_lockPixels;
};

// Answers what the layer can do before a device exists, then opens the device. The answers are
// fixed apart from the desktop mode, and should agree with what CGLDevice accepts.
class CGLSystem final : public ISystem {
public:
    explicit CGLSystem(IWindowSystem& window) : m_window(window) {}

    Result GetAdapterDisplayMode(uint32_t adapter, SDisplayModeInfo* out) override
    {
        SDL_DisplayMode mode;
        // The adapter number is used directly as SDL's display number. If SDL cannot report the
        // mode, size and refresh keep the caller's values.
        if (SDL_GetDesktopDisplayMode(static_cast<int>(adapter), &mode) == 0) {
            out->width = static_cast<uint32_t>(mode.w);
            out->height = static_cast<uint32_t>(mode.h);
            out->refreshRate = static_cast<uint32_t>(mode.refresh_rate);
        }
        out->format = kFmtX8R8G8B8;
        return kOk;
    }
    Result CheckDeviceType(uint32_t, EDeviceType, EFormat display, EFormat back, bool) override
    {
        return display == kFmtX8R8G8B8 && back == kFmtX8R8G8B8 ? kOk : kNotAvailable;
    }
    Result CheckDeviceFormat(uint32_t, EDeviceType, EFormat adapterFormat, uint32_t usage, EResourceType resource,
                             EFormat format) override
    {
        if (adapterFormat != kFmtX8R8G8B8)
            return kNotAvailable;
        // Depth usage is tested before the resource type, so a depth format is judged by its own
        // list even when a texture is asked for.
        if (usage & kUsageDepthStencil)
            return Listed(std::begin(kDepthFormats), std::end(kDepthFormats), format) ? kOk : kNotAvailable;
        if (resource == kResTexture)
            return Listed(std::begin(kTextureFormats), std::end(kTextureFormats), format) ? kOk : kNotAvailable;
        return kNotAvailable;
    }
    Result GetDeviceCaps(uint32_t, EDeviceType, SCaps* out) override
    {
        out->caps2 = kCaps2FullScreenGamma;
        out->destBlendCaps = kBlendCapsOne;
        out->zCmpCaps = kCmpCapsAlways;
        out->rasterCaps = kRasterCapsFogVertex;
        out->textureOpCaps = kTexOpCapsDotProduct3;
        return kOk;
    }
    // Every adapter is a display of the window system; the device opens on the main window.
    Result CreateDevice(uint32_t, EDeviceType, const SPresentParameters& parameters,
                        std::unique_ptr<IDevice>* out) override
    {
        SGLContextOptions options;
        // Only D16 asks for 16 depth bits; the other formats, D32 included, ask for 24.
        options.depthBits = parameters.autoDepthStencilFormat == kFmtD16 ? 16 : 24;
        std::unique_ptr<CGLContext> context = CGLContext::Open(m_window, options);
        if (!context)
            return kNotAvailable;
        *out = std::make_unique<CGLDevice>(std::move(context), parameters);
        return kOk;
    }

private:
    // Borrowed, so the window system must outlive this object; CreateDevice opens each context on
    // it.
    IWindowSystem& m_window;
};

} // namespace

std::unique_ptr<ISystem> CreateGLSystem(IWindowSystem& window) { return std::make_unique<CGLSystem>(window); }

} // namespace d3d8
