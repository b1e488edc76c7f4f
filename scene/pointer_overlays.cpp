/*
 * Draws the flat pieces that lie over the finished view: the mouse pointer with its screen
 * magnifier, the fading logos, a texel placement pattern and a two-part dial. For the pointer, the
 * host supplies a code whose four bytes name shapes; each is looked up in the pointer texture,
 * given an animation frame and drawn as a textured quad. Render scales and texel offsets are read
 * afresh on each call, because the direction of the y axis and the texture coordinate scale depend
 * on the renderer. The logo counter in the scene graphics state is the one value here that carries
 * the fade from call to call.
 */
#include "scene/pointer_overlays.h"

#include "render/graphics_settings.h"
#include "render/render_state.h"
#include "render/renderer_table.h"
#include "render/textures/texture.h"
#include "scene/scene_graphics.h"
#include "scene/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

IPointerHost g_defaultHost;
const TServiceSlot<IPointerHost> g_hostSlot{"IPointerHost", &g_defaultHost};

// A renderer may leave a slot null; the call is then dropped without a sign, so a piece can be
// missing while the rest is still drawn.
template <class Slot, class... Args>
void Call(Slot* slot, Args... args)
{
    if (slot != nullptr)
        slot(args...);
}

constexpr float kPointerDepth = 0.0005f;
constexpr float kOverlayDepth = 0.001f;
// Hot spots are stored in 1/32 of the pointer's side, whatever size it is drawn at.
constexpr float kCellPixels = 32.0f;
constexpr int32_t kLogoSide = 192;
constexpr int32_t kMagnifierSide = 32;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Yellow in the renderer's packing (red in the low byte).
constexpr uint32_t kYellow = 0xFF00FFFFu;
const char* const kLogoNames[3] = {"Textures\\logo1.tex", "Textures\\logo2.tex", "Textures\\logo3.tex"};

// The ping-pong sequence of animation frames.
constexpr int32_t kPingPong[6] = {0, 1, 2, 3, 2, 1};

// The image a pointer shape names, or null when the texture has none for it.
const CTextureSurface* PointerImage(CTexture* texture, uint32_t shape)
{
    if (texture == nullptr || texture->GetImageCount() == 0)
        return nullptr;
    const uint32_t index = texture->ImageIndex(shape);
    // With several frames the shape itself must also be below the frame count; with a single frame
    // only the mapped index is tested.
    if (index >= uint32_t(texture->GetImageCount()) ||
        (texture->GetFrameCount() > 1 && shape >= texture->GetFrameCount()))
        return nullptr;
    return texture->GetImage(int32_t(index));
}

// Two triangles of a screen quad; corners clockwise from the top left.
void DrawQuad(const SScreenPoint (&p)[4], const float (&u)[4], const float (&v)[4], const SColor3& colour, bool fog)
{
    // Both triangles share the diagonal from corner 0 to corner 2, so the corners must come in
    // order around the quad. A fog value of 255 is what the shadow pass uses for no fog.
    const SRendererTable& t = RendererTable();
    if (fog) {
        Call(t.DrawTriangleFog, &p[0], &colour, u[0], v[0], 255.0f, &p[1], &colour, u[1], v[1], 255.0f, &p[2], &colour,
             u[2], v[2], 255.0f);
        Call(t.DrawTriangleFog, &p[0], &colour, u[0], v[0], 255.0f, &p[2], &colour, u[2], v[2], 255.0f, &p[3], &colour,
             u[3], v[3], 255.0f);
    } else {
        Call(t.DrawTriangle, &p[0], &colour, u[0], v[0], &p[1], &colour, u[1], v[1], &p[2], &colour, u[2], v[2]);
        Call(t.DrawTriangle, &p[0], &colour, u[0], v[0], &p[2], &colour, u[2], v[2], &p[3], &colour, u[3], v[3]);
    }
}

// Reads a 32 x 32 block of the screen at (x, y) (clamped to the screen) and draws it scaled at
// (left, top) with point filtering.
void DrawMagnifiedBlock(int32_t x, int32_t y, float left, float top, int32_t zoom)
{
    const SRenderState& rs = RenderState();
    const SRendererTable& t = RendererTable();
    // The size test must come before the clamps: on a screen smaller than the block the upper
    // bound would be negative, which std::clamp does not allow.
    if (t.ReadScreenPixels == nullptr || rs.screenWidth < kMagnifierSide || rs.screenHeight < kMagnifierSide)
        return;
    x = std::clamp(x, 0, rs.screenWidth - kMagnifierSide);
    y = std::clamp(y, 0, rs.screenHeight - kMagnifierSide);
    std::vector<uint32_t> pixels(size_t(kMagnifierSide * kMagnifierSide));
    // The right and bottom bounds are inclusive, hence the - 1: 32 x 32 pixels fill the buffer
    // exactly.
    t.ReadScreenPixels(x, y, x + kMagnifierSide - 1, y + kMagnifierSide - 1, pixels.data());
    CTexture* block = CreateTextureFromPixels(kMagnifierSide, kMagnifierSide, pixels.data());
    if (block == nullptr)
        return;
    block->Bind(0, kFullDetail);
    Call(t.SetTextureFilter, 0, 0);
    const float side = float(kMagnifierSide * zoom);
    Call(t.DrawScreenRect, left, left + side, top, top + side, 0.0f, 1.0f, 0.0f, 1.0f, kWhite, kOverlayDepth);
    // The filter is shared renderer state, so it is set to 1, 0 again for whatever is drawn next.
    Call(t.SetTextureFilter, 1, 0);
    block->Release();
}

} // namespace

