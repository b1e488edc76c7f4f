// Opening and closing the Direct3D device, its buffers and default states, and the frame.

#include "platform/window/main_window.h"
#include "render/direct3d/direct3d_renderer.h"
#include "render/direct3d/direct3d_slots.h"
#include "render/direct3d/direct3d_terrain.h"
#include "render/graphics_device.h"
#include "render/device_enumeration.h"
#include "render/graphics_settings.h"
#include "render/render_state.h"
#include "render/renderer.h"
#include "render/screen_shots.h"
#include "render/textures/texture.h"

#include <cmath>

using namespace d3d8;

namespace {

// Opens the device in stages and guards each frame with its state. Open picks the display and
// depth formats, creates the device and hands over to SetUpDevice, which makes the dynamic
// buffers, reads the caps and sets the default states. BeginFrame runs SetUpDevice again after a
// device reset, so whatever a reset discards has to be made there and not in Open. The present
// parameters are kept in m_parameters for that reset. ReleaseEverything is the common way out of a
// failed opening and of Close; with no device left, BeginFrame and EndFrame return 0.
constexpr EFormat kBackBuffer32[] = {kFmtX8R8G8B8, kFmtR8G8B8,   kFmtA8R8G8B8, kFmtR5G6B5, kFmtX1R5G5B5,
                                     kFmtA1R5G5B5, kFmtX4R4G4B4, kFmtA4R4G4B4, kFmtR3G3B2, kFmtA8R3G3B2};
// The same ten formats as the 32-bit list in another order. The lists state a preference, not a
// limit: a 16-bit request on an adapter that accepts just X8R8G8B8 gets that format instead of
// failing.
constexpr EFormat kBackBuffer16[] = {kFmtR5G6B5,   kFmtX1R5G5B5, kFmtA1R5G5B5, kFmtX4R4G4B4, kFmtA4R4G4B4,
                                     kFmtX8R8G8B8, kFmtR8G8B8,   kFmtA8R8G8B8, kFmtR3G3B2,   kFmtA8R3G3B2};
// Both depth lists hold the same seven formats, so bit depth again changes the order of trial and
// not the set.
constexpr EFormat kDepth16[] = {kFmtD16, kFmtD15S1, kFmtD16Lockable, kFmtD32, kFmtD24S8, kFmtD24X8, kFmtD24X4S4};
constexpr EFormat kDepth32[] = {kFmtD32, kFmtD24X8, kFmtD24X4S4, kFmtD24S8, kFmtD16, kFmtD15S1, kFmtD16Lockable};

constexpr EFormat kTextureOpaque[] = {kFmtX8R8G8B8, kFmtR8G8B8,   kFmtA8R8G8B8, kFmtR5G6B5, kFmtX1R5G5B5,
                                      kFmtA1R5G5B5, kFmtX4R4G4B4, kFmtA4R4G4B4, kFmtR3G3B2, kFmtA8R3G3B2};
// The four formats with alpha bits come first; alpha is given up when the device accepts none of
// them.
constexpr EFormat kTextureOneBitAlpha[] = {kFmtA8R8G8B8, kFmtA1R5G5B5, kFmtA4R4G4B4, kFmtA8R3G3B2, kFmtX8R8G8B8,
                                           kFmtR8G8B8,   kFmtR5G6B5,   kFmtX1R5G5B5, kFmtX4R4G4B4, kFmtR3G3B2};
// Differs from the one-bit list in trying A4R4G4B4 before A1R5G5B5, since four bits of alpha
// matter more here than colour depth.
constexpr EFormat kTextureFourBitAlpha[] = {kFmtA8R8G8B8, kFmtA4R4G4B4, kFmtA1R5G5B5, kFmtA8R3G3B2, kFmtX8R8G8B8,
                                            kFmtR8G8B8,   kFmtR5G6B5,   kFmtX1R5G5B5, kFmtX4R4G4B4, kFmtR3G3B2};
constexpr EFormat kTexture16[] = {kFmtR5G6B5, kFmtX1R5G5B5, kFmtA1R5G5B5, kFmtX8R8G8B8, kFmtA8R8G8B8,
                                  kFmtR8G8B8, kFmtX4R4G4B4, kFmtA4R4G4B4, kFmtR3G3B2,   kFmtA8R3G3B2};

// The first candidate the test accepts, or unknown.
template <size_t N, class Test>
EFormat FirstAccepted(const EFormat (&candidates)[N], Test test)
{
    // Candidates are tried in array order and the first kOk wins, so reordering a table changes
    // the formats chosen.
    for (EFormat f : candidates)
        if (test(f) == kOk)
            return f;
    return kFmtUnknown;
}

} // namespace

