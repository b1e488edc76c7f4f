// The ENet transport against raw ENet peers driven by the test.
// - Hostile ones: a raw link says hello properly, is admitted, and then sends mutated messages
//   of every kind on every channel and mutated datagrams to the socket, first to a host, then to
//   a player of the host's session; a raw host answers joiners with mutated replies. Nothing may
//   crash or read out of bounds, only players of the session are reported as senders, and the
//   sessions still admit real joiners afterwards.
// - One that leaves while a newcomer meshes with it.
// Real sockets take real time: every wait is for a condition, with a generous bound.

#include "platform/net/enet_transport.h"
#include "platform/net/transport_wire.h"
#include "support/free_port.h"
#include "support/fuzz.h"

#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace enet_raw_peers_test {

using namespace TransportWire;

constexpr SNetGuid kApplication = {{7, 1, 7, 1, 7, 1, 7, 1, 7, 1, 7, 1, 7, 1, 7, 1}};

bool WaitFor(const std::function<bool()>& done, int seconds = 60)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// What a transport reports, checked as it comes: every received message names a player the
// transport created and has not destroyed.
class CRecorder final : public IPeerMessageHandler {
public:
    uint32_t OnPeerMessage(uint32_t number, void* message) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        switch (number) {
        case PeerMsg::kCreatePlayer:
            m_players.insert(static_cast<SPlayerMsg*>(message)->playerId);
            break;
        case PeerMsg::kDestroyPlayer:
            m_players.erase(static_cast<SPlayerMsg*>(message)->playerId);
            break;
        case PeerMsg::kReceive:
            ++m_received;
            if (m_players.count(static_cast<SReceiveMsg*>(message)->senderId) == 0)
                ++m_strangers;
            break;
        case PeerMsg::kConnectComplete:
            m_connects.push_back(static_cast<SConnectCompleteMsg*>(message)->result);
            break;
        default:
            break;
        }
        return 0;
    }
    int Received()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    int Strangers()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_strangers;
    }
    std::vector<uint32_t> Connects()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_connects;
    }
    size_t PlayerCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_players.size();
    }

private:
    std::mutex m_mutex;
    std::set<uint32_t> m_players;
    int m_received = 0;
    int m_strangers = 0;
    std::vector<uint32_t> m_connects;
};

// A transport with its recorder.
struct SPeer {
    CRecorder recorder;
    std::unique_ptr<IPeerTransport> transport;

    explicit SPeer(const SEnetTransportOptions& options) : transport(CreateEnetTransport(options))
    {
        transport->Initialize(&recorder);
    }
    ~SPeer() { transport.reset(); }
};

// A raw ENet host with one link of its own, driven by the test's thread. Others may connect to
// it (they are counted and never answered).
class CRawLink {
public:
    CRawLink()
    {
        const ENetAddress any{ENET_HOST_ANY, 0};
        m_host = enet_host_create(&any, 4, 3, 0, 0);
    }
    ~CRawLink()
    {
        if (m_host != nullptr)
            enet_host_destroy(m_host);
    }
    CRawLink(const CRawLink&) = delete;
    CRawLink& operator=(const CRawLink&) = delete;

    bool Connect(uint32_t port)
    {
        m_received.clear();
        m_target = ENetAddress{};
        enet_address_set_host_ip(&m_target, "127.0.0.1");
        m_target.port = static_cast<enet_uint16>(port);
        m_link = enet_host_connect(m_host, &m_target, 3, 0);
        m_connected = false;
        return m_link != nullptr && WaitFor([&] {
                   Service();
                   return m_connected;
               });
    }
    bool IsConnected() const { return m_connected; }
    int Incoming() const { return m_incoming; }
    // Waits until the other side has acknowledged everything sent reliably (false when the
    // link closed meanwhile).
    bool Drain()
    {
        WaitFor([&] {
            Service();
            return m_link == nullptr ||
                   (enet_list_empty(&m_link->outgoingCommands) && enet_list_empty(&m_link->sentReliableCommands));
        });
        return m_link != nullptr;
    }
    // Closes the link politely and waits until the other side has confirmed it.
    bool Leave()
    {
        if (m_link == nullptr)
            return true;
        enet_peer_disconnect(m_link, 0);
        return WaitFor([&] {
            Service();
            return m_link == nullptr;
        });
    }

