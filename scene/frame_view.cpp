// One frame: clear in the fog colour, the world views with their terrain and object passes, the
// interface, the screen text and the overlays, present; then the frame time steers the terrain
// draw distance.

#include "scene/frame_view.h"
#include "scene/weather_particles.h"

#include <algorithm>
#include <cstdio>

#include "platform/cpu/clock.h"
#include "render/graphics_settings.h"
#include "render/render_random.h"
#include "render/render_state.h"
#include "render/renderer.h"
#include "render/textures/texture.h"
#include "render/camera/views.h"
#include "scene/terrain/terrain_scene.h"

namespace {

// World views are drawn only in game states below kFrontEndState. kStartUpState lasts until the
// first frame whose BeginFrame succeeds, and DrawFrame then moves it on to kFrontEndState.
constexpr int32_t kFrontEndState = 4;
constexpr int32_t kStartUpState = 5;

// Packs with alpha 255 on top, then blue, green and red in the lowest byte. Fractions are cut off:
// red 200, green 100, blue 50 at scale 1 gives 0xFF3264C8. The clamp keeps a bright channel from
// spilling into its neighbour.
uint32_t PackFogColour(const SColor3& c, float scale)
{
    const auto byte = [scale](float v) { return static_cast<uint32_t>(std::clamp(v * scale, 0.0f, 255.0f)) & 0xFF; };
    return 0xFF000000u + byte(c.blue) * 65536u + byte(c.green) * 256u + byte(c.red);
}

// An untextured rectangle over a view rectangle (window pixels).
void ViewRect(const SViewRecord& v, uint32_t colour, float depth)
{
    if (RendererTable().DrawScreenRect != nullptr)
        RendererTable().DrawScreenRect(float(v.left), float(v.right), float(v.top), float(v.bottom), 0.0f, 1.0f, 0.0f,
                                       1.0f, colour, depth);
}

// Renderer table slots may be null, in which case the call is dropped; any return value is
// ignored.
template <class Slot, class... Args>
void Call(Slot* slot, Args... args)
{
    if (slot != nullptr)
        slot(args...);
}

} // namespace

// Only references are kept, so all four objects must outlive the frame view.
CFrameView::CFrameView(IFrameViewHost& host, CCameraSystem& cameras, CTerrainScene& terrain, IClock& clock)
    : m_host(host), m_cameras(cameras), m_terrain(terrain), m_clock(clock)
{
}

void CFrameView::EnterModalFrame(int32_t entering, void* dialog)
{
    if (entering == 0) {
        m_host.SetMousePointer(1);
        m_host.SetFreeze(0);
        return;
    }
    m_host.SetMousePointer(0);
    // The full frames have to come before SetFreeze(1), because DrawFrame skips the world once the
    // freeze switch is set. Passing 1 to them keeps the weather flag at the 0 set here;
    // DrawFrame(0) would recompute it from the pause state.
    if (m_host.Switches().freeze == 0) {
        // Two complete frames, so that every buffer of the swap chain holds the scene.
        m_weatherAnimation = 0;
        DrawFrame(1);
        DrawFrame(1);
    }
    m_host.SetFreeze(1);
    if (dialog != nullptr)
        m_host.OpenModalDialog(dialog);
    DrawFrame(0);
}

// Finds the view that DrawWorldViews will draw first and takes its fog colour, since that view
// gets no background rectangle of its own and relies on the frame clear. The colour stays black
// without a current view, when no view activates, from the front-end state on, or when the fog is
// not white.
void CFrameView::ChooseClearColour(SColor4* colour)
{
    *colour = SColor4{0, 0, 0, 1.0f};
    const int32_t current = m_cameras.currentViewIndex;
    if (current < 0)
        return;
    const int32_t count = m_cameras.ViewCount();
    // With three views and current view 1, the steps give views 0, 2, 1. DrawWorldViews uses the
    // same order, and the two must stay in step or the clear colour would belong to another view.
    for (int32_t step = 0; step < count; ++step) {
        // The other views in order, the current one last.
        const int32_t view = step < count - 1 ? (step < current ? step : step + 1) : current;
        if (view >= count || m_cameras.ActivateView(view) == 0)
            continue;
        // The fog colour depends on the active view, so the day cycle is updated after activating
        // it and before FogColor is read.
        m_host.UpdateDayCycle();
        if (m_host.GameState() < kFrontEndState && m_cameras.currentViewIndex >= 0 &&
            m_terrain.GetEffectiveFogMode() == eFogWhite) {
            const SColor3 fog = m_host.FogColor();
            *colour = SColor4{fog.red, fog.green, fog.blue, 1.0f};
        }
        m_cameras.ActivateView(current);
        return;
    }
}

