// The reply parser: which event each line raises, what it keeps, and what it ignores.
#include "core/io/files/file_system.h"
#include "lobby_fakes.h"
#include "support/fuzz.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>

namespace lobby_replies_test {
namespace {

using namespace lobbytest;

// The parser takes UTF-16, so the test lines are converted before each call.
std::u16string WideOf(const std::string& utf8)
{
    std::u16string out;
    FromUtf8(utf8.c_str(), &out);
    return out;
}

class LobbyRepliesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The client gets a fresh output directory for each test, so nothing stored by one test is
        // found by another.
        files.SetOutputPath(dir.Path().string().c_str());
        SLobbyEnvironment environment;
        environment.sockets = &sockets;
        environment.files = &files;
        client = std::make_unique<CRecordingClient>(environment);
    }

    // The events one line raises.
    std::vector<std::string> Parse(const std::string& line)
    {
        // Emptying the log first leaves just this line's events in the result. The client's other
        // state carries over from line to line, and several tests build on that.
        client->log.clear();
        client->ParseReply(WideOf(line).c_str(), 0);
        return client->log;
    }

    // Declared before the client, which holds pointers to files and sockets: members are destroyed
    // in reverse order, so the client goes first.
    testsupport::TempDir dir;
    CFileSystem files;
    CFakeSockets sockets;
    std::unique_ptr<CRecordingClient> client;
};

using Events = std::vector<std::string>;

