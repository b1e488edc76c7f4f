/*
 * Runs non-blocking TCP streams, plain or TLS, on poll and reports to ISocketEvents handlers. Pump
 * polls the sockets, lets OnPolled advance their states, queues what happened through PostSocket
 * and then delivers the queue, so handlers are called from inside Pump and not from Connect, Send
 * or Select. Host names are resolved on a worker thread, which shares mutex-guarded queues with
 * the pump and wakes it by a byte in a pipe. Sockets, look-ups and the event queue have no lock of
 * their own.
 */
#include "platform/sockets/socket_pump.h"

#include "platform/sockets/tls_context.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// A plain client goes Created, Connecting, Open; TLS puts Handshaking before Open. Accepted
// sockets skip Connecting. No step leads out of Failed: such a socket is no longer polled and
// waits for Close.
enum class EState { Created, Connecting, Handshaking, Open, Listening, Failed };

// Zero maps to kSocketOk, so a pending-error value can be passed straight in; an orderly close is
// reported that way. EWOULDBLOCK has no case because on Linux it is the same number as EAGAIN.
int MapErrno(int error)
{
    switch (error) {
    case 0:
        return kSocketOk;
    case EAGAIN:
    case EINPROGRESS:
        return kSocketWouldBlock;
    case ECONNREFUSED:
        return kSocketConnectionRefused;
    case ETIMEDOUT:
        return kSocketTimedOut;
    case ECONNRESET:
    case EPIPE:
        return kSocketConnectionReset;
    case ECONNABORTED:
        return kSocketConnectionAborted;
    case ENETUNREACH:
        return kSocketNetworkUnreachable;
    case EHOSTUNREACH:
        return kSocketHostUnreachable;
    case EADDRINUSE:
        return kSocketAddressInUse;
    case ENOTCONN:
        return kSocketNotConnected;
    default:
        return kSocketFailed;
    }
}

// The lowest byte of ipv4 is the first octet: 0x0100007F gives the bytes 127, 0, 0, 1. Copying
// bytes keeps this independent of the machine's byte order; AddressValue is the inverse.
sockaddr_in MakeAddress(uint32_t ipv4, uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    const uint8_t bytes[4] = {uint8_t(ipv4), uint8_t(ipv4 >> 8), uint8_t(ipv4 >> 16), uint8_t(ipv4 >> 24)};
    std::memcpy(&address.sin_addr.s_addr, bytes, 4);
    return address;
}

uint32_t AddressValue(const in_addr& address)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &address.s_addr, 4);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Reading SO_ERROR also clears it, so a second call normally gives 0. If the query itself fails,
// its own errno stands in.
int PendingSocketError(int fd)
{
    int error = 0;
    socklen_t length = sizeof(error);
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    return error;
}

} // namespace

struct CSocketPump::SSocket {
    int fd = -1;
    // Not owned: the destructor leaves it alone, so the handler must live until the socket is
    // closed.
    ISocketEvents* events = nullptr;
    EState state = EState::Created;
    // The events the owner selected; the others are not queued.
    uint32_t mask = 0;
    bool secure = false;
    std::string serverName;
    SSL* ssl = nullptr;
    SSL_CTX* serverContext = nullptr; // a secure listening socket's identity
    // Left by the last handshake step; Pump polls for writing instead of reading when it is set.
    bool handshakeWantsWrite = false;
    // Cleared when a read event is posted and set again by Receive or Select. Without it, poll
    // would report the same unread bytes on each pump.
    bool readArmed = true;
    bool readWaitsForWrite = false; // TLS: a read needs the socket to be writable first
    bool writeBlocked = false;      // a send could not take everything; kSocketWrite follows
    bool endOfStream = false;       // a receive met the end: no more read events
    // The hang-up was noticed, even if the owner had not selected kSocketClose; Select can then
    // report it later. closeReported limits the report to one.
    bool closeSeen = false;
    bool closeReported = false;
    bool broken = false; // the TLS session failed: sends and receives fail
    uint32_t posted = 0; // event bits waiting in the queue

    // The session works on fd and is freed before the descriptor is closed.
    ~SSocket()
    {
        if (ssl != nullptr)
            SSL_free(ssl);
        if (serverContext != nullptr)
            SSL_CTX_free(serverContext);
        if (fd >= 0)
            ::close(fd);
    }
};

