#pragma once
// What the game flow (game state, game step, world and player slots, loading progress, results)
// needs of the subsystems built on top of the world layer: the paced loops, the mission manager
// and saved games, the game interface and its views, scene drawing, the game screens, the player
// profile and the object model's global lists. Each is a small interface whose default does
// nothing (or answers "none"); the owning subsystem installs its implementation in GameServices()
// at start-up and tests install fakes.

#include <cstdint>

#include "script/campaign_scripts.h"
#include "world/tiles/tile_rect.h"

#include <string>
#include <vector>

class CGamePacing;
class CRefString;
class CRefWString;
class CGameObject;
class CScriptModule;
class CPlayer;
class CStream;
class CWorld;
class CWorldPlayer;

// The paced loops of the program: frame rates, the game thread and its pause event.
class IGamePacingService {
public:
    virtual ~IGamePacingService() = default;
    virtual uint32_t GameRate() { return 20; }
    virtual uint32_t GraphRate() { return 20; }
    // Applies a tick rate again (this also resynchronises the tick clock).
    virtual void SetGameRate(uint32_t /*rate*/) {}
    virtual void SetGraphRates(uint32_t /*rate*/, uint32_t /*minimumRate*/) {}
    virtual void SetGameThreadRunning(bool /*run*/) {}
    // Signals (true: the game runs) or resets (false: paused) the game thread's pause event.
    virtual void SetRunEvent(bool /*run*/) {}
    // The game's pause: 1 when it changed.
    virtual int SetGamePaused(bool /*pause*/) { return 0; }
    virtual bool IsGamePaused() { return false; }
    // Ends the program's frame loop, as the console's "Quit" does.
    virtual void PostQuit() {}
};

// The service over the program's CGamePacing.
class CGamePacingService : public IGamePacingService {
public:
    explicit CGamePacingService(CGamePacing& pacing) : m_pacing(pacing) {}
    uint32_t GameRate() override;
    uint32_t GraphRate() override;
    void SetGameRate(uint32_t rate) override;
    void SetGraphRates(uint32_t rate, uint32_t minimumRate) override;
    void SetGameThreadRunning(bool run) override;
    void SetRunEvent(bool run) override;
    int SetGamePaused(bool pause) override;
    bool IsGamePaused() override;
    void PostQuit() override;

private:
    CGamePacing& m_pacing;
};

// Campaigns, the mission manager and saved games.
class IGameFlowServices {
public:
    virtual ~IGameFlowServices() = default;
    virtual void AutoSave() {}
    // The end-mission save and the restart-point save, when one is due.
    virtual void CheckPendingMissionSaves() {}
    virtual void CampaignTick(uint32_t /*flags*/) {}
    virtual void ResetMissionManager() {}
    // Starts the campaign script for a chosen level (the mission manager); 0 when it cannot.
    virtual int StartCampaignScript(const char* /*name*/, int /*level*/) { return 0; }
    // The saved game that a mission restarts from (number 999999, the game's title).
    virtual void SaveRestartPoint() {}
    // A video the campaign script asked for while it was set up.
    virtual void ShowPendingVideo(const char* /*name*/, const char* /*text*/, int /*value*/) {}
    // The hidden console commands' state back to its start.
    virtual void ResetHiddenCommandState() {}
    // At shutdown: the final reset and the clearing of the mission tables.
    virtual void ShutdownMissionManager() {}
    // The interface's quick-save key and restart command, and its frame update's queued
    // mission starts.
    virtual void QuickSave() {}
    virtual void RestartMission() {}
    virtual void RunQueuedMissionStarts() {}
};

