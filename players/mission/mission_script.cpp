/*
 * Runs one world's mission script and keeps what that script sets up. The world's tick and the
 * game's notices come in through the public methods, which turn them into numbered script events;
 * objects are passed to the script as handles. Each event goes through m_instance, and without one
 * nothing is raised. World players and the world are plain links that Reset or DropObjectLinks
 * clear, while the instance is owned and destroyed here. Saving and loading share one walk over
 * the fields after the instance, so both directions keep the same order.
 */
#include "players/mission/mission_script.h"

#include "core/containers/array_stream.h"
#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream_values.h"
#include "core/text/string_stream.h"
#include "objects/game_object.h"
#include "objects/system/class_registry.h"
#include "platform/x86/guest_handles.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "script/object_instance_stream.h"
#include "script/script_instance.h"
#include "world/game/game_record.h"
#include "world/missions/mission_manager.h"
#include "world/save/save_walk.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

TClassRegistration<CMissionScript> s_missionScriptClass;

} // namespace

// Load must read the same three values in the same order. The stream is tested once at the end, so
// one failed write anywhere makes the result 0.
int SMissionGoal::Save(CStream& stream) const
{
    WriteWString(stream, text);
    WriteValue(stream, state);
    WriteValue(stream, enabled);
    return stream.IsGood() ? 1 : 0;
}

int SMissionGoal::Load(CStream& stream)
{
    ReadWString(stream, text);
    ReadValue(stream, state);
    ReadValue(stream, enabled);
    return stream.IsGood() ? 1 : 0;
}

CMissionScript::CMissionScript()
{
    // A saved object brings its own periods; until then every field but the end value is 0.
    for (uint32_t& period : m_timerPeriods)
        period = 0;
}

// The world is set before the body runs, and the instance is taken over before the event is
// raised, because the script may already ask for its mission and world while it handles that
// event.
CMissionScript::CMissionScript(CWorld* world, CScriptInstance* instance) : m_world(world)
{
    if (instance == nullptr)
        return;
    TakeInstance(instance);
    RaiseEvent(MissionEvent::kMade);
}

CMissionScript::~CMissionScript()
{
    // The member is cleared before the instance is destroyed, so an event raised during the
    // script's clean-up finds no instance and does nothing. The handle is forgotten last, which
    // leaves it valid while the clean-up runs.
    if (m_instance != nullptr) {
        CScriptInstance* instance = m_instance;
        m_instance = nullptr;
        DestroyScriptInstance(instance);
    }
    if (CGuestHandles* handles = MissionManagerHandles())
        handles->Forget(static_cast<CRefPersistent*>(this));
}

void CMissionScript::TakeInstance(CScriptInstance* instance)
{
    m_instance = instance;
    m_instance->SetVariableWord1(kInstanceWord1);
    // The owner is set twice: as a pointer for the program and as a handle, the form in which the
    // script names its receiver.
    m_instance->SetOwner(this);
    m_instance->SetOwnerHandle(Handle());
}

uint32_t CMissionScript::Handle() { return HandleOfObject(this); }

uint32_t CMissionScript::HandleOfObject(CRefPersistent* object) const
{
    CGuestHandles* handles = MissionManagerHandles();
    return handles != nullptr && object != nullptr ? handles->HandleOf(object) : 0;
}

// Every event operation does nothing without an instance.
uint32_t CMissionScript::RaiseEvent(int number)
{
    return m_instance != nullptr ? CallScriptEvent(m_instance, number) : 0;
}

uint32_t CMissionScript::RaiseEvent1(int number, uint32_t a)
{
    return m_instance != nullptr ? CallScriptEvent1(m_instance, number, a) : 0;
}

int CMissionScript::WorldSlot() const
{
    // The null test matters because an empty world slot would otherwise equal a missing world and
    // give a slot number for a mission that has none.
    for (int slot = 0; slot < kWorldSlots; ++slot)
        if (m_world != nullptr && GetWorldSlot(slot) == m_world)
            return slot;
    return -1;
}

CWorldPlayer* CMissionScript::GetWorldPlayer(int number) const
{
    return number >= 0 && number < kPlayers ? m_worldPlayers[number] : nullptr;
}

