// The game step on the sample level as the program plays it: the level with its local player and
// one computer player, bound as the program binds a game (object classes with the weapons', the
// object model, the units' script runtime, the buildings, the mission scripts, the computer
// players), started once and then stepped. Each iteration is one game tick; the first 200 ticks
// after the start are played before timing begins, so that the computer player is at work.
#include "app/torvane/program_active_world.h"
#include "ai/ai_services.h"
#include "build_config.h"
#include "buildings/building_services.h"
#include "core/io/files/file_system.h"
#include "editor/editor_terrain.h"
#include "objects/active/active_services.h"
#include "objects/parameters/parameter_files.h"
#include "objects/system/object_services.h"
#include "players/mission/world_mission.h"
#include "players/player_services.h"
#include "scene/mesh/mesh_cache.h"
#include "script/modules/file_system_module_files.h"
#include "script/modules/script_module_files.h"
#include "script/modules/script_module_map.h"
#include "script/script_runtime.h"
#include "units/unit_services.h"
#include "weapons/weapon_object_services.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/game/game_session.h"
#include "world/game/game_state.h"
#include "world/game/game_step.h"
#include "world/missions/mission_manager.h"
#include "world/missions/missions.h"
#include "world/services/object_model_services.h"
#include "world/services/script_world_services.h"
#include "world/tiles/cell_lists.h"
#include "world/world.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kWarmUpTicks = 200;

struct SSampleGame {
    // A session of its own, freed after the game's services as a test's session is.
    CGameSession session;
    CGameSessionScope current{session};
    CProgramActiveWorld activeWorld;
    CObjectModelServices objectModel;
    CFileSystemModuleFiles moduleFiles;
    CScriptRuntime scripts;
    CScriptWorldServices scriptServices{scripts.Handles()};
    bool ready = false;

    SSampleGame()
    {
        DeleteAllCellLists();
        FileSystem().Reset();
        FileSystem().MountPattern(TORVANE_DEFAULT_DATA_DIR, ">");
        ResetWorldServices();
        ResetGameServices();
        BindEditorServices();
        BindPlayerServices(true);
        ProgramContext().Bind<CActiveWorld>(&activeWorld);
        BindWeaponClassServices();
        ProgramContext().Bind<CMeshLibrary>(&SceneMeshLibrary());
        GameServices().objects = &objectModel;
        InitHashTables();
        ProgramContext().Bind<IScriptModuleFiles>(&moduleFiles);
        if (!scripts.Start(&scriptServices))
            return;
        BindUnitServices(&scripts.Handles());
        BindBuildingServices(true);
        BindMissionScripts(true);
        BindComputerPlayers(true);
        ProgramContext().Bind<CGuestHandles>(&scripts.Handles());
        InitWorld();
        EnterGameState(eGameFrontEnd);
        if (StartLevelWithLocalPlayer("First", 1) != 1)
            return;
        for (int t = 0; t < kWarmUpTicks; ++t)
            GameStep(0);
        ready = true;
    }
    ~SSampleGame()
    {
        ShutdownWorld();
        BindPlayerServices(false);
        DeleteAllCellLists();
        ResetWorldServices();
        ResetGameServices();
        FileSystem().Reset();
        BindBuildingServices(false);
        BindUnitServices(nullptr);
        ScriptModuleCache().Free();
        scripts.Stop();
        ProgramContext().Bind<IScriptModuleFiles>(nullptr);
        StopParameterDatabase();
        ProgramContext().Bind<CMeshLibrary>(nullptr);
        ReleaseAllMeshes();
        ProgramContext().Bind<CGuestHandles>(nullptr);
        BindComputerPlayers(false);
        BindMissionScripts(false);
    }
};

void BM_SampleLevelStep(benchmark::State& state)
{
    SSampleGame game;
    if (!game.ready) {
        state.SkipWithError("the sample level did not start");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(GameStep(0));
    state.counters["tick"] = static_cast<double>(GameRecord().tickCount);
}
BENCHMARK(BM_SampleLevelStep)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace
