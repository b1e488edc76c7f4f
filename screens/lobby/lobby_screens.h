#pragma once
// The online lobby's screens in the front end: server choice (screen kind 14), connecting (10),
// login (11) and the channel screen (12), the game, channel, ladder and user dialogs over it, and
// the entry points that keep the lobby informed around a game found through it.
//
// CLobbyScreens holds what the screens share: the current client, the open lobby screen, the
// candidate clients of a fastest-server search, the second chat target (the game setup screen's
// chat while the player waits in a lobby game) and the multiplayer screens that take a lobby
// game over (ILobbyGameHost). The program makes one and binds it in the program's context; the front
// end's screen machine calls LobbyScreenProcedure for the four screen kinds.
//
// Clients are shared: an event handler may make another client current or drop candidates, so a
// client that is let go is kept until the next frame (Retire), never destroyed inside its own
// event.

#include "core/app/program_context.h"
#include "screens/lobby/game_lobby_client.h"
#include "ui/controls/list_box.h"
#include "ui/dialog.h"

#include <cstdint>
#include <memory>
#include <vector>

class CLobbyService;

namespace LobbyScreen {
constexpr int32_t kConnecting = 10;
constexpr int32_t kLogin = 11;
constexpr int32_t kChannel = 12;
constexpr int32_t kServerChoice = 14;
// The screen of the multiplayer provider choice, which the Back buttons open.
constexpr int32_t kMultiplayer = 0xFF04;
} // namespace LobbyScreen

// The port of the lobby servers.
constexpr int kLobbyServerPort = 17171;
// The chat keeps this many lines.
constexpr int32_t kLobbyChatLines = 100;

// What the lobby needs of the multiplayer session and its screens.
class ILobbyGameHost {
public:
    virtual ~ILobbyGameHost() = default;
    // A game of this player was created on the server: host its session; false when it failed.
    virtual bool HostLobbyGame() { return false; }
    // Join the session hosted at the address (first octet in the low byte); false when the
    // connection attempt did not start.
    virtual bool JoinLobbyGame(uint32_t /*address*/) { return false; }
    // Whether the multiplayer network layer is active, and closing it.
    virtual bool IsNetworkActive() { return false; }
    virtual void CloseSession() {}
    // The running lobby game's timer in the network tick: 1 registered, 0 there already.
    virtual int AddSessionTimer(CNetTimer* /*timer*/) { return 0; }
    virtual void RemoveSessionTimer(CNetTimer* /*timer*/) {}
    // The tick count in milliseconds.
    virtual uint32_t TickCount();
    // Whether the front end is shown (no game or editor runs).
    virtual bool IsFrontEnd() { return true; }
    // Shows a front-end screen (the front end's screen machine).
    virtual int ShowScreen(int32_t code);
};

class CLobbyScreens {
public:
    // The service gives every client its sockets and files; null host: no network games.
    CLobbyScreens(CLobbyService& service, ILobbyGameHost* host);
    ~CLobbyScreens();
    CLobbyScreens(const CLobbyScreens&) = delete;
    CLobbyScreens& operator=(const CLobbyScreens&) = delete;

    ILobbyGameHost& Host() { return m_host != nullptr ? *m_host : m_noHost; }
    void SetHost(ILobbyGameHost* host) { m_host = host; }

    // A new client with the service's environment.
    std::shared_ptr<CGameLobbyClient> MakeClient();
    CGameLobbyClient* Current() const { return m_current.get(); }
    const std::shared_ptr<CGameLobbyClient>& CurrentShared() const { return m_current; }
    // Replaces the current client (null: none); the previous one is retired.
    void SetCurrent(std::shared_ptr<CGameLobbyClient> client);
    std::vector<std::shared_ptr<CGameLobbyClient>>& Candidates() { return m_candidates; }
    // Empties the candidates (retiring them).
    void ClearCandidates();
    void RemoveCandidate(CGameLobbyClient* client);
    // Keeps a client until ReleaseRetired (the next frame of a lobby screen).
    void Retire(std::shared_ptr<CGameLobbyClient> client);
    void ReleaseRetired();

    CDialog* ActiveDialog() const { return m_active.Get(); }
    void SetActiveDialog(CDialog* dialog) { m_active = TRefPtr<CDialog>(dialog); }
    CListBox* ChatTarget() const { return m_chatTarget.Get(); }
    void SetChatTarget(CListBox* list) { m_chatTarget = TRefPtr<CListBox>(list); }
    bool& ServerChoiceConnecting() { return m_serverChoiceConnecting; }
    // The lobby servers' port (17171; the tests' servers listen elsewhere).
    int ServerPort() const { return m_port; }
    void SetServerPort(int port) { m_port = port; }

private:
    CLobbyService& m_service;
    ILobbyGameHost* m_host;
    ILobbyGameHost m_noHost;
    std::shared_ptr<CGameLobbyClient> m_current;
    std::vector<std::shared_ptr<CGameLobbyClient>> m_candidates;
    std::vector<std::shared_ptr<CGameLobbyClient>> m_retired;
    TRefPtr<CDialog> m_active;
    TRefPtr<CListBox> m_chatTarget;
    bool m_serverChoiceConnecting = false;
    int m_port = kLobbyServerPort;
};

// The screens bound in the program's context (ProgramContext().Bind<CLobbyScreens>); null: none,
// and every entry point then does nothing.
CLobbyScreens* LobbyScreens();
// The procedure of a lobby screen kind (10, 11, 12, 14), or null.
DialogProc LobbyScreenProcedure(int32_t kind);

// The multiplayer screen's entry: makes the client when there is none and shows the server choice
// screen (ending the calling front-end screen with its code, when given); the screen machine's
// result.
int OpenLobby(CDialog* from = nullptr);
// Shows a front-end screen from outside the screen machine's own procedures: the open front-end
// screen ends with the code (the machine then shows it), or the screen is shown when none is open.
int ReplaceFrontEndScreen(int32_t code);
// The screen code of a lobby screen kind: the current screen code's index byte and the kind.
int32_t MakeLobbyScreenCode(int32_t kind);
// Shows a lobby screen of a kind: ends the open lobby screen with its code, or shows the screen.
int ShowLobbyScreen(int32_t kind);

// --- The chat (channel_screen.cpp) ---
// Wraps the text to the target's width and appends its lines, keeping the last 100; 0 when there
// is no target (no second target and no open lobby screen with a chat list).
int AddLobbyChatLine(const char16_t* text);
// The second chat target; null drops it (1 when the open lobby screen has a chat list then).
int SetLobbyChatTarget(CListBox* list);
// Fills the channel screen's list box from the current list; 0 without client, list or box.
int RefillLobbyList();

// --- Around a game found through the lobby (lobby_game.cpp) ---
// The local game's result (-1 none, 0 defeat, 1 victory, 2 neutral): reported, and the player goes
// back into the channel on the server; 0 when not connected or out of range.
int SetLobbyPlayStatus(int result);
// Joins the current channel again and opens the channel screen when no lobby screen is open (and
// openScreen is set: a caller that is about to show the front end shows the channel screen
// itself); 0 when not connected or no channel is known (the caller then opens the multiplayer
// screen).
int RejoinLobbyChannel(bool openScreen = true);
// The host's game start; 0 without a client or outside a game room.
int AnnounceLobbyGameStart();
// Starts the in-game status timer; the registration's result (0 there already or no client).
int RegisterLobbyWithSession();
// A typed "/" line sent unchanged; 0 when not connected.
int SendLobbyRawLine(const char16_t* text);
// Whether a lobby client is connected (for the multiplayer screens).
bool IsLobbyConnected();
