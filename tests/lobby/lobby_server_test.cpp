// The lobby client against the test lobby server of tools/, over loopback TLS: logins, chat,
// channels, a game from its creation to its result, ladders and user information. The client's
// pump runs on the test's thread, the server on its own; every wait is on a condition.
#include "core/io/files/file_system.h"
#include "lobby/lobby_service.h"
#include "platform/settings/settings.h"
#include "lobby_fakes.h"
#include "support/fuzz.h"
#include "support/temp_dir.h"
#include "tools/lobby_server/lobby_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace lobby_server_test {
namespace {

using namespace lobbytest;

// A texture file whose header carries a key.
Bytes KeyedBanner()
{
    // Twenty-three bytes in all: four to start, sixteen equal ones and three letters.
    // TheClientLogsInOverTls depends on this file being the one banner the server offers.
    Bytes file = {0xFF, 0xA1, 0xD0, 0x20};
    file.insert(file.end(), 16, 0x5A);
    file.insert(file.end(), {'t', 'e', 'x'});
    return file;
}

// Compares the whole entry, not a part of it. The tests here do not clear the log, so an event
// from earlier in a test still matches: waiting for a second identical event would return at once.
bool Saw(const CRecordingClient& client, const std::string& event)
{
    return std::find(client.log.begin(), client.log.end(), event) != client.log.end();
}

// Gives each test a fresh server on its own thread and clients that share one pump and one file
// system. A test moves the clients forward only by pumping, so it needs no lock around their logs.
class LobbyServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SLobbyServerOptions options;
        // With port 0 the system picks a free port, so runs side by side do not collide. The
        // number is known only once the server has started, which is why clients ask Port() for
        // it.
        options.port = 0;
        options.accounts = {{"Ann", "secret"}, {"Bob", "pw"}};
        options.banners = {KeyedBanner()};
        server = std::make_unique<CLobbyServerThread>(options);
        std::string error;
        // A fatal failure here keeps the test body from running, but TearDown still follows.
        ASSERT_TRUE(server->Start(&error)) << error;
        // The certificate comes from the running server, is written to a file, and that file is
        // named to the pump before a client connects. A connection that does not trust it ends in
        // ConnectFailed, as the stranger in the last test shows.
        dir.Write("lobby.pem", server->CertificatePem());
        pump.SetTrustedCertificates(dir.File("lobby.pem"));
        // The folder lies inside the test's temporary one and is shared by its clients, so a
        // banner one of them stores is there for the next.
        files.SetOutputPath(dir.File("out").c_str());
    }

    void TearDown() override
    {
        // Clients go first, while the pump they were given and the server at the other end still
        // exist.
        clients.clear();
        server->Stop();
    }

    // The reference stays good when later calls add clients: the vector may move its pointers, but
    // not the objects they own.
    CRecordingClient& NewClient()
    {
        SLobbyEnvironment environment;
        environment.sockets = &pump;
        environment.files = &files;
        clients.push_back(std::make_unique<CRecordingClient>(environment));
        CRecordingClient& client = *clients.back();
        // The client information is sixteen bytes and a counted text: 16 + 4 for the count + 7
        // letters = 27 bytes.
        Bytes info(16, 0x42);
        PutText(&info, "English");
        EXPECT_TRUE(client.Create(info.data(), uint32_t(info.size())));
        return client;
    }

    // The condition is checked before each pump, so one that already holds returns true without
    // pumping. It may also do work of its own, such as receiving bytes, since it runs once a turn.
    // After 60 seconds the answer is false, so a lost event fails the test instead of hanging it.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            pump.Pump(20);
        }
        return true;
    }

    bool PumpUntilSeen(const CRecordingClient& client, const std::string& event)
    {
        return PumpUntil([&] { return Saw(client, event); });
    }

    // A client logged in and its first lines read.
    CRecordingClient& LoggedIn(const char16_t* user, const char16_t* password)
    {
        CRecordingClient& client = NewClient();
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(client.Connect(u"localhost", server->Port(), user, password));
        // Waiting for this event rather than the login result lets tests check the lines that came
        // before it, such as the channel list, without another wait.
        EXPECT_TRUE(PumpUntilSeen(client, "ServerCounts")) << ::testing::PrintToString(client.log);
        return client;
    }

    std::unique_ptr<CLobbyServerThread> server;
    testsupport::TempDir dir;
    CFileSystem files;
    CSocketPump pump;
    // Declared last and so destroyed first, ahead of the pump and file system whose addresses the
    // clients were given.
    std::vector<std::unique_ptr<CRecordingClient>> clients;
};

