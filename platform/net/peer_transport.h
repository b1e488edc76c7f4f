#pragma once
// The peer transport: what the multiplayer session needs of the network below it. One transport
// object is one peer of one session: it hosts a session or joins one (found by enumeration or at
// a typed address), keeps every player of the session connected to every other one (a full
// mesh, so that the session survives the departure of its host), sends messages to one player or
// to all of them (the local player included), and reports everything that happens to one message
// handler: players created and destroyed, the host role moving to another player, received
// messages, finished sends and asynchronous operations, enumeration answers.
//
// The message numbers, result codes, send flags and session flags below are the values the
// session code relies on; the wire format under them is the transport's own.
//
// Threads: every operation may be called from any thread. The handler is called on the
// transport's own thread, never while the transport holds a lock of its own, so the handler may
// take the session's lock and call the transport again. A received message stays valid until the
// handler's owner gives its buffer back (ReturnBuffer) when the handler answered kPending.
//
// Implementations: the ENet transport (enet_transport.h) and the in-process fakes of the tests.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A 16-byte identity (application key, session instance, service provider).
struct SNetGuid {
    uint8_t bytes[16] = {};
    bool IsNull() const
    {
        for (uint8_t b : bytes)
            if (b != 0)
                return false;
        return true;
    }
    bool operator==(const SNetGuid& other) const { return std::memcmp(bytes, other.bytes, 16) == 0; }
    bool operator!=(const SNetGuid& other) const { return !(*this == other); }
};

// The only service provider offered: TCP/IP.
inline constexpr SNetGuid kTcpIpProvider = {
    {0xA0, 0x7B, 0xFE, 0xEB, 0x8D, 0x62, 0xD2, 0x11, 0xAE, 0x0F, 0x00, 0x60, 0x97, 0xB0, 0x14, 0x11}};

// An address: a host name or dotted IPv4 address and a port (0: none given).
struct SNetAddress {
    SNetGuid provider;
    std::string host;
    uint32_t port = 0;
};

namespace PeerMsg {
constexpr uint32_t kAsyncOpComplete = 0xFFFF0003;
constexpr uint32_t kConnectComplete = 0xFFFF0005;
constexpr uint32_t kCreatePlayer = 0xFFFF0007;
constexpr uint32_t kDestroyPlayer = 0xFFFF0009;
constexpr uint32_t kEnumHostsResponse = 0xFFFF000B;
constexpr uint32_t kHostMigrate = 0xFFFF000D;
constexpr uint32_t kIndicateConnect = 0xFFFF000E;
constexpr uint32_t kReceive = 0xFFFF0011;
constexpr uint32_t kSendComplete = 0xFFFF0014;
} // namespace PeerMsg

namespace PeerResult {
constexpr uint32_t kOk = 0;
constexpr uint32_t kPending = 0x0015800E;
constexpr uint32_t kInvalidPassword = 0x80158410;
constexpr uint32_t kBufferTooSmall = 0x80158060;
constexpr uint32_t kFailed = 0x80004005;
// The transport's own failures.
constexpr uint32_t kInvalidPlayer = 0x80158F01;
constexpr uint32_t kNoConnection = 0x80158F02;
constexpr uint32_t kTimedOut = 0x80158F03;
constexpr uint32_t kCancelled = 0x80158F04;
constexpr uint32_t kHostRejected = 0x80158F05;
constexpr uint32_t kSessionFull = 0x80158F06;
constexpr uint32_t kNotReady = 0x80158F07;
constexpr uint32_t kRefuseConnection = 0xFFFFFFFF; // the handler's answer that refuses a newcomer
} // namespace PeerResult

namespace SendFlag {
constexpr uint32_t kNoCopy = 0x1;
constexpr uint32_t kNoComplete = 0x2;
constexpr uint32_t kGuaranteed = 0x8;
constexpr uint32_t kNonSequential = 0x10;
constexpr uint32_t kPriorityLow = 0x40;
constexpr uint32_t kPriorityHigh = 0x80;
} // namespace SendFlag

namespace SessionFlag {
constexpr uint32_t kMigrateHost = 0x04;
constexpr uint32_t kNoNameServer = 0x40;
constexpr uint32_t kRequirePassword = 0x80;
} // namespace SessionFlag

namespace PlayerFlag {
constexpr uint32_t kLocal = 0x0002;
constexpr uint32_t kHost = 0x0004;
} // namespace PlayerFlag

// All players of the session (SendTo).
constexpr uint32_t kAllPlayers = 0;

// A session's description: what the host publishes and what enumeration answers carry.
struct SSessionDesc {
    uint32_t flags = 0;
    SNetGuid instance;    // made by the host for this run of the session
    SNetGuid application; // tells sessions of this game from others
    uint32_t maxPlayers = 0;
    uint32_t currentPlayers = 0;
    std::u16string name;
    // Given by a joiner (never sent anywhere: the transport proves knowledge of it instead).
    std::u16string password;
    std::vector<uint8_t> gameData; // the host's setup, opaque to the transport
};

struct SPeerInfo {
    std::u16string name;
    uint32_t flags = 0; // PlayerFlag
};

// The records handed to the handler, by message number.
struct SAsyncOpCompleteMsg {
    uint64_t handle = 0;
    uint32_t result = 0;
};
struct SConnectCompleteMsg {
    uint64_t handle = 0;
    uint32_t result = 0;
};
struct SPlayerMsg { // create and destroy
    uint32_t playerId = 0;
};
struct SEnumHostsResponseMsg {
    SNetAddress sender; // where to connect
    SNetAddress device; // the local side that received the answer
    const SSessionDesc* desc = nullptr;
    uint32_t roundTripMs = 0;
};
struct SHostMigrateMsg {
    uint32_t newHostId = 0;
};
struct SIndicateConnectMsg {
    std::u16string playerName;
};
struct SReceiveMsg {
    uint32_t senderId = 0;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint64_t bufferHandle = 0;
};
struct SSendCompleteMsg {
    void* context = nullptr;
    uint64_t handle = 0;
    uint32_t result = 0;
};

class IPeerMessageHandler {
public:
    virtual ~IPeerMessageHandler() = default;
    // message points at the record of the number; the answer is the number's own (kPending keeps
    // a received buffer, kRefuseConnection refuses a newcomer, otherwise kOk or an error).
    virtual uint32_t OnPeerMessage(uint32_t number, void* message) = 0;
};

struct SProviderCaps {
    uint32_t defaultEnumRetryIntervalMs = 1500;
};

class IPeerTransport {
public:
    virtual ~IPeerTransport() = default;

    virtual uint32_t Initialize(IPeerMessageHandler* handler) = 0;
    // The providers this transport offers (TCP/IP only).
    virtual std::vector<SNetGuid> EnumServiceProviders() = 0;
    virtual uint32_t GetSPCaps(const SNetGuid& provider, SProviderCaps* caps) = 0;

    virtual uint32_t SetPeerInfo(const SPeerInfo& info) = 0;
    // kInvalidPlayer for an id that is not a player of the session.
    virtual uint32_t GetPeerInfo(uint32_t playerId, SPeerInfo* out) = 0;

    // Starts a session on the device address (its port, or the default port when free, or any).
    virtual uint32_t Host(const SSessionDesc& desc, const SNetAddress& device) = 0;
    // Looks for sessions of the application: at the host address when given, else by broadcast
    // on the local network. count 0: the default number of tries; 0xFFFFFFFF: until cancelled.
    // retryMs 0: the provider's interval; timeoutMs 0xFFFFFFFF: none after the last try. Answers
    // come as kEnumHostsResponse; the end (not after a cancel) as kAsyncOpComplete. kPending.
    virtual uint32_t EnumHosts(const SNetGuid& application, const SNetAddress* host, const SNetAddress& device,
                               uint32_t count, uint32_t retryMs, uint32_t timeoutMs, uint64_t* handle) = 0;
    // Joins the session of desc.instance at the host address; the outcome comes as
    // kConnectComplete after the players of the session were created. kPending.
    virtual uint32_t Connect(const SSessionDesc& desc, const SNetAddress& host, const SNetAddress& device,
                             uint64_t* handle) = 0;
    // To one player or kAllPlayers (the sender included). Without kNoComplete the end of the send
    // comes as kSendComplete with the context; the answer is then kPending.
    virtual uint32_t SendTo(uint32_t playerId, const uint8_t* data, uint32_t size, uint32_t timeoutMs, void* context,
                            uint64_t* handle, uint32_t flags) = 0;
    virtual uint32_t CancelAsyncOperation(uint64_t handle) = 0;
    // Leaves the session: the other players see this one destroyed (and the host role move when
    // this one hosted). Nothing is reported to this handler afterwards.
    virtual uint32_t Close() = 0;
    // The host throws a player out of the session.
    virtual uint32_t DestroyPeer(uint32_t playerId) = 0;
    virtual uint32_t GetApplicationDesc(SSessionDesc* out) = 0;
    // The host changes the description (the game data); every player and later enumeration
    // answers see the new one.
    virtual uint32_t SetApplicationDesc(const SSessionDesc& desc) = 0;
    virtual uint32_t GetRoundTripMs(uint32_t playerId, uint32_t* ms) = 0;
    virtual void ReturnBuffer(uint64_t bufferHandle) = 0;
    // The port this peer's socket is bound to (0 before it has one).
    virtual uint32_t GetLocalPort() { return 0; }
};
