// The connection of CLobbyClient: look-up, connect, the state machine of the handshake over the
// socket notifications, and the two framings (blocks and lines).
#include "lobby/lobby_client.h"

#include "core/io/files/file_system.h"
#include "core/text/code_page.h"

#include <cstring>

namespace {

// Trace texts.
constexpr const char* kTraceConnecting = "CVClient : Connecting to host ...\n";
constexpr const char* kTraceConnectFailed = "CVClient : connection couldn't be established\n";
constexpr const char* kTraceConnected = "CVClient : connection established\n";
constexpr const char* kTraceSendingClientInfo = "CVClient : Sending client inforamtion\n";
constexpr const char* kTraceClientInfoSent = "CVClient : Client inforamtion send complete\n";
constexpr const char* kTraceLoginSent = "CVClient : Login inforamtion send complete\n";
constexpr const char* kTraceWaiting = "CVClient : Waiting for server response\n";
constexpr const char* kTraceSendComplete = "CVClient : WM_SEND_COMPLETE\n";
constexpr const char* kTraceReceiveComplete = "CVClient : WM_RECV_COMPLETE\n";
constexpr const char* kTraceQueueLeft = "CVClient : There are strings in queue still\n";

// Write events are wanted only while something is left to send; the send steps go back to
// kReadAndClose once all of it is out.
constexpr uint32_t kAllEvents = kSocketRead | kSocketWrite | kSocketClose;
constexpr uint32_t kReadAndClose = kSocketRead | kSocketClose;
constexpr int kReceiveChunk = 4096;

// Gives one byte for each UTF-16 unit and cuts the result at maxBytes. A null text becomes an
// empty string.
std::string ToNarrow(const char16_t* text, int32_t maxBytes)
{
    const std::u16string_view view = text != nullptr ? std::u16string_view(text) : std::u16string_view();
    std::string narrow(std::min<size_t>(view.size(), size_t(maxBytes)), '\0');
    for (size_t i = 0; i < narrow.size(); ++i)
        narrow[i] = char(WideCharToCodePage(view[i]));
    return narrow;
}

// Reads the lowest byte first, matching the way the length prefixes are written: 44, 1, 0, 0 gives
// 300.
uint32_t ReadU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

} // namespace

CLobbyClient::CLobbyClient(const SLobbyEnvironment& environment)
    : m_environment(environment), m_lineReceive(LobbyLimits::kMaxLineBytes), m_lineSend(LobbyLimits::kMaxLineBytes)
{
    m_bannerIdentifiers = CollectBannerKeys(Files());
}

CLobbyClient::~CLobbyClient() { Disconnect(); }

CFileSystem& CLobbyClient::Files() const
{
    return m_environment.files != nullptr ? *m_environment.files : FileSystem();
}

// Keeps the client's first handshake block ready with its length prefix. The prefix counts its own
// 4 bytes, so a block of 10 bytes is stored as 14, beginning 14, 0, 0, 0. It must be set before
// the connection is made, because the connect event is ignored without it.
bool CLobbyClient::Create(const uint8_t* block, uint32_t size)
{
    if (size > LobbyLimits::kMaxBlockBytes - 4)
        return false;
    m_clientInfo.resize(size + 4);
    const uint32_t total = size + 4;
    for (int i = 0; i < 4; ++i)
        m_clientInfo[i] = uint8_t(total >> (8 * i));
    if (size != 0)
        std::memcpy(m_clientInfo.data() + 4, block, size);
    return true;
}

const uint8_t* CLobbyClient::GetClientInfo(int* size) const
{
    if (size != nullptr)
        *size = int(m_clientInfo.size());
    return m_clientInfo.empty() ? nullptr : m_clientInfo.data();
}

bool CLobbyClient::FreeClientInfo()
{
    const bool had = !m_clientInfo.empty();
    m_clientInfo.clear();
    // clear alone would keep the storage, so this asks for it to be given back.
    m_clientInfo.shrink_to_fit();
    return had;
}

void CLobbyClient::SetProgramKey(const uint8_t key[16]) { std::memcpy(m_programKey, key, 16); }

// Ends any earlier connection and starts the host look-up; the rest follows from the
// notifications. True means only that the look-up has started. Its outcome comes through
// OnHostResolved, and the socket is opened there.
bool CLobbyClient::Connect(const char16_t* host, int port, const char16_t* user, const char16_t* password)
{
    Disconnect();
    m_serverName = host != nullptr ? host : u"";
    m_port = port;
    m_userName = user != nullptr ? user : u"";
    m_password = password != nullptr ? password : u"";
    // The narrow name is kept in a member because it is needed twice: for the look-up and again
    // when the socket connects.
    m_hostName = ToNarrow(host, LobbyLimits::kCredential);
    m_state = eLobbyConnecting;
    if (m_environment.sockets == nullptr)
        return false;
    m_lookup = m_environment.sockets->LookUpHost(m_hostName.c_str(), this);
    return m_lookup != 0;
}

