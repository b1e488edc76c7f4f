#pragma once
// A turn receiver takes a turn stream in. The host's collector takes every peer's client channel
// (one numbering per slot) and hands the entries to the host channel in arrival order; every
// peer's executor takes the host channel's stream and executes it turn by turn: the entries of a
// turn are held until the turn's end marker, then handed to the game, and the game may step one
// turn length.
//
// Per slot the receiver keeps the number of the last accepted entry. A message whose newest
// number lies at most three beyond it is taken in (the entries not yet accepted, oldest first);
// one further ahead is a gap: its entries wait in the slot's out-of-order list and the missing
// numbers are asked for again; an older one changes nothing. The ring holds at most 1024 entries:
// entries that find it full are not accepted, and come again with the sender's next messages.

#include "core/containers/hash_map.h"
#include "core/containers/ref_object.h"
#include "net/session_messages.h"
#include "net/turn_entry.h"

#include <cstdint>
#include <vector>

class CTurnReceiver final : public CNetObject {
public:
    static constexpr int kWindow = 3;
    static constexpr int kRingSlots = 1025;
    static constexpr int kRingCapacity = kRingSlots - 1;

    enum : uint32_t {
        kExecutor = 0x1,
        kCollector = 0x2,
    };

    CTurnReceiver(CNetSession& session, bool collector);
    ~CTurnReceiver() override;

    bool IsBusy() override { return false; }
    void OnSendComplete(IPeerTransport*) override {}

    void OnTurnMessage(uint32_t senderId, int slot, const STurnMessage& message, IPeerTransport* peer);
    // The per-tick step: the collector forwards to the host channel, the executor executes.
    void Update(IPeerTransport* peer);
    // Turn-end markers (255) waiting in the ring.
    int CountCompleteTurns() const;
    int Pending() const { return (m_write - m_read + kRingSlots) % kRingSlots; }

    // The number of the last executed entry, -1 when none.
    int32_t LastExecutedNumber() const;
    const std::vector<TRefPtr<CTurnEntry>>& Executed() const { return m_executed; }
    // The slot's last accepted number becomes the last executed number; the ring is emptied.
    void RestartFrom(int slot);
    int32_t LastAccepted(int slot) const { return slot >= 0 && slot < 8 ? m_lastAccepted[slot] : -1; }

    uint32_t flags = 0;

private:
    // Writes an accepted entry into the ring (the collector's pause requests go to the vote and
    // keep-alives are dropped); false when the ring is full.
    bool Accept(int slot, const TRefPtr<CTurnEntry>& entry);
    void Drain(int slot);
    void Collect(IPeerTransport* peer);
    void Execute();

    int32_t m_lastAccepted[8];
    TRefPtr<CTurnEntry> m_ring[kRingSlots];
    int m_read = 0;
    int m_write = 0;
    std::vector<TRefPtr<CTurnEntry>> m_pending;
    std::vector<TRefPtr<CTurnEntry>> m_executed;
    std::vector<TRefPtr<CTurnEntry>> m_outOfOrder[8];
    CHashMap<int32_t, int32_t> m_outOfOrderNumbers[8];
};
