// The commands as the server receives them: the lines and their fields, the game phase they
// move through, and the account blocks.
#include "core/io/files/file_system.h"
#include "lobby_fakes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lobby_commands_test {
namespace {

using namespace lobbytest;

const uint8_t kNoKey[16] = {};
// The quotes are part of the text, so it can be put into an expected line as a complete field.
const std::string kNoKeyText = "\"00000000-0000-0000-0000-000000000000\"";

// Lines end in NUL on the wire. With "|" in its place two lines sent together read as "a|b|", and
// a missing end shows up in the comparison.
std::string Lines(const Bytes& bytes)
{
    std::string text(bytes.begin(), bytes.end());
    for (char& ch : text)
        if (ch == '\0')
            ch = '|';
    return text;
}

// Runs a recording client on fake sockets, so a test can compare the exact bytes that were sent
// and the events that were reported.
class LobbyCommandsTest : public ::testing::Test {
protected:
    // Leaves the client in eLobbyConnecting with nothing sent. A test that needs eLobbyReady must
    // feed it a login answer first.
    void SetUp() override
    {
        files.SetOutputPath(dir.Path().string().c_str());
        SLobbyEnvironment environment;
        environment.sockets = &sockets;
        environment.files = &files;
        client = std::make_unique<CRecordingClient>(environment);
        client->Connect(u"host", 17171, u"Ann", u"pw");
        sockets.Resolve(kSocketOk, 1);
    }

    // What the command sent, NUL bytes shown as "|".
    std::string Sent() { return Lines(sockets.TakeSent()); }

    // Makes the server list a game (host 127.0.0.1).
    void ListGame(const std::string& name)
    {
        // 16777343 is 0x0100007F, the loopback address packed with its first byte lowest. The name
        // is put in as it is, so it must not hold a double quote.
        const std::string line = "$play \"" + name + "\" x y 16777343 \"0f0e0d0c-0b0a-0908-0706-050403020100\"";
        CRefWString wide;
        CRefString(line.c_str()).ToWide(wide);
        client->ParseReply(wide.GetText(), 0);
    }