IPointerHost& PointerHost() { return g_hostSlot.Get(); }

// Kind 0 runs through frames 0 to 3, other kinds go up and back. Looping, step 7 gives frame 3 for
// kind 0 (7 & 3) and frame 1 for the others (entry 7 % 6 = 1). A one-shot returns -1 once it has
// run out.
int32_t PointerAnimationFrame(uint32_t kind, int32_t step, bool oneShot)
{
    if (step < 0)
        step = 0;
    if (oneShot) {
        if (kind == 0)
            return step < 4 ? step : -1;
        // Step 6 is let through and wraps to entry 0, so a one-shot returns to its first frame
        // before it ends.
        return step <= 6 ? kPingPong[step % 6] : -1;
    }
    return kind == 0 ? (step & 3) : kPingPong[step % 6];
}

// The image's extra values steer the drawing: hot spot x and y, animation kind, and clock ticks
// per frame.
void DrawPointerShape(float x, float y, float width, float height, uint32_t shape, bool oneShot)
{
    CTexture* texture = SceneResources().pointer;
    const CTextureSurface* image = PointerImage(texture, shape);
    if (image == nullptr)
        return;
    const float hx = float(int32_t(image->extraValues[0]));
    const float hy = float(int32_t(image->extraValues[1]));
    const uint32_t kind = image->extraValues[2];
    // The period is a divisor below, so a stored 0 or negative value becomes 1.
    const int32_t period = std::max<int32_t>(int32_t(image->extraValues[3]), 1);

    const SRenderState& rs = RenderState();
    // A one-shot is timed from the last action and so starts over with each one; looping shapes
    // follow the running frame number.
    const int32_t clock = oneShot ? PointerHost().TicksSinceLastAction() : rs.frameNumber;
    const int32_t frame = PointerAnimationFrame(kind, clock / period, oneShot);
    if (frame < 0)
        return;

    // Places the hot spot on (x, y) and cuts the edges to whole pixels. With hx 16, width 48 and x
    // 100 the left edge is 100 - 24 = 76 and the right 124. A negative height is valid and puts
    // bottom at the smaller y.
    const float left = float(int32_t(x - hx * width / kCellPixels));
    const float right = float(int32_t(x + width - hx * width / kCellPixels));
    const float top = float(int32_t(y - hy * height / kCellPixels));
    const float bottom = float(int32_t(y + height - hy * height / kCellPixels));

    const STexelOffsets& o = TexelOffsets();
    const float half = 0.5f * rs.texCoordScale;
    // The four frames lie in a 2 x 2 grid: frame 2 is column 0, row 1. The 1/64 inset below keeps
    // sampling away from the neighbouring frames.
    const float column = float(frame & 1), row = float((frame >> 1) & 1);
    const float u0 = o.uvStartBlurred + column * half + 1.0f / 64.0f;
    const float u1 = o.uvEndBlurred - 1.0f / 64.0f + (column + 1.0f) * half;
    const float v0 = o.uvStartBlurred + row * half + 1.0f / 64.0f;
    const float v1 = o.uvEndBlurred - 1.0f / 64.0f + (row + 1.0f) * half;

    texture->Bind(shape, kFullDetail);
    const SScreenPoint p[4] = {{left, top, kPointerDepth},
                               {right, top, kPointerDepth},
                               {right, bottom, kPointerDepth},
                               {left, bottom, kPointerDepth}};
    const float u[4] = {u0, u1, u1, u0};
    const float v[4] = {v0, v0, v1, v1};
    const SColor3 white{rs.colorScale, rs.colorScale, rs.colorScale};
    DrawQuad(p, u, v, white, true);
}

