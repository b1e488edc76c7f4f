// The interface actions (command numbers 129-288): what the player asks of the interface rather
// than of units. Keys reach them through the shortcut table, the bar's and the panels' buttons
// through their window procedures, command buttons through ExecuteCommand. The screens they open
// are the controller's one open dialog: an action does nothing while a shown dialog is open, and
// a new screen replaces one that is no longer shown. In a network game (or a watched replay) the
// actions that change the game for everyone (speed, pause, map signs) travel as commands.

#include "core/text/translation.h"
#include "interface/actions/shortcut_dispatch.h"
#include "interface/controller/controller_services.h"
#include "interface/controller/game_interface.h"
#include "interface/controller/options/game_speed.h"
#include "interface/cursor/cursor_object_queries.h"
#include "interface/front_end/interface_window_proc.h"
#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/layout/console_window.h"
#include "interface/layout/input_dispatch.h"
#include "interface/layout/viewport_placement.h"
#include "interface/layout/viewports.h"
#include "interface/minimap/mini_map.h"
#include "interface/session/order_session.h"
#include "objects/commands/command.h"
#include "players/player.h"
#include "players/world/computer_players.h"
#include "players/world/world_player.h"
#include "render/camera/views.h"
#include "ui/input.h"
#include "ui/message_box.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_map.h"
#include "world/game/world_slots.h"

namespace {

// Hide-mask bits the actions test.
namespace Hidden {
// Turns one action number into a dialog, a camera or selection change, or a command. The
// dispatcher handles the numbered ranges first and the single actions in a switch; the menu
// handler reaches the same screens with its own ids. Screens opened here share one reference,
// m_panels.openDialog, which the update drops once the screen is gone or no longer applies. Speed,
// pause and map sign ask first whether a session runs: if so they only send a command, otherwise
// they act at once.
constexpr uint32_t ResearchTree = 0x01;
// 0x02 and 0x04 hide the unit and the factory designer, which the designers' openers test.
constexpr uint32_t Alliances = 0x08;
constexpr uint32_t GiveMoney = 0x10;
constexpr uint32_t GiveUnits = 0x20;
constexpr uint32_t Interface = 0x40;
constexpr uint32_t Map = 0x80;
constexpr uint32_t Panel = 0x100;
constexpr uint32_t NextWorld = 0x200;
constexpr uint32_t Tunnels = 0x800;
constexpr uint32_t AdvancedMode = 0x1000;
} // namespace Hidden

constexpr int32_t kMenuLoad = 8193;
constexpr int32_t kMenuSave = 8194;
constexpr int32_t kMenuRestart = 8196;
constexpr int32_t kMenuAlliance = 8199;
constexpr uint8_t kPausePlayerCommand = 0xFD;
constexpr int32_t kSignDuration = 1200;
constexpr uint32_t kRestartQuestionStyle = 0x1004;
constexpr int32_t kWorldKindMission = 0;
constexpr int32_t kWorldKindMainBase = 2;
// The build shortcuts' (kind, sub-kind), actions 269 to 288.
constexpr int32_t kBuildKinds[20][2] = {{1, 0},  {2, 0},  {3, 0},  {4, 0},  {5, 0},  {6, 0},  {7, 0},
                                        {8, 0},  {0, 8},  {0, 7},  {11, 4}, {11, 5}, {11, 6}, {13, 0},
                                        {14, 0}, {15, 0}, {16, 0}, {0, 1},  {0, 2},  {0, 3}};

uint32_t HideMask() { return InterfaceHost().HideMask(); }
// True when at least one of the bits is set, so an action that passes two bits is hidden by either
// of them.
bool MaskHides(uint32_t bits) { return (HideMask() & bits) != 0; }
bool InSession() { return IsSessionOrderMode(); }

// Message 0 only notes the answer and message 2 acts on the last one noted. No answer, -1, counts
// as no. Each message then goes on to QuestionDialogProc, which does the rest of the dialog's
// work.
int32_t RestartQuestionProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    if (message == 0)
        InterfaceState().restartAnswer = wparam;
    if (message == 2) {
        const int32_t answer = InterfaceState().restartAnswer == -1 ? kIdNo : InterfaceState().restartAnswer;
        // Reset before the restart, so that the same yes can't be used twice.
        InterfaceState().restartAnswer = -1;
        if (answer == kIdYes && InterfaceController() != nullptr)
            GameServices().flow->RestartMission();
    }
    return QuestionDialogProc(dialog, message, wparam, lparam);
}