TEST_F(LobbyServerTest, TheClientLogsInOverTls)
{
    CRecordingClient& ann = LoggedIn(u"Ann", u"secret");
    ASSERT_FALSE(ann.log.empty());
    EXPECT_EQ(ann.log[0], "LoginResult 0 Welcome to the Torvane test lobby.");
    EXPECT_EQ(ann.GetState(), eLobbyReady);
    EXPECT_EQ(ann.Session().currentChannel, u"Lobby");
    // Index 2 is the third name table of the login answer, the one with the ladder names.
    ASSERT_EQ(ann.Session().nameTables[2].size(), 1u);
    EXPECT_EQ(ann.Session().nameTables[2][0], u"Skirmish");
    EXPECT_TRUE(Saw(ann, "ChannelAdded Lobby"));
    EXPECT_TRUE(Saw(ann, "ChannelAdded Skirmish"));
    EXPECT_EQ(ann.counts[1], 1u); // one user online
    // The banner was stored; the next client has it and is sent its key instead.
    const CRefString banner = ann.BannerFile(0);
    EXPECT_FALSE(banner.IsEmpty());
    CRecordingClient& bob = LoggedIn(u"Bob", u"pw");
    EXPECT_EQ(bob.BannerIdentifiers().size(), 1u);
    // Both clients work on the same output folder, so equal names mean Bob uses the file Ann's
    // login stored.
    EXPECT_EQ(bob.BannerFile(0), banner);
}

// The client speaks TLS from its first byte: a server that expects the handshake in clear sees
// a TLS record, never the client information or a password.
TEST_F(LobbyServerTest, NothingGoesOutInClear)
{
    // Events are gathered with OR and never cleared, so a condition checked after the notification
    // still sees it.
    class CPlain final : public ISocketEvents {
    public:
        void OnSocketEvent(SocketHandle, uint32_t event, int) override { events |= event; }
        uint32_t events = 0;
    } plain;
    const SocketHandle listening = pump.Listen(0x0100007F, 0, &plain, nullptr);
    ASSERT_NE(listening, 0u);
    CRecordingClient& client = NewClient();
    ASSERT_TRUE(client.Connect(u"localhost", pump.LocalPort(listening), u"Ann", u"secret"));
    ASSERT_TRUE(PumpUntil([&] { return (plain.events & kSocketAccept) != 0; }));
    const SocketHandle accepted = pump.Accept(listening, &plain);
    std::string first;
    // Bytes may come in pieces, so they are collected over several turns. Five is the length of a
    // TLS record header: one byte of type, two of version, two of length.
    ASSERT_TRUE(PumpUntil([&] {
        char bytes[512];
        const int n = pump.Receive(accepted, bytes, sizeof(bytes));
        if (n > 0)
            first.append(bytes, size_t(n));
        return first.size() >= 5;
    }));
    EXPECT_EQ(uint8_t(first[0]), 0x16); // a TLS handshake record
    EXPECT_EQ(first.find("secret"), std::string::npos);
    // Answered in clear, the client gives up.
    const char clear[] = "\x0c\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00";
    // Twelve leaves out the literal's own closing zero. It is the length of a framed answer with
    // an empty text: four bytes of prefix, four of code, four of text count.
    pump.Send(accepted, clear, 12);
    ASSERT_TRUE(PumpUntilSeen(client, "ConnectFailed " + std::to_string(kSocketSecureChannelFailed)));
    // The pump holds the address of the local event sink, so both sockets are closed before it
    // goes out of scope.
    pump.Close(accepted);
    pump.Close(listening);
}

