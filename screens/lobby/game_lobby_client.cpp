/*
 * Turns the events of the lobby connection into changes of the users, games and channels lists,
 * chat lines, dialogs and screen switches. List events change the stored list first and then the
 * list box, but only when this client is the current one and that list is on screen. During a
 * server search several candidate clients exist at once; the first to get a login answer becomes
 * the current one and the rest are dropped. Creating or joining a game empties the users and
 * detaches the shown list before the host starts the game.
 */
#include "screens/lobby/game_lobby_client.h"

#include "core/text/code_page.h"
#include "core/text/translate_format.h"
#include "core/text/translation.h"
#include "lobby/reply_tokens.h"
#include "players/profiles/profiles.h"
#include "screens/lobby/lobby_dialogs.h"
#include "screens/lobby/lobby_screens.h"
#include "screens/multiplayer/setup_texts.h"
#include "ui/message_box.h"

#include <algorithm>

namespace {

constexpr int32_t kListBoxItem = 1395;
constexpr int32_t kCountsItem = 1393;
// The login screen's new-account button.
constexpr int32_t kNewAccountButton = 1381;

// Finds the list box only if the list is the very object being shown (compared by address), the
// client is the current one and the open dialog has a list box under this id. On null the callers
// change just the stored list.
CListBox* ShownList(CGameLobbyClient& client, const LobbyList& list)
{
    CLobbyScreens* screens = LobbyScreens();
    if (screens == nullptr || client.CurrentList() != &list || screens->Current() != &client)
        return nullptr;
    CDialog* dialog = screens->ActiveDialog();
    return dialog != nullptr ? dynamic_cast<CListBox*>(dialog->GetItem(kListBoxItem)) : nullptr;
}

// Null becomes an empty text, as a string view must not be built from a null pointer.
std::u16string Q(const char16_t* text) { return QuoteMarkup(text != nullptr ? text : u""); }

// Adds no quoting of its own, so whatever other users or the server supplied must be quoted before
// it gets here.
void Chat(const CRefWString& line) { AddLobbyChatLine(line.GetText()); }

// A translation key the server sent, 8-bit.
std::string ServerKey(std::u16string_view text)
{
    std::string key;
    for (char16_t c : text)
        key.push_back(char(WideCharToCodePage(c)));
    return key;
}

// The profile's lobby login name, wide.
CRefWString ProfileLoginName()
{
    const CRefString& name = CurrentProfile().accountName;
    // Room for one unit for each byte and a terminating null; the next line shrinks the buffer to
    // the length the conversion returns.
    std::u16string wide(size_t(name.GetLength()) + 1, u'\0');
    wide.resize(size_t(CodePageToWide(wide.data(), name.GetText(), int32_t(wide.size()))));
    return CRefWString(wide.c_str());
}

} // namespace

// Lowers A to Z and the Latin-1 capitals by adding 32, so 0xC9 becomes 0xE9. 0xD7 is left out
// because it is the multiplication sign, not a letter. Letters beyond that range, Greek or
// Cyrillic for example, keep their case and so are compared exactly.
std::u16string CLobbyIgnoreList::Fold(std::u16string_view name)
{
    std::u16string out(name);
    for (char16_t& c : out) {
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
        else if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
            c = char16_t(c + 32);
    }
    return out;
}

CGameLobbyClient::CGameLobbyClient(const SLobbyEnvironment& environment) : CLobbyClient(environment) {}

CGameLobbyClient::~CGameLobbyClient()
{
    // The client is itself a session timer, so the host must let go of its address before the
    // object is gone.
    if (CLobbyScreens* screens = LobbyScreens())
        screens->Host().RemoveSessionTimer(this);
}

void CGameLobbyClient::QueueMessage(const CRefWString& text, bool unique)
{
    // Compares the whole text exactly; a text that differs only in letter case is queued as well.
    if (unique && std::any_of(m_pending.begin(), m_pending.end(), [&](const CRefWString& t) { return t == text; }))
        return;
    m_pending.push_back(text);
}

bool CGameLobbyClient::IsStatusDue()
{
    CLobbyScreens* screens = LobbyScreens();
    const uint32_t now = screens != nullptr ? screens->Host().TickCount() : 0;
    // The unsigned difference stays right when the tick count wraps: an activity time of
    // 4294966296 and a present time of 1000 give 2000 ms.
    return now - m_activityMs >= kStatusDelayMs;
}

// The timer's answer says whether to stay in the list, the reverse of whether the status was sent.
bool CGameLobbyClient::SendDueStatus() { return !SendGameStatus(); }