// The game interface controller of the running game. The game record owns it.
class IGameInterface {
public:
    virtual ~IGameInterface() = default;
    virtual void Update(uint32_t /*flags*/) {}
    // The world player the interface controls, or null.
    virtual CWorldPlayer* ControlledWorldPlayer() { return nullptr; }
    virtual void SetWorldPlayer(CWorldPlayer* /*worldPlayer*/) {}
    virtual void Activate() {}
    // After a saved game with this controller in it was read.
    virtual void AfterLoad() {}
    // After a saved game was loaded: the player's banners go into the banner picture again.
    virtual void LoadPlayerBanners() {}
    virtual void OnWorldActivated(CWorld* /*world*/) {}
    virtual void OnWorldChanged(CWorld* /*world*/, int /*flag*/) {}
    // The selection: its slots (null for an empty one) and SelectObject (null clears it).
    virtual int SelectionCount() { return 0; }
    virtual CGameObject* GetSelectionSlot(int /*index*/) { return nullptr; }
    virtual void SelectObject(CGameObject* /*object*/) {}
    // Adds the object to the current selection (a script's choice).
    virtual void AddObjectToSelection(CGameObject* /*object*/) {}
    // The object the cursor rules last found under the pointer, or null.
    virtual CGameObject* HoverObject() { return nullptr; }
    // What the controlled player's object lists gained or lost, and researches completed.
    virtual void OnUnitAdded(CGameObject* /*unit*/, int /*way*/, CGameObject* /*source*/) {}
    virtual void OnUnitRemoved(CGameObject* /*unit*/) {}
    virtual void OnBuildingAdded(CGameObject* /*building*/) {}
    virtual void OnBuildingRemoved(CGameObject* /*building*/) {}
    virtual void OnSecondaryBuildingAdded(CGameObject* /*building*/) {}
    virtual void OnSecondaryBuildingRemoved(CGameObject* /*building*/) {}
    virtual void OnPlatoonAdded(CGameObject* /*platoon*/) {}
    virtual void OnResearchCompleted(int32_t /*researchId*/, int /*silent*/) {}
    // A building of kind 1 or 2 became active (1) or inactive (0); one of the player's objects
    // was hit; an object joined a platoon.
    virtual void OnBuildingActivated(CGameObject* /*building*/, int /*active*/) {}
    virtual void OnCombatNotice() {}
    virtual void OnObjectJoinedPlatoon(CGameObject* /*platoon*/, CGameObject* /*object*/) {}
    // Production and research lists changed.
    virtual void OnProductionChanged(CGameObject* /*factory*/, int32_t /*item*/, int32_t /*count*/) {}
    virtual void OnProductionItemRemoved(int32_t /*item*/) {}
    virtual void OnObjectNotice(CGameObject* /*object*/, int32_t /*value*/) {}
    virtual void OnResearchListChanged() {}
    virtual void OnProductionCounts(int32_t /*a*/, int32_t /*b*/) {}
    // The text of a talk message as a console line, shown while "interface.ShowPlayerTalkDescription"
    // is set and the text is not empty.
    virtual void ShowTalkText(const char16_t* /*text*/) {}
    // A change of relations between players a and b: code 0 allied, 1 neutral, 2 enemies, 3 an
    // alliance proposed, 4 a proposal refused.
    virtual void AnnounceDiplomacyChange(int /*a*/, int /*b*/, int /*code*/) {}
    // The player's designs (a design came; one changed: how 0 removed, 1 and 2 changed, 3 moved
    // after design `number`), its research buildings, and the value a store building keeps.
    virtual void OnDesignAdded(int32_t /*designId*/) {}
    virtual void OnDesignChanged(int32_t /*designId*/, int32_t /*number*/, int32_t /*how*/) {}
    virtual void OnResearchBuildingsChanged() {}
    virtual void OnStoreBuildingValue(CGameObject* /*building*/, int32_t /*value*/) {}

    // --- what the mission scripts show, per world slot 0..3 (another slot changes nothing) ---
    // A console text display of a world: a line of text over the view at a row, from a left
    // edge over a width (both in percent of the display area), with a static text style word.
    // Its index in the world's list, or -1 (no interface, no such world, a full list).
    virtual int32_t AddConsoleTextDisplay(int /*world*/, int32_t /*row*/, int32_t /*left*/, int32_t /*width*/,
                                          int32_t /*style*/)
    {
        return -1;
    }
    virtual void RemoveConsoleTextDisplay(int /*world*/, int32_t /*index*/) {}
    // The text of a display; sideColour 0..15 shows it in that side colour, -1 as it is.
    virtual void SetMissionConsoleText(int /*world*/, int32_t /*index*/, const CRefWString& /*text*/,
                                       int32_t /*sideColour*/)
    {
    }
    // The text and the tooltip of a toolbar field 0..2 of a world (the field shows them while the
    // mission's interface flags give it to the mission); sideColour as above.
    virtual void SetMissionToolbarText(int /*world*/, int32_t /*field*/, const CRefWString& /*text*/,
                                       int32_t /*sideColour*/)
    {
    }
    virtual void SetMissionToolbarTooltip(int /*world*/, int32_t /*field*/, const CRefWString& /*text*/) {}
};

