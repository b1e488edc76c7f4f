/*
 * Simulates a renderer back end in memory so that tests can watch what the renderer core asks of
 * it. Constructing a CProbeRenderer registers Start and Close for one renderer type; Start then
 * sizes the colour buffer and fills the renderer table, first with generic recording slots and
 * then with working functions over some of them. The slots are plain functions that reach the
 * object through g_probe, so the table may be called only while a probe is alive. Rectangles are
 * rasterised into the colour buffer and can be read back, whereas triangles only move the counters
 * in RenderState.
 */
#include "probe_renderer.h"

#include "render/render_state.h"
#include "render/textures/texture_surface.h"
#include "render/triangle_queue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>

namespace rendertest {

// SlotFill finds a row by position alone, so the rows must stay in slot number order.
// WriteScreenPixels, for example, is slot number 16 and therefore index 15.
const SSlotFill kSlotFills[kRendererSlotCount] = {
    {"DrawTerrainDecalPacked", 'y', 'y', 'y'},
    {"DrawTerrainDecalColor", 'y', 'y', 'y'},
    {"DrawTerrainDecal", 'y', 'y', 'y'},
    {"SetCursorPosition", 'n', 'n', 'y'},
    {"SetDepthRange", 'y', 'y', 'y'},
    {"DrawScreenTriangles", 'n', 'n', 'y'},
    {"DrawScreenRectLit", 'y', 'y', 'y'},
    {"DrawTerrainBatches", 'y', 'y', 'y'},
    {"DrawTerrain", 'y', 'y', 'y'},
    {"ReservedSlot", 'n', 's', 'n'},
    {"DrawScreenRect", 'y', 'y', 'y'},
    {"HasVertexFog", 'y', 'y', 'y'},
    {"FlushTriangleQueue", 'y', 'y', 'y'},
    {"SetGamma", 'y', 'y', 'y'},
    {"ReserveVertices", 'y', 'y', 'y'},
    {"WriteScreenPixels", 's', 's', 'y'},
    {"ReadScreenPixels", 'y', 'y', 'y'},
    {"SetBlendAdditive", 'y', 'y', 'y'},
    {"SetBlendOff", 'y', 'y', 'y'},
    {"SetBlendAlpha", 'y', 'y', 'y'},
    {"SetBlendModulate2x", 'n', 'y', 'n'},
    {"SetDepthWrite", 'y', 'y', 'y'},
    {"SetDepthTest", 'y', 'y', 'y'},
    {"SetTextureWrap", 'y', 'y', 'y'},
    {"SetFog", 'y', 'y', 'y'},
    {"BeginFrame", 'y', 'y', 'y'},
    {"EndFrame", 'y', 'y', 'y'},
    {"DrawMeshFaces", 'y', 'y', 'y'},
    {"TransformVertexRange", 'n', 'n', 'y'},
    {"ClearVertexRange", 'n', 'n', 'y'},
    {"HitTestFaces", 'y', 'y', 'y'},
    {"EnableTexturing", 'y', 'y', 'y'},
    {"BindSurface", 'y', 'y', 'y'},
    {"UploadSurface", 'y', 'y', 'y'},
    {"FreeSurface", 'y', 'y', 'y'},
    {"BindSurfaceSecondUnit", 'n', 'y', 'n'},
    {"UploadSurfaceSecondUnit", 'n', 'y', 'n'},
    {"FreeSurfaceSecondUnit", 'n', 'y', 'n'},
    {"SetTextureFilter", 'y', 'y', 'y'},
    {"SetTextureFilterModes", 'n', 'n', 'y'},
    {"SetSpecular", 's', 's', 'y'},
    {"SetDither", 'y', 'y', 'y'},
    {"SetFogColor", 'y', 'y', 'y'},
    {"DrawTriangle", 'y', 'y', 'y'},
    {"DrawTriangleFog", 'y', 'y', 'y'},
    {"DrawTriangleFogAlpha", 'y', 'y', 'y'},
    {"DrawTriangleFogCulled", 'y', 'y', 'y'},
    {"DrawTriangleRGBA", 'y', 'y', 'y'},
    {"DrawTriangleRGBAFog", 'y', 'y', 'y'},
    {"DrawTriangleRGBAFogCulled", 'y', 'y', 'y'},
    {"DrawTriangleSpecular", 'y', 'y', 'y'},
    {"TransformMesh", 'y', 'y', 'y'},
    {"TransformSkinnedPart", 'n', 'n', 'y'},
    {"TransformEffectVertices", 'y', 'y', 'y'},
    {"TransformMeshLit", 'y', 'y', 'y'},
    {"TransformMeshUnlit", 'y', 'y', 'y'},
    {"SetPlanarTexCoords", 'y', 'y', 'y'},
    {"SetDisplayActive", 'n', 'y', 'n'},
    {"OnWindowActivate", 'n', 'y', 'n'},
    {"OnWindowDeactivate", 'n', 'y', 'n'},
    {"D3DStageSetup", 'n', 'n', 'y'},
};

// Takes the zero-based index, which must lie below kRendererSlotCount, and not the one-based slot
// number.
char SlotFill(int slotIndex, ERendererType type)
{
    const SSlotFill& fill = kSlotFills[slotIndex];
    switch (type) {
    case ERendererType::OpenGL:
        return fill.openGL;
    case ERendererType::Glide:
        return fill.glide;
    case ERendererType::Direct3D:
        return fill.direct3D;
    default:
        // Any other type fills nothing, so Start would install no recording slots for it.
        return 'n';
    }
}

namespace {

// Set by the constructor and reset by the destructor. The slots dereference it without a test.
CProbeRenderer* g_probe = nullptr;

// Adds one argument to the comma-separated text, formatted by its static type. Pointers become
// only "p" or "null", which keeps recorded calls the same from run to run whatever the addresses
// are.
template <class T>
void AppendArgument(std::string& out, T value)
{
    if (!out.empty())
        out += ", ";
    char text[32];
    // Unsigned values print as hex, so a packed colour reads 0xff0000ff, while an unsigned zero
    // prints as plain 0.
    if constexpr (std::is_pointer_v<T>)
        std::snprintf(text, sizeof text, "%s", value == nullptr ? "null" : "p");
    else if constexpr (std::is_floating_point_v<T>)
        std::snprintf(text, sizeof text, "%g", double(value));
    else if constexpr (std::is_unsigned_v<T>)
        std::snprintf(text, sizeof text, "%#x", unsigned(value));
    else
        std::snprintf(text, sizeof text, "%d", int(value));
    out += text;
}

// The fold runs from left to right, so the arguments appear in call order. With recordArguments
// off the text stays empty and Record stores the bare slot name.
template <class... A>
void RecordCall(const char* slot, A... args)
{
    std::string text;
    if (g_probe->recordArguments)
        (AppendArgument(text, args), ...);
    g_probe->Record(slot, text);
}

// The generic slot: records the call and returns 0.
template <int N, class F>
struct SProbeSlot;
// Splitting the function type into R and A gives Call exactly the signature of the table entry, so
// its address can be assigned without a cast.
template <int N, class R, class... A>
struct SProbeSlot<N, R(A...)> {
    static R Call(A... args)
    {
        // N is the one-based slot number, hence the subtraction.
        RecordCall(kRendererSlotNames[N - 1], args...);
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
};

// Puts red in the lowest byte and alpha in the highest. The scale is the value that means full
// intensity: with scale 1, 0.5 becomes 127.5 and is cut to 127.
uint32_t PackColour(float r, float g, float b, float a, float scale)
{
    // The clamp comes before the conversion because turning an out-of-range float into an unsigned
    // integer is undefined.
    auto channel = [scale](float v) { return uint32_t(std::clamp(v * (255.0f / scale), 0.0f, 255.0f)); };
    return channel(r) | channel(g) << 8 | channel(b) << 16 | channel(a) << 24;
}

// Multiplies channel by channel with 255 standing for one, rounding down: 128 by 128 gives 16384 /
// 255 = 64. A factor of 0xFFFFFFFF leaves the other colour unchanged.
uint32_t Modulate(uint32_t a, uint32_t b)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= (((a >> shift) & 255) * ((b >> shift) & 255) / 255) << shift;
    return out;
}

// Accepts coordinates outside the image, which Sample produces at the borders. Width and height
// must be above zero.
uint32_t Texel(const CTextureSurface& image, int x, int y, bool wrap)
{
    if (wrap) {
        // The remainder of a negative number is negative in C++, so the width is added and the
        // remainder taken again. With width 4, x = -1 gives -1, then 3, and stays 3.
        x = ((x % image.width) + image.width) % image.width;
        y = ((y % image.height) + image.height) % image.height;
    } else {
        x = std::clamp(x, 0, image.width - 1);
        y = std::clamp(y, 0, image.height - 1);
    }
    return image.Pixels()[size_t(y) * size_t(image.width) + size_t(x)];
}

// Here u and v run from 0 to 1 across the image. Values beyond that are left to Texel, which
// repeats or clamps them.
uint32_t Sample(const CTextureSurface& image, float u, float v, bool smooth, bool wrap)
{
    const float x = u * float(image.width);
    const float y = v * float(image.height);
    // Floor, unlike a plain cast, sends -0.25 to texel -1 and not to 0, so wrapping stays even
    // across zero.
    if (!smooth)
        return Texel(image, int(std::floor(x)), int(std::floor(y)), wrap);
    // Bilinear between the four nearest texel centres.
    const float fx = x - 0.5f, fy = y - 0.5f;
    // Texel centres lie at half coordinates, hence the shift by 0.5. With width 4 and u = 0.5, x
    // is 2 and fx is 1.5, so x0 is 1 and ax is 0.5: texels 1 and 2 count equally.
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const float ax = fx - float(x0), ay = fy - float(y0);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        auto c = [&](int dx, int dy) { return float((Texel(image, x0 + dx, y0 + dy, wrap) >> shift) & 255); };
        const float top = c(0, 0) * (1 - ax) + c(1, 0) * ax;
        const float bottom = c(0, 1) * (1 - ax) + c(1, 1) * ax;
        // Adding 0.5 rounds to the nearest value, since the conversion cuts off the fraction.
        out |= uint32_t(std::clamp(top * (1 - ay) + bottom * ay + 0.5f, 0.0f, 255.0f)) << shift;
    }
    return out;
}

// Pixel centres at whole coordinates; a pixel is covered when left <= x < right (top-left rule).
void FillRect(float left, float right, float top, float bottom, float uLeft, float uRight, float vTop, float vBottom,
              uint32_t packed)
{
    CProbeRenderer& p = *g_probe;
    // Rounding both edges up makes the left one inclusive and the right one exclusive: 4 to 12
    // covers pixels 4 to 11, and 3.5 to 4.5 covers only pixel 4. The max and min keep the loops
    // inside the buffer.
    const int x0 = std::max(0, int(std::ceil(left))), x1 = std::min(p.width, int(std::ceil(right)));
    const int y0 = std::max(0, int(std::ceil(top))), y1 = std::min(p.height, int(std::ceil(bottom)));
    for (int y = y0; y < y1; ++y) {
        // Interpolates from the unclipped edges, so cutting a rectangle at the screen border does
        // not shift its texture. Equal edges never divide by zero, because the loop then has no
        // rows.
        const float v = vTop + (float(y) - top) / (bottom - top) * (vBottom - vTop);
        for (int x = x0; x < x1; ++x) {
            const float u = uLeft + (float(x) - left) / (right - left) * (uRight - uLeft);
            uint32_t c = packed;
            // Without texturing, a bound image or its pixels, the packed colour is written as it
            // is.
            if (p.texturing && p.boundImage != nullptr && p.boundImage->Pixels() != nullptr)
                c = Modulate(Sample(*p.boundImage, u, v, p.smooth, p.wrap), packed);
            // The pixel is overwritten; blending and depth play no part in this buffer.
            p.colour[size_t(y) * size_t(p.width) + size_t(x)] = c;
        }
    }
}

// The depth z goes into the record only.
void DrawScreenRect(float l, float r, float t, float b, float ul, float ur, float vt, float vb, uint32_t c, float z)
{
    RecordCall("DrawScreenRect", l, r, t, b, ul, ur, vt, vb, c, z);
    FillRect(l, r, t, b, ul, ur, vt, vb, c);
}

// Fills exactly as DrawScreenRect does and differs only in the recorded name.
void DrawScreenRectLit(float l, float r, float t, float b, float ul, float ur, float vt, float vb, uint32_t c, float z)
{
    RecordCall("DrawScreenRectLit", l, r, t, b, ul, ur, vt, vb, c, z);
    FillRect(l, r, t, b, ul, ur, vt, vb, c);
}

void SetDepthRange(float nearDepth, float farDepth)
{
    RecordCall("SetDepthRange", nearDepth, farDepth);
    RenderState().depthNear = nearDepth;
    RenderState().depthFar = farDepth;
}

int32_t BeginFrame(const SColor4* clearColor, int32_t clear)
{
    RecordCall("BeginFrame", clearColor, clear);
    RenderState().depthNear = 0;
    RenderState().depthFar = 1;
    // A clear needs both the flag and a colour, but the depth range above is reset in either case.
    if (clear != 0 && clearColor != nullptr) {
        const uint32_t c = PackColour(clearColor->red, clearColor->green, clearColor->blue, clearColor->alpha,
                                      RenderState().colorScale);
        std::fill(g_probe->colour.begin(), g_probe->colour.end(), c);
    }
    return 1;
}

// Leaves the colour buffer alone, so pixels can still be read after the frame has ended.
int32_t EndFrame(int32_t present)
{
    RecordCall("EndFrame", present);
    return 1;
}

// Both corners are inclusive, so out must hold (x2 - x1 + 1) * (y2 - y1 + 1) values: 4, 0 to 11, 7
// takes 64. Pixels off the screen still take their place, as 0, and alpha is masked away.
void ReadScreenPixels(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t* out)
{
    RecordCall("ReadScreenPixels", x1, y1, x2, y2, out);
    CProbeRenderer& p = *g_probe;
    for (int32_t y = y1; y <= y2; ++y)
        for (int32_t x = x1; x <= x2; ++x)
            *out++ = (x >= 0 && y >= 0 && x < p.width && y < p.height) ? p.Pixel(x, y) & 0xFFFFFF : 0;
}

void WriteScreenPixels(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint32_t* in)
{
    RecordCall("WriteScreenPixels", x1, y1, x2, y2, in);
    CProbeRenderer& p = *g_probe;
    // The source pointer advances for skipped pixels too; otherwise a block partly off the screen
    // would be written out of step.
    for (int32_t y = y1; y <= y2; ++y)
        for (int32_t x = x1; x <= x2; ++x, ++in)
            if (x >= 0 && y >= 0 && x < p.width && y < p.height)
                p.colour[size_t(y) * size_t(p.width) + size_t(x)] = *in;
}

// Keeps the bound image, so switching texturing back on resumes with the same one.
void EnableTexturing(int32_t on)
{
    RecordCall("EnableTexturing", on);
    g_probe->texturing = on != 0;
}

int32_t BindSurface(CTextureSurface* image)
{
    RecordCall("BindSurface", image);
    // Kept as a borrowed pointer until another bind or FreeSurface replaces it. Null is accepted,
    // as FillRect tests for it.
    g_probe->boundImage = image;
    g_probe->texturing = true;
    return 1;
}

int32_t UploadSurface(CTextureSurface* image)
{
    RecordCall("UploadSurface", image);
    CProbeRenderer& p = *g_probe;
    // Uploading again over an existing copy (changing images) takes no further memory.
    const int64_t size = image->deviceTexture != nullptr ? 0 : int64_t(image->width) * image->height;
    // Sizes count pixels, and an exact fit is allowed: one 1024 x 1024 image fills the default 1
    // << 20. A refusal changes neither the image nor the totals.
    if (p.textureMemoryUsed + size > p.textureMemory)
        return 0;
    p.textureMemoryUsed += size;
    // The image's own address serves as a non-null mark that it is uploaded; FreeSurface tests it
    // before giving memory back.
    image->deviceTexture = image;
    image->uploadedDetail = image->requestedDetail;
    ++p.uploads;
    return 1;
}

void FreeSurface(CTextureSurface* image)
{
    RecordCall("FreeSurface", image);
    // Memory is returned only for an uploaded image, so a second call subtracts nothing. The size
    // must be the one charged at upload for the total to balance.
    if (image->deviceTexture != nullptr)
        g_probe->textureMemoryUsed -= int64_t(image->width) * image->height;
    image->deviceTexture = nullptr;
    image->uploadedDetail = 0;
    // Drops the binding so that FillRect does not read an image whose owner may delete it next.
    if (g_probe->boundImage == image)
        g_probe->boundImage = nullptr;
}

void SetTextureFilter(int32_t smooth, int32_t mipmap)
{
    RecordCall("SetTextureFilter", smooth, mipmap);
    g_probe->smooth = smooth != 0;
}

void SetTextureWrap(int32_t repeat)
{
    RecordCall("SetTextureWrap", repeat);
    g_probe->wrap = repeat != 0;
}

// Draws nothing itself and just reports the queue's count.
int32_t FlushTriangleQueue()
{
    RecordCall("FlushTriangleQueue");
    return TriangleQueueCount();
}

int32_t HasVertexFog()
{
    RecordCall("HasVertexFog");
    return 1;
}

// Triangle rejection and facing as every renderer carries them out (screen y downwards, but
// upwards for OpenGL).
bool AcceptTriangle(const SScreenPoint* p0, const SScreenPoint* p1, const SScreenPoint* p2, bool culled)
{
    SRenderState& state = RenderState();
    const bool openGL = g_probe->type == ERendererType::OpenGL;
    ++state.trianglesSubmitted;
    if (culled) {
        // Twice the signed area of the triangle. Corners (10,10), (10,50), (50,10) give 0 * -40 -
        // 40 * 40 = -1600, which is kept with y downwards and dropped for OpenGL. Zero passes in
        // both cases.
        const float cross = (p1->x - p0->x) * (p2->y - p1->y) - (p1->y - p0->y) * (p2->x - p1->x);
        if (openGL ? cross < 0 : cross > 0)
            return false;
    }
    // With a screen width of 640 the limit is 840, but for OpenGL it is 2000 whatever the width.
    // Values exactly on a limit are accepted.
    const float xLimit = openGL ? 2000.0f : state.screenWidthF + 200;
    for (const SScreenPoint* p : {p0, p1, p2})
        if (p->x < -2000 || p->x > xLimit || p->y < -2000 || p->y > 2000 || p->z < 0 || p->z > 1)
            return false;
    ++state.trianglesDrawn;
    return true;
}

// Records the name without arguments and updates the counters; colours and texture coordinates are
// ignored and no pixels change.
void DrawTriangle(const SScreenPoint* a, const SColor3*, float, float, const SScreenPoint* b, const SColor3*, float,
                  float, const SScreenPoint* c, const SColor3*, float, float)
{
    RecordCall("DrawTriangle");
    AcceptTriangle(a, b, c, false);
}

void DrawTriangleFogCulled(const SScreenPoint* a, const SColor3*, float, float, float, const SScreenPoint* b,
                           const SColor3*, float, float, float, const SScreenPoint* c, const SColor3*, float, float,
                           float)
{
    RecordCall("DrawTriangleFogCulled");
    AcceptTriangle(a, b, c, true);
}

void DrawMeshFaces(CTexture* texture, const SFaceList* faces, int32_t mask)
{
    RecordCall("DrawMeshFaces", texture, faces, mask);
    // Counts the whole list as submitted whatever the mask, and leaves trianglesDrawn alone. A
    // null list counts as empty.
    RenderState().trianglesSubmitted += faces != nullptr ? faces->GetCount() : 0;
}

int32_t HitTestFaces(const SFaceList* faces)
{
    RecordCall("HitTestFaces", faces);
    return 0;
}

int32_t TransformMeshLit(CMeshPart* part)
{
    RecordCall("TransformMeshLit", part);
    return 1;
}

int32_t TransformMeshUnlit(CMeshPart* part)
{
    RecordCall("TransformMeshUnlit", part);
    return 1;
}

int32_t Start(SGraphicsDevice& device, IWindowSystem&)
{
    CProbeRenderer& p = *g_probe;
    // Goes straight to Record, so the device name is kept even when recordArguments is off.
    p.Record("start", device.name.GetText());
    // A failing start returns before the buffer, table or state is touched.
    if (p.startResult == 0)
        return 0;
    // Without a current mode the buffer is empty, and the clipping in FillRect then drops every
    // pixel.
    p.width = device.currentMode ? device.currentMode->width : 0;
    p.height = device.currentMode ? device.currentMode->height : 0;
    p.colour.assign(size_t(p.width) * size_t(p.height), 0);

    SRendererTable& table = RendererTable();
    // Every slot the type fills gets the recording slot first, then the working ones replace some.
#define TORVANE_PROBE_FILL(number, name, signature)                                                                    \
    if (SlotFill(number - 1, p.type) != 'n')                                                                           \
        table.name = &SProbeSlot<number, SRendererTable::name##Fn>::Call;
    // Expands to one test and assignment per slot. Stubs marked 's' get the recording slot as
    // well, so only 'n' entries are left as they were.
    TORVANE_RENDERER_SLOTS(TORVANE_PROBE_FILL)
#undef TORVANE_PROBE_FILL
    table.DrawScreenRect = &DrawScreenRect;
    table.DrawScreenRectLit = &DrawScreenRectLit;
    table.SetDepthRange = &SetDepthRange;
    table.BeginFrame = &BeginFrame;
    table.EndFrame = &EndFrame;
    table.ReadScreenPixels = &ReadScreenPixels;
    // Only Direct3D has 'y' here. For OpenGL and Glide the recording slot stays, which notes the
    // call but writes no pixels. The other assignments need no test because their rows are 'y' for
    // all three types.
    if (SlotFill(15, p.type) == 'y')
        table.WriteScreenPixels = &WriteScreenPixels;
    table.EnableTexturing = &EnableTexturing;
    table.BindSurface = &BindSurface;
    table.UploadSurface = &UploadSurface;
    table.FreeSurface = &FreeSurface;
    table.SetTextureFilter = &SetTextureFilter;
    table.SetTextureWrap = &SetTextureWrap;
    table.FlushTriangleQueue = &FlushTriangleQueue;
    table.HasVertexFog = &HasVertexFog;
    table.DrawTriangle = &DrawTriangle;
    table.DrawTriangleFogCulled = &DrawTriangleFogCulled;
    table.DrawMeshFaces = &DrawMeshFaces;
    table.HitTestFaces = &HitTestFaces;
    table.TransformMeshLit = &TransformMeshLit;
    table.TransformMeshUnlit = &TransformMeshUnlit;

    SRenderState& state = RenderState();
    const bool openGL = p.type == ERendererType::OpenGL;
    // BeginFrame passes this to PackColour, so clear colours must use the same range: 0 to 1 for
    // OpenGL, 0 to 255 otherwise.
    state.colorScale = openGL ? 1.0f : 255.0f;
    state.texCoordScale = p.type == ERendererType::Glide ? 256.0f : 1.0f;
    state.gammaSupported = 1;
    state.projectionScaleX = state.halfWidth;
    // The sign turns y over for screens that count downwards. Both scales come from halfWidth,
    // which must be set before Start runs.
    state.projectionScaleY = openGL ? state.halfWidth : -state.halfWidth;
    state.projectionHalfHeight = state.halfHeight;
    state.rendererOpen = 1;
    return 1;
}

int32_t Close(int32_t flag)
{
    g_probe->Record("close", std::to_string(flag));
    RenderState().rendererOpen = 0;
    // The Direct3D close leaves its slots; the others clear theirs (here: all of them).
    if (g_probe->type != ERendererType::Direct3D)
        ClearRendererTable(RendererTable());
    return 1;
}

} // namespace

