#pragma once
// CMissionScript: the mission object of one world. It holds the world's mission script instance,
// hands the game's events to it by number, steps it and its eight timers once per world tick, and
// keeps what the script sets up for the player: the goals, the briefing texts, the end value the
// campaign reads when the mission ends, the interface buttons and talk switches of the mission
// flags, and the playable rectangle. It is the receiver of the mission script type's built-ins:
// its guest handle is the owner word of its instance.
//
// Every world owns one through CWorldMission (world_mission.h), which the world reaches as its
// IMissionScript. The object is saved with its world as an object of class 0x2004; a loaded
// object's script continues from its saved variables, wait counter and timers (event 16, the
// "made" event, is not raised again).
//
// Event numbers of a mission script: 0-7 timers, 10 artefact touched (its result decides whether
// the artefact is taken), 11 unit joined a world player, 12 building added, 13 unit removed,
// 14 building removed, 15 the world is taken down, 16 the object was made, 17-25 the campaign's
// SendScriptEvent 0-8. Events 8 and 9 are never raised.

#include "core/containers/dyn_array.h"
#include "core/containers/string_array.h"
#include "core/io/saved/serializable.h"
#include "core/text/ref_string.h"

#include <cstdint>

class CGameObject;
class CPlayer;
class CScriptInstance;
class CStream;
class CWorld;
class CWorldPlayer;

// One mission goal: its translated text, its state (0, 1 or 2 as the script sets it) and whether
// the goals dialog shows it.
struct SMissionGoal {
    CRefWString text;
    int32_t state = 0;
    int32_t enabled = 0;

    // Character count and UTF-16 characters of the text, then state and enabled (32 bits each).
    int Save(CStream& stream) const;
    int Load(CStream& stream);
};

using CMissionGoalArray = CDynArray<SMissionGoal>;

namespace MissionEvent {
constexpr int kFirstTimer = 0;
constexpr int kArtefactTouched = 10;
constexpr int kUnitAdded = 11;
constexpr int kBuildingAdded = 12;
constexpr int kUnitRemoved = 13;
constexpr int kBuildingRemoved = 14;
constexpr int kTakenDown = 15;
constexpr int kMade = 16;
constexpr int kFirstCampaignEvent = 17; // SendScriptEvent n raises 17 + n
} // namespace MissionEvent

namespace MissionFlag {
constexpr uint32_t kEndMissionButton = 1;
constexpr uint32_t kGoalsButton = 2;
constexpr uint32_t kUnitTalkOff = 4;
constexpr uint32_t kBuildingTalkOff = 8;
} // namespace MissionFlag

class CMissionScript : public CRefPersistent {
public:
    static constexpr uint32_t kClassId = 0x2004;
    static constexpr int kTimers = 8;
    static constexpr int kPlayers = 16;
    static constexpr uint32_t kTimerOff = 0x7FFFFFFF;
    // Variable word 1 of a mission script's instance.
    static constexpr uint32_t kInstanceWord1 = 0x10000;
    // Goal numbers run from 0 to kMaxGoals - 1: a script cannot grow the list past it, and a
    // saved list that holds more is refused.
    static constexpr int32_t kMaxGoals = 1024;

    // The object the class registry makes for a saved game; Load fills it.
    CMissionScript();
    // The mission object of a new world. It takes over the instance (null: a mission without a
    // script), becomes its owner, and raises event 16 before anything else.
    CMissionScript(CWorld* world, CScriptInstance* instance);
    // Runs the script's clean-up (command 0) and frees the instance.
    ~CMissionScript() override;
    CMissionScript(const CMissionScript&) = delete;
    CMissionScript& operator=(const CMissionScript&) = delete;

    uint32_t GetClassId() const override { return kClassId; }
    // The 16 world players (links), the instance, started, the world (link), the goals, the
    // briefings, the flags, the end value, the timer periods and the rectangle. A save that
    // cannot write the instance returns 0; a load that cannot read it returns 0. Failures of the
    // lists and the rectangle mark the stream refused and the operation goes on (result 1).
    int Save(CStream* stream) override;
    int Load(CStream* stream) override;
    void DropObjectLinks() override;

    // Event 15 unless quiet, then forgets every world player. Returns 1.
    int Reset(int quiet);
    // Lists the player's world player of this world's slot under its player number; in world
    // slots 1 to 3 only players kept by the campaign (made by its script) are listed.
    void AddPlayer(CPlayer* player);
    // Forgets the player's world player of this world's slot.
    void RemovePlayer(CPlayer* player);
    // Once per world tick, after the world counted it: marks the object started, steps the
    // instance once, then raises the event of every timer whose period divides the world's tick
    // count, in ascending timer order.
    void MissionTick();

    // Event 10 with the artefact number and the player's world player of this world (null when
    // none); the script's result, 0 without an instance or without a player of that number.
    int OnArtefactTouched(int32_t artefact, int32_t playerNumber);
    void OnUnitAdded(CGameObject* unit);
    void OnBuildingAdded(CGameObject* building);
    void OnUnitRemoved(CGameObject* unit);
    void OnBuildingRemoved(CGameObject* building);
    // Event 17 + n with four words (the campaign's SendScriptEvent); n is 0 to 8.
    void OnCampaignEvent(int n, uint32_t a, uint32_t b, uint32_t c, uint32_t d);

    // --- what the mission built-ins and the readers use ------------------------------------------
    CWorldPlayer* GetWorldPlayer(int number) const;
    CScriptInstance* GetInstance() const { return m_instance; }
    CWorld* GetWorld() const { return m_world; }
    int32_t IsStarted() const { return m_started; }
    CMissionGoalArray& Goals() { return m_goals; }
    // Goal `goal`, the list grown to goal + 1 entries first when it is shorter (new goals have an
    // empty text, state 0 and are hidden); null for a number outside 0 to kMaxGoals - 1.
    SMissionGoal* GoalAt(int32_t goal);
    CWStringArray& Briefings() { return m_briefings; }
    int32_t GetEndValue() const { return m_endValue; }
    void SetEndValue(int32_t value) { m_endValue = value; }
    uint32_t GetMissionFlags() const { return m_missionFlags; }
    void SetMissionFlag(uint32_t flag, bool on);
    // {left, top, right, bottom} in tiles; all 0 while none is set.
    const int32_t* GetGameRect() const { return m_gameRect; }
    void SetGameRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    uint32_t GetTimerPeriod(int timer) const;
    // A period of 0 switches the timer off. Timers outside 0 to 7 are ignored.
    void SetTimerPeriod(int timer, uint32_t period);
    // The guest handle scripts know this object by (0 without the handle table).
    uint32_t Handle();

private:
    // The slot of this object's world, -1 when it is in none.
    int WorldSlot() const;
    uint32_t HandleOfObject(CRefPersistent* object) const;
    uint32_t RaiseEvent(int number);
    uint32_t RaiseEvent1(int number, uint32_t a);
    void TakeInstance(CScriptInstance* instance);
    template <class W>
    void WalkAfterInstance(W& w);

    CWorldPlayer* m_worldPlayers[kPlayers] = {};
    CScriptInstance* m_instance = nullptr; // owned
    int32_t m_started = 0;
    CWorld* m_world = nullptr; // not counted
    CMissionGoalArray m_goals;
    CWStringArray m_briefings;
    int32_t m_endValue = 1;
    int32_t m_gameRect[4] = {};
    uint32_t m_missionFlags = 0;
    uint32_t m_timerPeriods[kTimers] = {kTimerOff, kTimerOff, kTimerOff, kTimerOff,
                                        kTimerOff, kTimerOff, kTimerOff, kTimerOff};
};
