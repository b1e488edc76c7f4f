// Ballistic fragments in flight: one tick of 1,000 fragments over rolling ground, of which those
// that land make their impact effect (marking its tile) and two child fragments each. Between
// ticks, untimed, finished fragments are dropped and fresh ones launched, so every tick sees
// 1,000 fragments at all stages of their flight.
#include "core/containers/tables.h"
#include "objects/active/active_services.h"
#include "objects_special/animated_effect.h"
#include "objects_special/ballistic_fragment.h"
#include "objects_special/object_class_services.h"
#include "world/tiles/cell_lists.h"
#include "world/services/object_world_service.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// The upper 16 bits of a ref name its table and the lower 16 the record in it: 0x10000 and 0x10001
// are two records of table 1, 0x20000 the single one of table 2. GetTableRecordCount depends on
// this split.
constexpr int32_t kFragment = 0x10000;
constexpr int32_t kChild = 0x10001;
constexpr int32_t kImpact = 0x20000;

class CBenchMesh : public IObjectMesh {
public:
    // Counting is left empty because the mesh is a plain member of CSource and must not be deleted
    // through its references.
    void AddRef() override {}
    void Release() override {}
    int GetFrameCount() const override { return 1; }
    int GetAnimationLength(int animation) const override { return animation == 2 ? 8 : 1; }
    int GetHeight() const override { return 100; }
    bool GetSlotPositionAt(int, int, SMapOffset*) const override { return false; }
};

// The three records: a fragment with two children and an impact, the child, the impact effect.
class CRecord : public CTemplateRecord {
public:
    explicit CRecord(int32_t ref) : m_ref(ref) {}
    const char* GetName() const override { return m_ref == kImpact ? "impact" : m_ref == kChild ? "child" : "shard"; }
    int GetValueCount() const override { return 40; }
    int32_t GetValue(int index) const override
    {
        // Index 0 is answered before the split by record, since impact and fragments alike must
        // give their class there.
        if (index == 0)
            return int32_t(m_ref == kImpact ? ClassId::AnimatedEffect : ClassId::BallisticFragment);
        if (m_ref == kImpact) {
            switch (index) {
            case EffectValue::Life:
                return 12;
            case EffectValue::Flags:
                return 0x20;
            default:
                return index == 9 || index == 11 || index == 13 || index == 15 ? -1 : 0;
            }
        }
        // Of the four child slots, only the first two of kFragment are filled, with turns 64 and
        // 192, which lie 128 apart. The child record answers -1 in every slot, so a landing child
        // adds no further fragments and the chain stops after one generation. It still has the
        // impact effect, as that case doesn't look at m_ref.
        switch (index) {
        case 9:
        case FragmentValue::Trail:
            return -1;
        case FragmentValue::Impact:
            return kImpact;
        case FragmentValue::Child:
            return m_ref == kFragment ? kChild : -1;
        case FragmentValue::ChildTurn:
            return 64;
        case FragmentValue::Child + FragmentValue::ChildStride:
            return m_ref == kFragment ? kChild : -1;
        case FragmentValue::ChildTurn + FragmentValue::ChildStride:
            return 192;
        case FragmentValue::Child + 2 * FragmentValue::ChildStride:
        case FragmentValue::Child + 3 * FragmentValue::ChildStride:
            return -1;
        case FragmentValue::Life:
            return 200;
        case FragmentValue::Speed:
            return m_ref == kFragment ? 8 : 5;
        case FragmentValue::Range:
            return m_ref == kFragment ? 4 : 2;
        case FragmentValue::Elevation:
            return m_ref == kFragment ? 30 : 20;
        default:
            return 0;
        }
    }
    const char* GetText(int index) const override { return index == 1 ? "mesh" : nullptr; }

private:
    int32_t m_ref;
};

// One object serves as both template source and mesh library. The pointers it hands out lead to
// its own members, so it must outlive everything that uses them.
class CSource : public CTemplateSource, public CMeshLibrary {
public:
    const CTemplateRecord* GetRecord(int32_t ref) const override
    {
        return ref == kFragment ? &m_fragment : ref == kChild ? &m_child : ref == kImpact ? &m_impact : nullptr;
    }
    int32_t FindRecordByName(const char*) const override { return -1; }
    int32_t GetTableRecordCount(int32_t ref) const override { return ref >> 16 == 1 ? 2 : 1; }
    IObjectMesh* GetMesh(const char*, int) override { return &m_mesh; }

private:
    CRecord m_fragment{kFragment};
    CRecord m_child{kChild};
    CRecord m_impact{kImpact};
    CBenchMesh m_mesh;
};

