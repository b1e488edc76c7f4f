/*
 * Receives the messages of the interface's windows and sends them down one of two paths by the
 * interface mode. In the front end, a button's id is taken as a screen code: FrontEndCommand ends
 * the dialog with it and FrontEndDialogEnded opens what it names. In a game, the commands of the
 * bar, mini map and game menu are carried out, and what is left goes to the controller or the
 * default procedure. Message boxes leave their answers in the interface state, where message 275
 * picks them up; -1 there means no answer.
 */
#include "interface/front_end/interface_window_proc.h"

#include "core/app/briefing_dialog.h"
#include "core/app/system_services.h"
#include "core/io/files/file_system.h"
#include "core/text/resource_path.h"
#include "core/text/translation.h"
#include "interface/controller/game_interface.h"
#include "interface/controller/options/game_speed.h"
#include "interface/minimap/mini_map.h"
#include "interface/front_end/front_end.h"
#include "interface/front_end/front_end_screens.h"
#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/layout/input_dispatch.h"
#include "interface/layout/interface_bar.h"
#include "interface/layout/interface_layout.h"
#include "interface/layout/panel_docking.h"
#include "interface/layout/viewport_placement.h"
#include "interface/layout/viewports.h"
#include "interface/session/order_session.h"
#include "interface/session/pause_notice.h"
#include "players/builtins/player_script_host.h"
#include "players/profiles/profiles.h"
#include "ui/controls/control.h"
#include "ui/message_box.h"
#include "ui/skin.h"
#include "ui/text/game_font.h"
#include "ui/text/text_measure.h"
#include "ui/toolkit.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/game/game_state.h"
#include "world/missions/mission_manager.h"
#include "world/missions/results_data.h"
#include "world/services/player_objects.h"
#include "world/world_list.h"

