/*
 * Carries turn entries to one target, with one tracked message in flight at a time. QueueEntry
 * puts an entry into a ring; SendNext moves the oldest one to the history and sends it together
 * with up to two predecessors, so a lost message is covered by the next ones. A completed send
 * advances lastSent and starts the next, while a failed one waits for the next call of Send. When
 * idle without an error, lastSent is the index of the history's last entry. ResendRange repeats
 * history entries outside this cycle.
 */
#include "net/turn_channel.h"

#include "net/net_game_link.h"
#include "net/net_session.h"

#include <algorithm>

CTurnChannel::CTurnChannel(CNetSession& session, bool host, uint32_t targetId) : CNetObject(session)
{
    flags = host ? kHost : kClient;
    target = targetId;
    messageType = host ? SessionMsg::kHostTurn : SessionMsg::kClientTurn;
}

CTurnChannel::~CTurnChannel() = default;

int CTurnChannel::QueueEntry(const uint8_t* data, uint32_t size, uint32_t playerId)
{
    if (Pending() >= kRingCapacity) {
        flags |= kRingFull;
        return 0;
    }
    // The number is the index the entry will have in the history. Moving an entry from ring to
    // history leaves the sum unchanged: with 5 sent and 2 pending, the new one is 7.
    const auto number = static_cast<int32_t>(m_history.size()) + Pending();
    m_ring[m_write] = TRefPtr<CTurnEntry>::Adopt(new CTurnEntry(data, size, playerId, number));
    m_write = (m_write + 1) % kRingSlots;
    if (Pending() >= kRingCapacity)
        flags |= kRingFull;
    else
        flags &= ~kRingFull;
    return 1;
}

void CTurnChannel::Send(IPeerTransport* peer)
{
    // Comes before the pending test, since issuing a turn may queue an entry that this same call
    // can then send.
    if ((flags & kHost) != 0)
        m_session.IssueTurn(peer);
    if (Pending() == 0 && (flags & kInFlight) == 0) {
        if ((flags & kClient) != 0)
            KeepClientAlive(peer);
        if (Pending() == 0)
            return;
    }
    // Entries stay in the ring until the completion of the current send picks them up.
    if ((flags & kInFlight) != 0)
        return;
    if ((flags & kSendError) != 0) {
        flags &= ~kSendError;
        // The failed entry is already in the history, so lastSent has to step over it to stay in
        // line. The entry still travels as a predecessor in the following messages.
        ++lastSent;
    }
    SendNext(peer);
}

void CTurnChannel::KeepClientAlive(IPeerTransport* peer)
{
    const STurnBook& turns = m_session.Turns();
    // With a lag limit of 3 the threshold is 3 / 2 + 1 = 2 turns executed since the last stamp.
    // The unsigned difference stays right when the counter wraps.
    if (static_cast<int32_t>(turns.executedTurns - turnStamp) >= turns.lagLimit / 2 + 1) {
        turnStamp = turns.executedTurns;
        const uint8_t keepAlive = TurnMarker::kKeepAlive;
        QueueEntry(&keepAlive, 1, m_session.LocalId());
    }
    if (static_cast<int32_t>(turns.executedTurns - turnStamp) < turns.lagLimit && m_session.IsWaitingForTurn())
        ResendLast(peer);
}

void CTurnChannel::ResendLast(IPeerTransport* peer)
{
    const STurnBook& turns = m_session.Turns();
    // There is nothing to repeat yet, so once a turn has been executed a keep-alive is queued
    // instead, and Send goes on to send it.
    if (lastSent == -1) {
        if (turns.executedTurns >= 1) {
            turnStamp = turns.executedTurns;
            const uint8_t keepAlive = TurnMarker::kKeepAlive;
            QueueEntry(&keepAlive, 1, m_session.LocalId());
        }
        return;
    }
    const uint32_t tick = m_session.Game().GameTick();
    // Limits repeats to one per turn length, however often Send is called while waiting.
    if (static_cast<int32_t>(tick - lastResendTick) < m_session.TurnLength())
        return;
    if (m_session.FindSlot(target) < 0)
        return;
    // Repeats the last three entries at most: lastSent 7 gives 5 to 7, lastSent 1 gives 0 and 1.
    ResendRange(target, std::max(lastSent - 2, 0), lastSent, peer);
    lastResendTick = tick;
}

