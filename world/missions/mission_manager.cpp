/*
 * Runs a campaign around one script instance. Starting a campaign resets the state and creates the
 * instance. After that, requests from the script, the console and the interface are only stored in
 * the shared SMissionState, as flags or queue entries, and carried out later at fixed points.
 * CheckPendingMissionSaves has to run before CampaignTick in a step, because the tick removes the
 * world that the end-of-mission save needs. Queued starts load their levels from the interface's
 * frame update and ask for a restart-point save, which the next check writes. Saving and loading
 * share one walk, so the order of its lines is the saved format.
 */
#include "world/missions/mission_manager.h"

#include "core/app/program_context.h"
#include "platform/x86/guest_handles.h"

#include "core/app/briefing_dialog.h"
#include "core/console/console.h"
#include "core/containers/array_stream.h"
#include "core/io/files/file_system.h"
#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream_values.h"
#include "core/text/screen_print.h"
#include "script/object_instance_stream.h"
#include "script/script_instance.h"
#include "script/modules/script_module.h"
#include "world/game/game_record.h"
#include "world/game/game_session.h"
#include "world/save/level_files.h"
#include "world/missions/missions.h"
#include "world/missions/results_data.h"
#include "world/save/save_walk.h"
#include "world/save/saved_game.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/game/world_slots.h"

#include <cstring>

namespace {

constexpr uint32_t kCampaignInstanceWord1 = 0x10000;
constexpr int kEventStart = 0;
constexpr int kEventEnded = 1;
constexpr int kEventRemoved = 2;
constexpr int kEventNotify = 3;
constexpr int kEventTimer = 4;
// The eight timers take events 4 to 11 (kEventTimer + 7 = 11), so the sent events begin right
// after them. More timers would run into this range.
constexpr int kEventFirstSent = 12; // SendScriptEvent n raises 12 + n
constexpr int kCommandSetUp = 3;
constexpr int kCommandLevel = 4;

// The script runtime's table; the world layer binds it while the runtime runs.
const TServiceSlot<CGuestHandles> g_handlesSlot{"CGuestHandles", nullptr, TServiceSlot<CGuestHandles>::Default::Absent};

// Null when the module cannot be loaded. Otherwise the caller owns one reference and has to
// Release it, as both callers here do.
CScriptModule* LoadCampaignModule(const CRefString& name)
{
    CRefString file;
    file.Format("Scripts\\Campaigns\\%s.qso", name.GetText());
    return LoadScriptModule(file.GetText());
}

// The result the main world's mission object holds, 0 without a main world.
int32_t MainWorldResult()
{
    CWorld* main = GetWorldSlot(0);
    return main != nullptr ? main->missionScript->MissionResult() : 0;
}

} // namespace

CGuestHandles* MissionManagerHandles() { return g_handlesSlot.Find(); }

// The order of these lines is the row's layout in saved games. Moving, adding or dropping one
// makes existing saves read wrongly.
template <class W>
void SMissionEntry::Walk(W& w)
{
    w.Text(scriptName);
    w.Text(levelName);
    w.WideText(title);
    w.Value(flags);
    w.Value(groupMask);
    w.Values(values);
}

int SMissionEntry::Save(CStream& stream) const
{
    CSaveWriter writer(stream);
    const_cast<SMissionEntry*>(this)->Walk(writer); // writing only reads the fields
    return stream.IsGood() ? 1 : 0;
}

// The stream is tested only after the last field, so a row that returns 0 may be partly
// overwritten.
int SMissionEntry::Load(CStream& stream)
{
    CLoadReader reader(stream);
    Walk(reader);
    return stream.IsGood() ? 1 : 0;
}

// Tests the pointer itself and not HasCampaignScript: inside a destructor virtual calls no longer
// reach a derived class, so this class's own DestroyCampaignScript runs here.
CMissionManager::~CMissionManager()
{
    // The program's session outlives the script runtime; its manager forgets its instance at
    // shutdown (FinalReset), so only a test's manager can still hold one here.
    if (m_state.campaignScript != nullptr)
        DestroyCampaignScript();
}

namespace {
// Whether the program's console holds the mission variables (a setting of the program, not of a
// session): from then on every session that becomes current points them at its own manager.
bool g_programConsoleHasVariables = false;
} // namespace

// Does nothing until RegisterConsoleVariables has been called with the program's console.
void CMissionManager::FollowProgramConsole()
{
    if (g_programConsoleHasVariables)
        BindConsoleVariables(Console());
}

