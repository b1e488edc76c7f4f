#include "stand_in_services.h"

#include "audio/play/ambient_sounds.h"
#include "core/app/app_services.h"
#include "core/app/briefing_dialog.h"
#include "core/text/screen_print.h"
#include "interface/controller/controller_services.h"
#include "interface/controller/shortcut_keys.h"
#include "interface/cursor/cursor_object_queries.h"
#include "interface/cursor/selection_object_queries.h"
#include "interface/cursor/view_jump_queries.h"
#include "interface/interface_host.h"
#include "interface/session/order_session.h"
#include "objects/active/active_services.h"
#include "objects/designs/unit_design.h"
#include "objects/designs/unit_script_source.h"
#include "objects/lines/object_line_services.h"
#include "objects/parameters/research_record.h"
#include "objects/sight/object_search.h"
#include "objects/sight/sight_world.h"
#include "objects/system/object_creation.h"
#include "objects/system/object_services.h"
#include "players/campaign/campaign_front.h"
#include "players/player_object_services.h"
#include "players/builtins/player_script_host.h"
#include "players/world/building_services.h"
#include "players/world/talk_sounds.h"
#include "render/camera/views.h"
#include "scene/day_cycle.h"
#include "scene/pointer_overlays.h"
#include "script/modules/script_module_files.h"
#include "script/script_services.h"
#include "ui/model_preview.h"
#include "ui/toolkit.h"
#include "units/unit_services.h"
#include "world/game/game_services.h"
#include "world/game/hidden_commands.h"
#include "world/missions/missions.h"
#include "world/path/path_passages.h"
#include "world/world_map.h"
#include "world/world_services.h"

#include <type_traits>
#include <typeinfo>

namespace {

// A service is on its stand-in when it is missing or is an object of the interface itself.
template <class T>
bool Missing(const T* service)
{
    return service == nullptr || typeid(*service) == typeid(T);
}

template <class T>
bool StandIn(const T& service)
{
    static_assert(!std::is_pointer_v<T>, "a pointer is checked with Missing");
    return Missing(&service);
}

struct SServiceCheck {
    const char* name;
    bool onStandIn;
};

} // namespace