// The look-up thread: requests in, results out, the pump woken through its pipe.
class CSocketPump::CLookupWorker {
public:
    struct SResult {
        LookupHandle handle;
        int error;
        uint32_t ipv4;
    };

    explicit CLookupWorker(int wakeFd) : m_wakeFd(wakeFd), m_thread([this] { Run(); }) {}
    // The join waits for a look-up in progress to return, which can take as long as the resolver
    // does; requests still in the queue are dropped.
    ~CLookupWorker()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Set under the mutex: otherwise the change could fall between the worker's test and
            // its sleep, and the wake-up would be lost.
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void Request(LookupHandle handle, std::string host)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back({handle, std::move(host)});
        }
        m_wake.notify_all();
    }

    std::vector<SResult> TakeResults()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<SResult> results(m_results.begin(), m_results.end());
        m_results.clear();
        return results;
    }

private:
    struct SRequest {
        LookupHandle handle;
        std::string host;
    };

    void Run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_requests.empty(); });
            if (m_stop)
                return;
            SRequest request = std::move(m_requests.front());
            m_requests.pop_front();
            // Resolving blocks, so it runs unlocked; Request and TakeResults do not have to wait
            // for it.
            lock.unlock();
            SResult result = Resolve(request);
            lock.lock();
            // The result is stored before the byte is written, so a pump woken by the byte finds
            // it. The pipe does not block: if it is full, the write fails, but the bytes already
            // in it wake the pump just as well.
            m_results.push_back(result);
            const char byte = 1;
            [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &byte, 1);
        }
    }

    static SResult Resolve(const SRequest& request)
    {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int status = getaddrinfo(request.host.c_str(), nullptr, &hints, &found);
        // Host not found is the answer unless one of the branches below replaces it. Only the
        // first address of the list is used.
        SResult result{request.handle, kSocketHostNotFound, 0};
        if (status == 0 && found != nullptr && found->ai_addr != nullptr && found->ai_family == AF_INET) {
            result.error = kSocketOk;
            result.ipv4 = AddressValue(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr);
        } else if (status == EAI_AGAIN) {
            result.error = kSocketTryAgain;
        }
        if (found != nullptr)
            freeaddrinfo(found);
        return result;
    }

    int m_wakeFd;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<SRequest> m_requests;
    std::deque<SResult> m_results;
    bool m_stop = false;
    std::thread m_thread; // last: it starts once the rest is built
};

CSocketPump::CSocketPump()
{
    int fds[2];
    // Both ends are non-blocking: Pump reads until the pipe is empty, and a writer must not hang
    // on a full one.
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        m_wakeRead = fds[0];
        m_wakeWrite = fds[1];
    }
    m_worker = std::make_unique<CLookupWorker>(m_wakeWrite);
}

CSocketPump::~CSocketPump()
{
    // The worker goes first because it writes to m_wakeWrite; closing that descriptor under it
    // could send its byte to whatever reuses the number.
    m_worker.reset();
    m_sockets.clear();
    if (m_wakeRead >= 0)
        ::close(m_wakeRead);
    if (m_wakeWrite >= 0)
        ::close(m_wakeWrite);
}

CSocketPump::SSocket* CSocketPump::Find(SocketHandle socket) const
{
    const auto it = m_sockets.find(socket);
    return it == m_sockets.end() ? nullptr : it->second.get();
}

int CSocketPump::Fail(int error)
{
    m_lastError = error;
    return -1;
}

void CSocketPump::Post(const SPosted& posted) { m_posted.push_back(posted); }

// Callers check the owner's mask beforehand. Connect and close events are not merged here, since
// their callers post them once per socket.
void CSocketPump::PostSocket(SocketHandle socket, uint32_t event, int error)
{
    SSocket* s = Find(socket);
    if (s == nullptr)
        return;
    // One waiting notification of a kind is enough (reads and writes are retried by the owner
    // until they would block).
    if ((event == kSocketRead || event == kSocketWrite || event == kSocketAccept) && (s->posted & event) != 0)
        return;
    s->posted |= event;
    SPosted posted;
    posted.handle = socket;
    posted.event = event;
    posted.error = error;
    Post(posted);
}

