// The reply parser. A line's first character tells what it is: "$" a list addition, "&" a list
// removal, "/" a reply to a command (or, followed by "$" or "&", an addition or removal that
// answers a command and so carries its last field); anything else is traced and read as a reply
// to a command. Then come a word (compared without regard to case, but for the ladder words)
// and the fields, as tokens (reply_tokens.h).
#include "core/io/saved/guid_text.h"
#include "core/text/code_page.h"
#include "lobby/lobby_client.h"
#include "lobby/reply_tokens.h"

#include <algorithm>

namespace {

// Folds A to Z only; any other code unit, accented letters included, has to match exactly.
char16_t LowerAscii16(char16_t ch) { return ch >= u'A' && ch <= u'Z' ? char16_t(ch + 32) : ch; }

bool SameWord(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii16(a[i]) != LowerAscii16(b[i]))
            return false;
    return true;
}

// Writes one byte per UTF-16 unit, so the result is as long as the input and a limit counted in
// units holds for the bytes too.
std::string NarrowOf(std::u16string_view text)
{
    std::string narrow(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        narrow[i] = char(WideCharToCodePage(text[i]));
    return narrow;
}

// Counts UTF-16 units. A text within the limit comes back as it is, a longer one keeps its first
// units.
CRefWString Cut(const CRefWString& text, int32_t units)
{
    if (text.GetLength() <= units)
        return text;
    CRefWString cut;
    text.Left(cut, units);
    return cut;
}

// Passes the length along, so the view needs no terminator; the copy gives the handlers a text of
// their own.
CRefWString FromView(std::u16string_view text) { return CRefWString(text.data(), int32_t(text.size())); }

} // namespace

// ErrorKey walks this table until it meets a null word, so the closing entry must stay last. The
// bound counts it: ten words and the end mark.
const CLobbyClient::SErrorKey CLobbyClient::kErrorKeys[11] = {
    {u"notSufficientPermissions", "translateBNError_sNotSufficientPermissions"},
    {u"notExist", "translateBNError_sNotExist"},
    {u"notAvailable", "translateBNError_sNotAvailable"},
    {u"notLoggedIn", "translateBNError_sNotLoggedIn"},
    {u"invalidChannelName", "translateBNError_InvalidChannelName_s"},
    {u"invalidGameName", "translateBNError_InvalidGameName_s"},
    {u"notSufficientPermissionsForChannel", "translateBNError_NotSufficientPermissionsForChannel_s"},
    {u"gameNotExist", "translateBNError_Game_sNotExist"},
    {u"notSufficientPermissionsForGame", "translateBNError_NotSufficientPermissionsForGame_s"},
    {u"badGameGUID", "translateBNError_BadGameGUID"},
    {nullptr, nullptr},
};

// Compares with regard to case, unlike SameWord: "notExist" gives its key, "notexist" gives null.
// Callers have to expect null for a word the table lacks.
const char* CLobbyClient::ErrorKey(std::u16string_view word)
{
    for (const SErrorKey* entry = kErrorKeys; entry->word != nullptr; ++entry)
        if (word == entry->word)
            return entry->key;
    return nullptr;
}

// Returns 1 on every path, for unknown or empty lines too. The answered flag is 1 only for a list
// change behind a slash: "/$user" loses its slash and is parsed again as "$user", which takes the
// list branch at once, so the recursion goes one level deep.
int CLobbyClient::ParseReply(const char16_t* line, int answered)
{
    // A null line counts as an empty one. Its first character is then NUL, which sends it through
    // the trace branch with no text left for a word.
    const std::u16string_view whole = line != nullptr ? std::u16string_view(line) : std::u16string_view();
    const char16_t first = whole.empty() ? u'\0' : whole[0];
    const std::u16string_view remainder = whole.empty() ? whole : whole.substr(1);
    if (first == u'$' || first == u'&') {
        CReplyCursor cursor(remainder);
        const CRefWString word = cursor.Next();
        ParseListChange(first == u'$', cursor, word, answered);
        return 1;
    }
    if (first == u'/') {
        if (!remainder.empty() && (remainder[0] == u'$' || remainder[0] == u'&'))
            return ParseReply(line + 1, 1);
    } else {
        const std::string narrow = NarrowOf(whole);
        Trace(("Unknown command syntax >> |" + narrow + "|\n").c_str());
        // substr throws when the start lies past the end, so an empty text starts at 0 instead of
        // 1.
        Trace(("Unknown command syntax1 >> |" + narrow.substr(narrow.empty() ? 0 : 1) + "|\n").c_str());
    }
    // The first character is gone here whatever it was: "#join" is traced above and then still
    // handled as "join".
    CReplyCursor cursor(remainder);
    const CRefWString word = cursor.Next();
    ParseCommandReply(word, cursor);
    return 1;
}

