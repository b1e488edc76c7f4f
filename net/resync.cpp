// Resynchronisation after a host migration. The new host has no collector or host channel yet,
// and the peers may have executed different amounts of the old host's stream. Every peer tells
// the new host the number of the last entry it executed; the new host fetches what it lacks from
// the most advanced peer, then resends to every peer what that peer lacks, and the turn exchange
// goes on without a gap.

#include "net/net_game_link.h"
#include "net/net_session.h"
#include "net/turn_channel.h"
#include "net/turn_receiver.h"

int32_t CNetSession::OwnLastExecuted() const
{
    return m_executor.Get() != nullptr ? m_executor->LastExecutedNumber() : -1;
}

void CNetSession::OnHostMigrated(bool isNewHost)
{
    // The clock correction stays off until the next tick without a wait.
    m_correctionStopped = 1;
    m_correction = 0;
    m_calmCounter = 0;
    const bool running = (m_status & SessionStatus::kGameRunning) != 0;
    const int ownSlot = FindSlot(m_localId);
    if (isNewHost) {
        m_status |= SessionStatus::kResync | SessionStatus::kHosting;
        m_status &= ~SessionStatus::kJoined;
        m_migrating = running;
        m_historyFrom = 0;
        m_hostChannel = TRefPtr<CTurnChannel>::Adopt(new CTurnChannel(*this, true, kAllPlayers));
        m_collector = TRefPtr<CTurnReceiver>::Adopt(new CTurnReceiver(*this, true));
        if (running) {
            if (m_turns.Spread() != 0)
                m_hostChannel->flags |= CTurnChannel::kHold;
            if (ownSlot >= 0) {
                m_resyncTable[ownSlot] = OwnLastExecuted();
                m_resyncReported |= 1u << ownSlot;
            }
            // Reports that came while this peer did not know yet that it hosts now.
            for (int slot = 0; slot < kSlots; ++slot)
                if ((m_earlyReportMask & (1u << slot)) != 0)
                    m_resyncTable[slot] = m_earlyReports[slot];
            m_resyncReported |= m_earlyReportMask;
        }
    }
    m_earlyReportMask = 0;
    if (!running)
        return;
    if (m_clientChannel.Get() != nullptr)
        m_clientChannel->target = m_hostId;
    if (m_executor.Get() != nullptr)
        m_executor->RestartFrom(FindSlot(m_hostId));
    if (isNewHost) {
        int present = 0;
        for (const SSessionPlayer& player : m_players)
            present += (player.flags & SessionPlayerFlag::kPresent) != 0 ? 1 : 0;
        if (present == 1 && m_executor.Get() != nullptr) {
            m_hostChannel->SetHistory(m_executor->Executed());
            ResyncPlayers();
        }
        return;
    }
    uint8_t query[8];
    WriteU32(query, SessionMsg::kResyncQuery);
    WriteU32(query + 4, static_cast<uint32_t>(OwnLastExecuted()));
    SendMessage(m_hostId, query, sizeof(query), SendFlag::kGuaranteed | SendFlag::kPriorityHigh);
    if (m_clientChannel.Get() != nullptr)
        m_clientChannel->Reset(m_peer);
}

void CNetSession::OnResyncQueryAtHost(int slot, const uint8_t* message, uint32_t size)
{
    // Queries count only while this peer resynchronises as the new host: at any other time one
    // would stop the turns for good.
    if (!m_migrating || (m_status & SessionStatus::kGameRunning) == 0 || size < 8 || slot < 0 || slot >= kSlots ||
        m_hostChannel.Get() == nullptr)
        return;
    m_status |= SessionStatus::kResync;
    m_resyncTable[slot] = static_cast<int32_t>(ReadU32(message + 4));
    m_resyncReported |= 1u << slot;
    CheckResyncComplete();
}

void CNetSession::CheckResyncComplete()
{
    // Not while the history of the most advanced peer is awaited.
    if (!m_migrating || m_historyFrom != 0 || m_hostChannel.Get() == nullptr)
        return;
    const int own = FindSlot(m_localId);
    if (own < 0)
        return;
    m_resyncTable[own] = OwnLastExecuted();
    m_resyncReported |= 1u << own;
    int best = own;
    for (int i = 0; i < kSlots; ++i) {
        if ((m_players[i].flags & SessionPlayerFlag::kPresent) == 0)
            continue;
        if ((m_resyncReported & (1u << i)) == 0)
            return; // not every peer has reported yet
        if (m_resyncTable[best] < m_resyncTable[i])
            best = i;
    }
    if (m_resyncTable[own] != -1 && m_executor.Get() != nullptr)
        m_hostChannel->SetHistory(m_executor->Executed());
    if (best == own) {
        ResyncPlayers();
        return;
    }
    uint8_t query[8];
    WriteU32(query, SessionMsg::kResyncQuery);
    WriteU32(query + 4, static_cast<uint32_t>(m_resyncTable[own]));
    m_historyFrom = m_players[best].id;
    SendMessage(m_historyFrom, query, sizeof(query), SendFlag::kGuaranteed | SendFlag::kPriorityHigh);
}

