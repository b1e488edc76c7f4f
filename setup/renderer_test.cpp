#include "setup/renderer_test.h"

#include "platform/window/main_window.h"
#include "render/camera/views.h"
#include "render/render_state.h"
#include "render/renderer.h"
#include "render/renderer_table.h"
#include "render/textures/texture.h"
#include "scene/mesh/mesh.h"
#include "scene/mesh/mesh_cache.h"

#include <chrono>
#include <cstdlib>

namespace {

// The scene of the test: the mesh at map point (16, 16) seen from 2.5 away at view angle 0.8.
constexpr float kLookAt = 16.0f;
constexpr float kDistance = 2.5f;
constexpr float kViewAngle = 0.8f;
constexpr float kPerspective = 1.4f;
// The projection constant: depths are scaled by it (a scene 25 deep).
constexpr float kDepthScale = 0.04f;
// Bit 1 of the renderer features: the second texture pass of mesh drawing.
constexpr int32_t kSecondTexturePass = 0x2;

uint64_t MonotonicTicks()
{
    return uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

} // namespace

CRendererTest::CRendererTest(IWindowSystem& window) : m_window(window), m_clock(&MonotonicTicks) {}

CRendererTest::~CRendererTest() { ReleaseMesh(); }

void CRendererTest::SetClock(std::function<uint64_t()> clock) { m_clock = clock ? std::move(clock) : &MonotonicTicks; }

void CRendererTest::ReleaseMesh()
{
    if (m_mesh != nullptr)
        ::ReleaseMesh(m_mesh);
    m_mesh = nullptr;
}

bool CRendererTest::Open(int deviceIndex)
{
    // The test draws where the user sees it; the caller makes a new hidden window afterwards.
    m_window.ShowMainWindow();
    const bool opened = OpenRenderer(deviceIndex, m_window);
    RenderState().rendererFeatures &= ~kSecondTexturePass;
    CMeshBase* mesh = GetMesh("SETUP", -1);
    ReleaseMesh();
    m_mesh = mesh;
    return opened;
}

void CRendererTest::Close()
{
    ReleaseMesh();
    CloseRenderer(0);
}

uint64_t CRendererTest::Run()
{
    // The banners stay loaded for the length of the test, as the game holds them.
    CTexture* banners[3] = {GetTexture("Textures\\BANNERRUS.tex", true), GetTexture("Textures\\BANNERIRQ.tex", true),
                            GetTexture("Textures\\BANNERUSA.tex", true)};
    auto releaseBanners = [&] {
        for (CTexture* banner : banners)
            if (banner != nullptr)
                banner->Release();
    };
    const uint64_t start = m_clock();
    std::srand(0);
    const SRendererTable& table = RendererTable();
    const SColor4 black{0, 0, 0, 0};
    for (int k = 1; k <= m_frames; ++k) {
        m_window.DrainMessages();
        if (m_window.IsEscapeDown()) {
            releaseBanners();
            return 0;
        }
        // The average frame may not take longer than one second.
        if ((m_clock() - start) / uint64_t(k) > kTicksPerMillisecond * 1000) {
            releaseBanners();
            return 0;
        }
        SelectMeshTransform(2);
        ++RenderState().frameNumber;
        if (table.BeginFrame == nullptr || table.BeginFrame(&black, 1) == 0) {
            releaseBanners();
            return 0;
        }
        if (m_mesh != nullptr) {
            const int frames = m_mesh->GetFrameCount();
            m_mesh->currentFrames[0] = uint16_t(frames > 0 ? (k - 1) % frames : 0);
            m_mesh->currentFrames[1] = m_mesh->currentFrames[2] = m_mesh->currentFrames[3] = 0;
        }
        DrawFrame();
        if (table.SetDepthWrite != nullptr)
            table.SetDepthWrite(0);
        if (table.FlushTriangleQueue != nullptr)
            table.FlushTriangleQueue();
        if (table.SetDepthWrite != nullptr)
            table.SetDepthWrite(1);
        if (table.EndFrame == nullptr || table.EndFrame(1) == 0) {
            releaseBanners();
            return 0;
        }
    }
    releaseBanners();
    // A test that drew nothing (or ran within one tick) still passed: it counts at least 1.
    const uint64_t elapsed = m_clock() - start;
    return elapsed != 0 ? elapsed : 1;
}

void CRendererTest::DrawFrame()
{
    SRenderState& rs = RenderState();
    CCameraSystem& cameras = Cameras();
    cameras.settings.viewAngleAuto = 0;
    SelectMeshTransform(2);
    cameras.screen = SViewScreen{rs.screenWidthF, rs.screenHeightF, rs.projectionScaleX, rs.projectionScaleY};
    CCamera camera;
    camera.worldIndex = -1; // no world under the scene: the ground is at height 0
    camera.heightOverride = 0;
    camera.Set(cameras, kLookAt, kLookAt, kDistance, 0, kViewAngle, 1);
    camera.perspective = kPerspective;
    camera.depthScale = kDepthScale;
    const int32_t rect[4] = {0, 0, rs.screenWidth, rs.screenHeight};
    SViewRecord view;
    cameras.SetViewRect(&view, rect, -1);
    cameras.current = camera;
    cameras.currentView = view;
    cameras.currentViewIndex = -1;
    cameras.BuildViewMatrix();
    if (m_mesh == nullptr)
        return;
    rs.modelTransform = SMatrix44();
    rs.modelTransform.m[3][0] = kLookAt;
    rs.modelTransform.m[3][1] = kLookAt;
    m_mesh->Draw(nullptr, 0, 0);
}
