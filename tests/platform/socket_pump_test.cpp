// The socket pump over real loopback sockets: the order of the notifications, the write
// notification after a blocked send, the end of a stream, TLS with its certificate checks, and
// host look-ups. Both ends of each connection run on one pump; every wait is on a condition,
// with a generous bound.
#include "platform/sockets/socket_pump.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace socket_pump_test {
namespace {

constexpr uint32_t kLoopback = 0x0100007F;

struct SEvent {
    SocketHandle socket;
    uint32_t event;
    int error;
};

class CRecorder final : public ISocketEvents {
public:
    void OnHostResolved(LookupHandle lookup, int error, uint32_t ipv4) override
    {
        resolved.push_back({lookup, uint32_t(error), int(ipv4)});
    }
    void OnSocketEvent(SocketHandle socket, uint32_t event, int error) override
    {
        events.push_back({socket, event, error});
    }
    // The events of one socket, in order.
    std::vector<uint32_t> Of(SocketHandle socket) const
    {
        std::vector<uint32_t> out;
        for (const SEvent& e : events)
            if (e.socket == socket)
                out.push_back(e.event);
        return out;
    }
    bool Has(SocketHandle socket, uint32_t event) const
    {
        for (const SEvent& e : events)
            if (e.socket == socket && e.event == event)
                return true;
        return false;
    }
    int ErrorOf(SocketHandle socket, uint32_t event) const
    {
        for (const SEvent& e : events)
            if (e.socket == socket && e.event == event)
                return e.error;
        return -1;
    }

    std::vector<SEvent> events;
    std::vector<SEvent> resolved; // lookup, error, address
};

bool PumpUntil(CSocketPump& pump, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        pump.Pump(20);
    }
    return true;
}

// Everything the socket holds now and later, until want bytes came.
std::string ReceiveAll(CSocketPump& pump, SocketHandle socket, size_t want)
{
    std::string got;
    PumpUntil(pump, [&] {
        char buffer[65536];
        for (int n; (n = pump.Receive(socket, buffer, sizeof(buffer))) > 0;)
            got.append(buffer, size_t(n));
        return got.size() >= want;
    });
    return got;
}

class SocketPumpTest : public ::testing::Test {
protected:
    // A listening socket, a client connected to it and the accepted end.
    void Connect(const STlsIdentity* identity, const char* serverName, bool expectSuccess = true)
    {
        listening = pump.Listen(kLoopback, 0, &server, identity);
        ASSERT_NE(listening, 0u) << pump.LastError();
        const ESocketSecurity security = identity != nullptr ? ESocketSecurity::Tls : ESocketSecurity::Plain;
        client = pump.OpenStream(&side, security);
        ASSERT_NE(client, 0u);
        pump.Select(client, kSocketConnect);
        ASSERT_TRUE(pump.Connect(client, kLoopback, pump.LocalPort(listening), serverName));
        ASSERT_TRUE(PumpUntil(pump, [&] {
            if (accepted == 0 && server.Has(listening, kSocketAccept))
                accepted = pump.Accept(listening, &server);
            return side.Has(client, kSocketConnect);
        }));
        if (expectSuccess) {
            ASSERT_TRUE(PumpUntil(pump, [&] { return accepted != 0 && server.Has(accepted, kSocketConnect); }));
        }
    }

    CSocketPump pump;
    CRecorder server;
    CRecorder side;
    SocketHandle listening = 0;
    SocketHandle client = 0;
    SocketHandle accepted = 0;
};

TEST_F(SocketPumpTest, APlainConnectionNotifiesInTheOrderThingsHappen)
{
    Connect(nullptr, "localhost");
    EXPECT_EQ(side.ErrorOf(client, kSocketConnect), kSocketOk);
    EXPECT_EQ(pump.PeerAddress(accepted), kLoopback);

    // Selecting the write event on a socket that can send posts one; it is delivered even though
    // the selection is narrowed before the next pump.
    pump.Select(client, kSocketRead | kSocketWrite | kSocketClose);
    pump.Select(client, kSocketRead | kSocketClose);
    pump.Pump(0);
    EXPECT_EQ(side.Of(client), (std::vector<uint32_t>{kSocketConnect, kSocketWrite}));

    ASSERT_EQ(pump.Send(client, "hello", 5), 5);
    ASSERT_TRUE(PumpUntil(pump, [&] { return server.Has(accepted, kSocketRead); }));
    EXPECT_EQ(ReceiveAll(pump, accepted, 5), "hello");

    // The peer sends its last bytes and closes: the bytes are readable first, then the close.
    ASSERT_EQ(pump.Send(accepted, "bye", 3), 3);
    pump.Close(accepted);
    ASSERT_TRUE(PumpUntil(pump, [&] { return side.Has(client, kSocketClose); }));
    EXPECT_EQ(side.Of(client), (std::vector<uint32_t>{kSocketConnect, kSocketWrite, kSocketRead, kSocketClose}));
    char buffer[16];
    EXPECT_EQ(pump.Receive(client, buffer, sizeof(buffer)), 3);
    EXPECT_EQ(pump.Receive(client, buffer, sizeof(buffer)), 0);
    // Once the end was read no more read notifications come, however often the pump runs.
    const size_t seen = side.events.size();
    for (int i = 0; i < 5; ++i)
        pump.Pump(0);
    EXPECT_EQ(side.events.size(), seen);

    // A closed socket fails every call; its pending notifications are gone.
    pump.Select(client, kSocketRead | kSocketWrite | kSocketClose);
    pump.Close(client);
    pump.Pump(0);
    EXPECT_EQ(side.events.size(), seen);
    EXPECT_EQ(pump.Send(client, "x", 1), -1);
    EXPECT_EQ(pump.LastError(), kSocketNotSocket);
}