// Draws nothing while the renderer is closed, the program is in the background or the renderer
// lacks its frame entries. Past those checks, each way out records one frame time: the frozen
// frame, the failed BeginFrame and the full frame. A non-zero keepPauseFlag leaves the weather
// animation as the caller set it.
void CFrameView::DrawFrame(int32_t keepPauseFlag)
{
    SRenderState& rs = RenderState();
    const SRendererTable& table = RendererTable();
    if (rs.rendererOpen == 0 || !m_host.IsForeground() || table.BeginFrame == nullptr || table.EndFrame == nullptr)
        return;
    // Drawing has its own generator: nothing a frame draws changes what game logic draws.
    RenderRandom().Seed(m_host.GameTick());
    const uint64_t t0 = m_clock.NowNs();
    const SFrameSwitches s = m_host.Switches();
    float elapsed = 0.0f;
    const auto since = [&] { return float(double(m_clock.NowNs() - t0) / 1e9); };

    // A frozen frame draws the interface at most, and returns before the views, the day cycle and
    // the weather flag are touched.
    if (s.freeze != 0) {
        ++rs.frameNumber;
        const SColor4 none{0, 0, 0, 0};
        if (table.BeginFrame(&none, 0) != 0) {
            if (s.drawInterface != 0)
                m_host.DrawInterfaceOverlay();
            elapsed = since();
            table.EndFrame(1);
            m_host.CaptureAviFrame();
        } else {
            elapsed = since();
        }
        RecordFrameTime(elapsed);
        return;
    }

    if (keepPauseFlag == 0)
        m_weatherAnimation = m_host.IsGamePaused() ? 0 : 1;
    SColor4 clear;
    ChooseClearColour(&clear);
    m_host.DrawTexelAlignmentTest();
    clear = SColor4{clear.red * rs.colorScale, clear.green * rs.colorScale, clear.blue * rs.colorScale, 1.0f};
    ++rs.frameNumber;
    // EndFrame is called only after a BeginFrame that succeeded.
    if (table.BeginFrame(&clear, 1) == 0) {
        RecordFrameTime(since());
        return;
    }
    SelectMeshTransform(1);
    if (m_host.GameState() == kStartUpState)
        m_host.SetGameState(kFrontEndState);
    m_host.PrintStatistics();
    m_host.PurgeUnusedTextures();
    m_host.PrintFrameStatistics();
    rs.trianglesSubmitted = 0;
    m_frameObject = TRefPtr<CGameObject>();

    int32_t mx8, my8;
    // The mouse position comes in eighths of a pixel, and the integer division drops the fraction:
    // 805 becomes 100.
    m_host.MousePosition8(&mx8, &my8);
    rs.hitTestX = float(mx8 / 8);
    rs.hitTestY = float(my8 / 8);
    // With a positive vertical projection scale the hit-test y counts from the opposite edge: y
    // 100 on a 600 pixel screen becomes 500. DrawView turns it back before comparing with view
    // rectangles.
    if (rs.projectionScaleY > 0.0f)
        rs.hitTestY = rs.screenHeightF - rs.hitTestY;

    if (m_host.GameState() < kFrontEndState && m_cameras.currentViewIndex >= 0)
        DrawWorldViews();

    for (int32_t i = 0; i < s.extraReload; ++i) {
        CTexture* stress = CreateTexture(64, 64, 1, 0);
        stress->Bind(0, 4096);
        stress->Release();
    }
    rs.trianglesDrawn = 0;
    if (s.drawInterface != 0)
        m_host.DrawInterfaceOverlay();
    char line[64];
    std::snprintf(line, sizeof line, "X,Y=%d,%d  ", m_terrain.Frame().pick.x, m_terrain.Frame().pick.y);
    m_host.ScreenPrintAt(3, 8, line);
    m_host.DrawScreenText();
    if (s.mousePointer != 0)
        m_host.DrawMousePointer(m_frameObject.Get());
    // The camera system takes its own reference here, so the object found in this frame stays
    // reachable after m_frameObject is cleared below.
    m_cameras.objectUnderCursor = m_frameObject;
    m_host.DrawLogoFade();
    DrawOverlays();

    // Taken before EndFrame, so time spent finishing and presenting the frame does not influence
    // the draw distance.
    elapsed = since();
    table.EndFrame(1);
    m_host.CaptureAviFrame();
    m_frameObject = TRefPtr<CGameObject>();
    RecordFrameTime(elapsed);
}