// Handles the words user, channel and play itself and hands others to ParseCommandReply. Fields
// are positional, so a field that is not needed must still be taken from the cursor to reach the
// next.
void CLobbyClient::ParseListChange(bool addition, CReplyCursor& cursor, const CRefWString& word, int answered)
{
    if (SameWord(word.View(), u"user")) {
        const CRefWString name = cursor.Next();
        if (!addition) {
            const CRefWString destination = cursor.Next();
            OnUserLeft(name.GetText(), answered != 0 ? destination.GetText() : nullptr);
            return;
        }
        const int32_t number = ReadNumberField(cursor.Next().View());
        const CRefWString origin = cursor.Next();
        // In a game room the newcomer takes the first slot without a name, and its values are
        // reset so that nothing of an earlier player remains. With no free slot nothing is stored,
        // but OnUserEntered is called all the same.
        if (m_gamePhase == eGamePhaseInGameRoom) {
            for (SLobbyPlayerSlot& slot : m_playerSlots) {
                if (!slot.name.IsEmpty())
                    continue;
                slot.name = Cut(name, LobbyLimits::kName);
                slot.values[0] = 0;
                slot.values[1] = 0;
                break;
            }
        }
        OnUserEntered(name.GetText(), answered != 0 ? origin.GetText() : nullptr, number);
        return;
    }
    if (SameWord(word.View(), u"channel")) {
        const CRefWString name = cursor.Next();
        if (addition)
            OnChannelAdded(name.GetText());
        else
            OnChannelRemoved(name.GetText());
        return;
    }
    if (SameWord(word.View(), u"play")) {
        const CRefWString name = cursor.Next();
        // The name, compared with regard to case, is what identifies an open game, for additions
        // and removals alike.
        const auto listed = std::find_if(m_openGames.begin(), m_openGames.end(),
                                         [&](const SLobbyGame& game) { return game.name.View() == name.View(); });
        if (!addition) {
            if (listed == m_openGames.end())
                return;
            // The game leaves the list before OnGameRemoved is called, so a handler that looks at
            // m_openGames no longer finds it.
            m_openGames.erase(listed);
            OnGameRemoved(name.GetText());
            return;
        }
        // A second announcement of a listed name is ignored: the first address and identifier stay
        // and OnGameAdded is not called again.
        if (listed != m_openGames.end())
            return;
        // Two fields lie between the name and the host address; the identifier follows the
        // address.
        cursor.Next();
        cursor.Next();
        SLobbyGame game;
        game.hostAddress = uint32_t(ReadNumberField(cursor.Next().View()));
        ParseGuidText(NarrowOf(cursor.Next().View()).c_str(), game.identifier.data());
        game.name = name;
        m_openGames.push_back(std::move(game));
        OnGameAdded(name.GetText());
        return;
    }
    // Any other list word is a command word without fields.
    CReplyCursor none(std::u16string_view{});
    ParseCommandReply(word, none);
}