CDirect3DRenderer& Direct3D()
{
    static CDirect3DRenderer renderer;
    return renderer;
}

bool CDirect3DRenderer::Open(uint32_t adapter, EDeviceType type, int32_t width, int32_t height, int32_t bitDepth,
                             int32_t refreshRate, bool fullScreen, IWindowSystem* window)
{
    m_adapter = adapter;
    m_deviceType = type;
    m_window = window;
    // ReleaseEverything drops the system object, so opening again after a close goes through the
    // factory once more, which needs a window.
    if (!system && makeSystem != nullptr && window != nullptr)
        system = makeSystem(*window);
    if (!system)
        return false;
    // Any depth other than 16 uses the 32-bit lists, 24 included.
    const bool sixteen = bitDepth == 16;
    SDisplayModeInfo desktop;
    Track(system->GetAdapterDisplayMode(adapter, &desktop));
    // Reads the member displayFormat when it is called, so each branch below has to set
    // displayFormat before it tries depth formats.
    auto depthTest = [&](EFormat f) {
        return system->CheckDeviceFormat(adapter, type, displayFormat, kUsageDepthStencil, kResSurface, f);
    };
    SPresentParameters p;
    if (fullScreen) {
        if (window != nullptr)
            window->SetClientSize(width, height);
        auto typeTest = [&](EFormat f) { return system->CheckDeviceType(adapter, type, f, f, false); };
        displayFormat = sixteen ? FirstAccepted(kBackBuffer16, typeTest) : FirstAccepted(kBackBuffer32, typeTest);
        // Without a display format there is nothing to test depth against; unknown is passed on to
        // the common check below.
        depthFormat = displayFormat == kFmtUnknown
                          ? kFmtUnknown
                          : (sixteen ? FirstAccepted(kDepth16, depthTest) : FirstAccepted(kDepth32, depthTest));
        p.backBufferWidth = static_cast<uint32_t>(width);
        p.backBufferHeight = static_cast<uint32_t>(height);
        p.windowed = false;
        // Zero asks Direct3D for the default rate, and a negative rate is turned into it.
        p.refreshRate = refreshRate > 0 ? static_cast<uint32_t>(refreshRate) : 0;
    } else {
        // A Direct3D 8 window shares the desktop's format, so the requested bit depth affects the
        // depth buffer alone.
        displayFormat = desktop.format;
        depthFormat = sixteen ? FirstAccepted(kDepth16, depthTest) : FirstAccepted(kDepth32, depthTest);
        if (window != nullptr)
            window->SetClientSize(width, height);
        p.windowed = true;
    }
    if (displayFormat == kFmtUnknown || depthFormat == kFmtUnknown) {
        ReleaseEverything(true);
        return false;
    }
    p.backBufferFormat = displayFormat;
    p.backBufferCount = 0;
    p.enableAutoDepthStencil = true;
    p.autoDepthStencilFormat = depthFormat;
    p.flags = kPresentLockableBackBuffer;
    if (fullScreen && window != nullptr)
        window->SetFullscreenStyle();

    m_parameters = p;
    // On a second opening these belong to the old device, so the buffers go first, then the
    // device, before a new one is created.
    m_indexBuffer.reset();
    m_vertexBuffer.reset();
    m_device.reset();
    if (Track(system->CreateDevice(adapter, type, p, &m_device)) != kOk || !m_device) {
        ReleaseEverything(true);
        return false;
    }
    m_fullScreen = fullScreen;
    // SetUpDevice takes the viewport and projection from these sizes, so they are stored before it
    // runs.
    SRenderState& rs = RenderState();
    rs.screenWidth = width;
    rs.screenHeight = height;
    rs.screenWidthF = static_cast<float>(width);
    rs.screenHeightF = static_cast<float>(height);
    rs.fullScreen = fullScreen ? 1 : 0;
    FillDirect3DSlots(RendererTable());
    TerrainBatches().makeStorage = &MakeDirect3DTerrainBlock;
    // A device whose set-up failed has been released: the renderer is not open.
    m_specularStages = 0;
    if (!SetUpDevice())
        return false;
    // EncodeSurfaceVectors shortens the half and light vectors by these. They are set on opening
    // and left alone by a device reset.
    GraphicsVariables().ppSpecular = 0.8f;
    GraphicsVariables().ppDiffuse = 0.8f;
    return true;
}

