// The connection of the lobby client over a socket service the test drives: look-up, connect,
// the four handshake blocks in whatever pieces they arrive, refused and damaged answers, and
// the lines after the handshake.
#include "core/io/files/file_system.h"
#include "lobby_fakes.h"
#include "support/fuzz.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace lobby_transport_test {
namespace {

using namespace lobbytest;

const uint8_t kClientInfo[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 2, 0, 0, 0, 'e', 'n'};

Bytes ServerAnswer(uint32_t code, const std::string& text)
{
    Bytes payload;
    PutU32(&payload, code);
    PutText(&payload, text);
    return payload;
}

Bytes LoginBlock(const std::string& user, const std::string& password)
{
    Bytes p;
    PutText(&p, user);
    PutText(&p, password);
    PutU32(&p, 0);
    PutU32(&p, 0);
    PutU32(&p, 0);
    return p;
}

Bytes Line(const std::string& text)
{
    Bytes bytes = ToBytes(text);
    bytes.push_back(0);
    return bytes;
}

class LobbyTransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        files.SetOutputPath(dir.Path().string().c_str());
        SLobbyEnvironment environment;
        environment.sockets = &sockets;
        environment.files = &files;
        client = std::make_unique<CRecordingClient>(environment);
        ASSERT_TRUE(client->Create(kClientInfo, sizeof(kClientInfo)));
    }

    // Connected, the client information sent: the server's answer is awaited.
    void ReachServerAnswer()
    {
        ASSERT_TRUE(client->Connect(u"lobby.example", 17171, u"Ann", u"secret"));
        sockets.Resolve(kSocketOk, 0x0100007F);
        sockets.Notify(kSocketConnect);
        sockets.Notify(kSocketWrite);
        ASSERT_EQ(client->GetState(), eLobbyAwaitingServerAnswer);
        sockets.TakeSent();
    }

    // The login block sent: the login answer is awaited.
    void ReachLoginAnswer()
    {
        ReachServerAnswer();
        sockets.Deliver(Framed(ServerAnswer(0, "")));
        sockets.Notify(kSocketRead);
        sockets.Notify(kSocketWrite);
        ASSERT_EQ(client->GetState(), eLobbyAwaitingLoginAnswer);
        sockets.TakeSent();
    }

    // A new client on new sockets.
    void Restart()
    {
        client.reset();
        sockets = CFakeSockets();
        SetUp();
    }

    void ReachLines()
    {
        ReachLoginAnswer();
        sockets.Deliver(Framed(AcceptedLogin("hi", "Lobby")));
        sockets.Notify(kSocketRead);
        ASSERT_EQ(client->GetState(), eLobbyReady);
        client->log.clear();
    }

    testsupport::TempDir dir;
    CFileSystem files;
    CFakeSockets sockets;
    std::unique_ptr<CRecordingClient> client;
};