LookupHandle CSocketPump::LookUpHost(const char* host, ISocketEvents* events)
{
    // Without the wake pipe a result could not wake the pump, so the look-up is refused with
    // handle 0.
    if (host == nullptr || host[0] == '\0' || events == nullptr || m_wakeWrite < 0)
        return 0;
    // Look-ups and sockets draw on the same counter, so a handle of one kind does not match one of
    // the other.
    const LookupHandle handle = m_nextHandle++;
    m_lookups[handle] = events;
    m_worker->Request(handle, host);
    return handle;
}

// The worker may still be resolving. Its result is dropped later, because Pump and Deliver both
// look for the handle in m_lookups.
void CSocketPump::CancelLookUp(LookupHandle lookup) { m_lookups.erase(lookup); }

SocketHandle CSocketPump::OpenStream(ISocketEvents* events, ESocketSecurity security)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        Fail(MapErrno(errno));
        return 0;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    auto s = std::make_unique<SSocket>();
    s->fd = fd;
    s->events = events;
    s->secure = security == ESocketSecurity::Tls;
    const SocketHandle handle = m_nextHandle++;
    m_sockets.emplace(handle, std::move(s));
    return handle;
}

// True means the attempt was started or has already failed; the outcome comes as kSocketConnect,
// if selected. False means that the handle is unknown or was used before.
bool CSocketPump::Connect(SocketHandle socket, uint32_t ipv4, uint16_t port, const char* serverName)
{
    SSocket* s = Find(socket);
    if (s == nullptr || s->state != EState::Created) {
        Fail(s == nullptr ? kSocketNotSocket : kSocketFailed);
        return false;
    }
    s->serverName = serverName != nullptr ? serverName : "";
    const sockaddr_in address = MakeAddress(ipv4, port);
    if (::connect(s->fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
        s->state = EState::Connecting;
        // An immediate success takes the same path as a polled one, so TLS sockets begin their
        // handshake here too.
        OnPolled(socket, *s, POLLOUT);
    } else if (errno == EINPROGRESS) {
        s->state = EState::Connecting;
    } else {
        FinishConnect(socket, *s, MapErrno(errno));
    }
    return true;
}

// Ends the attempt for clients and accepted sockets alike. On success the caller has already set
// Open; here only a failure changes the state.
void CSocketPump::FinishConnect(SocketHandle handle, SSocket& s, int error)
{
    if (error != kSocketOk)
        s.state = EState::Failed;
    if ((s.mask & kSocketConnect) != 0)
        PostSocket(handle, kSocketConnect, error);
}

void CSocketPump::StepHandshake(SocketHandle handle, SSocket& s)
{
    const int result = TlsHandshake(s.ssl, &s.handshakeWantsWrite);
    // Zero means unfinished: the state stays Handshaking, and the next pump waits for the
    // direction in handshakeWantsWrite.
    if (result == 0)
        return;
    if (result > 0) {
        s.state = EState::Open;
        s.readArmed = true;
        FinishConnect(handle, s, kSocketOk);
    } else {
        FinishConnect(handle, s, kSocketSecureChannelFailed);
    }
}

void CSocketPump::Select(SocketHandle socket, uint32_t events)
{
    SSocket* s = Find(socket);
    if (s == nullptr)
        return;
    s->mask = events;
    // Arms reading again, so bytes still unread are reported once more by the next pump.
    s->readArmed = true;
    // A write event otherwise follows only a blocked send, so an owner who starts listening for it
    // on a writable socket is told at once.
    if ((events & kSocketWrite) != 0 && s->state == EState::Open && !s->writeBlocked)
        PostSocket(socket, kSocketWrite, kSocketOk);
    // Catches up on a hang-up seen while kSocketClose was not selected.
    if ((events & kSocketClose) != 0 && s->closeSeen && !s->closeReported) {
        s->closeReported = true;
        PostSocket(socket, kSocketClose, MapErrno(PendingSocketError(s->fd)));
    }
}

int CSocketPump::Send(SocketHandle socket, const void* data, int size)
{
    SSocket* s = Find(socket);
    if (s == nullptr)
        return Fail(kSocketNotSocket);
    if (s->state != EState::Open || s->broken)
        return Fail(s->broken ? kSocketConnectionReset : kSocketNotConnected);
    if (size <= 0)
        return 0;
    if (s->secure) {
        const STlsTransfer done = TlsWrite(s->ssl, data, size);
        if (done.count > 0) {
            // A partial send counts as blocked: if 600 of 1000 bytes are taken, 600 is returned
            // and kSocketWrite tells the owner when to send the other 400.
            if (done.count < size)
                s->writeBlocked = true;
            return done.count;
        }
        if (done.wouldBlock) {
            s->writeBlocked = true;
            return Fail(kSocketWouldBlock);
        }
        // Any other TLS failure ends the session for both directions; the owner can only close the
        // socket.
        s->broken = true;
        return Fail(kSocketConnectionReset);
    }
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE; by default it would raise SIGPIPE,
    // which ends the process.
    const ssize_t sent = ::send(s->fd, data, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            s->writeBlocked = true;
        return Fail(MapErrno(errno));
    }
    if (sent < size)
        s->writeBlocked = true;
    return int(sent);
}

int CSocketPump::Receive(SocketHandle socket, void* data, int size)
{
    SSocket* s = Find(socket);
    if (s == nullptr)
        return Fail(kSocketNotSocket);
    if (s->state != EState::Open || s->broken)
        return Fail(s->broken ? kSocketConnectionReset : kSocketNotConnected);
    // Each receive asks for the next read event, even one that would block or has no room. If
    // bytes are left over, the next pump posts kSocketRead again.
    s->readArmed = true;
    if (size <= 0)
        return 0;
    if (s->secure) {
        const STlsTransfer done = TlsRead(s->ssl, data, size);
        if (done.count > 0)
            return done.count;
        if (done.endOfStream) {
            // A closed stream stays readable for poll; the flag stops Pump from asking and so from
            // reporting the end over and over.
            s->endOfStream = true;
            return 0;
        }
        if (done.wouldBlock) {
            // TLS may have to send before it can read on. Pump then polls for writing, and
            // OnPolled turns that into a read event.
            s->readWaitsForWrite = done.wantsWrite;
            return Fail(kSocketWouldBlock);
        }
        s->broken = true;
        return Fail(kSocketConnectionReset);
    }
    const ssize_t got = ::recv(s->fd, data, size_t(size), MSG_DONTWAIT);
    if (got == 0)
        s->endOfStream = true;
    if (got < 0)
        return Fail(MapErrno(errno));
    return int(got);
}

void CSocketPump::Close(SocketHandle socket)
{
    const auto it = m_sockets.find(socket);
    if (it == m_sockets.end())
        return;
    SSocket& s = *it->second;
    // The TLS farewell is sent only on a session that finished its handshake and has not failed.
    if (s.ssl != nullptr && s.state == EState::Open && !s.broken)
        TlsShutdown(s.ssl);
    // Destroys the SSocket with its session and descriptor. Events still queued for the handle are
    // dropped by Deliver.
    m_sockets.erase(it);
}

SocketHandle CSocketPump::Listen(uint32_t ipv4, uint16_t port, ISocketEvents* events, const STlsIdentity* identity)
{
    SSL_CTX* context = nullptr;
    if (identity != nullptr) {
        context = CreateServerTlsContext(identity->certificatePem, identity->privateKeyPem);
        if (context == nullptr) {
            Fail(kSocketSecureChannelFailed);
            return 0;
        }
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    const sockaddr_in address = MakeAddress(ipv4, port);
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 64) != 0) {
        // Recorded before the clean-up, as close may overwrite errno.
        Fail(MapErrno(errno));
        if (fd >= 0)
            ::close(fd);
        if (context != nullptr)
            SSL_CTX_free(context);
        return 0;
    }
    auto s = std::make_unique<SSocket>();
    s->fd = fd;
    s->events = events;
    s->state = EState::Listening;
    s->mask = kSocketAccept;
    s->secure = context != nullptr;
    // The socket owns the context from here on and frees it in its destructor.
    s->serverContext = context;
    const SocketHandle handle = m_nextHandle++;
    m_sockets.emplace(handle, std::move(s));
    return handle;
}

