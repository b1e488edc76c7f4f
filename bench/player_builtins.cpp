// Player built-ins over many units: a script's full GetUnit(i) loop over a world player with
// 1000 units (the calls read the alive-unit view that the first one builds; with /1 one unit dies
// or comes back before every loop, so that each loop also pays for building the view again, as
// the loop of a script does when units died since its last one), and RestoreUnitsAt making 100 saved
// units again around a point whose surroundings are already crowded with another player's units,
// so that each new unit searches outward for a free tile.

#include "bench/loaded_terrain.h"
#include "build_config.h"
#include "core/io/files/file_system.h"
#include "objects/designs/unit_script_source.h"
#include "platform/x86/guest_machine.h"
#include "script/builtins/builtin_dispatch.h"
#include "script/modules/file_system_module_files.h"
#include "script/modules/script_module_files.h"
#include "script/modules/script_module_map.h"
#include "script/modules/unit_script_modules.h"
#include "script/script_machine.h"
#include "bench/unit_templates.h"
#include "objects/active/active.h"
#include "platform/x86/guest_handles.h"
#include "players/builtins/saved_units.h"
#include "players/player.h"
#include "players/player_services.h"
#include "players/world/world_player.h"
#include "script/builtins/native_table.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "world/game/game_record.h"
#include "world/game/world_slots.h"
#include "world/missions/mission_manager.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"
#include "world/services/object_world_service.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace benchunits;

constexpr int kGetUnit = 1217;

class CBenchUnit : public CActive {
public:
    uint32_t GetClassId() const override { return ClassId::Unit; }
};

// A 128 x 128 world with two players, the player built-ins bound and a handle table.
struct SPlayersSetUp {
    CGuestHandles handles;
    CBenchTemplates templates;
    CWorldObjectService objects;
    CWorld* world = nullptr;
    CWorldPlayer* first = nullptr;
    CWorldPlayer* second = nullptr;

    SPlayersSetUp()
    {
        std::memset(static_cast<void*>(&Planes()), 0, sizeof(SWorldPlanes));
        MarkTerrainSetLoaded();
        ProgramContext().Bind<CTemplateSource>(&templates);
        ProgramContext().Bind<CMeshLibrary>(&templates);
        ProgramContext().Bind<CObjectWorld>(&objects);
        world = new CWorld();
        world->NewLand(128, 128, 0, 0);
        AddWorld(world, 0, 0);
        // Open flat land inside the margin.
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const bool margin = x < world->margin || y < world->margin || x >= 128 - world->margin ||
                                    y >= 128 - world->margin;
                Planes().tileWord[TileIndex(x, y)] =
                    margin ? TileWord::kMargin : TileWord::kClassFree | TileWord::kJoins;
                Planes().groundHeight[TileIndex(x, y)] = kFlatGround;
            }
        SetCurrentWorld(world);
        BindPlayerServices(true);
        BindUnitServices(&handles);
        ProgramContext().Bind<CGuestHandles>(&handles);
        first = CreatePlayerObject(0, 0, 0, 1, 1, 1, nullptr)->GetWorldPlayer(0);
        second = CreatePlayerObject(1, 1, 0, 1, 0, 1, nullptr)->GetWorldPlayer(0);
    }
    ~SPlayersSetUp()
    {
        ProgramContext().Bind<CGuestHandles>(nullptr);
        BindUnitServices(nullptr);
        RemoveWorld(nullptr, 1);
        RemovePlayer(nullptr);
        BindPlayerServices(false);
        GameRecord() = SGameRecord{};
        DeleteAllCellLists();
        ResetWorldServices();
        ProgramContext().Bind<CObjectWorld>(nullptr);
        ProgramContext().Bind<CMeshLibrary>(nullptr);
        ProgramContext().Bind<CTemplateSource>(nullptr);
    }
    // A rover of the world player standing on the tile; false when the tile takes none.
    bool PlaceRover(CWorldPlayer* owner, int x, int y)
    {
        auto* unit = new CUnit;
        unit->InitFromTemplate(kRover);
        unit->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
        unit->SetOwner(owner);
        unit->SetCellPosition(x, y, 0, 0, 1);
        const bool placed = unit->HasFlags(ObjectFlag::Placed);
        unit->Release();
        return placed;
    }
};

