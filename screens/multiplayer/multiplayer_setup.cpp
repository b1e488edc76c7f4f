/*
 * Keeps the state of a multiplayer game setup (slots, settings, readiness, shared files) the same
 * on the host and the joined players, then counts down and starts the game. A change to a slot, a
 * setting or a player's readiness is normally sent as a message and takes effect when the host's
 * copy of it arrives, on the host's own computer too. A joined player's slot and readiness
 * messages are therefore requests, which the host checks and relays. A newcomer says hello with
 * its file keys, and the host answers with the whole state, a seat and the files it lacks. Once
 * the countdown has begun most sending stops, and the network side only raises a pending flag that
 * the screen's timer turns into the game start. The host's seed and slot order travel in the start
 * message, so that each computer builds the same mission rows.
 */
#include "screens/multiplayer/multiplayer_setup.h"

#include "net/net_session.h"

#include <algorithm>
#include <cstring>

int SSetupMap::UsedCount() const { return static_cast<int>(std::count(std::begin(used), std::end(used), true)); }

// The countdown on the session's timer list: stepped by every network tick while it runs.
class CMultiplayerSetup::CCountdownTimer final : public CNetTimer {
public:
    explicit CCountdownTimer(CMultiplayerSetup& setup) : m_setup(setup) {}
    // Due whenever a countdown runs; the waiting between two counts is done in StepCountdown, not
    // here.
    bool IsDue() override { return m_setup.m_countdown; }
    bool Fire() override { return m_setup.StepCountdown(); }

private:
    CMultiplayerSetup& m_setup;
};

CMultiplayerSetup::CMultiplayerSetup(CNetSession& session, ISetupWorld& world) : m_session(session), m_world(world)
{
}

// The session holds a raw pointer to the timer and handlers that capture this object, so both are
// withdrawn before the members go. The session must still exist at this point.
CMultiplayerSetup::~CMultiplayerSetup()
{
    if (m_timer != nullptr)
        m_session.RemoveNetTimer(m_timer.get());
    UnregisterHandlers();
}

// Returns the setup to an empty, unlocked state, also in the middle of a countdown. The message
// handlers and the view stay as they are.
void CMultiplayerSetup::Reset()
{
    for (SSetupSlot& slot : m_slots)
        slot = SSetupSlot{};
    m_readiness = 0;
    m_settings = SSettingsMessage{};
    m_hasGameType = m_hasMap = false;
    m_files.Clear();
    // The session must let go of the timer before it is destroyed on the next step, or its list
    // would keep a dangling pointer.
    if (m_timer != nullptr)
        m_session.RemoveNetTimer(m_timer.get());
    m_timer.reset();
    m_countdown = false;
    m_countdownValue = 0;
    m_pendingStart = false;
    m_started = false;
}

// ---- registration and sending -----------------------------------------------------------------

void CMultiplayerSetup::RegisterHandlers()
{
    using Handler = void (CMultiplayerSetup::*)(int, const uint8_t*, uint32_t);
    const std::pair<uint32_t, Handler> handlers[] = {
        {SetupMsg::kSlot, &CMultiplayerSetup::OnSlotMessage},
        {SetupMsg::kSettings, &CMultiplayerSetup::OnSettingsMessage},
        {SetupMsg::kStart, &CMultiplayerSetup::OnStartMessage},
        {SetupMsg::kState, &CMultiplayerSetup::OnStateMessage},
        {SetupMsg::kHello, &CMultiplayerSetup::OnHelloMessage},
        {SetupMsg::kFileRequest, &CMultiplayerSetup::OnFileRequestMessage},
        {SetupMsg::kReady, &CMultiplayerSetup::OnReadyMessage},
        {SetupMsg::kCountdown, &CMultiplayerSetup::OnCountdownMessage},
    };
    // The network lock is held over the whole loop, so the handlers are added as one group.
    CNetworkLockScope lock(m_session.Lock());
    for (const auto& [word, handler] : handlers) {
        // Lambdas cannot capture a structured binding in C++17, hence the plain copy.
        const Handler h = handler;
        if (m_session.RegisterSetupHandler(
                word, [this, h](int slot, const uint8_t* data, uint32_t size) { (this->*h)(slot, data, size); }) == 0)
            break;
    }
    m_registered = true;
}

// Walks the words in the order RegisterHandlers adds them and stops at the first one the session
// returns 0 for. Does nothing when no registration was made, so the destructor may call it at any
// time.
void CMultiplayerSetup::UnregisterHandlers()
{
    if (!m_registered)
        return;
    CNetworkLockScope lock(m_session.Lock());
    for (uint32_t word : {SetupMsg::kSlot, SetupMsg::kSettings, SetupMsg::kStart, SetupMsg::kState, SetupMsg::kHello,
                          SetupMsg::kFileRequest, SetupMsg::kReady, SetupMsg::kCountdown})
        if (m_session.UnregisterSetupHandler(word) == 0)
            break;
    m_registered = false;
}