bool CLobbyClient::Disconnect()
{
    ISocketService* sockets = m_environment.sockets;
    if (m_lookup != 0) {
        if (sockets != nullptr)
            sockets->CancelLookUp(m_lookup);
        // With the handle cleared, a late answer to the cancelled look-up no longer matches in
        // OnHostResolved.
        m_lookup = 0;
    }
    if (m_socket != 0) {
        // A socket exists only if the service opened it, so the service pointer needs no test
        // here.
        sockets->Select(m_socket, 0);
        sockets->Close(m_socket);
        m_socket = 0;
        // What belonged to the closed connection must not reach the next one.
        m_blockSend.Reset();
        m_blockReceive.Reset();
        m_receivePhase = EReceivePhase::None;
        m_lineReceive.Clear();
        m_lineSend.Clear();
    }
    return true;
}

void CLobbyClient::OnHostResolved(LookupHandle lookup, int error, uint32_t ipv4)
{
    // Answers to an older look-up are ignored.
    if (lookup != m_lookup)
        return;
    // Cleared before any failure is reported, so that a Disconnect made from there does not cancel
    // a look-up that has already ended.
    m_lookup = 0;
    if (error != kSocketOk) {
        OnConnectFailed(error);
        return;
    }
    ISocketService& sockets = *m_environment.sockets;
    m_serverAddress = ipv4;
    m_socket = sockets.OpenStream(this, ESocketSecurity::Tls);
    if (m_socket == 0) {
        OnConnectFailed(sockets.LastError());
        return;
    }
    Trace(kTraceConnecting);
    sockets.Select(m_socket, kSocketConnect);
    sockets.Connect(m_socket, ipv4, uint16_t(m_port), m_hostName.c_str());
}

void CLobbyClient::OnSocketEvent(SocketHandle socket, uint32_t event, int error)
{
    // Events of a socket that has since been closed or replaced must not drive the present
    // connection.
    if (socket != m_socket || m_socket == 0)
        return;
    switch (event) {
    case kSocketConnect:
        if (m_clientInfo.empty())
            return;
        if (error != kSocketOk) {
            Trace(kTraceConnectFailed);
            OnConnectFailed(error);
            return;
        }
        Trace(kTraceConnected);
        // The state stays eLobbyConnecting while this block goes out; OnSendReady moves it on when
        // a write event finds the block finished.
        m_blockSend.SetFrom(m_clientInfo.data(), uint32_t(m_clientInfo.size()));
        Trace(kTraceSendingClientInfo);
        BlockSendStep();
        return;
    case kSocketClose:
        OnConnectionLost(error);
        return;
    case kSocketWrite:
        Trace(kTraceSendComplete);
        OnSendReady();
        return;
    case kSocketRead:
        Trace(kTraceReceiveComplete);
        OnReceiveReady();
        return;
    default:
        return;
    }
}

// Handles a write event. During the handshake it continues an unfinished block, and once the block
// is out it switches to the matching answer state and begins to receive the 4-byte prefix. When
// ready, it sends queued lines. In the answer states a write event changes nothing.
int CLobbyClient::OnSendReady()
{
    int32_t next = eLobbyReady;
    switch (m_state) {
    case eLobbyConnecting:
        if (!m_blockSend.IsFinished()) {
            ContinueBlockSend();
            return 1;
        }
        Trace(kTraceClientInfoSent);
        next = eLobbyAwaitingServerAnswer;
        break;
    case eLobbySendingLogin:
        if (!m_blockSend.IsFinished()) {
            ContinueBlockSend();
            return 1;
        }
        Trace(kTraceLoginSent);
        next = eLobbyAwaitingLoginAnswer;
        break;
    case eLobbyReady:
        // Each queued line ends in a NUL, so the rest of a partly sent line still counts as a line
        // here and is sent on.
        if (m_lineSend.HasLine()) {
            SendQueuedLines();
            if (m_lineSend.HasLine())
                Trace(kTraceQueueLeft);
        }
        return 1;
    default:
        return 1;
    }
    Trace(kTraceWaiting);
    m_state = next;
    // The receive phase is None at this point, so StartBlockReceive marks these 4 bytes as the
    // prefix.
    return StartBlockReceive(4) ? 1 : 0;
}

