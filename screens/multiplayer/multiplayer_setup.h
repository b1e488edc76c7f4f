#pragma once
// CMultiplayerSetup: the common picture of a multiplayer game being set up, kept alike on every
// computer of the session: the 15 player slots with their races, who is ready, the chosen game
// type, map, options and random positions, the files every player holds, the start countdown,
// and the start itself, which turns the slots into the mission's player rows.
//
// The host is the authority: it sends every change to all players, itself included, and every
// computer applies a change only when the host's message arrives. Settings, start, state and
// countdown messages, and slot and readiness changes, are applied only when the host sent them;
// a joined player's requests (its own seat, race and readiness) reach the host, which relays
// them when they name the asking player himself. Computer players are named by the key of
// their script, which a computer that lacks it fetches like a game type or a map. Files are
// received only when the setup asked for them or the host announced them
// (CNetSession::ExpectFile).
//
// The setup screens show it (ISetupView); what it needs of maps, scripts and files comes through
// ISetupWorld, which the program binds to the level files and the script runtime. Random races
// and random positions come from CSetupRandom, seeded by the host's seed on every computer.
// Everything runs on the main thread, in the setup screens and the network tick.

#include "screens/multiplayer/setup_messages.h"
#include "screens/multiplayer/shared_file_list.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CNetSession;
class CNetTimer;

// A map as the setup sees it: its 15 start positions and its size.
struct SSetupMap {
    bool used[kSetupSlots] = {};
    int race[kSetupSlots] = {}; // the race the position gives (its flags' bits 2 to 5)
    int width = 0;
    FileKey land{};
    std::u16string name;
    int UsedCount() const;
};

// An option row of a game type: its caption, the texts of its values and the value it starts at.
struct SSetupOption {
    int32_t row = 0;
    std::u16string caption;
    std::vector<std::u16string> values;
    int32_t value = 0;
};

class ISetupWorld {
public:
    virtual ~ISetupWorld() = default;
    // The map of a mission file key; false when its header cannot be read.
    virtual bool ReadMap(const FileKey& map, SSetupMap* out) = 0;
    // The registered name of the file with the key, "" when this computer lacks it.
    virtual std::string FileOfKey(const FileKey& key) = 0;
    // Whether the game type lets players choose races (its event 9); false without its script.
    virtual bool PlayersChooseRaces(const FileKey& gameType) = 0;
    // The option rows (4 to 9) the game type offers, those with a valid value, in row order; the
    // k-th of them is option k of the settings. None without its script.
    virtual std::vector<SSetupOption> OptionRows(const FileKey& /*gameType*/) { return {}; }
    // The playable races, in table order.
    virtual std::vector<int> PlayableRaces() = 0;
    // The computer player scripts this computer has, in the order of the slot choices.
    virtual std::vector<FileKey> ComputerPlayers() = 0;
    // The files every player needs of this computer (unit scripts, the banner).
    virtual std::vector<FileKey> SharedFiles() = 0;
    // Starts the network game with the rows; false when the game could not start.
    virtual bool StartGame(const struct SSetupRows& rows) = 0;
};

class ISetupView {
public:
    virtual ~ISetupView() = default;
    virtual void ShowSlot(int /*slot*/) {}
    virtual void RefreshSlots() {}
    virtual void ShowSettings() {}
    virtual void AddChatLine(const std::u16string& /*line*/) {}
    // A count of the start countdown: the sound, and (at the last) a frame drawn at once.
    virtual void OnCountdown(uint32_t /*count*/) {}
};

struct SSetupSlot {
    int32_t type = SlotType::kOpen;
    int32_t occupant = -1; // a human's player index (slot of the session's table)
    int32_t race = 0;
    FileKey computer{}; // a computer player's script
};

// The explicit generator of the setup's random choices: the same sequence on every computer for
// the same seed (numbers 0 to 32767).
class CSetupRandom {
public:
    explicit CSetupRandom(uint32_t seed) : m_state(seed) {}
    int Next()
    {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFF);
    }

private:
    uint32_t m_state;
};

// The mission's 16 player rows of a started game.
struct SSetupRows {
    static constexpr int kEmpty = 17;
    static constexpr int kComputer = 16;
    struct SRow {
        int kind = kEmpty; // humans 0, 1, 2 ... in order; kComputer; kEmpty
        int race = 0;
        uint32_t playerId = 0;
        bool local = false;
        FileKey computer{};
        std::u16string name;
    } rows[16];
    FileKey map{};
    FileKey gameType{};
    int32_t options[kSetupOptions] = {}; // the values of the game type's option rows, in row order
    bool randomPositions = false;
    bool host = false; // this computer hosts the session
};

class CMultiplayerSetup {
public:
    static constexpr uint64_t kCountdownPeriodMs = 1500;
    static constexpr uint64_t kLastCountPeriodMs = 100;

    CMultiplayerSetup(CNetSession& session, ISetupWorld& world);
    ~CMultiplayerSetup();
    CMultiplayerSetup(const CMultiplayerSetup&) = delete;
    CMultiplayerSetup& operator=(const CMultiplayerSetup&) = delete;

    void SetView(ISetupView* view) { m_view = view; }
    // Every slot open, nothing chosen, random positions off, nobody ready.
    void Reset();
    // The handlers of the setup messages; registering stops at a sub-type already registered.
    void RegisterHandlers();
    void UnregisterHandlers();
    // The screen opens: the shared file list is built; a joined player says hello to the host.
    void OpenScreen();

    // Host: the complete settings of a game type and map (after the lists were built).
    void SendCompleteSettings(const FileKey& gameType, const FileKey& map, const int32_t options[kSetupOptions]);
    // Requests and changes (host: to all; joined player: to the host).
    void SendSlot(int slot, int race, int32_t type, uint32_t occupant, const FileKey& computer = {});
    void SendReady(bool ready);
    void SendSettings(const SSettingsMessage& settings);

    // The session's notifications.
    void OnPlayerJoined(int playerIndex);
    void OnPlayerLeft(int playerIndex);
    void OnFileReceived(int senderIndex, const uint8_t key[16]);

    // The host's Start button: true when the countdown began.
    bool PressStart();
    // The screens' timer: a pending start is carried out here, never inside a handler.
    void OnScreenTimer();
    // The countdown's step (the network tick's timer); false when it is over.
    bool StepCountdown();

    // The rows of the game from the slots and the seed; false when the local player has no row.
    bool BuildMissionRows(uint32_t seed, SSetupRows* rows);

    // ---- state ----
    const SSetupSlot& Slot(int i) const { return m_slots[i]; }
    uint32_t Readiness() const { return m_readiness; }
    const SSettingsMessage& Settings() const { return m_settings; }
    bool HasGameType() const { return m_hasGameType; }
    bool HasMap() const { return m_hasMap; }
    bool CountdownRunning() const { return m_countdown; }
    uint32_t CountdownValue() const { return m_countdownValue; }
    bool StartPending() const { return m_pendingStart; }
    bool GameStarted() const { return m_started; }
    uint32_t Seed() const { return m_seed; }
    CSharedFileList& Files() { return m_files; }
    bool IsHost() const;
    // The slot of the human with the player index; -1 when he has none.
    int SlotOf(int playerIndex) const;
    // Joined players ask for missing files at once (the screen's automatic download box).
    void SetAutomaticDownload(bool on) { m_autoDownload = on; }

    // ---- the handlers (sender's player index, message) ----
    void OnSlotMessage(int sender, const uint8_t* data, uint32_t size);
    void OnSettingsMessage(int sender, const uint8_t* data, uint32_t size);
    void OnStartMessage(int sender, const uint8_t* data, uint32_t size);
    void OnStateMessage(int sender, const uint8_t* data, uint32_t size);
    void OnHelloMessage(int sender, const uint8_t* data, uint32_t size);
    void OnFileRequestMessage(int sender, const uint8_t* data, uint32_t size);
    void OnReadyMessage(int sender, const uint8_t* data, uint32_t size);
    void OnCountdownMessage(int sender, const uint8_t* data, uint32_t size);

private:
    class CCountdownTimer;

    bool FromHost(int sender) const;
    uint32_t PlayerIdOf(int playerIndex) const;
    int PlayerIndexOf(uint32_t playerId) const;
    int LowestOpenSlot() const;
    void SendToHostOrAll(const std::vector<uint8_t>& message);
    void SendToAll(const std::vector<uint8_t>& message);
    void SendToPlayer(const std::vector<uint8_t>& message, uint32_t playerId);
    void ApplySlot(const SSlotMessage& m);
    void ApplySettings(const SSettingsMessage& m);
    void SendState(uint32_t playerId);
    // Host: every shared file to every present player who lacks it, announced first.
    void PushToPlayers();
    // A file this computer lacks: expected, and asked for from the host.
    void Fetch(const FileKey& key);
    bool StartSetupGame();
    // The session's published data: the state (0 being set up, 255 started) and the map's name.
    void Publish(uint8_t state);
    void Redraw(int slot);

    CNetSession& m_session;
    ISetupWorld& m_world;
    ISetupView* m_view = nullptr;
    SSetupSlot m_slots[kSetupSlots];
    uint32_t m_readiness = 0;
    SSettingsMessage m_settings;
    bool m_hasGameType = false;
    bool m_hasMap = false;
    bool m_autoDownload = true;
    CSharedFileList m_files;
    bool m_registered = false;

    bool m_countdown = false;
    uint32_t m_countdownValue = 0;
    uint64_t m_lastStepMs = 0;
    uint64_t m_periodMs = kCountdownPeriodMs;
    std::unique_ptr<CCountdownTimer> m_timer;
    bool m_pendingStart = false;
    bool m_started = false;
    uint32_t m_seed = 0;
};