// The first world slot whose world player (of the controlled player) has the kind.
int FirstWorldOfKind(const CWorldPlayer* controlled, int32_t kind)
{
    // A missing world player or owner gives -1, as does a player with no world of that kind; the
    // caller tests for a slot of at least 0.
    const CPlayer* player = controlled != nullptr ? controlled->GetOwner() : nullptr;
    if (player == nullptr)
        return -1;
    for (int slot = 0; slot < kWorldSlots; ++slot) {
        const CWorldPlayer* worldPlayer = player->GetWorldPlayer(slot);
        if (worldPlayer != nullptr && worldPlayer->worldRole == kind)
            return slot;
    }
    return -1;
}

} // namespace

// --- the open dialog ---------------------------------------------------------------------------

bool CGameInterface::OpenScreenDialog(int kind, int mode, CGameObject* factory)
{
    // A dialog counts as open only while it is both alive and shown; the false result leaves it in
    // place.
    if (m_panels.openDialog && m_panels.openDialog->IsAlive() != 0 && m_panels.openDialog->IsShown() != 0)
        return false;
    CloseHoverTooltip();
    // The old screen's reference is let go before the new one is created, so the slot no longer
    // keeps it alive. Adopt takes over the reference that CreateScreenDialog hands out; a null
    // result makes this method return false.
    m_panels.openDialog = TRefPtr<IScreenDialog>();
    m_panels.openDialog = TRefPtr<IScreenDialog>::Adopt(ControllerServices().CreateScreenDialog(kind, mode, factory));
    return static_cast<bool>(m_panels.openDialog);
}

// Keeps the dialog in step with the selection. The first group of kinds doesn't depend on it and
// stays until closed elsewhere. Kind13 stays while its answer is 1 or something is selected,
// Properties while it has command content, and other kinds are closed on this call.
void CGameInterface::UpdateOpenDialog(bool selectionEmpty)
{
    IScreenDialog* dialog = m_panels.openDialog.Get();
    if (dialog == nullptr)
        return;
    if (dialog->IsAlive() == 0 || dialog->IsShown() == 0) {
        m_panels.openDialog = TRefPtr<IScreenDialog>();
        return;
    }
    switch (dialog->Kind()) {
    case DialogKind::UnitDesigner:
    case DialogKind::ResearchTree:
    case DialogKind::Diplomacy:
    case DialogKind::AllianceRequest:
    case DialogKind::Paused:
    case DialogKind::SaveLoad:
        return;
    case DialogKind::Kind13:
        if (dialog->PlayerAnswer() == 1 || !selectionEmpty)
            return;
        break;
    case DialogKind::Properties:
        if (dialog->HasCommandContent() != 0)
            return;
        break;
    default:
        break;
    }
    // Close comes before the release, since the local variable is a plain pointer that the
    // reference keeps alive.
    dialog->Close(-1);
    m_panels.openDialog = TRefPtr<IScreenDialog>();
}

namespace {

bool ShownDialogOfKind(const TRefPtr<IScreenDialog>& dialog, int kind)
{
    return dialog && dialog->IsAlive() != 0 && dialog->IsShown() != 0 && dialog->Kind() == kind;
}

} // namespace

// Unlike OpenScreenDialog this doesn't ask whether the dialog is shown: whatever is held is closed
// and released.
void CGameInterface::CloseOpenDialog()
{
    if (m_panels.openDialog) {
        m_panels.openDialog->Close(-1);
        m_panels.openDialog = TRefPtr<IScreenDialog>();
    }
}

// The designers' openers (OpenUnitDesigner, OpenDesignerForSelection) are the screens' own
// (controller/game_interface_screens.cpp).

void CGameInterface::OpenResearchTree()
{
    if (MaskHides(Hidden::ResearchTree))
        return;
    // A shown unit designer would make OpenScreenDialog refuse, so it is closed first; other shown
    // dialogs still block the tree.
    if (ShownDialogOfKind(m_panels.openDialog, DialogKind::UnitDesigner))
        CloseOpenDialog();
    OpenScreenDialog(DialogKind::ResearchTree, 0, nullptr);
}

