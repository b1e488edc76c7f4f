/*
 * Lets a test drive the lobby client without a network and read back what it did. The helper
 * functions build payloads in the byte layout the client reads, and CFakeSockets stands in for the
 * connection. Delivered bytes wait in a queue until Receive is called, while Resolve and Notify
 * call the event sinks kept by LookUpHost and OpenStream, so those must have run first.
 * CRecordingClient turns the callbacks into text lines, so a test can compare whole event
 * sequences as strings.
 */
#pragma once
// Test doubles of the lobby: a socket service the test drives by hand (bytes in, bytes out,
// notifications when the test says) and a client that writes every event it gets into a log.

#include "core/text/code_page.h"
#include "lobby/lobby_client.h"
#include "lobby/reply_tokens.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace lobbytest {

using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Little-endian u32 and a text (count + bytes) appended to a payload.
inline void PutU32(Bytes* out, uint32_t value)
{
    // The lowest byte goes first whatever the host's byte order: 20 becomes 14 00 00 00 in hex.
    for (int i = 0; i < 4; ++i)
        out->push_back(uint8_t(value >> (8 * i)));
}
inline void PutText(Bytes* out, const std::string& text)
{
    // The count is in bytes of the text, without a terminator: "first" gives 05 00 00 00 and five
    // letters, an empty text just four zero bytes.
    PutU32(out, uint32_t(text.size()));
    out->insert(out->end(), text.begin(), text.end());
}
// A block as it travels: its total length (counting the prefix), then the payload.
inline Bytes Framed(const Bytes& payload)
{
    Bytes block;
    // The prefix counts itself, so an empty payload still gives a length of 4.
    PutU32(&block, uint32_t(payload.size() + 4));
    block.insert(block.end(), payload.begin(), payload.end());
    return block;
}

// An accepted login answer with the given message and starting channel, no names, no banners.
inline Bytes AcceptedLogin(const std::string& message, const std::string& channel)
{
    Bytes p;
    PutU32(&p, 0);
    PutU32(&p, 0);
    PutText(&p, "first");
    PutText(&p, message);
    p.insert(p.end(), 8, 0);
    // The words are read by position: 20 and 10 are players B and A, 3 the channels, 5 and 4 games
    // B and A; the zeros are counters.
    for (uint32_t word : {0u, 20u, 10u, 3u, 5u, 0u, 0u, 4u, 0u})
        PutU32(&p, word);
    // Each 0xFF ends one of the three name lists. With no entry before it, a list is empty.
    p.insert(p.end(), {0xFF, 0xFF, 0xFF});
    // The client's own user number, a single byte.
    p.push_back(7);
    PutText(&p, channel);
    for (int banner = 0; banner < 2; ++banner) {
        // A file length of zero says that a 16-byte key follows in place of the file's bytes.
        PutU32(&p, 0);
        p.insert(p.end(), 16, 0);
    }
    return p;
}

class CFakeSockets final : public ISocketService {
public:
    LookupHandle LookUpHost(const char* host, ISocketEvents* events) override
    {
        lookedUp = host;
        m_lookupEvents = events;
        // Handles count up from 1, which leaves 0 free to report failure. A failed lookup uses up
        // no number.
        return lookupFails ? 0 : ++m_lookup;
    }
    void CancelLookUp(LookupHandle) override { ++cancelled; }
    SocketHandle OpenStream(ISocketEvents* events, ESocketSecurity security) override
    {
        // Only the newest stream's sink is kept, so Notify cannot reach an earlier stream once
        // another is opened.
        m_events = events;
        secure = security == ESocketSecurity::Tls;
        open = true;
        return ++m_socket;
    }
    bool Connect(SocketHandle, uint32_t ipv4, uint16_t port, const char* serverName) override
    {
        // Only the arguments are recorded; the outcome comes when the test calls Notify.
        // serverName must not be null, as it is assigned to a std::string.
        connectedTo = ipv4;
        connectedPort = port;
        certificateName = serverName;
        return true;
    }
    void Select(SocketHandle, uint32_t events) override { selected = events; }
    int Send(SocketHandle, const void* data, int size) override
    {
        // Acts like a full send buffer. The error code is not cleared by later successes, so it
        // has meaning only right after a -1.
        if (sendLimit == 0) {
            m_error = kSocketWouldBlock;
            return -1;
        }
        // A positive limit forces partial sends: with a limit of 3, a call with 10 bytes takes 3
        // and the caller has to offer the other 7 again.
        const int count = sendLimit < 0 ? size : std::min(size, sendLimit);
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        sent.insert(sent.end(), bytes, bytes + count);
        return count;
    }
    int Receive(SocketHandle, void* data, int size) override
    {
        // Queued bytes go out before a close is seen, so peerClosed may be set while data still
        // waits. Then 0 means the peer has closed, and -1 with would-block that nothing has come
        // yet.
        if (incoming.empty()) {
            if (peerClosed)
                return 0;
            m_error = kSocketWouldBlock;
            return -1;
        }
        // The smallest of buffer, queue and limit wins: 10 bytes queued, room for 8 and a limit of
        // 3 give 3 and leave 7.
        int count = std::min<int>(size, int(incoming.size()));
        if (receiveLimit > 0)
            count = std::min(count, receiveLimit);
        uint8_t* out = static_cast<uint8_t*>(data);
        for (int i = 0; i < count; ++i) {
            out[i] = incoming.front();
            incoming.pop_front();
        }
        ++receives;
        return count;
    }
    int LastError() const override { return m_error; }
    void Close(SocketHandle) override
    {
        // Both byte queues and the sink survive, so a test can still look at sent, and undelivered
        // bytes would go to the next stream.
        open = false;
        ++closed;
    }

    // What the test does.
    void Resolve(int error, uint32_t ipv4) { m_lookupEvents->OnHostResolved(m_lookup, error, ipv4); }
    void Notify(uint32_t event, int error = 0) { m_events->OnSocketEvent(m_socket, event, error); }
    void Deliver(const Bytes& bytes) { incoming.insert(incoming.end(), bytes.begin(), bytes.end()); }
    // The bytes sent since the last call.
    Bytes TakeSent()
    {
        Bytes out;
        out.swap(sent);
        return out;
    }

    std::string lookedUp;
    bool lookupFails = false;
    // Cancelling only counts; a test can still call Resolve afterwards to play a late answer.
    int cancelled = 0;
    bool secure = false;
    bool open = false;
    int closed = 0;
    uint32_t connectedTo = 0;
    uint16_t connectedPort = 0;
    std::string certificateName;
    uint32_t selected = 0;
    int sendLimit = -1;   // bytes one Send takes (-1: all, 0: none)
    int receiveLimit = 0; // bytes one Receive gives at most (0: as asked)
    bool peerClosed = false;
    int receives = 0;
    Bytes sent;
    std::deque<uint8_t> incoming;

private:
    ISocketEvents* m_lookupEvents = nullptr;
    ISocketEvents* m_events = nullptr;
    LookupHandle m_lookup = 0;
    SocketHandle m_socket = 0;
    int m_error = 0;
};

// An empty text stays empty, so the log tells a missing argument ("-") from a blank one.
inline std::string Utf8(const char16_t* text) { return text == nullptr ? "-" : ToUtf8(text); }

// Every event as one line of the log, e.g. "UserEntered Ann #Lobby 7" (a null text as "-").
class CRecordingClient : public CLobbyClient {
public:
    using CLobbyClient::CLobbyClient;

    std::vector<std::string> log;
    std::vector<std::string> traces;
    SLobbyServerCounts counts{};

    std::string Last() const { return log.empty() ? std::string() : log.back(); }

protected:
    int OnLoginResult(int code, const char16_t* text) override
    {
        return Log("LoginResult " + std::to_string(code) + " " + Utf8(text));
    }
    int OnConnectFailed(int error) override { return Log("ConnectFailed " + std::to_string(error)); }
    int OnServerRefused(int code, const char16_t* text) override
    {
        return Log("ServerRefused " + std::to_string(code) + " " + Utf8(text));
    }
    int OnConnectionLost(int error) override { return Log("ConnectionLost " + std::to_string(error)); }
    int OnChannelMessage(const char16_t* user, const char16_t* text) override
    {
        return Log("ChannelMessage " + Utf8(user) + "|" + Utf8(text));
    }
    int OnWhisper(const char16_t* user, const char16_t* text, int outgoing) override
    {
        return Log("Whisper " + Utf8(user) + "|" + Utf8(text) + " " + std::to_string(outgoing));
    }
    int OnAdminMessage(const char16_t* text) override { return Log("AdminMessage " + Utf8(text)); }
    int OnServerText(const char16_t* text) override { return Log("ServerText " + Utf8(text)); }
    int OnChannelAdded(const char16_t* name) override { return Log("ChannelAdded " + Utf8(name)); }
    int OnGameAdded(const char16_t* name) override { return Log("GameAdded " + Utf8(name)); }
    int OnUserEntered(const char16_t* name, const char16_t* origin, int number) override
    {
        return Log("UserEntered " + Utf8(name) + " " + Utf8(origin) + " " + std::to_string(number));
    }
    int OnUserLeft(const char16_t* name, const char16_t* destination) override
    {
        return Log("UserLeft " + Utf8(name) + " " + Utf8(destination));
    }
    int OnChannelRemoved(const char16_t* name) override { return Log("ChannelRemoved " + Utf8(name)); }
    int OnGameRemoved(const char16_t* name) override { return Log("GameRemoved " + Utf8(name)); }
    int OnChannelJoined(const char16_t* channel) override { return Log("ChannelJoined " + Utf8(channel)); }
    int OnLadderReceived() override { return Log("LadderReceived"); }
    // The argument is left out of the line, so tests see only that the event came.
    int OnGameCreated(int) override { return Log("GameCreated"); }
    int OnJoinGameResult(int result) override { return Log("JoinGameResult " + std::to_string(result)); }
    int OnUserInfoReceived(int) override { return Log("UserInfoReceived"); }
    int OnServerCounts(const SLobbyServerCounts& values) override
    {
        // Copied for the test to compare, since the log line carries no numbers.
        counts = values;
        return Log("ServerCounts");
    }
    // Kept apart from the log so that traces do not disturb comparisons of events.
    void Trace(const char* text) override { traces.emplace_back(text); }

private:
    int Log(const std::string& line)
    {
        log.push_back(line);
        return 1;
    }
};

} // namespace lobbytest
