#pragma once
// The peer transport over ENet (UDP with reliable and unreliable channels). Each transport owns
// one ENet host socket and a thread that services it and calls the message handler.
//
// - Hosting: the session listens on the device address's port, or the default port (6073) when
//   none is given and it is free, else on any free port. It answers enumeration queries on that
//   socket and, when that is not the enumeration port, on a second socket bound to the
//   enumeration port (shared with other hosts of the machine), so that broadcast queries reach
//   every host of the local network.
// - Joining: the joiner connects to the host and says hello; the host challenges it with random
//   bytes, and the joiner answers with a keyed hash of them and the session instance under the
//   password, so the password never travels. The host assigns the newcomer an id (never used
//   before in the host's process run) and a join order, tells every player of it with a token,
//   and sends the newcomer the session's description and every player's address and token;
//   the newcomer connects to each of them (a full mesh) and is a player once all have accepted.
// - Leaving: the other players see the departure when the link closes (and the host tells
//   everyone). When the host leaves, every remaining player takes the same player as the new
//   host: the one that joined earliest.
// - The loss harness (loss_harness.h), when its settings are active, judges every incoming ENet
//   datagram (milliseconds of the transport's clock): dropped, delayed or reordered datagrams
//   test the protocols above ENet's own recovery.

#include "platform/cpu/clock.h"
#include "platform/net/loss_harness.h"
#include "platform/net/peer_transport.h"

#include <memory>
#include <string>

struct SEnetTransportOptions {
    uint32_t defaultPort = 6073;
    // Where broadcast enumeration queries go (and hosts answer them).
    uint32_t enumerationPort = 6073;
    std::string broadcastAddress = "255.255.255.255";
    uint32_t enumRetryMs = 1500;
    // How long a join may take before it counts as failed.
    uint32_t connectTimeoutMs = 10000;
    SLossSettings loss;
    IClock* clock = nullptr; // the system clock when null
};

std::unique_ptr<IPeerTransport> CreateEnetTransport(const SEnetTransportOptions& options = {});
