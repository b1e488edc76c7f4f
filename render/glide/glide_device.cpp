// Opening and closing the Glide board, the frame, window activation and the "Glide." console
// entries.

#include "render/glide/glide_renderer.h"

#include "core/console/console.h"
#include "core/console/console_entry.h"
#include "platform/settings/settings.h"
#include "platform/window/main_window.h"
#include "render/graphics_settings.h"
#include "render/render_state.h"
#include "render/renderer.h"
#include "render/screen_shots.h"

#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

// Opens a Glide board for a screen size, fills the renderer table with the functions that draw on
// it, runs the frame, and shuts it all down again. The state is shared through Glide(): open
// guards the window and frame functions, and displayActive decides whether BeginFrame lets a frame
// start. OpenGlide returns 0 at the step that fails without undoing the earlier ones, so its
// caller must follow with CloseGlide, which copes with a half-opened board. The console entries
// switch mesh lighting, the display state and the wait for pending swaps.
IWindowSystem* g_window = nullptr;

// Mode sizes and the resolution codes they open with.
struct SResolutionRow {
    int32_t width, height, code;
};
constexpr SResolutionRow kResolutions[16] = {
    {320, 200, 0},   {320, 240, 1},    {400, 256, 2},    {512, 384, 3},  {640, 200, 4},  {640, 350, 5},
    {640, 400, 6},   {640, 480, 7},    {800, 600, 8},    {960, 720, 9},  {856, 480, 10}, {512, 256, 11},
    {1024, 768, 12}, {1280, 1024, 13}, {1600, 1200, 14}, {400, 300, 15},
};

// The extension string holds the word FOGCOORD (ignoring case) between single spaces.
bool HasFogCoordinates(const char* extensions)
{
    if (extensions == nullptr)
        return false;
    const char* word = extensions;
    for (;;) {
        const char* end = std::strchr(word, ' ');
        const size_t length = end != nullptr ? static_cast<size_t>(end - word) : std::strlen(word);
        // The length is compared first, so a longer word that merely starts with FOGCOORD does not
        // match. Two spaces in a row give an empty word of length 0, which is passed over.
        if (length == 8 && strncasecmp(word, "FOGCOORD", 8) == 0)
            return true;
        if (end == nullptr)
            return false;
        word = end + 1;
    }
}

// Does nothing until the board is open, because the entry points may not be callable before that.
void OnWindowActivate()
{
    if (!Glide().open)
        return;
    GlideEntryPoints().grEnable(glide::kModePassthru);
    Glide().displayActive = 1;
}

// Clearing displayActive makes BeginFrame return 0, so no frame starts until the window is
// activated again.
void OnWindowDeactivate()
{
    if (!Glide().open)
        return;
    GlideEntryPoints().grDisable(glide::kModePassthru);
    Glide().displayActive = 0;
}

void SetDisplayActive(int32_t on)
{
    if (on != 0)
        OnWindowActivate();
    else
        OnWindowDeactivate();
}

// Returns 1 when the frame has begun, and 0 with nothing changed when the board is closed or the
// display inactive. A null colour clears to black.
int32_t BeginFrame(const SColor4* colour, int32_t clear)
{
    SGlideState& state = Glide();
    if (!state.open || state.displayActive == 0)
        return 0;
    const SGlideEntryPoints& g = GlideEntryPoints();
    SRenderState& rs = RenderState();
    rs.depthNear = 0.0f;
    rs.depthFar = 1.0f;
    state.depthOffset = 49152.0f;
    state.depthScale = -32768.0f;
    g.grSelectContext(state.context);
    if (state.flipWait != 0) {
        // Waits for earlier swaps to finish, but for a limited number of tries, so a board that
        // keeps reporting pending swaps cannot hang the frame. A query that fails also ends the
        // wait.
        for (int tries = 0; tries < 100000; ++tries) {
            int32_t pending = 0;
            if (g.grGet(glide::kGetPendingBufferSwaps, 4, &pending) != 4 || pending == 0)
                break;
        }
    }
    // With colour writes masked off, the clear below resets the depth buffer and leaves the old
    // picture standing. The mask is lifted again right after the clear.
    if (clear == 0)
        g.grColorMask(0, 0);
    uint32_t rgba = 0;
    if (colour != nullptr) {
        auto byte = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFF; };
        // Red, green and blue go into the top three bytes and the lowest stays 0: (255, 128, 0)
        // becomes 0xFF800000. Components are cut to whole numbers and wrapped, not clamped, so 256
        // would give 0.
        rgba = ((byte(colour->red) * 256 + byte(colour->green)) * 256 + byte(colour->blue)) * 256;
    }
    g.grBufferClear(rgba, 0, 0);
    g.grColorMask(1, 1);
    g.grFogMode(state.fogCoordinates != 0 ? glide::kFogWithTableOnFogCoord : glide::kFogDisable);
    return 1;
}