namespace {

// Needs an owner with the right for what is given, units or money, and a yes from HasAlliedAI. A
// null world player or owner means no.
bool MayGive(const CWorldPlayer* worldPlayer, bool units)
{
    const CPlayer* player = worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr;
    if (player == nullptr)
        return false;
    return (units ? player->canGiveUnits : player->canGiveMoney) != 0 && HasAlliedAI(*worldPlayer) != 0;
}

} // namespace

void CGameInterface::OpenGiveUnitsDialog()
{
    // Units come from the selection, so it must be commandable as well; money doesn't need one.
    // The mode separates the two uses of Kind13: 0 for units, 1 for money.
    if (MaskHides(Hidden::GiveUnits) || !MayGive(m_player.worldPlayer, true) || !IsSelectionCommandable())
        return;
    OpenScreenDialog(DialogKind::Kind13, 0, nullptr);
}

void CGameInterface::OpenGiveMoneyDialog()
{
    if (MaskHides(Hidden::GiveMoney) || !MayGive(m_player.worldPlayer, false))
        return;
    OpenScreenDialog(DialogKind::Kind13, 1, nullptr);
}

// --- speed, map sign, session commands -------------------------------------------------------

namespace {

// Builds a command that carries just a number and a parameter. Release comes after IssueCommand
// and gives up the reference held since creation.
void IssueInterfaceCommand(CGameInterface& gi, int32_t number, int32_t parameter = 0)
{
    CCommand* command = new CCommand(static_cast<uint16_t>(number));
    if (command == nullptr)
        return;
    command->m_parameter = parameter;
    gi.IssueCommand(command, nullptr, nullptr);
    command->Release();
}

void ShowSpeedText(const char* key)
{
    // The line is optional, and the speed methods reach it only outside a session, as they return
    // earlier within one.
    if (ControllerFlags().showSetSpeedTextInSingle != 0)
        ShowConsoleLine(Translate(key));
}

} // namespace

void CGameInterface::SpeedUp()
{
    // The limit is tested before the session branch, so at top speed no command is issued either.
    if (GameServices().pacing->GameRate() >= GameSpeed::kMaximum)
        return;
    if (InSession()) {
        IssueInterfaceCommand(*this, InterfaceAction::IncreaseSpeed);
        return;
    }
    IncreaseGameSpeed();
    ShowSpeedText("translateMessageSpeedUp");
}

void CGameInterface::SlowDown()
{
    // A rate below kMinimumStep + 1 has no further step down, so nothing happens there, in a
    // session or out of it.
    if (GameServices().pacing->GameRate() < GameSpeed::kMinimumStep + 1)
        return;
    if (InSession()) {
        IssueInterfaceCommand(*this, InterfaceAction::DecreaseSpeed);
        return;
    }
    DecreaseGameSpeed();
    ShowSpeedText("translateMessageSpeedDown");
}

void CGameInterface::DefaultSpeed()
{
    if (GameServices().pacing->GameRate() == GameSpeed::kDefault)
        return;
    if (InSession()) {
        IssueInterfaceCommand(*this, InterfaceAction::DefaultSpeed);
        return;
    }
    ResetGameSpeed();
    ShowSpeedText("translateMessageSpeedDefault");
}

// Takes its point from the current view's camera. Outside a session the sign goes straight onto
// the map with its duration; in a session the point travels in a command with the view level and
// the player.
void CGameInterface::SendMapSign()
{
    CCameraSystem& cameras = Cameras();
    if (cameras.currentViewIndex < 0 || m_player.worldPlayer == nullptr)
        return;
    float x = 0, y = 0, distance = 0, alpha = 0, angle = 0;
    cameras.GetViewCamera(&x, &y, &distance, &alpha, &angle, cameras.currentViewIndex);
    const int level = CurrentViewLevel();
    if (!InSession()) {
        if (CWorld* world = m_player.worldPlayer->GetWorld())
            WorldMap().AddSign(*world, int(x), int(y), 0, level, kSignDuration);
        return;
    }
    CCommand* command = new CCommand(InterfaceAction::SendMapSign);
    if (command == nullptr)
        return;
    // Coordinates lose their fraction and then all but the low byte: 37.8 becomes 37, and only
    // 0..255 comes through unchanged.
    command->m_bytes[0] = uint8_t(int(x));
    command->m_bytes[1] = uint8_t(int(y));
    command->m_bytes[2] = uint8_t(level);
    command->m_parameter = m_player.worldPlayer->playerIndex;
    IssueCommand(command, nullptr, nullptr);
    command->Release();
}