// 0 marks the player's own entry and 1 all others; the value becomes the item data of the list box
// row.
int32_t CGameLobbyClient::MarkOf(int number) const { return number == Session().ownUserNumber ? 0 : 1; }

int CGameLobbyClient::AddToList(LobbyList& list, const CRefWString& text, int32_t data)
{
    // The stored text stays unquoted, so RemoveFromList can compare it with the plain name the
    // server sends. Only the row in the list box is quoted.
    list.push_back({text, data});
    if (CListBox* box = ShownList(*this, list))
        return box->InsertString(box->GetCount(), CRefWString(Q(text.GetText()).c_str()), uint8_t(data)) >= 0;
    return 1;
}

int CGameLobbyClient::RemoveFromList(LobbyList& list, const CRefWString& text)
{
    // Only the first match goes, so a duplicate entry would stay. A name that is not in the list
    // still counts as handled.
    const auto it = std::find_if(list.begin(), list.end(), [&](const SLobbyListEntry& e) { return e.text == text; });
    if (it == list.end())
        return 1;
    // Worked out before the erase, which makes the iterator invalid.
    const int32_t index = int32_t(it - list.begin());
    list.erase(it);
    if (CListBox* box = ShownList(*this, list); box != nullptr && index < box->GetCount())
        box->DeleteString(index);
    return 1;
}

void CGameLobbyClient::ClearUsers()
{
    m_users.clear();
    if (m_currentList == &m_users)
        RefillLobbyList();
}

int CGameLobbyClient::OnLoginResult(int code, const char16_t* text)
{
    // The lists belong to the previous session and are emptied whether or not the login succeeds.
    m_users.clear();
    m_games.clear();
    m_channels.clear();
    CLobbyScreens* screens = LobbyScreens();
    if (screens == nullptr)
        return 0;
    if (!screens->Candidates().empty()) {
        // The fastest-server search: the first answer wins, accepted or refused.
        for (const auto& candidate : screens->Candidates())
            if (candidate.get() == this) {
                // The candidate is made current before ClearCandidates drops the list; the other
                // way round this client could be destroyed in the middle of its own handler.
                screens->SetCurrent(candidate);
                break;
            }
        screens->ClearCandidates();
    }
    if (code == 0) {
        // Puts the player into the emptied users list. The null origin keeps this from being
        // announced in the chat.
        OnUserEntered(GetUserName().GetText(), nullptr, Session().ownUserNumber);
        return ShowLobbyScreen(LobbyScreen::kChannel);
    }
    // The refusal's text: a translation key and an argument (the account name it concerns).
    CReplyCursor cursor(text != nullptr ? text : u"");
    // The cursor moves on with each call, so the key has to be read before the argument.
    const CRefWString keyText = cursor.Next();
    const CRefWString argument = cursor.Next(true);
    CRefWString message;
    FormatServerText(message, ServerKey(keyText.View()), argument.GetText());
    ShowLobbyScreen(LobbyScreen::kLogin);
    // Read after the switch of screens, so that this is the login screen's dialog and not the one
    // it replaced.
    CDialog* dialog = screens->ActiveDialog();
    if (!argument.IsEmpty() && dialog != nullptr && dialog->GetItem(kNewAccountButton) != nullptr)
        ShowExistingAccountMode(dialog, argument);
    // The first refusal without an argument stays silent, and so does any refusal while the
    // profile has no account name. If the same refusal comes a second time, m_firstLogin is false
    // and the box appears.
    if (!(m_firstLogin && argument.IsEmpty()) && !CurrentProfile().accountName.IsEmpty())
        ShowMessageBox(message, 0);
    m_firstLogin = false;
    return 1;
}

int CGameLobbyClient::OnConnectFailed(int /*error*/)
{
    CLobbyScreens* screens = LobbyScreens();
    if (screens == nullptr)
        return 0;
    if (!screens->Candidates().empty()) {
        // This may release the last reference to the client. The rest of the function works
        // through screens and uses no member; keep it that way.
        screens->RemoveCandidate(this);
        // Other servers may still answer, so the failure of one is not reported. Only when the
        // last candidate fails does the player return to the server choice.
        if (!screens->Candidates().empty())
            return 1;
    }
    if (CGameLobbyClient* current = screens->Current())
        current->QueueMessage(CRefWString(Translate("translateConnectionFailed")), false);
    return ShowLobbyScreen(LobbyScreen::kServerChoice);
}