// Asked of the session each time and not stored, so the answer follows a change of the session's
// status.
bool CMultiplayerSetup::IsHost() const { return (m_session.Status() & SessionStatus::kHosting) != 0; }

// The test for a zero id matters: without it an empty player entry would pass for the host while
// the session has no host id.
bool CMultiplayerSetup::FromHost(int sender) const
{
    return sender >= 0 && sender < CNetSession::kSlots && m_session.Player(sender).id != 0 &&
           m_session.Player(sender).id == m_session.HostId();
}

uint32_t CMultiplayerSetup::PlayerIdOf(int playerIndex) const
{
    return playerIndex >= 0 && playerIndex < CNetSession::kSlots ? m_session.Player(playerIndex).id : 0;
}

int CMultiplayerSetup::PlayerIndexOf(uint32_t playerId) const { return playerId != 0 ? m_session.FindSlot(playerId) : -1; }

int CMultiplayerSetup::LowestOpenSlot() const
{
    for (int i = 0; i < kSetupSlots; ++i)
        if (m_slots[i].type == SlotType::kOpen)
            return i;
    return -1;
}

// The test of playerIndex is needed because a human slot can hold occupant -1, when a state or
// start message names a player this computer does not know. Without it, looking up -1 would find
// such a slot.
int CMultiplayerSetup::SlotOf(int playerIndex) const
{
    for (int i = 0; i < kSetupSlots; ++i)
        if (m_slots[i].type == SlotType::kHuman && m_slots[i].occupant == playerIndex && playerIndex >= 0)
            return i;
    return -1;
}

void CMultiplayerSetup::SendToPlayer(const std::vector<uint8_t>& message, uint32_t playerId)
{
    m_session.SendToPlayer(message.data(), static_cast<uint32_t>(message.size()), playerId);
}

void CMultiplayerSetup::SendToAll(const std::vector<uint8_t>& message) { SendToPlayer(message, kAllPlayers); }

// The host speaks to everybody, itself included; a joined player speaks to the host alone, which
// decides whether to pass the message on.
void CMultiplayerSetup::SendToHostOrAll(const std::vector<uint8_t>& message)
{
    SendToPlayer(message, IsHost() ? kAllPlayers : m_session.HostId());
}

// Changes nothing locally: m_slots is updated by ApplySlot when the host's copy arrives. Callers
// must not expect the slot to be different on return, and during the countdown the call is
// dropped.
void CMultiplayerSetup::SendSlot(int slot, int race, int32_t type, uint32_t occupant, const FileKey& computer)
{
    if (m_countdown)
        return;
    SSlotMessage m;
    m.slot = static_cast<uint8_t>(slot);
    m.race = static_cast<uint8_t>(race);
    m.type = type;
    m.occupant = occupant;
    m.computer = computer;
    SendToHostOrAll(BuildSlotMessage(m));
}

void CMultiplayerSetup::SendReady(bool ready)
{
    if (!m_countdown)
        SendToHostOrAll(BuildReadyMessage(m_session.LocalId(), ready));
}

void CMultiplayerSetup::SendSettings(const SSettingsMessage& settings)
{
    if (IsHost() && !m_countdown)
        SendToAll(BuildSettingsMessage(settings));
}

// Sends every setting at once, for instance when a game type brings its own options. The random
// positions flag is not a parameter and keeps its present value.
void CMultiplayerSetup::SendCompleteSettings(const FileKey& gameType, const FileKey& map,
                                             const int32_t options[kSetupOptions])
{
    SSettingsMessage m;
    m.mask = SettingsMask::kAll;
    m.gameType = gameType;
    m.map = map;
    m.randomPositions = m_settings.randomPositions;
    std::copy(options, options + kSetupOptions, m.options);
    SendSettings(m);
}

// Does nothing for an empty key or a file already here. The session is told to expect the file
// before the request leaves, so the answer cannot arrive unannounced. The host only expects; it
// has no host to ask.
void CMultiplayerSetup::Fetch(const FileKey& key)
{
    if (key == FileKey{} || !m_world.FileOfKey(key).empty())
        return;
    m_session.ExpectFile(key.data());
    if (!IsHost())
        SendToPlayer(BuildFileRequestMessage(key), m_session.HostId());
}

void CMultiplayerSetup::Redraw(int slot)
{
    if (m_view != nullptr)
        m_view->ShowSlot(slot);
}

