// The commands: text lines "/word" followed by fields, each a blank and the field's text in
// double quotes ("%" and the double quote percent-encoded), and the two account blocks.
#include "core/text/code_page.h"
#include "lobby/lobby_client.h"
#include "lobby/payload_reader.h"
#include "lobby/reply_tokens.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace {

// The code-page form of a text, at most maxBytes bytes (-1: whole).
std::string Narrow(const char16_t* text, int32_t maxBytes = -1)
{
    // A null text counts as an empty one, so the command still carries the field and the ones
    // after it keep their positions.
    const std::u16string_view view = text != nullptr ? std::u16string_view(text) : std::u16string_view();
    // One UTF-16 unit becomes one byte, so the byte limit can be applied to units: "abcdef" with a
    // limit of 4 gives "abcd", and -1 keeps all six.
    const size_t count = maxBytes < 0 ? view.size() : std::min(view.size(), size_t(maxBytes));
    std::string narrow(count, '\0');
    for (size_t i = 0; i < count; ++i)
        narrow[i] = char(WideCharToCodePage(view[i]));
    return narrow;
}

// Builds one command line by chained calls. The fields carry no names, so the order of the Field
// calls is the order on the wire. The NUL that ends a line is not part of Text().
class CCommandLine {
public:
    explicit CCommandLine(const char* word) : m_text(word) {}
    CCommandLine& Field(std::string_view text)
    {
        m_text += " \"";
        // Encoding the field keeps a double quote typed by the user from ending it early.
        m_text += EncodeCommandField(text);
        m_text += '"';
        return *this;
    }
    // The limit cuts the text before it is encoded, so a field with percent signs or quotes can
    // take more bytes in the line than maxBytes.
    CCommandLine& Field(const char16_t* text, int32_t maxBytes = -1) { return Field(Narrow(text, maxBytes)); }
    CCommandLine& Field(const uint8_t identifier[16]) { return Field(FormatGuidText(identifier).View()); }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

} // namespace

bool CLobbyClient::SendJoin(const char16_t* channel)
{
    // A line that QueueLine refuses ends the call with false, and SendQueuedLines is then not run.
    // The other simple commands work the same way.
    return QueueLine(CCommandLine("/join").Field(channel).Text()) && SendQueuedLines();
}

bool CLobbyClient::SendChannelText(const char16_t* text)
{
    return QueueLine(CCommandLine("/send").Field(text).Text()) && SendQueuedLines();
}

bool CLobbyClient::SendWhisper(const char16_t* user, const char16_t* text)
{
    return QueueLine(CCommandLine("/msg").Field(user).Field(text).Text()) && SendQueuedLines();
}

bool CLobbyClient::SendLadderRequest(int32_t period)
{
    static constexpr const char* kWords[3] = {"/ladder", "/ladderm", "/ladderw"};
    // The period is used as the index into kWords, so anything outside the three ladder values is
    // turned away before the table is read.
    if (period < eLadderAllTime || period > eLadderWeek)
        return false;
    return QueueLine(kWords[period]) && SendQueuedLines();
}

bool CLobbyClient::SendCreateGame(const char16_t* name, const char16_t* password, const uint8_t identifier[16])
{
    if (m_state != eLobbyReady)
        return false;
    const std::string line =
        CCommandLine("/plays").Field(identifier).Field(name, LobbyLimits::kGameField).Field(password).Text();
    // The length is checked before the program key, current game and phase change, so a line that
    // is too long leaves them as they were.
    if (!AcceptsLine(line.size()))
        return false;
    SetProgramKey(identifier);
    // A new game starts with an all-zero identifier, which also clears that of the game held
    // before.
    m_currentGame.identifier.fill(0);
    m_currentGame.name = name != nullptr ? name : u"";
    m_currentGame.password = password != nullptr ? password : u"";
    m_gamePhase = eGamePhaseInGameRoom;
    return QueueLine(line) && SendQueuedLines();
}

bool CLobbyClient::SendJoinGame(const char16_t* name, const char16_t* password, const uint8_t identifier[16])
{
    SetProgramKey(identifier);
    const std::u16string_view wanted = name != nullptr ? std::u16string_view(name) : std::u16string_view();
    // Only a game in m_openGames can be joined, and the whole name must match exactly. The cut to
    // kGameField applies to the sent line, not to this search.
    const auto game = std::find_if(m_openGames.begin(), m_openGames.end(),
                                   [&](const SLobbyGame& g) { return g.name.View() == wanted; });
    if (game == m_openGames.end())
        return false;
    const std::string line =
        CCommandLine("/playc").Field(identifier).Field(name, LobbyLimits::kGameField).Field(password).Text();
    if (!AcceptsLine(line.size()))
        return false;
    // Copying the list entry brings its identifier along, which GameLine sends later. The password
    // must be set after the copy, which would otherwise overwrite it.
    m_currentGame = *game;
    m_currentGame.password = password != nullptr ? password : u"";
    m_gamePhase = eGamePhaseInGameRoom;
    return QueueLine(line) && SendQueuedLines();
}

// Builds the lines about the current game from the stored program key and m_currentGame, so
// SendCreateGame or SendJoinGame has to fill these first. The field order is key, name, optional
// password, game identifier.
std::string CLobbyClient::GameLine(const char* word, bool withPassword) const
{
    CCommandLine line(word);
    line.Field(m_programKey).Field(m_currentGame.name.GetText(), LobbyLimits::kGameField);
    if (withPassword)
        line.Field(m_currentGame.password.GetText(), LobbyLimits::kGameField);
    line.Field(m_currentGame.identifier.data());
    return line.Text();
}

