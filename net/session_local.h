#pragma once
// The session's private records: the sink through which a transport's messages reach the
// session, the holder that owns a transport with its sink, and a received message.

#include "net/net_session.h"

// The transport's messages reach the session through a sink that names the transport, so that a
// late message of a transport the session has already left is recognised and dropped.
struct CNetSession::SPeerSink final : IPeerMessageHandler {
    CNetSession* session = nullptr;
    IPeerTransport* peer = nullptr;
    uint32_t OnPeerMessage(uint32_t number, void* message) override
    {
        return session->OnPeerMessage(peer, number, message);
    }
};

// The transport is destroyed before its sink: destroying it ends its thread.
struct CNetSession::SPeerHolder {
    std::unique_ptr<SPeerSink> sink;
    std::unique_ptr<IPeerTransport> transport;
    ~SPeerHolder() { transport.reset(); }
};

// A received message: the bytes stay in the transport's buffer until the record is dropped.
struct CNetSession::SReceived {
    IPeerTransport* peer = nullptr;
    SReceiveMsg message;
    SReceived(IPeerTransport* from, const SReceiveMsg& received) : peer(from), message(received) {}
    ~SReceived()
    {
        if (peer != nullptr)
            peer->ReturnBuffer(message.bufferHandle);
    }
    SReceived(const SReceived&) = delete;
    SReceived& operator=(const SReceived&) = delete;
};