namespace {

constexpr uint32_t kStringVideo = 5889; // "%s.twv" in "Video"
constexpr uint32_t kVersionLabelStyle = 0x9080000C;
// The lobby's play status of a player who has left the game.
constexpr int kLobbyNoLongerPlaying = 0;

// Actions of the bar's command buttons.
constexpr int32_t kActionConstructor = 148;
constexpr int32_t kActionResearch = 149;
constexpr int32_t kActionAlliance = 151;
constexpr int32_t kActionGiveMoney = 153;

// Stands in for a list control so that ListProfiles can be used to count: the names are ignored
// and only their number is kept.
class CNoProfiles : public IProfileNameList {
public:
    void InsertString(const CRefWString& /*name*/) override { ++count; }
    int count = 0;
};

bool AnyProfile()
{
    CNoProfiles list;
    Profiles().ListProfiles(list);
    return list.count > 0;
}

bool HasOwnProcedure(int32_t kind)
{
    switch (kind) {
    case 0:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 10:
    case 11:
    case 12:
    case 14:
        return true;
    default:
        return false;
    }
}

// Can be null even for a kind that HasOwnProcedure accepts, when no screen is bound for it; the
// caller must test it.
DialogProc OwnProcedure(int32_t kind)
{
    if (kind == ScreenKind::Profiles)
        return ProfileScreenProc;
    return FrontEndScreens().ScreenProcedure(kind);
}

int32_t CurrentKind() { return ScreenCodeKind(int32_t(InterfaceState().screenCode & 0xFFFF)); }
int32_t CurrentIndex() { return ScreenCodeIndex(int32_t(InterfaceState().screenCode & 0xFFFF)); }

void AddVersionLabel()
{
    SInterfaceState& s = InterfaceState();
    CDialog* background = s.frontEndBackground.Get();
    CRefString version;
    // The menu's background and its screen dialog both run this procedure, so message 1 can come
    // more than once; the search for the label keeps it from being added twice.
    if (background == nullptr || GetVersionText(version) == 0 || background->GetItem(kVersionLabelItem) != nullptr)
        return;
    std::u16string text = HasTranslation("translateVersionPrefix") != 0 ? Translate("translateVersionPrefix") : u"ver ";
    // The cast through unsigned char keeps bytes above 127 from being sign-extended: 0xE9 becomes
    // U+00E9, not U+FFE9.
    for (const char* c = version.GetText(); *c != 0; ++c)
        text += char16_t(static_cast<unsigned char>(*c));
    if (HasTranslation("translateVersionTypeInternal") != 0)
        text += Translate("translateVersionTypeInternal");
    CSkin* skin = GetSkinRecord(kSkinBackground);
    const STextSize size = MeasureMarkupText(text, 64, skin != nullptr ? skin->GetPartFont(0) : nullptr, 0);
    TRefPtr<CStaticText> label = TRefPtr<CStaticText>::Adopt(new CStaticText);
    // Placed in the lower left corner: a text 16 high on a screen 600 high starts at 584.
    label->Create(CRefWString(text.c_str()), kVersionLabelStyle,
                  {0, s.screenHeight - size.height, size.width, s.screenHeight}, background, kVersionLabelItem, skin);
}

void RemoveVersionLabel()
{
    CDialog* background = InterfaceState().frontEndBackground.Get();
    if (background == nullptr)
        return;
    if (CUIElement* label = background->GetItem(kVersionLabelItem))
        background->RemoveChild(label);
}

bool CampaignVideoExists(int32_t /*index*/)
{
    // The campaigns of the sample data name no video.
    return false;
}

// Message 0 in the front end; the answer, or -1 to go on to the default procedure.
int32_t FrontEndCommand(CDialog* dialog, int32_t code)
{
    SInterfaceState& s = InterfaceState();
    const int32_t kind = ScreenCodeKind(code);
    switch (kind) {
    case ScreenKind::Campaign:
        if (!CampaignVideoExists(ScreenCodeIndex(code)))
            return 1;
        break;
    case ScreenKind::Credits:
        // Returning 1 without ending the dialog uses up the press, so the player stays on the
        // present screen. The other checks here do the same.
        if (ResourceFileExists(kStringVideo, "", "credits") == 0)
            return 1;
        break;
    case ScreenKind::Nothing:
        if (!AnyProfile())
            return 1;
        break;
    case ScreenKind::GameSettings:
    case ScreenKind::StartCampaign:
    case ScreenKind::StartTutorial:
        if (IsFrontEndOptionLocked(code))
            return 1;
        break;
    case ScreenKind::ExitAsk:
        // Reached twice. The first press finds no answer and asks the question; after a Yes,
        // message 275 sends the same code again while the answer is still set, and the dialog ends
        // below.
        if (s.exitAnswer == -1) {
            ShowMessageBox(CRefWString(Translate("translateExitQuestion")), 4, nullptr, &s.exitAnswer,
                           GetSkinRecord(kSkinQuestionBox));
            return 1;
        }
        break;
    default:
        break;
    }
    // Handled before the control is looked up, because the slide show's exit button carries no
    // screen-code bit and would otherwise go to the default procedure.
    if (kind == ScreenKind::ExitAsk || kind == ScreenKind::ExitNow) {
        dialog->EndDialog(code);
        return 1;
    }
    auto* control = dynamic_cast<CControl*>(dialog->GetItem(code));
    // A code without a control on this dialog also ends it, since it can only be meant as a screen
    // code. Other controls give -1 and keep their normal behaviour.
    if (control == nullptr || (control->GetStateBits() & kScreenCodeButton) != 0) {
        dialog->EndDialog(code);
        return 1;
    }
    return -1;
}

void FrontEndDialogEnded(int32_t result)
{
    SInterfaceState& s = InterfaceState();
    // Must come before the branches below: screenCode still names the screen that has ended, and
    // they change it.
    if (CurrentKind() == ScreenKind::MainMenu)
        RemoveVersionLabel();
    if (s.Has(kInterfaceQuitOnDialogEnd))
        GameServices().pacing->PostQuit();
    // A negative result names no next screen, so whoever closed the dialog decides what follows.
    if (result < 0)
        return;
    const int32_t r = ScreenCodeKind(result);
    // Kinds below 21 are screens to show: 0x0214 opens slide 2. From 21 on they are actions:
    // leaving the program, starting a campaign or the tutorial, and the editor.
    if (r < ScreenKind::ExitAsk) {
        s.screenCode = (s.screenCode & 0xFFFF0000u) | uint32_t(result & 0xFFFF);
        ShowFrontEndScreen(result);
    } else if (r == ScreenKind::ExitAsk || r == ScreenKind::ExitNow) {
        GameServices().pacing->PostQuit();
    } else if (r == ScreenKind::StartCampaign || r == ScreenKind::StartTutorial) {
        StartFrontEndCampaign(result);
    } else if (r == ScreenKind::Editor) {
        // When no editor starts, the screen that led here has already ended, so the main menu is
        // shown in its place.
        if (!FrontEndScreens().StartLevelEditor()) {
            s.screenCode = (s.screenCode & 0xFFFF0000u) | ScreenKind::MainMenu;
            ShowFrontEndScreen(ScreenKind::MainMenu);
        }
    }
}

int32_t FrontEndProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    SInterfaceState& s = InterfaceState();
    // Held: ending a screen may drop the state's reference to it.
    TRefPtr<CDialog> keep(dialog);
    // Only the screen dialog is offered to its own procedure, not the background behind it. A
    // result of 0 stops the message there; any other lets the shared handling below go on.
    if (dialog == s.frontEndScreen.Get() && HasOwnProcedure(CurrentKind())) {
        if (DialogProc own = OwnProcedure(CurrentKind()); own != nullptr && own(dialog, message, wparam, lparam) == 0)
            return 0;
    }
    switch (message) {
    case 1:
        if (CurrentKind() == ScreenKind::MainMenu)
            AddVersionLabel();
        break;
    case 0:
        if (const int32_t answer = FrontEndCommand(dialog, wparam); answer >= 0)
            return answer;
        break;
    case 275:
        if (s.exitAnswer != -1) {
            const int32_t answer = s.exitAnswer;
            // Sent while exitAnswer is still set, which tells FrontEndCommand that the question
            // was answered. Clearing it first would bring the question up again.
            if (answer == kIdYes && s.frontEndScreen)
                s.frontEndScreen->SendMessage(0, MakeScreenCode(CurrentIndex(), ScreenKind::ExitAsk), 0);
            s.exitAnswer = -1;
        }
        break;
    case 2:
        FrontEndDialogEnded(lparam);
        return 1;
    default:
        break;
    }
    return DefaultDialogProc(dialog, message, wparam, lparam);
}

