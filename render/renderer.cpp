/*
 * Keeps a back end pointer per renderer type and moves the program from one open renderer to the
 * next. Opening first closes what is open, copies the device's mode into the shared render state,
 * then runs the back end's start routine; the shared buffers are sized only when that succeeds.
 * The recorded open type is how a later close finds its back end.
 */
#include "render/renderer.h"

#include "render/graphics_settings.h"
#include "render/render_state.h"
#include "render/renderer_table.h"
#include "render/textures/texture.h"
#include "render/screen_text.h"
#include "render/terrain_window.h"
#include "render/triangle_queue.h"

namespace {

// Entry 0 stands for types outside 1..3. It is never written, so looking up such a type gives
// null.
const SRendererBackEnd* g_backEnds[4] = {};

int32_t TypeIndex(ERendererType type)
{
    const int32_t index = static_cast<int32_t>(type);
    return index >= 1 && index <= 3 ? index : 0;
}

// Releases the queued textures and the device copies of every image; with a renderer open also
// closes it.
int32_t CloseOpenRenderer(int32_t flag)
{
    // Both releases come before the back end's close, and they run even when no renderer is open.
    ClearTriangleQueueTextures();
    UnloadAllTextures();
    SRenderState& state = RenderState();
    const SRendererBackEnd* backEnd = GetRendererBackEnd(state.openRendererType);
    if (state.openRendererType == ERendererType::None || backEnd == nullptr || backEnd->close == nullptr) {
        state.openRendererType = ERendererType::None;
        return 0;
    }
    const int32_t result = backEnd->close(flag);
    state.openRendererType = ERendererType::None;
    return result;
}

} // namespace

const SRendererBackEnd* SetRendererBackEnd(ERendererType type, const SRendererBackEnd* backEnd)
{
    const int32_t index = TypeIndex(type);
    if (index == 0)
        return nullptr;
    const SRendererBackEnd* old = g_backEnds[index];
    g_backEnds[index] = backEnd;
    return old;
}

const SRendererBackEnd* GetRendererBackEnd(ERendererType type) { return g_backEnds[TypeIndex(type)]; }

bool OpenRenderer(int32_t deviceIndex, IWindowSystem& window)
{
    SRenderState& state = RenderState();
    if (state.openRendererType != ERendererType::None)
        CloseOpenRenderer(1);

    GraphicsVariables().vsync = 1;
    ApplyKatmaiSetting();
    state.additiveBlendAvailable = 1;

    // The old renderer is already closed by now, so a null device here leaves none open.
    SGraphicsDevice* device = DeviceAt(deviceIndex);
    if (device == nullptr)
        return false;
    state.fullScreen = device->fullScreen;
    const int32_t width = device->currentMode ? device->currentMode->width : 0;
    const int32_t height = device->currentMode ? device->currentMode->height : 0;
    state.screenWidth = width;
    state.screenHeight = height;
    state.screenWidthF = float(width);
    state.screenHeightF = float(height);
    state.halfWidth = float(width) * 0.5f;
    state.halfHeight = float(height) * 0.5f;
    // A zero size gives 0 instead of a division by zero. A width of 800 gives a half of 400 and an
    // inverse of 0.0025.
    state.invHalfWidth = width > 0 ? 1.0f / state.halfWidth : 0.0f;
    state.invHalfHeight = height > 0 ? 1.0f / state.halfHeight : 0.0f;

    const SRendererBackEnd* backEnd = GetRendererBackEnd(device->type);
    if (backEnd == nullptr || backEnd->start == nullptr)
        return false;
    const int32_t started = backEnd->start(*device, window);
    if (started != 0) {
        CTriangleQueueKeys& keys = TriangleQueueKeys();
        keys.SetSize(kInitialQueueKeys);
        // Entries kept from before hold no texture any more (released at the close), but a key
        // array that was longer gave its tail back through the element policy above.
        if (SRendererTable& table = RendererTable(); table.ReserveVertices != nullptr)
            table.ReserveVertices(kInitialVertices, kInitialQueueVertices);
        CDynArray<SVertexClip>& clips = VertexClips();
        clips.SetSize(0);
        clips.SetSize(kInitialVertices);
        // Recorded only after a successful start. After a failed one the type stays None, so the
        // next close does not call a back end that never opened.
        state.openRendererType = device->type;
        ApplyOpenSettings();
    }
    TerrainWindow().SetEmpty();
    ResetFrameStatistics();
    // Must follow the start routine, which fills the table: this copies the lit slot as it stands
    // at the moment of the call.
    SelectMeshTransform(1);
    SetSceneLightDefaults();
    return started != 0;
}

int32_t CloseRenderer(int32_t flag) { return CloseOpenRenderer(flag); }

void SelectMeshTransform(int32_t mode)
{
    // The pointer is copied, so replacing the lit or unlit slot later does not change
    // TransformMesh until this is called again.
    SRendererTable& table = RendererTable();
    if (mode == 1)
        table.TransformMesh = table.TransformMeshLit;
    else if (mode == 0 || mode == 2)
        table.TransformMesh = table.TransformMeshUnlit;
}
