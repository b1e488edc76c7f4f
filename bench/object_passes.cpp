// The object passes of one view: 10,000 map objects in the world's cell lists, 2,000 of them in
// and around the visible terrain window, collected, ordered and drawn (both shadow passes, the
// main pass, the buckets, the spot pass) with a null mesh drawer (no renderer slots), so the
// figure is the passes' own cost per frame. Heap allocations per frame are counted (the steady
// state allocates nothing); a second case changes the sun key every frame, so the shared mesh
// rebuilds its four direction shadows each frame, against the first, where they are built once.
#include "objects/map_object.h"
#include "render/renderer_table.h"
#include "render/terrain_window.h"
#include "render/camera/views.h"
#include "scene/day_cycle.h"
#include "scene/mesh/mesh.h"
#include "scene/objects/object_passes.h"
#include "scene/terrain/terrain_scene.h"
#include "world/tiles/cell_lists.h"
#include "world/services/object_world_service.h"
#include "world/world.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

// Every heap block of the program goes through these (operator new and the containers' calloc).
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
namespace {
std::atomic<long> g_allocations{0};
} // namespace
extern "C" void* malloc(size_t n)
{
    ++g_allocations;
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t a, size_t b)
{
    ++g_allocations;
    return __libc_calloc(a, b);
}
extern "C" void* realloc(void* p, size_t n)
{
    ++g_allocations;
    return __libc_realloc(p, n);
}

namespace {

constexpr int kObjects = 10000;
constexpr int kVisible = 2000;
constexpr int kWindow0 = 100, kWindow1 = 149; // 50 x 50 tiles seen

class CBenchCamera final : public ISceneCamera {
public:
    void UpdateProjection() override {}
    SScenePoint ProjectScreen(float x, float y, float z) const override { return {x, y, 10.0f - z}; }
    SScenePoint ProjectNormalised(float x, float y, float z) const override { return {x, y, 10.0f - z}; }
    float VerticalHalfExtent() const override { return 1; }
    void SetDepthScale(float) override {}
    void GetTarget(float* x, float* y) const override { *x = *y = 125; }
    void GetEye(float* x, float* y, float* z) const override { *x = *y = 125, *z = 20; }
    bool IsTunnelView() const override { return false; }
};

class CBenchWorld final : public ITerrainSceneHost {
public:
    bool GetWorld(STerrainWorld* out) override
    {
        out->rect = STileRect{0, 0, 256, 256};
        return true;
    }
    ISceneCamera& Camera() override { return camera; }
    STerrainLighting Lighting() override { return {}; }
    bool HasVertexFog() override { return true; }
    bool IsEdgeGridKeyHeld() override { return false; }
    CBenchCamera camera;
};

class CBenchObject final : public CMapObject {
public:
    CBenchObject(int x, int y, uint8_t heading, int shadow) : shadowKind(shadow)
    {
        m_position = SMapPosition{uint16_t(x), uint16_t(y), 2048};
        m_direction.heading = heading;
        SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
        SetSingleTile(1);
        SetSeenMask(0xFFFF);
    }
    uint32_t GetClassId() const override { return ClassId::Passive; }
    int GetShadowKind() override { return shadowKind; }
    int shadowKind;
};

class CBenchHost final : public IObjectPassHost {
public:
    int32_t LocalSide() override { return 0; }
    CMeshBase* MeshOf(const CGameObject&, bool) override { return mesh; }
    CMeshBase* mesh = nullptr;
};

// A small mesh: a box of twelve triangles.
void MakeBox(CMesh& mesh)
{
    CMeshPart& part = mesh.Root();
    for (int i = 0; i < 8; ++i) {
        SMeshVertex v{};
        v.position[0] = (i & 1) ? 0.4f : -0.4f;
        v.position[1] = (i & 2) ? 0.4f : -0.4f;
        v.position[2] = (i & 4) ? 0.8f : 0.0f;
        part.vertices.Add(v);
    }
    const uint16_t faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                   {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 3, 7}, {1, 7, 5}};
    for (const auto& f : faces)
        part.faces.Add(SMeshFace{{f[0], f[1], f[2]}, 1});
    part.vertexCount = 8;
    mesh.ComputeMeshExtents();
}

