// The power network of a large base: 20 power plants, 10 accumulators and 150 consumers in one
// network. One iteration switches the root plant off (the network dissolves and every member
// reconnects: a plant founds a new network, the rest join it) and on again (it joins that
// network). The counter gives the networks left after the iteration (1 when all reconnected).

#include "bench/loaded_terrain.h"
#include "buildings/building.h"
#include "objects/system/object_services.h"
#include "players/player.h"
#include "players/player_services.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/game/world_slots.h"
#include "world/services/object_world_service.h"
#include "world/world.h"
#include "world/world_services.h"

#include <benchmark/benchmark.h>

#include <map>
#include <vector>

namespace {

// References the templates object resolves by exact match. Another value gets a null record.
constexpr int32_t kPlant = 0x10000;
constexpr int32_t kStore = 0x20000;
constexpr int32_t kConsumer = 0x30000;

// The mesh is a plain member of CPowerTemplates, so its lifetime is that object's and the
// reference calls do nothing.
class CPowerMesh : public IObjectMesh {
public:
    void AddRef() override {}
    void Release() override {}
    int GetFrameCount() const override { return 1; }
    int GetHeight() const override { return 64; }
    bool GetSlotPositionAt(int, int, SMapOffset*) const override { return false; }
};

// A building record kept as a sparse map: the constructor stores the values that differ from 0,
// and GetValue answers 0 for an index that was not stored. A value that must not read as 0
// therefore has to be set explicitly.
class CPowerRecord : public CTemplateRecord {
public:
    explicit CPowerRecord(int32_t kind)
    {
        values[0] = int32_t(ClassId::Building);
        // These entries would read as 0 if left out of the map, and 0 is a different answer from
        // -1.
        for (int i : {9, 11, 13, 15, BuildingValue::LevelType, BuildingValue::CopulaTemplate,
                      BuildingValue::ConversionCopula, BuildingValue::CarriedTemplate, BuildingValue::TunnelTexture,
                      BuildingValue::SlotEffect, BuildingValue::ExtensionTemplate, BuildingValue::MissileTemplate})
            values[i] = -1;
        // Equipment entries lie two apart, so this sets Equipment0 and the entries 2, 4 and 6
        // after it.
        for (int slot = 0; slot < 4; ++slot)
            values[BuildingValue::Equipment0 + 2 * slot] = -1;
        values[BuildingValue::BuildingFlags] = 0x10;
        values[BuildingValue::Kind] = kind;
        values[BuildingValue::ConsumerReach] = 8;
        values[BuildingValue::PlantReach] = 8;
        // The last branch takes every kind other than plant and accumulator, which is how
        // eBuildingNone becomes a consumer that needs 10.
        if (kind == eBuildingPowerPlant)
            values[BuildingValue::PowerOutput] = 100;
        else if (kind == eBuildingAccumulator)
            values[BuildingValue::StorageSize] = 4;
        else
            values[BuildingValue::PowerNeed] = 10;
    }
    const char* GetName() const override { return "Power"; }
    int GetValueCount() const override { return 96; }
    int32_t GetValue(int index) const override
    {
        auto it = values.find(index);
        return it == values.end() ? 0 : it->second;
    }
    const char* GetText(int index) const override { return index == 1 ? "Power" : nullptr; }
    std::map<int, int32_t> values;
};

// One object answers for both the records and the meshes, so the base binds the same pointer under
// two interfaces and must clear both bindings before it goes.
class CPowerTemplates : public CTemplateSource, public CMeshLibrary {
public:
    const CTemplateRecord* GetRecord(int32_t ref) const override
    {
        return ref == kPlant ? &plant : ref == kStore ? &store : ref == kConsumer ? &consumer : nullptr;
    }
    int32_t FindRecordByName(const char*) const override { return kPlant; }
    IObjectMesh* GetMesh(const char*, int) override { return &mesh; }
    CPowerRecord plant{eBuildingPowerPlant};
    CPowerRecord store{eBuildingAccumulator};
    CPowerRecord consumer{eBuildingNone};
    CPowerMesh mesh;
};

// Builds the base in its constructor and takes it down in its destructor. The templates and the
// world service are members bound by address, and the destructor body clears those bindings before
// the members themselves are destroyed.
struct SPowerBase {
    CPowerTemplates templates;
    CWorldObjectService worldService;
    CWorld* world = nullptr;
    CWorldPlayer* owner = nullptr;
    std::vector<CBuilding*> buildings;