void BM_Fragments1000WithChildren(benchmark::State& state)
{
    CWorldObjectService service;
    CSource source;
    ProgramContext().Bind<CObjectWorld>(&service);
    ProgramContext().Bind<CTemplateSource>(&source);
    ProgramContext().Bind<CMeshLibrary>(&source);
    BindObjectClassServices();
    std::memset(Planes().terrainKey, 0x11, sizeof Planes().terrainKey); // no terrain files needed
    auto* world = new CWorld();
    world->NewLand(256, 256, 0, 0);
    SetWorldSlot(0, world);
    SetCurrentWorld(world);
    for (int y = 0; y < kPlaneSize; ++y)
        for (int x = 0; x < kPlaneSize; ++x) {
            // Heights run from 2048 to 2347; tile (10, 5) gets 2048 + 825 % 300 = 2273. Fragments
            // launched at 2400 therefore start above the highest ground.
            const uint16_t h = uint16_t(2048 + (x * 37 + y * 91) % 300);
            Planes().groundHeight[TileIndex(x, y)] = h;
            Planes().topHeight[0][TileIndex(x, y)] = h;
        }
    uint32_t seed = 7;
    // The fixed seed repeats the same sequence in every run. The shift leaves 16 bits, so the int
    // is never negative and the result lies in 0 to n - 1.
    auto next = [&seed](int n) { return int((seed = seed * 1103515245u + 12345u) >> 16) % n; };
    std::vector<CBallisticFragment*> flying;
    auto launch = [&]() {
        auto* fragment = new CBallisticFragment;
        fragment->InitFromTemplate(kFragment);
        // Tiles 16 to 239 keep launches away from the world's edge, and 239 * 256 = 61184 still
        // fits 16 bits.
        fragment->Launch({uint16_t((16 + next(224)) * 256), uint16_t((16 + next(224)) * 256), 2400},
                         {uint8_t(next(256)), 0, 0});
        flying.push_back(fragment); // the bench's reference
    };
    // Every fragment in the world's cells joins the ticked set, the children too.
    // The impact effects age as the world would tick them.
    auto gather = [&]() {
        // The list is rebuilt from the cells instead of being patched: fragments still placed are
        // held there and found again, and children born during the tick are picked up the same
        // way.
        for (CBallisticFragment* f : flying)
            f->Release();
        flying.clear();
        ForEachLiveInRect(world->rect, [&](CGameObject& object) {
            if (IsKind(object.GetClassId(), ClassId::AnimatedEffect)) {
                object.AddRef(); // an effect that ends leaves its cell, which held it
                object.Tick(0);
                object.Release();
            } else if (IsKind(object.GetClassId(), ClassId::BallisticFragment) && object.HasFlags(ObjectFlag::Placed)) {
                object.AddRef();
                flying.push_back(static_cast<CBallisticFragment*>(&object));
            }
        });
        // A landing can replace one fragment by two, so the count may exceed 1,000. OnStage(0)
        // must come before the release, or the surplus fragment would stay in its cell and be
        // gathered again.
        while (flying.size() > 1000) {
            flying.back()->OnStage(0);
            flying.back()->Release();
            flying.pop_back();
        }
        while (flying.size() < 1000)
            launch();
    };
    gather();
    // The first gather launches all 1,000 at once; these untimed ticks spread them over different
    // stages of flight before measuring starts.
    for (int warm = 0; warm < 40; ++warm) {
        for (CBallisticFragment* f : flying)
            f->Tick(0);
        gather();
    }
    long landed = 0;
    for (auto _ : state) {
        // New children enter the cells, not this vector, so the loop stays valid, and the list's
        // reference keeps a fragment alive when it ends inside its own Tick.
        for (CBallisticFragment* f : flying)
            landed += f->Tick(0) == 0 ? 1 : 0;
        state.PauseTiming();
        gather();
        state.ResumeTiming();
    }
    state.counters["ended_per_tick"] = double(landed) / double(state.iterations());
    for (CBallisticFragment* f : flying) {
        f->OnStage(0);
        f->Release();
    }
    // The current world and its slot are cleared first so that neither points to the deleted
    // world.
    SetCurrentWorld(nullptr);
    SetWorldSlot(0, nullptr);
    delete world;
    DeleteAllCellLists();
    ResetWorldServices();
    // The bindings point at locals of this function and must be cleared before it returns.
    ProgramContext().Bind<CMeshLibrary>(nullptr);
    ProgramContext().Bind<CTemplateSource>(nullptr);
    ProgramContext().Bind<CObjectWorld>(nullptr);
}
BENCHMARK(BM_Fragments1000WithChildren)->Unit(benchmark::kMicrosecond);

} // namespace
