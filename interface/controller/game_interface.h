#pragma once
// CGameInterface: the local player's interface controller, the one object through which the
// human player acts on the game. It holds which world player the interface controls, the
// selection and the numbered groups of every world, the placement and order state of the next
// click, the camera markers, the mission scripts' per-world console and toolbar texts, the music
// playlist and the hover state. Input reaches it through its virtual operations (input_dispatch.h
// routes mouse and keys to them). It is saved
// with the game (class id 0x104) so that a loaded game resumes with the same selection, groups
// and interface state.
//
// The game record owns the running controller (GameRecord().interface). Its input operations,
// cursor rules, orders and per-tick work are built on top of this class; until they are, those
// slots answer as a controller that does nothing with the input (handled, no effect), and the
// member objects whose own code is not there yet (placement cursor, designer lists, production
// bindings) are held empty. The mission scripts' console text displays and toolbar texts, and the
// race's music playlist, are its own (console_text_displays.h, music_playlist.h).

#include "core/containers/dyn_array.h"
#include "core/io/saved/serializable.h"
#include "core/text/ref_string.h"
#include "interface/controller/selection/box_selection.h"
#include "interface/controller/texts/console_text_displays.h"
#include "interface/controller/controller_state.h"
#include "interface/controller/selection/group_state.h"
#include "interface/controller/selection/hover_state.h"
#include "interface/controller/music_playlist.h"
#include "interface/controller/orders/order_state.h"
#include "interface/controller/orders/toolbar_state.h"
#include "interface/cursor/cursor_object_queries.h"
#include "interface/controller/controller_services.h"
#include "interface/cursor/command_state_set.h"
#include "interface/cursor/cursor_table.h"
#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/session/net_order_state.h"
#include "interface/cursor/placement_cursor.h"
#include "objects/commands/command_list.h"
#include "objects/commands/command_numbers.h"
#include "players/profiles/profile_designs.h"
#include "world/tiles/cell_lists.h"
#include "world/game/game_services.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCommand;
class CDialog;
class CSoundSet;
struct SPlayerProfile;
class CGameObject;
class CStream;
class CUnitDesign;
class CWorld;

// The game's tick as the controller counts its actions (the game record's tick counter).
int32_t ControllerGameTick();

constexpr uint32_t kGameInterfaceClassId = 0x104;

// Whether the building's type carries equipment: a mount on one of its four mount places.
bool CarriesEquipment(CGameObject* building);

class CGameInterface : public CRefPersistent, public IGameInterface, public IControllerFrame {
public:
    static constexpr uint32_t kClassId = kGameInterfaceClassId;

    CGameInterface();
    // Releases everything the controller holds.
    ~CGameInterface() override;
    CGameInterface(const CGameInterface&) = delete;
    CGameInterface& operator=(const CGameInterface&) = delete;