// Returns 1 on each path, even with no board open.
int32_t EndFrame(int32_t present)
{
    if (!Glide().open)
        return 1;
    const SGlideEntryPoints& g = GlideEntryPoints();
    if (present != 0) {
        // Pictures of the frame are read now: the back buffer is undefined after the swap.
        CaptureFramePictures();
        // An interval of 1 holds the swap for the vertical retrace; 0 swaps without waiting for
        // it.
        g.grBufferSwap(GraphicsVariables().vsync != 0 ? 1 : 0);
    } else {
        // Without a swap, this waits until the board has finished drawing.
        g.grFinish();
    }
    return 1;
}

// These three fill table slots that Glide has no work for, so a call through the table is harmless
// and needs no null test.
void DoNothing() {}
void SetSpecularNone(int32_t) {}
void WriteScreenPixelsNone(int32_t, int32_t, int32_t, int32_t, const uint32_t*) {}

// Copies the lit routine's pointer into the slot that callers use, so the mesh slots must have
// been filled before the command is run. LightsOff does the same with the unlit routine.
void LightsOn()
{
    SRendererTable& table = RendererTable();
    table.TransformMesh = table.TransformMeshLit;
}

void LightsOff()
{
    SRendererTable& table = RendererTable();
    table.TransformMesh = table.TransformMeshUnlit;
}

// "Glide.WakeUp" reaches the board only while Glide is open.
void WakeUp(int32_t on)
{
    if (Glide().open && Glide().setDisplayActive != nullptr)
        Glide().setDisplayActive(on);
}

// Becomes 1 once all console entries are registered.
int32_t g_variablesRegistered = 0;

} // namespace

SGlideState& Glide()
{
    static SGlideState state;
    return state;
}

