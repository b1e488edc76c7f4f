/*
 * Simulates a peer-to-peer session transport within one process, on a clock that moves one tick
 * per Pump. Calls on a transport change the shared state under one mutex and queue events;
 * handlers hear of them only from Pump, which takes the due events out in order and calls the
 * handlers with the mutex released. What a handler does in turn is queued for a later tick, so a
 * test advances a conversation by pumping repeatedly. Unreliable messages between different peers
 * pass through a loss harness that may hold them back for a later Pump. The shared state is owned
 * jointly by the network and its transports, so a transport may outlive the network object.
 */
#include "memory_network.h"

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace {

struct SPeer;

// Points at the peer without owning it. The pointer stays good because peer records are not
// removed from SImpl::peers, even after their transport is destroyed.
struct SMember {
    SPeer* peer = nullptr;
    uint32_t id = 0;
    // Decides who takes over when the host leaves: the lowest value among the remaining members.
    uint32_t joinOrder = 0;
};

// Held jointly by the peers in it, through SPeer::session, and freed after the last of them
// leaves. The members point back with raw pointers, so there is no ownership cycle.
struct SSession {
    SSessionDesc desc;
    std::vector<SMember> members;
    // A peer is the host exactly when its own id equals this; the host checks compare the two
    // rather than keep a flag.
    uint32_t hostId = 0;
};

// One running host search. It stays in its peer's list until it times out, is cancelled or the
// peer closes.
struct SEnumeration {
    uint64_t handle = 0;
    SNetGuid application;
    // When set, only the host on hostPort may answer; otherwise every hosting peer is asked.
    bool hasHost = false;
    uint32_t hostPort = 0;
    uint32_t triesLeft = 0; // 0xFFFFFFFF: until cancelled
    uint32_t retry = 0;
    uint32_t timeout = 0;
    // Tick of the next search or, once triesLeft is 0, the tick at which the search ends as timed
    // out.
    uint64_t nextAt = 0;
};

// The network's record of one transport. It outlives that transport, since queued events and
// pending connects still hold raw pointers to it.
struct SPeer {
    uint32_t port = 0;
    IPeerMessageHandler* handler = nullptr;
    bool detached = false; // its transport is gone
    SPeerInfo info;
    // Meaningful only while `session` is set: leaving does not clear it, and the next Host or
    // admission assigns a fresh one.
    uint32_t id = 0;
    std::shared_ptr<SSession> session;
    // Received data by buffer handle, kept while a handler that answered kPending still uses it.
    std::map<uint64_t, std::vector<uint8_t>> buffers;
    std::vector<SEnumeration> enumerations;
};

// One delivery: a handler call with its record, or an internal step.
struct SEvent {
    // The tick from which Pump may deliver the event; `order` settles ties within a tick.
    uint64_t at = 0;
    uint64_t order = 0;
    // Null for internal steps, and for events withdrawn because their peer closed or was thrown
    // out.
    SPeer* target = nullptr;
    uint32_t number = 0;
    SAsyncOpCompleteMsg asyncOp;
    SConnectCompleteMsg connect;
    SPlayerMsg player;
    SHostMigrateMsg migrate;
    SIndicateConnectMsg indicate;
    SSendCompleteMsg sendComplete;
    uint32_t senderId = 0;
    std::vector<uint8_t> data;
    SSessionDesc desc;
    SNetAddress from;
    // Runs under the network's mutex after the handler answered (or alone when number is 0).
    std::function<void(uint32_t answer)> then;
};

} // namespace

struct CMemoryNetwork::SImpl {
    // Guards everything below. Pump releases it around handler calls but holds it while an event's
    // `then` runs, so the functions of this struct expect the caller to hold it.
    mutable std::recursive_mutex mutex;
    uint64_t now = 0;
    uint32_t nextPort = 1;
    // Ids rise across the whole network and are not reused, so a peer that leaves and joins again
    // counts as a new player.
    uint32_t nextId = 0x100;
    uint64_t nextHandle = 1;
    uint64_t nextOrder = 0;
    uint32_t nextJoinOrder = 0;
    uint64_t messagesSent = 0;
    uint64_t bytesSent = 0;
    std::vector<std::unique_ptr<SPeer>> peers;
    std::vector<std::shared_ptr<SEvent>> events;
    // Holds the messages it delays; they are not in `events` until Pump collects them.
    TLossHarness<std::shared_ptr<SEvent>> loss;