    // --- the virtual operations, in slot order (the first six are the saveable root's) ---
    uint32_t GetClassId() const override { return kGameInterfaceClassId; }
    // The saved layout; 1, or 0 when the saveable root's part failed (a member that fails sets
    // the stream's error state and the rest is still read or written, so the stream stays in
    // step).
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    // (the deleting destructor)
    // Once after construction and after the first SetWorldPlayer of a new game.
    void Activate() override;
    // (Uninitialise: the saveable root's)
    // After the whole game was read: the objects that belong to one session only are dropped.
    void AfterLoad() override;
    void Update(uint32_t flags) override;
    void OnWorldActivated(CWorld* world) override;
    void OnWorldChanged(CWorld* world, int kept) override;
    virtual int32_t SetHoverObject(CGameObject* object);
    virtual int32_t SetHoverCell(int32_t x, int32_t y);
    virtual int32_t GetTicksSinceLastAction();
    virtual int OnKeyDown(uint32_t scanCode, uint32_t extra);
    virtual int OnKeyUp(uint32_t scanCode);
    virtual int OnLeftHeld(const SMapPosition& position, uint32_t buttons);
    virtual int OnLeftDrag(const SMapPosition& press, const SMapPosition& current, uint32_t buttons);
    virtual int OnLeftDown(const SMapPosition& position, uint32_t extra);
    virtual int OnLeftUp(const SMapPosition& position, uint32_t extra);
    virtual int OnRightDown(const SMapPosition& position, uint32_t extra);
    virtual int OnRightUp(const SMapPosition& position, uint32_t extra);
    virtual int OnViewClick(const SMapPosition& position, uint32_t extra);
    virtual int OnMapClick(const SMapPosition& position, uint32_t flags);
    virtual int OnLeftDoubleClick(const SMapPosition& position, uint32_t extra);
    virtual int OnMenuCommand(uint32_t message, int32_t command);
    virtual void RebuildCursorTable();
    virtual void ClearWorldState(int world, int resetPanels);
    virtual void ClickObject(CGameObject* object);
    virtual void ClickCell(int32_t x, int32_t y);
    virtual void RefreshCursor();
    virtual int32_t GetObjectCursorKind(CGameObject* object);
    virtual int32_t GetCellCursorKind(int32_t x, int32_t y);
    // The controller menu; null while none is loaded (or its resource is damaged).
    virtual const CControllerMenu* GetMenu() { return m_panels.menu.get(); }
    // The messages of the interface's windows that a controller handles itself (the editor's
    // panel and menu): the answer, or -1 when the interface handles the message as usual.
    virtual int OnDialogMessage(CDialog* /*dialog*/, uint32_t /*message*/, int32_t /*id*/, int32_t /*extra*/)
    {
        return -1;
    }
    // The end-of-game message is shown once a game; this marks it shown and answers whether it
    // was already.
    bool MarkEndMessageShown()
    {
        const bool shown = m_countdowns.endMessageShown != 0;
        m_countdowns.endMessageShown = 1;
        return shown;
    }
    // Whether the command panel shows the advanced commands; the switch between the two lists.
    int32_t AdvancedCommands() const { return m_panels.advancedCommands; }
    void SetAdvancedCommands(int32_t advanced) { m_panels.advancedCommands = advanced != 0 ? 1 : 0; }
    // The mission's toolbar texts and tooltips of each world (the land name, money and energy
    // slots), which the bar attaches when it is built.
    const SToolbarState& Toolbar() const { return m_toolbar; }

    // --- the cursor (game_interface_cursor.cpp) ---
    // Ends a hover in progress: the tooltip closes and its object is let go.
    void CloseHoverTooltip();
    CGameObject* HoverObject() override { return m_hover.object.Get(); }

    // --- the world player ---
    CWorldPlayer* ControlledWorldPlayer() override { return m_player.worldPlayer; }
    CWorldPlayer* GetWorldPlayer() const { return m_player.worldPlayer; }
    // Attaches the controller to a world player (null detaches it; the player index is kept).
    // The first attachment of a game takes the profile designs of the player's race.
    void SetWorldPlayer(CWorldPlayer* worldPlayer) override;
    // The profile designs that still wait for the player's technology.
    CWaitingDesigns& WaitingDesigns() { return m_waitingDesigns; }
    // Offers the waiting designs to the technology of the controlled player once per game (the
    // first frame update at which designs may be handed to the world player).
    void SubmitWaitingDesigns();
    // The address of the current world's selection pointer.
    CObjectRefArray** GetSelectionSlot() { return m_selection.Slot(m_player.currentWorld); }
    // Counts the changes of the selection (every AfterSelectionChange), for the panels that look
    // at it every frame.
    uint32_t SelectionChangeCount() const { return m_selection.changeCount; }
    // Whether the command panel shows the advanced commands of the selection too.
    bool IsAdvancedMode() const { return m_panels.advancedCommands != 0; }

    int32_t PlayerIndex() const { return m_player.playerIndex; }
    // An action of the player: its tick is remembered and the cursor shows the feedback image.
    void NoteAction(int32_t feedbackImage)
    {
        m_player.lastActionTick = ControllerGameTick();
        m_panels.feedbackImage = feedbackImage;
    }
    int32_t CurrentWorld() const { return m_player.currentWorld; }