void DrawMousePointer(CGameObject* underCursor)
{
    IPointerHost& host = PointerHost();
    int32_t code = host.UpdateCursorAndHover();
    // Over the view the code from the host is only a marker, and the real one is chosen from the
    // object and the picked tile.
    if (code >= kPointerOverView) {
        int32_t tileX, tileY;
        host.PickedTile(&tileX, &tileY);
        code = host.CursorForTarget(underCursor, tileX, tileY);
    } else if (host.GameState() < kPointerFrontEndState) {
        host.CloseHoverTooltip();
    }
    // Tested after the host calls, so cursor and hover state keep updating while a video hides the
    // pointer.
    if (host.IsVideoPlaying())
        return;

    const SRenderState& rs = RenderState();
    const SSceneGraphics& g = SceneGraphics();
    // The minus sign gives a positive height where y points down and a negative one where it
    // points up, matching the flipped y below. A scale of 512 gives a width of 48 pixels.
    float width = rs.projectionScaleX * 0.09375f;
    float height = rs.projectionScaleY * -0.09375f;
    if (g.cursorSize != 0)
        width = height = float(g.cursorSize);

    int32_t mx8, my8;
    host.MousePosition8(&mx8, &my8);
    // The position comes in 1/8 pixel; the integer division drops the fraction, so 803 becomes
    // 100.
    const float x = float(mx8 / 8);
    float y = float(my8 / 8);
    if (rs.projectionScaleY > 0.0f)
        y = float(rs.screenHeight) - y;

    if (g.zoomin >= 1 && g.zoomin <= 4) {
        DrawMagnifiedBlock(int32_t(x), int32_t(y), 200.0f, 100.0f, g.zoomin);
        DrawMagnifiedBlock(int32_t(x), int32_t(y) + 1, 400.0f, 100.0f, g.zoomin);
    }
    // A forced value replaces the whole code, including the shapes in its upper bytes; a negative
    // one leaves the code alone.
    if (g.cursorForce >= 0)
        code = g.cursorForce;

    // One shape per byte, drawn from the lowest up. 0x02000105 draws shape 5, then shape 1, skips
    // the zero third byte, and plays shape 2 once. The lowest byte is drawn even when it is 0.
    const uint32_t c = uint32_t(code);
    DrawPointerShape(x, y, width, height, c & 0xFF, false);
    if (((c >> 8) & 0xFF) != 0)
        DrawPointerShape(x, y, width, height, (c >> 8) & 0xFF, false);
    if (((c >> 16) & 0xFF) != 0)
        DrawPointerShape(x, y, width, height, (c >> 16) & 0xFF, false);
    if (((c >> 24) & 0xFF) != 0)
        DrawPointerShape(x, y, width, height, (c >> 24) & 0xFF, true);
}

// Opacity by distance from the middle of a 256-count cycle: full from 64 to 192, falling to 0 at
// the cycle's start. Counter 32 is 96 away, giving (1 - 32/64) * 255 = 127.
int32_t LogoAlpha(int32_t counter)
{
    const int32_t c = std::max(std::abs((counter & 255) - 128), 64);
    return int32_t((1.0f - float(c - 64) / 64.0f) * 255.0f);
}

void DrawLogoFade()
{
    SSceneGraphics& g = SceneGraphics();
    if (g.logoCounter < 1) {
        g.logoCounter = 0;
        return;
    }
    CTexture** logos = SceneResources().logos;
    // Loaded on first use and kept in the scene resources; a logo that failed to load is tried
    // again on the next call of a running fade.
    for (int i = 0; i < 3; ++i)
        if (logos[i] == nullptr)
            logos[i] = GetTexture(kLogoNames[i], true);

    const SRenderState& rs = RenderState();
    const SRendererTable& t = RendererTable();
    const uint32_t colour = 0x00FFFFFFu | (uint32_t(LogoAlpha(g.logoCounter)) << 24);
    const float w = float(rs.screenWidth), h = float(rs.screenHeight);
    const float x0 = float((rs.screenWidth - 3 * kLogoSide) / 2), y0 = float((rs.screenHeight - kLogoSide) / 2);
    const float x1 = x0 + float(3 * kLogoSide), y1 = y0 + float(kLogoSide);

    Call(t.SetBlendAlpha);
    if (logos[0] != nullptr) {
        // The strips around the logos take the colour of the first logo's first texel.
        logos[0]->Bind(0, kFullDetail);
        const float texel = 0.5f / float(kLogoSide);
        // The side strips take the full height and the other two only the span between them. With
        // blending on, an overlap would show as a denser patch.
        const float strips[4][4] = {{0, x0, 0, h}, {x1, w, 0, h}, {x0, x1, 0, y0}, {x0, x1, y1, h}};
        for (const auto& s : strips)
            Call(t.DrawScreenRect, s[0], s[1], s[2], s[3], texel, texel, texel, texel, colour, kOverlayDepth);
    }
    for (int i = 0; i < 3; ++i) {
        if (logos[i] == nullptr)
            continue;
        logos[i]->Bind(0, kFullDetail);
        const float left = x0 + float(i * kLogoSide);
        Call(t.DrawScreenRect, left, left + float(kLogoSide), y0, y1, 0.0f, 1.0f, 0.0f, 1.0f, colour, kOverlayDepth);
    }
    Call(t.SetBlendOff);
    // The fade advances per call, not by time: 256 counts take 64 calls. It may step below 0,
    // which the test at the top resets.
    g.logoCounter -= 4;
}

