/*
 * Connects the free functions of the world layer to the members of this class, among them the
 * object model, the session's world map and the script machine. InitHashTables comes first, then
 * InitWorld, which sets the bindings before the free function uses them. ShutdownWorld takes the
 * map and script bindings back, and the destructor calls it when that has not been done.
 */
#include "world/game/program_world_layer.h"

#include "world/game/hidden_commands.h"

#include "core/console/console.h"
#include "objects/parameters/parameter_database.h"
#include "objects/parameters/parameter_files.h"
#include "script/modules/script_module_files.h"
#include "script/modules/script_module_map.h"
#include "world/tiles/cell_lists.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/game/game_session.h"
#include "world/game/game_state.h"
#include "world/game/game_step.h"
#include "world/missions/mission_manager.h"
#include "world/world_map.h"

CProgramWorldLayer::~CProgramWorldLayer()
{
    if (m_started)
        ShutdownWorld();
}

void CProgramWorldLayer::InitHashTables()
{
    // The free function reaches the object services through this pointer, so it is set first.
    GameServices().objects = &m_objectModel;
    ::InitHashTables();
    RegisterHiddenCommands();
}

void CProgramWorldLayer::InitWorld()
{
    ProgramContext().Bind<IScriptModuleFiles>(&m_moduleFiles);
    GameServices().campaigns = &m_campaigns;
    GameServices().flow = &m_flow;
    m_previousWorldMap = WorldServices().worldMap;
    m_boundWorldMap = &m_session.WorldMap();
    WorldServices().worldMap = m_boundWorldMap;
    ProgramContext().Bind<CGuestHandles>(&m_scripts.Handles());
    // Without a machine no module loads; the game still runs, and says why scripts do not.
    if (!m_scripts.Start(&m_scriptServices))
        Console().PrintF("Cannot start the script processor: scripts will not run\n");
    m_started = true;
    ::InitWorld();
}

std::string CProgramWorldLayer::MissingGameData() const
{
    // Before InitWorld has run, an empty database is no sign of a missing file, so nothing is
    // reported.
    if (m_started && ParameterDatabase().GetLoadedKeys().empty())
        return "The parameter file Parameters\\Torvane.par is missing or damaged.";
    return {};
}

void CProgramWorldLayer::ResetGameRecord() { ::ResetGameRecord(); }

void CProgramWorldLayer::ShutdownWorld()
{
    ::ShutdownWorld();
    DeleteAllCellLists();
    StopParameterDatabase();
    ScriptModuleCache().Free();
    m_scripts.Stop();
    ProgramContext().Bind<CGuestHandles>(nullptr);
    ProgramContext().Bind<IScriptModuleFiles>(nullptr);
    // Put back only when the slot still holds this layer's map; one installed by other code since
    // then stays.
    if (WorldServices().worldMap == m_boundWorldMap)
        WorldServices().worldMap = m_previousWorldMap;
    m_boundWorldMap = nullptr;
    // Keeps the destructor from shutting down a second time.
    m_started = false;
}

void CProgramWorldLayer::GameStep() { ::GameStep(0); }

int CProgramWorldLayer::TakeControl(int playerIndex) { return ConsoleTakeControl(playerIndex); }