    // --- orders (game_interface_orders.cpp): locally to the world player, in a session as
    // payloads that every peer applies in the same turn ---
    // One order for a single unit, an explicit target list (one order per target) or, with
    // neither, the current selection.
    void IssueCommand(CCommand* command, CGameObject* unit, CObjectRefArray* targets);
    void IssueCommandBatch(CCommand* const* commands, int32_t count);
    void SubmitUnitDesign(const CUnitDesign& design);
    void SubmitChangedUnitDesign(const CUnitDesign& design);
    // Builds an order payload in the message buffer: its size, 0 when nothing is to be sent.
    uint32_t PackCommand(uint8_t** out, CCommand* command, CGameObject* unit, CObjectRefArray* targets);
    uint32_t PackUnitDesign(uint8_t** out, const CUnitDesign& design);
    // The unit-list delta of the selection against `last` into `out`: mode 0..3. The new last
    // list waits in the scratch list until the session took the message.
    int DiffSelectionIds(const CIdList& last, CIdList& out);
    // Converts ids between plain form and split form (low halves, then high halves); split 1.
    void SplitIdHalves(int split, uint32_t* ids, int32_t count);
    // Executes one payload of an executed session turn; sender -1 when the session does not know.
    void ApplyNetCommand(const uint8_t* message, uint32_t size, int sender);
    void ApplyNetOrder(const uint8_t* message, uint32_t size, int sender);
    // Fills a design from a design payload; 0 (design untouched or partly filled) when the
    // payload is damaged or names a record that does not exist.
    int UnpackUnitDesign(const uint8_t* message, uint32_t size, CUnitDesign& design);

    // --- player and interface commands (game_interface_commands.cpp) ---
    // In a session: the command that tells every peer a player has left (170, the player's
    // index in its first byte and its parameter); nothing outside a session.
    void IssuePlayerHandOver(int playerIndex);
    void OrderDeleteDesign(int32_t designNumber);
    void OrderMoveDesign(int32_t designNumber, int32_t follow);
    void OrderDeclareEnemy(int player);
    void OrderDeclareNeutral(int player);
    void OrderRequestAlliance(int player);
    void OrderAnswerAllianceRequest(int player, int answer);
    void OrderGiveSelectedUnits(int player);
    void OrderGiveMoney(int player, int32_t amount);
    void OrderChangeScript(const uint8_t key[16]);
    void OrderCancelPurchase(int32_t templateRef);
    void OrderSetResearchPaused(int flag);
    void OrderSetProductionPaused(int flag);
    void OrderUpgradeAllShields();
    void OrderSetTransportDirection(int direction);
    // In a network game: every peer hears whether the local player takes part in voice chat.
    void SendVoiceState(int on);
    // Executes the interface commands of a received order; queues every other command.
    void ExecuteNetOrder(CWorldPlayer* worldPlayer, CCommand* command, CObjectRefArray* units);

    // A local order given while the game is paused resumes it: the resume countdown ends now.
    void ResumeSoon() { m_countdowns.resumeCountdown = 0; }
    // Every present player of the session announced its information (orders wait until then).
    bool HasAllPlayerInformation() const { return m_net.allPlayerInfo != 0; }

    // --- player information of a session (game_interface_session.cpp) ---
    // Clears the table and marks the present human players (activation in session order mode).
    void ResetPlayerInformation();
    int SendPlayerInformation();
    void ReceivePlayerInformation(const uint8_t* message, uint32_t size, int sender);

    // --- pause notice (game_interface_session.cpp) ---
    void ShowPauseState(int paused) override;
    void RefreshPauseState() override;

