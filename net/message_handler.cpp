// The transport's messages and the send thread. The handler runs on the transport's thread and
// never runs game code: under the network lock it records what happened (status bits, changes of
// the player table, received messages, finished sends) and returns; the network tick acts on the
// records. The send thread continues the sends of the objects that want it (the turn channels).

#include "net/net_session.h"
#include "net/session_local.h"

#include "net/turn_channel.h"
#include "net/turn_entry.h"
#include "net/turn_receiver.h"

#include <algorithm>

uint32_t CNetSession::OnPeerMessage(IPeerTransport* from, uint32_t number, void* message)
{
    if (m_status == 0 || message == nullptr)
        return 0;
    // A newcomer is answered before the lock is taken, so the transport's thread does not wait
    // here; one load of the atomic status gives both bits from the same moment.
    if (number == PeerMsg::kIndicateConnect) {
        // Read without the lock.
        const uint32_t status = m_status;
        return (status & SessionStatus::kHosting) != 0 && (status & SessionStatus::kClosedToNewcomers) != 0
                   ? PeerResult::kRefuseConnection
                   : 0;
    }
    CNetworkLockScope lock(m_lock);
    // The session may have closed, or its peer been replaced, while this thread waited for the
    // lock; messages of any other transport are dropped.
    if (m_status == 0 || from != m_peer)
        return 0;
    switch (number) {
    case PeerMsg::kAsyncOpComplete: {
        const auto& done = *static_cast<const SAsyncOpCompleteMsg*>(message);
        // m_connectHandle may also hold the handle of a direct-address search, set by
        // StartHostEnumeration. Once cleared to 0 it matches nothing, as the test for a nonzero
        // handle comes first.
        if (done.handle != 0 && done.handle == m_connectHandle && (m_status & SessionStatus::kJoined) == 0) {
            m_status |= SessionStatus::kConnectFailed;
            m_status &= ~SessionStatus::kConnecting;
            m_connectHandle = 0;
            m_hosts.handle = 0;
        }
        return 0;
    }
    case PeerMsg::kConnectComplete: {
        const auto& done = *static_cast<const SConnectCompleteMsg*>(message);
        if ((m_status & SessionStatus::kConnecting) != 0 && done.result == PeerResult::kOk) {
            m_status |= SessionStatus::kJoined;
            CreateClientTurnObjects();
        } else {
            m_status |= done.result == PeerResult::kInvalidPassword ? SessionStatus::kWrongPassword
                                                                    : SessionStatus::kConnectFailed;
            m_status &= ~SessionStatus::kConnecting;
        }
        return 0;
    }
    case PeerMsg::kCreatePlayer:
        return OnCreatePlayer(*static_cast<const SPlayerMsg*>(message));
    case PeerMsg::kDestroyPlayer:
        return OnDestroyPlayer(*static_cast<const SPlayerMsg*>(message));
    case PeerMsg::kEnumHostsResponse:
        OnEnumAnswer(*static_cast<const SEnumHostsResponseMsg*>(message));
        return 0;
    case PeerMsg::kHostMigrate: {
        const auto& migrate = *static_cast<const SHostMigrateMsg*>(message);
        m_hostId = migrate.newHostId;
        for (SSessionPlayer& player : m_players)
            if (player.id == m_hostId && player.id != 0)
                player.flags |= SessionPlayerFlag::kHost;
        OnHostMigrated(m_hostId == m_localId);
        return 0;
    }
    case PeerMsg::kReceive:
        if ((m_status & (SessionStatus::kJoined | SessionStatus::kHosting)) == 0)
            return 0;
        m_received.push_back(std::make_unique<SReceived>(from, *static_cast<const SReceiveMsg*>(message)));
        m_status |= SessionStatus::kReceived;
        return PeerResult::kPending;
    case PeerMsg::kSendComplete:
        OnSendComplete(*static_cast<const SSendCompleteMsg*>(message));
        return 0;
    default:
        return 0;
    }
}

