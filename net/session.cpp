// Starting and closing a session, hosting and joining, and the operations of the session layer
// that the screens call: sends, chat, the host's game data, latency, players the game dropped.

#include "net/net_session.h"
#include "net/session_local.h"

#include "core/io/streams/file_stream.h"
#include "net/net_config.h"
#include "net/net_game_link.h"
#include "net/turn_channel.h"
#include "net/transfer/file_receiver.h"
#include "net/transfer/file_sender.h"
#include "net/turn_receiver.h"
#include "net/voice/voice_chat.h"

#include <algorithm>

namespace {

// Null becomes an empty string, so the callers can hand on optional texts unchecked.
std::u16string Text(const char16_t* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

// Each UTF-16 unit becomes one byte, and a unit outside ASCII becomes '?', so the length stays the
// same. Null gives an empty string.
std::string NarrowHost(const char16_t* text)
{
    std::string out;
    for (const char16_t* c = text; c != nullptr && *c != 0; ++c)
        out.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
    return out;
}

} // namespace

CNetSession::CNetSession(PeerFactory makePeer, INetGameLink& game, IClock& clock)
    : m_makePeer(std::move(makePeer)), m_game(game), m_clock(clock)
{
    m_turns.Clear(0);
}

// CloseSession leaves out StopSendThread and the clearing of m_retired when the calling thread
// holds the lock. The destructor does both regardless, so nothing is left over from such a close.
CNetSession::~CNetSession()
{
    CloseSession();
    StopSendThread();
    m_retired.clear();
}

// ---- start and close ----------------------------------------------------------------------------

int CNetSession::StartSession(int /*mode*/)
{
    // Transports that an earlier close had to put aside are destroyed here, under the same lock
    // condition as in RetireOrDestroyPeer.
    if (!m_lock.IsHeldByMe())
        m_retired.clear();
    m_status = SessionStatus::kExists;
    std::unique_ptr<IPeerTransport> transport = m_makePeer ? m_makePeer() : nullptr;
    if (transport == nullptr)
        return 0;
    auto holder = std::make_unique<SPeerHolder>();
    holder->sink = std::make_unique<SPeerSink>();
    // Both pointers are set before Initialize receives the sink, because OnPeerMessage uses the
    // session pointer without a test.
    holder->sink->session = this;
    holder->sink->peer = transport.get();
    if (transport->Initialize(holder->sink.get()) != PeerResult::kOk)
        return 0;
    holder->transport = std::move(transport);
    // The members change only after Initialize succeeded. m_peer is a borrowed pointer into the
    // holder and has to be cleared whenever the holder is given away.
    m_peerHolder = std::move(holder);
    m_peer = m_peerHolder->transport.get();
    // The provider list is asked for once a run; later sessions keep it.
    if (m_providers.empty())
        m_providers = m_peer->EnumServiceProviders();
    m_device = SNetAddress{};
    m_device.provider = m_provider;
    m_hasHostAddress = false;
    m_turns.Start(m_game.GameTick());
    // Without this reset, reports left from an earlier session would count as answers in this
    // session's first host migration.
    std::fill(std::begin(m_resyncTable), std::end(m_resyncTable), 0);
    m_resyncReported = 0;
    m_earlyReportMask = 0;
    m_migrating = false;
    m_historyFrom = 0;
    StartFileTransfers();
    StartSendThread();
    for (SSessionPlayer& player : m_players)
        player = SSessionPlayer{};
    m_playersChanged = 0;
    m_localId = 0;
    m_localSlot = 0;
    m_hostId = 0;
    m_timers.clear();
    m_password.clear();
    // Pack and Unpack read the mode at every call, so it is set here before the session's payloads
    // pass through the codec.
    m_wire.Codec().SetStreamMode(m_callbacks.streamMode);
    return 1;
}

// Works in stages: queues and turn objects are emptied under the lock, the transport is closed
// after this scope has released it, and then the holder is retired. A caller that already holds
// the lock still gets a closed session, but the steps that end threads are left for later.
int CNetSession::CloseSession()
{
    bool active = false;
    {
        CNetworkLockScope lock(m_lock);
        // SSessionList::Clear zeroes the handle, so the cancel has to come before the list is
        // emptied.
        if (m_peer != nullptr && (m_hosts.state & SessionListState::kEnumerating) != 0 && m_hosts.handle != 0)
            m_peer->CancelAsyncOperation(m_hosts.handle);
        ClearHostList();
        // Dropping an SReceived returns its buffer to its transport, so the records must go while
        // that transport still exists.
        m_received.clear();
        m_timers.clear();
        m_deferred.clear();
        m_sendQueue.clear();
        {
            // The flag is set under the mutex so that a thread which tests it under the same mutex
            // cannot miss the wake-up between its test and its wait.
            std::lock_guard<std::mutex> guard(m_sendMutex);
            m_stopEvent = true;
        }
        m_sendWake.notify_all();
        // Remembered before m_status is zeroed, because the decision to close the transport is
        // taken after the lock is released.
        active = (m_status & (SessionStatus::kJoined | SessionStatus::kHosting)) != 0;
        m_status = 0;
        EndFileTransfers();
        StopVoice();
        m_voiceTargetMask = 0;
        m_voiceMuteMask = 0;
        ReleaseTurnObjects();
    }
    if (active && m_peer != nullptr)
        m_peer->Close();
    m_hasHostAddress = false;
    m_connectHandle = 0;
    RetireOrDestroyPeer();
    if (!m_lock.IsHeldByMe())
        StopSendThread();
    m_turns.Clear(m_game.GameTick());
    m_password.clear();
    return 1;
}

void CNetSession::RetireOrDestroyPeer()
{
    // A transport's thread may wait for the lock in its handler: it is only ended while this
    // thread does not hold the lock, else kept until the next start or close.
    if (m_peerHolder != nullptr)
        m_retired.push_back(std::move(m_peerHolder));
    // Cleared even when the holder is only put aside, so the null tests in the other methods
    // refuse work on a retired transport.
    m_peer = nullptr;
    if (!m_lock.IsHeldByMe())
        m_retired.clear();
}

// The host is also a player, so it gets both halves: a client channel aimed at m_hostId with an
// executor, and a host channel aimed at all players with a collector. The client channel takes the
// value m_hostId has now; OnHostMigrated retargets it when the host changes.
void CNetSession::CreateHostTurnObjects()
{
    m_clientChannel = TRefPtr<CTurnChannel>::Adopt(new CTurnChannel(*this, false, m_hostId));
    m_hostChannel = TRefPtr<CTurnChannel>::Adopt(new CTurnChannel(*this, true, kAllPlayers));
    m_executor = TRefPtr<CTurnReceiver>::Adopt(new CTurnReceiver(*this, false));
    m_collector = TRefPtr<CTurnReceiver>::Adopt(new CTurnReceiver(*this, true));
}

// A joined peer gets the client half only. OnHostMigrated adds the host channel and the collector
// if this peer takes over.
void CNetSession::CreateClientTurnObjects()
{
    m_clientChannel = TRefPtr<CTurnChannel>::Adopt(new CTurnChannel(*this, false, m_hostId));
    m_executor = TRefPtr<CTurnReceiver>::Adopt(new CTurnReceiver(*this, false));
}

// This drops the session's own references; an object that is still referenced elsewhere lives on
// until that reference ends.
void CNetSession::ReleaseTurnObjects()
{
    m_hostChannel = TRefPtr<CTurnChannel>();
    m_clientChannel = TRefPtr<CTurnChannel>();
    m_collector = TRefPtr<CTurnReceiver>();
    m_executor = TRefPtr<CTurnReceiver>();
}

// ---- provider and addresses ---------------------------------------------------------------------

int CNetSession::SelectServiceProvider(int index)
{
    if (m_peer == nullptr || index < 0 || index >= static_cast<int>(m_providers.size()))
        return 0;
    m_providerIndex = index;
    // The choice is stored before the capabilities are asked for, so it stands even when that
    // query fails and the result is 0.
    m_provider = m_providers[static_cast<size_t>(index)];
    m_device.provider = m_provider;
    m_providerCaps = SProviderCaps{};
    return m_peer->GetSPCaps(m_provider, &m_providerCaps) == PeerResult::kOk ? 1 : 0;
}

int CNetSession::BuildHostAddress(const char16_t* host, uint32_t port, const char16_t* playerName,
                                  const char16_t* password, int acceptAny)
{
    m_hostAddress = SNetAddress{};
    m_hostAddress.provider = m_device.provider;
    // Only the low 16 bits count: 70000 becomes 4464. The value 0xFFFF, which is also what -1
    // turns into, selects kDefaultPort, while 0 stays 0.
    const uint32_t port16 = port & 0xFFFF;
    m_hostAddress.port = port16 == 0xFFFF ? kDefaultPort : port16;
    m_hostAddress.host = NarrowHost(host);
    m_hasHostAddress = true;
    // StartSession clears the player slots, the status and the password, so this method has to run
    // after it or the values stored here are lost.
    m_players[0].name = CRefWString(playerName != nullptr ? playerName : u"");
    m_status |= SessionStatus::kDirectAddress;
    if (acceptAny != 0)
        m_status |= SessionStatus::kAcceptAny;
    m_password = Text(password);
    ApplyLocalPort(m_device);
    // An empty host text gives 0, but the address, the flags and the password have been stored by
    // then.
    return m_hostAddress.host.empty() ? 0 : 1;
}

int CNetSession::ReleaseHostAddress()
{
    CNetworkLockScope lock(m_lock);
    m_hostAddress = SNetAddress{};
    m_hasHostAddress = false;
    return 1;
}

// The port in the configuration file replaces the one in the given address. If the file does not
// open or yields port 0, the address keeps its port.
void CNetSession::ApplyLocalPort(SNetAddress& device)
{
    CFileStream file;
    if (file.Open("NetConfig.cfg", kStreamRead) == 0)
        return;
    if (const uint32_t port = ReadLocalPort(file); port != 0)
        device.port = port;
}

// ---- hosting and joining ------------------------------------------------------------------------

int CNetSession::HostSession(const char16_t* sessionName, const char16_t* playerName, const char16_t* password,
                             int32_t port)
{
    if (m_peer == nullptr)
        return 0;
    // Hosting ends a running search for sessions. Handle and flag are cleared together, so that a
    // later close does not cancel the same operation again.
    if ((m_hosts.state & SessionListState::kEnumerating) != 0 && m_hosts.handle != 0) {
        m_peer->CancelAsyncOperation(m_hosts.handle);
        m_hosts.handle = 0;
        m_hosts.state &= static_cast<uint8_t>(~SessionListState::kEnumerating);
    }
    // Port -1 keeps the port m_device already has and, further down, leaves kNoNameServer unset.
    // Any other value is cut to 16 bits.
    if (port != -1)
        m_device.port = static_cast<uint32_t>(port) & 0xFFFF;
    SPeerInfo info;
    info.name = Text(playerName);
    m_peer->SetPeerInfo(info);
    SSessionDesc desc;
    desc.flags = SessionFlag::kMigrateHost;
    if (port != -1)
        desc.flags |= SessionFlag::kNoNameServer;
    desc.password = Text(password);
    if (!desc.password.empty())
        desc.flags |= SessionFlag::kRequirePassword;
    desc.application = m_applicationKey;
    desc.maxPlayers = kMaxPlayers;
    desc.name = Text(sessionName);
    // The lock spans Host and the creation of the turn objects, so a handler on another thread
    // that takes this lock cannot run between the two.
    CNetworkLockScope lock(m_lock);
    const bool hosted = m_peer->Host(desc, m_device) == PeerResult::kOk;
    if (hosted)
        m_status |= SessionStatus::kHosting;
    CreateHostTurnObjects();
    if (hosted)
        StartVoice(true);
    return hosted ? 1 : 0;
}

// Only starts the connection: 1 means that the attempt is pending, with m_connectHandle naming it,
// and not that the session has been joined.
int CNetSession::JoinSession(CSessionEntry* entry, const char16_t* playerName, const char16_t* password)
{
    m_connectHandle = 0;
    if (m_peer == nullptr || entry == nullptr)
        return 0;
    if ((m_hosts.state & SessionListState::kEnumerating) != 0 && m_hosts.handle != 0) {
        m_peer->CancelAsyncOperation(m_hosts.handle);
        m_hosts.handle = 0;
        m_hosts.state &= static_cast<uint8_t>(~SessionListState::kEnumerating);
    }
    SPeerInfo info;
    info.name = Text(playerName);
    m_peer->SetPeerInfo(info);
    // The password goes into the list entry itself, so it stays there after this call. A null or
    // empty one leaves the entry's description as it is.
    if (password != nullptr && password[0] != 0) {
        entry->desc.password = password;
        entry->desc.flags |= SessionFlag::kRequirePassword;
    }
    ApplyLocalPort(entry->deviceAddress);
    const uint32_t result = m_peer->Connect(entry->desc, entry->hostAddress, entry->deviceAddress, &m_connectHandle);
    // Any result other than kPending counts as a failure, and kConnecting is then not set.
    if (result != PeerResult::kPending)
        return 0;
    m_status |= SessionStatus::kConnecting;
    return 1;
}

// ---- sends ----------------------------------------------------------------------------------------

uint32_t CNetSession::SendMessage(uint32_t playerId, const uint8_t* data, uint32_t size, uint32_t flags)
{
    if (m_peer == nullptr)
        return PeerResult::kNotReady;
    CNetworkLockScope lock(m_lock);
    // The handle ends with this call, so a caller cannot cancel a single message later.
    uint64_t handle = 0;
    return m_peer->SendTo(playerId, data, size, 0, nullptr, &handle, flags);
}

int CNetSession::SendToPlayer(const uint8_t* data, uint32_t size, uint32_t playerId)
{
    const uint32_t result = SendMessage(playerId, data, size, SendFlag::kGuaranteed | SendFlag::kPriorityHigh);
    // A guaranteed send may still be under way on return, so kPending counts as success beside
    // kOk.
    return result == PeerResult::kOk || result == PeerResult::kPending ? 1 : 0;
}

int CNetSession::SendChatTextToSlot(int slot, const char16_t* text)
{
    if (m_peer == nullptr || text == nullptr || text[0] == 0 || slot < -1 || slot >= kSlots)
        return 0;
    // Slot -1 addresses all players; the range test above lets it through for that purpose.
    const uint32_t receiver = slot == -1 ? kAllPlayers : m_players[slot].id;
    const std::u16string chat(text);
    // A zero first word of four bytes, then the text in 16-bit units with a closing zero: "hi"
    // takes 4 + 2 * 3 = 10 bytes. The vector starts zeroed, so neither the first word nor the
    // terminator is written separately.
    std::vector<uint8_t> message(4 + 2 * (chat.size() + 1), 0);
    for (size_t i = 0; i < chat.size(); ++i)
        WriteU16(message.data() + 4 + 2 * i, chat[i]);
    const uint32_t result =
        SendMessage(receiver, message.data(), static_cast<uint32_t>(message.size()), SendFlag::kNoComplete);
    return result == PeerResult::kPending ? 1 : 0;
}

// The mask names game players, not session slots: 0x5 reaches game players 0 and 2, whichever
// slots they sit in. The result is 1 even when nobody matched or a send failed.
int CNetSession::SendChatText(const char16_t* text, uint32_t mask)
{
    for (int slot = 0; slot < kSlots; ++slot) {
        if ((m_players[slot].flags & SessionPlayerFlag::kPresent) == 0)
            continue;
        const int player = GamePlayerOf(m_players[slot].id);
        // The range test comes before the shift, because a player without a mapping has the number
        // -1 and shifting by that is undefined.
        if (player >= 0 && player < 16 && ((mask & 0xFFFF) & (1u << player)) != 0)
            SendChatTextToSlot(slot, text);
    }
    return 1;
}

int CNetSession::SetSessionGameData(const uint8_t* data, uint32_t size)
{
    if (m_peer == nullptr)
        return 0;
    // The current description is read first and only its game data replaced, so that the name,
    // flags and other fields survive the write.
    SSessionDesc desc;
    if (m_peer->GetApplicationDesc(&desc) != PeerResult::kOk)
        return 0;
    // Null data empties the game data, whatever size says.
    desc.gameData.assign(data, data + (data != nullptr ? size : 0));
    return m_peer->SetApplicationDesc(desc) == PeerResult::kOk ? 1 : 0;
}

// Returns milliseconds. A 0 stands for this peer's own slot, an absent player and a failed query
// alike, so it does not prove a fast connection.
uint32_t CNetSession::GetPlayerLatency(int slot)
{
    if (m_peer == nullptr || slot < 0 || slot >= kSlots || (m_players[slot].flags & SessionPlayerFlag::kPresent) == 0)
        return 0;
    if (FindSlot(m_localId) == slot)
        return 0;
    uint32_t ms = 0;
    if (m_peer->GetRoundTripMs(m_players[slot].id, &ms) != PeerResult::kOk)
        return 0;
    return ms;
}

// ---- players ------------------------------------------------------------------------------------

int CNetSession::FindSlot(uint32_t playerId) const
{
    // The map's answer is accepted only if the slot still carries this id. A stale mapping, for
    // instance after the slot was cleared or reused, therefore gives -1 instead of another
    // player's slot. Id 0 marks an empty slot and is never looked up.
    int32_t slot = -1;
    if (playerId == 0 || !m_slotMap.Lookup(playerId, slot) || slot < 0 || slot >= kSlots ||
        m_players[slot].id != playerId)
        return -1;
    return slot;
}

int CNetSession::FindSlotOfGamePlayer(int gamePlayer) const
{
    for (int slot = 0; slot < kSlots; ++slot)
        if (m_players[slot].id != 0 && GamePlayerOf(m_players[slot].id) == gamePlayer)
            return slot;
    return -1;
}

void CNetSession::SetGamePlayer(uint32_t playerId, int gamePlayer) { m_gamePlayerMap[playerId] = gamePlayer; }

int CNetSession::GamePlayerOf(uint32_t playerId) const
{
    int32_t player = -1;
    return m_gamePlayerMap.Lookup(playerId, player) ? player : -1;
}

// Removes the game player mapping and takes the slot out of the turn exchange. The entry in
// m_players stays untouched, so FindSlot can still find the player afterwards.
void CNetSession::RemoveSessionPlayer(uint32_t playerId)
{
    m_gamePlayerMap.RemoveKey(playerId);
    if (m_gamePlayerMap.IsEmpty())
        m_gamePlayerMap.RemoveAll();
    if (const int slot = FindSlot(playerId); slot >= 0)
        m_turns.SetActive(slot, false);
}

// A first word has one handler: emplace does not replace an existing one, so a second registration
// returns 0 and the earlier handler stays until it is unregistered.
int CNetSession::RegisterSetupHandler(uint32_t firstWord, SetupMessageHandler handler)
{
    return m_setupHandlers.emplace(firstWord, std::move(handler)).second ? 1 : 0;
}

int CNetSession::UnregisterSetupHandler(uint32_t firstWord) { return m_setupHandlers.erase(firstWord) != 0 ? 1 : 0; }

// ---- the turn exchange's entry points ---------------------------------------------------------

int CNetSession::QueuePlayerCommand(const uint8_t* data, uint32_t size)
{
    CNetworkLockScope lock(m_lock);
    // Without a client channel there is nowhere to queue the command. An entry of exactly
    // kMaxTurnEntryBytes is still accepted.
    if (m_clientChannel.Get() == nullptr || size > kMaxTurnEntryBytes)
        return 0;
    return m_clientChannel->QueueEntry(data, size, m_localId);
}

void CNetSession::CloseToNewcomers()
{
    CNetworkLockScope lock(m_lock);
    // Status 0 means that no session exists; setting the flag then would make a closed session
    // look like an open one.
    if (m_status != 0)
        m_status |= SessionStatus::kClosedToNewcomers;
}

void CNetSession::StartNetworkGameClock()
{
    CNetworkLockScope lock(m_lock);
    m_status |= SessionStatus::kGameRunning;
    m_gameStartMs = NowMs();
    m_waitStartMs = m_gameStartMs; // the wait for the first turn begins now
    // The game waits for the first turn, and the host issues it at once: a peer whose tick
    // counter moved on after its session started must not step fewer ticks before the first
    // turn than the others.
    const uint32_t tick = m_game.GameTick();
    // At tick 100 with a turn length of 8 this gives 92, so AllowedTick is 100 and
    // IsWaitingForTurn is true at once. If the tick is smaller than the length, the unsigned
    // subtraction wraps, and AllowedTick's addition wraps it back.
    m_turns.lastTurnTick = tick - static_cast<uint32_t>(TurnLength());
    m_turns.lastIssueTick = m_turns.lastTurnTick;
}

// Computed from the current game rate at each call, so a changed rate can also move AllowedTick.
int32_t CNetSession::TurnLength() { return m_turns.TurnLength(m_game.GameRate()); }

uint32_t CNetSession::AllowedTick() { return m_turns.lastTurnTick + static_cast<uint32_t>(TurnLength()); }

// The signed difference keeps the comparison right when the counter wraps: tick 2 against an
// allowed 0xFFFFFFFE gives 4, which means waiting, where a plain comparison would say the
// opposite.
bool CNetSession::IsWaitingForTurn() { return static_cast<int32_t>(m_game.GameTick() - AllowedTick()) >= 0; }