    // --- selection (game_interface_selection.cpp) ---
    // Drops dead entries from the front on; the number of entries left.
    int CompactSelection();
    // The current selection's first live object is the local player's (and, commandable, a unit
    // or a platoon); a selection without a live object is deleted.
    bool IsSelectionOwn();
    bool IsSelectionCommandable();
    // The selection rules; refusals return 1 as well. `world` names the selection to change.
    int AddToSelection(CGameObject* object, int notify, int world);
    // Null empties the current selection.
    int RemoveFromSelection(CGameObject* object);
    // The selection's entries as the world's hidden commands read them (dead ones included).
    int SelectionCount() override;
    CGameObject* GetSelectionSlot(int index) override;
    // Resets the order state, makes the object (none when null) the selection and refreshes the
    // panels.
    void SelectObject(CGameObject* object) override;
    void AddObjectToSelection(CGameObject* object) override;
    void ReplaceSelection(CGameObject* object, int notify);
    // mode 0 replaces the selection, 1 adds, 2 removes; corners are tiles.
    void SelectInTileRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t layer, int mode);
    void SelectInViewRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t layer, int32_t angle, int mode);
    // Every 15 game ticks from Update.
    int ValidateSelections();
    void ValidateGroups();
    // An object's current command ended: its world's selection is refreshed at the next tick.
    void MarkCommandChanged(CGameObject* object);
    void RefreshSelectionsAfterCommand();
    // The tiles the current view shows, clamped to the current world; corners inclusive.
    STileRect ClampViewToWorld() const;

    // --- order state (game_interface_order_state.cpp) ---
    void ExecuteCommand(const CCommandListEntry* entry, int32_t index, CGameObject* object);
    void LeftClick();
    void UpdatePlacementCheck(uint32_t buttons);
    void IssuePlacementCommand();
    void ClearPlacementMarks();
    void Cancel();
    void ResetOrderState(int forced);
    void AfterSelectionChange(int keepRecording, int forced, int keepBox);
    void StartConstructionPlacement(int32_t templateRef);
    void StartBuilderPlacement(int32_t templateRef);
    void StartBuildShortcut(int32_t kind, int32_t subKind);
    void StartSuperWeapon(int32_t kind);
    // The order state: read by the cursor rules and the order helpers; changed only by the
    // operations of this class.
    const SOrderState& GetOrderState() const { return m_order; }
    // The placement cursor (null until one is installed).
    IPlacementCursor* GetPlacementCursor() const { return m_placementCursor.get(); }
    void SetPlacementCursor(std::unique_ptr<IPlacementCursor> cursor);

    // --- mouse and panel selection (game_interface_mouse.cpp) ---
    int SelectVisibleUnits(int filter, int mode, CGameObject* reference);
    void SelectNthSelected(int32_t index);
    void SelectFromPanel(CGameObject* object, int spare, int add, int toggle, int switchWorld);
    void SelectOnly(CGameObject* object);
    // The current view's tile rectangle divided by 4 (cells), corners inclusive.
    STileRect GetViewCellRect() const;
    int IsTileVisible(int32_t x, int32_t y) const;
    int IsCellVisible(int32_t cellX, int32_t cellY) const;

    // --- groups, platoons, markers and view jumps (game_interface_groups.cpp) ---
    void CreateGroup(int32_t n);
    void RecallGroup(int32_t n, int add, int force);
    void DeselectGroup(int32_t n);
    void CentreOnGroup(int32_t n);
    void DissolveGroup(int32_t n);
    void RemoveSelectionFromGroup(int32_t n);
    void SelectPlatoon(int32_t n, int spare, int add);
    void CentreOnPlatoon(int32_t n);
    void CreateMarker(int32_t n);
    void SelectMarker(int32_t n);
    // Centres the current view on a tile of a level (0 surface, 1 tunnels): the one primitive of
    // every jump.
    void CentreOnPoint(int32_t x, int32_t y, int32_t level);
    void CentreOnObject(CGameObject* object);
    void CentreOnNthSelected(int32_t index);
    void CentreOnSelection();
    void GoToNextUnit();
    void ShowAssemblyPoint();
    void ShowLastTalkEvent();
    void ToggleFollow();
    void ShowFirstTargetPoint();
    void ShowSecondTargetPoint();
    void ShowQueuedTarget(int32_t index);
    void GoToSecondaryWorld();
    void GoToThirdWorld();
    int ShowWorldInView(int world, int viewport, int flag);
    int SetViewLevel(int tunnel, int viewport, int flag);

    // --- shortcut keys (actions/game_interface_shortcuts.cpp) ---
    // The first row of the shortcut table that fires for the key on a press (1) or a release (0)
    // takes it: an action runs, a command's button is pressed. 1 when a row took the key.
    int DispatchShortcut(uint32_t key, int pressed);

    // --- interface actions (actions/game_interface_actions.cpp) ---
    // pressed: 1 a key press or a button, 0 a key release (only the quick record takes it).
    void ExecuteAction(int32_t action, int pressed, int fromKey);
    void AskRestart();
    void SetCommandPanelMode(int advanced);
    void OpenResearchTree();
    void OpenGiveUnitsDialog();
    void OpenGiveMoneyDialog();
    void SpeedUp();
    void SlowDown();
    void DefaultSpeed();
    void SendMapSign();
    void SelectBuildTab(int32_t tab);
    void SelectPreviousBuildTab();
    void SelectNextBuildTab();
    void ScrollBuildTabBack();
    void ScrollBuildTabForward();
    void SendCommand169(int32_t value);
    void SendCommand170(int32_t value);
    // The controller's open dialog after a selection change: dropped when no longer shown, closed
    // unless its kind keeps it open (`selectionEmpty`: the selection has no live object).
    void UpdateOpenDialog(bool selectionEmpty);
    IScreenDialog* OpenDialog() const { return m_panels.openDialog.Get(); }
    // The dialog (one reference added) replaces the open one, which is closed first.
    void ReplaceOpenDialog(IScreenDialog* dialog)
    {
        CloseOpenDialog();
        m_panels.openDialog = TRefPtr<IScreenDialog>(dialog);
    }

    // --- formations and macro recording (actions/game_interface_recording.cpp) ---
    void CycleFormation();
    uint8_t FormationKind() const { return m_order.formationKind; }
    // 0 not recording, 1 recording, 2 quick recording.
    uint8_t RecordingState() const { return m_panels.recordingState; }
    bool IsRecording() const;
    // A recording in progress ends (its end command is sent, its mode button released).
    void StopRecording();
    bool IsQuickRecordKeyHeld() const;
    void ToggleRecordButton(int pressed);
    void ToggleQuickRecordButton(int pressed);
    void RepeatRecordButton();
    void ExecuteRecordButton();

    // --- world player and tick (game_interface_tick.cpp) ---
    // Switches the controlled world player; a null player keeps the index unless it is 0 or more.
    void SetWorldPlayer(CWorldPlayer* worldPlayer, int32_t playerIndex);
    // The clock (time of day of the game tick) and the current world's wind into the console
    // strip, when they changed since they were last shown.
    void UpdateClockAndWind() override;
    // Single-player: installs the profile's banner and statistics banner, then announces the
    // pause state.
    void LoadPlayerBanners() override;

    // --- the screens the controller opens (game_interface_screens.cpp) ---
    // The unit designer (mode 0); a shown research tree or building upgrade designer is closed
    // first. Refused while the mission disables it, and in a session until every player's
    // information arrived.
    void OpenUnitDesigner();
    // The building upgrade designer (mode 1) for the first selected own building that carries
    // equipment (none when there is no such selection); a shown unit designer is closed first.
    void OpenDesignerForSelection();
    // The shortcuts a full-screen screen lets through (the designers and the pause) for a released
    // key's scan code: 1 when consumed; *pauseChanged is set when the pause changed.
    int HandleDialogShortcut(uint32_t scanCode, int* pauseChanged);
    // The keys of the map view that open a designer: 1 when the key was one of them.
    int RunScreenShortcut(uint32_t scanCode);
    // The shown screen dialog shows the pause state anew.
    void RefreshOpenDialogPausedInfo();
    // The shown screen dialog, or null.
    IScreenDialog* ShownScreenDialog() const;
    void OnDesignAdded(int32_t designId) override;
    void OnDesignChanged(int32_t designId, int32_t number, int32_t how) override;

    // --- world-player notices and world clean-up (game_interface_notices.cpp) ---
    void OnUnitAdded(CGameObject* unit, int way, CGameObject* source) override;
    void OnUnitRemoved(CGameObject* unit) override;
    void OnBuildingAdded(CGameObject* building) override;
    void OnBuildingRemoved(CGameObject* building) override;
    void OnSecondaryBuildingAdded(CGameObject* object) override;
    void OnSecondaryBuildingRemoved(CGameObject* object) override;
    void OnPlatoonAdded(CGameObject* platoon) override;
    void OnResearchCompleted(int32_t item, int silent) override;
    void OnBuildingActivated(CGameObject* building, int active) override;
    void OnCombatNotice() override;
    void OnObjectJoinedPlatoon(CGameObject* platoon, CGameObject* object) override;
    void OnProductionChanged(CGameObject* factory, int32_t item, int32_t count) override;
    void OnProductionItemRemoved(int32_t item) override;
    void OnObjectNotice(CGameObject* object, int32_t value) override;
    void OnResearchListChanged() override;
    void OnProductionCounts(int32_t a, int32_t b) override;
    // --- talk texts and diplomacy announcements (game_interface_commands.cpp) ---
    void ShowTalkText(const char16_t* text) override;
    // A console line for the local player when it is one of the two players: allied (either
    // side; not for the actor while the diplomacy screen is open), declared neutral or an enemy
    // by the other, asked for an alliance, or refused. Nothing between two computer players.
    void AnnounceDiplomacyChange(int a, int b, int code) override;
    void PlayVideoIfPresent(const char* name);
    void ResetBarValues();
    // The research orders of the research tree: queue a research (its missing prerequisites
    // first), take it out of the queue, pause or resume it.
    void OrderResearch(int32_t item);
    void OrderCancelResearch(int32_t item);
    void OrderToggleResearchPause(int32_t item);
    void ChangeProduction(int32_t design, int add);

    // --- production groups (game_interface_production_groups.cpp): units produced from a design
    // in a world join the group the player marked for it with the group key over the design ---
    struct SProductionGroups {
        int32_t world = -1;
        std::vector<std::pair<int32_t, int32_t>> assignments; // {design, group}
    };
    // 1 when the mouse was over a production entry of the building panel and the key was used.
    int ToggleProductionGroup(int32_t group);
    // Units of the design made in the world player's world join the group, or no longer when
    // they joined it already; the group the design has now, -1 for none.
    int32_t AssignProductionGroup(int32_t design, int32_t group);
    void OnUnitProduced(CGameObject* unit, CGameObject* producer);
    // The unit leaves group g (every group with -1).
    void RemoveFromUnitGroups(CGameObject* unit, int32_t group);
    int32_t FindProductionGroups(CWorldPlayer* worldPlayer) const;
    int32_t FindProductionAssignment(int32_t design, int32_t record) const;
    const std::vector<SProductionGroups>& GetProductionGroups() const { return m_productionGroups; }
    // The group new units of the design join in the world player's world; -1 when none.
    int32_t ProductionGroupOf(int32_t design) const;
    // The builder whose construction list the panel shows for a world (null: none).
    CGameObject* CurrentBuilder(int world) const { return m_selection.Builder(world); }

    // --- the mission scripts' console text displays and toolbar fields (game_interface_texts.cpp);
    // a world is a world slot 0..3, any other number changes nothing ---
    int32_t AddConsoleTextDisplay(int world, int32_t row, int32_t left, int32_t width, int32_t style) override;
    void RemoveConsoleTextDisplay(int world, int32_t index) override;
    // Null sets the empty text.
    void SetConsoleText(int world, int32_t index, const char16_t* text);
    void SetConsoleTextFrom(int world, int32_t index, const CRefWString& text);
    // Remakes the displays' controls in the info line and shows those of the current world.
    void RebuildConsoleTexts();
    void ShowConsoleTextsOfWorld(int world);
    // The info line's status text became empty (1) or not (0).
    void SetStatusLineFree(int32_t flag) override;
    int32_t GetConsoleTextRowCount() const { return m_consoleTexts.RowCount(); }
    const CConsoleTextDisplays& ConsoleTexts() const { return m_consoleTexts; }
    // The panels were laid out anew: the pause notice and the console texts again.
    void RefreshInfoLine() override;
    // Field 0..2; null sets the empty text. The field's control shows it at once when the world
    // is the current world and the mission's interface flags give the field to the mission.
    void SetToolbarText(int world, int32_t field, const char16_t* text);
    void SetToolbarTextFrom(int world, int32_t field, const CRefWString& text);
    // The tooltip is stored even when it did not change.
    void SetToolbarTooltip(int world, int32_t field, const char16_t* text);
    // The control's tooltip becomes the text, unless it carries that text already (case ignored).
    void AttachToolbarTooltip(int32_t control, const CRefWString& text);
    const CRefWString& ToolbarText(int world, int32_t field) const { return m_toolbar.texts[world & 3][field % 3]; }
    const CRefWString& ToolbarTooltip(int world, int32_t field) const
    {
        return m_toolbar.tooltips[world & 3][field % 3];
    }
    // The console strip's wind text (the strength, then the sector the wind vector points
    // from), the clock text of an hour 0..23 and a minute in the language's 12-hour form, and
    // the question asked before a mission ends (game_interface_wind_clock.cpp).
    static std::u16string FormatWindText(int speed, int32_t x, int32_t y);
    static std::u16string FormatClockText(int hour, int minute);
    static CRefWString GetEndMissionQuestion();
    // The clock and the wind are written again at the next update.
    void ForgetClockAndWind() { m_toolbar.ForgetClockAndWind(); }

    // --- small services and accessors (game_interface_options.cpp) ---
    // Acquires the sound sets of the local race's unit chassis (each id once, variants and the
    // second movement kind left out) and holds them, releasing what it held before. Nothing
    // without a world player.
    void PreloadRaceSoundSets();
    int32_t HeldSoundSetCount() const { return static_cast<int32_t>(m_soundSets.size()); }
    // The current world's rectangle inside its border, within the view limits; right and bottom
    // inclusive. False without a world.
    bool GetUsableWorldRect(STileRect* out) const;
    // The mission ended: the screen dialog and a pending hover tooltip go, and the results screen
    // becomes the screen dialog.
    void ShowResultsScreen();
    CCommandList& GetCommandList() { return m_commandList; }
    // The command list of the objects in the slot (game_interface_command_list.cpp): their own
    // entries, the group entries of a selection of several, without the commands the mission
    // disabled; `clear` clears the objects' change bits 8 to 10. Dead objects leave the list.
    void BuildCommandList(CCommandList& list, CObjectRefArray** slot, int clear);
    // Once a frame: the interface's list follows the first own selected object that changed
    // (bit 9 rebuilds the list, bit 8 refreshes the entries' texts, pictures and mixed marks).
    void UpdateCommandList();
    CDynArray<SSelectionGroup>& GetUnitGroups() { return m_groupState.groups; }
    CGameObject* GetKeptBuilder() const { return m_selection.Builder(m_player.currentWorld); }
    // The building panel's saved first entry of a page (world 0..3, page 0..4); 0 outside.
    int32_t GetSavedPagePosition(int world, int page) const;
    void SetSavedPagePosition(int world, int page, int32_t value);
    int32_t GetSavedPageIndex() const { return m_panels.bottomPanelTab; }
    void SetSavedPageIndex(int32_t index) { m_panels.bottomPanelTab = index; }
    bool IsTransportPanelDocked() const { return m_panels.transportPanelDocked != 0; }
    void SetTransportPanelDocked(bool docked) { m_panels.transportPanelDocked = docked ? 1 : 0; }
    // The local player's profile; null while none is loaded.
    SPlayerProfile* GetPlayerProfile() const;
    // The profile design list of the local player's race holds a design of that shape; the
    // toggle stores a copy, or removes the one of that shape.
    int IsProfileDesign(const CUnitDesign& design) const;
    void ToggleProfileDesign(const CUnitDesign& design);

    // The scripts' side of the same (IGameInterface): a side colour 0..15 wraps the text in its
    // colour markup first.
    void SetMissionConsoleText(int world, int32_t index, const CRefWString& text, int32_t sideColour) override;
    void SetMissionToolbarText(int world, int32_t field, const CRefWString& text, int32_t sideColour) override;
    void SetMissionToolbarTooltip(int world, int32_t field, const CRefWString& text) override;

private:
    // Tests reach the private state through this access, which only tests define.
    friend struct SGameInterfaceTestAccess;

    // The state objects.
    SControllerPlayer m_player;
    SSelectionState m_selection;
    SControllerCountdowns m_countdowns;
    SPanelState m_panels;
    SNetOrderState m_net;
    CCommandStateSet m_commandStates;
    CCommandList m_commandList;
    CWaitingDesigns m_waitingDesigns;
    CMusicPlaylist m_playlist;
    CConsoleTextDisplays m_consoleTexts;
    // Not saved.
    std::vector<CSoundSet*> m_soundSets; // counted
    std::unique_ptr<IPlacementCursor> m_placementCursor;
    SBoxSelection m_box;
    SHoverState m_hover;
    SToolbarState m_toolbar;
    SGroupState m_groupState;
    std::vector<SProductionGroups> m_productionGroups;
    SOrderState m_order;

    template <class Walk>
    void WalkSavedLayout(Walk& walk);
    // The technology of the controlled player (null without one).
    const CPlayerTech* ControlledTech() const;
    // The menu resource the game's kind calls for.
    int32_t ChooseMenuResource() const;
    // Loads the menu of that resource in place of the one held (none when it does not load).
    void LoadMenu();
    void ReleaseSessionObjects();
    // Opens the designer in a mode unless a screen dialog is shown.
    void OpenDesignerScreen(int32_t mode, CGameObject* building);
    // The cursor's steps (game_interface_cursor.cpp).
    uint32_t AddCursorOverlays(uint32_t kind);
    void StepHoverTooltip(CGameObject* object);
    int32_t RangeRuleKind(CGameObject* target, int targetX, int targetY, int targetLevel, bool* attackable);
    // The screen of a kind becomes the open dialog, unless a shown one is open (actions).
    bool OpenScreenDialog(int kind, int mode, CGameObject* factory);
    void CloseOpenDialog();
    // The recording keys (actions 171-174).
    void RecordKey();
    void QuickRecordKey(int pressed);
    void RepeatKey();
    void ExecuteKey();
    // World player and tick (game_interface_tick.cpp): what a world that goes away leaves behind
    // is forgotten; the selection, dialog and bar checks of every 15th tick; the banners.
    void ForgetWorld(CWorld* world, int index);
    void PeriodicChecks();
    void RegisterPlayerBanners();
    // The entries shown for several objects are compared between the objects again: a command
    // whose label or picture differs is marked mixed (the building case asks the first object's
    // list).
    void RefreshMixedEntries(bool building);
};

