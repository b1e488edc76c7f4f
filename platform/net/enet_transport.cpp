/*
 * Runs a peer-to-peer game session over ENet: finding sessions, joining with a password proof, a
 * mesh of direct links, sending, and moving the host role. Public calls change state under one
 * mutex, queue events and wake the worker thread. The worker services the sockets, runs the
 * timers, then calls the handler with the mutex free. A newcomer passes hello, challenge, answer
 * and welcome with the host, then shows its token to the other members. Initialize must come
 * first, since it starts the worker that moves everything along.
 */
#include "platform/net/enet_transport.h"

#include "platform/net/transport_wire.h"
#include "platform/system/random_bytes.h"

#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace TransportWire;

// The number of ENet peers a host socket has room for. Members, newcomers still being checked and
// outgoing links share it.
constexpr size_t kMaxLinks = 32;
// ENet keeps order within a channel, not across channels, so a lost game message waiting to be
// sent again does not hold up the control messages.
constexpr size_t kChannels = 3;
constexpr uint8_t kControlChannel = 0;
constexpr uint8_t kReliableChannel = 1;
constexpr uint8_t kUnreliableChannel = 2;
// The longest wait of the worker in milliseconds while a socket is open or work is waiting. ENet's
// resends and the timers here depend on being run this often.
constexpr uint32_t kServiceMs = 5;
// The largest packet a link may send. The session's messages stay far below it (a turn or a
// history message is at most 64 KB, a file chunk about 1 KB); ENet's own default of 32 MB would
// let any link, admitted or not, make this peer reassemble that much.
constexpr size_t kMaxPacketBytes = 1u << 20;
constexpr uint32_t kIdleMs = 100;

// ENet is set up once for the process.
void InitializeEnet()
{
    static std::once_flag once;
    std::call_once(once, [] { enet_initialize(); });
}

// Player ids: drawn at random, never one this process gave out or saw before, so that an id
// kept from an earlier session never names a player of a later one.
class CPlayerIds {
public:
    uint32_t Draw()
    {
        // The generator is shared by all transports of the process, whose workers and callers may
        // draw at the same time.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (;;) {
            uint32_t id = 0;
            // When no random bytes can be had, a counter is multiplied by an odd number. In 32-bit
            // arithmetic that maps different counts to different ids, so the loop still ends. The
            // first such id is 2654435761.
            if (!FillRandomBytes(&id, sizeof(id)))
                id = m_fallback++ * 2654435761u;
            // 0 stands for no player throughout the transport. The insert fails for an id already
            // known, and the loop then draws again.
            if (id != 0 && id != 0xFFFFFFFFu && m_used.insert(id).second)
                return id;
        }
    }
    // Records an id that another host gave out, so that this process will not draw it later when
    // it hosts itself.
    void Note(uint32_t id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_used.insert(id);
    }

private:
    std::mutex m_mutex;
    std::set<uint32_t> m_used;
    uint32_t m_fallback = 1;
};

CPlayerIds& PlayerIds()
{
    static CPlayerIds ids;
    return ids;
}

SNetGuid RandomGuid()
{
    SNetGuid guid;
    // Without random bytes, each byte is the low byte of a drawn player id. This uses up sixteen
    // ids of the process.
    if (!FillRandomBytes(guid.bytes, sizeof(guid.bytes)))
        for (uint8_t& b : guid.bytes)
            b = static_cast<uint8_t>(PlayerIds().Draw());
    return guid;
}

// Turns an ENet host number into dotted text. The port plays no part in it, and the zeroed buffer
// leaves an empty text if ENet cannot convert.
std::string IpText(uint32_t host)
{
    ENetAddress address{host, 0};
    char text[64] = {};
    enet_address_get_host_ip(&address, text, sizeof(text));
    return text;
}

// Wraps memory for ENet without copying it, so the memory must outlive the socket call. The
// const_cast is there because ENetBuffer has one pointer type for sending and receiving.
ENetBuffer Buffer(const void* data, size_t size)
{
    ENetBuffer buffer;
    buffer.data = const_cast<void*>(data);
    buffer.dataLength = size;
    return buffer;
}

// Packs an address into one number, the port in the low 16 bits, so that each sender is a path of
// its own for the loss harness. Host 0x0100007F with port 2300 (0x08FC) gives 0x0100007F08FC.
uint64_t PathOf(const ENetAddress& a) { return uint64_t(a.host) << 16 | a.port; }

// A datagram taken out of ENet's hands together with its sender. The bytes are copied because ENet
// uses its receive buffer again for the next datagram.
struct SHeldDatagram {
    ENetAddress from{};
    std::vector<uint8_t> bytes;
};

class CEnetTransport;
// ENet's intercept callback carries no user pointer, so Service leaves the current transport here.
// Being per thread, it keeps the workers of several transports apart.
thread_local CEnetTransport* t_servicing = nullptr;

int InterceptDatagram(ENetHost* host, ENetEvent* event);

// The transport itself. Private methods expect the mutex to be held, except WorkerMain, DrainWake,
// Deliver, Record and the helpers that touch no shared session state. The mutex is not recursive,
// so a private method must not call a public one that locks.
class CEnetTransport final : public IPeerTransport {
public:
    explicit CEnetTransport(const SEnetTransportOptions& options)
        : m_options(options), m_clock(options.clock != nullptr ? *options.clock : SystemClock()),
          m_harness(options.loss)
    {
        InitializeEnet();
        // The worker sleeps in select on its sockets, so waking it takes a datagram. This socket
        // sits on the loopback address with a port chosen by the system, and sends to itself; its
        // address is read back after the bind for that reason.
        m_wakeSocket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        ENetAddress any{0, 0};
        enet_address_set_host_ip(&any, "127.0.0.1");
        enet_socket_bind(m_wakeSocket, &any);
        enet_socket_get_address(m_wakeSocket, &m_wakeAddress);
        // DrainWake reads until nothing is left and would block the worker on the last read
        // otherwise.
        enet_socket_set_option(m_wakeSocket, ENET_SOCKOPT_NONBLOCK, 1);
    }

