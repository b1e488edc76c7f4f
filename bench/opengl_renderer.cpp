// The native OpenGL renderer against the Direct3D renderer over the OpenGL layer, both drawing
// for real in a headless window (Mesa's software rasteriser under SDL_VIDEODRIVER=offscreen):
// a terrain frame (DrawTerrain of a 64 x 64 tile window and its ground pass) and a mesh frame
// (the lit transform of a 4,032-vertex part and its 15,624 faces, half of them facing away), each
// finished with glFinish so that the rasteriser's work is counted. Argument: 1 the OpenGL
// renderer, 3 the Direct3D renderer.

#include "platform/settings/settings.h"
#include "platform/window/main_window.h"
#include "render/direct3d/direct3d_renderer.h"
#include "render/graphics_device.h"
#include "render/mesh_part.h"
#include "render/opengl/opengl_renderer.h"
#include "render/render_state.h"
#include "render/renderer.h"
#include "render/terrain_batches.h"
#include "render/textures/texture.h"
#include "render/triangle_queue.h"
#include "tests/render/terrain_scene.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using rendertest::STerrainScene;

// The window is made on the first call and kept for the rest of the process, so both benchmarks
// and both renderer types draw into the same one. release() gives up the owning pointer, so
// nothing here destroys it. A creation that failed is not tried again: later calls return null as
// well.
IWindowSystem* Window()
{
    static IWindowSystem* window = [] {
        IWindowSystem* made = CreateSdlWindowSystem().release();
        made->CreateMainWindow(1024, 768, "OpenGL bench");
        made->ShowMainWindow();
        return made;
    }();
    return window->HasMainWindow() ? window : nullptr;
}

// Opens the renderer of the type at 1024 x 768; false when it cannot run here.
bool OpenRendererOfType(int type)
{
    IWindowSystem* window = Window();
    if (window == nullptr)
        return false;
    Settings().UseMemory();
    ReleaseDeviceList();
    // Both back ends are registered whichever type is asked for; the single device added below
    // carries the type that is wanted.
    SetRendererBackEnd(ERendererType::OpenGL, &OpenGLBackEnd());
    SetRendererBackEnd(ERendererType::Direct3D, &Direct3DBackEnd());
    SGraphicsDevice* device = nullptr;
    if (type == 1) {
        auto* gl = new SOpenGLDevice;
        gl->name = "OpenGL Hardware";
        gl->type = ERendererType::OpenGL;
        gl->libraryName = "opengl32.dll";
        gl->pixelFormat32 = 4;
        device = gl;
    } else {
        // Every type other than 1 ends up here; the benchmarks pass only 1 and 3.
        device = new SD3DDevice;
        device->name = "Torvane Display Adapter";
        device->type = ERendererType::Direct3D;
    }
    // The mode has the size the window was created with.
    device->AddMode(1024, 768, 32, 0);
    DeviceList().Add(device);
    // Gives up the reference held since new. The list was emptied above, so this device is entry
    // 0, the one OpenRenderer is asked for.
    device->Release();
    if (!OpenRenderer(0, *window))
        return false;
    TerrainBatches().Clear();
    return true;
}

// Undoes OpenRendererOfType, so that the next run can open the other renderer from an empty device
// list. Call it only after a successful open and once the scene is gone.
void Close()
{
    TerrainBatches().Clear();
    CloseRenderer(1);
    ReleaseDeviceList();
}

// Goes through the renderer table, so the same benchmark body drives whichever renderer is open.
// The colour scale is read anew for each frame.
void BeginBlackFrame()
{
    const SColor4 black{0, 0, 0, RenderState().colorScale};
    RendererTable().BeginFrame(&black, 1);
}

