#pragma once
// The procedures of the lobby's screens and dialogs, and the helpers the client's events use to
// reach them. Screens: server choice and connecting (server_choice_screen.cpp), login
// (login_screen.cpp), channel (channel_screen.cpp). Dialogs over the channel screen: create and
// join a game, create a channel (game_dialogs.cpp), the ladder and a user's information
// (ladder_dialogs.cpp).

#include "core/text/ref_string.h"
#include "ui/dialog.h"

#include <cstdint>
#include <string>
#include <vector>

class CGameLobbyClient;
class CListBox;
class CLobbyScreens;

int32_t ServerChoiceScreenProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
int32_t ConnectingScreenProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
int32_t LoginScreenProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
int32_t ChannelScreenProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
int32_t CreateGameDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
int32_t JoinGameDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
int32_t CreateChannelDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
int32_t LadderDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
int32_t UserInfoDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);

// What the screens' procedures share around their own steps: without the lobby's screens every
// message answers 1; a screen that ends (message 2) stops being the active dialog before its steps
// see the message. The steps get the screens, never null.
using LobbyScreenSteps = int32_t (*)(CLobbyScreens* screens, CDialog* dialog, uint32_t message, int32_t wparam,
                                     int32_t lparam);
int32_t RunLobbyScreenSteps(LobbyScreenSteps steps, CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);

// The dialog resources of the lobby's dialogs.
namespace LobbyDialog {
constexpr uint16_t kUserInfo = 15533;
constexpr uint16_t kCreateChannel = 15535;
constexpr uint16_t kGame = 15537;
constexpr uint16_t kLadder = 15538;
} // namespace LobbyDialog

// Opens a modal dialog of a resource over the screen; null when it could not be made.
TRefPtr<CDialog> OpenLobbyDialog(uint16_t resource, DialogProc procedure);
// The channel screen's controls over its window (banner files null or empty: none); 1.
int BuildChannelScreen(CDialog* dialog, const char* banner1, const char* banner2);
void OpenLadderDialog(CGameLobbyClient& client);
void OpenUserInfoDialog(CGameLobbyClient& client);
// The login screen in existing-account mode with the name filled in.
void ShowExistingAccountMode(CDialog* dialog, const CRefWString& name);

// The ladder dialog's texts for the client's ladder (ladder_dialogs.cpp).
CRefWString LadderTitle(const CGameLobbyClient& client);
CRefWString LadderHeader();
CRefWString LadderBody(const CGameLobbyClient& client);

// Small helpers of the dialogs.
namespace lobbyui {
template <class T>
T* Item(CDialog* dialog, int32_t id)
{
    return dialog != nullptr ? dynamic_cast<T*>(dialog->GetItem(id)) : nullptr;
}
std::u16string Text(CDialog* dialog, int32_t id);
void Show(CDialog* dialog, int32_t id, bool show);
void SetLimit(CDialog* dialog, int32_t id, int32_t length);
// The translation split at ";".
std::vector<CRefWString> SplitTranslation(const char* key);
std::u16string Trim(std::u16string_view text);
// The selected line, or -1 when none or when the list is disabled or hidden.
int32_t ListSelection(CListBox* list);
CRefWString Widen(const CRefString& text);
CRefString Narrow(std::u16string_view text);
} // namespace lobbyui