// Runs after the device is created and after each successful reset. It returns false when the caps
// cannot be read, and by then the device has been released, so the caller must not touch m_device.
bool CDirect3DRenderer::SetUpDevice()
{
    vertexFill = indexFill = 0;
    m_vertexBuffer.reset();
    m_indexBuffer.reset();
    // Default-pool buffers do not survive a reset and would make it fail, which is why BeginFrame
    // drops both before resetting and they are made again here.
    Track(m_device->CreateVertexBuffer(kDynamicVertices * sizeof(SD3DVertex), kUsageDynamic, kFvfScreenVertex,
                                       kPoolDefault, &m_vertexBuffer));
    Track(m_device->CreateIndexBuffer(kDynamicIndices * 2, kUsageDynamic, kFmtIndex16, kPoolDefault, &m_indexBuffer));
    SCaps caps;
    if (Track(system->GetDeviceCaps(m_adapter, m_deviceType, &caps)) != kOk) {
        ReleaseEverything(true);
        return false;
    }
    ChooseTextureFormats();

    SRenderState& rs = RenderState();
    SRendererTable& table = RendererTable();
    rs.rendererOpen = 1;
    // Additive drawing needs ONE as the destination factor. The shared flag is cleared when that
    // is missing and is not set again here.
    m_additive = (caps.destBlendCaps & kBlendCapsOne) != 0;
    if (!m_additive)
        rs.additiveBlendAvailable = 0;
    SetDirect3DAdditiveSlot(table, m_additive);
    if ((caps.zCmpCaps & kCmpCapsAlways) == 0)
        rs.depthAlwaysAvailable = 0;
    m_vertexFog = (caps.rasterCaps & kRasterCapsFogVertex) != 0;
    // The normal-map light and specular passes are built on this stage operation.
    if (caps.textureOpCaps & kTexOpCapsDotProduct3)
        rs.multiPassCapable = 1;
    // Colours worked out on a 0..1 scale are multiplied by this to reach a byte, so 1.0 becomes
    // 255.
    rs.colorScale = 255.0f;
    rs.texCoordScale = 1.0f;

    IDevice& d = *m_device;
    d.SetTextureStageState(0, kTssMinFilter, kFilterLinear);
    d.SetTextureStageState(0, kTssMagFilter, kFilterLinear);
    d.SetTextureStageState(0, kTssMipFilter, kFilterLinear);
    // Faces turned away are dropped by FaceVisible on the processor, so the device need not cull.
    d.SetRenderState(kRsCullMode, kCullNone);
    // Equal depths must pass: the passes of a normal-mapped texture draw the same faces again at
    // the same depth.
    d.SetRenderState(kRsZFunc, kCmpLessEqual);
    // With vertices already in screen space, the device takes the fog factor from the alpha of the
    // specular colour: 255 is no fog, 0 is all fog.
    d.SetRenderState(kRsFogEnable, 1);
    d.SetRenderState(kRsFogColor, 0x00FFFFFF);
    d.SetRenderState(kRsDitherEnable, 1);
    d.SetRenderState(kRsSpecularEnable, 1);
    // Vertices arrive with their colours worked out, so the device's own lighting stays off.
    Track(d.SetRenderState(kRsLighting, 0));

    const uint32_t width = static_cast<uint32_t>(rs.screenWidth), height = static_cast<uint32_t>(rs.screenHeight);
    SViewport viewport;
    viewport.width = width;
    viewport.height = height;
    Track(d.SetViewport(viewport));
    // Both scales come from the width, so a unit covers as many pixels down as across, and y is
    // negated because screen y grows downwards. The division is on integers: 800 x 600 gives 400,
    // -400 and 300, while a width of 801 still gives 400.
    rs.projectionScaleX = static_cast<float>(width / 2);
    rs.projectionScaleY = -static_cast<float>(width / 2);
    rs.projectionHalfHeight = static_cast<float>(height / 2);

    // Gamma ramps take effect in full-screen mode, so a window reports no support even when the
    // caps bit is set.
    m_gamma = (caps.caps2 & kCaps2FullScreenGamma) != 0 && m_fullScreen;
    rs.gammaSupported = m_gamma ? 1 : 0;
    SetDirect3DDeviceSlots(table, m_gamma);
    return true;
}