void DrawPlacementTest()
{
    const SRendererTable& t = RendererTable();
    const STexelOffsets& o = TexelOffsets();
    Call(t.EnableTexturing, 0);
    Call(t.DrawScreenRect, 0.0f, 100.0f + o.xyEnd, 0.0f, 100.0f, 0.0f, 1.0f, 0.0f, 1.0f, kYellow, kPointerDepth);
    Call(t.EnableTexturing, 1);
    // k is 32 / size and scales the texel offsets to the texture; r is drawn / size, the number of
    // repeats. Size 64 drawn at 128 gives k 0.5 and r 2, so one texel still covers one pixel.
    struct SCase {
        int32_t size;
        float x, y, drawn, k, r;
    };
    static constexpr SCase kCases[5] = {
        {32, 0, 0, 32, 1.0f, 1},      {32, 100, 100, 32, 1.0f, 1},    {64, 200, 200, 64, 0.5f, 1},
        {64, 400, 200, 128, 0.5f, 2}, {128, 300, 300, 128, 0.25f, 1},
    };
    for (const SCase& c : kCases) {
        std::vector<uint32_t> dots(size_t(c.size * c.size));
        for (int32_t py = 0; py < c.size; ++py)
            for (int32_t px = 0; px < c.size; ++px)
                dots[size_t(py * c.size + px)] = (px & 1) != 0 && (py & 1) != 0 ? 0xFFFFFFFFu : 0xFF000000u;
        CTexture* pattern = CreateTextureFromPixels(c.size, c.size, dots.data());
        if (pattern == nullptr)
            continue;
        pattern->Bind(0, kFullDetail);
        const float s0 = c.k * o.uvStart, s1 = c.k * o.uvEnd + c.r;
        Call(t.DrawScreenRectLit, c.x + o.xyStart, c.x + c.drawn + o.xyEnd, c.y + o.xyStart, c.y + c.drawn + o.xyEnd,
             s0, s1, s0, s1, kWhite, kPointerDepth);
        pattern->Release();
    }
}

// Draws image 0 of the texture upright, then image 1 turned by the angle over it, both in the same
// box.
void DrawDialSprite(float left, float top, float right, float bottom, int32_t angle, CTexture* texture)
{
    if (texture == nullptr)
        return;
    const SRenderState& rs = RenderState();
    const STexelOffsets& o = TexelOffsets();
    const float depth = rs.depthAlwaysAvailable != 0 ? kOverlayDepth : 0.5f;
    const float l = left + o.xyStartBlurred, r = right + o.xyEndBlurred;
    float tp = top + o.xyStartBlurred, b = bottom + o.xyEndBlurred;
    // The box comes with y downwards; on renderers whose y axis points up it is flipped.
    if (rs.projectionScaleY > 0.0f) {
        tp = rs.screenHeightF - tp;
        b = rs.screenHeightF - b;
    }
    const float u0 = o.uvStartBlurred / 64.0f * rs.texCoordScale;
    const float u1 = (1.0f + o.uvEndBlurred / 64.0f) * rs.texCoordScale;
    const float u[4] = {u0, u1, u1, u0};
    const float v[4] = {u0, u0, u1, u1};
    const SColor3 white{rs.colorScale, rs.colorScale, rs.colorScale};

    texture->Bind(0, kFullDetail);
    const SScreenPoint dial[4] = {{l, tp, depth}, {r, tp, depth}, {r, b, depth}, {l, b, depth}};
    DrawQuad(dial, u, v, white, false);

    // The turning image: the corners turned about the centre, the other way round on renderers
    // whose y axis points up.
    const float turn = float(angle & 255) * (2.0f * 3.14159265f / 256.0f) * (rs.projectionScaleY > 0.0f ? -1.0f : 1.0f);
    const float cx = (l + r) * 0.5f, cy = (tp + b) * 0.5f;
    const float cs = std::cos(turn), sn = std::sin(turn);
    SScreenPoint needle[4];
    for (int i = 0; i < 4; ++i) {
        const float dx = dial[i].x - cx, dy = dial[i].y - cy;
        // Only the positions turn while the texture coordinates stay with their corners, so the
        // image turns with the quad. At an eighth of a turn the corners of a square reach outside
        // the box.
        needle[i] = {cx + dx * cs - dy * sn, cy + dx * sn + dy * cs, depth};
    }
    // Binding replaces the current image, so the dial has to be drawn before this.
    texture->Bind(1, kFullDetail);
    DrawQuad(needle, u, v, white, false);
}
