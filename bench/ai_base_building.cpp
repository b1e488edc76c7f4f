// The computer player's base-building searches on a 256 x 256 world: the breadth-first searches
// on a fully blocked map (the free-rectangle flood, the placement search of an object that fits
// nowhere, and the site flood for a type the player does not place itself, which the search
// refuses before walking the map), the rebuild of its two tile maps for 300 buildings and 50
// plans, and the save and load of 64 computer players in one object stream.

#include "ai/base/ai_placement.h"
#include "ai/ai_player.h"
#include "ai/ai_services.h"
#include "bench/loaded_terrain.h"
#include "buildings/building.h"
#include "core/io/streams/memory_stream.h"
#include "core/io/saved/object_stream.h"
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

#include <cstdlib>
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

// A 3 x 3 surface building (kind 1: the building of slot 0) without power need or equipment.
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
        values[BuildingValue::Kind] = 1;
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

// An object that fits on no tile.
class CNowhere : public CGameObject {
public:
    int SetCellPosition(int, int, int, int, int) override { return 0; }
};

// A 256 x 256 world with one computer player whose slot-0 building is the depot.
struct SBaseWorld {
    CBenchTemplates templates;
    CWorldObjectService worldService;
    CWorld* world = nullptr;
    CWorldPlayer* owner = nullptr;
    CAIPlayer* ai = nullptr;
    CBuilding* sample = nullptr;
    std::vector<CBuilding*> buildings;

