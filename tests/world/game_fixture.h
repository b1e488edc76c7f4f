/*
 * Gives each game-flow test a clean game record whose services lead to fakes held by the test
 * object. SetUp enters their addresses in the global service tables; from then on the real game
 * code runs and its calls land in the fakes, which write text into the one log they share by
 * reference. Tests steer the code through the fakes' public fields, such as the game rate or the
 * current view, and read the log afterwards. TearDown first removes worlds, players and the
 * interface while the fakes can still be called, and only then resets the services.
 */
#pragma once
// Set-up of the game-flow tests: the world fixture plus recording fakes for every service of the
// game record (pacing, mission manager, interface and views, scene, screens, players, object
// model, loading dialog). The fakes write what they are told into one call log, so that tests
// can check the order in which the game flow announces its changes.

#include "players/player.h"
#include "players/player_services.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/game/game_state.h"
#include "world/game/game_step.h"
#include "world/missions/loading_progress.h"
#include "world/missions/results_data.h"
#include "world/game/world_slots.h"
#include "tests/world/world_fixture.h"

#include <string>
#include <vector>

namespace worldtest {

using CallLog = std::vector<std::string>;

class CLoggingPacing : public IGamePacingService {
public:
    explicit CLoggingPacing(CallLog& log) : m_log(log) {}
    uint32_t GameRate() override { return gameRate; }
    uint32_t GraphRate() override { return 30; }
    // The new rate is only logged. What GameRate returns stays under the control of the test
    // through gameRate.
    void SetGameRate(uint32_t rate) override { m_log.push_back("game rate " + std::to_string(rate)); }
    void SetGraphRates(uint32_t rate, uint32_t minimum) override
    {
        m_log.push_back("graph rates " + std::to_string(rate) + "/" + std::to_string(minimum));
        // Kept apart from the log so that a test can read the minimum as a number.
        floor = minimum;
    }
    void SetGameThreadRunning(bool run) override
    {
        m_log.push_back(run ? "thread run" : "thread stop");
        threadRunning = run;
    }
    void SetRunEvent(bool run) override { m_log.push_back(run ? "run event" : "pause event"); }

    // 20 ticks a second; with it, 5 minutes make 6000 ticks.
    uint32_t gameRate = 20;
    uint32_t floor = 0;
    bool threadRunning = false;

private:
    CallLog& m_log;
};

class CLoggingFlow : public IGameFlowServices {
public:
    explicit CLoggingFlow(CallLog& log) : m_log(log) {}
    // Notes the tick count at the moment of the save and writes nothing to the log, so autosaves
    // are compared as plain tick numbers.
    void AutoSave() override { autoSaves.push_back(GameRecord().tickCount); }
    void CheckPendingMissionSaves() override { m_log.push_back("pending saves"); }
    void CampaignTick(uint32_t) override { m_log.push_back("campaign tick"); }
    void ResetMissionManager() override { m_log.push_back("reset missions"); }
    void ShutdownMissionManager() override { m_log.push_back("shutdown missions"); }
    std::vector<uint32_t> autoSaves;

private:
    CallLog& m_log;
};

class CLoggingInterface : public IGameInterface {
public:
    explicit CLoggingInterface(CallLog& log) : m_log(log) {}
    // Logging the deletion lets tests tell a reused interface from one that was deleted and made
    // anew.
    ~CLoggingInterface() override { m_log.push_back("interface deleted"); }
    void Update(uint32_t flags) override
    {
        m_log.push_back("interface update " + std::to_string(flags));
        // The game step changes the current world as it runs, so the one valid during the update
        // has to be caught here; after the step it may be another.
        currentAtUpdate = CurrentWorld();
    }
    CWorldPlayer* ControlledWorldPlayer() override { return controlled; }
    void SetWorldPlayer(CWorldPlayer* wp) override { controlled = wp; }
    void Activate() override { m_log.push_back("interface activated"); }
    void LoadPlayerBanners() override { m_log.push_back("interface banners"); }
    void OnWorldActivated(CWorld*) override { m_log.push_back("interface world activated"); }
    void OnWorldChanged(CWorld*, int flag) override
    {
        m_log.push_back("interface world changed " + std::to_string(flag));
    }
    // The world player last bound to this interface. It is not owned and is null until
    // SetWorldPlayer is called.
    CWorldPlayer* controlled = nullptr;
    CWorld* currentAtUpdate = nullptr;

private:
    CallLog& m_log;
};

class CLoggingInterfaceServices : public IInterfaceServices {
public:
    explicit CLoggingInterfaceServices(CallLog& log) : m_log(log) {}
    void SetInterfaceMode(int state, int layout) override
    {
        m_log.push_back("interface mode " + std::to_string(state) + "/" + std::to_string(layout));
    }
    // The caller gets ownership. The new interface keeps a reference to the log, so it must be
    // deleted before the fixture goes away.
    IGameInterface* CreateInterface() override { return new CLoggingInterface(m_log); }
    void LayOutInterface() override { m_log.push_back("lay out"); }
    int CurrentViewIndex() override { return currentView; }
    // Only the current view has a world slot; for any other index the answer is -1. While both
    // fields are at their initial -1, no view shows a world.
    int ViewWorldSlot(int view) override { return view == currentView ? viewSlot : -1; }
    void OnWorldAdded(CWorld*) override { m_log.push_back("view world added"); }
    void ForgetWorld(CWorld*) override { m_log.push_back("view forget world"); }
    void ShowBackgroundPicture(const char* name) override { m_log.push_back(std::string("background ") + name); }
    void ShowFrontEndBackground() override { m_log.push_back("front-end background"); }