    uint64_t NewHandle() { return nextHandle++; }

    // Prepares an event without queueing it, so the caller can fill in its record or hand it to
    // the loss harness first. It is due one tick ahead: made at tick 5, it is delivered by the
    // Pump that moves the clock to 6.
    std::shared_ptr<SEvent> Make(SPeer* target, uint32_t number)
    {
        auto event = std::make_shared<SEvent>();
        event->at = now + 1;
        event->target = target;
        event->number = number;
        return event;
    }
    // Delivery within a tick follows the order of these calls, not the order in which the events
    // were made.
    void Queue(const std::shared_ptr<SEvent>& event)
    {
        event->order = nextOrder++;
        events.push_back(event);
    }

    // Ports are handed out once each, so at most one peer matches; a peer whose transport is gone
    // counts as not found.
    SPeer* FindPort(uint32_t port)
    {
        for (const auto& peer : peers)
            if (peer->port == port && !peer->detached)
                return peer.get();
        return nullptr;
    }

    void CreatePlayerEvent(SPeer* target, uint32_t id)
    {
        auto event = Make(target, PeerMsg::kCreatePlayer);
        event->player.playerId = id;
        Queue(event);
    }

    // Takes the peer out of its session, tells those who remain and names a new host if needed.
    // The leaver itself is told nothing. Does nothing when the peer is in no session, so Close
    // followed by destruction is harmless.
    void Leave(SPeer& peer)
    {
        // This copy keeps the session alive for the rest of the function, even when the leaver was
        // its last member.
        std::shared_ptr<SSession> session = peer.session;
        peer.session.reset();
        if (session == nullptr)
            return;
        const uint32_t id = peer.id;
        auto& members = session->members;
        members.erase(std::remove_if(members.begin(), members.end(), [&](const SMember& m) { return m.peer == &peer; }),
                      members.end());
        session->desc.currentPlayers = static_cast<uint32_t>(members.size());
        // Queued before any host migration, so members hear that the old host is gone before they
        // hear who replaces it.
        for (const SMember& member : members) {
            auto event = Make(member.peer, PeerMsg::kDestroyPlayer);
            event->player.playerId = id;
            Queue(event);
        }
        if (id != session->hostId || members.empty())
            return;
        // The longest-standing member takes over: with join orders 4, 7 and 9 left, the member
        // with 4 becomes host. The check above guarantees that there is at least one.
        const auto next = std::min_element(members.begin(), members.end(), [](const SMember& a, const SMember& b) {
            return a.joinOrder < b.joinOrder;
        });
        session->hostId = next->id;
        for (const SMember& member : members) {
            auto event = Make(member.peer, PeerMsg::kHostMigrate);
            event->migrate.newHostId = session->hostId;
            Queue(event);
        }
    }

    // Last step of a connect, run once the host's handler has accepted. The session is checked
    // afresh here because either side may have left or joined one since the connect was started.
    void Admit(SPeer& joiner, SPeer& host, uint64_t handle)
    {
        auto complete = [&](uint32_t result) {
            auto event = Make(&joiner, PeerMsg::kConnectComplete);
            event->connect.handle = handle;
            event->connect.result = result;
            Queue(event);
        };
        std::shared_ptr<SSession> session = host.session;
        if (session == nullptr || host.id != session->hostId || joiner.session != nullptr) {
            complete(PeerResult::kNoConnection);
            return;
        }
        // The limit counts the host: with maxPlayers 2, one joiner fits and the next is told
        // kSessionFull.
        if (session->members.size() >= session->desc.maxPlayers) {
            complete(PeerResult::kSessionFull);
            return;
        }
        joiner.session = session;
        joiner.id = nextId++;
        // The joiner hears of itself, then of the present members, and only then that the connect
        // succeeded, so its player list is complete by that time. It joins the member list last,
        // which keeps both loops from announcing it to itself again.
        CreatePlayerEvent(&joiner, joiner.id);
        for (const SMember& member : session->members)
            CreatePlayerEvent(&joiner, member.id);
        complete(PeerResult::kOk);
        for (const SMember& member : session->members)
            CreatePlayerEvent(member.peer, joiner.id);
        session->members.push_back({&joiner, joiner.id, nextJoinOrder++});
        session->desc.currentPlayers = static_cast<uint32_t>(session->members.size());
    }