// Handles a read event. When ready, it splits the received bytes into lines and parses them. While
// an answer is awaited, it gathers prefix and payload over as many events as they need, then acts
// on the complete payload.
int CLobbyClient::OnReceiveReady()
{
    switch (m_state) {
    case eLobbyReady: {
        // The result is not needed: lines that came in before a failed receive are still parsed.
        ReceiveLines();
        std::string_view line;
        std::u16string wide;
        // The state is tested again for each line because ParseReply may change it. The line is
        // copied into wide text first, since the view would not outlive a change of the buffer.
        while (m_state == eLobbyReady && m_lineReceive.PopLine(&line)) {
            wide.resize(line.size());
            for (size_t i = 0; i < line.size(); ++i)
                wide[i] = CodePageCharToWide(uint8_t(line[i]));
            ParseReply(wide.c_str(), 0);
        }
        return 1;
    }
    case eLobbyAwaitingServerAnswer:
    case eLobbyAwaitingLoginAnswer:
        break;
    default:
        return 1; // the bytes wait in the socket until an answer is awaited or lines flow
    }
    if (m_receivePhase == EReceivePhase::None || !m_blockReceive.IsFinished()) {
        // ContinueBlockReceive also returns true when only part of the block or nothing has
        // arrived, so completeness is asked of the buffer itself.
        if (m_receivePhase == EReceivePhase::None || !ContinueBlockReceive() || !m_blockReceive.IsFinished())
            return 1;
    }
    if (m_receivePhase == EReceivePhase::Prefix) {
        const uint32_t total = ReadU32(m_blockReceive.Data());
        // The total includes the prefix, so anything below 4 is impossible. The upper limit is
        // tested before any memory is allocated for the payload.
        if (total < 4 || total > LobbyLimits::kMaxBlockBytes) {
            RefuseAnswer();
            return 1;
        }
        // The phase changes before the payload is started; otherwise the next read event would
        // take payload bytes for a length. A total of 20 leaves 16 bytes to receive, and a total
        // of 4 leaves none and goes straight on.
        m_receivePhase = EReceivePhase::Payload;
        StartBlockReceive(total - 4);
        if (!m_blockReceive.IsFinished())
            return 1;
    }
    // The payload is complete (an empty one included).
    m_receivePhase = EReceivePhase::None;
    // The payload is copied out because Reset empties the buffer, which must be free again for the
    // next answer.
    const std::vector<uint8_t> payload(m_blockReceive.Data(), m_blockReceive.Data() + m_blockReceive.Size());
    m_blockReceive.Reset();
    if (m_state == eLobbyAwaitingServerAnswer) {
        bool damaged = false;
        if (ReadServerAnswer(payload.data(), uint32_t(payload.size()), &damaged)) {
            // The state changes before sending, so that write events for the login block are
            // handled as login progress.
            m_state = eLobbySendingLogin;
            const std::vector<uint8_t> login = BuildLoginBlock();
            SendBlock(login.data(), uint32_t(login.size()));
        } else if (damaged) {
            RefuseAnswer();
        }
        return 1;
    }
    m_state = eLobbyReady;
    if (ReadLoginAnswer(payload.data(), uint32_t(payload.size())) < 0)
        RefuseAnswer();
    return 0;
}

void CLobbyClient::RefuseAnswer()
{
    // The connection is closed and its buffers are cleared before the loss is reported, so the
    // handler finds no socket left.
    Disconnect();
    OnConnectionLost(kDamagedAnswer);
}

// Sends a block behind a 4-byte length that counts itself. Only one block can be under way: while
// an earlier one is unfinished, that one is pushed on and this call returns false, so the caller
// must offer its block again.
bool CLobbyClient::SendBlock(const uint8_t* data, uint32_t size)
{
    if (size > LobbyLimits::kMaxBlockBytes - 4 || !m_blockSend.IsFinished()) {
        // An unfinished block keeps going; this one is not sent.
        if (!m_blockSend.IsFinished())
            ContinueBlockSend();
        return false;
    }
    std::vector<uint8_t> framed(size + 4);
    const uint32_t total = size + 4;
    for (int i = 0; i < 4; ++i)
        framed[i] = uint8_t(total >> (8 * i));
    if (size != 0)
        std::memcpy(framed.data() + 4, data, size);
    m_blockSend.SetFrom(framed.data(), total);
    BlockSendStep();
    return true;
}

bool CLobbyClient::ContinueBlockSend() { return BlockSendStep(); }

// Sends as much of the current block as the socket takes and returns true once nothing remains. Of
// 1000 bytes with 600 accepted, 400 wait for the next write event.
bool CLobbyClient::BlockSendStep()
{
    ISocketService* sockets = m_environment.sockets;
    if (sockets == nullptr)
        return false;
    sockets->Select(m_socket, kAllEvents);
    const uint32_t remaining = m_blockSend.RemainingSize();
    int sent = remaining != 0 ? sockets->Send(m_socket, m_blockSend.Remaining(), int(remaining)) : 0;
    // A failed send counts as 0 bytes, so the block keeps its position and is tried again at the
    // next write event.
    if (sent < 0)
        sent = 0;
    m_blockSend.Advance(uint32_t(sent));
    if (uint32_t(sent) == remaining) {
        sockets->Select(m_socket, kReadAndClose);
        return true;
    }
    return false;
}

// Prepares the buffer and tries to read at once. It fails while an earlier block is unfinished,
// because Allocate refuses then.
bool CLobbyClient::StartBlockReceive(uint32_t size)
{
    if (!m_blockReceive.Allocate(size))
        return false;
    if (m_receivePhase == EReceivePhase::None)
        m_receivePhase = EReceivePhase::Prefix;
    if (size == 0)
        return true;
    return BlockReceiveStep();
}

bool CLobbyClient::ContinueBlockReceive() { return BlockReceiveStep(); }

bool CLobbyClient::BlockReceiveStep()
{
    ISocketService* sockets = m_environment.sockets;
    if (sockets == nullptr)
        return false;
    sockets->Select(m_socket, kAllEvents);
    const uint32_t remaining = m_blockReceive.RemainingSize();
    if (remaining == 0)
        return true;
    const int got = sockets->Receive(m_socket, m_blockReceive.Remaining(), int(remaining));
    // A result of 0 or a real error gives false; a socket that merely has nothing to deliver yet
    // does not.
    if (got == 0 || (got < 0 && sockets->LastError() != kSocketWouldBlock))
        return false;
    if (got > 0)
        m_blockReceive.Advance(uint32_t(got));
    return true;
}

// Reads chunks until one comes back short. 10000 waiting bytes could arrive as 4096, 4096 and
// 1808, and the last ends the loop.
bool CLobbyClient::ReceiveLines()
{
    ISocketService* sockets = m_environment.sockets;
    if (sockets == nullptr)
        return false;
    uint8_t chunk[kReceiveChunk];
    for (;;) {
        sockets->Select(m_socket, kAllEvents);
        const int got = sockets->Receive(m_socket, chunk, kReceiveChunk);
        if (got == 0)
            return false;
        if (got < 0)
            return sockets->LastError() == kSocketWouldBlock;
        m_lineReceive.AppendBytes(chunk, size_t(got));
        if (got < kReceiveChunk)
            return true;
    }
}

bool CLobbyClient::AcceptsLine(size_t length) const
{
    // The extra 1 is the NUL that AppendLine adds, so the queue limit covers the bytes actually
    // stored.
    return length <= LobbyLimits::kMaxLineBytes && m_lineSend.Length() + length + 1 <= LobbyLimits::kMaxQueuedBytes;
}

bool CLobbyClient::QueueLine(std::string_view line)
{
    if (!AcceptsLine(line.size()))
        return false;
    m_lineSend.AppendLine(line);
    return true;
}

// Offers the whole queue to the socket in one call and removes what was taken. Of 300 bytes with
// 120 sent, 180 stay at the front for the next write event. False means a real socket error, not a
// full socket.
bool CLobbyClient::SendQueuedLines()
{
    ISocketService* sockets = m_environment.sockets;
    if (sockets == nullptr)
        return false;
    sockets->Select(m_socket, kAllEvents);
    bool good = true;
    if (m_lineSend.Length() != 0) {
        const int sent = sockets->Send(m_socket, m_lineSend.Data(), int(m_lineSend.Length()));
        if (sent < 0)
            good = sockets->LastError() == kSocketWouldBlock;
        else
            m_lineSend.Drop(size_t(sent));
    }
    if (m_lineSend.Length() == 0)
        sockets->Select(m_socket, kReadAndClose);
    return good;
}

bool CLobbyClient::SendRawLine(const char16_t* text)
{
    // Narrowing allows one byte more than the longest line, so an overlong text still measures too
    // long and QueueLine refuses it instead of sending a shortened one.
    const std::string line = ToNarrow(text, int32_t(LobbyLimits::kMaxLineBytes) + 1);
    if (!QueueLine(line))
        return false;
    return SendQueuedLines();
}