uint32_t CNetSession::OnCreatePlayer(const SPlayerMsg& message)
{
    const uint32_t id = message.playerId;
    if ((m_status & SessionStatus::kGameRunning) != 0) {
        // No one joins a running game: the host throws the newcomer out.
        if ((m_status & SessionStatus::kHosting) != 0)
            m_peer->DestroyPeer(id);
        return 0;
    }
    SPeerInfo info;
    if (const uint32_t result = m_peer->GetPeerInfo(id, &info); result != PeerResult::kOk)
        return result;
    // The lowest free slot. A departed player who was already reported keeps kPresent and so his
    // slot, while one who left before being reported frees it at once.
    int slot = 0;
    while (slot < kSlots && (m_players[slot].flags & (SessionPlayerFlag::kJoined | SessionPlayerFlag::kPresent)) != 0)
        ++slot;
    if (slot == kSlots)
        return 0;
    SSessionPlayer& player = m_players[slot];
    player.name = CRefWString(std::u16string_view(info.name));
    player.id = id;
    // Assigned, not added, so that flags of the slot's former player, such as kLeft or kHost, do
    // not carry over.
    player.flags = SessionPlayerFlag::kJoined | SessionPlayerFlag::kChanged;
    m_turns.SetActive(slot, true);
    if ((info.flags & PlayerFlag::kLocal) != 0) {
        m_localSlot = slot;
        m_localId = id;
        player.flags |= SessionPlayerFlag::kLocal;
    }
    if ((info.flags & PlayerFlag::kHost) != 0) {
        m_hostId = id;
        player.flags |= SessionPlayerFlag::kHost;
        if (m_clientChannel.Get() != nullptr)
            m_clientChannel->target = id;
    }
    m_slotMap[id] = slot;
    m_playersChanged = 1;
    return 0;
}

uint32_t CNetSession::OnDestroyPlayer(const SPlayerMsg& message)
{
    const int slot = FindSlot(message.playerId);
    if (slot < 0)
        return 0;
    SSessionPlayer& player = m_players[slot];
    m_playersChanged = 1;
    m_turns.SetActive(slot, false);
    // Only kJoined is cleared: id, name and any kPresent stay for the network tick, which has yet
    // to report the departure.
    player.flags =
        (player.flags & ~SessionPlayerFlag::kJoined) | SessionPlayerFlag::kLeft | SessionPlayerFlag::kChanged;
    if (message.playerId == m_hostId)
        m_hostId = 0xFFFFFFFFu;
    RemoveSendersOfPlayer(message.playerId);
    RemoveReceiversOfPlayer(message.playerId);
    if ((m_status & SessionStatus::kHosting) != 0 && (m_status & SessionStatus::kGameRunning) != 0 &&
        m_hostChannel.Get() != nullptr && m_turns.Spread() != 0)
        m_hostChannel->flags |= CTurnChannel::kHold;
    return 0;
}

// Passes a finished send to the thread that continues it: the send thread's queue when
// CompleteOnSendThread says so, otherwise m_deferred. Both queues hold references, so the object
// lives until it is handled.
void CNetSession::OnSendComplete(const SSendCompleteMsg& message)
{
    // The context is a bare pointer that may outlive its object, so the liveness test must come
    // before any member is read. With sendHandle 9, a completion for handle 7 is ignored, while
    // one for handle 0 is accepted.
    auto* object = static_cast<CNetObject*>(message.context);
    // A completion of a send the object has since given up (a reset cancelled it) is not its.
    if (object == nullptr || !IsLiveNetObject(object) || (message.handle != 0 && message.handle != object->sendHandle))
        return;
    object->sendResult = message.result;
    if (object->CompleteOnSendThread()) {
        m_sendQueue.push_back(TRefPtr<CNetObject>(object));
        {
            // Set under m_sendMutex, the flag cannot slip in between the send thread's test and
            // its sleep, which would lose the wake-up.
            std::lock_guard<std::mutex> guard(m_sendMutex);
            m_sendEvent = true;
        }
        m_sendWake.notify_all();
    } else {
        m_deferred.push_back(TRefPtr<CNetObject>(object));
    }
    m_status |= SessionStatus::kCompletions;
}