// The interface layer: interface modes, the controller, views and their cameras, backgrounds.
class IInterfaceServices {
public:
    virtual ~IInterfaceServices() = default;
    virtual void SetInterfaceMode(int /*state*/, int /*newLayout*/) {}
    // A new controller (the caller owns it), or null.
    virtual IGameInterface* CreateInterface() { return nullptr; }
    virtual void LayOutInterface() {}
    // The current view's index 0..2, or -1 when there is none.
    virtual int CurrentViewIndex() { return -1; }
    // The world slot that the current camera of a view shows, or -1 when the view or its camera
    // does not exist.
    virtual int ViewWorldSlot(int /*view*/) { return -1; }
    virtual void OnWorldAdded(CWorld* /*world*/) {}
    virtual void ForgetWorld(CWorld* /*world*/) {}
    // A loading picture name mapped through the background links and shown as the background.
    virtual void ShowBackgroundPicture(const char* /*name*/) {}
    // The background of the current front-end screen.
    virtual void ShowFrontEndBackground() {}
    // The results of a mission that ended (the mission manager).
    virtual void ShowMissionResults(int /*result*/) {}
    // While queued missions start: the views wait (when no world existed) and the interface
    // knows that starts are running.
    virtual void SetViewsSuspended(int /*suspended*/) {}
    virtual void SetMissionStartsRunning(int /*running*/) {}
    // Whether the interface wants to be laid out again after queued mission starts.
    virtual bool NeedsLayoutAfterMissionStarts() { return false; }
    // The interface's own part of a saved game, written after the world-map picture.
    virtual int SaveInterfaceData(CStream& /*stream*/) { return 1; }
    virtual int LoadInterfaceData(CStream& /*stream*/) { return 1; }
    // After a saved game was loaded: the interface refreshes itself.
    virtual void RefreshAfterLoad() {}
    // Whether the game is paused, and pausing or resuming it.
    virtual bool IsGamePaused() { return false; }
    virtual void PauseGame(bool /*pause*/) {}
    // Shows a line in the interface's console (the autosave's message).
    virtual void ShowConsoleMessage(const char16_t* /*text*/) {}
    // The view shows a world (after a load).
    virtual void ShowWorldInView(int /*view*/, CWorld* /*world*/) {}
    // The view switches to the world slot when that world may be shown and the view does not
    // show it already (a mission's briefing page brings its world on screen).
    virtual void ShowMissionWorldInView(int /*view*/, int /*worldSlot*/) {}
    // The tile under the mouse pointer; false when there is none.
    virtual bool CursorTile(int* /*x*/, int* /*y*/) { return false; }
    // The layer the current view shows (1 for the tunnel level).
    virtual int CurrentViewLayer() { return 0; }
    // The current view's rectangle of cells (right and bottom exclusive); false without a view.
    virtual bool CurrentViewCells(STileRect* /*cells*/) { return false; }
    // Whether the current view shows a cell of that rectangle.
    virtual bool ViewShowsCell(int /*cellX*/, int /*cellY*/) { return true; }
};

// Scene drawing and the camera.
class ISceneServices {
public:
    virtual ~ISceneServices() = default;
    virtual void ResetTerrainAndLighting() {}
    virtual void ReleaseTerrainTextures() {}
    // Cached meshes, terrain batch textures and the sorted triangle queue's texture references.
    virtual void ReleaseCachedDrawingData() {}
    virtual void SetCameraMode(int /*state*/) {}
    virtual void CameraForgetWorld(CWorld* /*world*/) {}
    virtual void AddPlayerToFrameView(CPlayer* /*player*/) {}
    virtual void RemovePlayerFromFrameView(CPlayer* /*player*/) {}
    // The view mirrored left to right (1) or not (0).
    virtual void SetViewMirrored(int /*mirrored*/) {}
    // The scene values the hidden commands change, back to their start.
    virtual void ResetHiddenSceneState() {}
};

// The results and video screens.
class IScreenServices {
public:
    virtual ~IScreenServices() = default;
    virtual void CloseResultsScreen() {}
    virtual void CloseVideoScreen(int /*closeFlag*/, int /*frontEndFlag*/) {}
};