// Draws the entry view last. Views that fail to activate are skipped without using up the `first`
// flag, so the flag goes to the first view really drawn.
void CFrameView::DrawWorldViews()
{
    const int32_t entry = m_cameras.currentViewIndex;
    const int32_t count = m_cameras.ViewCount();
    bool first = true;
    for (int32_t step = 0; step < count; ++step) {
        const int32_t view = step < count - 1 ? (step < entry ? step : step + 1) : entry;
        if (view >= count || m_cameras.ActivateView(view) == 0)
            continue;
        DrawView(first, view == entry);
        first = false;
    }
    // View covers leave alpha blending on, so the state is put back for the interface that
    // follows.
    const SRendererTable& table = RendererTable();
    Call(table.SetDepthTest, 1);
    Call(table.SetBlendOff);
    m_cameras.ActivateView(entry);
}

void CFrameView::DrawView(bool first, bool last)
{
    SRenderState& rs = RenderState();
    const SRendererTable& table = RendererTable();
    ++rs.frameNumber;
    rs.trianglesDrawn = 0;
    m_host.UpdateDayCycle();
    const SViewRecord& v = m_cameras.currentView;

    float mx = rs.hitTestX, my = rs.hitTestY;
    if (rs.projectionScaleY > 0.0f)
        my = rs.screenHeightF - my;
    // Right and bottom edges are excluded, so a pointer on the border of two adjoining views picks
    // in one of them only.
    if (mx >= float(v.left) && mx < float(v.right) && my >= float(v.top) && my < float(v.bottom))
        m_terrain.BeginTerrainPick();
    else
        m_terrain.EndTerrainPick();

    // The unscaled colour is kept as well, because PackFogColour applies the colour scale itself;
    // passing fogScaled would scale twice.
    const SColor3 fog = m_host.FogColor();
    const SColor3 fogScaled{fog.red * rs.colorScale, fog.green * rs.colorScale, fog.blue * rs.colorScale};
    Call(table.SetFogColor, &fogScaled);
    m_terrain.Frame().window.SetEmpty();
    // The shake moves the camera, so it must precede the view matrix or the offset would miss this
    // view.
    ShakeCamera();
    m_cameras.BuildViewMatrix();

    if (!first) {
        const SColor3 back = m_terrain.GetEffectiveFogMode() == eFogWhite ? fog : SColor3{0, 0, 0};
        Call(table.EnableTexturing, 0);
        Call(table.SetDepthTest, 0);
        // The rectangle sits just short of the far depth, 0.999 for a far depth of 1, leaving room
        // for the world in front of it.
        ViewRect(v, PackFogColour(back, rs.colorScale), rs.depthFar - 0.001f);
        Call(table.SetDepthTest, 1);
    }
    if (m_terrain.PrepareTerrainFrame() != 0)
        DrawWorldPasses();
    if (!last) {
        // Near depth only: the views drawn later leave this one alone.
        Call(table.EnableTexturing, 0);
        Call(table.SetBlendAlpha);
        Call(table.SetDepthTest, 0);
        Call(table.SetDepthWrite, 1);
        // Colour 0 has zero alpha, so blending leaves the picture as it is while the depth 0.001
        // is written.
        ViewRect(v, 0u, 0.001f);
        Call(table.SetDepthTest, 1);
        Call(table.SetBlendOff);
    }
    if (m_host.Switches().viewCovers != 0) {
        // The top byte 0x40 is an alpha of about a quarter. In the byte order of PackFogColour,
        // views 0 to 3 are tinted red, green, blue and grey.
        static const uint32_t kTints[4] = {0x400000FF, 0x4000FF00, 0x40FF0000, 0x40404040};
        const int32_t index = m_cameras.currentViewIndex;
        if (index >= 0 && index < 4) {
            Call(table.EnableTexturing, 0);
            Call(table.SetBlendAlpha);
            ViewRect(v, kTints[index], 0.0005f);
        }
    }
}