int CMissionManager::BindConsoleVariables(CConsole& console)
{
    // The calls are added up, not joined with &&, so each name is tried even when an earlier one
    // is absent. A console holding three of the four gets those three pointed here, and the result
    // is still 0.
    SMissionState& s = m_state;
    const int bound = console.RetargetVariable("AI.StartMission", &s.startRequest) +
                      console.RetargetVariable("AI.AvailableWorlds", &s.availableWorlds) +
                      console.RetargetVariable("AI.Level", &s.level) +
                      console.RetargetVariable("AI.AllMissions", &s.allMissions);
    return bound == 4 ? 1 : 0;
}

int CMissionManager::RegisterConsoleVariables(CConsole& console)
{
    m_registered = false;
    SMissionState& s = m_state;
    // A console that holds the variables already (an earlier session registered them) is
    // pointed at this manager's state instead.
    if (&console == &Console())
        g_programConsoleHasVariables = true;
    if (BindConsoleVariables(console) != 0) {
        m_registered = true;
        return 1;
    }
    // The || chain stops at the first registration that fails, and the ones before it stay in the
    // console. The range 0 to 15 covers one bit for each of the four world slots.
    if (!CConsoleEntry().MakeIntVariable(&s.startRequest, "AI.StartMission").Register(console) ||
        !CConsoleEntry()
             .MakeDwordVariable(&s.availableWorlds, "AI.AvailableWorlds")
             .SetRangeDword(0, 15)
             .Register(console) ||
        !CConsoleEntry().MakeIntVariable(&s.level, "AI.Level").SetRange(0, 2).Register(console) ||
        !CConsoleEntry().MakeIntVariable(&s.allMissions, "AI.AllMissions").SetRange(0, 1).Register(console))
        return 0;
    m_registered = true;
    return 1;
}

// The state is cleared before the script's first command, so whatever the script sets during its
// set-up is kept. The mission list is left alone. The result tells only whether the module was
// loaded: it is 1 even if no instance could be made.
int CMissionManager::StartCampaignScript(const char* name, int level)
{
    SMissionState& s = m_state;
    s.level = level;
    s.currentMission = -1;
    s.missionChoiceOffer = 0;
    s.startRequest = -1;
    // No world is open at the start of a campaign, unlike after Reset, which opens all four.
    s.availableWorlds = 0;
    s.missionEndPending = 0;
    s.endedFromInterface = 0;
    s.restartSavePending = 0;
    s.interfaceFlags = 0;
    s.startQueue.RemoveAll();
    for (int32_t& mission : s.missionPerWorld)
        mission = -1;
    for (uint32_t& period : s.timerPeriods)
        period = kTimerOff;

    CScriptModule* module = LoadCampaignModule(CRefString(name != nullptr ? name : ""));
    if (module == nullptr)
        return 0;
    // The previous instance is destroyed only once the new module is loaded. When the load fails
    // it stays in place, with the state around it already cleared.
    if (s.campaignScript != nullptr)
        DestroyCampaignScript();
    s.campaignScript = CreateScriptInstance(module, nullptr);
    if (s.campaignScript != nullptr) {
        // Set before the first command, so it is in place when any of the script's code runs.
        s.campaignScript->SetVariableWord1(kCampaignInstanceWord1);
        CallScriptCommand(s.campaignScript, kCommandSetUp);
        CallScriptCommand1(s.campaignScript, kCommandLevel, static_cast<uint32_t>(level));
        StepScriptInstance(s.campaignScript);
    }
    module->Release();
    return 1;
}

void CMissionManager::StepCampaignScript() { StepScriptInstance(m_state.campaignScript); }

uint32_t CMissionManager::CallCampaignEvent(int number, uint32_t a, uint32_t b, uint32_t c)
{
    return CallScriptEvent3(m_state.campaignScript, number, a, b, c);
}

uint32_t CMissionManager::CallCampaignEvent4(int number, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return CallScriptEvent4(m_state.campaignScript, number, a, b, c, d);
}

// Clearing the pointer is what makes HasCampaignScript report no script, so later ticks and events
// skip it.
void CMissionManager::DestroyCampaignScript()
{
    DestroyScriptInstance(m_state.campaignScript);
    m_state.campaignScript = nullptr;
}

