// The game program: start-up, the frame loop until "Quit" (or Ctrl+C, or SIGTERM), shutdown.
//
// The subsystems that exist are wired in here; the others are represented by the services'
// default bodies (core/app/app_services.h), so that the program runs with what there is.
#include "ai/ai_services.h"
#include "audio/music/music_control.h"
#include "audio/sound_system.h"
#include "build_config.h"
#include "buildings/building_services.h"
#include "sample_skirmish.h"
#include "screens/game_settings/game_settings_screen.h"
#include "screens/screen_services.h"
#include "core/console/console.h"
#include "core/io/files/file_system.h"
#include "interface/briefing_dialog.h"
#include "interface/campaign_sounds.h"
#include "interface/campaign_screens.h"
#include "interface/campaign_views.h"
#include "interface/end_of_game_message.h"
#include "interface/controller/options/shortcut_keys.h"
#include "interface/profile_host.h"
#include "interface/controller/game_interface.h"
#include "interface/controller/music_playlist.h"
#include "interface/ambient_sound_pass.h"
#include "interface/interface_services.h"
#include "interface/front_end/front_end_screens.h"
#include "interface/loading_screen.h"
#include "interface/cursor/scripted_pointer.h"
#include "interface/cursor/game_object_queries.h"
#include "core/app/game_app.h"
#include "core/app/program_context.h"
#include "editor/editor_terrain.h"
#include "editor/level_editor.h"
#include "interface/layout/interface_mode.h"
#include "interface/layout/world_map_host.h"
#include "interface/panels/panel_console_variables.h"
#include "interface/player_script_host.h"
#include "interface/session/net_session_link.h"
#include "lobby/lobby_service.h"
#include "lobby_play_status.h"
#include "lobby_textures.h"
#include "net/net_session.h"
#include "net/network_service.h"
#include "objects/active/active_services.h"
#include "objects/system/parameter_sound_library.h"
#include "objects_special/object_class_services.h"
#include "players/builtins/player_script_host.h"
#include "players/mission/world_mission.h"
#include "players/player_services.h"
#include "players/world/game_state_hash.h"
#include "players/profiles/profile_services.h"
#include "platform/cpu/cpu_info.h"
#include "platform/net/enet_transport.h"
#include "platform/net/voice_audio.h"
#include "screens/multiplayer/multiplayer_screens.h"
#include "platform/process/process.h"
#include "platform/process/quit_signals.h"
#include "platform/settings/settings.h"
#include "platform/window/main_window.h"
#include "players/world/engine_talk_sounds.h"
#include "players/world/hidden_command_targets.h"
#include "render/glide/glide_renderer.h"
#include "render/opengl/opengl_renderer.h"
#include "render/graphics_settings.h"
#include "render/camera/camera_world_host.h"
#include "render/renderer_core_service.h"
#include "render/screen_text.h"
#include "render/camera/views.h"
#include "scene/scene_graphics.h"
#include "scene/scene_service.h"
#include "scene/terrain/terrain_scene.h"
#include "screens/designer/design_scripts.h"
#include "screens/designer/unit_designer_screen.h"
#include "screens/options/key_bindings.h"
#include "screens/options/option_command.h"
#include "screens/options/options_store.h"
#include "screens/results/results_screen.h"
#include "screens/results/statistics_table.h"
#include "ui/toolkit_service.h"
#include "interface/controller/orders/platoon_order.h"
#include "units/platoon/platoon_services.h"
#include "units/unit_services.h"
#include "program_active_world.h"
#include "weapons/weapon_object_services.h"
#include "weapons/weapon_services.h"
#include "world/game/game_services.h"
#include "world/game/game_session.h"
#include "world/game/program_world_layer.h"
#include "weapons/projectiles/projectile_services.h"
#include "units/aircraft/air_strike_objects.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace {

// The world layer, with the editor's terrain passes, which classify every terrain change, and the
// players, units, buildings and object classes that the world reaches through its services.
class CGameWorldLayer final : public CProgramWorldLayer {
public:
    using CProgramWorldLayer::CProgramWorldLayer;
    void InitWorld() override
    {
        BindEditorServices();
        BindPlayerServices(true);
        // Every world's mission object, with the mission's script.
        BindMissionScripts(true);
        // The weapons' and the meshes' answers on top of the players'.
        ProgramContext().Bind<CActiveWorld>(&m_activeWorld);
        BindWeaponClassServices();
        BindProjectileServices();
        BindAirStrikeObjects();
        BindUnitServices(&Scripts().Handles());
        BindBuildingServices(true);
        // Every world player's computer player and the built-ins that tune it.
        BindComputerPlayers(true);
        CProgramWorldLayer::InitWorld();
    }
    void ShutdownWorld() override
    {
        // A game settings screen left without its end (the program quit, or a game was loaded,
        // while it showed) still holds its game type's script, which goes with the scripts.
        GameSettingsScreen().ReleaseGameType();
        CProgramWorldLayer::ShutdownWorld();
        BindComputerPlayers(false);
        BindBuildingServices(false);
        BindUnitServices(nullptr);
        BindWeaponServices(false); // the players' own service again
        BindMissionScripts(false);
        BindPlayerServices(false);
    }

private:
    CProgramActiveWorld m_activeWorld;
};