TEST_F(LobbyTransportTest, TheHandshakeRunsThroughItsFourBlocks)
{
    EXPECT_TRUE(client->Connect(u"lobby.example", 17171, u"Ann", u"secret"));
    EXPECT_EQ(client->GetState(), eLobbyConnecting);
    EXPECT_EQ(sockets.lookedUp, "lobby.example");

    // The connection is a TLS one, checked against the name looked up.
    sockets.Resolve(kSocketOk, 0x0100007F);
    EXPECT_TRUE(sockets.secure);
    EXPECT_EQ(sockets.certificateName, "lobby.example");
    EXPECT_EQ(sockets.connectedTo, 0x0100007Fu);
    EXPECT_EQ(sockets.connectedPort, 17171);

    // 1. The client information, with its length prefix, as soon as the connection stands.
    sockets.Notify(kSocketConnect);
    EXPECT_EQ(sockets.TakeSent(), Framed(Bytes(std::begin(kClientInfo), std::end(kClientInfo))));
    EXPECT_EQ(client->GetState(), eLobbyConnecting);
    sockets.Notify(kSocketWrite); // its end is seen at the next write-ready notification
    EXPECT_EQ(client->GetState(), eLobbyAwaitingServerAnswer);

    // 2. The answer's prefix arrives in pieces over several notifications.
    const Bytes answer = Framed(ServerAnswer(0, ""));
    sockets.Deliver(Bytes(answer.begin(), answer.begin() + 2));
    sockets.Notify(kSocketRead);
    EXPECT_EQ(client->GetState(), eLobbyAwaitingServerAnswer);
    sockets.Deliver(Bytes(answer.begin() + 2, answer.end()));
    sockets.Notify(kSocketRead);
    EXPECT_EQ(client->GetState(), eLobbySendingLogin);

    // 3. The login information: name, password, two zero words, no banners.
    EXPECT_EQ(sockets.TakeSent(), Framed(LoginBlock("Ann", "secret")));
    sockets.Notify(kSocketWrite);
    EXPECT_EQ(client->GetState(), eLobbyAwaitingLoginAnswer);

    // 4. The login answer and a first line in one piece: the answer is decoded in this
    // notification, the line waits in the socket for the next one.
    Bytes both = Framed(AcceptedLogin("a\r\nb", "Lobby"));
    const Bytes line = Line("/join \"Main\"");
    both.insert(both.end(), line.begin(), line.end());
    sockets.Deliver(both);
    sockets.Notify(kSocketRead);
    EXPECT_EQ(client->GetState(), eLobbyReady);
    EXPECT_EQ(client->log, (std::vector<std::string>{"LoginResult 0 a\nb"}));
    EXPECT_EQ(client->Session().currentChannel, u"Lobby");
    sockets.Notify(kSocketRead);
    EXPECT_EQ(client->Last(), "ChannelJoined Main");

    const std::vector<std::string> expectedTraces = {
        "CVClient : Connecting to host ...\n",           "CVClient : connection established\n",
        "CVClient : Sending client inforamtion\n",       "CVClient : WM_SEND_COMPLETE\n",
        "CVClient : Client inforamtion send complete\n", "CVClient : Waiting for server response\n",
    };
    ASSERT_GE(client->traces.size(), expectedTraces.size());
    EXPECT_EQ(std::vector<std::string>(client->traces.begin(), client->traces.begin() + 6), expectedTraces);
}

TEST_F(LobbyTransportTest, BlocksGoOutOverSeveralWriteNotifications)
{
    sockets.sendLimit = 5;
    ASSERT_TRUE(client->Connect(u"h", 1, u"Ann", u"pw"));
    sockets.Resolve(kSocketOk, 1);
    sockets.Notify(kSocketConnect);
    int notifications = 0;
    while (client->GetState() == eLobbyConnecting && notifications < 20) {
        sockets.Notify(kSocketWrite);
        ++notifications;
    }
    // 26 bytes, 5 a time: the connect sends the first 5, five notifications send the rest and
    // the sixth sees the end.
    EXPECT_EQ(notifications, 6);
    EXPECT_EQ(sockets.TakeSent(), Framed(Bytes(std::begin(kClientInfo), std::end(kClientInfo))));
}

TEST_F(LobbyTransportTest, BytesWaitInTheSocketUntilAnAnswerIsAwaited)
{
    sockets.sendLimit = 0;
    ASSERT_TRUE(client->Connect(u"h", 1, u"Ann", u"pw"));
    sockets.Resolve(kSocketOk, 1);
    sockets.Notify(kSocketConnect);
    sockets.Deliver(Framed(ServerAnswer(0, "")));
    sockets.Notify(kSocketRead);
    EXPECT_EQ(sockets.receives, 0);
    EXPECT_EQ(sockets.incoming.size(), 12u);
    // Once the client information is out, the answer waiting in the socket is read.
    sockets.sendLimit = -1;
    sockets.Notify(kSocketWrite);
    sockets.Notify(kSocketWrite);
    EXPECT_EQ(client->GetState(), eLobbyAwaitingServerAnswer);
    sockets.Notify(kSocketRead);
    EXPECT_EQ(client->GetState(), eLobbySendingLogin);
}

