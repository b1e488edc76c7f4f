// Transporter route flight: one whole approach of a delivery transporter, from its edge point 18
// tiles out over rolling ground to its base's dock (the turn to a tangent point, the straight leg,
// the arc onto the runway's line, the glide to the approach point and the run to the dock), with
// the terrain scan ahead every tick. The figure is the time of one approach; the counter gives
// the ticks it takes, so that a time per tick can be read off.
#include "objects/active/active.h"
#include "objects_special/object_class_services.h"
#include "units/transporter/transporter.h"
#include "units/transporter/transporter_base_link.h"
#include "world/game/game_record.h"
#include "world/services/object_world_service.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kTransporterRef = 0x10000;
constexpr int32_t kBaseRef = 0x10001;

class CBenchMesh : public IObjectMesh {
public:
    void AddRef() override {}
    void Release() override {}
    int GetFrameCount() const override { return 1; }
    int GetHeight() const override { return 100; }
    bool GetSlotPositionAt(int, int, SMapOffset*) const override { return false; }
};

class CRecord : public CTemplateRecord {
public:
    explicit CRecord(int32_t ref) : m_ref(ref) {}
    const char* GetName() const override { return m_ref == kTransporterRef ? "transporter" : "base"; }
    int GetValueCount() const override { return 44; }
    int32_t GetValue(int index) const override
    {
        if (index == 0)
            return int32_t(m_ref == kTransporterRef ? CTransporter::kClassId : ClassId::Active);
        if (index == 9 || index == 11 || index == 13 || index == 15 || index == 25 || index == 27)
            return -1;
        if (index == TemplateValue::MaxHitPoints)
            return 1000;
        if (m_ref == kTransporterRef && index == TransporterValue::Speed)
            return 48;
        if (m_ref == kTransporterRef && index == TransporterValue::Capacity)
            return 12;
        return 0;
    }
    const char* GetText(int index) const override { return index == 1 ? "mesh" : nullptr; }

private:
    int32_t m_ref;
};

class CSource : public CTemplateSource, public CMeshLibrary {
public:
    const CTemplateRecord* GetRecord(int32_t ref) const override
    {
        return ref == kTransporterRef ? &m_transporter : ref == kBaseRef ? &m_base : nullptr;
    }
    int32_t FindRecordByName(const char*) const override { return -1; }
    IObjectMesh* GetMesh(const char*, int) override { return &m_mesh; }

private:
    CRecord m_transporter{kTransporterRef};
    CRecord m_base{kBaseRef};
    CBenchMesh m_mesh;
};

// The base: a runway from the dock at tile (128, 160) north to the approach point 3 tiles out.
class CBenchBase final : public CTransporterBaseLink {
public:
    int IsLiveBase(CGameObject* object) override { return object == base ? 1 : 0; }
    int GetRunwayPoints(CGameObject*, SMapPosition* a, SMapPosition* b, int* heading, int* turn) override
    {
        *a = SMapPosition{uint16_t(128 * 256 + 128), uint16_t(160 * 256 + 128), 0};
        *b = SMapPosition{uint16_t(128 * 256 + 128), uint16_t(157 * 256 + 128), 0};
        *heading = 0;
        *turn = 64;
        return 1;
    }
    int IsLandingReserved(CGameObject*) override { return reserved ? 1 : 0; }
    void ReserveLanding(CGameObject*) override { reserved = true; }
    void ClearLandingReservation(CGameObject*) override { reserved = false; }

    CGameObject* base = nullptr;
    bool reserved = false;
};

void BM_TransporterApproach(benchmark::State& state)
{
    CWorldObjectService service;
    CSource source;
    ProgramContext().Bind<CObjectWorld>(&service);
    ProgramContext().Bind<CTemplateSource>(&source);
    ProgramContext().Bind<CMeshLibrary>(&source);
    BindObjectClassServices();
    GameRecord().state = eGameSingle;
    std::memset(Planes().terrainKey, 0x11, sizeof Planes().terrainKey); // no terrain files needed
    auto* world = new CWorld();
    world->NewLand(256, 256, 0, 0);
    SetWorldSlot(0, world);
    SetCurrentWorld(world);
    // Rolling ground for the terrain scan to follow.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            Planes().groundHeight[TileIndex(x, y)] =
                uint16_t(2048 + int(300 * std::sin(x * 0.11) * std::cos(y * 0.07)));

    CBenchBase link;
    auto* base = new CActive;
    base->InitFromTemplate(kBaseRef);
    base->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
    link.base = base;
    ProgramContext().Bind<CTransporterBaseLink>(&link);

    int64_t ticks = 0;
    int64_t arrivals = 0;
    for (auto _ : state) {
        auto* transporter = new CTransporter;
        transporter->InitFromTemplate(kTransporterRef);
        transporter->SetFlagBits(ObjectFlag::Alive);
        transporter->SetWorldHeading(uint8_t(state.iterations() * 37));
        link.reserved = false;
        transporter->AssignToBase(base, 0, CTransporter::kRoleDelivery);
        int flown = 0;
        while (transporter->GetState() != CTransporter::kTurnToDock && flown < 20000) {
            ++GameRecord().tickCount;
            transporter->Tick(0);
            ++flown;
        }
        ticks += flown;
        arrivals += transporter->GetState() == CTransporter::kTurnToDock ? 1 : 0;
        transporter->OnStage(0);
        transporter->Release();
    }
    state.counters["ticks_per_approach"] = double(ticks) / double(state.iterations());
    // An approach that never reached the dock would make the figure meaningless.
    state.counters["arrived"] = double(arrivals) / double(state.iterations());

    ProgramContext().Bind<CTransporterBaseLink>(nullptr);
    base->ClearFlagBits(ObjectFlag::Alive);
    base->Release();
    SetCurrentWorld(nullptr);
    SetWorldSlot(0, nullptr);
    delete world;
    DeleteAllCellLists();
    ResetWorldServices();
    ProgramContext().Bind<CMeshLibrary>(nullptr);
    ProgramContext().Bind<CTemplateSource>(nullptr);
    ProgramContext().Bind<CObjectWorld>(nullptr);
}
BENCHMARK(BM_TransporterApproach)->Unit(benchmark::kMicrosecond);

} // namespace
