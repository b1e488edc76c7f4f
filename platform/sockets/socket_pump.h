#pragma once
// CSocketPump: the socket service over non-blocking POSIX sockets (socket_service.h). Pump()
// polls every socket once, turns what it finds into notifications, queues them behind those
// already posted by the calls (a selection of kSocketWrite, a connect that failed at once) and
// delivers the queue in order. Notifications posted while the queue is delivered wait for the
// next Pump, so one pump does a bounded amount of work. The game's main loop pumps once a frame
// without waiting; a server thread pumps with a timeout and sleeps in poll() until something
// happens (or Wake is called from another thread).
//
// TLS (OpenSSL): a connecting socket trusts the system's certificate authorities and the
// certificates of the file given to SetTrustedCertificates, and checks the server name it was
// given; a listening socket's connections present the identity given to Listen. The handshake
// runs inside the pump; its end is the socket's kSocketConnect.
//
// Host look-ups run one after another on a worker thread of the pump (getaddrinfo, IPv4);
// destroying the pump waits for a look-up in progress to end.
//
// Every call except Wake belongs to the thread that pumps.

#include "platform/sockets/socket_service.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A server's TLS identity: its certificate and private key in PEM form.
struct STlsIdentity {
    std::string certificatePem;
    std::string privateKeyPem;
};

// A new self-signed identity (an EC P-256 key) for the given DNS names and dotted IPv4
// addresses, valid for ten years from now. False when OpenSSL refused.
bool CreateSelfSignedIdentity(const std::vector<std::string>& names, STlsIdentity* out);

class CSocketPump final : public ISocketService {
public:
    CSocketPump();
    ~CSocketPump() override;
    CSocketPump(const CSocketPump&) = delete;
    CSocketPump& operator=(const CSocketPump&) = delete;

    // A PEM file of certificates that secure connections trust besides the system's (empty:
    // the system's alone). Read at each connect, so a file written later counts.
    void SetTrustedCertificates(const std::string& pemFile) { m_trustedFile = pemFile; }

    // ISocketService.
    LookupHandle LookUpHost(const char* host, ISocketEvents* events) override;
    void CancelLookUp(LookupHandle lookup) override;
    SocketHandle OpenStream(ISocketEvents* events, ESocketSecurity security) override;
    bool Connect(SocketHandle socket, uint32_t ipv4, uint16_t port, const char* serverName) override;
    void Select(SocketHandle socket, uint32_t events) override;
    int Send(SocketHandle socket, const void* data, int size) override;
    int Receive(SocketHandle socket, void* data, int size) override;
    int LastError() const override { return m_lastError; }
    void Close(SocketHandle socket) override;

    // A socket listening on ipv4:port (0: any port; see LocalPort) with kSocketAccept selected;
    // with an identity its connections speak TLS. 0 (LastError) when it cannot listen.
    SocketHandle Listen(uint32_t ipv4, uint16_t port, ISocketEvents* events, const STlsIdentity* identity);
    // The next waiting connection of a listening socket, with no events selected; its
    // kSocketConnect follows once a TLS handshake is done (at once for a plain one). 0 when none
    // waits.
    SocketHandle Accept(SocketHandle listening, ISocketEvents* events);
    // The port a socket is bound to (0 when unknown) and the IPv4 address of its peer (first
    // octet in the lowest byte; 0 when unknown).
    uint16_t LocalPort(SocketHandle socket) const;
    uint32_t PeerAddress(SocketHandle socket) const;

    // Polls (waiting up to timeoutMs for something to happen, 0: not at all) and delivers the
    // notifications. Returns how many were delivered.
    int Pump(int timeoutMs = 0);
    // Ends a Pump that waits in another thread.
    void Wake();

    // Sockets open (for tests).
    int SocketCount() const { return static_cast<int>(m_sockets.size()); }

private:
    struct SSocket;
    struct SPosted {
        bool lookup = false;
        uint32_t handle = 0;
        uint32_t event = 0;
        int error = 0;
        uint32_t ipv4 = 0;
    };
    class CLookupWorker;

    SSocket* Find(SocketHandle socket) const;
    void Post(const SPosted& posted);
    void PostSocket(SocketHandle socket, uint32_t event, int error);
    // What poll() finds for one socket.
    void OnPolled(SocketHandle handle, SSocket& s, short revents);
    void StepHandshake(SocketHandle handle, SSocket& s);
    void FinishConnect(SocketHandle handle, SSocket& s, int error);
    void Deliver(const SPosted& posted);
    int Fail(int error);

    std::map<SocketHandle, std::unique_ptr<SSocket>> m_sockets;
    std::map<LookupHandle, ISocketEvents*> m_lookups;
    std::deque<SPosted> m_posted;
    std::unique_ptr<CLookupWorker> m_worker;
    std::string m_trustedFile;
    uint32_t m_nextHandle = 1;
    int m_lastError = 0;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
};
