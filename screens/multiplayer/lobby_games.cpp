// Games of the online lobby on the multiplayer screens: the lobby hands a created game over to
// the host's setup screen and a joined game to the connecting screen; the session always uses
// TCP/IP and port 17771, the host names it "CorvanetSession", and the player's name is the
// lobby login. Leaving, a failed connection and a session that ends before the game go back to
// the lobby's channel; the setup's chat list shows the lobby's chat meanwhile, and '/' lines
// typed there go to the lobby.
#include "core/text/code_page.h"
#include "core/text/translation.h"
#include "interface/front_end/front_end.h"
#include "net/net_session.h"
#include "players/profiles/profiles.h"
#include "screens/multiplayer/multiplayer_screens.h"
#include "ui/controls/list_box.h"
#include "world/game/game_record.h"

#include <cstdio>

namespace {

constexpr int32_t kLobbyChatList = 1372;
constexpr int32_t kHostScreen = 0xFF06;
constexpr int32_t kProviderScreen = 0xFF04;
constexpr const char16_t* kLobbySessionName = u"CorvanetSession";

bool SessionExists(const CNetSession& session) { return (session.Status() & SessionStatus::kExists) != 0; }

// Starts the session layer when it is not running and selects TCP/IP.
bool SelectTcpIp(CNetSession& session)
{
    if (!SessionExists(session))
        session.StartSession();
    return session.ServiceProviderCount() > 0 && session.SelectServiceProvider(0) != 0;
}

} // namespace

std::u16string CMultiplayerScreens::LobbyPlayerName() const
{
    std::u16string name;
    for (const char* c = CurrentProfile().accountName.GetText(); *c != 0; ++c)
        name.push_back(CodePageCharToWide(static_cast<uint8_t>(*c)));
    return name.empty() ? PlayerName() : name;
}

bool CMultiplayerScreens::HostLobbyGame()
{
    m_lobbyGame = true;
    if (!SelectTcpIp(m_session))
        return false;
    m_setup.Reset();
    FillCallbacks();
    CNetworkLockScope lock(m_session.Lock());
    if (m_session.HostSession(kLobbySessionName, LobbyPlayerName().c_str(), u"", kLobbyGamePort) == 0) {
        m_session.ReleaseHostAddress();
        return false;
    }
    m_sessions.clear();
    m_mode = MultiplayerMode::kConnecting;
    ReplaceFrontEndScreen(kHostScreen);
    return true;
}

bool CMultiplayerScreens::JoinLobbyGame(uint32_t address)
{
    m_lobbyGame = true;
    if (!SelectTcpIp(m_session))
        return false;
    char dotted[16];
    std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", address & 0xFF, (address >> 8) & 0xFF, (address >> 16) & 0xFF,
                  address >> 24);
    const std::u16string host(dotted, dotted + std::char_traits<char>::length(dotted));
    FillCallbacks();
    CNetworkLockScope lock(m_session.Lock());
    m_session.StopHostEnumeration();
    if (m_session.BuildHostAddress(host.c_str(), kLobbyGamePort, LobbyPlayerName().c_str(), u"", 1) == 0)
        return false;
    if (m_session.StartHostEnumeration() == 0) {
        m_session.ReleaseHostAddress();
        return true;
    }
    // The connecting dialog waits over the lobby's screen for the outcome.
    OpenConnectingDialog();
    return true;
}

bool CMultiplayerScreens::IsNetworkActive() { return SessionExists(m_session); }

void CMultiplayerScreens::CloseSession()
{
    m_sessions.clear();
    m_session.CloseSession();
    m_mode = MultiplayerMode::kNone;
}

int CMultiplayerScreens::AddSessionTimer(CNetTimer* timer) { return m_session.AddNetTimer(timer); }
void CMultiplayerScreens::RemoveSessionTimer(CNetTimer* timer) { m_session.RemoveNetTimer(timer); }
bool CMultiplayerScreens::IsFrontEnd() { return GameRecord().state == eGameFrontEnd; }

void CMultiplayerScreens::LeaveLobbyGame(const char* key, CDialog* from)
{
    m_lobbyGame = false;
    m_setup.UnregisterHandlers();
    CloseSession();
    m_setup.Reset();
    const int32_t code = RejoinLobbyChannel(false) != 0 ? MakeLobbyScreenCode(LobbyScreen::kChannel) : kProviderScreen;
    if (from != nullptr) {
        from->EndDialog(code);
        return;
    }
    ReplaceFrontEndScreen(code);
    // The channel screen shows the failure when it opens.
    if (key != nullptr && LobbyScreens() != nullptr && LobbyScreens()->Current() != nullptr)
        LobbyScreens()->Current()->QueueChatLine(CRefWString(Translate(key)));
}

void CMultiplayerScreens::AttachLobbyChat(CDialog* dialog, bool attach)
{
    if (!m_lobbyGame)
        return;
    auto* list = dialog != nullptr ? dynamic_cast<CListBox*>(dialog->GetItem(kLobbyChatList)) : nullptr;
    // The setup's chat list goes with its screen (and its skin with the front end's).
    SetLobbyChatTarget(attach ? list : nullptr);
}

bool CMultiplayerScreens::SendLobbyChat(const std::u16string& text)
{
    if (text.empty() || text[0] != u'/')
        return false;
    SendLobbyRawLine(text.c_str());
    return true;
}

void CMultiplayerScreens::OnLobbyGameStarted()
{
    if (!m_lobbyGame)
        return;
    // The setup screen's windows are gone with its chat list.
    SetLobbyChatTarget(nullptr);
    if (m_host)
        AnnounceLobbyGameStart();
    RegisterLobbyWithSession();
}