// Registers the address of a member, so the object must stay in place while registered. The
// previous back end is kept for the destructor to put back.
CProbeRenderer::CProbeRenderer(ERendererType rendererType) : type(rendererType)
{
    g_probe = this;
    m_backEnd.start = &Start;
    m_backEnd.close = &Close;
    m_previous = SetRendererBackEnd(type, &m_backEnd);
}

CProbeRenderer::~CProbeRenderer()
{
    // Closing comes first, while this back end is still registered and g_probe still points here.
    if (RenderState().openRendererType != ERendererType::None)
        CloseRenderer(0);
    SetRendererBackEnd(type, m_previous);
    // Needed above all for Direct3D, where Close leaves the slots filled; they would otherwise go
    // on to use the null g_probe.
    ClearRendererTable(RendererTable());
    g_probe = nullptr;
}

CProbeRenderer& CProbeRenderer::Current() { return *g_probe; }

// Stores "Slot(arguments)", or just the name when the text is empty, so closing with flag 1 reads
// "close(1)".
void CProbeRenderer::Record(const char* slot, const std::string& arguments)
{
    calls.push_back(arguments.empty() ? std::string(slot) : std::string(slot) + "(" + arguments + ")");
}

// Matches the beginning of the text, so "DrawScreenRect" also counts DrawScreenRectLit. With
// arguments recorded, "DrawScreenRect(" counts the plain one alone.
int CProbeRenderer::CountCalls(const std::string& prefix) const
{
    return int(std::count_if(calls.begin(), calls.end(),
                             [&](const std::string& call) { return call.compare(0, prefix.size(), prefix) == 0; }));
}

} // namespace rendertest
