// Buildings on the ground: the placement test of one tile and the grades of a 64 x 64 area in all
// four headings for a 3 x 3 building on rolling ground among other buildings; and 1,000 buildings
// placed the way a level loads them (the world suspended while the object lines are read, one
// rebuild at the end, as CWorld::LoadMissionBody does) against the same buildings placed into a
// live world. The counters give the terrain-change reports that reached the classification.

#include "bench/loaded_terrain.h"
#include "buildings/building.h"
#include "objects/system/object_services.h"
#include "players/player.h"
#include "players/player_services.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/game/world_slots.h"
#include "world/services/object_world_service.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_services.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kDepot = 0x10000;

class CBenchMesh : public IObjectMesh {
public:
    void AddRef() override {}
    void Release() override {}
    int GetFrameCount() const override { return 1; }
    int GetHeight() const override { return 96; }
    bool GetSlotPositionAt(int, int, SMapOffset*) const override { return false; }
    uint32_t GetFootprintWord(int) const override { return 0x5000EEE0; } // 3 x 3 on its middle tile
    int GetTileHeight(int index) const override { return 64 + 4 * index; }
};

// A 3 x 3 surface building without power need, equipment or links.
class CBenchRecord : public CTemplateRecord {
public:
    CBenchRecord()
    {
        values[0] = int32_t(ClassId::Building);
        for (int i : {9, 11, 13, 15, BuildingValue::LevelType, BuildingValue::CopulaTemplate,
                      BuildingValue::ConversionCopula, BuildingValue::CarriedTemplate, BuildingValue::TunnelTexture,
                      BuildingValue::SlotEffect, BuildingValue::ExtensionTemplate, BuildingValue::MissileTemplate})
            values[i] = -1;
        for (int slot = 0; slot < 4; ++slot)
            values[BuildingValue::Equipment0 + 2 * slot] = -1;
        values[BuildingValue::BuildingFlags] = 0x10;
    }
    const char* GetName() const override { return "Depot"; }
    int GetValueCount() const override { return 96; }
    int32_t GetValue(int index) const override
    {
        auto it = values.find(index);
        return it == values.end() ? 0 : it->second;
    }
    const char* GetText(int index) const override { return index == 1 ? "Depot" : nullptr; }
    std::map<int, int32_t> values;
};

class CBenchTemplates : public CTemplateSource, public CMeshLibrary {
public:
    const CTemplateRecord* GetRecord(int32_t ref) const override { return ref == kDepot ? &record : nullptr; }
    int32_t FindRecordByName(const char*) const override { return kDepot; }
    IObjectMesh* GetMesh(const char*, int) override { return &mesh; }
    CBenchRecord record;
    CBenchMesh mesh;
};

// Counts the terrain changes that reach the classification and the terrain drawing.
class CCountingEditor : public IEditorServices {
public:
    int ClassifyTerrainRect(CWorld&, const STileRect&, int) override
    {
        ++classified;
        return 0;
    }
    int64_t classified = 0;
};

// A 256 x 256 world of rolling ground with a computer player.
struct SBuildingWorld {
    CBenchTemplates templates;
    CWorldObjectService worldService;
    CCountingEditor editor;
    CWorld* world = nullptr;
    CWorldPlayer* owner = nullptr;
    std::vector<CBuilding*> buildings;

    SBuildingWorld()
    {
        MarkTerrainSetLoaded();
        ProgramContext().Bind<CTemplateSource>(&templates);
        ProgramContext().Bind<CMeshLibrary>(&templates);
        ProgramContext().Bind<CObjectWorld>(&worldService);
        WorldServices().editor = &editor;
        world = new CWorld();
        world->NewLand(256, 256, 0, 0);
        AddWorld(world, 0, 0);
        BindPlayerServices(true);
        owner = CreatePlayerObject(0, 0, 0, 1, 1, 1, nullptr)->GetWorldPlayer(0);
        owner->GetOwner()->playerType = 2;
        SWorldPlanes& p = Planes();
        world->RebuildGrids(CWorld::kRebuildFull | CWorld::kRebuildQuiet, 0);
        for (int y = 0; y < kPlaneSize; ++y)
            for (int x = 0; x < kPlaneSize; ++x)
                p.groundHeight[TileIndex(x, y)] = uint16_t(2048 + (x * 37 + y * 11) % 41 + (x / 32) * 20);
    }
    ~SBuildingWorld()
    {
        for (CBuilding* b : buildings) {
            b->OnStage(0);
            b->Release();
        }
        owner->ReleaseLists();
        RemoveWorld(nullptr, 1);
        RemovePlayer(nullptr);
        GameRecord() = SGameRecord{};
        ResetWorldServices();
        ProgramContext().Bind<CObjectWorld>(nullptr);
        ProgramContext().Bind<CMeshLibrary>(nullptr);
        ProgramContext().Bind<CTemplateSource>(nullptr);
    }
    CBuilding* Make()
    {
        auto* b = new CBuilding();
        b->InitFromTemplate(kDepot);
        b->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
        b->SetOwner(owner);
        return b;
    }
    void Place(int x, int y)
    {
        CBuilding* b = Make();
        b->SetCellPosition(x, y, 0, 0, 1);
        buildings.push_back(b);
    }
};

// Buildings every 7 tiles across the area the placement tests walk.
void Scatter(SBuildingWorld& w)
{
    for (int y = 20; y < 100; y += 7)
        for (int x = 20; x < 100; x += 7)
            w.Place(x, y);
}

void BM_CheckPlacementTile(benchmark::State& state)
{
    SBuildingWorld w;
    Scatter(w);
    CBuilding* asking = w.Make();
    int i = 0;
    int64_t placeable = 0;
    for (auto _ : state) {
        const SMapPosition tile{uint16_t(24 + i % 64), uint16_t(24 + (i / 64) % 64), 0};
        placeable += asking->CanPlaceAt(tile, i & 3, 0) != 0;
        ++i;
    }
    state.counters["placeable"] = double(placeable) / double(state.iterations());
    asking->Release();
}
BENCHMARK(BM_CheckPlacementTile);

void BM_GradeArea64(benchmark::State& state)
{
    SBuildingWorld w;
    Scatter(w);
    CBuilding* asking = w.Make();
    for (auto _ : state) {
        int64_t sum = 0;
        for (int quarter = 0; quarter < 4; ++quarter)
            for (int y = 24; y < 88; ++y)
                for (int x = 24; x < 88; ++x)
                    sum += asking->CanPlaceAt(SMapPosition{uint16_t(x), uint16_t(y), 0}, quarter, 0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 64 * 64 * 4);
    asking->Release();
}
BENCHMARK(BM_GradeArea64)->Unit(benchmark::kMillisecond);

// Argument 1: as a level loads (suspended, one rebuild at the end); 0: into a live world.
void BM_PlaceThousandBuildings(benchmark::State& state)
{
    const bool asLoaded = state.range(0) != 0;
    int64_t reports = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<SBuildingWorld>();
        w->world->RebuildGrids(
            CWorld::kRebuildFull | CWorld::kRebuildQuiet | (asLoaded ? CWorld::kRebuildStaySuspended : 0u), 0);
        w->editor.classified = 0;
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i)
            w->Place(20 + (i % 40) * 5, 20 + (i / 40) * 5);
        if (asLoaded)
            w->world->RebuildAfterMission();
        state.PauseTiming();
        reports += w->editor.classified;
        w.reset();
        state.ResumeTiming();
    }
    state.counters["classifications"] = double(reports) / double(state.iterations());
}
BENCHMARK(BM_PlaceThousandBuildings)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
