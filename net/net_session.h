#pragma once
// The multiplayer session: one peer of a session of up to 8 players over the peer transport
// (platform/net/peer_transport.h), and the lockstep exchange of the players' commands turn by
// turn. Open this first.
//
// What it is for. Every player's commands travel through the session host before anybody
// executes them: the peer's client channel sends them, numbered, to the host; the host's
// collector puts the commands of all peers into one order and its host channel sends them,
// numbered again and with a turn-end marker every turn, to every player; each peer's executor
// hands the commands of a turn to the game when the turn's end marker arrives and lets the game
// thread step one turn length of ticks. Because every peer executes the same numbered stream, the
// games stay in step. The host holds the turns back while a player lags, resends what a player
// missed, counts the players' pause votes and hands departed players over to the game; when the
// host leaves, the transport names a new host, which learns how far every peer got and resends
// what each of them lacks (resynchronisation).
//
// Its parts, one concern a file:
//   session.cpp          starting, hosting, joining, closing; sends, chat, game data, latency
//   message_handler.cpp  the transport's messages, recorded under the lock; the send thread
//   session_list.h       the sessions found by enumeration (enumeration itself: enumeration.cpp)
//   network_tick.cpp     NetworkTick: everything the transport's thread recorded, in order
//   session_messages.h   the message layouts; turn_channel.h, turn_receiver.h the turn exchange
//   turn_book.h          turn length, issue and execution values, chosen slots, pause vote
//   turn_issue.cpp       the host's turn issue, its hold and lag rules, departed players
//   wait_status.cpp      the waiting texts and the correction of the tick period
//   resync.cpp           the resynchronisation after a host migration
//   net_config.cpp       the local port of "NetConfig.cfg"
//
// What it depends on: the peer transport and, through INetGameLink (net_game_link.h), the game
// thread's clock, the interface that applies executed commands and shows the waiting status,
// and the players. The program binds one session; tests make as many as they have peers.
//
// Threads. The transport's thread delivers its messages to OnPeerMessage, which only records
// them under the network lock (a re-entrant lock, network_lock.h); a send thread continues the
// turn channels' sends; NetworkTick, on the main thread before a game and on the game thread
// during one, handles everything else under the same lock. Operations that say "under the lock"
// take it themselves.

#include "core/containers/hash_map.h"
#include "core/containers/ref_object.h"
#include "core/text/ref_string.h"
#include "net/network_lock.h"
#include "net/session_list.h"
#include "net/session_messages.h"
#include "net/turn_book.h"
#include "platform/cpu/clock.h"
#include "platform/net/peer_transport.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CFileReceiver;
class CFileSender;
class CFileSystem;
class CNetObject;
class CStream;
class CVoiceChat;
class IVoiceAudio;
class CTurnChannel;
class CTurnReceiver;
class INetGameLink;

// The session status word. 0: no session.
namespace SessionStatus {
constexpr uint32_t kConnecting = 0x00000001;
constexpr uint32_t kJoined = 0x00000002;
constexpr uint32_t kHosting = 0x00000004;
constexpr uint32_t kResync = 0x00000010;
constexpr uint32_t kCompletions = 0x00000100;
constexpr uint32_t kReceived = 0x00000200;
constexpr uint32_t kConnectFailed = 0x00000800;
constexpr uint32_t kDirectAddress = 0x00001000;
constexpr uint32_t kWrongPassword = 0x00008000;
constexpr uint32_t kAcceptAny = 0x00020000;
constexpr uint32_t kClosedToNewcomers = 0x20000000;
constexpr uint32_t kGameRunning = 0x40000000;
constexpr uint32_t kExists = 0x80000000;
} // namespace SessionStatus

namespace SessionPlayerFlag {
constexpr uint32_t kJoined = 0x01; // joined, not yet reported
constexpr uint32_t kLeft = 0x02;   // left, not yet reported
constexpr uint32_t kHost = 0x04;
constexpr uint32_t kLocal = 0x08;
constexpr uint32_t kChanged = 0x40; // a change waits for the network tick
constexpr uint32_t kPresent = 0x80; // reported as joined
} // namespace SessionPlayerFlag

// One entry of the player table (8 entries, one a slot). Free when neither joined nor present.
struct SSessionPlayer {
    uint32_t id = 0; // the transport's player id; 0 when never used
    uint32_t flags = 0;
    CRefWString name;
};

// How the session reports to the screens; a missing function is skipped. The screens fill it
// before a session starts.
struct SSessionCallbacks {
    // The stream mode of turn payloads: zlib at level (mode >> 12), 0x6000 level 6.
    uint32_t streamMode = 0x6000;
    std::function<void(int slot, const uint8_t key[16])> fileReceived;
    // 0 success, 0xFFFFFFFF failure, 0x80158410 wrong password.
    std::function<void(uint32_t result)> connectResult;
    std::function<void(int slot, const char16_t* name)> playerLeft;
    std::function<void(int slot, const char16_t* name)> playerJoined;
    std::function<void(int slot, const char16_t* text)> chatReceived;
    // After a host migration, with the host bit (4 when this peer hosts now); 0 ends the tick.
    // Called with the lock released.
    std::function<int(uint32_t hostBit)> hostMigrated;
    // slot -1 and null name start a list; then one call per present player.
    std::function<void(int slot, const char16_t* name)> playerListEntry;
    // null starts a list; then one call per live enumerated session.
    std::function<void(const CSessionEntry* entry)> sessionList;
};

// What SendFile did with a file.
enum EFileSend : int {
    kFileRefused = 0, // it cannot be read, or the queue of files waiting for that player is full
    kFileSending = 1,
    kFileQueued = 2, // it follows the file being sent to that player
};

// A handler of setup messages (type 16), registered for the whole first word.
using SetupMessageHandler = std::function<void(int slot, const uint8_t* message, uint32_t size)>;

// A timer tested by every network tick; one whose Fire returns false leaves the list.
class CNetTimer {
public:
    virtual ~CNetTimer() = default;
    virtual bool IsDue() = 0;
    virtual bool Fire() = 0;
};

class CNetSession {
public:
    static constexpr int kSlots = 8;
    static constexpr uint32_t kDefaultPort = 6073;
    static constexpr uint32_t kMaxPlayers = 8;
    static constexpr int32_t kCorrectionBound = 400;

    using PeerFactory = std::function<std::unique_ptr<IPeerTransport>()>;

    CNetSession(PeerFactory makePeer, INetGameLink& game, IClock& clock = SystemClock());
    ~CNetSession();
    CNetSession(const CNetSession&) = delete;
    CNetSession& operator=(const CNetSession&) = delete;

    // ---- the session (session.cpp) ----
    // mode: every caller passes 1. True when the peer was made.
    int StartSession(int mode = 1);
    // Ends the session whatever its state; 1.
    int CloseSession();
    // The providers of the transport (TCP/IP only).
    int ServiceProviderCount() const { return static_cast<int>(m_providers.size()); }
    int SelectServiceProvider(int index);
    // The key that tells sessions of this game from others; set before hosting or enumerating.
    void SetApplicationKey(const SNetGuid& key) { m_applicationKey = key; }
    // The direct-address mode: the next enumeration asks only this host and joins the first
    // suitable session that answers. port 0xFFFF: the default port. True when the host name was
    // taken.
    int BuildHostAddress(const char16_t* host, uint32_t port, const char16_t* playerName, const char16_t* password,
                         int acceptAny);
    int ReleaseHostAddress();
    // port -1: the transport chooses. True when the session is hosted.
    int HostSession(const char16_t* sessionName, const char16_t* playerName, const char16_t* password, int32_t port);
    // The caller holds the lock. True when the connection attempt started.
    int JoinSession(CSessionEntry* entry, const char16_t* playerName, const char16_t* password);
    // Guaranteed, high priority; id 0 sends to all players.
    int SendToPlayer(const uint8_t* data, uint32_t size, uint32_t playerId);
    int SendChatTextToSlot(int slot, const char16_t* text);
    // To the present players whose game player number has its bit in the low 16 bits of mask.
    int SendChatText(const char16_t* text, uint32_t mask);
    // The host's setup, published with the session's description.
    int SetSessionGameData(const uint8_t* data, uint32_t size);
    // Round trip in milliseconds; 0 for an absent slot or the local one.
    uint32_t GetPlayerLatency(int slot);
    // Forgets a player the game has dropped.
    void RemoveSessionPlayer(uint32_t playerId);
    // Called with the lock held. 0 when the word is taken (or not there), else 1.
    int RegisterSetupHandler(uint32_t firstWord, SetupMessageHandler handler);
    int UnregisterSetupHandler(uint32_t firstWord);
    // The game setup's map of transport ids to game player numbers (0..15).
    void SetGamePlayer(uint32_t playerId, int gamePlayer);
    int GamePlayerOf(uint32_t playerId) const;
    // The slot of a player of the table, -1 when the id is not there.
    int FindSlot(uint32_t playerId) const;
    // The slot whose player has the game player number; -1 when none.
    int FindSlotOfGamePlayer(int gamePlayer) const;

    // ---- enumeration (enumeration.cpp) ----
    int StartHostEnumeration();
    int StopHostEnumeration();
    void ClearHostList();
    const SSessionList& HostList() const { return m_hosts; }

    // ---- the lock, the transport's messages, the send thread (message_handler.cpp) ----
    void AcquireNetworkLock() { m_lock.Acquire(); }
    void ReleaseNetworkLock() { m_lock.Release(); }
    CNetworkLock& Lock() { return m_lock; }
    uint32_t OnPeerMessage(IPeerTransport* from, uint32_t number, void* message);
    int AddNetTimer(CNetTimer* timer);
    int RemoveNetTimer(CNetTimer* timer);

    // ---- the network tick (network_tick.cpp) ----
    void NetworkTick();

    // ---- the turn exchange ----
    // The local player's command into the client channel: 1, or 0 when 20 are pending (or no
    // session, or a command above kMaxTurnEntryBytes).
    int QueuePlayerCommand(const uint8_t* data, uint32_t size);
    // The host refuses every incoming connection from now on (the game's countdown has begun).
    void CloseToNewcomers();
    // The game starts: the turns run from now on.
    void StartNetworkGameClock();
    bool IsGameRunning() const { return (m_status & SessionStatus::kGameRunning) != 0; }
    // Hosting or joined.
    bool IsNetworkGame() const { return (m_status & (SessionStatus::kJoined | SessionStatus::kHosting)) != 0; }
    int32_t TurnLength();
    // The game steps while the tick counter is below this and the session is not paused.
    uint32_t AllowedTick();
    bool IsWaitingForTurn();
    bool IsPaused() const { return m_turns.paused != 0; }

    // ---- file transfer (transfer/file_transfer.cpp) ----
    // Sends a registered file to the player of a slot, or to a player id; under the lock.
    EFileSend SendFileToSlot(int slot, const char* name);
    EFileSend SendFile(uint32_t targetId, const char* name);
    // Types 6 and 7 for the sender to their sender; types 1 to 5 for the receiver from theirs.
    void HandleFileSenderMessage(uint32_t senderId, const uint8_t* data, uint32_t size);
    void HandleFileReceiverMessage(uint32_t senderId, const uint8_t* data, uint32_t size);
    // Cancels every transfer with a player that left.
    void RemoveSendersOfPlayer(uint32_t playerId);
    void RemoveReceiversOfPlayer(uint32_t playerId);
    // Received files are kept only when their key is one the session expects: one this peer
    // asked for, or one the host announced. Forgotten when the session closes.
    void ExpectFile(const uint8_t key[16]);
    bool IsFileExpected(const uint8_t key[16]) const;
    // Where this session's received files land, below the output folder ("Downloads\<16 hex
    // digits>", new for every session).
    const std::string& DownloadFolder() const { return m_downloadFolder; }
    // The file system files are sent from and received into (the program's unless set).
    void SetFileSystem(CFileSystem* files) { m_files = files; }
    CFileSystem* Files() const { return m_files; }
    // A received file was kept: the file-received notification with the sender's slot.
    void OnFileReceived(uint32_t senderId, const uint8_t key[16]);
    CFileSender* FindFileSender(uint32_t targetId) const;
    CFileReceiver* FindFileReceiver(uint32_t senderId) const;

    // ---- voice chat (voice/voice_session.cpp) ----
    // The audio device of the voice chat (none: no voice chat).
    void SetVoiceAudio(IVoiceAudio* audio) { m_voiceAudio = audio; }
    CVoiceChat* Voice() const { return m_voice.Get(); }
    // The local player talks to the game players of the mask (bit n: game player n, 0 to 15),
    // never to muted ones; true when the targets were set, false without a connected client.
    bool UpdateVoicePlayers(uint32_t targetMask);
    // unmute 0 mutes game player n, else unmutes him; the targets follow.
    void SetVoiceMuted(int gamePlayer, int unmute);
    uint32_t VoiceTargetMask() const { return m_voiceTargetMask; }
    uint32_t VoiceMuteMask() const { return m_voiceMuteMask; }
    // Whether frames of the player are played: a present player who is not muted.
    bool HearsVoiceOf(uint32_t playerId) const;

    // ---- waiting status and clock correction (wait_status.cpp) ----
    void ShowNetWaitStatus();
    void UpdateNetClockCorrection();
    bool IsAtAllowedTick();
    int32_t Correction() const { return m_correction; }

    // ---- host migration (resync.cpp) ----
    void OnHostMigrated(bool isNewHost);
    // Only while this peer resynchronises as the new host.
    void OnResyncQueryAtHost(int slot, const uint8_t* message, uint32_t size);
    // Only from the host.
    void OnResyncQueryAtPeer(int slot, const uint8_t* message, uint32_t size);
    // Only from the peer the new host asked for its history.
    void OnResyncHistory(int slot, const uint8_t* message, uint32_t size);
    void ResyncPlayers();

    // ---- state ----
    uint32_t Status() const { return m_status; }
    const SSessionPlayer& Player(int slot) const { return m_players[slot]; }
    int LocalSlot() const { return m_localSlot; }
    uint32_t LocalId() const { return m_localId; }
    uint32_t HostId() const { return m_hostId; }
    SSessionCallbacks& Callbacks() { return m_callbacks; }
    STurnBook& Turns() { return m_turns; }
    CTurnChannel* ClientChannel() const { return m_clientChannel.Get(); }
    CTurnChannel* HostChannel() const { return m_hostChannel.Get(); }
    CTurnReceiver* Collector() const { return m_collector.Get(); }
    CTurnReceiver* Executor() const { return m_executor.Get(); }
    IPeerTransport* Peer() const { return m_peer; }
    INetGameLink& Game() { return m_game; }
    CTurnWire& Wire() { return m_wire; }
    uint64_t NowMs() const { return m_clock.NowNs() / 1000000u; }
    // Waits until the send thread has handled everything queued for it (tests).
    void WaitForSendThread();

    // Used by the turn objects.
    void RegisterNetObject(CNetObject* object);
    void UnregisterNetObject(CNetObject* object);
    // The host channel's turn issue (turn_issue.cpp), step 1 of its send.
    void IssueTurn(IPeerTransport* peer);
    // Sends a message built by the session (resend requests, resync queries and histories).
    uint32_t SendMessage(uint32_t playerId, const uint8_t* data, uint32_t size, uint32_t flags);

private:
    struct SPeerSink;
    struct SReceived;
    struct SPeerHolder;

    // session.cpp
    void CreateHostTurnObjects();
    void CreateClientTurnObjects();
    void ReleaseTurnObjects();
    void RetireOrDestroyPeer();
    void ApplyLocalPort(SNetAddress& device);
    // message_handler.cpp
    uint32_t OnCreatePlayer(const SPlayerMsg& message);
    uint32_t OnDestroyPlayer(const SPlayerMsg& message);
    void OnSendComplete(const SSendCompleteMsg& message);
    void OnEnumAnswer(const SEnumHostsResponseMsg& answer);
    bool IsLiveNetObject(const CNetObject* object) const;
    void StartSendThread();
    void StopSendThread();
    void SendThreadMain();
    // network_tick.cpp
    void ReportSessionList();
    void ReportPlayers();
    void DispatchMessage(const SReceived& message);
    void RunTurnSteps();
    void RunTimers();
    void HandleTurnMessage(uint32_t senderId, int slot, const uint8_t* data, uint32_t size);
    void HandleResendRequest(uint32_t senderId, const uint8_t* data, uint32_t size);
    // turn_issue.cpp
    void ResendToLaggingPlayers(IPeerTransport* peer);
    void HandOverDepartedPlayers();
    // transfer/file_transfer.cpp: a new download folder; every transfer cancelled.
    void StartFileTransfers();
    void EndFileTransfers();
    // voice/voice_session.cpp: the voice chat starts (host or joined) and stops with the session.
    void StartVoice(bool host);
    void StopVoice();
    // resync.cpp
    void SendHistorySince(int32_t number);
    int32_t OwnLastExecuted() const;
    // The new host's step once a report came in or a player left: when every present player
    // has reported, it takes its history and resynchronises, or asks the most advanced peer.
    void CheckResyncComplete();

    PeerFactory m_makePeer;
    INetGameLink& m_game;
    IClock& m_clock;
    CNetworkLock m_lock;

    // The session record. The status is read without the lock where a newcomer knocks.
    std::atomic<uint32_t> m_status{0};
    std::unique_ptr<SPeerHolder> m_peerHolder;
    IPeerTransport* m_peer = nullptr; // the holder's transport
    std::vector<std::unique_ptr<SPeerHolder>> m_retired;
    SNetAddress m_device;
    SNetAddress m_hostAddress;
    bool m_hasHostAddress = false;
    uint64_t m_connectHandle = 0;
    std::vector<SNetGuid> m_providers;
    int m_providerIndex = -1;
    SNetGuid m_provider;
    SProviderCaps m_providerCaps;
    SNetGuid m_applicationKey;
    std::u16string m_password;
    uint32_t m_localId = 0;
    int m_localSlot = 0;
    uint32_t m_hostId = 0;
    SSessionPlayer m_players[kSlots];
    int m_playersChanged = 0;
    CHashMap<uint32_t, int32_t> m_slotMap;
    CHashMap<uint32_t, int32_t> m_gamePlayerMap;
    std::map<uint32_t, SetupMessageHandler> m_setupHandlers;
    SSessionCallbacks m_callbacks;
    SSessionList m_hosts;
    CTurnWire m_wire;
    std::vector<uint8_t> m_scratch;

    // The handler's queues.
    std::vector<std::unique_ptr<SReceived>> m_received;
    std::vector<TRefPtr<CNetObject>> m_deferred;
    std::vector<CNetObject*> m_liveObjects;
    std::vector<CNetTimer*> m_timers;

    // The send thread.
    std::thread m_sendThread;
    std::mutex m_sendMutex;
    std::condition_variable m_sendWake;
    bool m_sendEvent = false;
    bool m_stopEvent = false;
    bool m_sendBusy = false;
    std::vector<TRefPtr<CNetObject>> m_sendQueue; // under the network lock

    // The turn objects and values.
    TRefPtr<CTurnChannel> m_clientChannel;
    TRefPtr<CTurnChannel> m_hostChannel;
    TRefPtr<CTurnReceiver> m_collector;
    TRefPtr<CTurnReceiver> m_executor;
    STurnBook m_turns;
    uint64_t m_gameStartMs = 0;

    // The file transfers, by player id and transfer id.
    std::map<std::pair<uint32_t, uint16_t>, TRefPtr<CFileSender>> m_fileSenders;
    std::map<std::pair<uint32_t, uint16_t>, TRefPtr<CFileReceiver>> m_fileReceivers;
    std::vector<SKey16> m_expectedFiles;
    std::string m_downloadFolder;
    CFileSystem* m_files = nullptr;

    // The voice chat of the session and its masks of game players.
    IVoiceAudio* m_voiceAudio = nullptr;
    TRefPtr<CVoiceChat> m_voice;
    uint32_t m_voiceTargetMask = 0;
    uint32_t m_voiceMuteMask = 0;

    // Waiting status and clock correction.
    uint64_t m_waitStartMs = 0;
    int m_lastWaitedPlayer = -1;
    int32_t m_correction = 0;
    int32_t m_calmCounter = 0;
    int32_t m_correctionStopped = 0;

    // Resynchronisation: per slot the last executed entry number reported, with a bit of the
    // mask set once the slot has reported (a peer may really have executed entry 0 alone);
    // whether this peer resynchronises as a new host, and the peer it asked for its history.
    int32_t m_resyncTable[kSlots] = {};
    uint32_t m_resyncReported = 0;
    bool m_migrating = false;
    uint32_t m_historyFrom = 0;
    // Reports that came before this peer knew it hosts (a peer that saw the host leave sooner
    // took it for the new host already): per slot its number, with a bit of the mask set.
    int32_t m_earlyReports[kSlots] = {};
    uint32_t m_earlyReportMask = 0;
};