void CNetSession::OnResyncQueryAtPeer(int slot, const uint8_t* message, uint32_t size)
{
    if (size < 8 || slot < 0 || slot >= kSlots)
        return;
    const auto number = static_cast<int32_t>(ReadU32(message + 4));
    if (m_players[slot].id != m_hostId) {
        // Peers learn of the host's departure one by one: a peer that learnt sooner sends its
        // report to the player that will host, which may not know yet. The report waits until
        // this peer knows (any other peer's migration notice drops it).
        if ((m_status & SessionStatus::kGameRunning) != 0) {
            m_earlyReports[slot] = number;
            m_earlyReportMask |= 1u << slot;
        }
        return;
    }
    if (m_executor.Get() != nullptr)
        SendHistorySince(number);
}

void CNetSession::SendHistorySince(int32_t number)
{
    // The executed entries after the number, oldest first, in as many messages as they need (a
    // message holds at most 255 entries and 65,535 payload bytes). Every message but the last
    // has bit 16 of its first word set: the new host appends them in order and resynchronises
    // after the last one.
    const std::vector<TRefPtr<CTurnEntry>>& executed = m_executor->Executed();
    std::vector<CTurnEntry*> after;
    for (const TRefPtr<CTurnEntry>& entry : executed)
        if (entry->number > number)
            after.push_back(entry.Get());
    size_t at = 0;
    do {
        const auto left = static_cast<uint32_t>(after.size() - at);
        uint32_t count = left == 0 ? 0 : CTurnWire::HistoryChunk(after.data() + at, left);
        const uint8_t* bytes = nullptr;
        uint32_t size = 0;
        while (!m_wire.BuildHistory(after.data() + at, count, &bytes, &size)) {
            if (count <= 1)
                return; // an entry that cannot travel; nothing sensible to send
            --count;
        }
        at += count;
        if (at < after.size())
            WriteU32(const_cast<uint8_t*>(bytes), SessionMsg::kResyncHistory | kHistoryContinues);
        SendMessage(m_hostId, bytes, size, SendFlag::kGuaranteed | SendFlag::kPriorityHigh);
    } while (at < after.size());
}

void CNetSession::OnResyncHistory(int slot, const uint8_t* message, uint32_t size)
{
    if (m_hostChannel.Get() == nullptr || !m_migrating || m_historyFrom == 0 || slot < 0 ||
        m_players[slot].id != m_historyFrom)
        return;
    std::vector<SEntryView> entries;
    if (!m_wire.ReadHistory(message, size, &entries))
        return;
    m_hostChannel->AppendHistory(entries);
    const int own = FindSlot(m_localId);
    if (own >= 0)
        m_resyncTable[own] += static_cast<int32_t>(entries.size());
    if ((ReadU32(message) & kHistoryContinues) == 0) {
        m_historyFrom = 0;
        ResyncPlayers();
    }
}

void CNetSession::ResyncPlayers()
{
    m_status &= ~SessionStatus::kResync;
    m_migrating = false;
    m_historyFrom = 0;
    m_turns.Resynchronise(m_game.GameTick());
    if (m_clientChannel.Get() != nullptr)
        m_clientChannel->Reset(m_peer);
    if ((m_status & SessionStatus::kHosting) == 0 || m_hostChannel.Get() == nullptr)
        return;
    const int own = FindSlot(m_localId);
    const int32_t ownRow = own >= 0 ? m_resyncTable[own] : -1;
    for (int slot = 0; slot < kSlots; ++slot) {
        const SSessionPlayer& player = m_players[slot];
        if ((player.flags & SessionPlayerFlag::kPresent) == 0)
            continue;
        m_turns.slots[slot].active = 1;
        m_turns.slots[slot].lastHeard = 0;
        m_turns.Rechoose(slot);
        if (m_resyncTable[slot] != ownRow)
            m_hostChannel->ResendRange(player.id, m_resyncTable[slot], ownRow, m_peer);
    }
    std::fill(std::begin(m_resyncTable), std::end(m_resyncTable), 0);
    m_resyncReported = 0;
    m_earlyReportMask = 0;
}