    // Queues one answer per matching session. The searching peer is not left out, so a peer that
    // hosts also finds its own session.
    void Enumerate(SPeer& peer, SEnumeration& enumeration)
    {
        for (const auto& other : peers) {
            if (other->detached || other->session == nullptr || other->id != other->session->hostId)
                continue;
            if (enumeration.hasHost && other->port != enumeration.hostPort)
                continue;
            // A null application matches sessions of every application.
            if (!enumeration.application.IsNull() && other->session->desc.application != enumeration.application)
                continue;
            auto event = Make(&peer, PeerMsg::kEnumHostsResponse);
            event->desc = other->session->desc;
            // Only the copy is blanked. The flags still show that a password is required, and the
            // caller has to supply it in the description it passes to Connect.
            event->desc.password.clear();
            event->from.host = "mem";
            event->from.port = other->port;
            Queue(event);
        }
    }

    // The periodic steps of the running enumerations.
    void StepEnumerations()
    {
        for (const auto& peer : peers) {
            if (peer->detached)
                continue;
            auto& list = peer->enumerations;
            for (size_t i = 0; i < list.size();) {
                SEnumeration& e = list[i];
                if (now < e.nextAt) {
                    ++i;
                    continue;
                }
                // Reached only after the wait that follows the last try. Answers to that try are
                // due one tick after it and this completion at least two, so the answers come
                // first.
                if (e.triesLeft == 0) {
                    auto event = Make(peer.get(), PeerMsg::kAsyncOpComplete);
                    event->asyncOp.handle = e.handle;
                    event->asyncOp.result = PeerResult::kTimedOut;
                    Queue(event);
                    // The next entry moves into slot i, so i must not advance here.
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                    continue;
                }
                Enumerate(*peer, e);
                if (e.triesLeft != 0xFFFFFFFFu)
                    --e.triesLeft;
                // With 3 tries, retry 10 and timeout 20, started at tick 100, the searches run at
                // 101, 111 and 121. The last sets nextAt to 141, where the timeout is queued for
                // delivery at 142. A timeout of 0xFFFFFFFF leaves the search open until it is
                // cancelled.
                if (e.triesLeft == 0)
                    e.nextAt = e.timeout == 0xFFFFFFFFu ? ~uint64_t(0) : now + std::max<uint32_t>(e.timeout, 1);
                else
                    e.nextAt = now + e.retry;
                ++i;
            }
        }
    }
};

namespace {

// One peer's view of the shared state. Its methods lock the network's mutex for the whole call and
// leave handler calls to Pump, so a handler is not entered from inside a transport call.
class CMemoryPeer final : public IPeerTransport {
public:
    CMemoryPeer(std::shared_ptr<CMemoryNetwork::SImpl> net, SPeer* peer) : m_net(std::move(net)), m_peer(peer) {}
    // Leaves the session first so the others are told, then marks the record detached rather than
    // deleting it; Pump and the searches skip detached peers. Data still held under kPending is
    // freed here.
    ~CMemoryPeer() override
    {
        std::lock_guard<std::recursive_mutex> lock(m_net->mutex);
        m_net->Leave(*m_peer);
        m_peer->detached = true;
        m_peer->handler = nullptr;
        m_peer->buffers.clear();
    }