TEST_F(LobbyRepliesTest, EachLineRaisesItsEvent)
{
    struct SCase {
        const char* line;
        Events events;
    };
    // All lines run in this order on one client, so a case added here can change what later lines,
    // or the check after the loop, find.
    const SCase cases[] = {
        // List changes: the origin or destination only in an answer to a command ("/" first).
        {"/$user Ann 7 #Lobby", {"UserEntered Ann #Lobby 7"}},
        {"$user Ann 7 #Lobby", {"UserEntered Ann - 7"}},
        {"$USER \"A b\" x", {"UserEntered A b - 0"}}, // words in any case; a number that is none
        {"/&user Ann $Duel", {"UserLeft Ann $Duel"}},
        {"&user Ann $Duel", {"UserLeft Ann -"}},
        {"/$user Ann", {"UserEntered Ann  0"}}, // missing fields read empty
        {"$channel \"Main Hall\"", {"ChannelAdded Main Hall"}},
        {"&channel Main", {"ChannelRemoved Main"}},
        // Replies to commands.
        {"/send \"a b\" \"c%22d\"", {"ChannelMessage a b|c\"d"}},
        {"/send a%20b c", {"ChannelMessage a%20b|c"}}, // escapes only in quoted fields
        {"/msg x Bob y \"hi there\"", {"Whisper Bob|hi there 0"}},
        {"/msgc Bob \"hi\"", {"Whisper Bob|hi 1"}},
        {"/admin  The server \"restarts\"  ", {"AdminMessage The server \"restarts\"  "}},
        {"/info two words", {"ServerText two"}},
        {"/info \"\"", {}},
        {"/error notExist Bob", {"ChannelMessage |notExist Bob"}},
        {"/join \"Main\"", {"ChannelJoined Main"}},
        {"/login 1 \"Srv\" \"Hello\" 1 2 3 4 5 6 \"Room\"", {"LoginResult 0 Hello"}},
        {"/syncstats 10 20 3 4 5 6 7", {"ServerCounts"}},
        {"/ladderx 0", {}},
        {"/LADDER 0", {}},
        {"/nosuchword a b", {}},
        // A list word that is none of the three is a command word without fields.
        {"$join Main", {"ChannelJoined "}},
        // Any other first character is traced and read like a reply.
        {"Xjoin Lobby", {"ChannelJoined Lobby"}},
        {"", {}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Parse(c.line), c.events) << c.line;
    // Left by "Xjoin Lobby", the last line that joins a channel; it replaced the channels of the
    // earlier joins.
    EXPECT_EQ(client->Session().currentChannel, u"Lobby");
}

TEST_F(LobbyRepliesTest, WhatTheRepliesKeep)
{
    // The second field is the server name, the third the message; the channel comes after six
    // numbers.
    Parse("/login 1 \"Srv\" \"Hello\" 1 2 3 4 5 6 \"Room\"");
    EXPECT_EQ(client->GetServerName(), u"Srv");
    EXPECT_EQ(client->Session().loginMessage, u"Hello");
    EXPECT_EQ(client->Session().currentChannel, u"Room");

    Parse("/syncstats 10 20 3 4");
    // Four numbers are given, and the counts without a field read 0.
    EXPECT_EQ(client->counts, (SLobbyServerCounts{10, 20, 3, 4, 0, 0, 0, 0, 0}));

    // The lines parsed above may have left traces too, and the comparison below needs the exact
    // list. The second trace shows the line after its first character is dropped.
    client->traces.clear();
    Parse("Xjoin Lobby");
    EXPECT_EQ(client->traces,
              (std::vector<std::string>{"Unknown command syntax >> |Xjoin Lobby|\n",
                                        "Unknown command syntax1 >> |join Lobby|\n", "Join channel\n"}));
}

TEST_F(LobbyRepliesTest, OpenGames)
{
    EXPECT_EQ(Parse("$play \"Duel\" a b 16777343 \"0f0e0d0c-0b0a-0908-0706-050403020100\""),
              (Events{"GameAdded Duel"}));
    ASSERT_EQ(client->OpenGames().size(), 1u);
    const SLobbyGame& game = client->OpenGames()[0];
    EXPECT_EQ(game.hostAddress & 0xFF, 127u); // first octet in the lowest byte
    EXPECT_EQ(game.hostAddress >> 24, 1u);
    // The first group of the text, 0f0e0d0c, is stored lowest byte first, so 0c leads.
    EXPECT_EQ(game.identifier[0], 0x0C);
    EXPECT_TRUE(game.password.IsEmpty());
    // The same name again changes nothing.
    EXPECT_EQ(Parse("$play \"Duel\" a b 1 \"00000000-0000-0000-0000-000000000001\""), Events{});
    // The repeated line carried address 1. The old address shows that a known name is not even
    // updated.
    EXPECT_EQ(client->OpenGames()[0].hostAddress, 16777343u);
    // Removing a name that is not in the list raises no event and leaves "Duel" in place, as the
    // next removal proves.
    EXPECT_EQ(Parse("&play \"Other\""), Events{});
    EXPECT_EQ(Parse("&play \"Duel\""), (Events{"GameRemoved Duel"}));
    EXPECT_TRUE(client->OpenGames().empty());
}

TEST_F(LobbyRepliesTest, UsersOfTheGameRoomFillTheSlots)
{
    Parse("$user Ann 1");
    EXPECT_TRUE(client->GamePlayerSlots()[0].name.IsEmpty()); // not in a game room
    const Bytes login = AcceptedLogin("hi", "Main");
    // The order matters: connect, take the accepted login, then create the game. Only then do user
    // lines fill slots.
    client->Connect(u"h", 1, u"Me", u"pw");
    client->ReadLoginAnswer(login.data(), uint32_t(login.size()));
    const uint8_t key[16] = {};
    ASSERT_TRUE(client->SendCreateGame(u"Duel", u"", key));
    // A leftover value in a free slot, so that the check for 0 below proves that filling a slot
    // resets its values.
    client->GamePlayerSlots()[0].values[1] = 9;
    // Seventeen users for sixteen slots: P0 to P15 take slots 0 to 15 in order, while P16 still
    // raises its event.
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(Parse("$user P" + std::to_string(i) + " 2"), (Events{"UserEntered P" + std::to_string(i) + " - 2"}));
    EXPECT_EQ(client->GamePlayerSlots()[0].name, u"P0");
    EXPECT_EQ(client->GamePlayerSlots()[0].values[1], 0);
    EXPECT_EQ(client->GamePlayerSlots()[15].name, u"P15"); // the 17th is not recorded
    // A name longer than a slot holds is cut to it.
    client->GamePlayerSlots()[15].name.Empty();
    // Slot 15 was just emptied and is the only free one, so the next user must land there.
    Parse("$user " + std::string(300, 'n') + " 2");
    EXPECT_EQ(client->GamePlayerSlots()[15].name.GetLength(), LobbyLimits::kName);
    // Removals leave the slots.
    Parse("&user P3");
    // The user who left keeps the slot; only the event tells of the removal.
    EXPECT_EQ(client->GamePlayerSlots()[3].name, u"P3");
}

TEST_F(LobbyRepliesTest, TheErrorWords)
{
    EXPECT_STREQ(CLobbyClient::ErrorKey(u"notExist"), "translateBNError_sNotExist");
    EXPECT_STREQ(CLobbyClient::ErrorKey(u"badGameGUID"), "translateBNError_BadGameGUID");
    EXPECT_EQ(CLobbyClient::ErrorKey(u"notexist"), nullptr); // compared exactly
    int words = 0;
    // The table ends with an entry whose word is null, and this loop relies on it. A new error
    // word also changes the count expected below.
    for (const CLobbyClient::SErrorKey* entry = CLobbyClient::kErrorKeys; entry->word != nullptr; ++entry)
        ++words;
    EXPECT_EQ(words, 10);
}

TEST_F(LobbyRepliesTest, FuzzedLinesAreParsedSafely)
{
    // Logging in first puts the client where a join request can be sent, which the loop below does
    // before each line.
    const Bytes login = AcceptedLogin("hi", "Main");
    client->Connect(u"h", 1, u"Me", u"pw");
    client->ReadLoginAnswer(login.data(), uint32_t(login.size()));
    // Besides well-formed lines, the seeds hold edge cases to mutate: escapes cut short ("%" and
    // "%4"), a number near the top of the double range and a negative one.
    const char* seeds[] = {
        "/$user \"Ann\" 7 \"#Lobby\"",
        "$play \"Duel\" a b 16777343 \"0f0e0d0c-0b0a-0908-0706-050403020100\"",
        "/playc \"0f0e0d0c-0b0a-0908-0706-050403020100\" a b 1",
        "/plays \"k\" \"Duel\"",
        "/ladder 0 \"Ann\" 36526.5 1 2 3 -5 7 0 0 \"Bob\" 1e308 1 1 1 1 1 0 0",
        "/whois \"Ann\" 0 0 \"#Main\" \"a@b\" 12 \"Town\" 30 1 \"me\" 0 36526.5 1 2 3 4 5 6 7 1 2 3 4 5 6 7",
        "/send \"a%22b%\" \"%4\"",
        "/syncstats 1 2 3 4 5 6 7",
    };
    std::vector<Bytes> lines;
    for (const char* seed : seeds)
        lines.push_back(ToBytes(seed));
    const uint8_t key[16] = {};
    testsupport::FuzzReader(lines, 4000, [&](const uint8_t* data, size_t size) {
        std::u16string line;
        // A zero byte becomes a space, since the line is passed as a terminated string and would
        // otherwise end there, leaving the rest unparsed.
        for (size_t i = 0; i < size; ++i)
            line.push_back(data[i] == 0 ? u' ' : CodePageCharToWide(data[i]));
        // A join waiting, so that "playc" replies are read to their end.
        client->SendJoinGame(u"Duel", u"", key);
        client->ParseReply(line.c_str(), 0);
    });
    // Random lines have no expected events, so beyond surviving the run the test checks that no
    // stored ladder name outgrew its field.
    for (int i = 0; i < kLobbyLadderRows; ++i)
        EXPECT_LE(client->LadderRows()[i].name.GetLength(), LobbyLimits::kName);
}

} // namespace
} // namespace lobby_replies_test