// Picks the handler by word; a word that matches none changes nothing. The bare cursor.Next()
// calls step over fields that are not kept, and dropping one would shift every field after it.
void CLobbyClient::ParseCommandReply(const CRefWString& word, CReplyCursor& cursor)
{
    const std::u16string_view w = word.View();
    if (SameWord(w, u"login")) {
        // Of the ten fields the second is the server name, the third the message and the tenth the
        // channel; the loop passes the fourth to the ninth.
        cursor.Next();
        m_serverName = cursor.Next();
        m_session.loginMessage = cursor.Next();
        for (int i = 0; i < 6; ++i)
            cursor.Next();
        m_session.currentChannel = cursor.Next();
        OnLoginResult(0, m_session.loginMessage.GetText());
    } else if (SameWord(w, u"join")) {
        Trace("Join channel\n");
        m_session.currentChannel = cursor.Next();
        // The handler gets the text of this copy, which stays valid even if
        // m_session.currentChannel is replaced during the call.
        const CRefWString channel = m_session.currentChannel;
        OnChannelJoined(channel.GetText());
    } else if (SameWord(w, u"send")) {
        const CRefWString user = cursor.Next();
        const CRefWString text = cursor.Next();
        OnChannelMessage(user.GetText(), text.GetText());
    } else if (SameWord(w, u"msg")) {
        // Here the user is the second field and the text the fourth, while "msgc" has them first
        // and second. The last argument of OnWhisper, 0 or 1, keeps the two apart.
        cursor.Next();
        const CRefWString user = cursor.Next();
        cursor.Next();
        const CRefWString text = cursor.Next();
        OnWhisper(user.GetText(), text.GetText(), 0);
    } else if (SameWord(w, u"msgc")) {
        const CRefWString user = cursor.Next();
        const CRefWString text = cursor.Next();
        OnWhisper(user.GetText(), text.GetText(), 1);
    } else if (SameWord(w, u"admin")) {
        OnAdminMessage(FromView(cursor.Rest()).GetText());
    } else if (w.substr(0, 6) == u"ladder" &&
               (SameWord(w, u"ladder") || SameWord(w, u"ladderm") || SameWord(w, u"ladderw"))) {
        // The first six letters were compared exactly, the suffix without regard to case: "ladder"
        // is all time, "ladderM" is month, and what remains can only be week. The kind is set
        // before OnLadderReceived runs.
        m_ladderKind = w.size() == 6 ? eLadderAllTime : (LowerAscii16(w[6]) == u'm' ? eLadderMonth : eLadderWeek);
        ParseLadder(cursor.Rest());
        OnLadderReceived();
    } else if (SameWord(w, u"plays")) {
        ParsePlays(cursor);
    } else if (SameWord(w, u"playc")) {
        ParsePlayc(cursor);
    } else if (SameWord(w, u"error")) {
        OnChannelMessage(u"", FromView(cursor.Rest()).GetText());
    } else if (SameWord(w, u"whois")) {
        ParseUserInfo(cursor);
        OnUserInfoReceived(0);
    } else if (SameWord(w, u"syncstats")) {
        SLobbyServerCounts counts{};
        for (int i = 0; i < 7; ++i) {
            uint32_t value = 0;
            // A field that does not read as a number counts as 0 here, whereas ParseUserInfo
            // repeats the number before it.
            counts[size_t(i)] = ReadUnsignedField(cursor.Next().View(), &value) ? value : 0;
        }
        OnServerCounts(counts);
    } else if (SameWord(w, u"info")) {
        const CRefWString text = cursor.Next();
        if (!text.IsEmpty())
            OnServerText(text.GetText());
    }
}

// Answers the server's "plays" with a line of the same name: its first two fields sent back, then
// a new identifier. The identifier is made first because the line contains it, and it stays in
// m_currentGame, where ParsePlayc reads it.
void CLobbyClient::ParsePlays(CReplyCursor& cursor)
{
    CreateGuid(m_currentGame.identifier.data());
    const CRefWString first = cursor.Next();
    const CRefWString second = cursor.Next();
    std::string line = "/plays";
    for (const std::string& field : {NarrowOf(first.View()), NarrowOf(second.View()),
                                     std::string(FormatGuidText(m_currentGame.identifier.data()).View())})
        line += " \"" + EncodeCommandField(field) + "\"";
    // The line is queued before OnGameCreated is called, and sending is started only after the
    // handler has returned.
    QueueLine(line);
    OnGameCreated(0);
    SendQueuedLines();
}

// Finishes a join that is waiting for the server. OnJoinGameResult gets 1 for a null game
// identifier, 2 when the fourth field is unreadable or zero, and 0 once the answering line is
// queued.
void CLobbyClient::ParsePlayc(CReplyCursor& cursor)
{
    // A zero host address means that no join is waiting, so the reply is dropped without any
    // result.
    if (m_currentGame.hostAddress == 0)
        return;
    uint8_t game[16];
    ParseGuidText(NarrowOf(cursor.Next().View()).c_str(), game);
    if (IsNullGuid(game)) {
        OnJoinGameResult(1);
        return;
    }
    cursor.Next();
    cursor.Next();
    uint32_t accepted = 0;
    if (!ReadUnsignedWithBase(cursor.Next().View(), &accepted) || accepted == 0) {
        OnJoinGameResult(2);
        return;
    }
    std::string line = "/playc";
    // The cut is made in UTF-16 units, but NarrowOf makes one byte of each, so the name also keeps
    // to 254 bytes before it is encoded.
    const std::string name = NarrowOf(m_currentGame.name.View().substr(0, LobbyLimits::kGameField));
    for (const std::string& field : {std::string(FormatGuidText(game).View()), name,
                                     std::string(FormatGuidText(m_currentGame.identifier.data()).View())})
        line += " \"" + EncodeCommandField(field) + "\"";
    QueueLine(line);
    // Cleared before the handlers run: the join is over, and another "playc" now ends at the check
    // at the top.
    m_currentGame.hostAddress = 0;
    OnJoinGameResult(0);
    // The user himself is reported as entering the game, without an origin and with the number
    // from the login answer.
    OnUserEntered(m_userName.GetText(), nullptr, m_session.ownUserNumber);
    SendQueuedLines();
}