// Textures are tested against the current displayFormat, so this runs after Open has chosen it. A
// list with no accepted entry leaves its format at kFmtUnknown.
void CDirect3DRenderer::ChooseTextureFormats()
{
    auto test = [this](EFormat f) {
        return system->CheckDeviceFormat(m_adapter, m_deviceType, displayFormat, 0, kResTexture, f);
    };
    opaqueFormat = FirstAccepted(kTextureOpaque, test);
    oneBitAlphaFormat = FirstAccepted(kTextureOneBitAlpha, test);
    fourBitAlphaFormat = FirstAccepted(kTextureFourBitAlpha, test);
    sixteenBitFormat = FirstAccepted(kTexture16, test);
}

// Goes from dependants to owners: textures, terrain storage and buffers before the device, and the
// device before the system object. With restoreWindow false the window style is left as it is.
void CDirect3DRenderer::ReleaseEverything(bool restoreWindow)
{
    UnloadAllTextures();
    TerrainBatches().ReleaseStorage();
    // The terrain must not make blocks on a device that is gone. A reset in BeginFrame keeps this
    // pointer, because the same device goes on.
    TerrainBatches().makeStorage = nullptr;
    m_vertexBuffer.reset();
    m_indexBuffer.reset();
    m_device.reset();
    system.reset();
    RenderState().rendererOpen = 0;
    if (restoreWindow) {
        if (m_window != nullptr)
            m_window->SetWindowedStyle();
        ReleaseDirect3D();
    }
}

void CDirect3DRenderer::Close(bool restoreWindow) { ReleaseEverything(restoreWindow); }

int32_t CDirect3DRenderer::BeginFrame(const SColor4* colour, int32_t clear)
{
    if (!m_device)
        return 0;
    const Result level = Track(m_device->TestCooperativeLevel());
    // A lost device cannot be reset yet, so the frame is skipped until it reports kDeviceNotReset.
    if (level == kDeviceLost)
        return 0;
    if (level == kDeviceNotReset) {
        UnloadAllTextures();
        TerrainBatches().ReleaseStorage();
        m_vertexBuffer.reset();
        m_indexBuffer.reset();
        // If this fails the buffers stay released, and the next BeginFrame tries again while the
        // device still asks for a reset.
        if (Track(m_device->Reset(m_parameters)) != kOk)
            return 0;
        if (!SetUpDevice())
            return 0;
    }
    // Undoes any narrower range left by the previous frame.
    SetDepthRange(0.0f, 1.0f);
    if (Track(m_device->BeginScene()) != kOk)
        return 0;
    if (clear) {
        const SRenderState& rs = RenderState();
        SRect all{0, 0, rs.screenWidth, rs.screenHeight};
        // Packs alpha, red, green and blue from the top byte down: bytes FF, FF, 80 and 00 give
        // 0xFFFF8000. Without a colour the target is cleared to 0.
        const uint32_t argb = colour != nullptr ? (ColourByte(colour->alpha) << 24) | (ColourByte(colour->red) << 16) |
                                                      (ColourByte(colour->green) << 8) | ColourByte(colour->blue)
                                                : 0;
        Track(m_device->Clear(all, kClearTarget | kClearZBuffer, argb, 1.0f, 0));
    }
    // In Direct3D 8 a vertex format code given here selects the fixed pipeline with that layout.
    Track(m_device->SetVertexShader(kFvfScreenVertex));
    return 1;
}

