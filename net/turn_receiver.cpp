#include "net/turn_receiver.h"

#include "net/net_game_link.h"
#include "net/net_session.h"
#include "net/turn_channel.h"

CTurnReceiver::CTurnReceiver(CNetSession& session, bool collector) : CNetObject(session)
{
    flags = collector ? kCollector : kExecutor;
    for (int32_t& last : m_lastAccepted)
        last = -1;
}

CTurnReceiver::~CTurnReceiver() = default;

bool CTurnReceiver::Accept(int slot, const TRefPtr<CTurnEntry>& entry)
{
    if ((flags & kCollector) != 0) {
        if (entry->IsMarker(TurnMarker::kKeepAlive))
            return true;
        if (entry->IsMarker(TurnMarker::kPausedTurnEnd)) {
            m_session.Turns().PauseVote(slot, m_session.FindSlot(m_session.LocalId()));
            return true;
        }
    }
    if (Pending() >= kRingCapacity)
        return false;
    m_ring[m_write] = entry;
    m_write = (m_write + 1) % kRingSlots;
    return true;
}

void CTurnReceiver::OnTurnMessage(uint32_t senderId, int slot, const STurnMessage& message, IPeerTransport* peer)
{
    if (slot < 0 || slot >= 8)
        return;
    const bool collector = (flags & kCollector) != 0;
    // The executor takes only the host's stream.
    if (!collector && senderId != m_session.HostId())
        return;
    const int64_t m = m_lastAccepted[slot];
    const auto o = static_cast<int64_t>(message.newest);
    const auto e = static_cast<int64_t>(message.entries.size());
    STurnBook& turns = m_session.Turns();
    // The issuer of a client channel's entries is its sender, whatever the message says.
    const uint32_t issuerOverride = collector ? senderId : 0;
    auto makeEntry = [&](int64_t k) {
        const SEntryView& view = message.entries[static_cast<size_t>(k)];
        return TRefPtr<CTurnEntry>::Adopt(new CTurnEntry(
            view.data, view.size, collector ? issuerOverride : view.playerId, static_cast<int32_t>(o - k)));
    };

    const bool inWindow = o > m && o <= m + kWindow;
    if (inWindow && e >= o - m) {
        // Case A: the entries m + 1 .. o, oldest first; a full ring takes what fits and the
        // rest comes again.
        for (int64_t k = o - m - 1; k >= 0; --k) {
            if (!Accept(slot, makeEntry(k)))
                break;
            m_lastAccepted[slot] = static_cast<int32_t>(o - k);
        }
        if (collector)
            turns.Heard(slot);
    } else if (m != -1 && o > m + 1) {
        // Case B, a gap (also a message in the window that does not carry every entry up to m):
        // its entries wait, and the three numbers after the last accepted one are asked for.
        CHashMap<int32_t, int32_t>& numbers = m_outOfOrderNumbers[slot];
        std::vector<TRefPtr<CTurnEntry>>& waiting = m_outOfOrder[slot];
        for (int64_t k = 0; k < e; ++k) {
            const auto number = static_cast<int32_t>(o - k);
            if (number <= m || numbers.Find(number) != nullptr)
                continue;
            numbers[number] = 1;
            waiting.push_back(makeEntry(k));
        }
        if (collector)
            turns.Confirm(slot, static_cast<int32_t>(message.executed));
        uint8_t request[12];
        WriteU32(request, SessionMsg::kTurnResendRequest);
        WriteU32(request + 4, static_cast<uint32_t>(m + 1));
        WriteU32(request + 8, static_cast<uint32_t>(m + kWindow));
        if (peer != nullptr) {
            uint64_t handle = 0;
            peer->SendTo(senderId, request, sizeof(request), 0, nullptr, &handle,
                         SendFlag::kPriorityHigh | SendFlag::kNonSequential | SendFlag::kNoComplete);
        }
        return;
    }
    // Case C (old, repeated, or a first message beyond the window) reads nothing.
    if (collector)
        turns.Confirm(slot, static_cast<int32_t>(message.executed));
    Drain(slot);
}

void CTurnReceiver::Drain(int slot)
{
    std::vector<TRefPtr<CTurnEntry>>& waiting = m_outOfOrder[slot];
    CHashMap<int32_t, int32_t>& numbers = m_outOfOrderNumbers[slot];
    while (!waiting.empty()) {
        const TRefPtr<CTurnEntry>& last = waiting.back();
        const int32_t next = m_lastAccepted[slot] + 1;
        if (last->number > next)
            break;
        if (last->number == next) {
            if (!Accept(slot, last))
                break;
            m_lastAccepted[slot] = next;
        }
        numbers.RemoveKey(last->number);
        waiting.pop_back();
    }
    if (waiting.empty())
        numbers.RemoveAll();
}

void CTurnReceiver::Update(IPeerTransport* peer)
{
    if ((flags & kCollector) != 0)
        Collect(peer);
    else
        Execute();
}

void CTurnReceiver::Collect(IPeerTransport* /*peer*/)
{
    CTurnChannel* host = m_session.HostChannel();
    if (host == nullptr)
        return;
    // Entries the host channel has no room for wait here for the next step. The last slot of its
    // ring is kept for the host's turn end: commands that come faster than the channel sends
    // must not crowd the turn ends out, or no turn would ever end.
    while (Pending() > 0 && host->Pending() < CTurnChannel::kRingCapacity - 1) {
        const TRefPtr<CTurnEntry>& entry = m_ring[m_read];
        if (host->QueueEntry(entry->data.data(), static_cast<uint32_t>(entry->data.size()), entry->playerId) == 0)
            break;
        m_ring[m_read] = TRefPtr<CTurnEntry>();
        m_read = (m_read + 1) % kRingSlots;
    }
}

void CTurnReceiver::Execute()
{
    STurnBook& turns = m_session.Turns();
    INetGameLink& game = m_session.Game();
    while (Pending() > 0) {
        const uint32_t tick = game.GameTick();
        if (static_cast<int32_t>(tick - m_session.AllowedTick()) < 0)
            return;
        TRefPtr<CTurnEntry> entry = m_ring[m_read];
        m_ring[m_read] = TRefPtr<CTurnEntry>();
        m_read = (m_read + 1) % kRingSlots;
        if (!entry->IsTurnEnd()) {
            m_pending.push_back(entry);
        } else {
            for (const TRefPtr<CTurnEntry>& command : m_pending)
                game.ApplyNetCommand(command->data.data(), static_cast<uint32_t>(command->data.size()),
                                     m_session.GamePlayerOf(command->playerId));
            m_pending.clear();
            ++turns.executedTurns;
            turns.lastTurnTick = tick;
            turns.paused = entry->IsMarker(TurnMarker::kPausedTurnEnd) ? 1 : 0;
        }
        m_executed.push_back(entry);
    }
}

int CTurnReceiver::CountCompleteTurns() const
{
    int count = 0;
    for (int i = m_read; i != m_write; i = (i + 1) % kRingSlots)
        if (m_ring[i]->IsMarker(TurnMarker::kTurnEnd))
            ++count;
    return count;
}

int32_t CTurnReceiver::LastExecutedNumber() const { return m_executed.empty() ? -1 : m_executed.back()->number; }

void CTurnReceiver::RestartFrom(int slot)
{
    if (slot >= 0 && slot < 8)
        m_lastAccepted[slot] = LastExecutedNumber();
    for (TRefPtr<CTurnEntry>& entry : m_ring)
        entry = TRefPtr<CTurnEntry>();
    m_read = 0;
    m_write = 0;
}