TEST_F(LobbyServerTest, RefusedLoginsAndANewAccount)
{
    CRecordingClient& client = NewClient();
    ASSERT_TRUE(client.Connect(u"localhost", server->Port(), u"Ann", u"wrong"));
    // A refused login brings no ServerCounts, so the waits here count log entries: one for each
    // answer.
    ASSERT_TRUE(PumpUntil([&] { return !client.log.empty(); }));
    EXPECT_EQ(client.log[0], "LoginResult 1 \"translateBNErrorWrongPassword\" \"Ann\"");
    EXPECT_EQ(client.GetState(), eLobbyAwaitingLoginAnswer);

    // Another login on the same connection.
    ASSERT_TRUE(client.SendLogin(u"Cid", u"new"));
    ASSERT_TRUE(PumpUntil([&] { return client.log.size() >= 2; }));
    EXPECT_EQ(client.log[1], "LoginResult 1 \"translateBNErrorNoSuchAccount\" \"\"");
    ASSERT_TRUE(client.SendCreate(u"Ann", u"x", u"", 0, u"", 0, 0, u""));
    ASSERT_TRUE(PumpUntil([&] { return client.log.size() >= 3; }));
    EXPECT_EQ(client.log[2], "LoginResult 2 \"translateBNErrorAccountExists\" \"Ann\"");
    // After the address and number come location, gender and age, so 1 is the gender and 27 the
    // age, as read back below. The quotes in the description check that a quoted argument survives
    // the trip both ways.
    ASSERT_TRUE(client.SendCreate(u"Cid", u"new", u"cid@example.org", 1234, u"Harbour", 1, 27, u"Tank \"fan\""));
    ASSERT_TRUE(PumpUntilSeen(client, "LoginResult 0 Welcome to the Torvane test lobby."));
    EXPECT_EQ(client.GetState(), eLobbyReady);

    // The profile is there for everyone.
    CRecordingClient& ann = LoggedIn(u"Ann", u"secret");
    // The name is asked for in lower case and answered in the account's own spelling: look-up
    // ignores case here.
    ASSERT_TRUE(ann.SendWhois(u"cid"));
    ASSERT_TRUE(PumpUntilSeen(ann, "UserInfoReceived"));
    const SLobbyUserInfo& info = ann.UserInfo();
    EXPECT_EQ(info.name, u"Cid");
    EXPECT_EQ(info.email, u"cid@example.org");
    EXPECT_EQ(info.icqNumber, 1234u);
    EXPECT_EQ(info.location, u"Harbour");
    EXPECT_EQ(info.age, 27);
    EXPECT_EQ(info.gender, 1);
    EXPECT_EQ(info.description, u"Tank \"fan\"");
    // With no translation a key reads as itself, so the status is the key for a user on a channel.
    EXPECT_EQ(info.status, u"translateOnChannel_s");
}

TEST_F(LobbyServerTest, ChatWhispersAndChannels)
{
    // The order of the logins matters: Ann is already in the channel when Bob arrives, so she sees
    // him enter while he gets her in the list.
    CRecordingClient& ann = LoggedIn(u"Ann", u"secret");
    CRecordingClient& bob = LoggedIn(u"Bob", u"pw");
    ASSERT_TRUE(PumpUntilSeen(ann, "UserEntered Bob  1")); // fresh from the login: an empty origin
    EXPECT_TRUE(Saw(bob, "UserEntered Ann - 1"));          // already there: listed

    // Quotes and a percent sign would show up a mistake in quoting or formatting. The sender sees
    // her own line only when the server sends it back.
    ASSERT_TRUE(ann.SendChannelText(u"hi \"all\" 100%"));
    ASSERT_TRUE(PumpUntilSeen(bob, "ChannelMessage Ann|hi \"all\" 100%"));
    ASSERT_TRUE(PumpUntilSeen(ann, "ChannelMessage Ann|hi \"all\" 100%"));

    // The last number tells the two copies apart: 0 for the one received, 1 for the sender's own.
    // A whisper to an unknown name comes back as a channel message without a sender.
    ASSERT_TRUE(ann.SendWhisper(u"bob", u"psst"));
    ASSERT_TRUE(PumpUntilSeen(bob, "Whisper Ann|psst 0"));
    ASSERT_TRUE(PumpUntilSeen(ann, "Whisper Bob|psst 1"));
    ASSERT_TRUE(ann.SendWhisper(u"Nobody", u"psst"));
    ASSERT_TRUE(PumpUntilSeen(ann, "ChannelMessage |notExist Nobody"));

    ASSERT_TRUE(bob.SendJoin(u"Side"));
    ASSERT_TRUE(PumpUntilSeen(bob, "ChannelJoined Side"));
    ASSERT_TRUE(PumpUntilSeen(ann, "UserLeft Bob #Side"));
    ASSERT_TRUE(PumpUntilSeen(ann, "ChannelAdded Side"));
    EXPECT_EQ(bob.Session().currentChannel, u"Side");
    // The last user leaves a channel of its users' making: it goes.
    ASSERT_TRUE(bob.SendJoin(u"Lobby"));
    ASSERT_TRUE(PumpUntilSeen(ann, "ChannelRemoved Side"));
    // The origin "#Side" sets this entry apart from Bob's first one, which is still in the log
    // with an empty origin.
    ASSERT_TRUE(PumpUntilSeen(ann, "UserEntered Bob #Side 1"));
}