    int currentView = -1;
    int viewSlot = -1;

private:
    CallLog& m_log;
};

class CLoggingScene : public ISceneServices {
public:
    explicit CLoggingScene(CallLog& log) : m_log(log) {}
    void ResetTerrainAndLighting() override { m_log.push_back("reset terrain and lighting"); }
    void ReleaseTerrainTextures() override { m_log.push_back("release terrain textures"); }
    // The logged text is "release meshes", so a test that expects this call has to look for that
    // and not for the method's name.
    void ReleaseCachedDrawingData() override { m_log.push_back("release meshes"); }
    void SetCameraMode(int state) override { m_log.push_back("camera mode " + std::to_string(state)); }
    void CameraForgetWorld(CWorld*) override { m_log.push_back("camera forget world"); }
    void AddPlayerToFrameView(CPlayer* p) override
    {
        m_log.push_back("frame view add " + std::to_string(p->playerIndex));
    }
    void RemovePlayerFromFrameView(CPlayer* p) override
    {
        m_log.push_back("frame view remove " + std::to_string(p->playerIndex));
    }

private:
    CallLog& m_log;
};

class CLoggingScreens : public IScreenServices {
public:
    explicit CLoggingScreens(CallLog& log) : m_log(log) {}
    void CloseResultsScreen() override { m_log.push_back("close results"); }
    void CloseVideoScreen(int close, int frontEnd) override
    {
        m_log.push_back("close video " + std::to_string(close) + "/" + std::to_string(frontEnd));
    }

private:
    CallLog& m_log;
};

// A player that logs its ticks and its world notices; setup fails for a chosen index.
class CLoggingPlayer : public CPlayer {
public:
    explicit CLoggingPlayer(CallLog& log) : m_log(log) {}
    // Makes the removal of a player visible in the log. The index is read at deletion, so it must
    // still be the one the player had in its slot.
    ~CLoggingPlayer() override { m_log.push_back("player deleted " + std::to_string(playerIndex)); }
    int Setup(uint32_t bit, int position, int side, int kind, int local, const char* text) override
    {
        // Stops before the base class sets anything up, so the game sees a failed creation.
        if (failSetup)
            return 0;
        return CPlayer::Setup(bit, position, side, kind, local, text);
    }
    // Replaces the tick of the base class completely: the flags are noted and no player logic
    // runs.
    int Tick(uint32_t flags) override
    {
        m_log.push_back("player tick " + std::to_string(playerIndex) + " " + std::to_string(flags));
        tickFlags.push_back(flags);
        return 1;
    }
    void CreateWorldPlayer(CWorld* world, int flag) override
    {
        // Logged before the base class does the work, so in the log this notice stands ahead of
        // anything that the real code sets off in turn. OnWorldRemoved does the same.
        m_log.push_back("player " + std::to_string(playerIndex) + " world player " + std::to_string(flag));
        CPlayer::CreateWorldPlayer(world, flag);
    }
    void OnWorldRemoved(CWorld* world, int flag) override
    {
        m_log.push_back("player " + std::to_string(playerIndex) + " leaves world " + std::to_string(flag));
        CPlayer::OnWorldRemoved(world, flag);
    }
    bool failSetup = false;
    std::vector<uint32_t> tickFlags;

private:
    CallLog& m_log;
};

class CLoggingPlayers : public IPlayerSubsystem {
public:
    explicit CLoggingPlayers(CallLog& log) : m_log(log) {}
    CPlayer* CreatePlayer() override
    {
        auto* player = new CLoggingPlayer(m_log);
        // The flag moves to this one player and is cleared at once, so a test sets it before the
        // creation that is to fail, and the next one succeeds.
        player->failSetup = failNextSetup;
        failNextSetup = false;
        return player;
    }
    int SaveProfile() override
    {
        m_log.push_back("save profile");
        return 1;
    }
    void RevealMapForPlayer(int index, int show) override
    {
        m_log.push_back("reveal " + std::to_string(index) + "/" + std::to_string(show));
    }
    bool failNextSetup = false;

private:
    CallLog& m_log;
};

// Each call leaves one log entry and does nothing else, so the game flow can start and end games
// without real object lists or parameter files.
class CLoggingObjectModel : public IObjectModelServices {
public:
    explicit CLoggingObjectModel(CallLog& log) : m_log(log) {}
    void InitGlobalObjectLists() override { m_log.push_back("init object lists"); }
    void ReleaseObjectList() override { m_log.push_back("release object list"); }
    void ClearFoundObjects() override { m_log.push_back("clear found objects"); }
    void OpenParameterFile() override { m_log.push_back("open parameter file"); }
    void InitUnitCounters() override { m_log.push_back("init unit counters"); }
    void AdvanceUnitCounters() override { m_log.push_back("unit counters"); }
    void RegisterScriptTypes() override { m_log.push_back("register script types"); }
    void FreeScriptTypes() override { m_log.push_back("free script types"); }
    void BuildSightCircleTable() override { m_log.push_back("sight circles"); }

private:
    CallLog& m_log;
};

// The world map as the game flow sees it: the shown world and the map player.
class CLoggingWorldMap : public CFakeWorldMap {
public:
    explicit CLoggingWorldMap(CallLog& log) : m_log(log) {}
    void Refresh() override
    {
        m_log.push_back("map refresh");
        // The world fixture's fake keeps its own behaviour on a refresh; the log entry only comes
        // on top.
        CFakeWorldMap::Refresh();
    }
    void RedrawAll() override { m_log.push_back("map redraw"); }
    CWorld* ShownWorld() override { return shown; }
    void ShowWorld(CWorld* w) override
    {
        m_log.push_back("map show world");
        shown = w;
    }
    void HideWorld(CWorld*) override
    {
        m_log.push_back("map hide world");
        // The shown world is forgotten whichever world is passed in.
        shown = nullptr;
    }
    CPlayer* MapPlayer() override { return player; }
    // Setting the player is silent and clearing it is logged, so an expected log lists only the
    // second. Tests read the field to see who was set.
    void SetMapPlayer(CPlayer* p) override { player = p; }
    void ClearMapPlayer() override
    {
        m_log.push_back("map clear player");
        player = nullptr;
    }
    void Free() override { m_log.push_back("map free"); }
    CWorld* shown = nullptr;
    CPlayer* player = nullptr;

private:
    CallLog& m_log;
};

// The mission script of a test world: logs its tick, resets and player bindings.
class CLoggingMissionScript : public IMissionScript {
public:
    // The script refers to its world and does not own it, so it must not be used after the world
    // is deleted.
    CLoggingMissionScript(CallLog& log, CWorld& world) : m_log(log), m_world(world) {}
    int Reset(int flag) override
    {
        m_log.push_back("mission reset " + std::to_string(flag));
        return 1;
    }
    int BindWorldPlayers() override
    {
        m_log.push_back("bind world players");
        return 1;
    }
    void Tick(uint32_t flags) override
    {
        // The left edge stands for the world in the log: a world starting at column 64 gives
        // "world tick 64 2". Worlds whose ticks are to be told apart need different left edges.
        m_log.push_back("world tick " + std::to_string(m_world.rect.left) + " " + std::to_string(flags));
    }

private:
    CallLog& m_log;
    CWorld& m_world;
};

class CLoggingMissionScripts : public IMissionScriptFactory {
public:
    explicit CLoggingMissionScripts(CallLog& log) : m_log(log) {}
    // Ignores the script module, so test worlds get a script without any mission being loaded.
    std::unique_ptr<IMissionScript> Create(CWorld& world, CScriptModule*) override
    {
        return std::make_unique<CLoggingMissionScript>(m_log, world);
    }

private:
    CallLog& m_log;
};

class GameTest : public WorldTest {
protected:
    void SetUp() override
    {
        // The base goes first, because the lines below replace parts of the world services after
        // it has set them up.
        WorldTest::SetUp();
        ResetGameServices();
        // The list is filled by position, so it must follow the order of the members of the
        // service table. The three entries without a fake here are copied from what
        // ResetGameServices left.
        GameServices() = {&pacing,
                          &flow,
                          &interfaceServices,
                          &scene,
                          &screens,
                          GameServices().statisticsTable,
                          &players,
                          &objectModel,
                          GameServices().loading,
                          GameServices().campaigns};
        WorldServices().worldMap = &map;
        WorldServices().missionScripts = &missionScripts;
        ProgramContext().Bind<IPlayerObjects>(&playerObjects);
        // The record and the settings are shared by all tests in the program. Starting from
        // default values keeps tick counts, states and refresh requests of one test out of the
        // next.
        GameRecord() = SGameRecord{};
        AutoSaveSettings() = SAutoSaveSettings{};
        LoadingState().resultsPending = 0;
        ResultsData().rows.RemoveAll();
    }
    void TearDown() override
    {
        log.clear();
        // Null removes every world, and the next line does the same for players. These calls
        // announce themselves to the map, the views and the scene, so the fakes must still be
        // registered; hence the services are reset further down.
        RemoveWorld(nullptr, 1);
        RemovePlayer(nullptr);
        DeleteGameInterface();
        ResetGameServices();
        // Takes back the pointer to a member of this object before the object is destroyed.
        ProgramContext().Bind<IPlayerObjects>(nullptr);
        WorldTest::TearDown();
    }

