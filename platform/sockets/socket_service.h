#pragma once
// Stream sockets driven by notifications, for the online lobby and its test server. A socket
// never blocks: its owner selects the events it wants and is told when they happen, and every
// notification is delivered on the thread that runs the pump (the main loop's, for the game), in
// the order the events happened. The rules are those the lobby's protocol code was written for:
//   - kSocketConnect: the outcome of Connect (after the TLS handshake on a secure socket).
//   - kSocketWrite: posted when the socket can send and the owner selects the event, and again
//     once sending becomes possible after a send that could not take everything. A notification
//     already posted is still delivered when the owner narrows its selection right after.
//   - kSocketRead: data (or the end of the stream) can be read; posted again after a receive or
//     a new selection while data remains.
//   - kSocketClose: the peer closed the connection or it broke; posted once.
//   - kSocketAccept: a listening socket has a connection to accept.
// Host look-ups run on a worker thread and end in OnHostResolved on the pump's thread.
//
// Error numbers are the layer's own constants below (their values are those of the system the
// lobby protocol comes from); LastError tells what the last failed call of the pump's thread
// met, as a would-block or a hard error.

#include <cstdint>

// Event bits of Select and OnSocketEvent.
constexpr uint32_t kSocketRead = 0x01;
constexpr uint32_t kSocketWrite = 0x02;
constexpr uint32_t kSocketAccept = 0x08;
constexpr uint32_t kSocketConnect = 0x10;
constexpr uint32_t kSocketClose = 0x20;

// Errors.
constexpr int kSocketOk = 0;
constexpr int kSocketFailed = 10022;       // any other failure of the system call
constexpr int kSocketWouldBlock = 10035;   // nothing could be done now; try after the next event
constexpr int kSocketNotSocket = 10038;    // no such socket, or the wrong kind for the call
constexpr int kSocketAddressInUse = 10048; // listening: the port is taken
constexpr int kSocketNetworkUnreachable = 10051;
constexpr int kSocketConnectionAborted = 10053;
constexpr int kSocketConnectionReset = 10054;
constexpr int kSocketNotConnected = 10057;
constexpr int kSocketTimedOut = 10060;
constexpr int kSocketConnectionRefused = 10061;
constexpr int kSocketHostUnreachable = 10065;
constexpr int kSocketSecureChannelFailed = 10500; // TLS handshake failed or the peer's certificate was refused
constexpr int kSocketHostNotFound = 11001;
constexpr int kSocketTryAgain = 11002; // the name service did not answer

// Handles; 0 is none. A handle is never reused while its service lives, so a stale one only
// fails.
using SocketHandle = uint32_t;
using LookupHandle = uint32_t;

enum class ESocketSecurity {
    Plain,
    // TLS 1.2 or newer. A connecting socket checks the server's certificate against the trusted
    // certificates and the server name given to Connect; a listening socket's connections
    // present the service's identity.
    Tls,
};

// The owner of sockets and look-ups: told of their events on the pump's thread.
class ISocketEvents {
public:
    virtual ~ISocketEvents() = default;
    // error 0 and the host's first IPv4 address (first octet in the lowest byte), or an error
    // (kSocketHostNotFound, kSocketTryAgain) and 0.
    virtual void OnHostResolved(LookupHandle /*lookup*/, int /*error*/, uint32_t /*ipv4*/) {}
    // One event bit; error 0, or what broke the connection (kSocketConnect, kSocketClose).
    virtual void OnSocketEvent(SocketHandle /*socket*/, uint32_t /*event*/, int /*error*/) {}
};

// What a client of stream sockets calls; CSocketPump is the real one, tests fake it.
class ISocketService {
public:
    virtual ~ISocketService() = default;

    // Starts looking up a host name or dotted address; 0 when the look-up cannot start (an
    // empty name). The result comes through events->OnHostResolved, never from inside this call.
    virtual LookupHandle LookUpHost(const char* host, ISocketEvents* events) = 0;
    // The look-up's result is dropped; nothing is delivered for it afterwards.
    virtual void CancelLookUp(LookupHandle lookup) = 0;

    // A new unconnected stream socket whose events go to events; 0 when the system has none.
    virtual SocketHandle OpenStream(ISocketEvents* events, ESocketSecurity security) = 0;
    // Starts connecting to ipv4:port. serverName is the name the TLS certificate must carry
    // (a host name or a dotted address). The outcome, a refusal at once included, arrives as
    // kSocketConnect when the owner selected it; false (LastError) only for a socket that is
    // not a new unconnected one.
    virtual bool Connect(SocketHandle socket, uint32_t ipv4, uint16_t port, const char* serverName) = 0;
    // The events to be told of from now on (0: none).
    virtual void Select(SocketHandle socket, uint32_t events) = 0;
    // Bytes sent (possibly fewer than size), or -1 (LastError: kSocketWouldBlock or a hard error).
    virtual int Send(SocketHandle socket, const void* data, int size) = 0;
    // Bytes received, 0 when the peer closed the stream, or -1 (LastError).
    virtual int Receive(SocketHandle socket, void* data, int size) = 0;
    virtual int LastError() const = 0;
    // Closes the socket; events not yet delivered for it are dropped.
    virtual void Close(SocketHandle socket) = 0;
};