    // Events that fall due while no handler is set are dropped, not saved, so this belongs before
    // hosting or connecting.
    uint32_t Initialize(IPeerMessageHandler* handler) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_net->mutex);
        m_peer->handler = handler;
        return PeerResult::kOk;
    }
    std::vector<SNetGuid> EnumServiceProviders() override { return {kTcpIpProvider}; }
    uint32_t GetSPCaps(const SNetGuid& provider, SProviderCaps* caps) override
    {
        if (provider != kTcpIpProvider)
            return PeerResult::kFailed;
        caps->defaultEnumRetryIntervalMs = CMemoryNetwork::kEnumRetryMs;
        return PeerResult::kOk;
    }
    uint32_t SetPeerInfo(const SPeerInfo& info) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_net->mutex);
        m_peer->info = info;
        return PeerResult::kOk;
    }
    // Looks only in the caller's own session. The flags are worked out at the time of the call, so
    // they follow a host migration; a host asking about itself gets both kLocal and kHost.
    uint32_t GetPeerInfo(uint32_t playerId, SPeerInfo* out) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_net->mutex);
        if (m_peer->session == nullptr)
            return PeerResult::kInvalidPlayer;
        for (const SMember& member : m_peer->session->members)
            if (member.id == playerId) {
                out->name = member.peer->info.name;
                out->flags = (member.peer == m_peer ? PlayerFlag::kLocal : 0) |
                             (member.id == m_peer->session->hostId ? PlayerFlag::kHost : 0);
                return PeerResult::kOk;
            }
        return PeerResult::kInvalidPlayer;
    }
    uint32_t Host(const SSessionDesc& desc, const SNetAddress& /*device*/) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_net->mutex);
        if (m_peer->session != nullptr)
            return PeerResult::kFailed;
        auto session = std::make_shared<SSession>();
        session->desc = desc;
        // Handles are not repeated and the factor is odd, so the 64-bit product differs for each
        // hosted session. Connect relies on this to tell a session from a later one on the same
        // port.
        const uint64_t instance = m_net->NewHandle() * 0x9E3779B97F4A7C15ull;
        for (int i = 0; i < 8; ++i)
            session->desc.instance.bytes[i] = static_cast<uint8_t>(instance >> (8 * i));
        session->desc.instance.bytes[8] = static_cast<uint8_t>(m_peer->port);
        if (session->desc.maxPlayers == 0)
            session->desc.maxPlayers = 8;
        m_peer->session = session;
        m_peer->id = m_net->nextId++;
        session->hostId = m_peer->id;
        session->members.push_back({m_peer, m_peer->id, m_net->nextJoinOrder++});
        session->desc.currentPlayers = 1;
        m_net->CreatePlayerEvent(m_peer, m_peer->id);
        return PeerResult::kOk;
    }
    // Only registers the search. The next Pump makes the first try and the one after it delivers
    // the answers; a count of 0 means 5 tries.
    uint32_t EnumHosts(const SNetGuid& application, const SNetAddress* host, const SNetAddress& /*device*/,
                       uint32_t count, uint32_t retryMs, uint32_t timeoutMs, uint64_t* handle) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_net->mutex);
        SEnumeration e;
        e.handle = m_net->NewHandle();
        e.application = application;
        e.hasHost = host != nullptr;
        e.hostPort = host != nullptr ? host->port : 0;
        e.triesLeft = count == 0 ? 5 : count;
        e.retry = retryMs == 0 ? CMemoryNetwork::kEnumRetryMs : retryMs;
        e.timeout = timeoutMs;
        e.nextAt = m_net->now + 1;
        *handle = e.handle;
        m_peer->enumerations.push_back(e);
        return PeerResult::kPending;
    }
    // Runs over several ticks. Called at tick 10, it looks up the host at 11, the host's handler
    // is asked at 12, and the joiner hears the outcome at 13. Only being in a session already
    // fails at once; a wrong port or password is reported through kConnectComplete.
    uint32_t Connect(const SSessionDesc& desc, const SNetAddress& host, const SNetAddress& /*device*/,
                     uint64_t* handle) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_net->mutex);
        if (m_peer->session != nullptr)
            return PeerResult::kFailed;
        const uint64_t h = m_net->NewHandle();
        *handle = h;
        SPeer* joiner = m_peer;
        const uint32_t hostPort = host.port;
        // Copied because the step runs in a later Pump, when the caller's description may be gone.
        const SSessionDesc wanted = desc;
        std::shared_ptr<CMemoryNetwork::SImpl> net = m_net;
        // Number 0 with no target makes Pump skip the handler and run `then` alone.
        auto step = net->Make(nullptr, 0);
        step->then = [net, joiner, hostPort, wanted, h](uint32_t) {
            SPeer* hostPeer = net->FindPort(hostPort);
            auto fail = [&](uint32_t result) {
                auto event = net->Make(joiner, PeerMsg::kConnectComplete);
                event->connect.handle = h;
                event->connect.result = result;
                net->Queue(event);
            };
            // Judged when the step runs, not when Connect was called. The peer on that port must
            // still host the very session asked for; after a migration the old host's port no
            // longer works.
            if (hostPeer == nullptr || hostPeer->session == nullptr ||
                hostPeer->session->desc.instance != wanted.instance || hostPeer->id != hostPeer->session->hostId) {
                fail(PeerResult::kNoConnection);
                return;
            }
            const SSessionDesc& session = hostPeer->session->desc;
            if ((session.flags & SessionFlag::kRequirePassword) != 0 && session.password != wanted.password) {
                fail(PeerResult::kInvalidPassword);
                return;
            }
            // The host's handler may refuse the newcomer.
            auto ask = net->Make(hostPeer, PeerMsg::kIndicateConnect);
            ask->indicate.playerName = joiner->info.name;
            // Receives the return value of the host's handler. Any answer but kOk reaches the
            // joiner as kHostRejected.
            ask->then = [net, joiner, hostPeer, h](uint32_t answer) {
                if (answer != PeerResult::kOk) {
                    auto event = net->Make(joiner, PeerMsg::kConnectComplete);
                    event->connect.handle = h;
                    event->connect.result = PeerResult::kHostRejected;
                    net->Queue(event);
                    return;
                }
                net->Admit(*joiner, *hostPeer, h);
            };
            net->Queue(ask);
        };
        m_net->Queue(step);
        return PeerResult::kPending;
    }
    // Queues a separate copy for each receiver, so the harness can lose one and pass another.
    // Sending to kAllPlayers includes the sender, as does naming its own id.
    uint32_t SendTo(uint32_t playerId, const uint8_t* data, uint32_t size, uint32_t /*timeoutMs*/, void* context,
                    uint64_t* handle, uint32_t flags) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_net->mutex);
        if (m_peer->session == nullptr)
            return PeerResult::kNoConnection;
        std::vector<SPeer*> targets;
        for (const SMember& member : m_peer->session->members)
            if (playerId == kAllPlayers || member.id == playerId)
                targets.push_back(member.peer);
        if (targets.empty())
            return PeerResult::kInvalidPlayer;
        for (SPeer* target : targets) {
            auto event = m_net->Make(target, PeerMsg::kReceive);
            event->senderId = m_peer->id;
            event->data.assign(data, data + size);
            // Counted before the harness decides, once per receiver: 10 bytes to a session of
            // three add 3 messages and 30 bytes, lost or not.
            ++m_net->messagesSent;
            m_net->bytesSent += size;
            // Guaranteed messages and those to oneself bypass the harness.
            if ((flags & SendFlag::kGuaranteed) != 0 || target == m_peer) {
                m_net->Queue(event);
                continue;
            }
            // Identifies the direction, not just the pair: port 2 to port 3 gives 0x200000003, and
            // the way back gives 0x300000002.
            const uint64_t path = uint64_t(m_peer->port) << 32 | target->port;
            if (m_net->loss.Submit(path, event, m_net->now) == ELossVerdict::Pass)
                m_net->Queue(event);
        }
        const uint64_t h = m_net->NewHandle();
        if (handle != nullptr)
            *handle = h;
        // One completion covers the whole send, whatever the number of receivers, and reports kOk
        // even when the harness dropped a copy.
        if ((flags & SendFlag::kNoComplete) == 0) {
            auto event = m_net->Make(m_peer, PeerMsg::kSendComplete);
            event->sendComplete.context = context;
            event->sendComplete.handle = h;
            event->sendComplete.result = PeerResult::kOk;
            m_net->Queue(event);
        }
        return PeerResult::kPending;
    }
    // A cancelled search ends without a completion event. Cancelling a send changes only what its
    // completion reports; the message still travels. An unknown handle also returns kOk.
    uint32_t CancelAsyncOperation(uint64_t handle) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_net->mutex);
        auto& list = m_peer->enumerations;
        list.erase(std::remove_if(list.begin(), list.end(), [&](const SEnumeration& e) { return e.handle == handle; }),
                   list.end());
        // A send's completion that has not been delivered yet reports the cancel.
        for (const auto& event : m_net->events)
            if (event->target == m_peer && event->number == PeerMsg::kSendComplete &&
                event->sendComplete.handle == handle)
                event->sendComplete.result = PeerResult::kCancelled;
        return PeerResult::kOk;
    }
    // The handler and port are kept, so the same transport can host or connect again afterwards.
    uint32_t Close() override
    {
        std::lock_guard<std::recursive_mutex> lock(m_net->mutex);
        m_net->Leave(*m_peer);
        m_peer->enumerations.clear();
        // Nothing more reaches this peer's handler.
        for (const auto& event : m_net->events)
            if (event->target == m_peer)
                event->target = nullptr;
        return PeerResult::kOk;
    }
    // Only the host may throw a player out, and not itself.
    uint32_t DestroyPeer(uint32_t playerId) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_net->mutex);
        if (m_peer->session == nullptr || m_peer->id != m_peer->session->hostId || playerId == m_peer->id)
            return PeerResult::kFailed;
        for (const SMember& member : m_peer->session->members)
            if (member.id == playerId) {
                // Taken before Leave, which erases from the list being walked and so invalidates
                // `member`; the loop has to return without another step.
                SPeer* thrown = member.peer;
                m_net->Leave(*thrown);
                for (const auto& event : m_net->events)
                    if (event->target == thrown)
                        event->target = nullptr;
                return PeerResult::kOk;
            }
        return PeerResult::kInvalidPlayer;
    }
    uint32_t GetApplicationDesc(SSessionDesc* out) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_net->mutex);
        if (m_peer->session == nullptr)
            return PeerResult::kNotReady;
        *out = m_peer->session->desc;
        out->password.clear();
        return PeerResult::kOk;
    }
    // Only the game data and name can change; other fields of the given description, such as the
    // player limit, are ignored. Members share the session, so they and later searches see the new
    // values without an event.
    uint32_t SetApplicationDesc(const SSessionDesc& desc) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_net->mutex);
        if (m_peer->session == nullptr || m_peer->id != m_peer->session->hostId)
            return PeerResult::kFailed;
        m_peer->session->desc.gameData = desc.gameData;
        m_peer->session->desc.name = desc.name;
        return PeerResult::kOk;
    }
    // A constant for every member, whatever delay the loss settings add.
    uint32_t GetRoundTripMs(uint32_t playerId, uint32_t* ms) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_net->mutex);
        if (m_peer->session == nullptr)
            return PeerResult::kNotReady;
        for (const SMember& member : m_peer->session->members)
            if (member.id == playerId) {
                *ms = CMemoryNetwork::kRoundTripMs;
                return PeerResult::kOk;
            }
        return PeerResult::kInvalidPlayer;
    }
    uint32_t GetLocalPort() override { return m_peer->port; }
    // Ends a handler's hold on data it kept by answering kPending; the pointer it was given is
    // invalid afterwards.
    void ReturnBuffer(uint64_t bufferHandle) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_net->mutex);
        m_peer->buffers.erase(bufferHandle);
    }