    void Service()
    {
        ENetEvent event;
        while (enet_host_service(m_host, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) {
                if (event.peer == m_link)
                    m_connected = true;
                else
                    ++m_incoming;
            } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                if (event.peer == m_link) {
                    m_connected = false;
                    m_link = nullptr;
                }
            } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                if (event.channelID == 0 && event.peer == m_link)
                    m_received.emplace_back(event.packet->data, event.packet->data + event.packet->dataLength);
                enet_packet_destroy(event.packet);
            }
        }
        enet_host_flush(m_host);
    }

    void Send(uint8_t channel, const Bytes& bytes, bool reliable)
    {
        if (m_link == nullptr || !m_connected)
            return;
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (enet_peer_send(m_link, channel, packet) != 0)
            enet_packet_destroy(packet);
    }
    // A datagram of its own to the target's socket, beside the link.
    void SendDatagram(const Bytes& bytes)
    {
        ENetBuffer buffer;
        buffer.data = const_cast<uint8_t*>(bytes.data());
        buffer.dataLength = bytes.size();
        enet_socket_send(m_host->socket, &m_target, &buffer, 1);
    }

    // Waits for a control message of the kind from the target.
    bool Take(uint8_t kind, Bytes* out)
    {
        return WaitFor([&] {
            Service();
            for (size_t i = 0; i < m_received.size(); ++i)
                if (!m_received[i].empty() && m_received[i][0] == kind) {
                    *out = m_received[i];
                    m_received.erase(m_received.begin() + static_cast<std::ptrdiff_t>(i));
                    return true;
                }
            return !m_connected;
        }) && !out->empty();
    }

    // Hello, challenge, answer (no password), welcome: the link is a player of the host's
    // session (not yet reported: it has not completed its mesh).
    bool Join(const SSessionDesc& desc, SWelcome* welcome)
    {
        SHello hello{desc.instance, desc.application, u"Raw"};
        Send(0, EncodeHello(hello), true);
        Bytes bytes;
        SChallenge challenge;
        if (!Take(kChallenge, &bytes) || !DecodeChallenge(bytes.data(), bytes.size(), &challenge))
            return false;
        SAnswer answer;
        PasswordProof(u"", challenge.nonce, desc.instance, answer.proof);
        Send(0, EncodeAnswer(answer), true);
        bytes.clear();
        return Take(kWelcome, &bytes) && DecodeWelcome(bytes.data(), bytes.size(), welcome);
    }

private:
    ENetHost* m_host = nullptr;
    ENetPeer* m_link = nullptr;
    ENetAddress m_target{};
    bool m_connected = false;
    int m_incoming = 0;
    std::vector<Bytes> m_received;
};

class EnetRawPeersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        enet_initialize();
        options.defaultPort = 0; // any free port: other tests may run beside this one
        options.enumerationPort = testsupport::FreeUdpPort();
        options.connectTimeoutMs = 20000;
    }

    // Peer 0 hosts a session without a password.
    SPeer& Host()
    {
        peers.push_back(std::make_unique<SPeer>(options));
        SPeer& host = *peers.back();
        SSessionDesc desc;
        desc.application = kApplication;
        desc.maxPlayers = 8;
        desc.name = u"Fuzz";
        EXPECT_EQ(host.transport->Host(desc, SNetAddress{}), PeerResult::kOk);
        EXPECT_EQ(host.transport->GetApplicationDesc(&session), PeerResult::kOk);
        return host;
    }

    // A real joiner of the host's session; true when its join completed.
    bool Join(SPeer& host, std::unique_ptr<SPeer>* out)
    {
        *out = std::make_unique<SPeer>(options);
        SPeer& joiner = **out;
        SNetAddress address;
        address.host = "127.0.0.1";
        address.port = host.transport->GetLocalPort();
        uint64_t handle = 0;
        if (joiner.transport->Connect(session, address, SNetAddress{}, &handle) != PeerResult::kPending)
            return false;
        return WaitFor([&] { return !joiner.recorder.Connects().empty(); }) &&
               joiner.recorder.Connects() == std::vector<uint32_t>{PeerResult::kOk};
    }

    // Seeds of every message kind, made for the session and the player ids given.
    std::vector<Bytes> ControlSeeds(uint32_t someId, uint32_t otherId) const
    {
        SPeerRecord record{otherId, 5, 0x0100007F, 1, u"Other", {}};
        SWelcome welcome;
        welcome.yourId = someId;
        welcome.hostId = otherId;
        welcome.desc = session;
        welcome.peers = {record, SPeerRecord{someId + 1, 6, 0x0100007F, 2, u"More", {3}}};
        SMeshHello mesh{session.instance, someId, {}};
        SChallenge challenge;
        challenge.needsPassword = 1;
        Bytes data = {kData, 11, 0, 0, 0, 1, 0, 0, 0};
        return {EncodeHello(SHello{session.instance, session.application, u"Again"}),
                EncodeAnswer(SAnswer{}),
                EncodeChallenge(challenge),
                EncodeWelcome(welcome),
                EncodeRefuse(PeerResult::kFailed),
                EncodePeerJoined(record),
                EncodeMeshHello(mesh),
                EncodeKind(kMeshAccept),
                EncodeId(kPeerLeft, otherId),
                EncodeDescription(session),
                EncodeKind(kKick),
                EncodeKind(kMeshComplete),
                data};
    }
    std::vector<Bytes> DatagramSeeds() const
    {
        SEnumAnswer answer;
        answer.queryId = 1;
        answer.sessionPort = 6073;
        answer.desc = session;
        return {EncodeQuery(SEnumQuery{kApplication, 1}), EncodeEnumAnswer(answer), EncodeKickDatagram()};
    }

    // The raw link becomes a player of the session at the peer at port: it is admitted by the
    // host there, or, for a player that does not host (memberPort not 0), admitted by the host
    // and then meshed with that player as a newcomer is. Then it sends the mutations: every one
    // on the control channel and on one of the two others, reliably or not, and every fourth
    // one also as a datagram. When the peer throws the link out, it comes again as a new
    // player. Everything the peer did not throw out is taken in before the link leaves.
    void Attack(uint32_t hostPort, uint32_t memberPort)
    {
        CRawLink raw;
        CRawLink admission; // to the host, for a player that does not host
        SWelcome welcome;
        const auto reconnect = [&] {
            welcome = SWelcome{};
            if (memberPort == 0)
                return raw.Connect(hostPort) && raw.Join(session, &welcome);
            admission.Leave();
            if (!admission.Connect(hostPort) || !admission.Join(session, &welcome) || !raw.Connect(memberPort))
                return false;
            SMeshHello hello{session.instance, welcome.yourId, {}};
            std::memcpy(hello.token, welcome.yourToken, 16);
            raw.Send(0, EncodeMeshHello(hello), true);
            Bytes accept;
            return raw.Take(kMeshAccept, &accept);
        };
        ASSERT_TRUE(reconnect());
        int reconnects = 0;
        int i = 0;
        std::vector<Bytes> seeds = ControlSeeds(welcome.yourId, welcome.hostId);
        for (const Bytes& datagram : DatagramSeeds())
            seeds.push_back(datagram);
        testsupport::FuzzReader(seeds, 1200, [&](const uint8_t* data, size_t size) {
            const Bytes bytes(data, data + size);
            ++i;
            if (!raw.IsConnected()) {
                ASSERT_LT(++reconnects, 100) << "the link is thrown out again and again";
                ASSERT_TRUE(reconnect());
            }
            raw.Send(0, bytes, true);
            raw.Send(static_cast<uint8_t>(1 + i % 2), bytes, i % 2 == 0);
            if (i % 4 == 0)
                raw.SendDatagram(bytes);
            raw.Service();
            if (i % 50 == 0)
                raw.Drain();
        });
        raw.Drain();
        raw.Leave();
        admission.Leave();
    }

    SEnetTransportOptions options;
    SSessionDesc session;
    std::vector<std::unique_ptr<SPeer>> peers;
};

TEST_F(EnetRawPeersTest, AHostAndAPlayerOfItsSessionWithstandAHostileLink)
{
    SPeer& host = Host();
    Attack(host.transport->GetLocalPort(), 0);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(host.recorder.Received(), 0) << "the link became a player and its messages came through";
    EXPECT_EQ(host.recorder.Strangers(), 0);

    // The session still admits a real joiner, which becomes a player of the mesh.
    std::unique_ptr<SPeer> first;
    ASSERT_TRUE(Join(host, &first));
    // A hostile link to that player, meshed with it as a newcomer is.
    Attack(host.transport->GetLocalPort(), first->transport->GetLocalPort());
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(first->recorder.Received(), 0);
    EXPECT_EQ(first->recorder.Strangers(), 0);
    std::unique_ptr<SPeer> second;
    ASSERT_TRUE(Join(host, &second));
    EXPECT_EQ(first->recorder.Strangers(), 0);
    EXPECT_EQ(host.recorder.Strangers(), 0);
}