    SPowerBase()
    {
        MarkTerrainSetLoaded();
        // The services are bound before the world, player and buildings are created, so that
        // everything made afterwards can find them.
        ProgramContext().Bind<CTemplateSource>(&templates);
        ProgramContext().Bind<CMeshLibrary>(&templates);
        ProgramContext().Bind<CObjectWorld>(&worldService);
        world = new CWorld();
        world->NewLand(128, 128, 0, 0);
        AddWorld(world, 0, 0);
        BindPlayerServices(true);
        owner = CreatePlayerObject(0, 0, 0, 1, 1, 1, nullptr)->GetWorldPlayer(0);
        world->RebuildGrids(CWorld::kRebuildFull | CWorld::kRebuildQuiet, 0);
        // Plants 6 tiles apart (each reaches its neighbours), consumers on the odd tiles between
        // them, accumulators along the north edge.
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 5; ++i)
                Place(kPlant, 20 + 6 * i, 20 + 6 * j);
        // The plants stand on even coordinates from (20, 20) to (44, 38), the accumulators on row
        // 19 and the consumers on odd coordinates from (21, 21) to (49, 39). No two of the 180
        // buildings share a tile, and the reach of 8 spans the plant spacing of 6.
        for (int i = 0; i < 10; ++i)
            Place(kStore, 20 + 3 * i, 19);
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 15; ++i)
                Place(kConsumer, 21 + 2 * i, 21 + 2 * j);
    }
    ~SPowerBase()
    {
        // All buildings leave the stage before the first reference is dropped, so none is released
        // while others are still standing. The player's lists go next, while the player and the
        // world still exist.
        for (CBuilding* b : buildings)
            b->OnStage(0);
        for (CBuilding* b : buildings)
            b->Release();
        owner->ReleaseLists();
        RemoveWorld(nullptr, 1);
        RemovePlayer(nullptr);
        GameRecord() = SGameRecord{};
        ResetWorldServices();
        ProgramContext().Bind<CObjectWorld>(nullptr);
        ProgramContext().Bind<CMeshLibrary>(nullptr);
        ProgramContext().Bind<CTemplateSource>(nullptr);
    }
    // Placement comes last, so the building already has its template, flags and owner when it gets
    // its cell. The vector keeps the reference from new, which the destructor gives back.
    void Place(int32_t ref, int x, int y)
    {
        auto* b = new CBuilding();
        b->InitFromTemplate(ref);
        b->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
        b->SetOwner(owner);
        b->SetCellPosition(x, y, 0, 0, 1);
        buildings.push_back(b);
    }
    // Takes the first entry of the owner's store building list as the root. A null or empty list
    // gives null.
    CBuilding* Root()
    {
        CObjectRefArray* roots = *owner->GetStoreBuildingList();
        return roots != nullptr && roots->GetCount() > 0 ? CBuilding::From((*roots)[0]) : nullptr;
    }
};

void BM_DissolveAndReconnectBase(benchmark::State& state)
{
    SPowerBase base;
    int64_t networks = 0;
    for (auto _ : state) {
        // The root is looked up again in each iteration, since switching it off dissolves its
        // network and another plant may head the list afterwards.
        CBuilding* root = base.Root();
        root->SwitchOff();
        root->SwitchOn();
        CObjectRefArray* roots = *base.owner->GetStoreBuildingList();
        networks += roots != nullptr ? roots->GetCount() : 0;
    }
    // An average over all iterations: if half of them ended with 1 network and half with 2, it
    // shows 1.5.
    state.counters["networks"] = double(networks) / double(state.iterations());
    CBuilding* root = base.Root();
    // Counted once, after the last iteration, and only for the first network in the list. A list
    // that does not exist counts as 0.
    state.counters["members"] = root != nullptr
                                    ? double((root->NetworkProducers() ? root->NetworkProducers()->GetCount() : 0) +
                                             (root->NetworkConsumers() ? root->NetworkConsumers()->GetCount() : 0))
                                    : 0.0;
}
BENCHMARK(BM_DissolveAndReconnectBase)->Unit(benchmark::kMicrosecond);

} // namespace