// Takes one connection per call; if more are waiting, the next pump posts kSocketAccept again.
SocketHandle CSocketPump::Accept(SocketHandle listening, ISocketEvents* events)
{
    SSocket* l = Find(listening);
    if (l == nullptr || l->state != EState::Listening) {
        Fail(kSocketNotSocket);
        return 0;
    }
    const int fd = ::accept4(l->fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        Fail(MapErrno(errno));
        return 0;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    auto s = std::make_unique<SSocket>();
    s->fd = fd;
    s->events = events;
    // Selected from the start, so the outcome of the handshake reaches the handler without a call
    // to Select.
    s->mask = kSocketConnect | kSocketRead | kSocketClose;
    s->secure = l->secure;
    const SocketHandle handle = m_nextHandle++;
    SSocket& added = *m_sockets.emplace(handle, std::move(s)).first->second;
    if (!added.secure) {
        added.state = EState::Open;
        FinishConnect(handle, added, kSocketOk);
        return handle;
    }
    // l is still valid after the emplace: the map holds pointers, and the SSocket itself does not
    // move.
    added.ssl = CreateServerTlsSession(l->serverContext, fd);
    if (added.ssl == nullptr) {
        FinishConnect(handle, added, kSocketSecureChannelFailed);
        return handle;
    }
    // No handshake step yet: the client speaks first in TLS, so the pump waits until the socket is
    // readable.
    added.state = EState::Handshaking;
    return handle;
}

uint16_t CSocketPump::LocalPort(SocketHandle socket) const
{
    const SSocket* s = Find(socket);
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    if (s == nullptr || getsockname(s->fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

uint32_t CSocketPump::PeerAddress(SocketHandle socket) const
{
    const SSocket* s = Find(socket);
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    if (s == nullptr || getpeername(s->fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.sin_family != AF_INET)
        return 0;
    return AddressValue(address.sin_addr);
}

void CSocketPump::OnPolled(SocketHandle handle, SSocket& s, short revents)
{
    switch (s.state) {
    case EState::Connecting: {
        if ((revents & (POLLOUT | POLLERR | POLLHUP)) == 0)
            return;
        // poll also reports a refused connection as writable; SO_ERROR tells success from failure.
        const int error = PendingSocketError(s.fd);
        if (error != 0) {
            FinishConnect(handle, s, MapErrno(error));
        } else if (!s.secure) {
            s.state = EState::Open;
            FinishConnect(handle, s, kSocketOk);
        } else {
            s.ssl = CreateClientTlsSession(s.fd, s.serverName, m_trustedFile);
            if (s.ssl == nullptr) {
                FinishConnect(handle, s, kSocketSecureChannelFailed);
                return;
            }
            s.state = EState::Handshaking;
            // The client speaks first, so it steps at once instead of waiting for bytes that would
            // not come.
            StepHandshake(handle, s);
        }
        return;
    }
    case EState::Handshaking:
        if (revents != 0)
            StepHandshake(handle, s);
        return;
    case EState::Open: {
        // poll sets POLLHUP and POLLERR even when they were not asked for.
        const bool hangUp = (revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
        // Read is posted ahead of close, so the owner can fetch the last bytes before it learns of
        // the end. A hang-up counts as readable because the receive then meets the end or the
        // error.
        if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0 && s.readArmed && (s.mask & kSocketRead) != 0 &&
            !s.endOfStream) {
            s.readArmed = false;
            PostSocket(handle, kSocketRead, kSocketOk);
        }
        if (s.readWaitsForWrite && (revents & POLLOUT) != 0) {
            s.readWaitsForWrite = false;
            if ((s.mask & kSocketRead) != 0)
                PostSocket(handle, kSocketRead, kSocketOk);
        }
        // An error or hang-up also releases a blocked writer, whose next send then reports the
        // failure.
        if (s.writeBlocked && (revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            s.writeBlocked = false;
            if ((s.mask & kSocketWrite) != 0)
                PostSocket(handle, kSocketWrite, kSocketOk);
        }
        if (hangUp && !s.closeSeen) {
            s.closeSeen = true;
            if ((s.mask & kSocketClose) != 0) {
                s.closeReported = true;
                PostSocket(handle, kSocketClose, MapErrno(PendingSocketError(s.fd)));
            }
        }
        return;
    }
    case EState::Listening:
        if ((revents & POLLIN) != 0 && (s.mask & kSocketAccept) != 0)
            PostSocket(handle, kSocketAccept, kSocketOk);
        return;
    default:
        return;
    }
}

void CSocketPump::Deliver(const SPosted& posted)
{
    if (posted.lookup) {
        const auto it = m_lookups.find(posted.handle);
        if (it == m_lookups.end())
            return;
        ISocketEvents* events = it->second;
        // Erased before the call: a look-up answers once, and the handler may start or cancel
        // others.
        m_lookups.erase(it);
        events->OnHostResolved(posted.handle, posted.error, posted.ipv4);
        return;
    }
    SSocket* s = Find(posted.handle);
    if (s == nullptr)
        return;
    // Cleared before the call, so that an event posted by the handler itself is queued again.
    // After the call s is not touched, since the handler may have closed this socket.
    s->posted &= ~posted.event;
    if (s->events != nullptr)
        s->events->OnSocketEvent(posted.handle, posted.event, posted.error);
}

// Waits at most timeoutMs; a negative value counts as 0, not as endless.
int CSocketPump::Pump(int timeoutMs)
{
    std::vector<pollfd> fds;
    std::vector<SocketHandle> handles;
    // The pipe takes entry 0, so the socket of handles[i] is found at fds[i + 1].
    fds.push_back({m_wakeRead, POLLIN, 0});
    bool pendingTls = false;
    for (const auto& [handle, s] : m_sockets) {
        short wanted = 0;
        switch (s->state) {
        case EState::Connecting:
            wanted = POLLOUT;
            break;
        case EState::Handshaking:
            wanted = s->handshakeWantsWrite ? POLLOUT : POLLIN;
            break;
        case EState::Open:
            // Only an armed and selected reader sets pendingTls; otherwise unread TLS bytes would
            // force the timeout to 0 on each pump and keep the caller spinning.
            if ((s->mask & kSocketRead) != 0 && s->readArmed && !s->endOfStream) {
                wanted |= POLLIN;
                if (s->ssl != nullptr && SSL_has_pending(s->ssl))
                    pendingTls = true;
            }
            if (s->writeBlocked || s->readWaitsForWrite)
                wanted |= POLLOUT;
            if ((s->mask & kSocketClose) != 0 && !s->closeSeen)
                wanted |= POLLRDHUP;
            break;
        case EState::Listening:
            if ((s->mask & kSocketAccept) != 0)
                wanted = POLLIN;
            break;
        default:
            break;
        }
        // Sockets with nothing to wait for are left out, as a hung-up one would otherwise end each
        // poll at once.
        if (wanted != 0) {
            fds.push_back({s->fd, wanted, 0});
            handles.push_back(handle);
        }
    }
    // Work is already waiting, so poll only looks and does not sleep.
    if (!m_posted.empty() || pendingTls)
        timeoutMs = 0;
    const int ready = ::poll(fds.data(), nfds_t(fds.size()), timeoutMs < 0 ? 0 : timeoutMs);
    // The pipe is emptied before TakeResults. A result that arrives in between leaves its byte
    // behind, which at worst causes one needless wake-up; the other order could lose one.
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
        char drain[64];
        while (::read(m_wakeRead, drain, sizeof(drain)) > 0) {
        }
    }
    for (size_t i = 0; i < handles.size(); ++i) {
        // Not null: OnPolled queues events without calling handlers, so no socket is closed during
        // this loop.
        SSocket* s = Find(handles[i]);
        short revents = ready > 0 ? fds[i + 1].revents : 0;
        // Bytes that TLS already decrypted wait in the session, not in the socket.
        if (s->state == EState::Open && s->ssl != nullptr && s->readArmed && SSL_has_pending(s->ssl))
            revents |= POLLIN;
        if (revents != 0)
            OnPolled(handles[i], *s, revents);
    }
    for (const CLookupWorker::SResult& result : m_worker->TakeResults()) {
        // The look-up was cancelled while the worker was busy with it.
        if (m_lookups.count(result.handle) == 0)
            continue;
        SPosted posted;
        posted.lookup = true;
        posted.handle = result.handle;
        posted.error = result.error;
        posted.ipv4 = result.ipv4;
        Post(posted);
    }
    // What the handlers post waits for the next pump.
    const size_t count = m_posted.size();
    for (size_t i = 0; i < count; ++i) {
        const SPosted posted = m_posted.front();
        m_posted.pop_front();
        Deliver(posted);
    }
    // Counts the entries taken from the queue, including those dropped because their socket or
    // look-up is gone.
    return int(count);
}

// Ends a waiting poll, or the next one if none is waiting. A full pipe makes the write fail
// without harm, as it is readable already.
void CSocketPump::Wake()
{
    const char byte = 1;
    if (m_wakeWrite >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(m_wakeWrite, &byte, 1);
    }
}