// Answers that cannot be read end the connection, reported as lost, instead of waiting for
// ever or reading past the data.
TEST_F(LobbyTransportTest, DamagedAnswerBlocksEndTheConnection)
{
    struct SCase {
        const char* what;
        Bytes bytes;
    };
    Bytes tooLarge;
    PutU32(&tooLarge, LobbyLimits::kMaxBlockBytes + 1);
    Bytes prefix3;
    PutU32(&prefix3, 3);
    Bytes overrun; // the text's count runs past the payload
    PutU32(&overrun, 1);
    PutU32(&overrun, 100);
    const SCase cases[] = {
        {"prefix 0", Bytes(4, 0)},
        {"prefix 3", prefix3},
        {"prefix above the limit", tooLarge},
        {"empty payload", Framed({})},
        {"text past the payload", Framed(overrun)},
    };
    for (const SCase& c : cases) {
        Restart();
        ReachServerAnswer();
        sockets.Deliver(c.bytes);
        sockets.Notify(kSocketRead);
        EXPECT_EQ(client->log,
                  (std::vector<std::string>{"ConnectionLost " + std::to_string(CLobbyClient::kDamagedAnswer)}))
            << c.what;
        EXPECT_FALSE(sockets.open) << c.what;
        EXPECT_TRUE(sockets.TakeSent().empty()) << c.what;
    }
}

TEST_F(LobbyTransportTest, AnAnswerOfOnlyItsCodeIsAccepted)
{
    ReachServerAnswer();
    Bytes code;
    PutU32(&code, 0);
    sockets.Deliver(Framed(code));
    sockets.Notify(kSocketRead);
    EXPECT_EQ(client->GetState(), eLobbySendingLogin);
}

TEST_F(LobbyTransportTest, ATruncatedLoginAnswerEndsTheConnection)
{
    ReachLoginAnswer();
    Bytes answer = AcceptedLogin("hi", "Lobby");
    answer.erase(answer.end() - 3, answer.end());
    sockets.Deliver(Framed(answer));
    sockets.Notify(kSocketRead);
    EXPECT_EQ(client->log,
              (std::vector<std::string>{"ConnectionLost " + std::to_string(CLobbyClient::kDamagedAnswer)}));
    EXPECT_TRUE(client->Session().currentChannel.IsEmpty());
}

TEST_F(LobbyTransportTest, ARefusedServerAnswerLeavesTheConnectionWaiting)
{
    ReachServerAnswer();
    sockets.Deliver(Framed(ServerAnswer(5, "translateServerFull")));
    sockets.Notify(kSocketRead);
    // Without language files a key reads as itself.
    EXPECT_EQ(client->log, (std::vector<std::string>{"ServerRefused 5 translateServerFull"}));
    EXPECT_EQ(client->GetState(), eLobbyAwaitingServerAnswer);
    EXPECT_TRUE(sockets.TakeSent().empty());
    EXPECT_TRUE(sockets.open);
}

TEST_F(LobbyTransportTest, ARefusedLoginWaitsForAnotherLogin)
{
    ReachLoginAnswer();
    Bytes refused;
    PutU32(&refused, 2);
    PutText(&refused, "\"translateWrongPassword\" \"Ann\"");
    sockets.Deliver(Framed(refused));
    sockets.Notify(kSocketRead);
    EXPECT_EQ(client->Last(), "LoginResult 2 \"translateWrongPassword\" \"Ann\"");
    EXPECT_EQ(client->GetState(), eLobbyAwaitingLoginAnswer);

    // A new login on the same connection: one zero word after the password.
    EXPECT_TRUE(client->SendLogin(u"Bob", u"pw2"));
    Bytes login;
    PutText(&login, "Bob");
    PutText(&login, "pw2");
    PutU32(&login, 0);
    PutU32(&login, 0);
    EXPECT_EQ(sockets.TakeSent(), Framed(login));
    sockets.Deliver(Framed(AcceptedLogin("welcome", "Main")));
    sockets.Notify(kSocketRead);
    EXPECT_EQ(client->Last(), "LoginResult 0 welcome");
    EXPECT_EQ(client->GetState(), eLobbyReady);
}