TEST_F(LobbyServerTest, AGameFromItsCreationToItsResult)
{
    CRecordingClient& ann = LoggedIn(u"Ann", u"secret");
    CRecordingClient& bob = LoggedIn(u"Bob", u"pw");
    const uint8_t key[16] = {};
    ASSERT_TRUE(ann.SendCreateGame(u"Duel", u"x", key));
    ASSERT_TRUE(PumpUntilSeen(ann, "GameCreated"));
    ASSERT_TRUE(PumpUntilSeen(bob, "GameAdded Duel"));
    // "$" before the name marks a game as the place she went to, where "#" marks a channel.
    ASSERT_TRUE(PumpUntilSeen(bob, "UserLeft Ann $Duel"));
    ASSERT_EQ(bob.OpenGames().size(), 1u);
    EXPECT_EQ(bob.OpenGames()[0].hostAddress, 0x0100007Fu); // the host's address, 127.0.0.1
    EXPECT_EQ(bob.OpenGames()[0].identifier, ann.CurrentGame().identifier);

    // A wrong password is answered with 2 and leaves Bob free to try again; 0 lets him in.
    ASSERT_TRUE(bob.SendJoinGame(u"Duel", u"wrong", key));
    ASSERT_TRUE(PumpUntilSeen(bob, "JoinGameResult 2"));
    ASSERT_TRUE(bob.SendJoinGame(u"Duel", u"x", key));
    ASSERT_TRUE(PumpUntilSeen(bob, "JoinGameResult 0"));
    ASSERT_TRUE(PumpUntilSeen(ann, "UserEntered Bob - 1"));
    ASSERT_TRUE(PumpUntilSeen(bob, "UserEntered Ann - 1"));
    // The slots hold the other player, not the client's own user, so slot 0 is Bob for Ann and Ann
    // for Bob.
    EXPECT_EQ(ann.GamePlayerSlots()[0].name, u"Bob");
    EXPECT_EQ(bob.GamePlayerSlots()[0].name, u"Ann");

    ASSERT_TRUE(ann.SendGameStart());
    ASSERT_TRUE(PumpUntilSeen(bob, "GameRemoved Duel"));
    // The result sits in the opponent's slot but is told from the reporter's side: Ann's victory
    // in Bob's slot becomes her own victory on the ladder below, and Bob's defeat his own.
    ann.GamePlayerSlots()[0].values[1] = eGameResultVictory;
    bob.GamePlayerSlots()[0].values[1] = eGameResultDefeat;
    ASSERT_TRUE(ann.SendGameResult());
    ASSERT_TRUE(bob.SendGameResult());
    // Both are back in the channel they came from.
    ASSERT_TRUE(PumpUntilSeen(ann, "ChannelJoined Lobby"));
    ASSERT_TRUE(PumpUntilSeen(bob, "ChannelJoined Lobby"));
    EXPECT_EQ(ann.GetGamePhase(), eGamePhaseIdle);

    // Asked for only once both are back in the channel, when the game's result has been dealt
    // with.
    ASSERT_TRUE(ann.SendLadderRequest(eLadderWeek));
    ASSERT_TRUE(PumpUntilSeen(ann, "LadderReceived"));
    EXPECT_EQ(ann.GetLadderKind(), eLadderWeek);
    EXPECT_EQ(ann.LadderRows()[0].name, u"Ann");
    EXPECT_EQ(ann.LadderRows()[0].victories, 1);
    EXPECT_EQ(ann.LadderRows()[0].points, 10);
    EXPECT_FALSE(ann.LadderRows()[0].lastPlayed.IsEmpty());
    EXPECT_EQ(ann.LadderRows()[1].name, u"Bob");
    EXPECT_EQ(ann.LadderRows()[1].defeats, 1);
    EXPECT_TRUE(ann.LadderRows()[2].name.IsEmpty());

    ASSERT_TRUE(ann.SendWhois(u"Bob"));
    ASSERT_TRUE(PumpUntilSeen(ann, "UserInfoReceived"));
    EXPECT_EQ(ann.UserInfo().ladders, (std::vector<int32_t>{0}));
    // Five periods for each ladder played; Bob has played one, so five values.
    ASSERT_EQ(ann.UserInfo().defeats.size(), 5u);
    EXPECT_EQ(ann.UserInfo().defeats[0], 1);
}