// Lists this computer's shared files, then a joined player sends their keys as its hello. That
// message sets off the host's reply in OnHelloMessage: state, seat and file exchange.
void CMultiplayerSetup::OpenScreen()
{
    const int local = m_session.LocalSlot();
    m_files.Build(m_world.SharedFiles(), local);
    if (!IsHost()) {
        CNetworkLockScope lock(m_session.Lock());
        SendToPlayer(BuildHelloMessage(m_files.Keys()), m_session.HostId());
    }
}

// ---- slots --------------------------------------------------------------------------------------

void CMultiplayerSetup::OnSlotMessage(int sender, const uint8_t* data, uint32_t size)
{
    SSlotMessage m;
    if (!ReadSlotMessage(data, size, &m))
        return;
    if (!FromHost(sender)) {
        // A joined player's request reaches the host: its own seat and race only, in a slot that
        // is open or already its own; the host's copy then comes back to everybody.
        if (!IsHost() || m_countdown)
            return;
        const SSetupSlot& slot = m_slots[m.slot];
        if (m.type == SlotType::kHuman && m.occupant == PlayerIdOf(sender) &&
            (slot.type == SlotType::kOpen || (slot.type == SlotType::kHuman && slot.occupant == sender)))
            SendToAll(std::vector<uint8_t>(data, data + size));
        return;
    }
    // Reached on the host as well, through its own message. There is no countdown test here, so a
    // slot the host opens for a departed player is still applied while the setup is locked.
    ApplySlot(m);
}

// Applies one slot from the host and redraws only what changed. A player sits in one slot at a
// time, so seating somebody who already sits elsewhere is a move.
void CMultiplayerSetup::ApplySlot(const SSlotMessage& m)
{
    const int p = m.type == SlotType::kHuman ? PlayerIndexOf(m.occupant) : -1;
    if (m.type == SlotType::kHuman && p < 0)
        return; // a player this computer does not know (yet): nobody is seated
    SSetupSlot& s = m_slots[m.slot];
    // A new type counts as a change by itself; with the same type only a different race does. The
    // branches below add the changes of occupant and computer script.
    bool changed = m.type != s.type;
    if (changed)
        s.type = m.type;
    else
        changed = m.race != s.race;
    s.race = m.race;
    const uint32_t bit = 1u << m.slot;
    if (m.type == SlotType::kComputer) {
        s.computer = m.computer;
        s.occupant = -1;
        m_readiness &= ~bit;
        Fetch(m.computer);
        // The script may differ even where type and race are the same, so a computer slot is
        // redrawn every time.
        changed = true;
    } else if (m.type == SlotType::kHuman) {
        if (!changed && s.occupant == p)
            return;
        // Looks for the slot the player is leaving. Its readiness moves along: a ready player
        // going from slot 1 to slot 3 turns m_readiness from binary 0010 into 1000, and slot 1 is
        // reset and redrawn. A player who was seated nowhere starts as not ready, while one who
        // merely changes race in its own slot keeps its readiness.
        const int t = [&] {
            for (int i = 0; i < kSetupSlots; ++i)
                if (i != m.slot && m_slots[i].type == SlotType::kHuman && m_slots[i].occupant == p)
                    return i;
            return -1;
        }();
        if (t >= 0) {
            const bool ready = (m_readiness & (1u << t)) != 0;
            m_slots[t] = SSetupSlot{};
            m_readiness &= ~(1u << t);
            m_readiness = ready ? (m_readiness | bit) : (m_readiness & ~bit);
            Redraw(t);
        } else if (s.occupant != p) {
            m_readiness &= ~bit;
        }
        s.occupant = p;
        changed = true;
    } else {
        // An open or closed slot holds nobody, and nobody there is ready.
        s.occupant = -1;
        m_readiness &= ~bit;
    }
    if (changed)
        Redraw(m.slot);
}

// ---- settings -------------------------------------------------------------------------------------

void CMultiplayerSetup::OnSettingsMessage(int sender, const uint8_t* data, uint32_t size)
{
    SSettingsMessage m;
    if (FromHost(sender) && ReadSettingsMessage(data, size, &m))
        ApplySettings(m);
}

void CMultiplayerSetup::ApplySettings(const SSettingsMessage& m)
{
    // A chosen game type or map: the host chooses only among what it has (else nothing further
    // of the message applies); a joined player expects what it lacks and fetches it.
    const auto choose = [&](const FileKey& key, FileKey* chosen, bool* has) {
        const bool present = !m_world.FileOfKey(key).empty();
        // The old key stays in the settings but the flag is cleared, and PressStart refuses to
        // start until a present file is chosen.
        if (IsHost() && !present) {
            *has = false;
            return false;
        }
        *chosen = key;
        *has = true;
        if (!present) {
            m_session.ExpectFile(key.data());
            if (m_autoDownload)
                Fetch(key);
        }
        return true;
    };
    // Game type comes before map, and a refusal by the host leaves at once: the later parts of the
    // message, the publishing and the redraw are all skipped.
    if ((m.mask & SettingsMask::kGameType) != 0 && !choose(m.gameType, &m_settings.gameType, &m_hasGameType))
        return;
    if ((m.mask & SettingsMask::kMap) != 0 && !choose(m.map, &m_settings.map, &m_hasMap))
        return;
    // Two levels of mask: kOptions opens the block, and bit 16 + i selects each option. A message
    // with kOptions and bit 18 changes options[2] and leaves the others alone.
    const bool options = (m.mask & SettingsMask::kOptions) != 0;
    if (options)
        for (int i = 0; i < kSetupOptions; ++i)
            if ((m.mask & (1u << (16 + i))) != 0)
                m_settings.options[i] = m.options[i];
    if ((m.mask & SettingsMask::kRandomPositions) != 0)
        m_settings.randomPositions = m.randomPositions;
    // The host lists its game with the chosen map; a started game says so instead.
    if (IsHost() && m_hasMap && !m_countdown)
        Publish(0);
    if (m_view != nullptr) {
        m_view->ShowSettings();
        if (options || (m.mask & SettingsMask::kMap) != 0)
            m_view->RefreshSlots();
    }
}

// Sends one player a snapshot of the whole setup. Occupants travel as player ids, because the
// receiver turns them into its own player indices. A game type or map not chosen leaves its key
// empty, which OnStateMessage reads as none.
void CMultiplayerSetup::SendState(uint32_t playerId)
{
    SStateMessage m;
    if (m_hasGameType)
        m.gameType = m_settings.gameType;
    if (m_hasMap)
        m.map = m_settings.map;
    // Options travel as a signed byte and are read back as an unsigned one: 200 is sent as -56 and
    // becomes 200 again. Only values from 0 to 255 survive the trip.
    for (int i = 0; i < kSetupOptions; ++i)
        m.options[i] = static_cast<int8_t>(m_settings.options[i]);
    for (int i = 0; i < kSetupSlots; ++i) {
        const SSetupSlot& s = m_slots[i];
        m.slots[i].type = s.type;
        m.slots[i].occupant = s.type == SlotType::kHuman ? PlayerIdOf(s.occupant) : 0;
        m.slots[i].race = s.race;
        m.slots[i].computer = s.computer;
    }
    m.randomPositions = m_settings.randomPositions;
    m.readiness = static_cast<uint16_t>(m_readiness);
    SendToPlayer(BuildStateMessage(m), playerId);
}

// Replaces the joined player's whole setup with the host's snapshot; nothing is merged. The host
// ignores such a message, since its own state is the source.
void CMultiplayerSetup::OnStateMessage(int sender, const uint8_t* data, uint32_t size)
{
    SStateMessage m;
    if (IsHost() || !FromHost(sender) || !ReadStateMessage(data, size, &m))
        return;
    m_readiness = m.readiness;
    m_hasGameType = m.gameType != FileKey{};
    m_settings.gameType = m.gameType;
    m_hasMap = m.map != FileKey{};
    m_settings.map = m.map;
    // The joining player asks for what it lacks whatever its automatic download says.
    for (const FileKey* key : {&m.gameType, &m.map})
        if (*key != FileKey{})
            Fetch(*key);
    for (int i = 0; i < kSetupOptions; ++i)
        m_settings.options[i] = static_cast<uint8_t>(m.options[i]);
    m_settings.randomPositions = m.randomPositions;
    for (int i = 0; i < kSetupSlots; ++i) {
        SSetupSlot& s = m_slots[i];
        s.type = m.slots[i].type;
        s.race = m.slots[i].race;
        // A human whose id is not known here leaves the slot human with occupant -1, unlike
        // ApplySlot, which drops such a message.
        s.occupant = s.type == SlotType::kHuman ? PlayerIndexOf(m.slots[i].occupant) : -1;
        s.computer = s.type == SlotType::kComputer ? m.slots[i].computer : FileKey{};
        if (s.type == SlotType::kComputer)
            Fetch(s.computer);
    }
    if (m_view != nullptr) {
        m_view->ShowSettings();
        m_view->RefreshSlots();
    }
}

// ---- hello, files, readiness ------------------------------------------------------------------

void CMultiplayerSetup::OnHelloMessage(int sender, const uint8_t* data, uint32_t size)
{
    // The same message has two meanings: from the host it lists files about to be sent, and to the
    // host it lists the files a joined player has.
    std::vector<FileKey> keys;
    if (!ReadHelloMessage(data, size, &keys))
        return;
    if (!IsHost()) {
        // The host announces the files it is about to send.
        if (FromHost(sender))
            for (const FileKey& key : keys)
                m_session.ExpectFile(key.data());
        return;
    }
    const uint32_t senderId = PlayerIdOf(sender);
    if (senderId == 0 || senderId == m_session.LocalId())
        return;
    // The snapshot goes out before the seat is given, so the newcomer learns its seat from the
    // slot message, like everybody else.
    SendState(senderId);
    const int open = LowestOpenSlot();
    // A player who already has a seat is not given a second one by a repeated hello. With no open
    // slot the player gets the state and stays unseated.
    if (open >= 0 && SlotOf(sender) < 0)
        SendSlot(open, 0, SlotType::kHuman, senderId);
    for (const FileKey& key : keys)
        if (m_files.AddHolder(key, sender) && m_world.FileOfKey(key).empty()) {
            m_session.ExpectFile(key.data());
            SendToPlayer(BuildFileRequestMessage(key), senderId);
        }
    PushToPlayers();
}

// Sends each present player the shared files that the host holds and the player does not. Called
// again whenever a player says hello or a file reaches the host, so files spread as they come in.
void CMultiplayerSetup::PushToPlayers()
{
    if (!IsHost())
        return;
    const int local = m_session.LocalSlot();
    for (int p = 0; p < CNetSession::kSlots; ++p) {
        const SSessionPlayer& player = m_session.Player(p);
        if (p == local || player.id == 0 || (player.flags & SessionPlayerFlag::kPresent) == 0)
            continue;
        std::vector<CSharedFileList::SRecord*> lacking;
        std::vector<FileKey> keys;
        // Bit p of holders stands for player p. With the host at 0, a record with holders binary
        // 0001 is lacking for player 2, and becomes 0101 once the file is sent.
        for (CSharedFileList::SRecord& record : m_files.Records())
            if ((record.holders & (1u << p)) == 0 && (record.holders & (1u << local)) != 0) {
                lacking.push_back(&record);
                keys.push_back(record.key);
            }
        if (lacking.empty())
            continue;
        // The list must go first: it makes the receiver expect these files before their data
        // comes.
        SendToPlayer(BuildHelloMessage(keys), player.id);
        for (CSharedFileList::SRecord* record : lacking) {
            const std::string name = m_world.FileOfKey(record->key);
            // The player counts as a holder from the moment the session takes the file, not from
            // its arrival, so the next call does not send it twice. A refused file keeps its bit
            // clear and is tried again then.
            if (!name.empty() && m_session.SendFileToSlot(p, name.c_str()) != kFileRefused)
                record->holders |= 1u << p;
        }
    }
}

void CMultiplayerSetup::OnFileRequestMessage(int sender, const uint8_t* data, uint32_t size)
{
    FileKey key;
    if (!ReadFileRequestMessage(data, size, &key))
        return;
    // The asker must be a known player other than this computer; an id of 0 means nobody is at
    // that index.
    const uint32_t askerId = PlayerIdOf(sender);
    if (askerId == 0 || askerId == m_session.LocalId())
        return;
    // Only files of the setup go out: shared files this computer holds, the chosen game type
    // and map (with the map's land), and the scripts of the computer players seated.
    std::vector<FileKey> files;
    const CSharedFileList::SRecord* shared = m_files.Find(key);
    if (shared != nullptr && (shared->holders & (1u << m_session.LocalSlot())) != 0) {
        files.push_back(key);
    } else if (m_hasGameType && key == m_settings.gameType) {
        files.push_back(key);
    } else if (m_hasMap && key == m_settings.map) {
        files.push_back(key);
        SSetupMap map;
        if (m_world.ReadMap(key, &map) && map.land != FileKey{})
            files.push_back(map.land);
    } else {
        for (const SSetupSlot& slot : m_slots)
            if (slot.type == SlotType::kComputer && slot.computer == key) {
                files.push_back(key);
                break;
            }
    }
    if (files.empty())
        return;
    SendToPlayer(BuildHelloMessage(files), askerId);
    for (const FileKey& file : files) {
        const std::string name = m_world.FileOfKey(file);
        if (!name.empty())
            m_session.SendFileToSlot(sender, name.c_str());
    }
}

// Readiness makes a round trip. The host relays a message only when the id in it belongs to its
// sender, so nobody can speak for another player, and the bit changes when the host's copy
// arrives. A player without a slot has no bit to set.
void CMultiplayerSetup::OnReadyMessage(int sender, const uint8_t* data, uint32_t size)
{
    uint32_t playerId = 0;
    bool ready = false;
    if (!ReadReadyMessage(data, size, &playerId, &ready))
        return;
    if (!FromHost(sender)) {
        if (IsHost() && playerId == PlayerIdOf(sender))
            SendToAll(std::vector<uint8_t>(data, data + size));
        return;
    }
    const int slot = SlotOf(PlayerIndexOf(playerId));
    if (slot < 0)
        return;
    if (ready)
        m_readiness |= 1u << slot;
    else
        m_readiness &= ~(1u << slot);
    if (m_view != nullptr)
        m_view->RefreshSlots();
}

// Seats only the host itself, at its own arrival. Other players get their seat when their hello
// comes, after they have been sent the state.
void CMultiplayerSetup::OnPlayerJoined(int playerIndex)
{
    if (!IsHost() || m_session.IsGameRunning())
        return;
    if (playerIndex == m_session.LocalSlot()) {
        const int open = LowestOpenSlot();
        if (open >= 0)
            SendSlot(open, 0, SlotType::kHuman, m_session.LocalId());
    }
}

void CMultiplayerSetup::OnPlayerLeft(int playerIndex)
{
    // Every computer clears the readiness bit by itself; opening the slot and finding new file
    // sources is the host's work, and is not done once the game runs.
    const int slot = SlotOf(playerIndex);
    if (slot >= 0)
        m_readiness &= ~(1u << slot);
    if (!IsHost() || m_session.IsGameRunning())
        return;
    if (slot >= 0) {
        // The slot is opened by the host's own message, which every computer applies; the
        // player's id is gone by now, so the message names nobody.
        SSlotMessage m;
        m.slot = static_cast<uint8_t>(slot);
        m.type = SlotType::kOpen;
        m.occupant = 0xFFFFFFFFu;
        // Sent directly and not through SendSlot, which would drop it during the countdown.
        SendToAll(BuildSlotMessage(m));
    }
    std::vector<CSharedFileList::SRecord> newSources;
    m_files.RemovePlayer(playerIndex, &newSources);
    // Files that now have another player as their source are asked of that player, unless the host
    // is the source or has the file already.
    for (const CSharedFileList::SRecord& record : newSources)
        if (record.source != m_session.LocalSlot() && m_world.FileOfKey(record.key).empty()) {
            m_session.ExpectFile(record.key.data());
            SendToPlayer(BuildFileRequestMessage(record.key), PlayerIdOf(record.source));
        }
}

void CMultiplayerSetup::OnFileReceived(int /*senderIndex*/, const uint8_t key[16])
{
    FileKey received;
    std::memcpy(received.data(), key, 16);
    if (received == FileKey{})
        return;
    if (IsHost()) {
        m_files.AddHolder(received, m_session.LocalSlot());
        // The host now has the file itself, so its own bit is set before PushToPlayers, which
        // passes on only what the host holds. This is how a file from one joined player reaches
        // the others.
        if (CSharedFileList::SRecord* record = m_files.Find(received))
            record->holders |= 1u << m_session.LocalSlot();
        PushToPlayers();
        return;
    }
    // A joined player only redraws, since names and slots that depend on the file can now be read.
    if (m_view != nullptr) {
        m_view->ShowSettings();
        m_view->RefreshSlots();
    }
}

// ---- countdown and start ----------------------------------------------------------------------

bool CMultiplayerSetup::PressStart()
{
    if (!IsHost() || m_countdown || !m_hasGameType || !m_hasMap)
        return false;
    SSetupMap map;
    if (!m_world.ReadMap(m_settings.map, &map))
        return false;
    // The shown slots, one a used start position: every human there but the host is ready.
    const int shown = std::min(map.UsedCount(), kSetupSlots);
    int humans = 0;
    for (int i = 0; i < shown; ++i) {
        if (m_slots[i].type != SlotType::kHuman)
            continue;
        ++humans;
        // The host's own seat needs no readiness, because pressing start is its consent.
        if (m_slots[i].occupant != m_session.LocalSlot() && (m_readiness & (1u << i)) == 0)
            return false;
    }
    // Computer players do not count here: two humans must sit in the shown slots.
    if (humans < 2)
        return false;
    // Set before the timer is added, because the timer is due only while this flag is true. A last
    // step time of 0 makes the first count come without a wait.
    m_countdown = true;
    m_countdownValue = 0;
    m_lastStepMs = 0;
    m_periodMs = kCountdownPeriodMs;
    if (m_timer == nullptr)
        m_timer = std::make_unique<CCountdownTimer>(*this);
    m_session.AddNetTimer(m_timer.get());
    m_session.CloseToNewcomers();
    Publish(255);
    return true;
}

// Builds the game data listed with the session: the state byte, the map name as UTF-16 with the
// low byte first, and a two-byte zero end. State 0 and the name "Ab" give the bytes 0, 65, 0, 98,
// 0, 0, 0. If the map cannot be read, the name is empty.
void CMultiplayerSetup::Publish(uint8_t state)
{
    SSetupMap map;
    std::vector<uint8_t> data = {state};
    if (m_world.ReadMap(m_settings.map, &map))
        for (char16_t c : map.name) {
            data.push_back(static_cast<uint8_t>(c));
            data.push_back(static_cast<uint8_t>(c >> 8));
        }
    data.push_back(0);
    data.push_back(0);
    m_session.SetSessionGameData(data.data(), static_cast<uint32_t>(data.size()));
}

// Sends count 1 at the first call and 2 to 6 one period apart. After 6 the wait changes to
// kLastCountPeriodMs, and the call after that wait raises m_pendingStart and returns false. The
// count itself stays at 6.
bool CMultiplayerSetup::StepCountdown()
{
    const uint64_t now = m_session.NowMs();
    if (m_lastStepMs != 0 && now - m_lastStepMs < m_periodMs)
        return true;
    m_lastStepMs = now;
    if (m_countdownValue == 6) {
        m_pendingStart = true;
        return false;
    }
    ++m_countdownValue;
    SendToAll(BuildCountdownMessage(m_countdownValue));
    if (m_countdownValue == 6)
        m_periodMs = kLastCountPeriodMs;
    return true;
}

void CMultiplayerSetup::OnCountdownMessage(int sender, const uint8_t* data, uint32_t size)
{
    uint32_t count = 0;
    if (!FromHost(sender) || !ReadCountdownMessage(data, size, &count))
        return;
    if (!m_countdown && count == 1)
        m_countdown = true; // joined players lock their setup from the first count
    // A joined player who has not seen count 1 ignores the later counts; the start message locks
    // its setup instead.
    if (!m_countdown)
        return;
    if (m_view != nullptr)
        m_view->OnCountdown(count);
}

void CMultiplayerSetup::OnStartMessage(int sender, const uint8_t* data, uint32_t size)
{
    SStartMessage m;
    if (!FromHost(sender) || IsHost() || m_started || !ReadStartMessage(data, size, &m))
        return;
    // The slots are taken over whole, because the host may have shuffled them for random positions
    // just before sending.
    for (int i = 0; i < kSetupSlots; ++i) {
        SSetupSlot& s = m_slots[i];
        s.type = m.slots[i].type;
        s.race = m.slots[i].race;
        s.occupant = s.type == SlotType::kHuman ? PlayerIndexOf(m.slots[i].occupant) : -1;
        s.computer = s.type == SlotType::kComputer ? m.slots[i].computer : FileKey{};
    }
    m_seed = m.seed;
    // Locks the setup even if no count arrived. The game is not started here but at the next
    // screen timer.
    m_countdown = true;
    m_pendingStart = true;
}

void CMultiplayerSetup::OnScreenTimer()
{
    if (!m_pendingStart)
        return;
    // Cleared before the start, so a failed attempt is not repeated at every timer tick.
    m_pendingStart = false;
    StartSetupGame();
}

// Runs on every computer. The host first fixes the seed and the slot order and sends them; after
// that, host and joined players take the same path.
bool CMultiplayerSetup::StartSetupGame()
{
    if (IsHost()) {
        Publish(255);
        m_seed = static_cast<uint32_t>(m_session.NowMs());
        SSetupMap map;
        if (!m_world.ReadMap(m_settings.map, &map))
            return false; // the setup stays locked
        if (m_settings.randomPositions != 0) {
            const int n = std::min(map.UsedCount(), kSetupSlots);
            CSetupRandom random(m_seed);
            bool marked[kSetupSlots] = {};
            // Each slot is swapped with a random other one unless both have been moved already.
            // With n = 2, slot 0 swaps with 1 and the second round finds both marked, so the two
            // always change places. The n >= 2 test is vital: with one slot the inner loop could
            // never find another.
            for (int s = 0; n >= 2 && s < n; ++s) {
                int p = s;
                while (p == s)
                    p = random.Next() % n;
                if (!marked[p] || !marked[s]) {
                    std::swap(m_slots[s], m_slots[p]);
                    marked[s] = marked[p] = true;
                }
            }
        }
        SStartMessage m;
        m.seed = m_seed;
        for (int i = 0; i < kSetupSlots; ++i) {
            const SSetupSlot& s = m_slots[i];
            m.slots[i].type = s.type;
            m.slots[i].occupant = s.type == SlotType::kHuman ? PlayerIdOf(s.occupant) : 0;
            m.slots[i].race = s.race;
            m.slots[i].computer = s.computer;
        }
        const std::vector<uint8_t> message = BuildStartMessage(m);
        // Only seated humans other than the host get the message; a player without a seat is not
        // started.
        for (const SSetupSlot& s : m_slots)
            if (s.type == SlotType::kHuman && s.occupant != m_session.LocalSlot() && PlayerIdOf(s.occupant) != 0)
                SendToPlayer(message, PlayerIdOf(s.occupant));
    }
    SSetupRows rows;
    // Held from building the rows to the end of the start, because the rows read and write the
    // session's players and no network message should come in between.
    CNetworkLockScope lock(m_session.Lock());
    if (!BuildMissionRows(m_seed, &rows) || !m_world.StartGame(rows))
        return false;
    m_session.StartNetworkGameClock();
    // Done only after the game has started; from here m_started also makes further start messages
    // ignored.
    m_session.Callbacks().hostMigrated = nullptr;
    m_started = true;
    return true;
}

// Turns slots into one row per map position. Each computer runs this with the same seed, so the
// random draws must keep their number and order or the races would differ between players. Fails
// if the map is unreadable or the local player has no slot among the used positions.
bool CMultiplayerSetup::BuildMissionRows(uint32_t seed, SSetupRows* rows)
{
    *rows = SSetupRows{};
    SSetupMap map;
    if (!m_world.ReadMap(m_settings.map, &map))
        return false;
    const int localSlot = SlotOf(m_session.LocalSlot());
    if (localSlot < 0 || localSlot >= map.UsedCount())
        return false;
    rows->map = m_settings.map;
    rows->gameType = m_settings.gameType;
    std::copy(std::begin(m_settings.options), std::end(m_settings.options), rows->options);
    rows->randomPositions = m_settings.randomPositions != 0;
    rows->host = IsHost();
    const std::vector<int> races = m_world.PlayableRaces();
    const int k = static_cast<int>(races.size());
    const bool choose = m_world.PlayersChooseRaces(m_settings.gameType);
    CSetupRandom random(seed);
    int next = 0;
    int humans = 0;
    bool localRow = false;
    for (int position = 0; position < kSetupSlots; ++position) {
        if (!map.used[position])
            continue;
        // Slots are packed while positions may have gaps: with positions 0, 2 and 5 used, slots 0,
        // 1 and 2 go there. The counter also moves on for an empty slot, whose position then gets
        // no row.
        SSetupSlot& s = m_slots[next++];
        SSetupRows::SRow& row = rows->rows[position];
        const bool human = s.type == SlotType::kHuman && PlayerIdOf(s.occupant) != 0;
        if (s.type != SlotType::kComputer && !human)
            continue;
        // With a single race there is nothing to choose and with none the row gets 0. No random
        // number is drawn in either case.
        if (k < 2) {
            row.race = k == 1 ? races[0] : 0;
        } else if (choose) {
            // The choice is 0 for random, 1 to k for a given race, and k + 1 to 2k for any race
            // but one. With k = 3, choice 5 excludes index 1: the draw gives 0 or 1, and 1 is
            // moved up to 2, so the result is 0 or 2.
            int index = s.race;
            if (index > 2 * k)
                index = 0; // beyond the choices: a random race
            int chosen;
            if (index == 0) {
                chosen = random.Next() % k;
            } else if (index <= k) {
                chosen = index - 1;
            } else {
                // A random race other than the (index - k)-th.
                const int excluded = index - k - 1;
                chosen = random.Next() % (k - 1);
                if (chosen >= excluded)
                    ++chosen;
            }
            row.race = races[static_cast<size_t>(chosen)];
            // The drawn race is written back as a definite choice, 1 to k, so the slot no longer
            // says random.
            s.race = chosen + 1;
        } else {
            row.race = map.race[position];
        }
        if (s.type == SlotType::kComputer) {
            row.kind = SSetupRows::kComputer;
            row.computer = s.computer;
        } else {
            // Humans are numbered from 0 in the order of their positions, and computer players
            // take no number.
            row.kind = humans++;
            row.playerId = PlayerIdOf(s.occupant);
            row.name = m_session.Player(s.occupant).name.GetText();
            row.local = s.occupant == m_session.LocalSlot();
            localRow = localRow || row.local;
            m_session.SetGamePlayer(row.playerId, position);
        }
    }
    // True only if the local player got a row; otherwise the caller does not start the game.
    return localRow;
}