void CGameInterface::SendCommand169(int32_t value)
{
    if (!InSession() || m_player.worldPlayer == nullptr)
        return;
    CCommand* command = new CCommand(169);
    if (command == nullptr)
        return;
    // The player sits in byte 0 and the low byte of the value in byte 3. Command 170 carries no
    // player and puts its value in byte 0 instead.
    command->m_bytes[0] = uint8_t(m_player.worldPlayer->playerIndex);
    command->m_bytes[3] = uint8_t(value);
    IssueCommand(command, nullptr, nullptr);
    command->Release();
}

void CGameInterface::SendCommand170(int32_t value)
{
    if (!InSession())
        return;
    CCommand* command = new CCommand(170);
    if (command == nullptr)
        return;
    command->m_bytes[0] = uint8_t(value);
    IssueCommand(command, nullptr, nullptr);
    command->Release();
}

// --- the construction panel's tabs -----------------------------------------------------------

void CGameInterface::SelectBuildTab(int32_t tab)
{
    IControllerServices& panel = ControllerServices();
    // An index outside the present tabs is dropped, so the five fixed tab shortcuts do nothing for
    // tabs that don't exist.
    if (tab >= 0 && tab < panel.BuildTabCount())
        panel.SelectBuildTab(tab);
}

void CGameInterface::SelectPreviousBuildTab()
{
    IControllerServices& panel = ControllerServices();
    const int32_t count = panel.BuildTabCount(), current = panel.CurrentBuildTab();
    // Wraps from the first tab to the last: with 5 tabs, 0 gives 4. A negative current tab also
    // leads to the last one, and a panel without tabs is left alone.
    if (count > 0)
        panel.SelectBuildTab(current <= 0 ? count - 1 : current - 1);
}

void CGameInterface::SelectNextBuildTab()
{
    IControllerServices& panel = ControllerServices();
    const int32_t count = panel.BuildTabCount(), current = panel.CurrentBuildTab();
    // Wraps the other way: with 5 tabs, 4 gives 0, and a current tab of -1 gives 0 too.
    if (count > 0)
        panel.SelectBuildTab(current + 1 >= count ? 0 : current + 1);
}

void CGameInterface::ScrollBuildTabBack()
{
    if (ControllerServices().CurrentBuildTab() >= 0)
        ControllerServices().ScrollBuildTab(false);
}

void CGameInterface::ScrollBuildTabForward()
{
    if (ControllerServices().CurrentBuildTab() >= 0)
        ControllerServices().ScrollBuildTab(true);
}

// Only the first live object decides. If its owner is the controlled player the command list is
// rebuilt; otherwise, or with nothing selected, it is emptied. The panels are refreshed last, when
// both the mode and the list are up to date.
void CGameInterface::SetCommandPanelMode(int advanced)
{
    m_panels.advancedCommands = advanced != 0 ? 1 : 0;
    CObjectRefArray* selection = *GetSelectionSlot();
    CGameObject* first = selection != nullptr ? selection->LiveAt(0) : nullptr;
    if (first != nullptr && first->GetOwner() != nullptr && first->GetOwner()->playerIndex == m_player.playerIndex)
        BuildCommandList(m_commandList, GetSelectionSlot(), 1);
    else
        m_commandList.Clear();
    ControllerServices().RefreshCommandPanels();
}

// --- the restart question and the menu -------------------------------------------------------