int32_t OpenGlide(const char* libraryName, IWindowSystem* window, int32_t fullScreen, int32_t width, int32_t height)
{
    // Stored before anything can fail, so that CloseGlide can restore the window after a failed
    // open too.
    g_window = window;
    int32_t resolution = -1;
    for (const SResolutionRow& row : kResolutions)
        if (row.width == width && row.height == height)
            resolution = row.code;
    // A size without a row in kResolutions fails here, before any library is loaded.
    if (resolution < 0)
        return 0;
    if (LoadGlideLibrary(libraryName) == 0)
        return 0;
    SGlideState& state = Glide();
    const SGlideEntryPoints& g = GlideEntryPoints();
    state.resolution = resolution;
    g.grGlideInit();
    state.textureUnits = 1;
    int32_t units = 1;
    // If the query fails, the count stays at one unit.
    if (g.grGet(glide::kGetNumTmu, 4, &units) == 4)
        state.textureUnits = units;

    // The window handlers are in place before the board opens, but they do nothing until open is
    // set below.
    SRendererTable& table = RendererTable();
    table.SetDisplayActive = &SetDisplayActive;
    table.OnWindowDeactivate = &OnWindowDeactivate;
    table.OnWindowActivate = &OnWindowActivate;
    state.setDisplayActive = &SetDisplayActive;

    g.grSstSelect(0);
    int32_t passthru = 1;
    g.grGet(glide::kGetSupportsPassthru, 4, &passthru);
    // The mode's own resolution is used for full screen or where passthru is supported. A windowed
    // start without passthru opens with no resolution, and without passthru no refresh rate is
    // asked for either. The value starts at 1, so a query that writes nothing counts as supported.
    const int32_t openResolution = fullScreen != 0 || passthru != 0 ? resolution : glide::kResolutionNone;
    const int32_t refresh = passthru != 0 ? glide::kRefresh60 : glide::kRefreshNone;
    state.context = g.grSstWinOpen(reinterpret_cast<uintptr_t>(window), openResolution, refresh,
                                   glide::kColorFormatRgba, glide::kOriginUpperLeft, 2, 1);
    // Glide is started and the library loaded at this point; CloseGlide gives back both.
    if (state.context == 0)
        return 0;
    state.open = true;

    const bool twoUnits = state.textureUnits >= 2;
    if (twoUnits) {
        state.pools[1].Init(1);
        g.grTexCombine(0, glide::kCombineFunctionScaleOther, glide::kCombineFactorLocal,
                       glide::kCombineFunctionScaleOther, glide::kCombineFactorLocal, 0, 0);
        g.grTexCombine(1, glide::kCombineFunctionLocal, glide::kCombineFactorZero, glide::kCombineFunctionLocal,
                       glide::kCombineFactorZero, 0, 0);
    } else {
        state.pools[1].Clear();
    }
    FillGlideSurfaceSlots(table, twoUnits);
    state.pools[0].Init(0);
    g.grTexCombine(0, glide::kCombineFunctionLocal, glide::kCombineFactorZero, glide::kCombineFunctionLocal,
                   glide::kCombineFactorZero, 0, 0);
    g.grTexMipMapMode(0, glide::kMipMapNearestDither, 0);

    const char* extensions = g.grGetString(glide::kStringExtension);
    state.fogCoordinates = 0;
    const CSettingsSection options = Settings().Section("Graphics\\Glide");
    // The setting can turn fog coordinates off on a board that has them, but cannot turn them on
    // where the extension is missing.
    if (options.ReadDword("ForceVooDoo1Fog", 0) == 0 && HasFogCoordinates(extensions))
        state.fogCoordinates = 1;
    const bool fog = state.fogCoordinates != 0;

    g.grDepthBufferMode(glide::kDepthBufferZ);
    // Larger depth values win, which fits the 0 the depth buffer is cleared to and the negative
    // depthScale set in BeginFrame. Changing one of these without the others would hide or reverse
    // the scene.
    g.grDepthBufferFunction(glide::kCmpGEqual);
    g.grCoordinateSpace(glide::kCoordinateWindow);
    g.grCullMode(glide::kCullDisable);

    using namespace glide;
    // The numbers are byte offsets into the vertex, and the drawing code's vertex structure must
    // match them: x and y at 0, packed colour at 8, z at 12, w at 16, s and t at 20, fog at 36.
    // Both texture units read the same s and t, and the q values share the w.
    g.grVertexLayout(kParamA, 0, kParamDisable);
    g.grVertexLayout(kParamRGB, 0, kParamDisable);
    g.grVertexLayout(kParamXY, 0, kParamEnable);
    g.grVertexLayout(kParamPargb, 8, kParamEnable);
    g.grVertexLayout(kParamZ, 12, kParamEnable);
    g.grVertexLayout(kParamW, 16, kParamEnable);
    g.grVertexLayout(kParamSt0, 20, kParamEnable);
    g.grVertexLayout(kParamSt1, 20, kParamEnable);
    g.grVertexLayout(kParamQ, 16, kParamEnable);
    g.grVertexLayout(kParamQ0, 16, kParamEnable);
    g.grVertexLayout(kParamQ1, 16, kParamEnable);
    // The fog coordinate is read from the vertex only when the extension is in use; the primitive,
    // mesh and terrain slots below are filled with the same flag so that they agree.
    if (fog)
        g.grVertexLayout(kParamFogExt, 36, kParamEnable);
    g.guGammaCorrectionRGB(1.0f, 1.0f, 1.0f);
    g.grDepthMask(1);
    g.grBufferClear(0, 0, 0);

    table.BeginFrame = &BeginFrame;
    table.EndFrame = &EndFrame;
    table.SetSpecular = &SetSpecularNone;
    table.WriteScreenPixels = &WriteScreenPixelsNone;
    table.ReservedSlot = &DoNothing;
    table.SetCursorPosition = nullptr;
    FillGlidePrimitiveSlots(table, fog);
    FillGlideMeshSlots(table, fog);
    FillGlideTerrainSlots(table, fog);

    SRenderState& rs = RenderState();
    // Both scales come from the width, so pixels stay square, and y is negative because the origin
    // is the upper left corner. At 800x600 they are 400 and -400, with a half height of 300.
    rs.projectionScaleX = static_cast<float>(width / 2);
    rs.projectionScaleY = -static_cast<float>(width / 2);
    rs.projectionHalfHeight = static_cast<float>(height / 2);
    rs.gammaSupported = 1;
    // Colours run on 0..255 here, which is why BeginFrame turns components into bytes without
    // scaling.
    rs.colorScale = 255.0f;
    rs.texCoordScale = 256.0f;
    state.combineState = 0;
    rs.rendererOpen = 1;

    g.grChromakeyMode(kChromakeyDisable);
    int32_t fogEntries = 64;
    // The size is used to allocate the table, so a failed query or a count outside 1..4096 falls
    // back to 64.
    if (g.grGet(kGetFogTableEntries, 4, &fogEntries) != 4 || fogEntries <= 0 || fogEntries > 4096)
        fogEntries = 64;
    // The curve doubles every 16 entries and ends at 1: entry 255 is 1, entry 239 is 0.5, and
    // entry 0 is about 0.000016.
    for (int i = 0; i < 256; ++i)
        state.fogCoordinateTable[i] = std::exp2(static_cast<float>(i - 255) / 16.0f);
    std::vector<uint8_t> fogTable(static_cast<size_t>(fogEntries));
    // A straight ramp that stops short of full fog: with 64 entries, entry 32 is 127 and the last,
    // entry 63, is 251.
    for (int32_t i = 0; i < fogEntries; ++i)
        fogTable[static_cast<size_t>(i)] = static_cast<uint8_t>((i * 255) / fogEntries);
    g.grFogTable(fogTable.data());
    g.grFogColorValue(0);
    g.grFogMode(fog ? kFogWithTableOnFogCoord : kFogDisable);
    state.displayActive = 1;

    const char* hardware = g.grGetString(kStringHardware);
    const bool restartBoard = hardware != nullptr && strcasecmp(hardware, "Voodoo3 (tm)") == 0;
    // The board's name only chooses the default; a stored setting overrides it either way.
    state.restartFlag = static_cast<int32_t>(options.ReadDword("ForceRestartVoodoo", restartBoard ? 1 : 0));
    return 1;
}