SMissionGoal* CMissionScript::GoalAt(int32_t goal)
{
    if (goal < 0 || goal >= kMaxGoals)
        return nullptr;
    // Asking for goal 5 in a list of 2 grows it to 6 entries, so even a lookup can lengthen the
    // list. The range test above comes first, which bounds that growth.
    if (m_goals.GetCount() <= goal)
        m_goals.SetSize(goal + 1);
    return &m_goals[goal];
}

void CMissionScript::SetMissionFlag(uint32_t flag, bool on)
{
    if (on)
        m_missionFlags |= flag;
    else
        m_missionFlags &= ~flag;
}

void CMissionScript::SetGameRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    m_gameRect[0] = left;
    m_gameRect[1] = top;
    m_gameRect[2] = right;
    m_gameRect[3] = bottom;
}

uint32_t CMissionScript::GetTimerPeriod(int timer) const
{
    // A timer number out of range reads as switched off, in keeping with SetTimerPeriod, which
    // ignores such numbers.
    return timer >= 0 && timer < kTimers ? m_timerPeriods[timer] : kTimerOff;
}

void CMissionScript::SetTimerPeriod(int timer, uint32_t period)
{
    if (timer >= 0 && timer < kTimers)
        m_timerPeriods[timer] = period == 0 ? kTimerOff : period;
}

int CMissionScript::Reset(int quiet)
{
    // The event comes before the links are cleared so that the script can still reach its world
    // players while it handles it. The instance itself stays until the destructor or a load.
    if (m_instance != nullptr && quiet == 0)
        RaiseEvent(MissionEvent::kTakenDown);
    for (CWorldPlayer*& worldPlayer : m_worldPlayers)
        worldPlayer = nullptr;
    return 1;
}

void CMissionScript::AddPlayer(CPlayer* player)
{
    const int slot = WorldSlot();
    if (player == nullptr)
        return;
    // The missions of worlds 1 to 3 keep only the players the campaign's script made.
    if (player->keepOnWorldRemoval == 0 && slot != 0)
        return;
    // The entry is filed under the world player's own index, and a later one with the same index
    // replaces it. The range test protects the 16-entry array.
    CWorldPlayer* worldPlayer = player->GetWorldPlayer(slot);
    if (worldPlayer != nullptr && worldPlayer->playerIndex >= 0 && worldPlayer->playerIndex < kPlayers)
        m_worldPlayers[worldPlayer->playerIndex] = worldPlayer;
}

void CMissionScript::RemovePlayer(CPlayer* player)
{
    if (player == nullptr)
        return;
    // Unlike AddPlayer, this has no campaign test: whatever is listed under that index is
    // forgotten, and clearing an empty entry does no harm.
    CWorldPlayer* worldPlayer = player->GetWorldPlayer(WorldSlot());
    if (worldPlayer != nullptr && worldPlayer->playerIndex >= 0 && worldPlayer->playerIndex < kPlayers)
        m_worldPlayers[worldPlayer->playerIndex] = nullptr;
}

void CMissionScript::MissionTick()
{
    // Set even for a mission without a script, so IsStarted tells that the world has ticked, not
    // that a script ran.
    m_started = 1;
    if (m_instance == nullptr)
        return;
    StepScriptInstance(m_instance);
    // Read once, after the script's step, so all eight timers are measured against the same count.
    const uint32_t tick = m_world != nullptr ? static_cast<uint32_t>(m_world->tickCount) : 0;
    for (int i = 0; i < kTimers; ++i) {
        // The script may have been taken down by an earlier timer's event.
        if (m_instance == nullptr)
            return;
        const uint32_t period = m_timerPeriods[i];
        // With a period of 50 the event is raised at ticks 50, 100 and 150. The test for 0
        // prevents a division by zero, as the default constructor leaves the periods at 0 until a
        // load fills them.
        if (period != 0 && tick % period == 0)
            RaiseEvent(MissionEvent::kFirstTimer + i);
    }
}

int CMissionScript::OnArtefactTouched(int32_t artefact, int32_t playerNumber)
{
    if (m_instance == nullptr || playerNumber < 0 || playerNumber >= kPlayers)
        return 0;
    CPlayer* player = GetPlayerSlot(playerNumber);
    if (player == nullptr)
        return 0;
    CWorldPlayer* worldPlayer = player->GetWorldPlayer(WorldSlot());
    // A player without a world player here still raises the event, with a handle of 0.
    return int(CallScriptEvent2(m_instance, MissionEvent::kArtefactTouched, static_cast<uint32_t>(artefact),
                                HandleOfObject(worldPlayer)));
}