void CGameInterface::AskRestart()
{
    if (InSession())
        return;
    const SGameRecord& record = GameRecord();
    // Three wordings: a single game or campaign tag 18 asks about the game; otherwise a world in
    // slot 0 means the mission and an empty slot 0 the base.
    const char* key = record.state == eGameSingle || record.campaignTag == 18 ? "translateRestartGameSingleMessage"
                      : GetWorldSlot(0) != nullptr                             ? "translateRestartMissionMessage"
                                                                               : "translateRestartBaseMessage";
    // Must precede the box: RestartQuestionProc reads -1 as no answer, and a leftover yes would
    // restart the game on a box closed without one.
    InterfaceState().restartAnswer = -1;
    ShowMessageBox(CRefWString(Translate(key)), kRestartQuestionStyle, RestartQuestionProc, nullptr);
}

// Returns 1 for every message, handled or not. Load and save share the SaveLoad screen, told apart
// by mode 1 and mode 0, and neither opens in a session.
int CGameInterface::OnMenuCommand(uint32_t message, int32_t command)
{
    if (message != 273)
        return 1;
    switch (command) {
    case kMenuLoad:
        if (!InSession())
            OpenScreenDialog(DialogKind::SaveLoad, 1, nullptr);
        break;
    case kMenuSave:
        if (!InSession())
            OpenScreenDialog(DialogKind::SaveLoad, 0, nullptr);
        break;
    case kMenuRestart:
        AskRestart();
        break;
    case kMenuAlliance:
        if (!MaskHides(Hidden::Alliances))
            OpenScreenDialog(DialogKind::Diplomacy, 0, nullptr);
        break;
    default:
        break;
    }
    return 1;
}

// --- the dispatcher --------------------------------------------------------------------------