// ---- live net objects -------------------------------------------------------------------------

void CNetSession::RegisterNetObject(CNetObject* object) { m_liveObjects.push_back(object); }

void CNetSession::UnregisterNetObject(CNetObject* object)
{
    m_liveObjects.erase(std::remove(m_liveObjects.begin(), m_liveObjects.end(), object), m_liveObjects.end());
}

// Compares addresses only and never follows the pointer, so a pointer to a destroyed object may be
// passed.
bool CNetSession::IsLiveNetObject(const CNetObject* object) const
{
    return std::find(m_liveObjects.begin(), m_liveObjects.end(), object) != m_liveObjects.end();
}

CNetObject::CNetObject(CNetSession& session) : m_session(session) { m_session.RegisterNetObject(this); }

CNetObject::~CNetObject() { m_session.UnregisterNetObject(this); }

// ---- timers -------------------------------------------------------------------------------------

int CNetSession::AddNetTimer(CNetTimer* timer)
{
    CNetworkLockScope lock(m_lock);
    // A timer is listed once; a second call changes nothing and returns 0. The list does not own
    // it, so it must have left the list before it is destroyed.
    if (std::find(m_timers.begin(), m_timers.end(), timer) != m_timers.end())
        return 0;
    m_timers.push_back(timer);
    return 1;
}

int CNetSession::RemoveNetTimer(CNetTimer* timer)
{
    CNetworkLockScope lock(m_lock);
    const auto it = std::find(m_timers.begin(), m_timers.end(), timer);
    if (it == m_timers.end())
        return 0;
    m_timers.erase(it);
    return 1;
}

// ---- the send thread --------------------------------------------------------------------------

void CNetSession::StartSendThread()
{
    // A running thread is joined first: assigning to a joinable std::thread ends the program. The
    // flags are then reset before the new thread can read them.
    StopSendThread();
    {
        std::lock_guard<std::mutex> guard(m_sendMutex);
        m_sendEvent = false;
        m_stopEvent = false;
        m_sendBusy = false;
    }
    m_sendThread = std::thread([this] { SendThreadMain(); });
}

// Must not be called with the network lock held: the send thread may need that lock for a last
// pass, and the join would wait forever.
void CNetSession::StopSendThread()
{
    if (!m_sendThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> guard(m_sendMutex);
        m_stopEvent = true;
    }
    m_sendWake.notify_all();
    m_sendThread.join();
}

void CNetSession::SendThreadMain()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(m_sendMutex);
            m_sendWake.wait(guard, [&] { return m_sendEvent || m_stopEvent; });
            // The send event comes first: a queue signalled together with the stop is handled
            // once more.
            if (!m_sendEvent)
                return;
            // Both flags change under one hold of the mutex, so WaitForSendThread never finds them
            // both false while a pass is still to run.
            m_sendEvent = false;
            m_sendBusy = true;
        }
        {
            // m_sendMutex is released before this lock is taken. The message handler holds m_lock
            // when it takes m_sendMutex, so holding them here in the reverse order could deadlock.
            CNetworkLockScope lock(m_lock);
            if ((m_status & (SessionStatus::kJoined | SessionStatus::kHosting)) != 0)
                for (size_t i = 0; i < m_sendQueue.size(); ++i) {
                    // The index and the copied reference stay valid if OnSendComplete leads to
                    // another append under the re-entrant lock; the size is read anew each round,
                    // so the new entry is handled too.
                    TRefPtr<CNetObject> object = m_sendQueue[i];
                    object->OnSendComplete(m_peer);
                }
            m_sendQueue.clear();
        }
        {
            std::lock_guard<std::mutex> guard(m_sendMutex);
            m_sendBusy = false;
        }
        m_sendWake.notify_all();
    }
}

void CNetSession::WaitForSendThread()
{
    std::unique_lock<std::mutex> guard(m_sendMutex);
    // Without a running thread nothing would clear m_sendEvent, so the wait ends at once.
    m_sendWake.wait(guard, [&] { return (!m_sendEvent && !m_sendBusy) || !m_sendThread.joinable(); });
}