void CFrameView::ShakeCamera()
{
    CCamera* camera = m_cameras.ViewCamera(m_cameras.currentViewIndex);
    if (camera == nullptr)
        return;
    // A paused game or locked camera gets no offset, yet the stored shake is still replaced below.
    // The amount taken from the host there acts the next time this camera is drawn.
    if (camera->shake > 0.0f && !m_host.IsGamePaused() && camera->locked == 0) {
        m_cameras.SnapViewCamera(m_cameras.currentViewIndex);
        // The y offset draws its random number first.
        const float dy = float(128 - (RenderRandom().Next() & 255)) * camera->shake / 2304.0f;
        // The random term runs from -127 to 128, so a shake of 18 moves the camera by at most 1.0
        // along each axis.
        const float dx = float(128 - (RenderRandom().Next() & 255)) * camera->shake / 2304.0f;
        m_cameras.SetViewCamera(camera->x + dx, camera->y + dy, -1.0f, -1.0f, -1.0f, m_cameras.currentViewIndex, 1);
    }
    camera->shake = float(m_host.TakeCameraShake());
}

// Needs a successful PrepareTerrainFrame. Surface and tunnel views differ in their floor passes
// and their ending, and share the object passes between. The mesh switch removes the main object
// pass and the bucket passes, but not shadows, light spots or selection marks.
void CFrameView::DrawWorldPasses()
{
    const SRendererTable& table = RendererTable();
    const bool tunnel = m_cameras.current.tunnelView != 0;
    const bool mesh = m_host.Switches().mesh != 0;
    m_terrain.ComputeVertexFog();
    if (!tunnel) {
        m_host.DrawObjectPass(eCollectSurfaceObjects);
        Call(table.SetSpecular, 1);
        m_terrain.DrawTerrainPass();
        m_host.DrawObjectPass(eFirstShadowPass);
        for (int32_t list : {-1, -2, -6})
            Call(table.DrawTerrainBatches, list);
    } else {
        m_host.DrawObjectPass(eCollectTunnelObjects);
        Call(table.SetSpecular, 0);
        m_host.DrawObjectPass(eTunnelFloor);
        m_terrain.DrawTunnelFloor();
    }
    if (mesh)
        m_host.DrawObjectPass(eMainObjectPass);
    if (!tunnel)
        Call(table.DrawTerrainBatches, -3);
    if (mesh)
        m_host.DrawObjectPass(eBuckets0To3);
    m_host.DrawObjectPass(eSecondShadowPass);
    Call(table.DrawTerrainBatches, -5);
    Call(table.DrawTerrainBatches, -4);
    if (mesh)
        m_host.DrawObjectPass(eBuckets4To7);
    // Fog is off for the light spots alone.
    Call(table.SetFog, 0);
    m_host.DrawObjectPass(eLightSpots);
    Call(table.SetFog, 1);
    // Depth writing is off during the flush, so queued triangles do not hide what is drawn after
    // them. It runs once before buckets 8 to 11 and once after, so triangles queued by that pass
    // are drawn before the overlay, tunnel walls and weather.
    const auto flushQueue = [&] {
        Call(table.SetDepthWrite, 0);
        Call(table.FlushTriangleQueue);
        Call(table.SetDepthWrite, 1);
        RenderState().trianglesDrawn = 0;
    };
    flushQueue();
    if (mesh)
        m_host.DrawObjectPass(eBuckets8To11);
    flushQueue();
    m_terrain.DrawHeightOverlay();
    if (tunnel) {
        m_terrain.DrawTunnelWalls();
    } else {
        DrawWeatherPasses(m_terrain, m_cameras.currentViewIndex, m_weatherAnimation != 0, m_cameras.screen.width,
                          m_cameras.screen.height);
        m_host.DrawObjectPass(eWeather);
    }
    m_host.DrawObjectPass(eSelectionMarks);
}