// Can be called after a complete open, a failed one or none. Returns 1 only when the window was
// asked for and took its windowed style, otherwise 0.
int32_t CloseGlide(int32_t restoreWindow)
{
    SRenderState& rs = RenderState();
    rs.rendererOpen = 0;
    SRendererTable& t = RendererTable();
    // These slots are emptied before the library goes, because functions behind them call into it.
    t.BeginFrame = nullptr;
    t.EndFrame = nullptr;
    t.DrawMeshFaces = nullptr;
    t.EnableTexturing = nullptr;
    t.BindSurface = nullptr;
    t.UploadSurface = nullptr;
    t.FreeSurface = nullptr;
    t.DrawTriangle = nullptr;
    t.DrawTriangleRGBA = nullptr;
    t.DrawTriangleFog = nullptr;
    t.DrawTriangleRGBAFog = nullptr;
    t.SetBlendAdditive = nullptr;
    t.SetBlendOff = nullptr;
    t.SetBlendAlpha = nullptr;
    t.TransformMesh = nullptr;
    t.TransformEffectVertices = nullptr;
    t.SetDisplayActive = nullptr;
    t.FlushTriangleQueue = nullptr;
    t.OnWindowDeactivate = nullptr;
    t.OnWindowActivate = nullptr;
    t.ReservedSlot = nullptr;
    SGlideState& state = Glide();
    ReleaseGlideTerrainStorage();
    // The entry points are callable only while a library is loaded, and an open that failed early
    // has none.
    if (GlideLibraryLoaded()) {
        GlideEntryPoints().grGlideShutdown();
        FreeGlideLibrary();
    }
    state.open = false;
    state.context = 0;
    state.displayActive = 0;
    state.pools[0].Clear();
    state.pools[1].Clear();
    if (restoreWindow != 0 && g_window != nullptr)
        return g_window->SetWindowedStyle() ? 1 : 0;
    return 0;
}

const SRendererBackEnd& GlideBackEnd()
{
    static const SRendererBackEnd backEnd{&StartGlide, &CloseGlide};
    return backEnd;
}

int32_t RegisterGlideVariables(CConsole& console)
{
    const CConsoleEntry entries[] = {
        CConsoleEntry().MakeCommand(&LightsOn, "Glide.Lights.On"),
        CConsoleEntry().MakeCommand(&LightsOff, "Glide.Lights.Off"),
        CConsoleEntry().MakeCommandInt(&WakeUp, "Glide.WakeUp"),
        CConsoleEntry().MakeIntVariable(&Glide().flipWait, "Glide.FlipWait"),
    };
    // Reset first, so that a failure part way leaves it 0. Entries registered before the failing
    // one stay registered.
    g_variablesRegistered = 0;
    for (const CConsoleEntry& entry : entries)
        if (entry.Register(console) == 0)
            return 0;
    g_variablesRegistered = 1;
    return 1;
}