// A player leaves while a newcomer meshes with it: the host tells the newcomer, which stops
// waiting for that player and completes its join with the others.
TEST_F(EnetRawPeersTest, ANewcomerCompletesItsJoinWhenAPlayerLeavesMeanwhile)
{
    SPeer& host = Host();
    CRawLink raw;
    ASSERT_TRUE(raw.Connect(host.transport->GetLocalPort()));
    SWelcome welcome;
    ASSERT_TRUE(raw.Join(session, &welcome));
    // It has no one else to mesh with: a player of the session from now on.
    raw.Send(0, EncodeKind(kMeshComplete), true);
    ASSERT_TRUE(WaitFor([&] {
        raw.Service();
        return host.recorder.PlayerCount() == 2;
    }));

    SPeer joiner(options);
    SNetAddress address;
    address.host = "127.0.0.1";
    address.port = host.transport->GetLocalPort();
    uint64_t handle = 0;
    ASSERT_EQ(joiner.transport->Connect(session, address, SNetAddress{}, &handle), PeerResult::kPending);
    // The newcomer was welcomed and knocks at the raw player, which does not answer but leaves.
    ASSERT_TRUE(WaitFor([&] {
        raw.Service();
        return raw.Incoming() > 0;
    }));
    ASSERT_TRUE(raw.Leave());
    ASSERT_TRUE(WaitFor([&] { return !joiner.recorder.Connects().empty(); }));
    EXPECT_EQ(joiner.recorder.Connects(), std::vector<uint32_t>{PeerResult::kOk});
    EXPECT_EQ(joiner.recorder.PlayerCount(), 2u) << "the host and the newcomer itself";
}

// A raw host answers every hello with mutated replies and then drops the link: the joiner ends
// each attempt with one connect result, whatever came.
TEST_F(EnetRawPeersTest, AJoinerWithstandsAHostileHost)
{
    enet_initialize();
    ENetAddress any{ENET_HOST_ANY, 0};
    ENetHost* server = enet_host_create(&any, 4, 3, 0, 0);
    ASSERT_NE(server, nullptr);
    enet_socket_get_address(server->socket, &server->address);
    session.instance.bytes[0] = 0x5A;
    session.application = kApplication;
    session.maxPlayers = 8;
    session.name = u"Hostile";
    SChallenge challenge;
    std::vector<Bytes> seeds = ControlSeeds(0x77, 0x78);
    seeds.push_back(EncodeChallenge(challenge));
    int attempt = 0;
    testsupport::FuzzReader(seeds, 60, [&](const uint8_t* data, size_t size) {
        ++attempt;
        SPeer joiner(options);
        SNetAddress address;
        address.host = "127.0.0.1";
        address.port = server->address.port;
        uint64_t handle = 0;
        ASSERT_EQ(joiner.transport->Connect(session, address, SNetAddress{}, &handle), PeerResult::kPending);
        // The hello comes; the reply is the mutation, then a complete welcome of the same kind
        // half the time, then the link is dropped.
        ENetPeer* link = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            ENetEvent event;
            while (enet_host_service(server, &event, 0) > 0) {
                if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                    const bool hello = event.channelID == 0 && event.packet->dataLength > 0 &&
                                       event.packet->data[0] == kHello;
                    enet_packet_destroy(event.packet);
                    if (hello)
                        link = event.peer;
                }
            }
            return link != nullptr;
        }));
        ENetPacket* packet = enet_packet_create(data, size, ENET_PACKET_FLAG_RELIABLE);
        if (enet_peer_send(link, static_cast<uint8_t>(attempt % 3 == 0 ? 1 : 0), packet) != 0)
            enet_packet_destroy(packet);
        enet_host_flush(server);
        for (int k = 0; k < 10; ++k) {
            ENetEvent event;
            while (enet_host_service(server, &event, 1) > 0)
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(event.packet);
        }
        enet_peer_disconnect_now(link, 0);
        ASSERT_TRUE(WaitFor([&] { return !joiner.recorder.Connects().empty(); }));
        EXPECT_EQ(joiner.recorder.Connects().size(), 1u);
        EXPECT_EQ(joiner.recorder.Strangers(), 0);
    });
    enet_host_destroy(server);
}

} // namespace enet_raw_peers_test