// The player slot of the controller's world player, -1 without one.
int32_t LocalPlayerIndex()
{
    CGameInterface* controller = InterfaceController();
    CWorldPlayer* worldPlayer = controller != nullptr ? controller->GetWorldPlayer() : nullptr;
    IPlayerObjects& players = PlayerObjects::Get();
    const CPlayer* owner = worldPlayer != nullptr ? players.GetOwner(worldPlayer) : nullptr;
    return owner != nullptr ? players.GetFacts(owner).index : -1;
}

// The pending end-mission answer, once a frame; 1 when the game ends.
int AnswerEndMission()
{
    SInterfaceState& s = InterfaceState();
    const int32_t answer = s.endMissionAnswer;
    if (answer == -1)
        return 0;
    // Cleared before anything else so that one answer acts once, though this runs every frame.
    // Answers other than Yes and OK just let the game go on.
    s.endMissionAnswer = -1;
    if (answer != kIdYes && answer != kIdOk)
        return 0;
    InterfaceHost().ClearCornerWindowState();
    const int32_t state = GameRecord().state;
    if (state == eGameSingle || state == eGameNetwork) {
        // A player who ends the game leaves it: the lobby hears that the player no longer plays.
        if (answer == kIdYes)
            PlayerScriptHost().SetLobbyPlayStatus(kLobbyNoLongerPlaying);
        if (state == eGameNetwork || IsSessionOrderMode())
            OrderSession().CloseSession();
        // The game's results follow in the front end (mission result 0); the map is revealed to
        // a player who leaves.
        SnapshotResults(0, answer == kIdYes ? LocalPlayerIndex() : -1);
    }
    SetGameState(eGameFrontEnd);
    return 1;
}

// The press is dropped without a controller, or while a pause blocks input.
void RunBarAction(int32_t action)
{
    CGameInterface* controller = InterfaceController();
    if (controller != nullptr && IsInputBlockedByPause() == 0)
        controller->ExecuteAction(action, 1, 0);
}

int CurrentWorldSlot()
{
    const CViewport* viewport = CurrentViewport();
    return viewport != nullptr ? viewport->CurrentWorldIndex() : -1;
}

// Message 0 of a game window; -1 when it is not one of the interface's commands.
int32_t GameCommand(int32_t id)
{
    using namespace InterfaceCommand;
    using namespace BarItem;
    const SInterfaceState& s = InterfaceState();
    switch (id) {
    case Map:
        // Works as a switch: the shown flag picks 0 to hide or 1 to show. The panel command does
        // the same.
        ShowInterfaceMapWindow(s.Has(kInterfaceMapShown) ? 0 : 1);
        return 1;
    case Panel:
        ShowInterfacePanelWindow(s.Has(kInterfacePanelShown) ? 0 : 1);
        return 1;
    case NextLand:
        ShowNextWorld();
        return 1;
    case Tunnels:
        // Also a switch: a clear camera flag asks for mode 0, a set one for mode 1, in the current
        // viewport only.
        SetViewportCameraMode(IsViewportCameraFlagClear(-1) != 0 ? 0 : 1, s.currentViewport);
        return 1;
    case Research:
        RunBarAction(kActionResearch);
        return 1;
    case Constructor:
        RunBarAction(kActionConstructor);
        return 1;
    case Advanced:
        ToggleAdvancedCommands();
        return 1;
    case Alliance:
        RunBarAction(kActionAlliance);
        return 1;
    case GiveMoney:
        RunBarAction(kActionGiveMoney);
        return 1;
    case Objectives:
        BriefingDialogOpener().OpenBriefingDialog(0);
        return 1;
    case SwapSideViews:
        SwapViewportWorlds(1, 2);
        return 1;
    case SwapUpperView:
        SwapViewportWorlds(1, 0);
        return 1;
    case SwapLowerView:
        SwapViewportWorlds(2, 0);
        return 1;
    default:
        // The mini map's buttons share one range of ids, and the id itself tells OnMiniMapButton
        // which was pressed. Ids outside it give -1 and go on to the controller.
        if (id >= MiniMapFirst && id <= MiniMapLast) {
            OnMiniMapButton(id);
            return 1;
        }
        return -1;
    }
}