// Clients that send damaged blocks and lines are dropped or answered; the server goes on serving.
TEST_F(LobbyServerTest, FuzzedClientsLeaveTheServerServing)
{
    Bytes info(16, 0x42);
    PutText(&info, "English");
    Bytes login;
    PutText(&login, "Ann");
    PutText(&login, "secret");
    for (int i = 0; i < 3; ++i)
        PutU32(&login, 0);
    // A well-formed session to start from: the framed client information, the framed login with
    // three zero words, then lines that each end in a zero byte.
    Bytes stream = Framed(info);
    const Bytes framedLogin = Framed(login);
    stream.insert(stream.end(), framedLogin.begin(), framedLogin.end());
    for (const char* line :
         {"/join \"Side\"", "/plays \"k\" \"Duel\" \"pw\"",
          "/plays \"k\" \"Duel\" \"0f0e0d0c-0b0a-0908-0706-050403020100\"", "/playc \"k\" \"Duel\" \"pw\"",
          "/whois \"Ann\"", "/ladder", "/update \"Ann\" \"\" \"1\" \"\" \"2\" \"3\" \"\"", "/msg \"Ann\" \"x\"",
          "/playv \"k\" \"Duel\" \"pw\" \"x\""}) {
        const Bytes text = ToBytes(line);
        stream.insert(stream.end(), text.begin(), text.end());
        stream.push_back(0);
    }
    class CRawClient final : public ISocketEvents {
    public:
        void OnSocketEvent(SocketHandle, uint32_t event, int) override { events |= event; }
        uint32_t events = 0;
    };
    // Each run opens its own connection, and the bytes go through a proper TLS channel. The damage
    // therefore reaches the server's reading of blocks and lines, not its handshake.
    testsupport::FuzzReader({stream}, 120, [&](const uint8_t* data, size_t size) {
        CRawClient raw;
        const SocketHandle socket = pump.OpenStream(&raw, ESocketSecurity::Tls);
        pump.Select(socket, kSocketConnect | kSocketRead | kSocketClose);
        ASSERT_TRUE(pump.Connect(socket, 0x0100007F, server->Port(), "localhost"));
        ASSERT_TRUE(PumpUntil([&] { return (raw.events & kSocketConnect) != 0; }));
        size_t sent = 0;
        // The result is not checked: whether the server takes the whole stream or drops the client
        // early, the run counts.
        PumpUntil([&] {
            const int n = sent < size ? pump.Send(socket, data + sent, int(size - sent)) : 0;
            if (n > 0)
                sent += size_t(n);
            char answer[4096];
            // Answers are read and thrown away, so that they do not pile up while the rest is
            // still being sent.
            while (pump.Receive(socket, answer, sizeof(answer)) > 0) {
            }
            return sent == size || (n < 0 && pump.LastError() != kSocketWouldBlock) || (raw.events & kSocketClose) != 0;
        });
        pump.Close(socket);
    });
    CRecordingClient& client = NewClient();
    ASSERT_TRUE(client.Connect(u"localhost", server->Port(), u"Nobody", u"pw"));
    ASSERT_TRUE(PumpUntil([&] { return !client.log.empty(); }));
    // Only the start of the entry is compared, so a refusal will do: the point is that the server
    // still answers.
    EXPECT_EQ(client.log[0].rfind("LoginResult ", 0), 0u) << client.log[0];
}

// The program's lobby service: its clients trust what the settings name, and its pump is the
// one the main loop runs.
TEST_F(LobbyServerTest, TheLobbyServiceTrustsTheCertificateTheSettingsName)
{
    CLobbyService service;
    Bytes info(16, 0x42);
    PutText(&info, "English");
    // The service has a pump of its own, so the fixture's PumpUntil would not move these clients.
    auto serve = [&](CRecordingClient& client, const std::string& event) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!Saw(client, event) && std::chrono::steady_clock::now() < deadline)
            service.PumpSockets();
        return Saw(client, event);
    };
    SLobbyEnvironment environment = service.Environment();
    environment.files = &files;
    // This client's environment was taken before the settings named a certificate, so the same
    // server that the fixture's pump trusts is refused here.
    CRecordingClient stranger(environment);
    ASSERT_TRUE(stranger.Create(info.data(), uint32_t(info.size())));
    ASSERT_TRUE(stranger.Connect(u"localhost", server->Port(), u"Ann", u"secret"));
    EXPECT_TRUE(serve(stranger, "ConnectFailed " + std::to_string(kSocketSecureChannelFailed)));

    Settings()
        .UserRoot()
        .CreateKey(CLobbyService::kSettingsKey)
        .SetString(CLobbyService::kTrustedCertificatesValue, dir.File("lobby.pem"));
    // The environment is taken again after the setting is written, and the second client is built
    // from it.
    environment = service.Environment();
    environment.files = &files;
    CRecordingClient client(environment);
    ASSERT_TRUE(client.Create(info.data(), uint32_t(info.size())));
    ASSERT_TRUE(client.Connect(u"localhost", server->Port(), u"Ann", u"secret"));
    EXPECT_TRUE(serve(client, "LoginResult 0 Welcome to the Torvane test lobby."));
    Settings().UseMemory();
}

} // namespace
} // namespace lobby_server_test