private:
    std::shared_ptr<CMemoryNetwork::SImpl> m_net;
    // Owned by m_net's peer list, which m_net keeps alive.
    SPeer* m_peer;
};

} // namespace

CMemoryNetwork::CMemoryNetwork(const SLossSettings& loss) : m_impl(std::make_shared<SImpl>())
{
    m_impl->loss.SetSettings(loss);
}

CMemoryNetwork::~CMemoryNetwork() = default;

// Ports count up from 1 and serve as the addresses that Connect and EnumHosts take.
std::unique_ptr<IPeerTransport> CMemoryNetwork::CreatePeer()
{
    std::lock_guard<std::recursive_mutex> lock(m_impl->mutex);
    auto peer = std::make_unique<SPeer>();
    peer->port = m_impl->nextPort++;
    SPeer* raw = peer.get();
    m_impl->peers.push_back(std::move(peer));
    return std::make_unique<CMemoryPeer>(m_impl, raw);
}

// Advances one tick and delivers what is due. Returns the number of handler calls; internal steps
// and dropped events are not counted, so 0 does not prove that nothing is under way.
size_t CMemoryNetwork::Pump()
{
    std::vector<std::shared_ptr<SEvent>> due;
    {
        std::lock_guard<std::recursive_mutex> lock(m_impl->mutex);
        ++m_impl->now;
        m_impl->StepEnumerations();
        // Delayed messages are stamped with the current tick and a new order, so they go out in
        // this Pump, behind everything already queued for it. That is how a late message ends up
        // overtaken.
        m_impl->loss.TakeDue(m_impl->now, [&](std::shared_ptr<SEvent> event) {
            event->at = m_impl->now;
            m_impl->Queue(event);
        });
        auto& events = m_impl->events;
        std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
            return a->at != b->at ? a->at < b->at : a->order < b->order;
        });
        size_t n = 0;
        while (n < events.size() && events[n]->at <= m_impl->now)
            ++n;
        // Moved to a separate list because handlers and steps add to `events` during delivery,
        // which would upset a walk over it.
        due.assign(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(n));
        events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(n));
    }
    size_t calls = 0;
    for (const std::shared_ptr<SEvent>& event : due) {
        uint32_t answer = 0;
        if (event->number != 0) {
            IPeerMessageHandler* handler = nullptr;
            {
                // The lock covers only fetching the handler and ends before the call, so other
                // threads can use the network while a handler runs.
                std::lock_guard<std::recursive_mutex> lock(m_impl->mutex);
                SPeer* target = event->target;
                if (target == nullptr || target->detached || target->handler == nullptr)
                    continue;
                handler = target->handler;
            }
            void* record = nullptr;
            // These records, and the session description one of them points to, last only for the
            // handler call; a handler must copy what it wants to keep.
            SReceiveMsg receive;
            SEnumHostsResponseMsg answerMsg;
            switch (event->number) {
            case PeerMsg::kAsyncOpComplete:
                record = &event->asyncOp;
                break;
            case PeerMsg::kConnectComplete:
                record = &event->connect;
                break;
            case PeerMsg::kCreatePlayer:
            case PeerMsg::kDestroyPlayer:
                record = &event->player;
                break;
            case PeerMsg::kHostMigrate:
                record = &event->migrate;
                break;
            case PeerMsg::kIndicateConnect:
                record = &event->indicate;
                break;
            case PeerMsg::kSendComplete:
                record = &event->sendComplete;
                break;
            case PeerMsg::kEnumHostsResponse:
                answerMsg.sender = event->from;
                answerMsg.desc = &event->desc;
                answerMsg.roundTripMs = kRoundTripMs;
                record = &answerMsg;
                break;
            case PeerMsg::kReceive: {
                std::lock_guard<std::recursive_mutex> lock(m_impl->mutex);
                const uint64_t h = m_impl->NewHandle();
                // Stored before the call so that ReturnBuffer already works from inside the
                // handler. Map entries do not move when others are added, so the data pointer
                // holds until this entry is erased.
                std::vector<uint8_t>& buffer = event->target->buffers[h];
                buffer.swap(event->data);
                receive.senderId = event->senderId;
                receive.data = buffer.data();
                receive.size = static_cast<uint32_t>(buffer.size());
                receive.bufferHandle = h;
                record = &receive;
                break;
            }
            default:
                continue;
            }
            answer = handler->OnPeerMessage(event->number, record);
            ++calls;
            // kPending means the handler keeps the data until ReturnBuffer; any other answer frees
            // it now.
            if (event->number == PeerMsg::kReceive && answer != PeerResult::kPending) {
                std::lock_guard<std::recursive_mutex> lock(m_impl->mutex);
                if (event->target != nullptr)
                    event->target->buffers.erase(receive.bufferHandle);
            }
        }
        // For a step without a handler the answer is 0. What `then` queues is due on the next
        // tick, so a chain moves one link per Pump.
        if (event->then) {
            std::lock_guard<std::recursive_mutex> lock(m_impl->mutex);
            event->then(answer);
        }
    }
    return calls;
}