TEST_F(LobbyTransportTest, LinesReachTheParserInOrder)
{
    ReachLines();
    // Several lines and the start of another in one chunk; an empty line is a line too.
    Bytes bytes = Line("$channel \"A\"");
    for (const Bytes& more : {Line(""), Line("$channel \"B\""), ToBytes("$chan")})
        bytes.insert(bytes.end(), more.begin(), more.end());
    sockets.Deliver(bytes);
    sockets.Notify(kSocketRead);
    EXPECT_EQ(client->log, (std::vector<std::string>{"ChannelAdded A", "ChannelAdded B"}));
    EXPECT_NE(std::find(client->traces.begin(), client->traces.end(), "Unknown command syntax >> ||\n"),
              client->traces.end());
    sockets.Deliver(Line("nel \"C\""));
    sockets.Notify(kSocketRead);
    EXPECT_EQ(client->Last(), "ChannelAdded C");

    // A line longer than one 4096-byte receive arrives whole in the same notification.
    const std::string text(6000, 'x');
    sockets.Deliver(Line("/info \"" + text + "\""));
    sockets.Notify(kSocketRead);
    EXPECT_EQ(client->Last(), "ServerText " + text);
}

TEST_F(LobbyTransportTest, LinesWaitInTheQueueUntilTheSocketTakesThem)
{
    ReachLines();
    sockets.sendLimit = 0;
    EXPECT_TRUE(client->SendJoin(u"Main"));
    EXPECT_TRUE(sockets.TakeSent().empty());
    EXPECT_NE(sockets.selected & kSocketWrite, 0u); // told when it can send
    sockets.sendLimit = 4;
    sockets.Notify(kSocketWrite);
    sockets.sendLimit = -1;
    sockets.Notify(kSocketWrite);
    EXPECT_EQ(sockets.TakeSent(), Line("/join \"Main\""));
    EXPECT_EQ(sockets.selected, kSocketRead | kSocketClose);
}

TEST_F(LobbyTransportTest, FailuresOfTheLookUpAndTheConnect)
{
    ASSERT_TRUE(client->Connect(u"nowhere", 17171, u"Ann", u"pw"));
    sockets.Resolve(kSocketHostNotFound, 0);
    EXPECT_EQ(client->log, (std::vector<std::string>{"ConnectFailed 11001"}));
    EXPECT_EQ(client->GetState(), eLobbyConnecting);

    ASSERT_TRUE(client->Connect(u"host", 17171, u"Ann", u"pw"));
    sockets.Resolve(kSocketOk, 1);
    sockets.Notify(kSocketConnect, kSocketConnectionRefused);
    EXPECT_EQ(client->Last(), "ConnectFailed 10061");
    EXPECT_EQ(client->traces.back(), "CVClient : connection couldn't be established\n");

    sockets.lookupFails = true;
    EXPECT_FALSE(client->Connect(u"", 17171, u"Ann", u"pw"));
    EXPECT_EQ(client->GetState(), eLobbyConnecting);
}

TEST_F(LobbyTransportTest, TheCloseNotificationReportsTheLostConnection)
{
    ReachLines();
    sockets.Notify(kSocketClose, kSocketConnectionReset);
    EXPECT_EQ(client->log, (std::vector<std::string>{"ConnectionLost 10054"}));
    // Disconnect closes the socket once; the state stays.
    EXPECT_TRUE(client->Disconnect());
    EXPECT_TRUE(client->Disconnect());
    EXPECT_EQ(sockets.closed, 1);
    EXPECT_EQ(client->GetState(), eLobbyReady);
}