    ~CEnetTransport() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The flag is set under the mutex, then the worker is woken and joined. After that no
            // other thread of the transport runs, so the rest is cleaned up without locking.
            m_stop = true;
        }
        Wake();
        if (m_worker.joinable())
            m_worker.join();
        // Packets the handler kept and did not return are destroyed here, so pointers into them
        // end with the transport.
        for (auto& [handle, packet] : m_packets)
            enet_packet_destroy(packet);
        m_packets.clear();
        DestroyHost();
        if (m_wakeSocket != ENET_SOCKET_NULL)
            enet_socket_destroy(m_wakeSocket);
    }

    uint32_t Initialize(IPeerMessageHandler* handler) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handler = handler;
        // A second call replaces the handler and keeps the running worker.
        if (!m_worker.joinable())
            m_worker = std::thread([this] { WorkerMain(); });
        return PeerResult::kOk;
    }

    std::vector<SNetGuid> EnumServiceProviders() override { return {kTcpIpProvider}; }

    uint32_t GetSPCaps(const SNetGuid& provider, SProviderCaps* caps) override
    {
        if (provider != kTcpIpProvider)
            return PeerResult::kFailed;
        caps->defaultEnumRetryIntervalMs = m_options.enumRetryMs;
        return PeerResult::kOk;
    }

    uint32_t SetPeerInfo(const SPeerInfo& info) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The name is cut to kMaxNameUnits here, so what later goes into a hello or a welcome is
        // within that length. Links already made are not told of a change.
        m_name = info.name.substr(0, kMaxNameUnits);
        return PeerResult::kOk;
    }

    uint32_t GetPeerInfo(uint32_t id, SPeerInfo* out) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // m_localId is 0 outside a session, so without the check for 0 an id of 0 would pass as
        // the local player.
        if (id != 0 && id == m_localId) {
            out->name = m_name;
            out->flags = PlayerFlag::kLocal | (m_hostId == m_localId ? PlayerFlag::kHost : 0);
            return PeerResult::kOk;
        }
        if (const SPlayer* player = FindPlayer(id)) {
            out->name = player->name;
            out->flags = id == m_hostId ? PlayerFlag::kHost : 0;
            return PeerResult::kOk;
        }
        return PeerResult::kInvalidPlayer;
    }

    // Opens a session with this peer as host and player 0 in join order. It returns at once; the
    // handler hears of the local player later, from the worker.
    uint32_t Host(const SSessionDesc& desc, const SNetAddress& device) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_role != ERole::None || !m_players.empty())
            return PeerResult::kFailed;
        // A socket made for an enumeration gives way to one on the session's port.
        DestroyHost();
        const uint32_t wanted = device.port != 0 ? device.port : m_options.defaultPort;
        // A port the caller named must be free, or hosting fails. The default port is a wish: if
        // it is taken, port 0 asks the system for any free one, and GetLocalPort tells which it
        // was.
        if (!CreateHost(wanted) && (device.port != 0 || !CreateHost(0)))
            return PeerResult::kFailed;
        m_desc = desc;
        // A new instance id for each hosting. OnHello compares it, so a newcomer holding the
        // description of an earlier session on this address is refused.
        m_desc.instance = RandomGuid();
        m_desc.currentPlayers = 1;
        if (m_desc.maxPlayers == 0)
            m_desc.maxPlayers = 8;
        m_role = ERole::Host;
        m_localId = PlayerIds().Draw();
        m_hostId = m_localId;
        m_localJoinOrder = 0;
        m_nextJoinOrder = 1;
        OpenResponder();
        Emit(PeerMsg::kCreatePlayer).player.playerId = m_localId;
        Wake();
        return PeerResult::kOk;
    }

    // Starts a search and returns its handle. Nothing is sent here: the entry is due at once and
    // RunTimers sends the first query. Results come as kEnumHostsResponse, the end as
    // kAsyncOpComplete.
    uint32_t EnumHosts(const SNetGuid& application, const SNetAddress* host, const SNetAddress& device, uint32_t count,
                       uint32_t retryMs, uint32_t timeoutMs, uint64_t* handle) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An open socket is used as it is. Otherwise the wanted port is tried first and then any
        // free port, since a search does not depend on its own port number.
        if (m_host == nullptr && !CreateHost(device.port) && !CreateHost(0))
            return PeerResult::kFailed;
        SEnumeration e;
        e.application = application;
        // With a host given the query goes to that machine, at its session port by default;
        // without one it is broadcast to the enumeration port, where OpenResponder listens.
        if (host != nullptr) {
            if (enet_address_set_host(&e.target, host->host.c_str()) != 0)
                return PeerResult::kFailed;
            e.target.port = static_cast<enet_uint16>(host->port != 0 ? host->port : m_options.defaultPort);
        } else {
            enet_address_set_host_ip(&e.target, m_options.broadcastAddress.c_str());
            e.target.port = static_cast<enet_uint16>(m_options.enumerationPort);
        }
        e.handle = NewHandle();
        // A count of 0 means 4 tries. 0xFFFFFFFF is left as it is, and RunTimers takes it as
        // trying without end.
        e.triesLeft = count == 0 ? 4 : count;
        e.retryMs = retryMs == 0 ? m_options.enumRetryMs : retryMs;
        e.timeoutMs = timeoutMs;
        e.nextAt = NowMs();
        *handle = e.handle;
        m_enumerations.push_back(e);
        Wake();
        return PeerResult::kPending;
    }

    // Begins a join and returns its handle; the outcome comes as kConnectComplete. The link is
    // only started here. Once it stands, OnEvent sends the hello, and the host's replies go
    // through OnJoinReply.
    uint32_t Connect(const SSessionDesc& desc, const SNetAddress& host, const SNetAddress& device,
                     uint64_t* handle) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_role != ERole::None || m_join.active)
            return PeerResult::kFailed;
        ENetAddress address{};
        if (enet_address_set_host(&address, host.host.c_str()) != 0)
            return PeerResult::kFailed;
        address.port = static_cast<enet_uint16>(host.port != 0 ? host.port : m_options.defaultPort);
        if (m_host == nullptr && !CreateHost(device.port) && !CreateHost(0))
            return PeerResult::kFailed;
        ENetPeer* link = enet_host_connect(m_host, &address, kChannels, 0);
        if (link == nullptr)
            return PeerResult::kFailed;
        Tune(link);
        m_join = SJoin{};
        m_join.active = true;
        m_join.handle = NewHandle();
        m_join.hostLink = link;
        m_join.instance = desc.instance;
        m_join.application = desc.application;
        m_join.password = desc.password;
        // One deadline covers the whole join, from the first packet to the last member's accept;
        // RunTimers fails the join when it passes.
        m_join.deadline = NowMs() + m_options.connectTimeoutMs;
        m_role = ERole::Joining;
        *handle = m_join.handle;
        Wake();
        return PeerResult::kPending;
    }

    // Sends to one player or to all, and gives a handle. The data is copied before returning, so
    // the caller may reuse its memory. The completion says that the message was handed on, not
    // that it arrived.
    uint32_t SendTo(uint32_t id, const uint8_t* data, uint32_t size, uint32_t /*timeoutMs*/, void* context,
                    uint64_t* handle, uint32_t flags) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_role != ERole::Host && m_role != ERole::Member)
            return PeerResult::kNoConnection;
        // One byte is added for the kData mark in front of the message, so the largest size is
        // 1048575 bytes.
        if (size_t(size) + 1 > kMaxPacketBytes)
            return PeerResult::kFailed;
        std::vector<ENetPeer*> links;
        bool loopback = false;
        if (id == kAllPlayers) {
            loopback = true;
            // Players whose meshing has not finished are passed over; the receiver would drop the
            // message in OnPacket anyway until it has created the sender.
            for (const SPlayer& player : m_players)
                if (player.link != nullptr && player.created)
                    links.push_back(player.link);
        } else if (id == m_localId) {
            loopback = true;
        } else {
            const SPlayer* player = FindPlayer(id);
            if (player == nullptr || player->link == nullptr)
                return PeerResult::kInvalidPlayer;
            links.push_back(player->link);
        }
        if (!links.empty()) {
            const bool reliable = (flags & SendFlag::kGuaranteed) != 0;
            enet_uint32 packetFlags = reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
            // ENet keeps unreliable packets in sequence by dropping those that come late. This
            // flag gives that up, so that late ones are delivered too.
            if (!reliable && (flags & SendFlag::kNonSequential) != 0)
                packetFlags |= ENET_PACKET_FLAG_UNSEQUENCED;
            ENetPacket* packet = enet_packet_create(nullptr, size + 1, packetFlags);
            packet->data[0] = kData;
            if (size != 0)
                std::memcpy(packet->data + 1, data, size);
            // One packet is shared by the links; ENet counts the references and frees it after the
            // last send.
            for (ENetPeer* link : links)
                enet_peer_send(link, reliable ? kReliableChannel : kUnreliableChannel, packet);
            // A send that ENet refuses adds no reference. If none took the packet, it still
            // belongs to this function.
            if (packet->referenceCount == 0)
                enet_packet_destroy(packet);
        }
        // A message to oneself does not touch the network. It is queued as a received message and
        // so reaches the handler on the worker thread, like the others.
        if (loopback) {
            SOut& out = Emit(PeerMsg::kReceive);
            out.senderId = m_localId;
            out.data.assign(data, data + size);
        }
        const uint64_t h = NewHandle();
        if (handle != nullptr)
            *handle = h;
        if ((flags & SendFlag::kNoComplete) == 0)
            m_completions.push_back({h, context});
        Wake();
        return PeerResult::kPending;
    }

    // A search is dropped without a closing event. A send cannot be called back: its completion is
    // still reported, with kCancelled as the result, if the worker has not taken it yet.
    uint32_t CancelAsyncOperation(uint64_t handle) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_enumerations.erase(std::remove_if(m_enumerations.begin(), m_enumerations.end(),
                                            [&](const SEnumeration& e) { return e.handle == handle; }),
                             m_enumerations.end());
        for (SCompletion& c : m_completions)
            if (c.handle == handle)
                c.result = PeerResult::kCancelled;
        return PeerResult::kOk;
    }

    // Ends the session and silences the handler. The ENet host stays open, which gives the worker
    // the chance to finish the disconnects.
    uint32_t Close() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // From here on Deliver passes no event to the handler. A call already under way on the
        // worker may still be running when Close returns.
        m_closed = true;
        for (SPlayer& player : m_players)
            if (player.link != nullptr)
                enet_peer_disconnect(player.link, 0);
        for (SJoiner& joiner : m_joiners)
            enet_peer_disconnect(joiner.link, 0);
        for (SPendingMesh& mesh : m_pendingMesh)
            enet_peer_disconnect(mesh.link, 0);
        if (m_join.hostLink != nullptr)
            enet_peer_disconnect(m_join.hostLink, 0);
        for (ENetPeer* link : m_join.meshLinks)
            enet_peer_disconnect(link, 0);
        // Sends the disconnects now, without waiting for the worker's next round.
        if (m_host != nullptr)
            enet_host_flush(m_host);
        ForgetSession();
        m_enumerations.clear();
        m_events.clear();
        Wake();
        return PeerResult::kOk;
    }

    uint32_t DestroyPeer(uint32_t id) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_role != ERole::Host)
            return PeerResult::kFailed;
        SPlayer* player = FindPlayer(id);
        if (player == nullptr)
            return PeerResult::kInvalidPlayer;
        if (player->link != nullptr) {
            // The kick must arrive before the link ends. It is queued first, and
            // enet_peer_disconnect_later waits until queued packets are out, where a plain
            // disconnect would discard them.
            SendControl(player->link, EncodeKind(kKick));
            enet_peer_disconnect_later(player->link, 0);
        }
        RemovePlayer(id);
        Wake();
        return PeerResult::kOk;
    }

    uint32_t GetApplicationDesc(SSessionDesc* out) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_role != ERole::Host && m_role != ERole::Member)
            return PeerResult::kNotReady;
        *out = m_desc;
        // The password stays inside the transport; the caller gets the rest of the description.
        out->password.clear();
        return PeerResult::kOk;
    }

    uint32_t SetApplicationDesc(const SSessionDesc& desc) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the host may change the description. Too much game data is refused, since cutting
        // it would spoil it, whereas a long name is simply shortened.
        if (m_role != ERole::Host || desc.gameData.size() > kMaxGameData)
            return PeerResult::kFailed;
        // Name and game data are taken over; the other fields, such as the player limit and the
        // password, keep the values given to Host.
        m_desc.gameData = desc.gameData;
        m_desc.name = desc.name.substr(0, kMaxNameUnits);
        const Bytes message = EncodeDescription(Public(m_desc));
        for (SPlayer& player : m_players)
            if (player.link != nullptr)
                SendControl(player.link, message);
        Wake();
        return PeerResult::kOk;
    }

    uint32_t GetRoundTripMs(uint32_t id, uint32_t* ms) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const SPlayer* player = FindPlayer(id);
        if (player == nullptr || player->link == nullptr)
            return PeerResult::kInvalidPlayer;
        *ms = player->link->roundTripTime;
        return PeerResult::kOk;
    }

    uint32_t GetLocalPort() override
    {
        // Gives the port really in use, which CreateHost read back from the socket; 0 while none
        // is open.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_host != nullptr ? m_host->address.port : 0;
    }

    void ReturnBuffer(uint64_t bufferHandle) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ReleaseBuffer(bufferHandle);
    }

    // Called by ENet for every datagram the host socket receives, on the worker thread while it
    // services the host (the mutex held). 1 swallows the datagram, 0 lets ENet handle it.
    int OnDatagram(ENetHost* host)
    {
        const uint8_t* data = host->receivedData;
        const size_t size = host->receivedDataLength;
        switch (DatagramKind(data, size)) {
        case kQuery:
            AnswerQuery(m_host->socket, host->receivedAddress, data, size);
            return 1;
        case kAnswerDatagram:
            TakeAnswer(host->receivedAddress, data, size);
            return 1;
        case kKickDatagram:
            // A kick with nothing waiting is swallowed, so a stray one has no effect.
            if (m_inject.empty())
                return 1;
            // The kick's contents are replaced by the oldest held datagram. It is moved into a
            // member because ENet reads the bytes after this function has returned; a local would
            // be gone by then. It does not go through the harness a second time.
            m_injecting = std::move(m_inject.front());
            m_inject.erase(m_inject.begin());
            host->receivedData = m_injecting.bytes.data();
            host->receivedDataLength = m_injecting.bytes.size();
            host->receivedAddress = m_injecting.from;
            return 0;
        default:
            break;
        }
        if (!m_harness.Settings().IsActive())
            return 0;
        SHeldDatagram held{host->receivedAddress, std::vector<uint8_t>(data, data + size)};
        // The harness decides about a copy. For Pass ENet goes on with its own buffer; for Held
        // the copy comes back later through RunTimers.
        switch (m_harness.Submit(PathOf(host->receivedAddress), std::move(held), NowMs())) {
        case ELossVerdict::Pass:
            return 0;
        case ELossVerdict::Drop:
        case ELossVerdict::Held:
            return 1;
        }
        return 1;
    }

