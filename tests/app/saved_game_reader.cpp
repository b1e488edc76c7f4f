/*
 * Builds a playable world inside the test process, hands its objects to a callback and dismantles
 * everything before returning. ReadSavedGame is a filter over VisitSampleGame, which does the
 * whole job in one pass: mount files, bind services, start the level, load, visit, unbind. Several
 * services are locals whose addresses go into GameServices() and ProgramContext(), so those
 * bindings must not outlive the call. A failed start does not return early; it is kept in a flag,
 * the teardown runs regardless, and only then is the flag turned into a result.
 */
#include "saved_game_reader.h"

#include "ai/ai_services.h"
#include "build_config.h"
#include "buildings/building_services.h"
#include "core/io/files/file_system.h"
#include "editor/editor_terrain.h"
#include "interface/interface_services.h"
#include "interface/interface_state.h"
#include "objects/parameters/parameter_files.h"
#include "objects/system/object_services.h"
#include "objects_special/object_class_services.h"
#include "players/mission/world_mission.h"
#include "players/player_services.h"
#include "players/world/world_player.h"
#include "scene/mesh/mesh_cache.h"
#include "screens/results/statistics_table.h"
#include "script/modules/file_system_module_files.h"
#include "script/modules/script_module_files.h"
#include "script/modules/script_module_map.h"
#include "script/script_runtime.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "world/game/game_services.h"
#include "world/game/game_state.h"
#include "world/missions/mission_manager.h"
#include "world/missions/missions.h"
#include "world/save/saved_game.h"
#include "world/services/object_model_services.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

#include <cstring>

namespace apptest {

::testing::AssertionResult ReadSavedGame(const std::string& outputFolder, const char* save,
                                         const std::function<void(CUnit& unit, int ownerIndex)>& visit)
{
    // Objects that are not units are passed over silently, so success does not mean that visit was
    // called.
    return VisitSampleGame(outputFolder, save, [&](CGameObject& object, int ownerIndex) {
        if (CUnit* unit = dynamic_cast<CUnit*>(&object))
            visit(*unit, ownerIndex);
    });
}

::testing::AssertionResult VisitSampleGame(const std::string& outputFolder, const char* save,
                                           const std::function<void(CGameObject& object, int ownerIndex)>& visit)
{
    // This state is shared by the whole process, so whatever an earlier test left is cleared
    // before anything is bound.
    DeleteAllCellLists();
    std::memset(static_cast<void*>(&Planes()), 0, sizeof(SWorldPlanes));
    FileSystem().Reset();
    FileSystem().MountPattern((std::string(TORVANE_BUILD_DIR) + "/data").c_str(), ">");
    FileSystem().MountPattern(outputFolder.c_str(), ">");
    FileSystem().SetOutputPath(outputFolder.c_str());
    ResetWorldServices();
    ResetGameServices();
    BindEditorServices();
    BindObjectClassServices();
    ProgramContext().Bind<CMeshLibrary>(&SceneMeshLibrary());
    CObjectModelServices objectModel;
    GameServices().objects = &objectModel;
    CInterfaceServices interfaceServices;
    GameServices().interface = &interfaceServices;
    // The program saves its statistics table with the game.
    CStatisticsTableService statisticsTable;
    GameServices().statisticsTable = &statisticsTable;
    InitHashTables();
    CFileSystemModuleFiles moduleFiles;
    ProgramContext().Bind<IScriptModuleFiles>(&moduleFiles);
    CScriptRuntime scripts;
    // The result is only remembered here, because the bindings below and their matching removals
    // run whether or not the scripts started.
    const bool scriptsStarted = scripts.Start(nullptr);
    BindUnitServices(&scripts.Handles());
    BindBuildingServices(true);
    BindPlayerServices(true);
    ProgramContext().Bind<CGuestHandles>(&scripts.Handles());
    BindMissionScripts(true);
    BindComputerPlayers(true);
    InitWorld();
    EnterGameState(eGameFrontEnd);
    const bool levelStarted = scriptsStarted && StartLevelWithLocalPlayer("First", 1) == 1;
    // With a null save the second operand is already true, so LoadGame is skipped and loaded
    // equals levelStarted.
    const bool loaded = levelStarted && (save == nullptr || LoadGame(save, 0) == 1);
    CWorld* world = GetWorldSlot(0);
    if (loaded && world != nullptr)
        ForEachLiveInRect(world->rect, [&](CGameObject& object) {
            const CWorldPlayer* owner = object.GetOwner();
            visit(object, owner != nullptr ? owner->playerIndex : -1);
        });
    // The world goes first, while the services bound above are still in place. Objects given to
    // visit must therefore not be kept after it returns.
    ShutdownWorld();
    BindComputerPlayers(false);
    BindMissionScripts(false);
    ProgramContext().Bind<CGuestHandles>(nullptr);
    BindPlayerServices(false);
    // The load laid out the interface here as well (its compass texture among it): close it
    // before the texture table goes at exit.
    DestroyInterface();
    DeleteAllCellLists();
    ResetWorldServices();
    ResetGameServices();
    BindBuildingServices(false);
    BindUnitServices(nullptr);
    ScriptModuleCache().Free();
    scripts.Stop();
    // moduleFiles is a local, so its binding is removed before it goes out of scope.
    ProgramContext().Bind<IScriptModuleFiles>(nullptr);
    StopParameterDatabase();
    ProgramContext().Bind<CMeshLibrary>(nullptr);
    ReleaseAllMeshes();
    FileSystem().Reset();
    // The flags depend on each other in this order: if the scripts fail, all three are false, and
    // testing them first names the root cause.
    if (!scriptsStarted)
        return ::testing::AssertionFailure() << "the script runtime did not start";
    if (!levelStarted)
        return ::testing::AssertionFailure() << "the level \"First\" did not start";
    // Reached only with a non-null save, so streaming the name is well defined.
    if (!loaded)
        return ::testing::AssertionFailure() << "the saved game " << save << " did not load";
    return ::testing::AssertionSuccess();
}

} // namespace apptest
