// The selection marks of one view: 500 selected units in the visible window, each with brackets,
// four ammunition pips, an experience icon, a two-digit group number, the gauge and the hit-point
// and shield bars (21 screen rectangles a unit). The renderer's rectangle slot only counts, so
// the figure is the marks' own cost per frame: the rules, the anchor's projection and the layout.
#include "objects/map_object.h"
#include "render/render_state.h"
#include "render/renderer_table.h"
#include "render/camera/views.h"
#include "scene/mesh/mesh.h"
#include "scene/objects/object_passes.h"
#include "scene/terrain/terrain_scene.h"
#include "world/tiles/cell_lists.h"
#include "world/services/object_world_service.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "world/world.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Times DrawSelectionMarks alone on a fixed scene. SMarkScene fills the global renderer table,
// view and camera, binds the object service, lists the units in the cells and collects them once;
// the timed loop then only draws from that collected list. The camera, world, unit and host
// classes answer with constants, so each frame does the same work. Rectangles end in CountRect,
// whose total becomes a counter, and the scene's destructor takes its units and bindings out of
// the global state.
constexpr int kUnits = 500;
constexpr int kWindow0 = 100, kWindow1 = 139;

// The renderer slot takes a plain function with no context argument, so the count has to live
// outside the scene.
long g_rects = 0;
void CountRect(float, float, float, float, float, float, float, float, uint32_t, float) { ++g_rects; }

class CBenchCamera final : public ISceneCamera {
public:
    void UpdateProjection() override {}
    SScenePoint ProjectScreen(float x, float y, float z) const override
    {
        // A flat projection without perspective, 20 pixels to a tile, with (120, 120) at the
        // middle of the 1024 x 768 screen. x = 100 gives -20 * 20 + 512 = 112 and x = 140 gives
        // 912. Depth is the distance below the eye height of 30.
        return {(x - 120.0f) * 20.0f + 512.0f, (y - 120.0f) * 20.0f + 384.0f, 30.0f - z};
    }
    SScenePoint ProjectNormalised(float x, float y, float z) const override { return ProjectScreen(x, y, z); }
    float VerticalHalfExtent() const override { return 1; }
    void SetDepthScale(float) override {}
    void GetTarget(float* x, float* y) const override { *x = *y = 120; }
    void GetEye(float* x, float* y, float* z) const override { *x = *y = 120, *z = 30; }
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

class CBenchUnit final : public CMapObject {
public:
    CBenchUnit(int x, int y, CWorldPlayer* owner) : m_owner(owner)
    {
        m_position = SMapPosition{uint16_t(x), uint16_t(y), 2048};
        SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
        SetSingleTile(1);
        SetSeenMask(0xFFFF);
        SetMaxHitPoints(800);
        SetHitPoints(500);
    }
    uint32_t GetClassId() const override { return ClassId::Unit; }
    CWorldPlayer* GetOwner() override { return m_owner; }
    int32_t GetDisplayFlags() override { return 0x300; }
    int IsSelected() override { return 1; }
    // This and the getters below report values strictly between zero and their maximum, like the
    // 500 of 800 hit points, so no gauge or bar is empty or full.
    uint16_t CountAmmunition() override { return 5; }
    uint16_t CountMaxAmmunition() override { return 8; }
    int GetExperienceLevel() override { return 3; }
    int GetMaxExperienceLevel() override { return 8; }
    int GetGaugeValue() override { return 2; }
    int GetGaugeMaximum() override { return 3; }
    int GetShieldPoints() override { return 40; }
    int GetMaxShieldPoints() override { return 100; }

private:
    CWorldPlayer* m_owner;
};

class CBenchHost final : public IObjectPassHost {
public:
    int32_t LocalSide() override { return 0; }
    uint16_t FriendlyMask() override { return 1; }
    int32_t GroupByte(CMapObject&) override { return 10; }
    CMeshBase* MeshOf(const CGameObject&, bool) override { return mesh; }
    // Not owned; the scene points it at its own mesh, which all units share.
    CMeshBase* mesh = nullptr;
};

struct SMarkScene {
    CBenchWorld world;
    std::unique_ptr<STerrainFrame> frame = std::make_unique<STerrainFrame>();
    // Holds references to the world and the frame, so both are declared before it and outlive it.
    CTerrainScene terrain{world, *frame};
    CWorldObjectService objectWorld;
    CMesh mesh;
    CBenchHost host;
    CWorldPlayer owner;
    std::unique_ptr<CObjectPasses> passes;
    std::vector<CGameObject*> units;

    SMarkScene()
    {
        // Clearing comes first, as it would otherwise wipe the counting function set on the next
        // line.
        ClearRendererTable(RendererTable());
        RendererTable().DrawScreenRect = &CountRect;
        SRenderState& rs = RenderState();
        rs.projectionScaleX = 512.0f;
        rs.projectionScaleY = -512.0f;
        rs.screenHeightF = 768.0f;
        // The marks are cut to the view: one view over the whole 1024 x 768 screen.
        savedView = Cameras().currentView;
        // A reference to the live global record, so the copy for the destructor has to be taken
        // before these writes.
        SViewRecord& view = Cameras().currentView;
        view.left = 0;
        view.top = 0;
        view.right = 1024;
        view.bottom = 768;
        DeleteAllCellLists();
        ProgramContext().Bind<CObjectWorld>(&objectWorld);
        InitVisitCounters();
        // The mark point half a tile up, one tile wide and 0.6 high.
        mesh.slots[49].position[0] = mesh.slots[49].position[1] = 0;
        mesh.slots[49].position[2] = 128;
        // Two sizes in 1/256 tile share the word: 256 in the low half is one tile, 154 in the high
        // half is 154 / 256 = 0.6.
        mesh.slots[49].packedValue = 154 << 16 | 256;
        host.mesh = &mesh;
        owner.playerBit = 1;
        passes = std::make_unique<CObjectPasses>(terrain, Cameras(), host);
        frame->window.Set(kWindow0, kWindow0, kWindow1, kWindow1);
        frame->SizeVertexArrays();
        // Both window ends are inclusive, which makes 40 x 40 entries. The row stride is 256
        // whatever the window: (100, 139) is entry 25,739.
        for (int x = kWindow0; x <= kWindow1; ++x)
            for (int y = kWindow0; y <= kWindow1; ++y)
                frame->visibility[x * 256 + y] = kVertexVisible;
        CCamera& c = Cameras().current;
        c.x = c.y = 120;
        c.distance = 20;
        c.sinView = 0;
        c.cosView = 1;
        // The fixed seed gives the same layout on every run with the same standard library, so
        // timings can be compared.
        std::mt19937 random(7);
        // From the first step of tile 100 to the last of tile 139, 25,600 to 35,839, which fits
        // the 16-bit position.
        std::uniform_int_distribution<int> inside(kWindow0 * 256, kWindow1 * 256 + 255);
        for (int i = 0; i < kUnits; ++i) {
            auto* o = new CBenchUnit(inside(random), inside(random), &owner);
            CWorld::AddToCell(o, -1, -1);
            units.push_back(o);
        }
        // Must follow the loop that lists the units in the cells. Being done once here, its cost
        // stays out of the timing.
        passes->CollectViewObjects(0, 0);
    }
    ~SMarkScene()
    {
        // The lists go before the units are released, so that no cell still names a unit that is
        // gone.
        DeleteAllCellLists();
        for (CGameObject* o : units)
            o->Release();
        // The service is a member of this scene, so the binding must not outlast it.
        ProgramContext().Bind<CObjectWorld>(nullptr);
        ClearRendererTable(RendererTable());
        // Back to default values, not to those found at the start; only the view is saved and
        // restored.
        RenderState() = SRenderState{};
        Cameras().currentView = savedView;
    }
    SViewRecord savedView;
};

void SelectionMarks500(benchmark::State& state)
{
    SMarkScene scene;
    // The library may run this function several times with growing iteration counts, and
    // rectangles of an earlier run would inflate the average.
    g_rects = 0;
    for (auto _ : state)
        scene.passes->DrawSelectionMarks(nullptr);
    state.counters["marked"] = double(scene.passes->MainList().GetCount());
    // 21 rectangles for each of 500 units would make 10,500 a frame; another figure means the
    // scene draws other marks than intended.
    state.counters["rects/frame"] = benchmark::Counter(double(g_rects) / double(state.iterations()));
}
BENCHMARK(SelectionMarks500)->Unit(benchmark::kMicrosecond);

} // namespace