// The script steps first, then its timers fire, then a start request is delivered. A mission end
// comes last, so one requested by the script during this tick is carried out in the same tick.
void CMissionManager::CampaignTick(uint32_t)
{
    SMissionState& s = m_state;
    const uint32_t tick = GameRecord().tickCount;
    if (HasCampaignScript()) {
        StepCampaignScript();
        // Timer i fires when the tick count is a multiple of its period: with period 20, timer 3
        // raises event 7 at ticks 20, 40 and 60. The zero test prevents a division by zero.
        // kTimerOff needs no test of its own, as the remainder stays nonzero from tick 1 to
        // 0x7FFFFFFE.
        for (int i = 0; i < kCampaignTimers; ++i)
            if (s.timerPeriods[i] != 0 && tick % s.timerPeriods[i] == 0)
                CallCampaignEvent(kEventTimer + i, 0, 0, 0);
        // Without a campaign script the request stays stored. It is cleared after the event
        // returns, so a new value written while the event is handled is dropped. The restart point
        // is saved by the next CheckPendingMissionSaves.
        if (s.startRequest >= 0) {
            CallCampaignEvent(kEventStart, static_cast<uint32_t>(s.startRequest), 0, 0);
            s.startRequest = -1;
            s.restartSavePending = 1;
        }
    }
    if (s.missionEndPending)
        EndPendingMission();
}

// The order matters: the result and the results snapshot are taken while the main world still
// exists, event 1 lets the script look at that world, and event 2 tells it that the world is gone.
void CMissionManager::EndPendingMission()
{
    SMissionState& s = m_state;
    // The request is used up before the world is looked for, so an end without a main world is
    // dropped and not tried again each tick.
    s.missionEndPending = 0;
    s.endedFromInterface = 0;
    s.missionPerWorld[0] = -1;
    CWorld* main = GetWorldSlot(0);
    if (main == nullptr)
        return;
    s.lastResult = main->missionScript->MissionResult();
    // Copied so that both events report the same mission and result even if the script changes the
    // state while handling event 1.
    const uint32_t mission = static_cast<uint32_t>(s.currentMission);
    const uint32_t result = static_cast<uint32_t>(s.lastResult);
    if (HasCampaignScript())
        CallCampaignEvent(kEventEnded, mission, result, 0);
    SnapshotResults(s.lastResult, -1);
    RemoveWorld(main, 0);
    if (HasCampaignScript())
        CallCampaignEvent(kEventRemoved, mission, result, 0);
    s.restartSavePending = 1;
    if (ResultsData().rows.GetCount() > 0)
        GameServices().interface->ShowMissionResults(s.lastResult);
}

void CMissionManager::CheckPendingMissionSaves()
{
    SMissionState& s = m_state;
    // The end is saved only when slot 0 has a mission and its result is already decided (not 0).
    if (s.missionEndPending && s.missionPerWorld[0] != -1 && !IsCampaignTag18() && MainWorldResult() != 0) {
        // An end asked for by the player is not carried into its own save, so loading that
        // save does not end the mission again.
        const bool fromInterface = s.endedFromInterface != 0;
        if (fromInterface)
            s.missionEndPending = s.endedFromInterface = 0;
        SaveEndMission(s.missionPerWorld[0]);
        // Set again after the save so that the CampaignTick that follows still ends the mission.
        if (fromInterface)
            s.missionEndPending = s.endedFromInterface = 1;
    }
    if (s.restartSavePending) {
        // Cleared first, so several requests since the last check lead to one save.
        s.restartSavePending = 0;
        SaveRestartPoint();
    }
}

void CMissionManager::RunQueuedMissionStarts()
{
    SMissionState& s = m_state;
    if (s.startQueue.GetCount() == 0)
        return;
    IInterfaceServices& ui = *GameServices().interface;
    bool anyWorld = false;
    // Looked up once, before any start creates a world, so that the suspend and resume calls below
    // stay paired.
    for (int slot = 0; slot < kWorldSlots; ++slot)
        anyWorld = anyWorld || GetWorldSlot(slot) != nullptr;
    if (!anyWorld)
        ui.SetViewsSuspended(1);
    ui.SetMissionStartsRunning(1);
    // A start may queue further starts; those wait for the next frame.
    CMissionStartQueue queue;
    for (const SMissionStart& start : s.startQueue)
        queue.Add(start);
    s.startQueue.RemoveAll();
    for (const SMissionStart& start : queue)
        StartMissionEntry(start.worldSlot, start.missionIndex, start.keep);
    if (!anyWorld)
        ui.SetViewsSuspended(0);
    ui.SetMissionStartsRunning(0);
    s.restartSavePending = 1;
    if (ui.NeedsLayoutAfterMissionStarts())
        ui.LayOutInterface();
}