    // Members are destroyed in reverse order: the client goes first, while the sockets and files
    // it was given pointers to still exist.
    testsupport::TempDir dir;
    CFileSystem files;
    CFakeSockets sockets;
    std::unique_ptr<CRecordingClient> client;
};

// No login has been answered at this point: these commands go out in the connecting state too,
// unlike SendCreateGame.
TEST_F(LobbyCommandsTest, TextCommandsAndTheirFields)
{
    struct SCase {
        std::function<bool(CLobbyClient&)> send;
        std::string line;
    };
    // In "/update" the user name from Connect comes first, and the two small numbers swap places:
    // 255, 5 goes out as "05" and then "255". The first is padded to two digits, and -1 appears as
    // 255, its value as a byte.
    const SCase cases[] = {
        {[](CLobbyClient& c) { return c.SendJoin(u"Main"); }, "/join \"Main\"|"},
        {[](CLobbyClient& c) { return c.SendChannelText(u"hello all"); }, "/send \"hello all\"|"},
        // A double quote or a percent sign inside a field is encoded, so it cannot end the field.
        {[](CLobbyClient& c) { return c.SendWhisper(u"Bob", u"say \"hi\" 100%"); },
         "/msg \"Bob\" \"say %22hi%22 100%25\"|"},
        {[](CLobbyClient& c) { return c.SendLadderRequest(eLadderAllTime); }, "/ladder|"},
        {[](CLobbyClient& c) { return c.SendLadderRequest(eLadderMonth); }, "/ladderm|"},
        {[](CLobbyClient& c) { return c.SendLadderRequest(eLadderWeek); }, "/ladderw|"},
        {[](CLobbyClient& c) { return c.SendWhois(u"Bob"); }, "/whois \"Bob\"|"},
        {[](CLobbyClient& c) { return c.SendUpdate(u"a@b", 0xFFFFFFFFu, u"Here", 255, 5, u"me"); },
         "/update \"Ann\" \"a@b\" \"4294967295\" \"Here\" \"05\" \"255\" \"me\"|"},
        {[](CLobbyClient& c) { return c.SendUpdate(u"", 12, u"", -1, -1, u""); },
         "/update \"Ann\" \"\" \"12\" \"\" \"255\" \"255\" \"\"|"},
        // What the user types goes out as it is.
        {[](CLobbyClient& c) { return c.SendRawLine(u"/who \"x"); }, "/who \"x|"},
        // UTF-16 text in the code page; what it lacks becomes "-".
        {[](CLobbyClient& c) { return c.SendChannelText(u"caf\u00e9 \u4e2d"); }, "/send \"caf\xe9 -\"|"},
    };
    for (const SCase& c : cases) {
        EXPECT_TRUE(c.send(*client)) << c.line;
        // Sent also empties the record, so each case is compared with its own line alone.
        EXPECT_EQ(Sent(), c.line);
    }
    // Values on either side of the ladder kinds are refused, and the check below shows that no
    // part of a line was sent.
    EXPECT_FALSE(client->SendLadderRequest(3));
    EXPECT_FALSE(client->SendLadderRequest(-1));
    EXPECT_EQ(Sent(), "");
}

TEST_F(LobbyCommandsTest, ALineThatIsTooLongIsRefused)
{
    // Each x takes one byte in the code page, so this text alone fills the limit. SendChannelText
    // adds the command and the quotes and goes over it; the raw line goes over by the single "y".
    const std::u16string huge(LobbyLimits::kMaxLineBytes, u'x');
    EXPECT_FALSE(client->SendChannelText(huge.c_str()));
    EXPECT_FALSE(client->SendRawLine((huge + u"y").c_str()));
    EXPECT_EQ(Sent(), "");
    EXPECT_TRUE(client->SendRawLine(huge.c_str()));
    // The ending NUL comes on top of the limit, hence the extra byte.
    EXPECT_EQ(sockets.TakeSent().size(), huge.size() + 1);
}

TEST_F(LobbyCommandsTest, CreatingAndStartingAGame)
{
    uint8_t key[16];
    for (int i = 0; i < 16; ++i)
        key[i] = uint8_t(0xA0 + i);
    // The first three groups of a GUID are stored lowest byte first, so bytes A0 A1 A2 A3 read
    // "a3a2a1a0" and A4 A5 read "a5a4". The last eight bytes keep their order.
    const std::string keyText = "\"a3a2a1a0-a5a4-a7a6-a8a9-aaabacadaeaf\"";

    // Not while a handshake runs.
    EXPECT_EQ(client->GetState(), eLobbyConnecting);
    EXPECT_FALSE(client->SendCreateGame(u"Duel", u"pw", key));
    // A refused call must leave the phase alone, or the client would think it was in a room the
    // server knows nothing of.
    EXPECT_EQ(client->GetGamePhase(), eGamePhaseIdle);
    EXPECT_EQ(Sent(), "");
    // Refused because no game has been created.
    EXPECT_FALSE(client->SendGameStart());

    const Bytes login = AcceptedLogin("hi", "Main");
    // The accepted answer ends the handshake; without it the next SendCreateGame would be refused
    // like the one above.
    ASSERT_EQ(client->ReadLoginAnswer(login.data(), uint32_t(login.size())), 1);
    ASSERT_EQ(client->GetState(), eLobbyReady);
    EXPECT_TRUE(client->SendCreateGame(u"Duel \"1\"", u"p%w", key));
    EXPECT_EQ(Sent(), "/plays " + keyText + " \"Duel %221%22\" \"p%25w\"|");
    // The phase moves as soon as the command is sent, before the server has confirmed the game.
    EXPECT_EQ(client->GetGamePhase(), eGamePhaseInGameRoom);
    EXPECT_FALSE(client->IsIdle());
    // The name is kept as it was typed; the %22 form exists just in the line.
    EXPECT_EQ(client->CurrentGame().name, u"Duel \"1\"");

    // The server confirms: the client gives the game an identifier and announces it.
    client->ParseReply(u"/plays \"first\" \"Duel %221%22\"", 0);
    EXPECT_EQ(client->Last(), "GameCreated");
    // The client makes the identifier itself, so the test reads it back and builds the expected
    // lines from it.
    const std::string id(FormatGuidText(client->CurrentGame().identifier.data()).GetText());
    EXPECT_NE(id, "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(Sent(), "/plays \"first\" \"Duel %221%22\" \"" + id + "\"|");

    // The status line carries the password as well as the identifier, while the start line below
    // leaves the password out.
    EXPECT_TRUE(client->SendGameStatus());
    EXPECT_EQ(Sent(), "/playi " + keyText + " \"Duel %221%22\" \"p%25w\" \"" + id + "\"|");
    EXPECT_TRUE(client->SendGameStart());
    EXPECT_EQ(Sent(), "/plays " + keyText + " \"Duel %221%22\" \"" + id + "\"|");
    EXPECT_EQ(client->GetGamePhase(), eGamePhaseStarted);
    // The phase is already eGamePhaseStarted, so a second start is refused and sends nothing.
    EXPECT_FALSE(client->SendGameStart()); // once
    EXPECT_EQ(Sent(), "");
}

TEST_F(LobbyCommandsTest, TheGameResultGoesOutWithTheWayBackToTheChannel)
{
    // The client remembers this channel; SendGameResult uses the name to go back to it.
    client->ParseReply(u"/join \"Main\"", 0);
    struct SCase {
        int32_t result;
        std::string first;
    };
    const SCase cases[] = {{eGameResultDefeat, "/playd"},
                           {eGameResultVictory, "/playv"},
                           {eGameResultNeutral, "/play0"},
                           {eGameResultNone, ""}};
    for (const SCase& c : cases) {
        // Filled again in each round, because SendGameResult clears the names. Bob in slot 3 shows
        // that the clearing reaches beyond the user's own slot.
        client->GamePlayerSlots()[0].name = u"Ann";
        client->GamePlayerSlots()[3].name = u"Bob";
        // The result stands in the slot that bears the user's own name, Ann.
        client->GamePlayerSlots()[0].values[1] = c.result;
        EXPECT_TRUE(client->SendGameResult());
        // No game was created or joined here, so the game fields go out blank.
        const std::string game = " " + kNoKeyText + " \"\" \"\" " + kNoKeyText + "|";
        // Two lines in one send, the result before the join. eGameResultNone leaves out the first
        // but still returns to the channel.
        EXPECT_EQ(Sent(), (c.first.empty() ? "" : c.first + game) + "/join \"Main\"|") << c.result;
        EXPECT_EQ(client->GetGamePhase(), eGamePhaseIdle);
        for (int i = 0; i < kLobbyPlayerSlots; ++i)
            EXPECT_TRUE(client->GamePlayerSlots()[i].name.IsEmpty());
        EXPECT_EQ(client->GamePlayerSlots()[0].values[1], c.result); // the values stay
    }
}

TEST_F(LobbyCommandsTest, JoiningAGameOfTheListAndTheServersAnswers)
{
    ListGame("Duel");
    EXPECT_FALSE(client->SendJoinGame(u"duel", u"pw", kNoKey)); // names match exactly
    EXPECT_FALSE(client->SendJoinGame(u"Other", u"pw", kNoKey));
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(client->GetGamePhase(), eGamePhaseIdle);

    EXPECT_TRUE(client->SendJoinGame(u"Duel", u"pw", kNoKey));
    EXPECT_EQ(Sent(), "/playc " + kNoKeyText + " \"Duel\" \"pw\"|");
    EXPECT_EQ(client->GetGamePhase(), eGamePhaseInGameRoom);
    // Copied from the list entry: the caller gives just the name, the password and the key.
    EXPECT_EQ(client->CurrentGame().hostAddress, 16777343u);

    // No such game, a wrong password: no line, the join still waits.
    client->ParseReply(u"/playc \"00000000-0000-0000-0000-000000000000\" a b 1", 0);
    // The refused join leaves the game room phase's wait in place, which is why the later answers
    // in this test still count.
    EXPECT_EQ(client->Last(), "JoinGameResult 1");
    client->ParseReply(u"/playc \"0f0e0d0c-0b0a-0908-0706-050403020100\" a b no", 0);
    // This answer names a game, but its last field, "no", is not a number, and that is reported as
    // result 2. The "0x1" further down is accepted, so hexadecimal is read too.
    EXPECT_EQ(client->Last(), "JoinGameResult 2");
    EXPECT_EQ(Sent(), "");
    // Accepted: the client confirms and enters the room itself.
    client->ParseReply(u"/playc \"0f0e0d0c-0b0a-0908-0706-050403020100\" a b 0x1", 0);
    // The last two events, in order: the result is reported before the user enters the room.
    const std::vector<std::string> tail(client->log.end() - 2, client->log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"JoinGameResult 0", "UserEntered Ann - 0"}));
    EXPECT_EQ(Sent(), "/playc \"0f0e0d0c-0b0a-0908-0706-050403020100\" \"Duel\" "
                      "\"0f0e0d0c-0b0a-0908-0706-050403020100\"|");
    // The address taken from the list is cleared once the join is accepted.
    EXPECT_EQ(client->CurrentGame().hostAddress, 0u);
    // No join waits any more: a further answer is ignored.
    const size_t events = client->log.size();
    // The same kind of answer that was accepted before; with no join waiting it must add no event
    // and not enter the user twice.
    client->ParseReply(u"/playc \"0f0e0d0c-0b0a-0908-0706-050403020100\" a b 1", 0);
    EXPECT_EQ(client->log.size(), events);
}