bool CLobbyClient::SendGameStart()
{
    // Starting works only from the game room. A second call returns false, because the first one
    // moved the phase to eGamePhaseStarted.
    if (m_gamePhase != eGamePhaseInGameRoom)
        return false;
    // This shares the word "/plays" with SendCreateGame, but its third and last field is the game
    // identifier where that line has the password.
    const std::string line = GameLine("/plays", false);
    if (!AcceptsLine(line.size()))
        return false;
    m_gamePhase = eGamePhaseStarted;
    return QueueLine(line) && SendQueuedLines();
}

bool CLobbyClient::SendGameStatus() { return QueueLine(GameLine("/playi", true)) && SendQueuedLines(); }

bool CLobbyClient::SendGameResult()
{
    static constexpr const char* kWords[3] = {"/playd", "/playv", "/play0"};
    // The result is read from the first player slot. A value outside defeat to neutral sends no
    // result line, yet the steps below still run and the player returns to the channel.
    const int32_t result = m_playerSlots[0].values[1];
    bool queued = true;
    if (result >= eGameResultDefeat && result <= eGameResultNeutral)
        queued = QueueLine(GameLine(kWords[result], true));
    for (SLobbyPlayerSlot& slot : m_playerSlots)
        slot.name.Empty();
    m_gamePhase = eGamePhaseIdle;
    // QueueLine stands before "&& queued" so that the join line is queued even when the result
    // line was refused. The return below sends first for the same reason, and a failure of either
    // line still gives false.
    queued =
        QueueLine(CCommandLine("/join").Field(m_session.currentChannel.GetText(), LobbyLimits::kGameField).Text()) &&
        queued;
    return SendQueuedLines() && queued;
}

bool CLobbyClient::SendWhois(const char16_t* user)
{
    return QueueLine(CCommandLine("/whois").Field(user).Text()) && SendQueuedLines();
}

bool CLobbyClient::SendUpdate(const char16_t* email, uint32_t icqNumber, const char16_t* location, int32_t gender,
                              int32_t age, const char16_t* description)
{
    char icq[16];
    char ageText[8];
    char genderText[8];
    std::snprintf(icq, sizeof(icq), "%" PRIu32, icqNumber);
    // Age and gender are reduced to one byte and padded to two digits: 7 becomes "07" and 300
    // becomes "44". At most three digits result, which fits the buffers.
    std::snprintf(ageText, sizeof(ageText), "%02i", int(uint8_t(age)));
    std::snprintf(genderText, sizeof(genderText), "%02i", int(uint8_t(gender)));
    const std::string line = CCommandLine("/update")
                                 .Field(m_userName.GetText())
                                 .Field(email)
                                 .Field(icq)
                                 .Field(location)
                                 .Field(ageText)
                                 .Field(genderText)
                                 .Field(description)
                                 .Text();
    return QueueLine(line) && SendQueuedLines();
}

std::vector<uint8_t> CLobbyClient::BuildAccountBlock(bool create, const char16_t* email, uint32_t icqNumber,
                                                     const char16_t* location, int32_t gender, int32_t age,
                                                     const char16_t* description) const
{
    // The user name and password come from the members, so callers store them before building. The
    // U32 tells the two forms apart: 1 is followed by the account details, 0 directly by the
    // banner keys.
    CPayloadWriter writer;
    writer.Text(m_userName.GetText(), LobbyLimits::kCredential);
    writer.Text(m_password.GetText(), LobbyLimits::kCredential);
    writer.U32(create ? 1 : 0);
    if (create) {
        writer.Text(email, LobbyLimits::kCredential);
        writer.U32(icqNumber);
        writer.Text(location, LobbyLimits::kCredential);
        // Age is written before gender, the reverse of the parameter order; SendUpdate does the
        // same.
        writer.U8(uint8_t(age));
        writer.U8(uint8_t(gender));
        writer.Text(description, LobbyLimits::kCredential);
    }
    WriteBannerKeys(&writer.Bytes());
    // Bytes() gives access to the writer's own vector, so the move hands its storage over instead
    // of copying it.
    return std::move(writer.Bytes());
}

bool CLobbyClient::SendAccountBlock(const std::vector<uint8_t>& block)
{
    m_state = eLobbyAwaitingLoginAnswer;
    // The answer begins with a 4-byte length, so the receive is set up for that prefix, and the
    // state changed, before the block is sent.
    StartBlockReceive(4);
    return SendBlock(block.data(), uint32_t(block.size()));
}

bool CLobbyClient::SendLogin(const char16_t* user, const char16_t* password)
{
    m_userName = user != nullptr ? user : u"";
    m_password = password != nullptr ? password : u"";
    // With create false the block builder doesn't read the detail arguments, so nulls and zeros
    // are enough here.
    return SendAccountBlock(BuildAccountBlock(false, nullptr, 0, nullptr, 0, 0, nullptr));
}

bool CLobbyClient::SendCreate(const char16_t* user, const char16_t* password, const char16_t* email, uint32_t icqNumber,
                              const char16_t* location, int32_t gender, int32_t age, const char16_t* description)
{
    m_userName = user != nullptr ? user : u"";
    m_password = password != nullptr ? password : u"";
    return SendAccountBlock(BuildAccountBlock(true, email, icqNumber, location, gender, age, description));
}