// The byte angle (256 to the turn, from the negative y axis towards the positive x axis) of a
// wind vector, and the translation key of its compass sector.
int32_t WindDirection(int32_t x, int32_t y);
const char* WindDirectionKey(int32_t direction);
// Removes dead objects from the front of the list until a live one leads; an emptied list is
// deleted and the slot cleared.
void DropDeadLeadingObjects(CObjectRefArray** slot);
// The formation mode's label key and picture on the formation button.
const char* FormationLabelKey(int32_t mode);
int32_t FormationSkin(int32_t mode);

// Queues one copy of the command per live target (dead entries leave the list), each with no
// units.
void QueueOrderPerTarget(CWorldPlayer* worldPlayer, CCommand* command, CObjectRefArray* targets);

// The clock of a game tick: a day is 16384 ticks, from 0:00 to 23:59.
struct SClockTime {
    int hours = 0;
    int minutes = 0;
};
SClockTime ClockTimeOfDay(uint32_t tick);

// The "SelectionType" option: 0 selects a box by its tiles, non-zero by the rectangle the view
// shows turned by the camera angle.
int32_t& SelectionTypeOption();

// The interface's console flags, registered in order; 1 when all were added.
int RegisterControllerConsoleFlags(class CConsole& console);

// The interface's console flags.
struct SControllerFlags {
    int32_t showMapAtStart = 1;
    int32_t showPanelAtStart = 1;
    int32_t restMoneyInBuildingTooltip = 1;
    int32_t showSetSpeedTextInSingle = 1;
    int32_t showPlayerTalkDescription = 1;
    int32_t checkCursorBuildingRange = 1;
    int32_t startWithAdvancedCommands = 0;
    int32_t useRightClickProperties = 1;
    int32_t useRightClickPropertiesOnShiftDown = 1;
    int32_t drawNotSelectedBuilder = 1;
    int32_t unitInOnlyOneGroup = 1;
    int32_t showBuildingTooltips = 1;
    int32_t showUnitTooltips = 1;
    // Tooltips of the interface bar and the mini-map.
    int32_t showOtherToolTips = 1;
};
SControllerFlags& ControllerFlags();