    SBaseWorld()
    {
        MarkTerrainSetLoaded();
        ProgramContext().Bind<CTemplateSource>(&templates);
        ProgramContext().Bind<CMeshLibrary>(&templates);
        ProgramContext().Bind<CObjectWorld>(&worldService);
        world = new CWorld();
        world->NewLand(256, 256, 0, 0);
        world->margin = 0;
        AddWorld(world, 0, 0);
        BindPlayerServices(true);
        BindComputerPlayers(true);
        world->levelInfo.slots[0].slotFlags = 1;
        owner = CreatePlayerObject(0, 0, 0, 16, 0, 1, nullptr)->GetWorldPlayer(0);
        owner->GetOwner()->playerType = 2;
        ai = AIPlayerOf(owner);
        world->RebuildGrids(CWorld::kRebuildFull | CWorld::kRebuildQuiet, 0);
        sample = Make();
        ai->templateSamples.Clear();
        ai->templateSamples.Append(SAISample{kDepot, sample}); // the list holds the creation's reference
        ai->buildingSlotTypes[0] = kDepot;
        ai->basePoint = SAIPoint{128, 128, 0};
    }
    ~SBaseWorld()
    {
        for (CBuilding* b : buildings) {
            b->OnStage(0);
            b->Release();
        }
        ai->templateSamples.Clear();
        owner->ReleaseLists();
        RemoveWorld(nullptr, 1);
        RemovePlayer(nullptr);
        BindComputerPlayers(false);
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
    // Every tile blocked: walls, no path regions.
    void BlockEverything()
    {
        SWorldPlanes& p = Planes();
        for (int i = 0; i < kPlaneTiles; ++i)
            p.tileWord[i] = (p.tileWord[i] & ~TileWord::kClassMask) | TileWord::kClassWall;
    }
};

void BM_FloodForFreeRectOnBlockedMap(benchmark::State& state)
{
    SBaseWorld w;
    w.BlockEverything();
    int found = 0;
    for (auto _ : state) {
        int x = 0, y = 0;
        found += w.ai->FloodFindFreeRect(-1, -1, 2, 2, 0, &x, &y);
    }
    state.counters["found"] = found;
    state.SetItemsProcessed(state.iterations() * kPlaneTiles);
}
BENCHMARK(BM_FloodForFreeRectOnBlockedMap)->Unit(benchmark::kMillisecond);

void BM_PlaceInRectNowhere(benchmark::State& state)
{
    SBaseWorld w;
    CNowhere object;
    for (auto _ : state) {
        int x = 0, y = 0;
        benchmark::DoNotOptimize(FindPlaceInRect(w.world, &object, 0, 128, 128, &x, &y));
    }
    state.SetItemsProcessed(state.iterations() * kPlaneTiles);
}
BENCHMARK(BM_PlaceInRectNowhere)->Unit(benchmark::kMillisecond);

// A type the builders put up: the flood is refused before it walks the blocked map.
void BM_SiteFloodForBuilderTypeOnBlockedMap(benchmark::State& state)
{
    SBaseWorld w;
    w.BlockEverything();
    for (auto _ : state) {
        int x = 0, y = 0;
        benchmark::DoNotOptimize(w.ai->FindSiteByFlood(w.sample, 128, 128, 0, &x, &y, 0));
    }
}
BENCHMARK(BM_SiteFloodForBuilderTypeOnBlockedMap);

// Both tile maps rebuilt from 300 standing buildings and 50 plans, as the first notice of a tick
// does.
void BM_RebuildTileMaps(benchmark::State& state)
{
    SBaseWorld w;
    for (int y = 8; y < 248 && w.buildings.size() < 300; y += 12)
        for (int x = 8; x < 248 && w.buildings.size() < 300; x += 16) {
            CBuilding* b = w.Make();
            b->SetCellPosition(x, y, 0, 0, 1);
            w.buildings.push_back(b);
        }
    for (int i = 0; i < 50; ++i)
        w.ai->plannedBuildings.Append(
            SAISite{nullptr, SAIPoint{int16_t(14 + 4 * (i % 25)), int16_t(14 + 100 * (i / 25)), 0}, i & 3, 0, kDepot});
    for (auto _ : state) {
        w.ai->buildingMap.fill(0);
        w.ai->reservedTilesPreparedThisTick = 0;
        w.ai->RebuildReservedTiles();
        w.ai->MarkAllBuildingSurroundings();
        benchmark::DoNotOptimize(w.ai->buildingMap.data());
    }
    int listed = 0;
    CObjectRefArray** list = w.owner->GetBuildingList();
    for (int32_t i = -1; NextLiveObject(list, &i);)
        ++listed;
    state.counters["buildings"] = listed;
}
BENCHMARK(BM_RebuildTileMaps)->Unit(benchmark::kMicrosecond);

// 64 computer players with filled lists, written into one object stream and read back.
void BM_SaveAndLoad64ComputerPlayers(benchmark::State& state)
{
    std::vector<CAIPlayer*> players;
    for (int i = 0; i < 64; ++i) {
        auto* ai = new CAIPlayer;
        for (int k = 0; k < 200; ++k) {
            ai->resourceTiles.Append(SAIIntEntry{k * 3 + i});
            ai->productionRequests.Append(SAIRequest{-1, k % 22});
        }
        ai->rebuildList.Append(SAIRebuild{1, 2, 3, 0});
        SetTileBit(ai->buildingMap.data(), i, i);
        players.push_back(ai);
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        void* block = nullptr;
        int length = 0;
        {
            CObjectStream out(std::make_unique<CMemoryStream>(&block, &length, kStreamWrite));
            for (CAIPlayer* ai : players)
                out.WriteReference(ai);
            out.Detach();
        }
        bytes = length;
        {
            void* readBlock = block;
            int readLength = length;
            CObjectStream in(std::make_unique<CMemoryStream>(&readBlock, &readLength, kStreamRead));
            for (size_t i = 0; i < players.size(); ++i) {
                CRefPersistent* object = nullptr;
                in.ReadReference(&object);
                if (object != nullptr)
                    object->Release();
            }
            in.EndLoad();
        }
        std::free(block);
    }
    state.counters["bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations() * 64);
    for (CAIPlayer* ai : players)
        ai->Release();
}
BENCHMARK(BM_SaveAndLoad64ComputerPlayers)->Unit(benchmark::kMillisecond);

} // namespace