void CTurnChannel::SendNext(IPeerTransport* peer)
{
    if (peer == nullptr || Pending() == 0)
        return;
    m_history.push_back(m_ring[m_read]);
    m_ring[m_read] = TRefPtr<CTurnEntry>();
    m_read = (m_read + 1) % kRingSlots;
    if (Pending() < kRingCapacity)
        flags &= ~kRingFull;

    // The newest entry and up to two before it, newest first. The numbers come from the history,
    // which holds every entry sent, in order.
    const auto newest = static_cast<uint32_t>(m_history.size() - 1);
    uint32_t count = std::min<uint32_t>(kEntriesPerTurnMessage, newest + 1);
    CTurnEntry* entries[kEntriesPerTurnMessage] = {};
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    // Each refusal by BuildTurn drops the oldest entry: for newest 7 it tries 7, 6, 5, then 7, 6,
    // then 7 alone.
    for (;; --count) {
        for (uint32_t i = 0; i < count; ++i)
            entries[i] = m_history[newest - i].Get();
        const STurnBook& turns = m_session.Turns();
        if (m_session.Wire().BuildTurn(messageType, newest, turns.executedTurns, entries, count, &bytes, &size))
            break;
        if (count == 1) {
            flags |= kSendError; // cannot be sent at all: counted as a failed send, so the numbering goes on
            return;
        }
    }
    const STurnBook& turns = m_session.Turns();
    // Set before SendTo, because a completion that arrives before SendTo returns would otherwise
    // be ignored.
    flags |= kInFlight;
    sendResult = PeerResult::kPending;
    // Sending anything restarts the count of turns after which a client queues a keep-alive.
    turnStamp = (flags & kHost) != 0 ? turns.issuedTurns : turns.executedTurns;
    const uint32_t result = peer->SendTo(target, bytes, size, kSendTimeoutMs, this, &sendHandle,
                                         SendFlag::kPriorityHigh | SendFlag::kNonSequential);
    if (result != PeerResult::kPending) {
        // Refused at once: counted as a send that failed, so that the next send numbers on.
        flags &= ~kInFlight;
        flags |= kSendError;
    }
}

void CTurnChannel::OnSendComplete(IPeerTransport* peer)
{
    if ((flags & kInFlight) == 0)
        return; // the send was cancelled by a reset
    flags &= ~kInFlight;
    if (sendResult != PeerResult::kOk) {
        flags |= kSendError;
        return;
    }
    ++lastSent;
    CNetworkLockScope lock(m_session.Lock());
    if (Pending() > 0)
        SendNext(peer);
}

// Sends the range in groups of up to three, newest first within a group. Groups are limited by the
// history's end, not by last: with 10 entries, 2 to 8 goes out as 2-4, 5-7 and 8-9. The return
// value reflects the last group's send, or false as soon as a group cannot be built.
bool CTurnChannel::ResendRange(uint32_t playerId, int32_t first, int32_t last, IPeerTransport* peer)
{
    const auto count = static_cast<int32_t>(m_history.size());
    first = std::max(first, 0);
    last = std::min(last, count - 1);
    if (peer == nullptr || last < first)
        return false;
    uint32_t result = PeerResult::kFailed;
    const STurnBook& turns = m_session.Turns();
    while (first <= last) {
        uint32_t n = static_cast<uint32_t>(std::min(3, count - first));
        CTurnEntry* entries[kEntriesPerTurnMessage] = {};
        const uint8_t* bytes = nullptr;
        uint32_t size = 0;
        for (; n > 0; --n) {
            for (uint32_t i = 0; i < n; ++i)
                entries[i] = m_history[static_cast<size_t>(first) + n - 1 - i].Get();
            if (m_session.Wire().BuildTurn(messageType, static_cast<uint32_t>(first) + n - 1, turns.executedTurns,
                                           entries, n, &bytes, &size))
                break;
        }
        if (n == 0)
            return false;
        uint64_t handle = 0;
        // Passes no completion object, so a repeat leaves kInFlight, sendResult and lastSent
        // untouched and can run beside a tracked send.
        result = peer->SendTo(playerId, bytes, size, kSendTimeoutMs, nullptr, &handle,
                              SendFlag::kPriorityHigh | SendFlag::kNonSequential | SendFlag::kNoComplete);
        first += static_cast<int32_t>(n);
    }
    return result == PeerResult::kPending;
}

void CTurnChannel::Reset(IPeerTransport* peer)
{
    lastSent = -1;
    for (TRefPtr<CTurnEntry>& slot : m_ring)
        slot = TRefPtr<CTurnEntry>();
    m_read = 0;
    m_write = 0;
    m_history.clear();
    if (peer != nullptr && sendHandle != 0 && (flags & kInFlight) != 0)
        peer->CancelAsyncOperation(sendHandle);
    sendHandle = 0;
    // Clearing kInFlight makes OnSendComplete ignore a late completion of the cancelled send. The
    // host and client bits stay, so the channel can be used again in the same role.
    flags &= ~(kInFlight | kSendError | kRingFull);
}

// Shares the given entries instead of copying them and counts all as sent; an empty list gives
// lastSent -1.
void CTurnChannel::SetHistory(const std::vector<TRefPtr<CTurnEntry>>& entries)
{
    m_history = entries;
    lastSent = static_cast<int32_t>(m_history.size()) - 1;
}

void CTurnChannel::AppendHistory(const std::vector<SEntryView>& entries)
{
    // Each new entry takes the history's current size as its number: after 5 entries, two views
    // become 5 and 6, and lastSent ends at 6.
    for (const SEntryView& view : entries)
        m_history.push_back(TRefPtr<CTurnEntry>::Adopt(
            new CTurnEntry(view.data, view.size, view.playerId, static_cast<int32_t>(m_history.size()))));
    lastSent = static_cast<int32_t>(m_history.size()) - 1;
}