uint64_t CMemoryNetwork::Now() const
{
    std::lock_guard<std::recursive_mutex> lock(m_impl->mutex);
    return m_impl->now;
}

// Can be called between pumps to change conditions in the middle of a session.
void CMemoryNetwork::SetLoss(const SLossSettings& loss)
{
    std::lock_guard<std::recursive_mutex> lock(m_impl->mutex);
    m_impl->loss.SetSettings(loss);
}

uint64_t CMemoryNetwork::Dropped() const
{
    std::lock_guard<std::recursive_mutex> lock(m_impl->mutex);
    return m_impl->loss.dropped;
}

uint64_t CMemoryNetwork::Delayed() const
{
    std::lock_guard<std::recursive_mutex> lock(m_impl->mutex);
    return m_impl->loss.delayed;
}

uint64_t CMemoryNetwork::Reordered() const
{
    std::lock_guard<std::recursive_mutex> lock(m_impl->mutex);
    return m_impl->loss.reordered;
}

// Counts copies per receiver, including those to the sender itself and those the harness dropped.
uint64_t CMemoryNetwork::MessagesSent() const
{
    std::lock_guard<std::recursive_mutex> lock(m_impl->mutex);
    return m_impl->messagesSent;
}

// Payload only, counted per receiver in the same way as MessagesSent.
uint64_t CMemoryNetwork::BytesSent() const
{
    std::lock_guard<std::recursive_mutex> lock(m_impl->mutex);
    return m_impl->bytesSent;
}