TEST_F(LobbyCommandsTest, AccountBlocks)
{
    // The 2 and the 30 change places on the way: the block built below holds 30 first and then 2.
    EXPECT_TRUE(client->SendCreate(u"Ann", u"pw", u"a@b", 77, u"Town", 2, 30, u""));
    EXPECT_EQ(client->GetState(), eLobbyAwaitingLoginAnswer);
    Bytes create;
    PutText(&create, "Ann");
    PutText(&create, "pw");
    // The number after the password tells the two blocks apart: 1 here, 0 in the login block
    // further down.
    PutU32(&create, 1);
    PutText(&create, "a@b");
    PutU32(&create, 77);
    PutText(&create, "Town");
    create.push_back(30);
    create.push_back(2);
    PutText(&create, ""); // an empty description: a zero count, no bytes
    PutU32(&create, 0);
    EXPECT_EQ(sockets.TakeSent(), Framed(create));
    EXPECT_EQ(client->GetUserName(), u"Ann");

    // While a block is still going out, another one is refused, not lost silently.
    sockets.sendLimit = 3;
    // The limit keeps this block from going out whole, so it is accepted but unfinished when the
    // next call comes.
    EXPECT_TRUE(client->SendLogin(u"Bob", u"x"));
    EXPECT_FALSE(client->SendLogin(u"Bob", u"y"));
    sockets.sendLimit = -1;
    // With the limit lifted the rest goes out. The bytes must be the block with password "x"
    // alone, with nothing of the refused "y" mixed in.
    client->ContinueBlockSend();
    Bytes login;
    PutText(&login, "Bob");
    PutText(&login, "x");
    PutU32(&login, 0);
    PutU32(&login, 0);
    EXPECT_EQ(sockets.TakeSent(), Framed(login));
}

} // namespace
} // namespace lobby_commands_test
