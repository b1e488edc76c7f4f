#pragma once
// CGameLobbyClient: the game's lobby client (lobby/lobby_client.h) with the lists the online
// screens show (users of the channel, open games, channels), the messages waiting for the server
// choice screen, the ignore list, and the events that keep the open lobby screen current, write
// chat lines, open the ladder and user dialogs and hand a lobby game to the multiplayer screens.
// It is also the network session's timer of a running lobby game: five minutes into the game it
// reports the game to the server once.
//
// Everything it shows of other users (names, chat) is quoted so that nobody can send markup, and
// every server text goes through the typed formatter, never used as a format itself.

#include "lobby/lobby_client.h"
#include "net/net_session.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// One line of a lobby list: the text shown and the list box's item data.
struct SLobbyListEntry {
    CRefWString text;
    int32_t data = 0;
};
using LobbyList = std::vector<SLobbyListEntry>;

// One stored lobby server.
struct SLobbyServer {
    CRefWString name;
    CRefWString displayLine; // the list box line: name and address in two columns
    CRefWString address;
};

// The text of a translation key the server sent: its translation, formatted with the argument
// as a typed text (the server's text is never a format), or the key itself when the key has no
// translation. The translation table does not grow by what servers send.
void FormatServerText(CRefWString& out, const std::string& key, const char16_t* argument);

// The users to leave out of chat and whispers, compared without regard to letter case.
class CLobbyIgnoreList {
public:
    bool Contains(std::u16string_view name) const { return m_names.count(Fold(name)) != 0; }
    // False when the name was there already.
    bool Add(std::u16string_view name) { return m_names.insert(Fold(name)).second; }
    // False when the name was not there.
    bool Remove(std::u16string_view name) { return m_names.erase(Fold(name)) != 0; }
    void Clear() { m_names.clear(); }
    bool IsEmpty() const { return m_names.empty(); }

private:
    static std::u16string Fold(std::u16string_view name);
    std::unordered_set<std::u16string> m_names;
};

class CGameLobbyClient final : public CLobbyClient, public CNetTimer {
public:
    static constexpr uint32_t kStatusDelayMs = 300000;

    explicit CGameLobbyClient(const SLobbyEnvironment& environment);
    ~CGameLobbyClient() override;

    LobbyList& Users() { return m_users; }
    LobbyList& Games() { return m_games; }
    LobbyList& Channels() { return m_channels; }
    // The list the channel screen's list box shows; null when none.
    LobbyList* CurrentList() const { return m_currentList; }
    void SetCurrentList(LobbyList* list) { m_currentList = list; }
    std::vector<SLobbyServer>& ServerList() { return m_servers; }
    std::vector<CRefWString>& PendingMessages() { return m_pending; }
    // Appends the text unless the same text waits already (unique) or always.
    void QueueMessage(const CRefWString& text, bool unique);
    CLobbyIgnoreList& Ignored() { return m_ignored; }
    // Chat lines for the channel screen's next opening (a lobby game that failed to start).
    void QueueChatLine(const CRefWString& text) { m_chatQueue.push_back(text); }
    std::vector<CRefWString> TakeChatQueue() { return std::move(m_chatQueue); }
    // The channel screen's selected entry ("$game", "#channel" or a user) and the game to join.
    CRefWString& Selection() { return m_selection; }
    CRefWString& GameToJoin() { return m_gameToJoin; }
    void SetActivityTime(uint32_t ms) { m_activityMs = ms; }
    bool IsFirstLogin() const { return m_firstLogin; }

    // The network session's timer (CNetTimer): due five minutes after the activity time; firing
    // sends the status line and stays in the list only while sending fails.
    bool IsStatusDue();
    bool SendDueStatus();
    bool IsDue() override { return IsStatusDue(); }
    bool Fire() override { return SendDueStatus(); }

    // The events (public: the tests raise them as the transport would).
    int OnLoginResult(int code, const char16_t* text) override;
    int OnConnectFailed(int error) override;
    int OnServerRefused(int code, const char16_t* text) override;
    int OnConnectionLost(int error) override;
    int OnChannelMessage(const char16_t* user, const char16_t* text) override;
    int OnWhisper(const char16_t* user, const char16_t* text, int outgoing) override;
    int OnAdminMessage(const char16_t* text) override;
    int OnServerText(const char16_t* text) override;
    int OnChannelAdded(const char16_t* name) override;
    int OnGameAdded(const char16_t* name) override;
    int OnUserEntered(const char16_t* name, const char16_t* origin, int number) override;
    int OnUserLeft(const char16_t* name, const char16_t* destination) override;
    int OnChannelRemoved(const char16_t* name) override;
    int OnGameRemoved(const char16_t* name) override;
    int OnChannelJoined(const char16_t* channel) override;
    int OnLadderReceived() override;
    int OnGameCreated(int unused) override;
    int OnJoinGameResult(int result) override;
    int OnUserInfoReceived(int unused) override;
    int OnServerCounts(const SLobbyServerCounts& counts) override;

private:
    // Adds or removes a list's entry and the channel screen's line when that list is shown.
    int AddToList(LobbyList& list, const CRefWString& text, int32_t data);
    int RemoveFromList(LobbyList& list, const CRefWString& text);
    // Empties the users list and the list box when it shows it.
    void ClearUsers();
    int32_t MarkOf(int number) const;

    LobbyList m_users;
    LobbyList m_games;
    LobbyList m_channels;
    LobbyList* m_currentList = nullptr;
    std::vector<SLobbyServer> m_servers;
    std::vector<CRefWString> m_pending;
    std::vector<CRefWString> m_chatQueue;
    CLobbyIgnoreList m_ignored;
    CRefWString m_selection;
    CRefWString m_gameToJoin;
    uint32_t m_activityMs = 0;
    bool m_firstLogin = true;
};