// Message 273 of a game window; -1 when it is not one of the game menu's commands.
int32_t MenuCommand(uint32_t message, int32_t command)
{
    SInterfaceState& s = InterfaceState();
    switch (command) {
    case GameMenuCommand::Goals:
        BriefingDialogOpener().OpenBriefingDialog(0);
        return 1;
    case GameMenuCommand::Options:
        FrontEndScreens().OpenOptionsDialog();
        return 1;
    case GameMenuCommand::End: {
        if (s.mode == kInterfaceModeEditor) {
            CGameInterface* controller = InterfaceController();
            // The controller is asked first in the editor, and a 0 from it stops the command
            // without a question. That 0 counts as handled in GameProc, so the controller does not
            // get the command a second time.
            if (controller == nullptr || controller->OnMenuCommand(message, command) == 0)
                return 0;
            ShowMessageBox(CRefWString(Translate("translateMenuEndEditorQuestion")), 4, nullptr, &s.endMissionAnswer);
            return 1;
        }
        // The box only stores its answer; AnswerEndMission acts on it at a later message 275.
        ShowMessageBox(CRefWString(Translate("translateMenuEndMissionQuestion")), 4, nullptr, &s.endMissionAnswer);
        return 1;
    }
    default:
        return -1;
    }
}

int32_t GameProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    // Comes first because the game may end here, and the panel and controller must not then work
    // on the same message.
    if (message == 275 && AnswerEndMission() != 0)
        return 1;
    if (InterfacePanelProc(dialog, message, wparam, lparam) != 0)
        return 1;
    if (message == 0) {
        if (const int32_t answer = GameCommand(wparam); answer >= 0)
            return answer;
    } else if (message == 273) {
        // Zero is a real answer and is returned as it is; only -1 passes the command on.
        if (const int32_t answer = MenuCommand(message, wparam); answer >= 0)
            return answer;
    }
    if (CGameInterface* controller = InterfaceController()) {
        // Commands that nothing above has taken go to the controller, and its result is final; the
        // default procedure does not see them.
        if (message == 0 || message == 273)
            return controller->OnMenuCommand(message, wparam);
        return DefaultDialogProc(dialog, message, wparam, lparam);
    }
    return DefaultDialogProc(dialog, message, wparam, lparam);
}

} // namespace

// The mode is read afresh for each message, so the same window can change paths when the mode
// changes.
int32_t InterfaceWindowProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    if (InterfaceState().mode >= kInterfaceModeFrontEnd)
        return FrontEndProc(dialog, message, wparam, lparam);
    return GameProc(dialog, message, wparam, lparam);
}

void ShowNextWorld()
{
    const int32_t shown = CurrentWorldSlot();
    const uint32_t allowed = MissionManager().GetAvailableWorlds();
    // Tries the slots after the shown one in a circle. With four slots and slot 2 shown, the order
    // is 3, 0, 1, 2; with none shown it starts at 0. The last step returns to the shown slot, so
    // nothing changes when no other world will do.
    for (int step = 1; step <= kWorldSlots; ++step) {
        const int slot = ((shown < 0 ? -1 : shown) + step) % kWorldSlots;
        const int candidate = slot < 0 ? slot + kWorldSlots : slot;
        // A slot needs both a loaded world and its bit in the mission's mask: slot 2 needs the bit
        // of value 4.
        if (GetWorldSlot(candidate) == nullptr || (allowed & (1u << candidate)) == 0)
            continue;
        if (candidate != shown)
            ShowWorldInViewport(candidate, InterfaceState().currentViewport, 0);
        return;
    }
}