// An index or slot out of range, or a row without a script name, is skipped silently. A row whose
// module cannot be loaded still goes on to LoadMission, with a null module.
void CMissionManager::StartMissionEntry(int worldSlot, int missionIndex, int keep)
{
    SMissionState& s = m_state;
    if (missionIndex < 0 || missionIndex >= s.missions.GetCount() || worldSlot < 0 || worldSlot >= kWorldSlots)
        return;
    const SMissionEntry& entry = s.missions[missionIndex];
    if (entry.scriptName.IsEmpty())
        return;
    CScriptModule* module = LoadCampaignModule(entry.scriptName);
    // Recorded before LoadMission, so code running during the load can already see which mission
    // the slot holds.
    s.missionPerWorld[worldSlot] = missionIndex;
    CRefString level;
    level.Format("Levels\\%s.mis", entry.levelName.GetText());
    SFileInfo info;
    uint8_t key[16] = {};
    if (FileSystem().FindFile(level.GetText(), &info) != nullptr && info.hasKey)
        std::memcpy(key, info.key.bytes, sizeof key);
    // The world's mission object makes the mission script's instance from the module.
    LoadMission(key, module, kResourcesAsStored, worldSlot, keep);
    if (module != nullptr)
        module->Release();
}

// The second flag changes how CheckPendingMissionSaves writes the save; the end itself runs as for
// RequestMissionEnd.
void CMissionManager::RequestMissionEndFromInterface()
{
    m_state.missionEndPending = 1;
    m_state.endedFromInterface = 1;
}

// Only stores the index: event 0 is raised by the next CampaignTick that has a script. A negative
// index counts as no request.
void CMissionManager::RequestMissionStart(int index)
{
    m_state.startRequest = index;
    m_state.missionChoiceOffer = 0;
}

uint32_t CMissionManager::NotifyCampaignScript(uint32_t a, uint32_t b)
{
    if (!HasCampaignScript())
        return 0;
    return CallCampaignEvent(kEventNotify, static_cast<uint32_t>(m_state.currentMission), a, b);
}

int CMissionManager::IsWorldAvailable(int slot) const
{
    if (slot < 0 || slot >= kWorldSlots)
        return 0;
    // One bit per slot: with availableWorlds 5 (binary 0101), slots 0 and 2 give 1, slots 1 and 3
    // give 0.
    return (m_state.availableWorlds >> slot) & 1;
}

// Nothing is checked here and duplicates are kept; StartMissionEntry tests the numbers when the
// entry's turn comes.
void CMissionManager::QueueMissionStart(int worldSlot, int missionIndex, int keep)
{
    m_state.startQueue.Add(SMissionStart{worldSlot, missionIndex, keep});
}

bool CMissionManager::ResizeMissionList(int index)
{
    CMissionList& list = m_state.missions;
    if (index < 0 || index >= kMaxMissions) {
        ScreenPrintf("\nMission %d is outside the campaign's mission list (0 to %d): not set\n", index,
                     kMaxMissions - 1);
        return false;
    }
    SMissionEntry row;
    for (int v = 6; v <= 9; ++v)
        row.values[v] = 0xFFFFFFFFu;
    // Fills any gap up to the index: with 3 rows, index 5 adds rows 3, 4 and 5. An index that
    // already exists adds nothing and leaves its row as it is.
    while (list.GetCount() <= index)
        list.Add(row);
    return true;
}

void CMissionManager::SendScriptEvent(int n, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    if (n < 0 || n > 8)
        return;
    if (HasCampaignScript())
        CallCampaignEvent4(kEventFirstSent + n, a, b, c, d);
    for (int slot = 0; slot < kWorldSlots; ++slot) {
        // Fetched on each pass, after the campaign script and earlier missions have handled the
        // event, so a slot they emptied is skipped.
        CWorld* world = GetWorldSlot(slot);
        if (world != nullptr && world->missionScript->HasScript())
            world->missionScript->OnCampaignEvent(n, a, b, c, d);
    }
}

// The key is written only when the result is true. The path has to match the one
// LoadCampaignModule builds, or the key would belong to another file.
bool CMissionManager::FindMissionScriptKey(int index, uint8_t key[16]) const
{
    if (index < 0 || index >= m_state.missions.GetCount())
        return false;
    CRefString file;
    file.Format("Scripts\\Campaigns\\%s.qso", m_state.missions[index].scriptName.GetText());
    SFileInfo info;
    if (FileSystem().FindFile(file.GetText(), &info) == nullptr || !info.hasKey)
        return false;
    std::memcpy(key, info.key.bytes, 16);
    return true;
}