    // A world of the given rectangle with its land made.
    static CWorld* MakeWorld(int left, int top, int width, int height)
    {
        auto* world = new CWorld();
        // NewLand takes the size before the position, the reverse of this helper's own order. The
        // caller owns the result until AddWorld accepts it.
        EXPECT_EQ(world->NewLand(width, height, left, top), 1);
        return world;
    }
    // Enters a world and forgets what that logged.
    CWorld* EnterWorld(int slot, int left, int top, int width, int height)
    {
        CWorld* world = MakeWorld(left, top, width, height);
        // Also makes the world current and requests a full refresh. A test that counts flags has
        // to clear that request or let a step with a view use it up.
        EXPECT_EQ(AddWorld(world, slot, 0), 1);
        log.clear();
        return world;
    }
    CLoggingPlayer* EnterPlayer(int index, int keep = 0)
    {
        // The cast holds because the registered player service makes nothing but logging players.
        // Side 100 + index gives each player a different one, for example 103 for player 3.
        auto* player = static_cast<CLoggingPlayer*>(CreatePlayerObject(index, 0, 100 + index, 1, 0, keep, "p"));
        EXPECT_NE(player, nullptr);
        log.clear();
        return player;
    }

    // Declared before the fakes, so it is built before them and destroyed after them; each fake
    // keeps a reference to it.
    CallLog log;
    CLoggingPacing pacing{log};
    CLoggingFlow flow{log};
    CLoggingInterfaceServices interfaceServices{log};
    CLoggingScene scene{log};
    CLoggingScreens screens{log};
    CLoggingPlayers players{log};
    // The real class and not a fake, so what it does leaves no entries of its own in the log.
    CPlayerObjects playerObjects;
    CLoggingObjectModel objectModel{log};
    CLoggingWorldMap map{log};
    CLoggingMissionScripts missionScripts{log};
};

} // namespace worldtest