void CMissionScript::OnUnitAdded(CGameObject* unit) { RaiseEvent1(MissionEvent::kUnitAdded, HandleOfObject(unit)); }

void CMissionScript::OnBuildingAdded(CGameObject* building)
{
    RaiseEvent1(MissionEvent::kBuildingAdded, HandleOfObject(building));
}

void CMissionScript::OnUnitRemoved(CGameObject* unit) { RaiseEvent1(MissionEvent::kUnitRemoved, HandleOfObject(unit)); }

void CMissionScript::OnBuildingRemoved(CGameObject* building)
{
    RaiseEvent1(MissionEvent::kBuildingRemoved, HandleOfObject(building));
}

void CMissionScript::OnCampaignEvent(int n, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    // The limit keeps the number within the campaign's events: n = 3 raises 20 and n = 8 raises
    // 25, the last one.
    if (m_instance != nullptr && n >= 0 && n <= 8)
        CallScriptEvent4(m_instance, MissionEvent::kFirstCampaignEvent + n, a, b, c, d);
}

void CMissionScript::DropObjectLinks()
{
    // The pointers are only cleared, not released, since these links hold no count. The instance,
    // goals and texts are left alone.
    for (CWorldPlayer*& worldPlayer : m_worldPlayers)
        worldPlayer = nullptr;
    m_world = nullptr;
    CRefPersistent::DropObjectLinks();
}

// Everything after the instance, in saved order, for both directions.
template <class W>
void CMissionScript::WalkAfterInstance(W& w)
{
    // Adding, removing or moving a line in this walk changes the layout of saved games for both
    // directions at once.
    w.Value(m_started);
    if constexpr (W::kLoading)
        m_world = ReadLinkedObject<CWorld>(&w.s, this);
    else
        WriteObjectReference(&w.s, m_world);
    w.Array(m_goals);
    w.Array(m_briefings);
    w.Value(m_missionFlags);
    w.Value(m_endValue);
    w.Values(m_timerPeriods);
    w.Values(m_gameRect);
}

int CMissionScript::Save(CStream* stream)
{
    // Links and script instances can only be written to an object stream, so any other kind is
    // marked refused before a byte is written.
    auto* objects = dynamic_cast<CObjectStream*>(stream);
    if (objects == nullptr) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    for (CWorldPlayer* worldPlayer : m_worldPlayers)
        WriteObjectReference(stream, worldPlayer);
    CObjectInstanceStream instances(*objects, false, MissionManagerHandles());
    if (!WriteScriptInstance(instances, m_instance))
        return 0;
    CSaveWriter writer(*stream);
    WalkAfterInstance(writer);
    return 1;
}

int CMissionScript::Load(CStream* stream)
{
    auto* objects = dynamic_cast<CObjectStream*>(stream);
    if (objects == nullptr) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    for (CWorldPlayer*& worldPlayer : m_worldPlayers)
        worldPlayer = ReadLinkedObject<CWorldPlayer>(stream, this);
    // An instance already held is destroyed first, because the read below overwrites the pointer
    // and the old one would be lost.
    if (m_instance != nullptr) {
        DestroyScriptInstance(m_instance);
        m_instance = nullptr;
    }
    CObjectInstanceStream instances(*objects, true, MissionManagerHandles());
    if (!ReadScriptInstance(instances, &m_instance, this))
        return 0;
    // The handle is taken afresh from the current handle table, so the script's receiver word
    // names this object and not a number from the saved session.
    if (m_instance != nullptr)
        m_instance->SetOwnerHandle(Handle());
    CLoadReader reader(*stream);
    WalkAfterInstance(reader);
    // A list of exactly 1024 goals is accepted; a longer one is emptied and the stream marked
    // refused. The result is still 1, so a caller must look at the stream to notice.
    if (m_goals.GetCount() > kMaxGoals) {
        m_goals.SetSize(0);
        stream->SetError(kStreamRefused);
    }
    return 1;
}