// The controller's services of the program: the bar's texts and the screens above the interface.
class CProgramControllerServices final : public CScreenControllerServices {
public:
    IScreenDialog* CreateResultsScreen() override { return ::CreateResultsScreen(true); }
};

// The log of the screen text (script errors among it): each printed text as a line of the
// standard error, without the line feeds around it.
void LogScreenText(std::string_view text)
{
    const size_t first = text.find_first_not_of('\n');
    if (first == std::string_view::npos)
        return;
    text = text.substr(first, text.find_last_not_of('\n') - first + 1);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

std::string JoinArguments(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    // The program's context: the services below are bound into it (core/app/program_context.h),
    // and it stays current until main returns.
    CProgramContext context;
    CProgramContextScope currentContext(context);
    // The program's one game session, current until main returns (world/game/game_session.h).
    CGameSession session;
    CGameSessionScope currentSession(session);
    // Script errors and the renderer's notices go to the screen text and the log.
    CScreenTextPrinter screenText(&LogScreenText);
    context.Bind<IScreenTextPrinter>(&screenText);
    CRendererCoreService renderer;
    CSceneService scene;
    // The program's toolkit draws through the renderer and uses the window's clipboard.
    CInterfaceToolkitService toolkit(Toolkit());
    CProgramInterface gameInterface(session, &toolkit);
    // The sound engine on the system's output (SDL), its samples and music; current while main runs.
    CSoundSystem sound;
    // The game objects' and the races' sound sets, from the sound-pack records of the parameters.
    CParameterSoundLibrary soundLibrary(sound.SoundSets());
    context.Bind<CSoundLibrary>(&soundLibrary);
    // The talk messages play from the races' talk sets; each sound update plays the sounds the
    // objects around the camera ask for, the rain and the wind; the front end's and the results
    // screen's music come from the races' music packs.
    CEngineTalkSounds talkSounds(sound.Engine());
    context.Bind<ITalkSounds>(&talkSounds);
    CWorldAmbientSoundPass ambientSounds;
    context.Bind<IAmbientSoundPass>(&ambientSounds);
    CRaceMusicPacks musicPacks;
    context.Bind<IMusicPacks>(&musicPacks);
    // The multiplayer session over ENet; the interface's order path and the session's link to the
    // game are one object, which also gets the game thread's clock once the pacing exists.
    CNetSessionLink netLink;
    CNetSession netSession([] { return CreateEnetTransport(); }, netLink);
    netLink.Bind(&netSession);
    // Its voice chat speaks through the system's default capture and playback devices.
    std::unique_ptr<IVoiceAudio> voiceAudio = CreateSdlVoiceAudio();
    netSession.SetVoiceAudio(voiceAudio.get());
    CNetworkSessionService network(netSession);
    // "-player NAME" chooses (or creates) a profile in the output folder's "Players".
    CPlayerProfilesService profiles;
    CGameWorldLayer world(session);
    // The online lobby: the main loop pumps its sockets; its banners are the renderer's textures.
    CLobbyService lobby;
    CRendererLobbyTextures lobbyTextures;
    lobby.SetTextures(&lobbyTextures);
    SAppServices services;
    services.renderer = &renderer;
    services.scene = &scene;
    services.toolkit = &toolkit;
    services.gameInterface = &gameInterface;
    services.sound = &sound;
    services.network = &network;
    services.profiles = &profiles;
    services.world = &world;
    services.lobby = &lobby;
    gameInterface.ReportStandInsOf(&services, &world.Scripts());

    // Ctrl+C and SIGTERM end the game through its own quit, so that its settings are saved.
    InstallQuitSignals();
    SAppEnvironment environment;
    environment.userSettingsPath = DefaultUserSettingsPath();
    environment.machineSettingsPath = MachineSettingsPath(TORVANE_DEFAULT_DATA_DIR);
    environment.programPath = ProgramPath();
    environment.processorHasMMX = CpuInfo().hasMMX;
    environment.quitRequested = [] { return QuitSignal() != 0; };

    // The cameras look at the worlds of the program's session; their console entries join the
    // console.
    CWorldCameraHost cameraHost(session);
    Cameras().SetHost(&cameraHost);
    RegisterCameraCommands();
    RegisterCameraVariables();
    // The scene draws the worlds the game flow starts, the interface gives them their viewports
    // and the local player's controller. The program starts at the front end; its screens above
    // the interface (the game settings, save and load, the campaign choice, the credits) and the
    // game flow's loading dialog, results and video screens are bound here. A skirmish started
    // from the game settings screen looks over the local player's start.
    BindSceneServices();
    CInterfaceServices interfaceServices;
    GameServices().interface = &interfaceServices;
    // The mission's statistics table, which the results screen shows and saved games keep.
    CStatisticsTableService statisticsTable;
    GameServices().statisticsTable = &statisticsTable;
    CProgramFrontEndScreens frontEndScreens;
    context.Bind<IFrontEndScreens>(&frontEndScreens);
    // The multiplayer screens set games up over the session.
    CMultiplayerScreens multiplayerScreens(netSession);
    multiplayerScreens.SetSoundEngine(&sound.Engine());
    context.Bind<CMultiplayerScreens>(&multiplayerScreens);
    // The online lobby's screens, entered from the provider screen; its games are set up on the
    // multiplayer screens.
    CLobbyScreens lobbyScreens(lobby, &multiplayerScreens);
    context.Bind<CLobbyScreens>(&lobbyScreens);
    CSkirmishStart skirmishStart;
    context.Bind<IGameSettingsStart>(&skirmishStart);
    CScreenServices screenServices;
    GameServices().screens = &screenServices;
    CLoadingScreenServices loadingScreen;
    GameServices().loading = &loadingScreen;
    // The campaign scripts' cameras, views and interface flags, and their music and sounds.
    CInterfaceCampaignViews campaignViews;
    context.Bind<ICampaignViews>(&campaignViews);
    CEngineCampaignSounds campaignSounds(sound.Engine());
    context.Bind<ICampaignSounds>(&campaignSounds);
    // Their tab, leaving the game and messages; the player scripts' camera, messages and the
    // victory or defeat, which shows on the screen and ends the game when the player has read it.
    CInterfaceCampaignScreens campaignScreens;
    context.Bind<ICampaignScreens>(&campaignScreens);
    CLobbyPlayerScriptHost playerScriptHost;
    context.Bind<IPlayerScriptHost>(&playerScriptHost);
    // The hidden console commands act on the players' areas around the pointer and on platoons.
    CPlatoonHiddenCommandTargets hiddenCommandTargets;
    context.Bind<IHiddenCommandTargets>(&hiddenCommandTargets);
    // The cursor, the selection and the view jumps read buildings and carrier units.
    CGameObjectQueries objectQueries;
    objectQueries.BindIn(context);
    // The mission's briefings and goals open in their dialog.
    CBriefingDialogOpener briefingOpener;
    context.Bind<IBriefingDialogOpener>(&briefingOpener);
    // The controller writes the money, energy, land name, clock and wind into the bar's and the
    // console strip's labels, opens the save and load dialog over the game and makes the results
    // screen that follows a mission's end.
    CProgramControllerServices controllerServices;
    context.Bind<IControllerServices>(&controllerServices);
    // The player's options: the profile's options block gathered, applied and reset by the options
    // store, and the key bindings read by the interface's shortcuts and tooltips.
    CProfileOptionsService profileOptions;
    context.Bind<IProfileOptions>(&profileOptions);
    CShortcutKeysService shortcutKeys;
    context.Bind<IShortcutKeys>(&shortcutKeys);
    // The designer's toggles make the designer screen.
    CUnitDesignerScreenFactory designerFactory;
    context.Bind<IUnitDesignerFactory>(&designerFactory);
    // Its script box offers the compiled unit scripts that suit the chassis.
    CUnitScriptCatalogue designScripts;
    context.Bind<IDesignScripts>(&designScripts);
    // The world-map picture reaches the mini-map, the renderer's textures and the cameras.
    session.WorldMap().SetHost(&WorldMapHost());
    // The players' scripts announce in the toolkit's message box.
    CNoticePlayerMessageBox playerMessageBox;
    context.Bind<IPlayerMessageBox>(&playerMessageBox);
    RegisterSceneVariables();

    std::unique_ptr<IWindowSystem> window = CreateSdlWindowSystem();
    RegisterRendererConsoleEntries();
    RegisterGlideVariables(Console());
    RegisterOpenGLCommands(Console());
    RegisterInterfaceConsoleVariables();
    RegisterControllerConsoleFlags(Console());
    RegisterAnimButtonVariables(Console());
    RegisterInterfacePanelVariables(Console());
    RegisterFormPlatoonCommand(Console());
    RegisterStateHashCommand();
    RegisterEditorConsoleEntries(Console());
    RegisterScriptedPointerCommand();
    RegisterSceneGraphicsVariables();
    RegisterSoundVariables(Console(), sound.Engine());
    RegisterMusicCommand(Console());
    RegisterSetOptionCommand(Console());
    RegisterWavePackCommand(Console());
    CGameApp game(*window, services, environment);
    // The game flow reaches the paced loops through its services; every way out of Run leaves
    // them reset, so nothing points into this frame afterwards.
    CGamePacingService pacing(game.Pacing());
    GameServices().pacing = &pacing;
    netLink.SetPacing(&game.Pacing());
    context.Bind<IOrderSession>(&netLink);
    const int result = game.Run(JoinArguments(argc, argv).c_str());
    netSession.CloseSession();
    // Every service bound in the context goes back to its default before the services go.
    context.UnbindAll();
    netLink.SetPacing(nullptr);
    session.WorldMap().SetHost(nullptr);
    Cameras().SetHost(nullptr);
    // Saves still going to the disk are finished and registered before the program ends.
    FileSystem().SettleWrites();
    return result;
}