private:
    // Host and Connect lead out of None. Joining becomes Member in CompleteJoin, a Member can
    // become Host in MigrateHost, and ForgetSession leads back to None.
    enum class ERole { None, Host, Joining, Member };

    // Another player of the session; the local one is not in the list. An entry may exist before
    // its link does, when the host announces a newcomer whose own hello is still to come.
    struct SPlayer {
        uint32_t id = 0;
        uint32_t joinOrder = 0;
        std::u16string name;
        ENetPeer* link = nullptr;
        bool created = false; // reported to the handler
        uint32_t ip = 0;
        uint16_t port = 0;
        // The secret the host hands to the newcomer and to the members it must meet. OnMeshHello
        // compares it, so knowing a player's id is not enough to take its place.
        uint8_t token[16] = {};
    };
    struct SJoiner { // host side: a newcomer not yet admitted
        ENetPeer* link = nullptr;
        SHello hello;
        // Random bytes sent in the challenge and mixed into the password proof, so a proof from
        // one attempt does not fit another.
        uint8_t nonce[32] = {};
        bool challenged = false;
        // Set once the proof was right; further answers on the link are then ignored, and the
        // handler is asked once for this entry.
        bool asked = false; // the handler decides
    };
    struct SPendingMesh { // a newcomer's hello before the host announced it
        ENetPeer* link = nullptr;
        SMeshHello hello;
        uint64_t deadline = 0;
    };
    struct SJoin { // joiner side
        bool active = false;
        uint64_t handle = 0;
        ENetPeer* hostLink = nullptr;
        SNetGuid instance;
        SNetGuid application;
        std::u16string password;
        uint64_t deadline = 0;
        bool welcomed = false;
        uint8_t token[16] = {};
        // The links this joiner opened itself. OnEvent uses the list to know where to send the
        // mesh hello, and OnDisconnect to know whose loss fails the join.
        std::vector<ENetPeer*> meshLinks;
        std::set<uint32_t> awaiting; // ids whose accept has not come
    };
    struct SEnumeration {
        uint64_t handle = 0;
        SNetGuid application;
        ENetAddress target{};
        uint32_t triesLeft = 0;
        uint32_t retryMs = 0;
        uint32_t timeoutMs = 0;
        // When the next step is due: the next query, or, once done is set, the time-out.
        uint64_t nextAt = 0;
        // Changes with each query sent, so the measured round trip belongs to the query that was
        // answered.
        uint32_t queryId = 0;
        uint64_t sentAt = 0;
        bool done = false; // waits for its time-out
    };
    struct SCompletion {
        uint64_t handle = 0;
        void* context = nullptr;
        uint32_t result = PeerResult::kOk;
    };
    // A handler call waiting for delivery.
    struct SOut {
        uint32_t number = 0;
        SAsyncOpCompleteMsg asyncOp;
        SConnectCompleteMsg connect;
        SPlayerMsg player;
        SHostMigrateMsg migrate;
        SIndicateConnectMsg indicate;
        SSendCompleteMsg sendComplete;
        SEnumHostsResponseMsg enumAnswer;
        SSessionDesc desc;
        uint32_t senderId = 0;
        std::vector<uint8_t> data;
        ENetPacket* packet = nullptr;
        std::function<void(uint32_t answer)> then; // under the mutex, after the handler answered
    };

    uint64_t NowMs() const { return m_clock.NowNs() / 1000000u; }
    uint64_t NewHandle() { return m_nextHandle++; }

    // Queues an event and returns it to be filled in. The reference is good until the next Emit,
    // which may move the list in memory.
    SOut& Emit(uint32_t number)
    {
        m_events.emplace_back();
        m_events.back().number = number;
        return m_events.back();
    }

    // Cuts short the worker's select, which could otherwise last up to kIdleMs. The byte carries
    // no meaning, and several wake-ups may be taken together.
    void Wake()
    {
        if (m_wakeSocket == ENET_SOCKET_NULL)
            return;
        const uint8_t byte = 0;
        ENetBuffer buffer = Buffer(const_cast<uint8_t*>(&byte), sizeof(byte));
        enet_socket_send(m_wakeSocket, &m_wakeAddress, &buffer, 1);
    }

    // A link is given up when its reliable data stays unacknowledged: after 3 seconds at the
    // earliest, once enough resends have failed, and after 10 seconds in any case. OnEvent calls
    // this again on connection, which covers incoming links.
    static void Tune(ENetPeer* link) { enet_peer_timeout(link, 32, 3000, 10000); }

    bool CreateHost(uint32_t port)
    {
        ENetAddress address{ENET_HOST_ANY, static_cast<enet_uint16>(port)};
        ENetHost* host = enet_host_create(&address, kMaxLinks, kChannels, 0, 0);
        if (host == nullptr)
            return false;
        host->intercept = &InterceptDatagram;
        host->maximumPacketSize = kMaxPacketBytes;
        enet_socket_set_option(host->socket, ENET_SOCKOPT_BROADCAST, 1);
        // With port 0 the system chose the port, and the address given to ENet does not show it.
        // GetLocalPort, AnswerQuery and RunTimers need the real number.
        enet_socket_get_address(host->socket, &host->address);
        m_host = host;
        return true;
    }

    void DestroyHost()
    {
        if (m_responder != ENET_SOCKET_NULL) {
            enet_socket_destroy(m_responder);
            m_responder = ENET_SOCKET_NULL;
        }
        if (m_host != nullptr) {
            enet_host_destroy(m_host);
            m_host = nullptr;
        }
    }

    // The socket that hears broadcast queries on the enumeration port, shared with the other
    // hosts of the machine.
    void OpenResponder()
    {
        // A session that sits on the enumeration port itself hears the broadcasts through its ENet
        // host, where OnDatagram answers them.
        if (m_responder != ENET_SOCKET_NULL || m_host == nullptr || m_host->address.port == m_options.enumerationPort)
            return;
        ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        if (socket == ENET_SOCKET_NULL)
            return;
        // Has to be set before the bind, or a second host on the machine could not share the port.
        // If the bind fails nonetheless, the session runs on and can still be found by a query
        // sent to its own port.
        enet_socket_set_option(socket, ENET_SOCKOPT_REUSEADDR, 1);
        enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1);
        ENetAddress address{ENET_HOST_ANY, static_cast<enet_uint16>(m_options.enumerationPort)};
        if (enet_socket_bind(socket, &address) != 0) {
            enet_socket_destroy(socket);
            return;
        }
        m_responder = socket;
    }

    // The description as others may see it: without the password, and with a fresh player count.
    // The 1 is the local player; with two created players and one still meshing the count is 3.
    SSessionDesc Public(const SSessionDesc& desc) const
    {
        SSessionDesc copy = desc;
        copy.password.clear();
        copy.currentPlayers = 1 + static_cast<uint32_t>(std::count_if(m_players.begin(), m_players.end(),
                                                                      [](const SPlayer& p) { return p.created; }));
        return copy;
    }

    SPlayer* FindPlayer(uint32_t id)
    {
        // The pointer is into m_players, so it is no longer good after a player is added or
        // removed.
        for (SPlayer& player : m_players)
            if (player.id == id && id != 0)
                return &player;
        return nullptr;
    }
    SPlayer* PlayerOfLink(ENetPeer* link)
    {
        for (SPlayer& player : m_players)
            if (player.link == link && link != nullptr)
                return &player;
        return nullptr;
    }

    // Sends a session message, reliable and in order. ENet takes the packet over when the send
    // succeeds; when it fails the packet is destroyed here.
    void SendControl(ENetPeer* link, const Bytes& message)
    {
        ENetPacket* packet = enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE);
        if (enet_peer_send(link, kControlChannel, packet) != 0)
            enet_packet_destroy(packet);
    }

    // Drops the session's records without telling anybody. Callers that want the links closed must
    // do so first, because the pointers are lost here.
    void ForgetSession()
    {
        m_players.clear();
        m_joiners.clear();
        m_pendingMesh.clear();
        m_join = SJoin{};
        m_role = ERole::None;
        m_localId = 0;
        m_hostId = 0;
        if (m_responder != ENET_SOCKET_NULL) {
            enet_socket_destroy(m_responder);
            m_responder = ENET_SOCKET_NULL;
        }
    }

    // ---- the worker -------------------------------------------------------------------------

    void WorkerMain()
    {
        // Each round waits for traffic, works under the mutex, then delivers. The mutex is free
        // during the wait and during delivery, so public calls are not held up by either.
        for (;;) {
            ENetSocketSet set;
            ENET_SOCKETSET_EMPTY(set);
            ENetSocket highest = m_wakeSocket;
            uint32_t timeout = kIdleMs;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stop)
                    return;
                ENET_SOCKETSET_ADD(set, m_wakeSocket);
                if (m_host != nullptr) {
                    ENET_SOCKETSET_ADD(set, m_host->socket);
                    highest = std::max(highest, m_host->socket);
                    timeout = kServiceMs;
                }
                if (m_responder != ENET_SOCKET_NULL) {
                    ENET_SOCKETSET_ADD(set, m_responder);
                    highest = std::max(highest, m_responder);
                }
                // Searches, held datagrams and undelivered events need prompt service even without
                // an open host. With none of these and no host the wait is 100 ms, otherwise 5 ms.
                if (!m_enumerations.empty() || m_harness.HeldCount() != 0 || !m_events.empty())
                    timeout = std::min(timeout, kServiceMs);
            }
            // Which socket was ready does not matter: they do not block, so the round below simply
            // reads them in turn.
            enet_socketset_select(highest, &set, nullptr, timeout);
            DrainWake();
            std::vector<SOut> events;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stop)
                    return;
                ReadResponder();
                Service();
                RunTimers();
                // Completions are added after the round's other events, so a looped-back message
                // reaches the handler before the completion of its own send.
                for (const SCompletion& c : m_completions) {
                    SOut& out = Emit(PeerMsg::kSendComplete);
                    out.sendComplete = {c.context, c.handle, c.result};
                }
                m_completions.clear();
                // The events are taken out as a batch. What the handler or a then function queues
                // during delivery waits for the next round.
                events.swap(m_events);
            }
            Deliver(events);
        }
    }

    // Runs without the mutex, as the wake socket is made in the constructor and stays the same
    // until the worker has ended. Reading to the end keeps old wake-ups from ending the next wait
    // at once.
    void DrainWake()
    {
        uint8_t byte[64] = {};
        ENetBuffer buffer = Buffer(byte, sizeof(byte));
        ENetAddress from{};
        while (enet_socket_receive(m_wakeSocket, &from, &buffer, 1) > 0) {
        }
    }

    void ReadResponder()
    {
        if (m_responder == ENET_SOCKET_NULL)
            return;
        uint8_t data[2048];
        for (;;) {
            ENetBuffer buffer = Buffer(data, sizeof(data));
            ENetAddress from{};
            // A result of 0 or less means that nothing is waiting or the read failed; either way
            // the next round tries again.
            const int n = enet_socket_receive(m_responder, &from, &buffer, 1);
            if (n <= 0)
                return;
            if (DatagramKind(data, static_cast<size_t>(n)) == kQuery)
                AnswerQuery(m_responder, from, data, static_cast<size_t>(n));
        }
    }

    void Service()
    {
        if (m_host == nullptr)
            return;
        t_servicing = this;
        ENetEvent event;
        // The timeout of 0 makes ENet return at once when nothing is waiting, so the mutex is not
        // held through a wait.
        while (m_host != nullptr && enet_host_service(m_host, &event, 0) > 0)
            OnEvent(event);
        // Sends what the events have queued, such as a challenge or a welcome, in this round.
        if (m_host != nullptr)
            enet_host_flush(m_host);
        t_servicing = nullptr;
    }

    void Deliver(std::vector<SOut>& events)
    {
        // Calls the handler with the mutex free, so that it may call the transport from inside.
        // The mutex is taken before the call to prepare the event and again after it to act on the
        // answer.
        for (SOut& out : events) {
            IPeerMessageHandler* handler = nullptr;
            SReceiveMsg receive;
            uint64_t buffer = 0;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                handler = m_closed ? nullptr : m_handler;
                if (out.number == PeerMsg::kReceive) {
                    // The bytes wait for the handler's owner unless the handler declines them.
                    buffer = NewHandle();
                    if (out.packet != nullptr) {
                        m_packets[buffer] = out.packet;
                        // Skips the kData mark that SendTo put in front. Looped-back data was
                        // stored without it, so it is passed as it is.
                        receive.data = out.packet->data + 1;
                        receive.size = static_cast<uint32_t>(out.packet->dataLength - 1);
                        out.packet = nullptr;
                    } else {
                        // The bytes move into the map without being copied, and a map entry stays
                        // where it is when others come and go. The handler's pointer is therefore
                        // good until the buffer is released.
                        std::vector<uint8_t>& bytes = m_loopback[buffer];
                        bytes.swap(out.data);
                        receive.data = bytes.data();
                        receive.size = static_cast<uint32_t>(bytes.size());
                    }
                    receive.senderId = out.senderId;
                    receive.bufferHandle = buffer;
                }
            }
            uint32_t answer = 0;
            if (handler != nullptr)
                answer = handler->OnPeerMessage(out.number, out.number == PeerMsg::kReceive ? &receive : Record(out));
            std::lock_guard<std::mutex> lock(m_mutex);
            // With kPending the handler keeps the bytes and must give them back through
            // ReturnBuffer. With another answer, or without a handler, they are released now.
            if (buffer != 0 && (handler == nullptr || answer != PeerResult::kPending))
                ReleaseBuffer(buffer);
            // This is how a verdict reaches Admit. It runs under the mutex, and not at all once
            // the transport is closed.
            if (out.then && !m_closed)
                out.then(answer);
        }
    }

    // A handle is in one of the two maps. One that is unknown or already released finds nothing
    // and does no harm.
    void ReleaseBuffer(uint64_t buffer)
    {
        const auto it = m_packets.find(buffer);
        if (it != m_packets.end()) {
            enet_packet_destroy(it->second);
            m_packets.erase(it);
        }
        m_loopback.erase(buffer);
    }

    void* Record(SOut& out)
    {
        switch (out.number) {
        case PeerMsg::kAsyncOpComplete:
            return &out.asyncOp;
        case PeerMsg::kConnectComplete:
            return &out.connect;
        case PeerMsg::kCreatePlayer:
        case PeerMsg::kDestroyPlayer:
            return &out.player;
        case PeerMsg::kHostMigrate:
            return &out.migrate;
        case PeerMsg::kIndicateConnect:
            return &out.indicate;
        case PeerMsg::kSendComplete:
            return &out.sendComplete;
        case PeerMsg::kEnumHostsResponse:
            // The pointer is set at the last moment because the event has moved between lists
            // since it was filled; set earlier, it could point at an old copy.
            out.enumAnswer.desc = &out.desc;
            return &out.enumAnswer;
        default:
            return nullptr;
        }
    }

    // ---- ENet events ------------------------------------------------------------------------

    void OnEvent(const ENetEvent& event)
    {
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            Tune(event.peer);
            // Whoever opened the link speaks first: a hello to the host, a mesh hello to a member.
            // The accepting side has nothing to do here and waits for that message.
            if (m_join.active && event.peer == m_join.hostLink) {
                SHello hello;
                hello.instance = m_join.instance;
                hello.application = m_join.application;
                hello.name = m_name;
                SendControl(event.peer, EncodeHello(hello));
            } else if (m_join.active && std::find(m_join.meshLinks.begin(), m_join.meshLinks.end(), event.peer) !=
                                            m_join.meshLinks.end()) {
                SMeshHello hello;
                hello.instance = m_desc.instance;
                hello.id = m_localId;
                std::memcpy(hello.token, m_join.token, 16);
                SendControl(event.peer, EncodeMeshHello(hello));
            }
            return;
        case ENET_EVENT_TYPE_RECEIVE:
            OnPacket(event.peer, event.channelID, event.packet);
            return;
        case ENET_EVENT_TYPE_DISCONNECT:
            OnDisconnect(event.peer);
            return;
        default:
            return;
        }
    }

    // Takes ownership of the packet. It is destroyed here, or for game data passed on with the
    // event until ReleaseBuffer destroys it.
    void OnPacket(ENetPeer* link, uint8_t channel, ENetPacket* packet)
    {
        if (packet->dataLength == 0) {
            enet_packet_destroy(packet);
            return;
        }
        if (channel != kControlChannel) {
            SPlayer* player = PlayerOfLink(link);
            // Game data counts only from a player the handler already knows. Otherwise it would
            // hear from a sender it was never told about.
            if (player == nullptr || !player->created || packet->data[0] != kData ||
                (m_role != ERole::Host && m_role != ERole::Member)) {
                enet_packet_destroy(packet);
                return;
            }
            SOut& out = Emit(PeerMsg::kReceive);
            out.senderId = player->id;
            out.packet = packet;
            return;
        }
        const Bytes message(packet->data, packet->data + packet->dataLength);
        enet_packet_destroy(packet);
        OnControl(link, message.data(), message.size());
    }

    // Sorts control messages by their first byte; OnPacket has made sure that there is one.
    // Messages that speak for the host are checked against the link they came on, so another
    // member cannot remove players or change the description.
    void OnControl(ENetPeer* link, const uint8_t* data, size_t size)
    {
        switch (data[0]) {
        case kHello:
            return OnHello(link, data, size);
        case kAnswer:
            return OnAnswer(link, data, size);
        case kChallenge:
        case kWelcome:
        case kRefuse:
            // During a join the host is known by its link, as it is not yet in m_players when its
            // first replies come.
            if (m_join.active && link == m_join.hostLink)
                OnJoinReply(data, size);
            return;
        case kPeerJoined: {
            SPeerRecord record;
            if (IsHostLink(link) && DecodePeerJoined(data, size, &record))
                OnPeerJoined(record);
            return;
        }
        case kMeshHello: {
            SMeshHello hello;
            if (DecodeMeshHello(data, size, &hello))
                OnMeshHello(link, hello);
            return;
        }
        case kMeshAccept:
            if (m_join.active && data[0] == kMeshAccept && size == 1)
                OnMeshAccept(link);
            return;
        case kMeshComplete:
            if (size == 1)
                if (SPlayer* player = PlayerOfLink(link); player != nullptr && !player->created) {
                    player->created = true;
                    Emit(PeerMsg::kCreatePlayer).player.playerId = player->id;
                }
            return;
        case kPeerLeft: {
            uint32_t id = 0;
            // The own id is left out: a peer is removed by a kick, not by this message.
            if (IsHostLink(link) && DecodeId(data, size, kPeerLeft, &id) && id != m_localId)
                OnPeerLeft(id);
            return;
        }
        case kDescription: {
            SSessionDesc desc;
            if (IsHostLink(link) && DecodeDescription(data, size, &desc)) {
                m_desc.gameData = desc.gameData;
                m_desc.name = desc.name;
            }
            return;
        }
        case kKick:
            if (IsHostLink(link) && size == 1)
                LeaveAll();
            return;
        default:
            return;
        }
    }

    // False until the welcome has put the host among the players. After a migration it follows
    // m_hostId to the new host's link.
    bool IsHostLink(ENetPeer* link)
    {
        const SPlayer* player = PlayerOfLink(link);
        return player != nullptr && player->id == m_hostId;
    }

    // ---- host: newcomers --------------------------------------------------------------------

    void OnHello(ENetPeer* link, const uint8_t* data, size_t size)
    {
        SHello hello;
        if (m_role != ERole::Host || PlayerOfLink(link) != nullptr || !DecodeHello(data, size, &hello))
            return;
        if (hello.instance != m_desc.instance || hello.application != m_desc.application) {
            SendControl(link, EncodeRefuse(PeerResult::kNoConnection));
            enet_peer_disconnect_later(link, 0);
            return;
        }
        // A repeated hello replaces the earlier one, so a link has one entry and one valid nonce.
        m_joiners.erase(
            std::remove_if(m_joiners.begin(), m_joiners.end(), [&](const SJoiner& j) { return j.link == link; }),
            m_joiners.end());
        SJoiner joiner;
        joiner.link = link;
        joiner.hello = hello;
        if (!FillRandomBytes(joiner.nonce, sizeof(joiner.nonce))) {
            const SNetGuid a = RandomGuid(), b = RandomGuid();
            std::memcpy(joiner.nonce, a.bytes, 16);
            std::memcpy(joiner.nonce + 16, b.bytes, 16);
        }
        joiner.challenged = true;
        SChallenge challenge;
        std::memcpy(challenge.nonce, joiner.nonce, 32);
        challenge.needsPassword = (m_desc.flags & SessionFlag::kRequirePassword) != 0 ? 1 : 0;
        SendControl(link, EncodeChallenge(challenge));
        m_joiners.push_back(joiner);
    }

    void OnAnswer(ENetPeer* link, const uint8_t* data, size_t size)
    {
        SAnswer answer;
        auto it = std::find_if(m_joiners.begin(), m_joiners.end(), [&](const SJoiner& j) { return j.link == link; });
        if (m_role != ERole::Host || it == m_joiners.end() || it->asked || !DecodeAnswer(data, size, &answer))
            return;
        const std::u16string password =
            (m_desc.flags & SessionFlag::kRequirePassword) != 0 ? m_desc.password : std::u16string();
        uint8_t expected[32];
        // The host works out the proof it expects and compares, so the password itself does not
        // travel. Both sides use an empty password when the session needs none, and then the
        // proofs agree.
        PasswordProof(password, it->nonce, m_desc.instance, expected);
        if (!SameProof(expected, answer.proof)) {
            SendControl(link, EncodeRefuse(PeerResult::kInvalidPassword));
            enet_peer_disconnect_later(link, 0);
            m_joiners.erase(it);
            return;
        }
        it->asked = true;
        SOut& out = Emit(PeerMsg::kIndicateConnect);
        out.indicate.playerName = it->hello.name;
        // The handler answers later with the mutex free, and the list may change meanwhile. So the
        // link is kept here rather than the entry, and Admit looks it up again.
        out.then = [this, link](uint32_t verdict) { Admit(link, verdict); };
    }

    // Carries out the handler's verdict. A newcomer whose link was lost in the meantime is no
    // longer listed, and nothing happens.
    void Admit(ENetPeer* link, uint32_t verdict)
    {
        auto it = std::find_if(m_joiners.begin(), m_joiners.end(), [&](const SJoiner& j) { return j.link == link; });
        if (it == m_joiners.end() || m_role != ERole::Host)
            return;
        const SJoiner joiner = *it;
        m_joiners.erase(it);
        uint32_t refusal = verdict != PeerResult::kOk ? PeerResult::kHostRejected : 0;
        // The 1 is the host. With a limit of 8 and 7 others the sum is 8 and the newcomer is
        // refused. Players still meshing count too, so two newcomers cannot be given the same last
        // place.
        if (refusal == 0 && m_players.size() + 1 >= m_desc.maxPlayers)
            refusal = PeerResult::kSessionFull;
        if (refusal != 0) {
            SendControl(link, EncodeRefuse(refusal));
            enet_peer_disconnect_later(link, 0);
            return;
        }
        SPlayer player;
        player.id = PlayerIds().Draw();
        player.joinOrder = m_nextJoinOrder++;
        player.name = joiner.hello.name.substr(0, kMaxNameUnits);
        player.link = link;
        player.ip = link->address.host;
        player.port = link->address.port;
        const SNetGuid token = RandomGuid();
        std::memcpy(player.token, token.bytes, 16);

        SPeerRecord record{player.id, player.joinOrder, player.ip, player.port, player.name, {}};
        std::memcpy(record.token, player.token, 16);
        const Bytes joined = EncodePeerJoined(record);
        SWelcome welcome;
        welcome.yourId = player.id;
        welcome.yourJoinOrder = player.joinOrder;
        std::memcpy(welcome.yourToken, player.token, 16);
        welcome.hostId = m_localId;
        welcome.desc = Public(m_desc);
        // The host lists itself without an address; the newcomer uses the link it already has.
        welcome.peers.push_back({m_localId, m_localJoinOrder, 0, 0, m_name, {}});
        for (const SPlayer& other : m_players) {
            // The other members' tokens are left empty in the welcome. The newcomer needs its own
            // token to show, not theirs.
            SPeerRecord r{other.id, other.joinOrder, other.ip, other.port, other.name, {}};
            welcome.peers.push_back(r);
            if (other.link != nullptr)
                SendControl(other.link, joined);
        }
        SendControl(link, EncodeWelcome(welcome));
        // Added after the loop, so the newcomer gets no announcement of itself. It stays not
        // created until its kMeshComplete arrives.
        m_players.push_back(player);
    }

    // ---- joiner -------------------------------------------------------------------------------

    void OnJoinReply(const uint8_t* data, size_t size)
    {
        SChallenge challenge;
        SWelcome welcome;
        uint32_t result = 0;
        if (DecodeChallenge(data, size, &challenge)) {
            SAnswer answer;
            // The flag in the challenge decides whether the password goes into the proof, matching
            // what OnAnswer does on the host's side.
            PasswordProof(challenge.needsPassword != 0 ? m_join.password : std::u16string(), challenge.nonce,
                          m_join.instance, answer.proof);
            SendControl(m_join.hostLink, EncodeAnswer(answer));
        } else if (DecodeRefuse(data, size, &result)) {
            FailJoin(result == 0 ? PeerResult::kFailed : result);
        } else if (!m_join.welcomed && DecodeWelcome(data, size, &welcome) && welcome.yourId != 0 &&
                   welcome.desc.instance == m_join.instance) {
            OnWelcome(welcome);
        }
    }

    // Takes over the host's view of the session and opens a link to each other member. The
    // session's data is stored first, because the mesh hellos sent when those links connect are
    // made from it.
    void OnWelcome(const SWelcome& welcome)
    {
        m_join.welcomed = true;
        m_localId = welcome.yourId;
        PlayerIds().Note(m_localId);
        m_localJoinOrder = welcome.yourJoinOrder;
        std::memcpy(m_join.token, welcome.yourToken, 16);
        m_hostId = welcome.hostId;
        m_desc = welcome.desc;
        for (const SPeerRecord& record : welcome.peers) {
            if (record.id == 0 || record.id == m_localId || FindPlayer(record.id) != nullptr)
                continue;
            PlayerIds().Note(record.id);
            SPlayer player;
            player.id = record.id;
            player.joinOrder = record.joinOrder;
            player.name = record.name;
            player.ip = record.ip;
            player.port = record.port;
            if (record.id == welcome.hostId) {
                player.link = m_join.hostLink;
            } else {
                ENetAddress address{record.ip, record.port};
                player.link = enet_host_connect(m_host, &address, kChannels, 0);
                // One member out of reach fails the whole join, since the session relies on direct
                // links. The return matters: FailJoin has emptied the lists this loop fills.
                if (player.link == nullptr) {
                    FailJoin(PeerResult::kNoConnection);
                    return;
                }
                m_join.meshLinks.push_back(player.link);
                m_join.awaiting.insert(player.id);
            }
            m_players.push_back(player);
        }
        // With the host as the only other player there is nobody to wait for.
        if (m_join.awaiting.empty())
            CompleteJoin();
    }

    void OnMeshAccept(ENetPeer* link)
    {
        if (const SPlayer* player = PlayerOfLink(link)) {
            m_join.awaiting.erase(player->id);
            // The last accept completes the join. An accept that comes twice finds its id already
            // gone from the set.
            if (m_join.welcomed && m_join.awaiting.empty())
                CompleteJoin();
        }
    }

    // Ends the join in success. The handle is saved before m_join is cleared. The handler hears of
    // the local player first, then of the others by join order, and of kConnectComplete last, so
    // it knows the players when the join is reported.
    void CompleteJoin()
    {
        const uint64_t handle = m_join.handle;
        m_join = SJoin{};
        m_role = ERole::Member;
        m_nextJoinOrder = m_localJoinOrder + 1;
        std::sort(m_players.begin(), m_players.end(),
                  [](const SPlayer& a, const SPlayer& b) { return a.joinOrder < b.joinOrder; });
        Emit(PeerMsg::kCreatePlayer).player.playerId = m_localId;
        for (SPlayer& player : m_players) {
            SendControl(player.link, EncodeKind(kMeshComplete));
            player.created = true;
            Emit(PeerMsg::kCreatePlayer).player.playerId = player.id;
            // Members keep the next number too, because MigrateHost may make them the one who
            // gives it out. With an own order of 3 and others of 0 and 5 it becomes 6.
            m_nextJoinOrder = std::max(m_nextJoinOrder, player.joinOrder + 1);
        }
        SOut& out = Emit(PeerMsg::kConnectComplete);
        out.connect.handle = handle;
        out.connect.result = PeerResult::kOk;
    }

    // Ends the join in failure. The links are closed and the handle saved before ForgetSession
    // wipes both; the event is queued afterwards and tells the caller which Connect failed.
    void FailJoin(uint32_t result)
    {
        const uint64_t handle = m_join.handle;
        if (m_join.hostLink != nullptr)
            enet_peer_disconnect(m_join.hostLink, 0);
        for (ENetPeer* link : m_join.meshLinks)
            enet_peer_disconnect(link, 0);
        ForgetSession();
        SOut& out = Emit(PeerMsg::kConnectComplete);
        out.connect.handle = handle;
        out.connect.result = result;
    }

    // ---- members: the mesh --------------------------------------------------------------------

    void OnPeerJoined(const SPeerRecord& record)
    {
        if (record.id == 0 || record.id == m_localId || FindPlayer(record.id) != nullptr)
            return;
        PlayerIds().Note(record.id);
        SPlayer player;
        player.id = record.id;
        player.joinOrder = record.joinOrder;
        player.name = record.name;
        player.ip = record.ip;
        player.port = record.port;
        std::memcpy(player.token, record.token, 16);
        m_players.push_back(player);
        m_nextJoinOrder = std::max(m_nextJoinOrder, record.joinOrder + 1);
        // A hello that came before the host's word.
        for (size_t i = 0; i < m_pendingMesh.size(); ++i)
            if (m_pendingMesh[i].hello.id == record.id) {
                // A copy, because the entry is erased before the call, and OnMeshHello works on
                // the same list.
                const SPendingMesh pending = m_pendingMesh[i];
                m_pendingMesh.erase(m_pendingMesh.begin() + static_cast<std::ptrdiff_t>(i));
                OnMeshHello(pending.link, pending.hello);
                break;
            }
    }

    // A newcomer presents itself to a member. The host's announcement and this hello travel on
    // different links, so either may come first, and both orders are handled.
    void OnMeshHello(ENetPeer* link, const SMeshHello& hello)
    {
        if (m_localId == 0 || hello.instance != m_desc.instance || PlayerOfLink(link) != nullptr)
            return;
        SPlayer* player = FindPlayer(hello.id);
        if (player == nullptr) {
            // A hello the host's word has not caught up with yet: one waits per link, its
            // newest, so that a link that repeats itself holds no more than one.
            m_pendingMesh.erase(std::remove_if(m_pendingMesh.begin(), m_pendingMesh.end(),
                                               [&](const SPendingMesh& p) { return p.link == link; }),
                                m_pendingMesh.end());
            m_pendingMesh.push_back({link, hello, NowMs() + m_options.connectTimeoutMs});
            return;
        }
        // A player that already has a link cannot be taken over by a second one, even with the
        // right token.
        if (player->link != nullptr || !SameToken(player->token, hello.token)) {
            enet_peer_disconnect_later(link, 0);
            return;
        }
        player->link = link;
        SendControl(link, EncodeKind(kMeshAccept));
    }

    static bool SameToken(const uint8_t a[16], const uint8_t b[16])
    {
        // Differences are gathered over all 16 bytes without stopping early, so the time taken
        // does not show how many leading bytes agreed.
        uint8_t diff = 0;
        for (int i = 0; i < 16; ++i)
            diff = static_cast<uint8_t>(diff | (a[i] ^ b[i]));
        return diff == 0;
    }

    // ---- departures -----------------------------------------------------------------------------

    // The host says a player left. A newcomer still meshing no longer waits for it: its link
    // closes without failing the join, and the join completes once the others have accepted.
    void OnPeerLeft(uint32_t id)
    {
        SPlayer* player = FindPlayer(id);
        if (player == nullptr)
            return;
        if (player->link != nullptr) {
            std::vector<ENetPeer*>& mesh = m_join.meshLinks;
            // Taken off the list before the link is closed, or OnDisconnect would see a lost mesh
            // link and fail the join.
            mesh.erase(std::remove(mesh.begin(), mesh.end(), player->link), mesh.end());
            enet_peer_disconnect(player->link, 0);
        }
        RemovePlayer(id);
        if (m_join.active && m_join.awaiting.erase(id) != 0 && m_join.welcomed && m_join.awaiting.empty())
            CompleteJoin();
    }

    void OnDisconnect(ENetPeer* link)
    {
        // While joining, losing the host or a member being met ends the attempt. Other links fall
        // through to the clean-up below.
        if (m_join.active && (link == m_join.hostLink || std::find(m_join.meshLinks.begin(), m_join.meshLinks.end(),
                                                                   link) != m_join.meshLinks.end())) {
            FailJoin(PeerResult::kNoConnection);
            return;
        }
        m_joiners.erase(
            std::remove_if(m_joiners.begin(), m_joiners.end(), [&](const SJoiner& j) { return j.link == link; }),
            m_joiners.end());
        m_pendingMesh.erase(std::remove_if(m_pendingMesh.begin(), m_pendingMesh.end(),
                                           [&](const SPendingMesh& p) { return p.link == link; }),
                            m_pendingMesh.end());
        if (SPlayer* player = PlayerOfLink(link)) {
            player->link = nullptr;
            // The id is passed by value, which matters because RemovePlayer erases the entry that
            // player points to.
            RemovePlayer(player->id);
        }
    }

    // A player leaves the session: reported when it was created, the others told when this
    // peer hosts, and the host role moved when it was the host.
    void RemovePlayer(uint32_t id)
    {
        const auto it = std::find_if(m_players.begin(), m_players.end(), [&](const SPlayer& p) { return p.id == id; });
        if (it == m_players.end())
            return;
        // Read before the erase. A player the handler never heard of leaves without an event, so
        // creations and departures stay in pairs.
        const bool created = it->created;
        m_players.erase(it);
        if (created)
            Emit(PeerMsg::kDestroyPlayer).player.playerId = id;
        if (m_role == ERole::Host) {
            // The player is already off the list, so the message goes to those who remain.
            const Bytes left = EncodeId(kPeerLeft, id);
            for (SPlayer& player : m_players)
                if (player.link != nullptr)
                    SendControl(player.link, left);
        }
        // Comes after the departure event, so the handler hears that the host left before it hears
        // who follows.
        if (id == m_hostId && m_role == ERole::Member)
            MigrateHost();
    }

    // Every player takes the same new host: the one that joined earliest.
    void MigrateHost()
    {
        // Starts from the local player and looks for a lower join order. With an own order of 3
        // and created players of 2 and 5, the one with 2 becomes host. No messages are needed, as
        // the members compare the same numbers.
        uint32_t best = m_localId;
        uint32_t bestOrder = m_localJoinOrder;
        for (const SPlayer& player : m_players)
            if (player.created && player.joinOrder < bestOrder) {
                best = player.id;
                bestOrder = player.joinOrder;
            }
        m_hostId = best;
        if (best == m_localId) {
            m_role = ERole::Host;
            // The new host now has to answer searches, so it opens the enumeration port.
            OpenResponder();
        }
        Emit(PeerMsg::kHostMigrate).migrate.newHostId = best;
    }

    void LeaveAll()
    {
        // The disconnect events that follow find no player in OnDisconnect, because ForgetSession
        // has emptied the lists by then.
        for (SPlayer& player : m_players)
            if (player.link != nullptr)
                enet_peer_disconnect(player.link, 0);
        ForgetSession();
    }

    // ---- enumeration ------------------------------------------------------------------------------

    void AnswerQuery(ENetSocket socket, const ENetAddress& from, const uint8_t* data, size_t size)
    {
        SEnumQuery query;
        if (m_role != ERole::Host || m_host == nullptr || !DecodeQuery(data, size, &query))
            return;
        if (!query.application.IsNull() && query.application != m_desc.application)
            return;
        SEnumAnswer answer;
        answer.queryId = query.queryId;
        // The answer may leave through the responder's port, so the session's real port has to be
        // in the message.
        answer.sessionPort = m_host->address.port;
        answer.desc = Public(m_desc);
        const Bytes bytes = EncodeEnumAnswer(answer);
        ENetBuffer buffer = Buffer(const_cast<uint8_t*>(bytes.data()), bytes.size());
        enet_socket_send(socket, &from, &buffer, 1);
    }

    void TakeAnswer(const ENetAddress& from, const uint8_t* data, size_t size)
    {
        SEnumAnswer answer;
        if (!DecodeEnumAnswer(data, size, &answer))
            return;
        for (const SEnumeration& e : m_enumerations) {
            if (e.queryId != answer.queryId || e.done)
                continue;
            if (!e.application.IsNull() && answer.desc.application != e.application)
                return;
            SOut& out = Emit(PeerMsg::kEnumHostsResponse);
            out.desc = answer.desc;
            out.enumAnswer.sender.provider = kTcpIpProvider;
            // The address is taken from the datagram, since a host need not know how it is seen
            // from outside; the port comes from the answer itself.
            out.enumAnswer.sender.host = IpText(from.host);
            out.enumAnswer.sender.port = answer.sessionPort;
            out.enumAnswer.device.provider = kTcpIpProvider;
            out.enumAnswer.device.port = m_host != nullptr ? m_host->address.port : 0;
            out.enumAnswer.roundTripMs = static_cast<uint32_t>(NowMs() - e.sentAt);
            return;
        }
    }

    // Does the work that depends on time: queries, the join's deadline, waiting mesh hellos and
    // held datagrams. It runs once in each round of the worker.
    void RunTimers()
    {
        const uint64_t now = NowMs();
        for (size_t i = 0; i < m_enumerations.size();) {
            SEnumeration& e = m_enumerations[i];
            if (now < e.nextAt || m_host == nullptr) {
                ++i;
                continue;
            }
            if (e.done) {
                SOut& out = Emit(PeerMsg::kAsyncOpComplete);
                out.asyncOp.handle = e.handle;
                out.asyncOp.result = PeerResult::kTimedOut;
                // The next entry moves into this place, so i stays as it is. The reference e is no
                // longer good after this line.
                m_enumerations.erase(m_enumerations.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            SEnumQuery query;
            query.application = e.application;
            query.queryId = e.queryId = static_cast<uint32_t>(NewHandle());
            e.sentAt = now;
            const Bytes bytes = EncodeQuery(query);
            ENetBuffer buffer = Buffer(const_cast<uint8_t*>(bytes.data()), bytes.size());
            enet_socket_send(m_host->socket, &e.target, &buffer, 1);
            // 0xFFFFFFFF is not counted down, which keeps such a search going until it is
            // cancelled or the transport closes.
            if (e.triesLeft != 0xFFFFFFFFu)
                --e.triesLeft;
            if (e.triesLeft == 0) {
                e.done = true;
                // After the last query the time-out is added to one more retry interval. At 1000
                // with a retry of 1500 and a time-out of 500 the search ends at 3000. An unlimited
                // time-out sets a moment that is not reached.
                e.nextAt = e.timeoutMs == 0xFFFFFFFFu ? ~uint64_t(0) : now + e.retryMs + e.timeoutMs;
            } else {
                e.nextAt = now + e.retryMs;
            }
            ++i;
        }
        if (m_join.active && now >= m_join.deadline)
            FailJoin(PeerResult::kTimedOut);
        m_pendingMesh.erase(std::remove_if(m_pendingMesh.begin(), m_pendingMesh.end(),
                                           [&](const SPendingMesh& p) {
                                               if (now < p.deadline)
                                                   return false;
                                               // A hello the host did not vouch for in time loses
                                               // its link, which frees a place among the ENet
                                               // peers.
                                               enet_peer_disconnect(p.link, 0);
                                               return true;
                                           }),
                            m_pendingMesh.end());
        // Held datagrams whose time has come are handed to ENet, one with each kick the host
        // socket gets from the wake socket.
        if (m_host != nullptr && m_harness.HeldCount() != 0) {
            ENetAddress self{0, m_host->address.port};
            enet_address_set_host_ip(&self, "127.0.0.1");
            const Bytes kick = EncodeKickDatagram();
            // ENet's callback runs for a datagram that really arrives, so one small datagram is
            // sent to the own port for each held one. The queue keeps them in order, and
            // OnDatagram takes one from the front for each kick.
            m_harness.TakeDue(now, [&](SHeldDatagram held) {
                m_inject.push_back(std::move(held));
                ENetBuffer buffer = Buffer(const_cast<uint8_t*>(kick.data()), kick.size());
                enet_socket_send(m_wakeSocket, &self, &buffer, 1);
            });
        }
    }

    SEnetTransportOptions m_options;
    // A reference: a clock passed in the options must live longer than the transport.
    IClock& m_clock;
    std::mutex m_mutex;
    std::thread m_worker;
    bool m_stop = false;
    bool m_closed = false;
    IPeerMessageHandler* m_handler = nullptr;
    ENetSocket m_wakeSocket = ENET_SOCKET_NULL;
    ENetAddress m_wakeAddress{};
    ENetHost* m_host = nullptr;
    ENetSocket m_responder = ENET_SOCKET_NULL;
    // Handles for searches, joins, sends, buffers and query ids come from this one count. It
    // starts at 1, so 0 can mean no buffer in Deliver.
    uint64_t m_nextHandle = 1;

    ERole m_role = ERole::None;
    std::u16string m_name;
    SSessionDesc m_desc;
    uint32_t m_localId = 0;
    uint32_t m_hostId = 0;
    uint32_t m_localJoinOrder = 0;
    uint32_t m_nextJoinOrder = 1;
    std::vector<SPlayer> m_players;
    std::vector<SJoiner> m_joiners;
    std::vector<SPendingMesh> m_pendingMesh;
    SJoin m_join;
    std::vector<SEnumeration> m_enumerations;
    std::vector<SCompletion> m_completions;
    std::vector<SOut> m_events;
    // Received packets the handler is reading or has kept, by buffer handle.
    std::map<uint64_t, ENetPacket*> m_packets;
    std::map<uint64_t, std::vector<uint8_t>> m_loopback;

    TLossHarness<SHeldDatagram> m_harness;
    std::vector<SHeldDatagram> m_inject;
    SHeldDatagram m_injecting;
};

// Without a transport in Service on this thread the datagram is left to ENet.
int InterceptDatagram(ENetHost* host, ENetEvent* /*event*/)
{
    return t_servicing != nullptr ? t_servicing->OnDatagram(host) : 0;
}

} // namespace

std::unique_ptr<IPeerTransport> CreateEnetTransport(const SEnetTransportOptions& options)
{
    return std::make_unique<CEnetTransport>(options);
}