std::vector<std::string> ServicesOnStandIn(const SAppServices& app)
{
    const SGameServices& game = GameServices();
    const SWorldServices& world = WorldServices();
    const SServiceCheck checks[] = {
        // The program's shell.
        {"IRendererCore", Missing(app.renderer)},
        {"IScene", Missing(app.scene)},
        {"IInterfaceToolkit", Missing(app.toolkit)},
        {"IGameInterfaceService", Missing(app.gameInterface)},
        {"ISoundEngine", Missing(app.sound)},
        {"INetworkSession", Missing(app.network)},
        {"IPlayerProfiles", Missing(app.profiles)},
        {"IWorldLayer", Missing(app.world)},
        {"ILobbyService", Missing(app.lobby)},
        // The lobby's client: OpenLobby makes it from the multiplayer screen and the lobby
        // screens show it, which are not built yet (the lobby's socket pump runs).
        {"CGameLobbyClient", true},
        // The multiplayer session's notifications: the multiplayer setup screens fill them and
        // host, join and start its games, which are not built yet (the session is bound: orders
        // go through it and its network tick runs every frame).
        {"SSessionCallbacks", true},
        // The game flow.
        {"IGamePacingService", Missing(game.pacing)},
        {"IGameFlowServices", Missing(game.flow)},
        {"IInterfaceServices", Missing(game.interface)},
        {"ISceneServices", Missing(game.scene)},
        {"IScreenServices", Missing(game.screens)},
        {"IStatisticsTable", Missing(game.statisticsTable)},
        {"IPlayerSubsystem", Missing(game.players)},
        {"IObjectModelServices", Missing(game.objects)},
        {"ILoadingScreenServices", Missing(game.loading)},
        {"ICampaignScripts", Missing(game.campaigns)},
        // The front end's screens: the results screen is not built yet.
        {"CResultsScreen", true},
        {"IHiddenCommandTargets", StandIn(HiddenCommandTargets())},
        {"IBriefingDialogOpener", StandIn(BriefingDialogOpener())},
        {"ICampaignProfile", StandIn(CampaignProfile())},
        // The worlds.
        {"IMissionScriptFactory", Missing(world.missionScripts)},
        {"IWeatherFactory", Missing(world.weather)},
        {"ITerrainServices", Missing(world.terrain)},
        {"IWorldMapServices", Missing(world.worldMap)},
        {"IPathSectorServices", Missing(world.pathSectors)},
        {"IProgressServices", Missing(world.progress)},
        {"IPlayerServices", Missing(world.players)},
        {"IEditorServices", Missing(world.editor)},
        {"IMapObjectServices", Missing(world.objects)},
        {"IWorldMapHost", StandIn(WorldMap().Host())},
        {"IPathPassages", StandIn(PathPassages())},
        // The objects, players and units.
        {"CActiveWorld", StandIn(ActiveServices::Get())},
        {"CUnitDesignRules", StandIn(UnitDesignRules::Get())},
        {"CUnitScriptSource", Missing(UnitScriptSource::Get())},
        {"CScriptOptionRows", Missing(ScriptOptionRows::Get())},
        {"CObjectLineServices", StandIn(ObjectLineServices::Get())},
        {"CResearchRules", StandIn(ResearchRules::Get())},
        {"CUnitSearchServices", StandIn(SearchServices::Get())},
        {"CSightWorld", StandIn(SightWorld::Get())},
        {"CCreationServices", StandIn(CreationServices::Get())},
        {"CMeshLibrary", Missing(ObjectServices::MeshLibrary())},
        {"CSoundLibrary", Missing(ObjectServices::SoundLibrary())},
        {"CTemplateSource", Missing(ObjectServices::TemplateSource())},
        {"CObjectWorld", StandIn(ObjectServices::World())},
        {"CPlayerObjectServices", StandIn(PlayerObjectServices::Get())},
        {"CPlayerBuildingServices", StandIn(PlayerBuildingServices::Get())},
        {"ITalkSounds", StandIn(TalkSounds())},
        {"CUnitScriptWorld", StandIn(UnitScriptWorld::Get())},
        {"CUnitPlayerServices", StandIn(UnitPlayerServices::Get())},
        {"ICampaignViews", StandIn(CampaignFront::Views())},
        {"ICampaignScreens", StandIn(CampaignFront::Screens())},
        {"ICampaignSounds", StandIn(CampaignFront::Sounds())},
        {"IPlayerScriptHost", StandIn(PlayerScriptHost())},
        // The sound: the sounds objects ask for, the rain and the wind each update.
        {"IAmbientSoundPass", StandIn(AmbientSounds::Pass())},
        // The scripts.
        {"IScriptModuleFiles", Missing(GetScriptModuleFiles())},
        {"IScriptGameServices", Missing(GetScriptGameServices())},
        {"IScreenTextPrinter", Missing(GetScreenTextPrinter())},
        // Drawing and the interface.
        {"ICameraHost", StandIn(Cameras().Host())},
        {"IDayCycleHost", StandIn(DayCycle().Host())},
        {"IPointerHost", StandIn(PointerHost())},
        {"IToolkitHost", StandIn(Toolkit().Host())},
        {"IToolkitRenderer", StandIn(Toolkit().Renderer())},
        {"IModelPreview", StandIn(ModelPreview())},
        {"IInterfaceHost", StandIn(InterfaceHost())},
        {"IControllerServices", StandIn(ControllerServices())},
        {"IShortcutKeys", StandIn(ShortcutKeys())},
        {"IOrderSession", StandIn(OrderSession())},
        {"ICursorObjectQueries", StandIn(CursorObjectQueries())},
        {"ISelectionObjectQueries", StandIn(SelectionObjectQueries())},
        {"IViewJumpQueries", StandIn(ViewJumpQueries())},
        // The voice client of network games, which the chat line's addressees steer, is not
        // built yet.
        {"CVoiceClient", true},
    };
    std::vector<std::string> names;
    for (const SServiceCheck& check : checks)
        if (check.onStandIn)
            names.emplace_back(check.name);
    return names;
}

std::string StandInServicesLine(const SAppServices& app)
{
    std::string line = "Services on their stand-in defaults:";
    const std::vector<std::string> names = ServicesOnStandIn(app);
    for (size_t i = 0; i < names.size(); ++i)
        line += (i == 0 ? " " : ", ") + names[i];
    if (names.empty())
        line += " none";
    return line;
}