int32_t CDirect3DRenderer::EndFrame(int32_t present)
{
    if (!m_device)
        return 0;
    if (Track(m_device->EndScene()) == kOk && present) {
        // Pictures of the frame are read now: the back buffer is undefined after the swap.
        CaptureFramePictures();
        Track(m_device->Present());
    }
    return lastResult == kOk ? 1 : 0;
}

// Affects vertices transformed from now on, not the device viewport: the transforms store near +
// depth * scale. With a range of 0.5 to 1, a depth of 0.5 is stored as 0.75.
void CDirect3DRenderer::SetDepthRange(float nearDepth, float farDepth)
{
    SRenderState& rs = RenderState();
    rs.depthNear = nearDepth;
    rs.depthFar = farDepth;
    m_depthNear = nearDepth;
    m_depthScale = farDepth - nearDepth;
}

void CDirect3DRenderer::SetCursorPosition(float x, float y)
{
    if (m_device)
        Track(m_device->SetCursorPosition(static_cast<int32_t>(x), static_cast<int32_t>(y), 1));
}

void CDirect3DRenderer::SetGamma(float red, float green, float blue)
{
    if (!m_device || !m_gamma)
        return;
    SGammaRamp ramp;
    Track(m_device->GetGammaRamp(&ramp));
    auto fill = [](uint16_t* table, float gamma) {
        for (int i = 0; i < 256; ++i) {
            // The top entry is 255 * 256 = 65280. Gamma 1 gives a straight line, 32768 at entry
            // 128; gamma 2 lifts that entry to about 46250.
            double v = std::pow(i / 255.0, 1.0 / gamma) * 65280.0;
            // Written as a negated test so that NaN also becomes 0 before the cast to an integer.
            if (!(v >= 0.0))
                v = 0.0;
            // A negative gamma makes entry 0 infinite, which this brings back into range.
            if (v > 65280.0)
                v = 65280.0;
            table[i] = static_cast<uint16_t>(v);
        }
    };
    fill(ramp.red, red);
    fill(ramp.green, green);
    fill(ramp.blue, blue);
    Track(m_device->SetGammaRamp(kGammaNoCalibration, ramp));
}

int32_t StartDirect3D8Renderer(SGraphicsDevice& device, IWindowSystem& window)
{
    window.MoveMainWindow(0, 0);
    window.ShowMainWindow();
    window.DrainMessages();
    const SDisplayMode* mode = device.currentMode.Get();
    if (mode == nullptr)
        return 0;
    uint32_t adapter = 0;
    EDeviceType type = kDevHardware;
    // A device of another class falls back to adapter 0 and hardware rendering.
    if (const auto* d3d = dynamic_cast<const SD3DDevice*>(&device)) {
        adapter = static_cast<uint32_t>(d3d->adapter);
        type = d3d->deviceType == SD3DDevice::kReference ? kDevReference : kDevHardware;
    }
    return Direct3D().Open(adapter, type, mode->width, mode->height, mode->bitDepth, mode->refreshRate,
                           device.fullScreen != 0, &window)
               ? 1
               : 0;
}

int32_t CloseDirect3D(int32_t restoreWindow)
{
    Direct3D().Close(restoreWindow != 0);
    return 1;
}

const SRendererBackEnd& Direct3DBackEnd()
{
    static const SRendererBackEnd backEnd{&StartDirect3D8Renderer, &CloseDirect3D};
    return backEnd;
}