TEST_F(LobbyTransportTest, DisconnectOfAClientThatNeverConnectedOnlyAnswersTrue)
{
    EXPECT_TRUE(client->Disconnect());
    EXPECT_EQ(sockets.closed, 0);
    EXPECT_EQ(sockets.cancelled, 0);
    // A pending look-up is cancelled.
    ASSERT_TRUE(client->Connect(u"host", 17171, u"Ann", u"pw"));
    EXPECT_TRUE(client->Disconnect());
    EXPECT_EQ(sockets.cancelled, 1);
}

TEST_F(LobbyTransportTest, TheClientInformationBlockKeepsItsPrefix)
{
    int size = 0;
    const uint8_t* block = client->GetClientInfo(&size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Bytes(block, block + size), Framed(Bytes(std::begin(kClientInfo), std::end(kClientInfo))));
    EXPECT_TRUE(client->FreeClientInfo());
    EXPECT_FALSE(client->FreeClientInfo());
    EXPECT_EQ(client->GetClientInfo(&size), nullptr);
    EXPECT_EQ(size, 0);
    // Without it a connection sends nothing.
    ASSERT_TRUE(client->Connect(u"host", 17171, u"Ann", u"pw"));
    sockets.Resolve(kSocketOk, 1);
    sockets.Notify(kSocketConnect);
    EXPECT_TRUE(sockets.TakeSent().empty());
}

} // namespace
} // namespace lobby_transport_test

namespace lobby_transport_fuzz {
namespace {

using namespace lobbytest;

// Whatever a server sends after the client information, in whatever pieces: the client reads
// it, refuses it or waits, and never reads past what it holds.
TEST(LobbyTransportFuzz, FuzzedServerStreamsAreReadSafely)
{
    Bytes stream = Framed({0, 0, 0, 0, 0, 0, 0, 0});
    const Bytes login = Framed(AcceptedLogin("hello", "Lobby"));
    stream.insert(stream.end(), login.begin(), login.end());
    for (const char* line : {"$user \"Ann\" 1", "/ladder 0 \"Ann\" 36526.5 1 2 3 4 5 x y", "/whois Ann 0 0 \"#L\""}) {
        const Bytes text = ToBytes(line);
        stream.insert(stream.end(), text.begin(), text.end());
        stream.push_back(0);
    }
    testsupport::TempDir dir;
    CFileSystem files;
    files.SetOutputPath(dir.Path().string().c_str());
    const uint8_t info[20] = {};
    testsupport::FuzzReader({stream}, 1500, [&](const uint8_t* data, size_t size) {
        CFakeSockets sockets;
        SLobbyEnvironment environment;
        environment.sockets = &sockets;
        environment.files = &files;
        CRecordingClient client(environment);
        client.Create(info, sizeof(info));
        client.Connect(u"host", 1, u"Ann", u"pw");
        sockets.Resolve(kSocketOk, 1);
        sockets.Notify(kSocketConnect);
        sockets.Notify(kSocketWrite);
        // Pieces of 1 to 64 bytes, as the data says.
        size_t at = 0;
        for (int step = 0; at < size && step < 4000 && sockets.open; ++step) {
            const size_t piece = std::min<size_t>(size - at, 1 + data[at] % 64);
            sockets.Deliver(Bytes(data + at, data + at + piece));
            at += piece;
            sockets.Notify(kSocketRead);
            sockets.Notify(kSocketWrite);
        }
        EXPECT_LE(client.LineReceiveBuffer().Length(), LobbyLimits::kMaxLineBytes);
    });
}

} // namespace
} // namespace lobby_transport_fuzz
