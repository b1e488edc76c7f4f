#pragma once
// A turn channel sends a numbered stream of turn entries. Every peer's client channel sends its
// player's commands to the host (message type 11); the host's host channel sends the commands of
// all players, numbered again and with a turn-end marker every turn, to all players, the host
// included (type 12). Each message carries the newest entry and up to two before it, so a single
// lost message costs nothing; longer gaps are filled by resends of ranges of the channel's
// history, which keeps every entry ever sent (the history index is the entry number).
//
// Entries wait in a ring of 21 slots (full at 20 pending). One send is in flight at a time; its
// completion advances the last sent number and sends the next entry at once.

#include "core/containers/ref_object.h"
#include "net/session_messages.h"
#include "net/turn_entry.h"

#include <cstdint>
#include <vector>

class CTurnChannel final : public CNetObject {
public:
    static constexpr int kRingSlots = 21;
    static constexpr int kRingCapacity = kRingSlots - 1;
    static constexpr uint32_t kSendTimeoutMs = 1000;

    enum : uint32_t {
        kClient = 0x1,
        kHost = 0x2,
        kInFlight = 0x4,
        kSendError = 0x8,
        kRingFull = 0x10,
        kHold = 0x20,
    };

    CTurnChannel(CNetSession& session, bool host, uint32_t target);
    ~CTurnChannel() override;

    bool IsBusy() override { return (flags & kRingFull) != 0; }
    void OnSendComplete(IPeerTransport* peer) override;
    bool CompleteOnSendThread() override { return true; }

    // Writes a new entry into the ring: 1, or 0 (and the ring-full flag) when 20 are pending.
    int QueueEntry(const uint8_t* data, uint32_t size, uint32_t playerId);
    int Pending() const { return (m_write - m_read + kRingSlots) % kRingSlots; }
    // The per-turn-step send (the host channel's turn issue first).
    void Send(IPeerTransport* peer);
    // Sends history entries first..last to a player, three to a message; whether the last send
    // was started.
    bool ResendRange(uint32_t playerId, int32_t first, int32_t last, IPeerTransport* peer);
    // Forgets everything sent and queued and cancels the send in flight: numbering starts at 0.
    void Reset(IPeerTransport* peer);
    // The history becomes the entries (numbered in order); last sent = count - 1.
    void SetHistory(const std::vector<TRefPtr<CTurnEntry>>& entries);
    // Appends entries to the history; last sent = history count - 1.
    void AppendHistory(const std::vector<SEntryView>& entries);
    int32_t HistoryCount() const { return static_cast<int32_t>(m_history.size()); }
    const std::vector<TRefPtr<CTurnEntry>>& History() const { return m_history; }

    uint32_t flags = 0;
    uint32_t target = 0;      // the host's id (client channel), all players (host channel)
    uint32_t messageType = 0; // 11 client, 12 host
    uint32_t turnStamp = 0;   // turns issued (host) or executed (client) at the last send
    int32_t lastSent = -1;
    uint32_t lastResendTick = 0;
    uint32_t slotResendTick[8] = {};

private:
    void SendNext(IPeerTransport* peer);
    // Client channel: the keep-alive and the resend of its last entries while the game waits.
    void KeepClientAlive(IPeerTransport* peer);
    void ResendLast(IPeerTransport* peer);

    TRefPtr<CTurnEntry> m_ring[kRingSlots];
    int m_read = 0;
    int m_write = 0;
    std::vector<TRefPtr<CTurnEntry>> m_history;
};