// The mission's statistics table, which the results screen shows: tabs of columns, one row per
// player who took part (the rows are the end-of-mission snapshot, results_data.h). Mission
// scripts shape it, the game flow adds the standard tabs when a mission ends without any and
// saved games keep it. Titles are given as translation keys (null: no title). A tab's index, a
// column's index within its tab, or -1 when the table refuses (a tab index out of range; the
// stand-in refuses all). User values with indices out of range are ignored; a sort with indices
// out of range clears the sort (no sort column, order 1) and answers -1.
class IStatisticsTable {
public:
    virtual ~IStatisticsTable() = default;
    virtual void Reset() {}
    virtual bool HasTabs() { return false; }
    // The five standard tabs (summary, money, unit statistics, units, buildings), sorted by the
    // total score, largest first.
    virtual void AddStandardTabs() {}
    virtual int32_t AddTab(const char* /*titleKey*/, int32_t /*type*/, int32_t /*widthCap*/) { return -1; }
    virtual int32_t AddGroupColumn(int32_t /*tab*/, const char* /*titleKey*/, int32_t /*span*/) { return -1; }
    virtual int32_t AddPlayerColumn(int32_t /*tab*/, int32_t /*picturePlayer*/, int32_t /*code*/, int32_t /*flags*/,
                                    int32_t /*parent*/)
    {
        return -1;
    }
    virtual int32_t AddValueColumn(int32_t /*tab*/, const char* /*titleKey*/, int32_t /*code*/, int32_t /*flags*/,
                                   int32_t /*parent*/)
    {
        return -1;
    }
    virtual void SetUserValue(int32_t /*tab*/, int32_t /*column*/, int32_t /*player*/, int32_t /*value*/) {}
    virtual int32_t SetSortOrder(int32_t /*tab*/, int32_t /*column*/, int32_t /*order*/) { return -1; }
    // 1 when the stream is still good afterwards.
    virtual int Save(CStream& stream);
    virtual int Load(CStream& stream);
};

// The player subsystem beyond the player objects themselves.
class IPlayerSubsystem {
public:
    virtual ~IPlayerSubsystem() = default;
    // A new player object (the game record owns it once entered in a slot); null when none can
    // be made (the default: the players' subsystem makes them).
    virtual CPlayer* CreatePlayer() { return nullptr; }
    // Writes the current player profile; 0 when no profile is open.
    virtual int SaveProfile() { return 0; }
    virtual void RevealMapForPlayer(int /*playerIndex*/, int /*show*/) {}
    // Hands a player the script of its computer player, which passes it on to its computer player in world 0.
    virtual void SetComputerPlayerScript(CPlayer* /*player*/, CScriptModule* /*script*/) {}
    // The saves folder of the current game mode (the profile's; "Saves" without a profile).
    virtual void GetModeSavesFolder(CRefString* out);
    // The saves folder of a game mode (255 network, 0 skirmish, m the campaign of race m): the
    // profile's; "Saves" without a profile.
    virtual void GetSavesFolderOfMode(CRefString* out, int /*mode*/) { GetModeSavesFolder(out); }
};

// The object model's global lists, the script types, the unit counters and start-up tables.
class IObjectModelServices {
public:
    virtual ~IObjectModelServices() = default;
    virtual void InitGlobalObjectLists() {}
    virtual void ReleaseObjectList() {}
    virtual void ClearFoundObjects() {}
    virtual void OpenParameterFile() {}
    virtual void InitUnitCounters() {}
    virtual void AdvanceUnitCounters() {}
    virtual void RegisterScriptTypes() {}
    virtual void FreeScriptTypes() {}
    virtual void BuildSightCircleTable() {}
    // Frees a hash table of the program and makes it anew, empty, with the bucket count.
    virtual void RecreateHashTable(int /*table*/, int /*buckets*/) {}
};

// The loading dialog (text item and a progress bar of range 0..100).
class ILoadingDialog {
public:
    virtual ~ILoadingDialog() = default;
    virtual void SetText(const char* /*text*/) {}
    virtual void SetBarRange(int /*low*/, int /*high*/) {}
    virtual void SetBarPosition(int /*percent*/) {}
    virtual void EndDialog(int /*result*/) {}
};

// The interface toolkit and frame drawing as the loading dialog uses them.
class ILoadingScreenServices {
public:
    virtual ~ILoadingScreenServices() = default;
    // A new loading dialog (the caller owns it), or null when it cannot be made.
    virtual ILoadingDialog* CreateLoadingDialog() { return nullptr; }
    // Begins a modal frame with the dialog on screen; null ends the modal frame.
    virtual void EnterModalFrame(ILoadingDialog* /*dialog*/) {}
    virtual void DrawFrame() {}
    // Moves the dialog in front of the background.
    virtual void BringToFront(ILoadingDialog* /*dialog*/) {}
};

struct SGameServices {
    IGamePacingService* pacing;
    IGameFlowServices* flow;
    IInterfaceServices* interface;
    ISceneServices* scene;
    IScreenServices* screens;
    IStatisticsTable* statisticsTable;
    IPlayerSubsystem* players;
    IObjectModelServices* objects;
    ILoadingScreenServices* loading;
    ICampaignScripts* campaigns;
};

// The services of the current program context (core/app/program_context.h), filled in by the
// program; every pointer is non-null (a do-nothing default until replaced).
SGameServices& GameServices();
void ResetGameServices();
