#pragma once
// An in-process network of peer transports for the tests: the peers of a session live in one
// process and nothing happens until the test pumps the network, which then calls the peers'
// handlers on the test's thread, in a fixed order. It has what the session relies on: hosting,
// enumeration (answers from every host of the application, or from the one at an address),
// joining with a password check, every player connected to every other one, sends to one player
// or to all (the sender included) with their completions, players created and destroyed, and the
// host role moving, when the host leaves, to the player that joined earliest. Unguaranteed
// messages between two peers go through a loss harness (platform/net/loss_harness.h) that may
// drop, delay or reorder them; guaranteed ones arrive, in order.
//
// Time is counted in pump steps of one millisecond each. Operations may be called from any
// thread (a session's send thread sends too); handlers are only called by Pump.

#include "platform/net/loss_harness.h"
#include "platform/net/peer_transport.h"

#include <cstdint>
#include <memory>

class CMemoryNetwork {
public:
    static constexpr uint32_t kEnumRetryMs = 20;
    static constexpr uint32_t kRoundTripMs = 2;

    explicit CMemoryNetwork(const SLossSettings& loss = {});
    ~CMemoryNetwork();
    CMemoryNetwork(const CMemoryNetwork&) = delete;
    CMemoryNetwork& operator=(const CMemoryNetwork&) = delete;

    // A new peer, reachable at the address {"mem", port}; ports count from 1 in making order.
    std::unique_ptr<IPeerTransport> CreatePeer();

    // One step: time moves on by one millisecond and every event due is delivered. The number of
    // handler calls made.
    size_t Pump();
    uint64_t Now() const;
    void SetLoss(const SLossSettings& loss);
    uint64_t Dropped() const;
    uint64_t Delayed() const;
    uint64_t Reordered() const;
    // Messages handed to the network so far, and their bytes.
    uint64_t MessagesSent() const;
    uint64_t BytesSent() const;

    struct SImpl;

private:
    std::shared_ptr<SImpl> m_impl;
};