int CGameLobbyClient::OnServerRefused(int /*code*/, const char16_t* text)
{
    CLobbyScreens* screens = LobbyScreens();
    CRefWString message;
    FormatServerText(message, ServerKey(text != nullptr ? std::u16string_view(text) : std::u16string_view()), nullptr);
    // Queued and formatted before the disconnect; the same notice is not queued twice.
    if (screens != nullptr && screens->Current() != nullptr)
        screens->Current()->QueueMessage(message, true);
    Disconnect();
    if (screens == nullptr)
        return 1;
    screens->ClearCandidates();
    ShowLobbyScreen(LobbyScreen::kServerChoice);
    ShowMessageBox(message, 0);
    return 1;
}

int CGameLobbyClient::OnConnectionLost(int /*error*/)
{
    CLobbyScreens* screens = LobbyScreens();
    // Outside the front end there is no lobby screen to return to, so the connection is just
    // closed.
    if (screens == nullptr || !screens->Host().IsFrontEnd()) {
        Disconnect();
        return 0;
    }
    if (CGameLobbyClient* current = screens->Current())
        current->QueueMessage(CRefWString(Translate("translateConnectionLost")), true);
    return ShowLobbyScreen(LobbyScreen::kServerChoice);
}

int CGameLobbyClient::OnChannelMessage(const char16_t* user, const char16_t* text)
{
    CRefWString line;
    if (user != nullptr && *user != 0) {
        // An ignored user's line is dropped but reported as handled.
        if (m_ignored.Contains(user))
            return 1;
        FormatTranslatedText(line, "translateBNUser_sSendMessage_s", {Q(user).c_str(), Q(text).c_str()});
        Chat(line);
        return 1;
    }
    // A server notice: an error word and its argument.
    CReplyCursor cursor(text != nullptr ? text : u"");
    const CRefWString word = cursor.Next();
    // Has to follow the reading of the word, since Rest gives what the cursor has not yet
    // consumed.
    const std::u16string argument = Q(std::u16string(cursor.Rest()).c_str());
    // A known word selects a translated sentence that takes the argument; an unknown one is shown
    // as it came, word and argument with a space between.
    if (const char* key = ErrorKey(word.GetText()))
        FormatTranslatedText(line, key, {argument.c_str()});
    else
        line = CRefWString((Q(word.GetText()) + u" " + argument).c_str());
    Chat(line);
    return 1;
}

int CGameLobbyClient::OnWhisper(const char16_t* user, const char16_t* text, int outgoing)
{
    // Applies to both directions, so a whisper sent to an ignored user is not shown either.
    if (user != nullptr && m_ignored.Contains(user))
        return 1;
    CRefWString line;
    FormatTranslatedText(line,
                         outgoing != 0 ? "translateBNUser_sWhisperMessageTo_s" : "translateBNUser_sWhisperMessageFrom_s",
                         {Q(user).c_str(), Q(text).c_str()});
    Chat(line);
    return 1;
}

int CGameLobbyClient::OnAdminMessage(const char16_t* text)
{
    CRefWString line;
    FormatTranslatedText(line, "translateBNAdmin_SendMessage_s", {Q(text).c_str()});
    Chat(line);
    return 1;
}

int CGameLobbyClient::OnServerText(const char16_t* text)
{
    Chat(CRefWString(Q(text).c_str()));
    return 1;
}

int CGameLobbyClient::OnChannelAdded(const char16_t* name) { return AddToList(m_channels, CRefWString(name), 0); }
int CGameLobbyClient::OnGameAdded(const char16_t* name) { return AddToList(m_games, CRefWString(name), 0); }

int CGameLobbyClient::OnUserEntered(const char16_t* name, const char16_t* origin, int number)
{
    CLobbyScreens* screens = LobbyScreens();
    // Null means that nothing is to be announced. An empty origin or one starting with #, $ or &
    // gives a chat line; with any other start the user is just added to the list.
    if (origin != nullptr && screens != nullptr && screens->ActiveDialog() != nullptr &&
        (origin[0] == 0 || origin[0] == u'#' || origin[0] == u'$' || origin[0] == u'&')) {
        CRefWString line;
        FormatTranslatedText(line, "translateBNUser_sEnterChannel", {Q(name).c_str(), Q(origin).c_str()});
        // An empty translation switches the announcement off.
        if (!line.IsEmpty())
            Chat(line);
    }
    return AddToList(m_users, CRefWString(name), MarkOf(number));
}