struct SBenchScene {
    CBenchWorld world;
    std::unique_ptr<STerrainFrame> frame = std::make_unique<STerrainFrame>();
    CTerrainScene terrain{world, *frame};
    CWorldObjectService objectWorld;
    CMesh meshes[4]; // one per heading quarter of the shadows
    CBenchHost host;
    std::unique_ptr<CObjectPasses> passes;
    std::vector<CGameObject*> objects;

    SBenchScene()
    {
        ClearRendererTable(RendererTable());
        DeleteAllCellLists();
        ProgramContext().Bind<CObjectWorld>(&objectWorld);
        InitVisitCounters();
        for (CMesh& m : meshes)
            MakeBox(m);
        host.mesh = &meshes[0];
        passes = std::make_unique<CObjectPasses>(terrain, Cameras(), host);
        frame->window.Set(kWindow0, kWindow0, kWindow1, kWindow1);
        frame->SizeVertexArrays();
        for (int x = kWindow0; x <= kWindow1; ++x)
            for (int y = kWindow0; y <= kWindow1; ++y)
                frame->visibility[x * 256 + y] = kVertexVisible;
        CCamera& c = Cameras().current;
        c.x = c.y = 125;
        c.distance = 20;
        c.sinView = 0;
        c.cosView = 1;
        std::mt19937 random(5);
        std::uniform_int_distribution<int> inside(kWindow0 * 256, kWindow1 * 256 + 255), anywhere(0, 255 * 256);
        std::uniform_int_distribution<int> kind(0, 3), heading(0, 3);
        for (int i = 0; i < kObjects; ++i) {
            int x, y;
            if (i < kVisible) {
                x = inside(random);
                y = inside(random);
            } else {
                // Outside the cells the passes visit (the window and four tiles around it).
                do {
                    x = anywhere(random);
                    y = anywhere(random);
                } while (x >> 8 >= kWindow0 - 8 && x >> 8 <= kWindow1 + 8 && y >> 8 >= kWindow0 - 8 &&
                         y >> 8 <= kWindow1 + 8);
            }
            // Sun shadows, tree shadows (no atlas here) and none, at quarter headings.
            static const int kShadowKinds[4] = {0, 1, 3, 6};
            const int shadow = kShadowKinds[kind(random)];
            auto* o = new CBenchObject(x, y, uint8_t(heading(random) * 64), shadow);
            CWorld::AddToCell(o, -1, -1);
            objects.push_back(o);
        }
        DayCycle().current.dayPhase = 1;
    }
    ~SBenchScene()
    {
        DeleteAllCellLists();
        for (CGameObject* o : objects)
            o->Release();
        ProgramContext().Bind<CObjectWorld>(nullptr);
    }

    void Frame()
    {
        TRefPtr<CGameObject> underCursor;
        CObjectPasses& p = *passes;
        p.CollectViewObjects(0, 0);
        p.DrawShadowPassOne();
        p.DrawMainObjects(underCursor);
        p.DrawObjectBuckets(0, 4);
        p.DrawShadowPassTwo();
        p.DrawObjectBuckets(4, 8);
        p.DrawObjectSpots();
        p.DrawObjectBuckets(8, 12);
    }
};

void ObjectPassesFrame(benchmark::State& state)
{
    SBenchScene scene;
    const bool newKeys = state.range(0) != 0;
    scene.Frame(); // the lists and shadow masks reach their steady size
    const long before = g_allocations.load();
    int32_t phase = 1;
    for (auto _ : state) {
        if (newKeys)
            DayCycle().current.dayPhase = ++phase;
        scene.Frame();
    }
    state.counters["collected"] = double(scene.passes->MainList().GetCount());
    state.counters["allocations/frame"] =
        benchmark::Counter(double(g_allocations.load() - before) / double(state.iterations()));
    state.SetLabel(newKeys ? "sun key changes every frame" : "steady sun key");
}
BENCHMARK(ObjectPassesFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