void CMissionManager::ClearQueueAndFlags()
{
    m_state.missionChoiceOffer = 0;
    m_state.campaignByte = 0;
    m_state.interfaceFlags = 0;
    m_state.startQueue.RemoveAll();
}

// Does not touch the start queue, the timers, the start request or the missions recorded per
// world; a caller that needs the queue empty also calls ClearQueueAndFlags.
void CMissionManager::Reset()
{
    ResetBriefingDialogState();
    SMissionState& s = m_state;
    s.missions.RemoveAll();
    if (HasCampaignScript())
        DestroyCampaignScript();
    s.availableWorlds = kAllWorldsAvailable;
    s.missionEndPending = 0;
    s.endedFromInterface = 0;
    s.missionChoiceOffer = 0;
    s.campaignByte = 0;
    s.interfaceFlags = 0;
}

void CMissionManager::FinalReset()
{
    Reset();
    ClearQueueAndFlags();
}

namespace {

// The saved form of the manager's state in saved order, one walk for both directions. The
// campaign script's instance goes through the object stream's handles; when it cannot be
// written or read the stream is refused and the walk stops (0).
template <class W>
int WalkMissionState(W& w, SMissionState& s, CObjectStream& objects)
{
    w.Value(s.currentMission);
    w.Value(s.missionChoiceOffer);
    w.Array(s.missions);
    // The row count comes from the stream on loading, so the limit of ResizeMissionList is applied
    // again: 1024 rows pass, 1025 are refused.
    if (s.missions.GetCount() > kMaxMissions) {
        s.missions.RemoveAll();
        w.s.SetError(kStreamRefused);
        return 0;
    }
    w.Values(s.timerPeriods);
    w.Value(s.startRequest);
    CObjectInstanceStream instanceStream(objects, W::kLoading, MissionManagerHandles());
    bool scriptDone = false;
    // Reading overwrites the pointer, so Load must have destroyed the old instance by now or it
    // would be lost. The choice is made at compile time because the two directions take different
    // arguments.
    if constexpr (W::kLoading)
        scriptDone = ReadScriptInstance(instanceStream, &s.campaignScript, nullptr);
    else
        scriptDone = WriteScriptInstance(instanceStream, s.campaignScript);
    if (!scriptDone) {
        w.s.SetError(kStreamRefused);
        return 0;
    }
    w.Value(s.availableWorlds);
    w.Value(s.missionEndPending);
    w.Value(s.endedFromInterface);
    w.Value(s.level);
    w.Values(s.missionPerWorld);
    w.Value(s.campaignByte);
    w.Value(s.lastResult);
    w.Value(s.interfaceFlags);
    w.Array(s.startQueue);
    // Says only that the walk reached its end. A failure in the plain values has to be looked for
    // in the stream's state.
    return 1;
}

} // namespace

int CMissionManager::Save(CStream& stream)
{
    auto* objects = dynamic_cast<CObjectStream*>(&stream);
    if (objects == nullptr) {
        stream.SetError(kStreamRefused);
        return 0;
    }
    CSaveWriter writer(stream);
    return WalkMissionState(writer, m_state, *objects);
}

// The old game's state is dropped before the stream is even examined, so a refused stream leaves
// no missions and no script. The defaults set here also remain for the fields after the script
// when the walk stops early.
int CMissionManager::Load(CStream& stream)
{
    ResetBriefingDialogState();
    SMissionState& s = m_state;
    s.missions.RemoveAll();
    if (HasCampaignScript())
        DestroyCampaignScript();
    s.availableWorlds = kAllWorldsAvailable;
    s.missionEndPending = 0;
    s.endedFromInterface = 0;
    s.missionChoiceOffer = 0;
    s.campaignByte = 0;
    s.interfaceFlags = 0;

    auto* objects = dynamic_cast<CObjectStream*>(&stream);
    if (objects == nullptr) {
        stream.SetError(kStreamRefused);
        return 0;
    }
    CLoadReader reader(stream);
    return WalkMissionState(reader, s, *objects);
}

// Looked up on every call, so a kept reference would go on naming the old session's manager after
// another session becomes current.
CMissionManager& MissionManager() { return CurrentGameSession().Missions(); }