int CGameLobbyClient::OnUserLeft(const char16_t* name, const char16_t* destination)
{
    const int result = RemoveFromList(m_users, CRefWString(name));
    CLobbyScreens* screens = LobbyScreens();
    if (destination == nullptr || screens == nullptr || screens->ActiveDialog() == nullptr)
        return result;
    // The first character tells the kind of place and is cut off for display: "#Main" gives the
    // channel line with "Main", "$Duel" the game line with "Duel". An empty destination has
    // nothing after it to read.
    const std::u16string rest = destination[0] != 0 ? Q(destination + 1) : u"";
    CRefWString line;
    if (destination[0] == u'#')
        FormatTranslatedText(line, "translateBNUser_sLeftChannelJoinChannel", {Q(name).c_str(), rest.c_str()});
    else if (destination[0] == u'$' || destination[0] == u'&')
        FormatTranslatedText(line, "translateBNUser_sLeftChannelJoinGame", {Q(name).c_str(), rest.c_str()});
    else if (destination[0] == 0)
        FormatTranslatedText(line, "translateBNUser_sLeftChannel", {Q(name).c_str()});
    else
        return result;
    Chat(line);
    return result;
}

int CGameLobbyClient::OnChannelRemoved(const char16_t* name) { return RemoveFromList(m_channels, CRefWString(name)); }
int CGameLobbyClient::OnGameRemoved(const char16_t* name) { return RemoveFromList(m_games, CRefWString(name)); }

int CGameLobbyClient::OnChannelJoined(const char16_t* /*channel*/)
{
    CRefWString line;
    FormatTranslatedText(line, "translateBNOwnerEnterChannel", {Q(ProfileLoginName().GetText()).c_str()});
    Chat(line);
    // The old channel's users go first; clearing after the next line would remove the player's own
    // entry too.
    ClearUsers();
    return OnUserEntered(GetUserName().GetText(), nullptr, Session().ownUserNumber);
}

int CGameLobbyClient::OnLadderReceived()
{
    OpenLadderDialog(*this);
    return 1;
}

int CGameLobbyClient::OnUserInfoReceived(int /*unused*/)
{
    OpenUserInfoDialog(*this);
    return 1;
}

int CGameLobbyClient::OnGameCreated(int /*unused*/)
{
    // Must come before m_currentList is reset: ClearUsers refills the list box only while the
    // pointer still refers to the users.
    ClearUsers();
    m_currentList = nullptr;
    CLobbyScreens* screens = LobbyScreens();
    if (screens == nullptr)
        return 1;
    screens->SetActiveDialog(nullptr);
    // The active dialog is already dropped here, so a failure text has to be queued for the
    // channel screen's next opening instead of being written at once.
    if (!screens->Host().HostLobbyGame()) {
        // The player stays in the lobby and reads why.
        QueueChatLine(CRefWString(Translate("translateConnectionFailed")));
        RejoinLobbyChannel();
    }
    return 1;
}

int CGameLobbyClient::OnJoinGameResult(int result)
{
    CRefWString line;
    switch (result) {
    case 0: {
        ClearUsers();
        m_currentList = nullptr;
        const auto& games = OpenGames();
        // Looks for the name the join dialog stored before sending. If the game has left the list
        // by now, no connection is tried.
        const auto it = std::find_if(games.begin(), games.end(),
                                     [&](const SLobbyGame& game) { return game.name == m_gameToJoin; });
        CLobbyScreens* screens = LobbyScreens();
        if (it != games.end() && screens != nullptr) {
            const uint32_t address = it->hostAddress;
            if (!screens->Host().JoinLobbyGame(address))
                Chat(CRefWString(Translate("translateConnectionFailed")));
        }
        return 1;
    }
    case 1:
        FormatTranslatedText(line, "translateBNError_Game_sNotExist", {Q(m_gameToJoin.GetText()).c_str()});
        Chat(line);
        return 1;
    case 2:
        FormatTranslatedText(line, "translateInvalidPasswordForGame_s", {Q(m_gameToJoin.GetText()).c_str()});
        Chat(line);
        return 1;
    default:
        return 1;
    }
}

int CGameLobbyClient::OnServerCounts(const SLobbyServerCounts& counts)
{
    CLobbyScreens* screens = LobbyScreens();
    CDialog* dialog = screens != nullptr ? screens->ActiveDialog() : nullptr;
    if (dialog == nullptr)
        return 0;
    CRefWString text;
    // The second number for games is a sum: counts of {50, 12, 6, 3, 4} are passed as 12, 50, 4,
    // 7, 6.
    FormatTranslatedText(text, "translateBNPlayers_d_dGames_d_dChannels_d",
                         {counts[1], counts[0], counts[4], counts[3] + counts[4], counts[2]});
    dialog->SetItemTextString(kCountsItem, text);
    return 1;
}