void CFrameView::DrawOverlays()
{
    const SRendererTable& table = RendererTable();
    const SFrameSwitches s = m_host.Switches();
    if (s.shownTexture != nullptr && s.shownTexture[0] != '\0') {
        if (CTexture* shown = GetTexture(s.shownTexture, true)) {
            shown->Bind(0, 4096);
            Call(table.SetTextureFilter, 0, 0);
            Call(table.DrawScreenRect, 0.0f, 256.0f, 0.0f, 256.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0xFFFFFFFFu, 0.001f);
            Call(table.SetTextureFilter, 1, 0);
            // Gives back the reference obtained from GetTexture above.
            shown->Release();
        }
    }
    if (s.placementTest != 0)
        m_host.DrawPlacementTest();
    if (s.banners != 0 && m_banner != nullptr) {
        const STexelOffsets& t = TexelOffsets();
        const float depth = RenderState().depthAlwaysAvailable != 0 ? 0.001f : 0.5f;
        for (uint32_t i = 0; i < 16; ++i) {
            // Sixteen 32 pixel squares stand in a 4 by 4 grid with a step of 64: square 6 starts
            // at x 228, y 164, before the texel offsets.
            const float x = 100.0f + float(i % 4) * 64.0f, y = 100.0f + float(i / 4) * 64.0f;
            m_banner->Bind(i, 4096);
            Call(table.DrawScreenRect, x + t.xyStartBlurred, x + 32.0f + t.xyEndBlurred, y + t.xyStartBlurred,
                 y + 32.0f + t.xyEndBlurred, t.uvStartBlurred, t.uvEndBlurred + 1.0f, t.uvStartBlurred,
                 t.uvEndBlurred + 1.0f, 0xFFFFFFFFu, depth);
        }
    }
}

// Steers the draw distance by the slowest of the last three frames: over 1/12 s it shrinks by
// 0.25, under 1/18 s it grows by 0.25, and between the two it holds, which prevents constant
// swinging. One slow frame stays in the window for three calls and so can cost 0.75.
void CFrameView::RecordFrameTime(float seconds)
{
    m_ring[m_ringWrite] = seconds;
    m_ringWrite = (m_ringWrite + 1) % kRingSize;
    float& distance = m_terrain.settings.drawDistance;
    // Until three times are waiting the distance simply grows. Dropping the oldest below brings
    // the count back to two, so the next call has three again. The ring needs at least four slots,
    // as the remainder could not reach 3 otherwise.
    if ((m_ringWrite - m_ringStart + kRingSize) % kRingSize != 3) {
        distance += 0.25f;
        return;
    }
    float m = 0.0f;
    for (int32_t i = 0; i < 3; ++i)
        m = std::max(m, m_ring[(m_ringStart + i) % kRingSize]);
    m_ringStart = (m_ringStart + 1) % kRingSize;
    if (m > 1.0f / 12.0f)
        distance -= 0.25f;
    else if (m < 1.0f / 18.0f)
        distance += 0.25f;
}
