// The OpenGL devices of the device list, opening and closing the renderer on the main window,
// the frame, and the console command "OpenGL.ShowInfo".

#include "render/opengl/opengl_renderer.h"

#include "core/console/console.h"
#include "core/console/console_entry.h"
#include "platform/settings/settings.h"
#include "platform/window/main_window.h"
#include "render/device_enumeration.h"
#include "render/graphics_settings.h"
#include "render/render_state.h"
#include "render/renderer.h"
#include "render/screen_shots.h"
#include "render/screen_text.h"

#include <cstdio>
#include <string>

using namespace opengl;

namespace {

// Lists OpenGL devices, opens one on the main window, closes it again and brackets its frames.
// Enumeration loads the library for each pass, sorts the pixel formats into hardware and software,
// stores the format numbers in devices and unloads the library. StartOpenGL picks the stored
// number for the mode's depth and hands it to OpenOpenGL, which returns 0 at the first failed step
// and leaves the undoing to StartOpenGL. The frame functions and ShowInfo do their work only while
// the shared state's open flag is set.
void SetSpecularNone(int32_t) {}
void WriteScreenPixelsNone(int32_t, int32_t, int32_t, int32_t, const uint32_t*) {}

// Keeps the two records of the depth range in step: near 0 and far 1 in the render state, near 0
// and scale 1 in the OpenGL state.
void ResetDepthRange()
{
    SRenderState& rs = RenderState();
    rs.depthFar = 1.0f;
    rs.depthNear = 0.0f;
    OpenGL().depthNear = 0.0f;
    OpenGL().depthScale = 1.0f;
}

int32_t BeginFrame(const SColor4* colour, int32_t clear)
{
    ResetDepthRange();
    // GL() first sends any draws still waiting in the batch, so they land before the clear and not
    // on top of the new frame.
    const SOpenGLEntryPoints& g = GL();
    if (!OpenGL().open)
        return 0;
    // With a null colour the driver keeps the clear colour set before.
    if (colour != nullptr)
        g.glClearColor(colour->red, colour->green, colour->blue, colour->alpha);
    g.glClearDepth(1.0);
    if (clear != 0)
        g.glClear(kGlColorBufferBit | kGlDepthBufferBit);
    g.glShadeModel(GraphicsVariables().smoothShades != 0 ? kGlSmooth : kGlFlat);
    g.glEnable(kGlTexture2D);
    g.glEnable(kGlColorMaterial);
    return 1;
}

int32_t EndFrame(int32_t present)
{
    if (!OpenGL().open)
        return 1;
    const SOpenGLEntryPoints& g = GL();
    // Runs even when nothing is presented: the GL() above has sent the queued draws, and glFinish
    // waits until they are complete.
    g.glFinish();
    if (present == 0)
        return 1;
    // Pictures of the frame are read now: the back buffer is undefined after the swap.
    CaptureFramePictures();
    return g.wglSwapBuffers(g.wglGetCurrentDC()) != 0 ? 1 : 0;
}

// Run after ReleaseContexts on closing and on a failed start. A slot left filled would lead into
// drawing code whose entry points are null by then.
void ClearSlots()
{
    SRendererTable& t = RendererTable();
    t.BeginFrame = nullptr;
    t.EndFrame = nullptr;
    t.DrawMeshFaces = nullptr;
    t.EnableTexturing = nullptr;
    t.BindSurface = nullptr;
    t.UploadSurface = nullptr;
    t.FreeSurface = nullptr;
    t.DrawTriangle = nullptr;
    t.SetBlendAdditive = nullptr;
    t.SetBlendOff = nullptr;
    t.SetBlendAlpha = nullptr;
    t.DrawScreenRect = nullptr;
    t.DrawScreenRectLit = nullptr;
}

// Releases the contexts and the library (close and failed open).
void ReleaseContexts()
{
    SOpenGLState& state = OpenGL();
    const SOpenGLEntryPoints& g = GL();
    // After a failed load the entry points are null and there is no context, so this part is
    // skipped. Zeroing the handles below makes a second call harmless.
    if (state.context != 0 && g.wglMakeCurrent != nullptr) {
        // The buffer belongs to the context and can be deleted only while that context is current,
        // so this comes before wglMakeCurrent(0, 0).
        if (state.streamBuffer != 0)
            g.glDeleteBuffersARB(1, &state.streamBuffer);
        g.wglMakeCurrent(0, 0);
        g.wglDeleteContext(state.context);
    }
    state.context = 0;
    state.streamBuffer = 0;
    if (state.dc != 0)
        ReleaseWindowDeviceContext(state.dc);
    state.dc = 0;
    ReleaseOpenGLTerrainStorage();
    // Comes last because g refers to the shared table, which this call empties.
    UnloadOpenGL();
}

void ShowInfo()
{
    if (!OpenGL().open)
        return;
    auto text = [](GLenum name) {
        const GLubyte* value = GL().glGetString(name);
        // A null string must not reach %s, so it is printed as empty.
        return value != nullptr ? reinterpret_cast<const char*>(value) : "";
    };
    ScreenPrintAt(0, 15, "Vendor    ='%s'\n", text(kGlVendor));
    ScreenPrintAt(0, 16, "Renderer  ='%s'\n", text(kGlRenderer));
    ScreenPrintAt(0, 17, "Version   ='%s'\n", text(kGlVersion));
    ScreenPrintAt(0, 18, "Extensions='%s'\n", text(kGlExtensions));
}

int32_t g_commandRegistered = 0;

// The last qualifying format of each kind: [software][16, 24, 32 bits].
struct SFormatScan {
    // 0 means no format found, since pixel format numbers start at 1.
    int32_t formats[2][3] = {};
    bool Any(int kind) const { return formats[kind][0] != 0 || formats[kind][1] != 0 || formats[kind][2] != 0; }
};

SFormatScan ScanPixelFormats(HDC dc)
{
    SFormatScan scan;
    const SOpenGLEntryPoints& g = GL();
    SPixelFormatDescriptor d{};
    // The call returns the highest format number for the device context, so this first one only
    // fetches the count. On failure it returns 0 and the loop does not run.
    const int32_t count = g.wglDescribePixelFormat(dc, 1, sizeof d, &d);
    for (int32_t i = 1; i <= count; ++i) {
        d = SPixelFormatDescriptor{};
        if (g.wglDescribePixelFormat(dc, i, sizeof d, &d) == 0)
            continue;
        const uint32_t needed = kPfdSupportOpenGL | kPfdDoubleBuffer;
        // Wanted are OpenGL support and double buffering together, RGBA pixels and at least 16
        // bits of depth; formats that need the system palette are refused.
        if ((d.dwFlags & needed) != needed || (d.dwFlags & kPfdNeedSystemPalette) != 0 ||
            d.iPixelType != kPfdTypeRgba || d.cDepthBits < 16)
            continue;
        int depth = -1;
        // Drivers may report a 5-5-5 format as 15 bits; it counts as a 16-bit one.
        if (d.cColorBits == 15 || d.cColorBits == 16)
            depth = 0;
        else if (d.cColorBits == 24)
            depth = 1;
        else if (d.cColorBits == 32)
            depth = 2;
        if (depth < 0)
            continue;
        // The generic flag alone marks the system's own software renderer. Generic together with
        // generic accelerated is driver-assisted and counts as hardware.
        const bool software = (d.dwFlags & kPfdGenericFormat) != 0 && (d.dwFlags & kPfdGenericAccelerated) == 0;
        // A later format replaces an earlier one of the same kind: if 3 and 7 are both 32-bit
        // hardware formats, formats[0][2] ends as 7.
        scan.formats[software ? 1 : 0][depth] = i;
    }
    return scan;
}

void AddDevice(const std::string& name, intptr_t monitor, const char* library, const int32_t (&formats)[3],
               bool current)
{
    auto* device = new SOpenGLDevice;
    device->type = ERendererType::OpenGL;
    device->name = name.c_str();
    device->monitor = monitor;
    device->libraryName = library;
    static const int32_t kDepths[3] = {16, 24, 32};
    static const int32_t kSizes[4][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
    // In the same order as kDepths, so that d picks the depth, the scanned format and the field to
    // store it in.
    int32_t* fields[3] = {&device->pixelFormat16, &device->pixelFormat24, &device->pixelFormat32};
    TRefPtr<SDisplayMode> currentMode;
    for (int d = 0; d < 3; ++d) {
        if (formats[d] == 0)
            continue;
        *fields[d] = formats[d];
        for (int s = 0; s < 4; ++s) {
            device->AddMode(kSizes[s][0], kSizes[s][1], kDepths[d], 0);
            if (s == 0) {
                // Walks to the end of the chain, where the mode just added is expected. With
                // formats for 16 and 32 bits, currentMode is first 640x480 at 16 and ends as
                // 640x480 at 32.
                SDisplayMode* added = device->firstMode.Get();
                while (added->next)
                    added = added->next.Get();
                currentMode = added;
            }
        }
    }
    // The software device has no current mode; the hardware one the deepest depth's first.
    device->currentMode = current ? currentMode : TRefPtr<SDisplayMode>();
    DeviceList().Add(device);
    // Gives up this function's own reference once the list has been handed the device.
    device->Release();
}

// Without a monitor the window stays at the origin.
void MoveToMonitor(IWindowSystem& window, const SMonitorInfo* monitor)
{
    window.MoveMainWindow(0, 0);
    if (monitor != nullptr)
        window.MoveMainWindow(monitor->workRect[0], monitor->workRect[1]);
}

} // namespace

SOpenGLState& OpenGL()
{
    static SOpenGLState state;
    return state;
}

void EnumerateOpenGL(IWindowSystem& window)
{
    const CSettingsSection switches = Settings().Section("Graphics\\Enumeration");
    // Enumeration is on unless the setting is present and 0.
    if (switches.ReadDword("OpenGL", 1) == 0)
        return;
    EnumerateOpenGLDevices(window, "opengl32.dll", nullptr);
}

void EnumerateOpenGLDevices(IWindowSystem& window, const char* libraryName, const char* deviceName)
{
    const CSettingsSection switches = Settings().Section("Graphics\\Enumeration");
    const bool software = switches.ReadDword("Software", 0) != 0;
    const bool hardware = switches.ReadDword("Hardware", 1) != 0;
    // The renderer's own library stays loaded while it is open; the scan loads its own.
    if (OpenGL().open)
        return;
    const std::vector<SMonitorInfo>& monitors = MonitorList();
    const bool several = monitors.size() > 1;
    // With a single monitor there is one pass with no monitor given: the device name gets no
    // prefix and the handle stays 0.
    const size_t passes = several ? monitors.size() : 1;
    for (size_t pass = 0; pass < passes; ++pass) {
        const SMonitorInfo* monitor = several ? &monitors[pass] : nullptr;
        // The window is moved first so that its device context, and the formats scanned from it,
        // belong to this monitor.
        MoveToMonitor(window, monitor);
        // Ends the loop instead of going on: the next pass would ask for the same library.
        if (LoadOpenGL(libraryName) == 0)
            break;
        const HDC dc = GetWindowDeviceContext(window);
        const SFormatScan scan = dc != 0 ? ScanPixelFormats(dc) : SFormatScan{};
        const std::string prefix = monitor != nullptr ? std::string(monitor->deviceName) + " " : std::string();
        const intptr_t handle = monitor != nullptr ? monitor->handle : 0;
        if (scan.Any(0) && hardware) {
            const std::string name =
                deviceName != nullptr ? std::string(deviceName) + " OpenGL Hardware" : std::string("OpenGL Hardware");
            AddDevice(prefix + name, handle, libraryName, scan.formats[0], true);
        }
        // The software device is listed only for the unnamed library and only when the setting
        // asks for it, which it does not by default.
        if (scan.Any(1) && deviceName == nullptr && software)
            AddDevice(prefix + "OpenGL Software", handle, libraryName, scan.formats[1], false);
        ReleaseWindowDeviceContext(dc);
        UnloadOpenGL();
    }
}

int32_t StartOpenGL(SGraphicsDevice& device, IWindowSystem& window)
{
    const auto* gl = dynamic_cast<const SOpenGLDevice*>(&device);
    // A device added without a current mode, as the software one is, cannot start until a mode is
    // chosen for it. This returns before the window is touched.
    const SDisplayMode* mode = device.currentMode.Get();
    if (gl == nullptr || mode == nullptr)
        return 0;
    window.MoveMainWindow(0, 0);
    const int32_t monitor = FindMonitorIndex(device.monitor);
    // An unknown monitor leaves the window at the origin.
    if (device.monitor != 0 && monitor >= 0) {
        const SMonitorInfo& info = MonitorList()[static_cast<size_t>(monitor)];
        window.MoveMainWindow(info.workRect[0], info.workRect[1]);
    }
    const int32_t depth = mode->bitDepth;
    // Picks the number the scan stored for this depth: up to 16 bits the first, exactly 24 the
    // second, anything else the third.
    const int32_t format = depth <= 16 ? gl->pixelFormat16 : (depth == 24 ? gl->pixelFormat24 : gl->pixelFormat32);
    const char* library = gl->libraryName.IsEmpty() ? "opengl32.dll" : gl->libraryName.GetText();
    if (OpenOpenGL(library, window, device.fullScreen, mode->width, mode->height, depth, format) != 0)
        return 1;
    // OpenOpenGL may have stopped at any step, so everything is taken back here. The order
    // matters: the open flag falls first, the contexts go while their entry points are still
    // bound, and the slots are emptied after that.
    RenderState().rendererOpen = 0;
    OpenGL().open = false;
    ResetDepthRange();
    ReleaseContexts();
    ClearSlots();
    ReleaseDirect3D();
    window.SetWindowedStyle();
    return 0;
}

// A pixelFormat of 0 or more is used as given; a negative one lets the driver choose. Returns 1
// when open and 0 on failure, with whatever was set up so far still in place for the caller to
// release.
int32_t OpenOpenGL(const char* libraryName, IWindowSystem& window, int32_t fullScreen, int32_t width, int32_t height,
                   int32_t bitDepth, int32_t pixelFormat)
{
    SOpenGLState& state = OpenGL();
    state.textureWrap = 1;
    if (LoadOpenGL(libraryName) == 0)
        return 0;
    const SOpenGLEntryPoints& g = GL();
    state.window = &window;
    // Texture name 0 is OpenGL's default texture, so own names start at 1.
    state.nextTextureName = 1;
    state.fogCoordinates = 0;
    state.width = width;
    state.height = height;
    if (fullScreen != 0) {
        if (!SetExclusiveDisplayMode(window, width, height, bitDepth) || !window.SetFullscreenStyle())
            return 0;
    } else {
        window.ShowMainWindow();
        if (!window.SetClientSize(width, height))
            return 0;
    }
    state.dc = GetWindowDeviceContext(window);
    if (state.dc == 0)
        return 0;
    if (pixelFormat >= 0) {
        SPixelFormatDescriptor d{};
        d.nSize = sizeof d;
        // The format has to be set before wglCreateContext, and a window's format can be set only
        // once. The descriptor is filled from the driver's own description of the format.
        if (g.wglDescribePixelFormat(state.dc, pixelFormat, sizeof d, &d) == 0 ||
            SetPixelFormat(state.dc, pixelFormat, &d) == 0)
            return 0;
    } else {
        SPixelFormatDescriptor d{};
        d.nSize = sizeof d;
        d.nVersion = 1;
        d.dwFlags = kPfdSupportOpenGL | kPfdDoubleBuffer | (fullScreen != 0 ? 0u : kPfdDrawToWindow);
        d.iPixelType = kPfdTypeRgba;
        d.cColorBits = 16;
        d.cDepthBits = 16;
        // Returns the closest match, so the chosen format may differ from the 16-bit colour and
        // depth asked for.
        const int32_t chosen = g.wglChoosePixelFormat(state.dc, &d);
        if (chosen == 0 || SetPixelFormat(state.dc, chosen, &d) == 0)
            return 0;
    }
    state.context = g.wglCreateContext(state.dc);
    if (state.context == 0)
        return 0;
    SRenderState& rs = RenderState();
    rs.gammaSupported = 0;
    if (g.wglMakeCurrent(state.dc, state.context) == 0) {
        rs.rendererOpen = 0;
        return 0;
    }
    // Below OpenGL 1.1 there is no texture object to upload into.
    int major = 0, minor = 0;
    // glGetString answers only with a current context, which is why the version is tested this
    // late.
    const GLubyte* version = g.glGetString(kGlVersion);
    if (version == nullptr || std::sscanf(reinterpret_cast<const char*>(version), "%d.%d", &major, &minor) != 2)
        return 0;
    // Major in the high half, minor in the low: "1.1" gives 65537, the least accepted, and "1.0"
    // gives 65536 and is refused. "4.6.0" reads as 4 and 6, giving 262150.
    state.version = major * 65536 + minor;
    if (state.version < 65537)
        return 0;

    // Both scales come from the width, so that a unit is as long across as it is up. At 640x480
    // they are 320 and 320, with a half height of 240.
    rs.projectionScaleX = static_cast<float>(width / 2);
    rs.projectionScaleY = static_cast<float>(width / 2);
    rs.projectionHalfHeight = static_cast<float>(height / 2);
    rs.colorScale = 1.0f;
    rs.texCoordScale = 1.0f;
    rs.multiPassCapable = 0;

    g.glViewport(0, 0, width, height);
    g.glEnable(kGlDepthTest);
    g.glDepthFunc(kGlLequal);
    g.glDepthMask(1);
    g.glDisable(kGlBlend);
    // These fields mirror what was just sent to the driver, so they have to change together with
    // the calls above.
    state.blend = false;
    state.depthTest = true;
    state.depthWrite = true;
    g.glShadeModel(kGlSmooth);
    g.glEnable(kGlColorMaterial);
    g.glMatrixMode(kGlProjection);
    g.glLoadIdentity();
    // One unit is one pixel, with the origin at the bottom left. Near 0 and far -1 turn z into 2z
    // - 1, which the default depth range maps back to z: a vertex at 0.25 is stored at depth 0.25.
    g.glOrtho(0, width, 0, height, 0, -1);
    g.glMatrixMode(kGlModelview);
    g.glLoadIdentity();
    g.glEnable(kGlDither);
    // Rows of any width upload and read back without padding.
    g.glPixelStorei(kGlUnpackAlignment, 1);
    g.glPixelStorei(kGlPackAlignment, 1);

    rs.rendererOpen = 1;
    state.open = true;

    SRendererTable& table = RendererTable();
    table.BeginFrame = &BeginFrame;
    table.EndFrame = &EndFrame;
    table.SetSpecular = &SetSpecularNone;
    table.WriteScreenPixels = &WriteScreenPixelsNone;
    table.SetCursorPosition = nullptr;
    FillOpenGLPrimitiveSlots(table);
    FillOpenGLMeshSlots(table);
    FillOpenGLTerrainSlots(table);

    // Stands after wglMakeCurrent and before the binders: both the extension string and
    // wglGetProcAddress need the current context, and the binders look names up in the list read
    // here.
    ReadExtensionList();
    BindNVRegisterCombiners();
    BindARBMultitexture();
    BindEXTSecondaryColor();
    BindEXTFogCoord();
    // Without the extension the stub leaves the name 0: the batch draws from client arrays.
    state.streamBuffer = 0;
    // g refers to the shared table, so it already sees the pointer that the binder has just
    // written.
    if (BindARBVertexBufferObject() != 0)
        g.glGenBuffersARB(1, &state.streamBuffer);
    if (HasExtension("GL_EXT_fog_coord") != 0) {
        g.glFogi(kGlFogCoordinateSource, static_cast<GLint>(kGlFogCoordinate));
        g.glFogi(kGlFogMode, static_cast<GLint>(kGlLinear));
        // Linear over the fog coordinate: 0 no fog, 1 the fog colour.
        g.glFogf(kGlFogStart, 0.0f);
        g.glFogf(kGlFogEnd, 1.0f);
        state.fogCoordinates = 1;
    }
    g.glEnableClientState(kGlColorArray);
    g.glEnableClientState(kGlVertexArray);
    g.glEnableClientState(kGlTextureCoordArray);
    // Enabled only along with fogCoordinates, because the batch points the fog array only then. An
    // enabled array that was never pointed would be read from a null address.
    if (state.fogCoordinates != 0)
        g.glEnableClientState(kGlFogCoordinateArray);
    GraphicsVariables().ppSpecular = 0.95f;
    GraphicsVariables().ppDiffuse = 0.95f;
    return 1;
}

int32_t CloseOpenGL(int32_t restoreWindow)
{
    SOpenGLState& state = OpenGL();
    RenderState().rendererOpen = 0;
    state.open = false;
    // Waiting draws are dropped before ReleaseContexts, whose call to GL() would otherwise send
    // them to the driver in the middle of closing.
    DropOpenGLDraws();
    ResetDepthRange();
    ReleaseContexts();
    ClearSlots();
    // With 0 the window keeps its present style and ReleaseDirect3D is not called; the OpenGL side
    // is closed either way.
    if (restoreWindow != 0) {
        ReleaseDirect3D();
        if (state.window != nullptr)
            state.window->SetWindowedStyle();
    }
    return 1;
}

const SRendererBackEnd& OpenGLBackEnd()
{
    static const SRendererBackEnd backEnd{&StartOpenGL, &CloseOpenGL};
    return backEnd;
}

int32_t RegisterOpenGLCommands(CConsole& console)
{
    // Keeps the result of the latest registration, which is also returned to the caller.
    g_commandRegistered = CConsoleEntry().MakeCommand(&ShowInfo, "OpenGL.ShowInfo").Register(console);
    return g_commandRegistered;
}