void BM_TerrainFrame(benchmark::State& state)
{
    if (!OpenRendererOfType(static_cast<int>(state.range(0)))) {
        state.SkipWithError("no OpenGL window here");
        return;
    }
    {
        // The inner scope destroys the scene and its textures before Close() shuts the renderer
        // they were made under.
        STerrainScene scene(0, 0, 64, 12.0f);
        scene.MakeTerrainTextures();
        SRendererTable& t = RendererTable();
        int32_t triangles = 0;
        for (auto _ : state) {
            BeginBlackFrame();
            scene.SetWindow(0, 0, 64, 64);
            // Drops the batches of the frame before, so that each iteration fills and draws only
            // its own.
            TerrainBatches().SlotCount = 0;
            // The difference from this reading is the count of one frame, whatever the counter
            // held before.
            const int32_t before = RenderState().trianglesDrawn;
            t.DrawTerrain(1, 0, 0, 0);
            t.DrawTerrainBatches(eTerrainPassFinish);
            t.DrawTerrainBatches(eTerrainPassGround);
            triangles = RenderState().trianglesDrawn - before;
            t.EndFrame(0);
        }
        state.counters["triangles"] = triangles;
        // Multiplies the last frame's count by the iterations, which relies on each frame drawing
        // the same number of triangles.
        state.SetItemsProcessed(state.iterations() * triangles);
    }
    Close();
}
BENCHMARK(BM_TerrainFrame)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_MeshFrame(benchmark::State& state)
{
    if (!OpenRendererOfType(static_cast<int>(state.range(0)))) {
        state.SkipWithError("no OpenGL window here");
        return;
    }
    {
        STerrainScene scene(0, 0, 64, 12.0f);
        CMeshPart part;
        // 64 x 63 gives 4,032 vertices, so the highest index, 4,031, fits the int16_t links below.
        // The 63 x 62 cells with four faces each give 15,624 faces.
        constexpr int kColumns = 64, kRows = 63;
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x) {
                SMeshVertex v{};
                v.position[0] = 1.0f + float(x) * 0.9f;
                v.position[1] = 1.0f + float(y) * 0.9f;
                // Heights run from 12.0 to 12.4 in steps of 0.1, so the sheet is not flat: x = 1,
                // y = 0 gives 7 % 5 = 2 and a height of 12.2.
                v.position[2] = 12.0f + float((x * 7 + y * 3) % 5) * 0.1f;
                v.normal[2] = 1;
                v.u = float(x) / kColumns;
                v.v = float(y) / kRows;
                const int i = y * kColumns + x;
                // Each vertex owns its position, and nextPosition chains them all in index order;
                // the last one, 4,031, ends the chain with -1.
                v.positionOwner = int16_t(i);
                v.normalShare = -1;
                v.nextPosition = int16_t(i + 1 == kColumns * kRows ? -1 : i + 1);
                part.vertices.Add(v);
            }
        part.vertexCount = part.vertices.GetCount();
        // Each triangle in both windings: each renderer draws the half facing it.
        for (int y = 0; y + 1 < kRows; ++y)
            for (int x = 0; x + 1 < kColumns; ++x) {
                // The corners of one cell: a and b on this row, c and d below them. The first cell
                // has 0, 1, 64 and 65, and its faces are (0, 1, 65) and (0, 65, 64), each followed
                // by its reverse.
                const uint16_t a = uint16_t(y * kColumns + x), b = uint16_t(a + 1), c = uint16_t(a + kColumns),
                               d = uint16_t(c + 1);
                for (const SMeshFace& f : {SMeshFace{{a, b, d}, 1}, SMeshFace{{a, d, b}, 1}, SMeshFace{{a, d, c}, 1},
                                           SMeshFace{{a, c, d}, 1}})
                    part.faces.Add(f);
            }
        part.SetTexture(scene.MakeTexture(1, 0xFF808080));
        part.GetTexture()->AddRef();
        SRenderState& rs = RenderState();
        // The mesh calls in the loop are given only the part, its texture and its faces, so the
        // transform and the light go into the shared render state first, once and outside the
        // timing.
        rs.modelTransform = SMatrix44();
        rs.sceneLight.direction[2] = 1;
        rs.sceneLight.directional = {0.5f, 0.5f, 0.5f};
        rs.sceneLight.constantCopy = {0.25f, 0.25f, 0.25f};
        scene.SetWindow(0, 0, 64, 64);
        SRendererTable& t = RendererTable();
        int32_t triangles = 0;
        for (auto _ : state) {
            BeginBlackFrame();
            const int32_t before = rs.trianglesDrawn;
            // The faces hold only vertex indices, so the vertices have to be transformed before
            // the faces are drawn. Both steps are timed.
            t.TransformMeshLit(&part);
            t.DrawMeshFaces(part.GetTexture(), &part.faces, 1);
            triangles = rs.trianglesDrawn - before;
            t.EndFrame(0);
        }
        state.counters["triangles"] = triangles;
        state.SetItemsProcessed(state.iterations() * triangles);
    }
    Close();
}
BENCHMARK(BM_MeshFrame)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace
