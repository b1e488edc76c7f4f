#pragma once
// The mission manager: the campaign script and everything around it. A campaign is run by its
// campaign script, a compiled module whose instance lives for the whole campaign; the manager
// holds that instance, the campaign's mission list, eight timers, the queue of missions to
// start, the request to end a mission, which mission runs in which world slot and the pending
// restart-point and end-of-mission saves. It calls the script's events when a mission is to be
// started (event 0), when one ends (events 1 and 2), on its timers (events 4 to 11) and when a
// mission script notifies it (event 3). Its state is part of every saved game.
//
// The game step calls CheckPendingMissionSaves and then CampaignTick once per tick on the game
// thread; the interface's frame update runs the queued starts on the main thread; both under the
// frame semaphore. Each game session has a manager; MissionManager() is the current session's
// (world/game/game_session.h). Tests also make their own.

#include "core/app/program_context.h"
#include "core/containers/dyn_array.h"
#include "core/text/ref_string.h"

#include <cstdint>

class CConsole;
class CGuestHandles;
class CScriptInstance;
class CStream;

// One row of the mission list, filled by the campaign script's registration built-ins.
struct SMissionEntry {
    CRefString scriptName; // "Scripts\Campaigns\<name>.qso"
    CRefString levelName;  // "Levels\<name>.mis"
    CRefWString title;
    uint32_t flags = 0; // bits 0-3 a state 0..15, bits 4 and 5 set by the script
    uint32_t groupMask = 0;
    uint32_t values[10] = {};

    // The list's stream form of one row, walked in saved order for both directions (see
    // world/save/save_walk.h). 1 when the stream is still good afterwards.
    template <class W>
    void Walk(W& w);
    int Save(CStream& stream) const;
    int Load(CStream& stream);
};

// A mission to start at the next frame: world slot 0..3, mission list index, keep (-1 or 0).
struct SMissionStart {
    int32_t worldSlot = 0;
    int32_t missionIndex = 0;
    int32_t keep = 0;
};
static_assert(sizeof(SMissionStart) == 12, "queued starts are saved as three 32-bit words");

using CMissionList = CDynArray<SMissionEntry>;
using CMissionStartQueue = CDynArray<SMissionStart>;

constexpr uint32_t kTimerOff = 0x7FFFFFFF;
// The bits of the interface flags word that are the mission's mask of hidden interface parts.
constexpr uint32_t kInterfacePartMask = (1u << 27) - 1;
// The most rows the campaign's mission list may hold (campaigns use a few dozen).
constexpr int kMaxMissions = 1024;
constexpr int kCampaignTimers = 8;
constexpr uint32_t kAllWorldsAvailable = 15;
// The saved game that a mission restarts from, and the end-of-mission saves' base number.
constexpr int kRestartPointNumber = 999999;
constexpr int kEndMissionSaveBase = 40000;

// The state of the mission manager, in the order in which it is saved.
struct SMissionState {
    int32_t currentMission = -1;
    int32_t missionChoiceOffer = 0; // the campaign button of the mission button bar
    CMissionList missions;
    uint32_t timerPeriods[kCampaignTimers] = {kTimerOff, kTimerOff, kTimerOff, kTimerOff,
                                              kTimerOff, kTimerOff, kTimerOff, kTimerOff};
    int32_t startRequest = -1;                      // "AI.StartMission"
    CScriptInstance* campaignScript = nullptr;      // owned
    uint32_t availableWorlds = kAllWorldsAvailable; // "AI.AvailableWorlds"
    int32_t missionEndPending = 0;
    int32_t endedFromInterface = 0;
    int32_t level = 0; // "AI.Level"
    int32_t missionPerWorld[4] = {-1, -1, -1, -1};
    int32_t campaignByte = 0;
    int32_t lastResult = 0;
    uint32_t interfaceFlags = 0;
    CMissionStartQueue startQueue;
    // Not saved.
    int32_t restartSavePending = 0;
    int32_t allMissions = 0; // "AI.AllMissions"
};

class CMissionManager {
public:
    CMissionManager() = default;
    virtual ~CMissionManager();
    CMissionManager(const CMissionManager&) = delete;
    CMissionManager& operator=(const CMissionManager&) = delete;

    SMissionState& State() { return m_state; }
    const SMissionState& State() const { return m_state; }

    // Registers "AI.StartMission", "AI.AvailableWorlds", "AI.Level" and "AI.AllMissions" in that
    // order over this manager's state; 1 only when all four were added (or, held by the console
    // already, were pointed here).
    int RegisterConsoleVariables(CConsole& console);
    // Points the console's mission variables (when it holds them) at this manager's state: 1
    // when all of them were there.
    int BindConsoleVariables(CConsole& console);
    // Once the program's console holds the mission variables, points them at this manager (what
    // a session that becomes current does).
    void FollowProgramConsole();
    bool AreConsoleVariablesRegistered() const { return m_registered; }

    // Loads "Scripts\Campaigns\<name>.qso", makes its instance and runs its set-up (command 3),
    // its level (command 4) and one step. 0 when the module cannot be loaded.
    int StartCampaignScript(const char* name, int level);
    // Once per tick, after CheckPendingMissionSaves: the script's step, timers and start
    // request, then a pending mission end.
    void CampaignTick(uint32_t flags);
    // The end-of-mission save and the restart-point save, when one is due.
    void CheckPendingMissionSaves();
    // Starts the queued missions (main thread, from the interface's frame update).
    void RunQueuedMissionStarts();

    void RequestMissionEnd() { m_state.missionEndPending = 1; }
    void RequestMissionEndFromInterface();
    void RequestMissionStart(int index);
    // Event 3 of the campaign script with (current mission, a, b); 0 without a script.
    uint32_t NotifyCampaignScript(uint32_t a, uint32_t b);
    int IsWorldAvailable(int slot) const;
    uint32_t GetAvailableWorlds() const { return m_state.availableWorlds; }
    // Queues a mission start for the next frame (the campaign script's built-in).
    void QueueMissionStart(int worldSlot, int missionIndex, int keep);
    // Makes row `index` exist; every new row has empty texts, flags and mask 0, values 0-5 at 0
    // and values 6-9 (the link words) at -1. The list holds at most kMaxMissions rows: a row
    // beyond that, or a negative one, is reported on the screen text and nothing changes (false).
    bool ResizeMissionList(int index);
    // The campaign's event 12 + n with four words, when a campaign script runs; then event
    // 17 + n of the script of every world slot's mission. n outside 0 to 8 does nothing.
    void SendScriptEvent(int n, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    // The key of the entry's script file; false when the entry or its file does not exist.
    bool FindMissionScriptKey(int index, uint8_t key[16]) const;

    // Teardown of a game: the list, the script, the flags; all worlds available again.
    void Reset();
    // Shutdown: as Reset, with the queue emptied too.
    void FinalReset();
    void ClearQueueAndFlags();

    // The saved-game form, one walk over the state for both directions (world/save/save_walk.h).
    // Save: 0 when the script instance cannot be written. Load: 0 when the script instance
    // cannot be read; a failing list or queue marks the stream kStreamRefused.
    // Both need an object stream for the script instance (another stream is refused).
    int Save(CStream& stream);
    int Load(CStream& stream);

protected:
    // The campaign script's calls; tests replace them to watch the manager without a processor.
    virtual bool HasCampaignScript() const { return m_state.campaignScript != nullptr; }
    virtual void StepCampaignScript();
    virtual uint32_t CallCampaignEvent(int number, uint32_t a, uint32_t b, uint32_t c);
    virtual uint32_t CallCampaignEvent4(int number, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    virtual void DestroyCampaignScript();
    // Starts one queued mission: its script, its level file, LoadMission.
    virtual void StartMissionEntry(int worldSlot, int missionIndex, int keep);

private:
    void EndPendingMission();

    SMissionState m_state;
    bool m_registered = false;
};

CMissionManager& MissionManager();
// The handle table through which saved campaign scripts write and read the game objects they
// hold, and the mission objects and their scripts name objects: the script runtime's, bound in
// the program's context while the runtime runs (ProgramContext().Bind<CGuestHandles>); null
// while none runs, and then they are written as none.
CGuestHandles* MissionManagerHandles();