void CGameInterface::ExecuteAction(int32_t action, int pressed, int fromKey)
{
    using namespace InterfaceAction;
    (void)fromKey;
    // Handed on with its pressed state before releases are dropped below.
    if (action == QuickRecord) {
        QuickRecordKey(pressed);
        return;
    }
    // Every other action acts on a press (a key's release fires the quick record only).
    if (pressed == 0)
        return;
    CObjectRefArray* selection = *GetSelectionSlot();
    const auto liveSelected = [selection] {
        // Counts up to the first index without a live object and takes that as the selection's
        // end.
        int32_t n = 0;
        while (selection != nullptr && selection->LiveAt(n) != nullptr)
            ++n;
        return n;
    };
    // The ranges are tested before the switch, and each subtracts its first number to get an index
    // from 0.
    if (action >= FirstCreateGroup && action < FirstCreateGroup + 10) {
        CreateGroup(action - FirstCreateGroup);
        return;
    }
    if (action >= FirstSelectGroup && action < FirstSelectGroup + 10) {
        RecallGroup(action - FirstSelectGroup, 0, 0);
        return;
    }
    if (action >= FirstRemoveFromGroup && action < FirstRemoveFromGroup + 10) {
        // Only an own selection may change the group, and the list is refreshed after the removal
        // so that it shows the result.
        if (IsSelectionOwn()) {
            RemoveSelectionFromGroup(action - FirstRemoveFromGroup);
            ControllerServices().RefreshGroupList();
        }
        return;
    }
    if (action >= FirstPlatoon && action < FirstPlatoon + 10) {
        const int32_t n = action - FirstPlatoon;
        // The high half of lastMark holds the platoon chosen last. The first press of 3 selects it
        // and stores 3 there; a second press finds the same number and centres the view. The low
        // half is carried over unchanged.
        const int32_t last = (m_groupState.lastMark >> 16) & 0xFFFF;
        if (last == n)
            CentreOnPlatoon(n);
        else
            SelectPlatoon(n, 0, 0);
        m_groupState.lastMark = (m_groupState.lastMark & 0xFFFF) | (n << 16);
        return;
    }
    if (action >= FirstSelectVisible && action < FirstSelectVisible + 5) {
        // The filter numbers don't follow the action order: the second action uses 2 and the third
        // 1.
        static constexpr int kFilters[5] = {0, 2, 1, 3, 4};
        const uint32_t keys = InterfaceInput() != nullptr ? InterfaceInput()->GetFlags() : 0;
        // Ctrl wins when both keys are held; without an input object the mode is 0.
        const int mode = (keys & kInputCtrl) != 0 ? 1 : (keys & kInputAlt) != 0 ? 2 : 0;
        ResetOrderState(0);
        SelectVisibleUnits(kFilters[action - FirstSelectVisible], mode, nullptr);
        AfterSelectionChange(1, 0, 0);
        return;
    }
    if (action >= FirstMiniMap && action <= LastMiniMap) {
        // The button ids must run in the same order as the actions from FirstMiniMap on.
        OnMiniMapButton(kMiniMapZoomIn + (action - FirstMiniMap));
        return;
    }
    if (action >= FirstBuildTab && action < FirstBuildTab + 5) {
        SelectBuildTab(action - FirstBuildTab);
        return;
    }
    if (action >= FirstCreateMarker && action < FirstCreateMarker + 10) {
        CreateMarker(action - FirstCreateMarker);
        return;
    }
    if (action >= FirstSelectMarker && action < FirstSelectMarker + 10) {
        SelectMarker(action - FirstSelectMarker);
        return;
    }
    if (action >= FirstBombingAttack && action < FirstBombingAttack + 3) {
        // The three actions give 4, 5 and 6.
        StartSuperWeapon(4 + (action - FirstBombingAttack));
        return;
    }
    if (action >= FirstBuild && action <= LastBuild) {
        // Action 269 takes the first row, (1, 0), and 288 the last, (0, 3). The range from
        // FirstBuild to LastBuild must not outgrow the 20 rows.
        const int32_t* kinds = kBuildKinds[action - FirstBuild];
        StartBuildShortcut(kinds[0], kinds[1]);
        return;
    }
    switch (action) {
    case NextAngle:
    case PrevAngle: {
        IPlacementCursor* cursor = m_placementCursor.get();
        // The placement cursor has first claim. Only when there is none or it returns 0 does the
        // action go to the formation, which needs two or more live objects. It goes out as a
        // command outside a session too.
        if (cursor != nullptr && (action == NextAngle ? cursor->RotatePreview() : cursor->RotatePreviewBack()) != 0)
            return;
        if (liveSelected() >= 2)
            IssueInterfaceCommand(*this, action, m_order.formationKind);
        return;
    }
    case ChangeUnitsScript:
        // In a session the script screen also needs HasAllPlayerInformation; a commandable
        // selection is needed in both cases.
        if ((InSession() && !HasAllPlayerInformation()) || !IsSelectionCommandable())
            return;
        OpenScreenDialog(DialogKind::ChangeScript, 0, nullptr);
        return;
    case FirstTargetPoint:
        ShowFirstTargetPoint();
        return;
    case SecondTargetPoint:
        ShowSecondTargetPoint();
        return;
    case InterfaceAction::CycleFormation:
        // The class name is spelled out because the case label and the method share one name:
        // inside a method the member hides the action constant, so both are qualified.
        CGameInterface::CycleFormation();
        return;
    case InterfaceAction::Save:
    case InterfaceAction::Load:
        if (!InSession())
            OpenScreenDialog(DialogKind::SaveLoad, action == InterfaceAction::Save ? 0 : 1, nullptr);
        return;
    case QuickSave:
        if (InSession())
            return;
        GameServices().flow->QuickSave();
        ShowConsoleLine(Translate("translateConsoleQuickSaveMessage"));
        return;
    case Construction:
        OpenUnitDesigner();
        return;
    case Research:
        OpenResearchTree();
        return;
    case DesignerForSelection:
        OpenDesignerForSelection();
        return;
    case Alliances:
        if (!MaskHides(Hidden::Alliances))
            OpenScreenDialog(DialogKind::Diplomacy, 0, nullptr);
        return;
    case GiveUnits:
        OpenGiveUnitsDialog();
        return;
    case GiveMoney:
        OpenGiveMoneyDialog();
        return;
    case InterfaceAction::ShowAssemblyPoint:
        CGameInterface::ShowAssemblyPoint();
        return;
    case PowerNetwork:
    case CommandSelection:
    case ExtendedCommandSelection:
    case TunnelSelection:
        // These four overlays belong to the placement cursor and do nothing without one.
        if (IPlacementCursor* cursor = m_placementCursor.get()) {
            if (action == PowerNetwork)
                cursor->TogglePowerNetwork();
            else if (action == CommandSelection)
                cursor->ToggleCommandSelection();
            else if (action == ExtendedCommandSelection)
                cursor->ToggleExtendedCommandSelection();
            else
                cursor->ToggleTunnelOverlay();
        }
        return;
    case InterfaceAction::ShowLastTalkEvent:
        CGameInterface::ShowLastTalkEvent();
        return;
    case Follow:
        ToggleFollow();
        return;
    case ShowSelectedUnit:
        CentreOnObject(selection != nullptr ? selection->LiveAt(0) : nullptr);
        return;
    case ShowNorth:
        Cameras().TurnCurrentViewNorth();
        return;
    case Pause:
        if (InSession()) {
            // In a session a single byte is queued as a player command and the pause is not
            // applied here.
            const uint8_t byte = kPausePlayerCommand;
            OrderSession().QueuePlayerCommand(&byte, 1);
            return;
        }
        PauseGame(GameServices().pacing->IsGamePaused() ? 0 : 1);
        // The pacing is asked again instead of trusting the request; once the game runs, the pause
        // countdown is set back to -1.
        if (!GameServices().pacing->IsGamePaused())
            m_countdowns.pauseCountdown = -1;
        return;
    case IncreaseSpeed:
        SpeedUp();
        return;
    case DecreaseSpeed:
        SlowDown();
        return;
    case InterfaceAction::DefaultSpeed:
        CGameInterface::DefaultSpeed();
        return;
    case Record:
        RecordKey();
        return;
    case Repeat:
        RepeatKey();
        return;
    case Execute:
        ExecuteKey();
        return;
    case ToggleMap:
        // Either hide bit blocks the toggle; the requested state is the opposite of the shown
        // flag.
        if (!MaskHides(Hidden::Interface | Hidden::Map))
            InterfaceHost().ShowInterfaceMap(InterfaceState().Has(kInterfaceMapShown) ? 0 : 1);
        return;
    case TogglePanel:
        if (!MaskHides(Hidden::Interface | Hidden::Panel))
            InterfaceHost().ShowInterfacePanel(InterfaceState().Has(kInterfacePanelShown) ? 0 : 1);
        return;
    case ToggleTunnels: {
        if (MaskHides(Hidden::Interface | Hidden::Tunnels))
            return;
        const bool tunnel = CurrentViewLevel() == 1;
        const CViewport* viewport = CurrentViewport();
        const CViewportCamera* camera = viewport != nullptr ? viewport->CurrentCamera() : nullptr;
        const CWorld* world = camera != nullptr ? camera->GetWorld() : nullptr;
        // Going down needs a world with tunnels, so a missing viewport, camera or world refuses
        // it. Coming back up skips that test.
        if (!tunnel && (world == nullptr || world->hasTunnels == 0))
            return;
        SetViewLevel(tunnel ? 0 : 1, -1, 0);
        return;
    }
    case InterfaceAction::NextWorld:
        if (!MaskHides(Hidden::Interface | Hidden::NextWorld))
            ShowNextWorld();
        return;
    case GoToMission:
    case GoToMainBase: {
        const int slot = FirstWorldOfKind(m_player.worldPlayer, action == GoToMission ? kWorldKindMission
                                                                                      : kWorldKindMainBase);
        // Without a world of that kind the slot is -1 and the view stays where it is.
        if (slot >= 0)
            ShowWorldInView(slot, -1, 0);
        return;
    }
    case SecondaryWorld:
        GoToSecondaryWorld();
        return;
    case ThirdWorld:
        GoToThirdWorld();
        return;
    case ScrollHorzPrev:
        SelectPreviousBuildTab();
        return;
    case ScrollHorzNext:
        SelectNextBuildTab();
        return;
    case ScrollVertPrev:
        ScrollBuildTabBack();
        return;
    case ScrollVertNext:
        ScrollBuildTabForward();
        return;
    case InterfaceAction::GoToNextUnit:
        CGameInterface::GoToNextUnit();
        return;
    case InterfaceAction::SendMapSign:
        CGameInterface::SendMapSign();
        return;
    case SwitchAdvancedMode:
        if (!MaskHides(Hidden::Interface | Hidden::AdvancedMode))
            ToggleAdvancedCommands();
        return;
    default:
        // The camera keys (135-144) and the edge grid (242) are polled; 167-170 do nothing.
        return;
    }
}