void BM_GetUnitLoopOver1000Units(benchmark::State& state)
{
    constexpr int kUnits = 1000;
    SPlayersSetUp game;
    std::vector<CBenchUnit*> units;
    for (int i = 0; i < kUnits; ++i) {
        auto* unit = new CBenchUnit();
        unit->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive | ObjectFlag::Placed);
        unit->SetOwner(game.first);
        game.first->AddUnit(unit, 0, nullptr);
        units.push_back(unit);
    }
    const uint32_t receiver = game.handles.HandleOf(static_cast<CRefPersistent*>(game.first));
    const bool deaths = state.range(0) != 0;
    int loop = 0;
    for (auto _ : state) {
        if (deaths) {
            CBenchUnit* changing = units[size_t(loop++ * 37) % units.size()];
            if (changing->HasFlags(ObjectFlag::Alive))
                changing->ClearFlagBits(ObjectFlag::Alive);
            else
                changing->SetFlagBits(ObjectFlag::Alive);
        }
        uint32_t last = 0;
        for (int i = 0; i < kUnits; ++i) {
            const uint32_t words[] = {receiver, uint32_t(i)};
            SBuiltinCall call;
            call.index = kGetUnit;
            call.words = words;
            last = CallBuiltin(call);
        }
        benchmark::DoNotOptimize(last);
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
    game.first->ReleaseLists();
    for (CBenchUnit* unit : units) {
        unit->ClearFlagBits(ObjectFlag::Alive);
        unit->Release();
    }
}
BENCHMARK(BM_GetUnitLoopOver1000Units)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The sample data's unit scripts in the emulated processor: units made from designs run them.
struct SUnitScripts {
    CGuestMachine machine;
    CFileSystemModuleFiles files;
    bool ready = false;
    SUnitScripts()
    {
        if (!machine.IsValid() || !BindBuiltinsToMachine(machine))
            return;
        SetScriptMachine(&machine);
        ProgramContext().Bind<IScriptModuleFiles>(&files);
        FileSystem().Reset();
        FileSystem().MountPattern(TORVANE_DEFAULT_DATA_DIR, ">");
        ProgramContext().Bind<CUnitScriptSource>(&ScriptUnitModules());
        ready = true;
    }
    ~SUnitScripts()
    {
        ProgramContext().Bind<CUnitScriptSource>(nullptr);
        ScriptModuleCache().Free();
        FileSystem().Reset();
        ProgramContext().Bind<IScriptModuleFiles>(nullptr);
        SetScriptMachine(nullptr);
    }
};

void BM_RestoreUnitsAtCrowdedPoint(benchmark::State& state)
{
    constexpr int kSaved = 100;
    constexpr int kCentre = 64;
    SUnitScripts scripts;
    if (!scripts.ready) {
        state.SkipWithError("no script machine");
        return;
    }
    SPlayersSetUp game;
    // The second player's rovers fill the 21 x 21 tiles around the point.
    int crowd = 0;
    for (int y = kCentre - 10; y <= kCentre + 10; ++y)
        for (int x = kCentre - 10; x <= kCentre + 10; ++x)
            crowd += game.PlaceRover(game.second, x, y) ? 1 : 0;
    // A buffer of 100 rovers of the first player, saved from the map's far corner.
    for (int i = 0; i < kSaved; ++i)
        game.PlaceRover(game.first, 20 + i % 10, 20 + i / 10);
    SaveUnits(*game.first, 1, kAllUnitKinds, -1, 0, 0, 0);
    CWorldPlayer::RemovePlayerObjects(0, 1);
    int32_t restored = 0;
    for (auto _ : state) {
        // The rovers' kind words have movement and role bits only: the mask asks for those groups.
        restored = RestoreUnitsAt(*game.first, 1, 0xFF, kCentre, kCentre, 0);
        state.PauseTiming();
        CWorldPlayer::RemovePlayerObjects(0, 1);
        state.ResumeTiming();
    }
    state.counters["crowd"] = crowd;
    state.counters["restored"] = restored;
    if (restored != kSaved)
        state.SkipWithError(("the saved units were not all made again: " + std::to_string(restored)).c_str());
    state.SetItemsProcessed(state.iterations() * kSaved);
}
BENCHMARK(BM_RestoreUnitsAtCrowdedPoint)->Unit(benchmark::kMillisecond);

} // namespace