TEST_F(SocketPumpTest, AWriteNotificationFollowsASendThatCouldNotTakeEverything)
{
    Connect(nullptr, "localhost");
    pump.Select(client, kSocketRead | kSocketWrite | kSocketClose);
    pump.Pump(0);
    const std::string chunk(1 << 16, 'x');
    size_t sent = 0;
    for (int rounds = 0; rounds < 10000; ++rounds) {
        const int n = pump.Send(client, chunk.data(), int(chunk.size()));
        if (n < 0) {
            ASSERT_EQ(pump.LastError(), kSocketWouldBlock);
            break;
        }
        sent += size_t(n);
    }
    const size_t writesBefore = side.Of(client).size();
    pump.Pump(0);
    EXPECT_EQ(side.Of(client).size(), writesBefore); // nothing while the socket is full
    EXPECT_EQ(ReceiveAll(pump, accepted, sent).size(), sent);
    ASSERT_TRUE(PumpUntil(pump, [&] { return side.Of(client).size() > writesBefore; }));
    EXPECT_EQ(side.Of(client).back(), kSocketWrite);
}

TEST_F(SocketPumpTest, ARefusedConnectionIsTheConnectNotificationsError)
{
    // A port that was just free: listen, note it, close.
    const SocketHandle probe = pump.Listen(kLoopback, 0, &server, nullptr);
    const uint16_t port = pump.LocalPort(probe);
    pump.Close(probe);
    client = pump.OpenStream(&side, ESocketSecurity::Plain);
    pump.Select(client, kSocketConnect);
    ASSERT_TRUE(pump.Connect(client, kLoopback, port, "localhost"));
    ASSERT_TRUE(PumpUntil(pump, [&] { return side.Has(client, kSocketConnect); }));
    EXPECT_EQ(side.ErrorOf(client, kSocketConnect), kSocketConnectionRefused);
    EXPECT_EQ(pump.Send(client, "x", 1), -1);
    EXPECT_FALSE(pump.Connect(client, kLoopback, port, "localhost")); // not a new socket any more
}

TEST_F(SocketPumpTest, TlsChecksTheServersCertificateAndName)
{
    STlsIdentity identity;
    ASSERT_TRUE(CreateSelfSignedIdentity({"localhost", "127.0.0.1"}, &identity));
    testsupport::TempDir dir;
    dir.Write("trusted.pem", identity.certificatePem);
    STlsIdentity stranger;
    ASSERT_TRUE(CreateSelfSignedIdentity({"localhost"}, &stranger));
    dir.Write("stranger.pem", stranger.certificatePem);

    struct SCase {
        const char* what;
        const char* trusted; // file in dir, or "" for the system's authorities alone
        const char* name;
        bool connects;
    };
    const SCase cases[] = {
        {"trusted, by host name", "trusted.pem", "localhost", true},
        {"trusted, by address", "trusted.pem", "127.0.0.1", true},
        {"another name", "trusted.pem", "lobby.example", false},
        {"not trusted", "", "localhost", false},
        {"another certificate trusted", "stranger.pem", "localhost", false},
        {"no name to check", "trusted.pem", "", false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        pump.SetTrustedCertificates(c.trusted[0] != 0 ? dir.File(c.trusted) : std::string());
        side = CRecorder();
        accepted = 0;
        Connect(&identity, c.name, c.connects);
        if (!c.connects) {
            EXPECT_EQ(side.ErrorOf(client, kSocketConnect), kSocketSecureChannelFailed);
        } else {
            EXPECT_EQ(side.ErrorOf(client, kSocketConnect), kSocketOk);
            // Bytes go both ways, through TLS.
            ASSERT_EQ(pump.Send(client, "ping", 4), 4);
            EXPECT_EQ(ReceiveAll(pump, accepted, 4), "ping");
            ASSERT_EQ(pump.Send(accepted, "pong", 4), 4);
            pump.Select(client, kSocketRead | kSocketClose);
            EXPECT_EQ(ReceiveAll(pump, client, 4), "pong");
        }
        pump.Close(client);
        if (accepted != 0)
            pump.Close(accepted);
        pump.Close(listening);
    }
    PumpUntil(pump, [&] { return pump.SocketCount() == 0; });
    EXPECT_EQ(pump.SocketCount(), 0);
}

TEST_F(SocketPumpTest, HostLookUpsEndOnThePumpsThread)
{
    CRecorder events;
    const LookupHandle local = pump.LookUpHost("localhost", &events);
    const LookupHandle bad = pump.LookUpHost("no..such..host", &events);
    const LookupHandle dropped = pump.LookUpHost("localhost", &events);
    ASSERT_NE(local, 0u);
    pump.CancelLookUp(dropped);
    EXPECT_EQ(pump.LookUpHost("", &events), 0u);
    EXPECT_TRUE(events.resolved.empty()); // never from inside the call
    ASSERT_TRUE(PumpUntil(pump, [&] { return events.resolved.size() >= 2; }));
    for (int i = 0; i < 3; ++i)
        pump.Pump(10);
    ASSERT_EQ(events.resolved.size(), 2u);
    EXPECT_EQ(events.resolved[0].socket, local);
    EXPECT_EQ(events.resolved[0].event, uint32_t(kSocketOk));
    EXPECT_EQ(uint32_t(events.resolved[0].error), kLoopback);
    EXPECT_EQ(events.resolved[1].socket, bad);
    EXPECT_EQ(events.resolved[1].event, uint32_t(kSocketHostNotFound));
}

} // namespace
} // namespace socket_pump_test
