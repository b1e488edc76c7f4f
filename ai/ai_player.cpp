/*
 * Binds a computer player to its world player, steps it each tick, removes objects of a vanishing
 * world from its lists, and saves and loads it. The world player is a plain back link through
 * which owner, world and player number are reached, so the queries must cope with its being null.
 * Ticks are governed by two switch words: the first tick in the game trims them, and later ticks
 * only read them here before handing over to the enemy choice and the main tick. Saving and
 * loading share one field walk, followed by the script instance and then the template samples, and
 * that order is the file format.
 */
#include "ai/ai_player.h"

#include "ai/base/ai_building_slots.h"
#include "buildings/building.h"
#include "core/io/saved/object_stream.h"
#include "objects/commands/command.h"
#include "objects/game_object.h"
#include "objects/parameters/parameter_database.h"
#include "objects/system/class_registry.h"
#include "objects/system/object_creation.h"
#include "platform/x86/guest_handles.h"
#include "players/player.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"
#include "script/object_instance_stream.h"
#include "script/script_instance.h"
#include "units/unit_services.h"
#include "world/world.h"

#include <algorithm>

namespace {

TClassRegistration<CAIPlayer> s_aiPlayerClass;

// Whether the object lies in the world: its owner world player does.
bool BelongsToWorld(CGameObject* object, CWorld* world)
{
    CWorldPlayer* owner = object != nullptr ? object->GetOwner() : nullptr;
    return owner != nullptr && owner->GetWorld() == world;
}

// Goes from the last entry to the first, because RemoveAt moves later entries down: going
// forwards, the entry after a removed one would be skipped.
void RemoveObjectsOfWorld(CAIObjectList& list, CWorld* world)
{
    for (int32_t i = list.Count() - 1; i >= 0; --i)
        if (BelongsToWorld(list[i].object, world))
            list.RemoveAt(i);
}

} // namespace

// Accepts null, so callers can pass an empty slot. It does not clear the caller's pointer, which
// must not be used afterwards unless another reference keeps the object alive.
void ReleaseRefSlot(CRefPersistent* slot)
{
    if (slot != nullptr)
        slot->Release();
}

// The same walk serves the writer and the reader, so unit before command is the record's order in
// both directions.
template <class W>
void SAIOrder::Walk(W& w)
{
    w.Held(unit);
    w.Held(command);
}
// The template's body is visible only here, so both versions are instantiated for callers in other
// source files.
template void SAIOrder::Walk(CSaveWriter&);
template void SAIOrder::Walk(CLoadReader&);

void SAIOrder::ReleaseRefs()
{
    ReleaseHeld(unit);
    ReleaseHeld(command);
}

// Compares addresses and returns the first match, or -1. Passing null finds the first entry whose
// object is null.
int32_t IndexOfObject(const CAIObjectList& list, const CGameObject* object)
{
    for (int32_t i = 0; i < list.Count(); ++i)
        if (list[i].object == object)
            return i;
    return -1;
}

const char* AIStepName(EAIStep step)
{
    static constexpr const char* kNames[] = {
        "PickEnemy",          "CollectResourceTiles",  "CollectNearResourceTiles",
        "UpdateBasePoint",    "UpdateTargetList",
        "ShareMoney",         "LaunchAttack",          "LaunchRaid",
        "SendConverter",      "GrabEnemyUnits",        "SteerTransporters",
        "OrderSuperAttacks",  "DefendAgainstIncoming", "AnswerFireOnBase",
        "FindResourceSite",   "BuildSlot4",            "BuildSlot3",
        "BuildSlot7",         "BuildSlot19",           "BuildSlot21",
        "BuildSlot17",        "BuildTowersAndSpecialWeapons", "Rebuild",
        "ServeBuildingsWithSlot0", "Research",         "MineLayers",
        "TransporterCleanUp", "ClearPlannedSites",     "GatherIdleUnits",
        "TeamTick",
    };
    // This catches a missing or surplus name, but not two swapped ones: the names must follow the
    // order of EAIStep by hand.
    static_assert(std::size(kNames) == size_t(EAIStep::Count), "one name for every step");
    const auto i = size_t(step);
    // The conversion to size_t turns a negative step into a huge number, so one comparison covers
    // both ends; Count itself (30) also gives the empty string.
    return i < std::size(kNames) ? kNames[i] : "";
}

// Empty slots hold -1 because 0 is a real type: the one of table 0.
CAIPlayer::CAIPlayer() { std::fill(std::begin(buildingSlotTypes), std::end(buildingSlotTypes), -1); }

// The link must be set before the slots are filled, since FillBuildingSlotTypes reaches race and
// tech through Owner(). Without an owner or its tech, the slots stay at -1.
CAIPlayer::CAIPlayer(CWorldPlayer* owner) : CAIPlayer()
{
    worldPlayer = owner;
    FillBuildingSlotTypes();
}

// The world player is only unlinked, never released, because no reference to it is held. The
// current script, the retired ones and the grab list are owned and end here.
CAIPlayer::~CAIPlayer()
{
    worldPlayer = nullptr;
    if (scriptInstance != nullptr) {
        DestroyScriptInstance(scriptInstance);
        scriptInstance = nullptr;
    }
    for (CScriptInstance* retired : m_retiredScripts)
        DestroyScriptInstance(retired);
    m_retiredScripts.clear();
    if (grabTargets != nullptr) {
        delete grabTargets;
        grabTargets = nullptr;
    }
}

// Empties the lists that tie this object to others and cuts the link to the world player, after
// which Owner() and World() return null. The script instance and the tuning values stay as they
// are.
void CAIPlayer::DropObjectLinks()
{
    if (grabTargets != nullptr) {
        delete grabTargets;
        grabTargets = nullptr;
    }
    plannedBuildings.Clear();
    plannedStructures.Clear();
    pendingUnits.Clear();
    for (CAIObjectList* list : {&builderUnits, &mineLayerUnits, &class700101Units, &class4300101Units, &converterUnits,
                                &unitsFromSources, &scriptObjects})
        list->Clear();
    for (CAIObjectList& pool : groundPools)
        pool.Clear();
    for (CAIObjectList& pool : airPools)
        pool.Clear();
    for (auto& teams : teamLists)
        teams.Clear();
    pendingOrders.Clear();
    targetList.Clear();
    templateSamples.Clear();
    worldPlayer = nullptr;
}

// --- small queries ----------------------------------------------------------------------------------

CPlayer* CAIPlayer::Owner() const { return worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr; }
CWorld* CAIPlayer::World() const { return worldPlayer != nullptr ? worldPlayer->GetWorld() : nullptr; }
// 0 is also a real player number, so a caller that must tell the two cases apart has to check
// worldPlayer itself.
int CAIPlayer::PlayerNumber() const { return worldPlayer != nullptr ? worldPlayer->playerIndex : 0; }

// A missing owner counts as not computer controlled, so an unbound player never takes decisions in
// Tick.
int CAIPlayer::IsNotComputerControlled() const
{
    const CPlayer* owner = Owner();
    return owner == nullptr || owner->playerType != CPlayer::kComputerPlayerType ? 1 : 0;
}

// Gives each building table of the owner's race at most one slot, in table order. A type is the
// table index in the upper 16 bits with record 0 below: table 5 becomes 5 << 16 = 0x50000.
void CAIPlayer::FillBuildingSlotTypes()
{
    std::fill(std::begin(buildingSlotTypes), std::end(buildingSlotTypes), -1);
    const CPlayer* owner = Owner();
    if (owner == nullptr || owner->tech == nullptr)
        return;
    const std::vector<SParameterTable>& tables = owner->tech->Database().GetTables();
    // The limit keeps the shifted index positive in 32 bits: 0x7FFF << 16 is 0x7FFF0000, while
    // 0x8000 would reach the sign bit and could no longer be told from negative values such as -1.
    for (size_t t = 0; t < tables.size() && t <= 0x7FFF; ++t) {
        const SParameterTable& table = tables[t];
        // Empty tables must be skipped here, as the first record is read just below.
        if (table.race != owner->race || table.category != TechKind::Building || table.records.empty())
            continue;
        const int32_t kind = table.records.front().GetValue(BuildingValue::Kind);
        const int32_t subKind = table.records.front().GetValue(AIBuildingValue::SubKind);
        for (int slot = 0; slot < kBuildingSlots; ++slot) {
            if (!BuildingSlotMatches(slot, kind, subKind))
                continue;
            // A taken slot does not end the search. If a table matches slots 3 and 9 and an
            // earlier table holds 3, it goes to 9; if both are taken, it gets none.
            if (buildingSlotTypes[slot] == -1) {
                buildingSlotTypes[slot] = int32_t(t << 16);
                break;
            }
        }
    }
}

// An index out of range gives the same -1 as an empty slot, so callers need only one test.
int32_t CAIPlayer::GetBuildingSlotType(int slot) const
{
    return slot >= 0 && slot < kBuildingSlots ? buildingSlotTypes[slot] : -1;
}

// Searching for -1 returns the first empty slot, so a caller that means a real type must rule out
// -1 first.
int CAIPlayer::FindBuildingSlot(int32_t type) const
{
    for (int slot = 0; slot < kBuildingSlots; ++slot)
        if (buildingSlotTypes[slot] == type)
            return slot;
    return -1;
}

namespace {

// The slot is read from the upper half of the building's reserved word: 0x00040002 counts for slot
// 4, whatever the lower half holds.
int32_t CountSlotBuildings(CWorldPlayer* worldPlayer, int slot, bool activeOnly)
{
    if (worldPlayer == nullptr)
        return 0;
    int32_t count = 0;
    CObjectRefArray** list = worldPlayer->GetBuildingList();
    // The index starts at -1 because NextLiveObject moves it on before the first entry is read.
    for (int32_t i = -1; NextLiveObject(list, &i);) {
        CBuilding* building = CBuilding::From((**list)[i]);
        if (building == nullptr || int32_t(building->Data().reservedWord >> 16) != slot)
            continue;
        if (activeOnly && building->HasFlags(ObjectFlag::Disabled))
            continue;
        ++count;
    }
    return count;
}

} // namespace

int32_t CAIPlayer::CountBuildingsInSlot(int slot) { return CountSlotBuildings(worldPlayer, slot, false); }
int32_t CAIPlayer::CountActiveBuildingsInSlot(int slot) { return CountSlotBuildings(worldPlayer, slot, true); }

// Returns the one sample object kept for each type, making it on first request. The sample belongs
// to the list, so callers get no reference of their own.
CGameObject* CAIPlayer::GetTemplateSample(int32_t type)
{
    if (type == -1)
        return nullptr;
    // The search gives either the entry or the place where it belongs: with 0x10000 and 0x30000
    // listed, 0x20000 gives index 1 and is inserted between them. Types compare as unsigned here
    // and in Load; the two must agree or the search would miss entries.
    const auto at = std::lower_bound(templateSamples.begin(), templateSamples.end(), uint32_t(type),
                                     [](const SAISample& s, uint32_t t) { return uint32_t(s.type) < t; });
    const int32_t index = int32_t(at - templateSamples.begin());
    if (at != templateSamples.end() && at->type == type)
        return at->sample;
    CGameObject* made = CreateObjectFromTemplate(type, worldPlayer, 1);
    // The result is listed even if it is null, so a type that could not be created is not tried
    // again.
    templateSamples.Insert(index, SAISample{type, made}); // the creation's reference is the list's
    return made;
}

// The first class given for a type stays: a later call with another class changes nothing.
void CAIPlayer::AddTemplateValue(int32_t type, int32_t typeClass)
{
    for (const SAITypeClass& entry : unitTypeClasses)
        if (entry.type == type)
            return;
    unitTypeClasses.Append(SAITypeClass{type, typeClass});
}

// The cast also gives null when the world player has no computer player or one of another class.
CAIPlayer* AIPlayerOf(CWorldPlayer* worldPlayer)
{
    return worldPlayer != nullptr ? dynamic_cast<CAIPlayer*>(worldPlayer->aiPlayer) : nullptr;
}

// --- the per-tick entry -------------------------------------------------------------------------------

int CAIPlayer::Tick(uint32_t /*tick*/)
{
    // Both switch words start with all bits set, so a new player is in the game and has its first
    // tick pending until something clears those bits.
    if ((features & AIFeature::InGame) == 0)
        return 1;
    CWorld* world = World();
    if ((features & AIFeature::FirstTickPending) != 0) {
        // A player not run by the computer keeps just these two switches, which also turns its
        // main tick off.
        if (IsNotComputerControlled() != 0) {
            features = AIFeature::InGame;
            features2 = AIFeature2::ResultUnreported;
        }
        features &= ~AIFeature::FirstTickPending;
        const int p = PlayerNumber();
        // The range test comes before the slot is read, because p indexes the world's slots.
        // Without a world, or with bit 0 of the slot's flags clear, the main tick stays off.
        if (world == nullptr || p < 0 || p >= 16 || (world->levelInfo.slots[p].slotFlags & 1) == 0)
            features &= ~AIFeature::MainTick;
        // The script runs after the trimming, so switches it changes are not overwritten by it.
        // This step is not limited to computer players.
        if (scriptInstance != nullptr)
            StepScript();
    }
    // Decisions start once the world's tick count reaches 11. The enemy is chosen even when the
    // main tick is switched off.
    if (IsComputerPlayer() && world != nullptr && uint32_t(world->tickCount) > 10) {
        RunSeam(EAIStep::PickEnemy);
        PickEnemy();
        if ((features & AIFeature::MainTick) != 0)
            AIPlayerTick();
    }
    return 1;
}


// --- purging a world ------------------------------------------------------------------------------------

void CAIPlayer::ForgetWorldObjects(CWorld* world)
{
    for (CAIObjectList* list :
         {&builderUnits, &mineLayerUnits, &class700101Units, &class4300101Units, &converterUnits, &unitsFromSources})
        RemoveObjectsOfWorld(*list, world);
    for (int32_t i = pendingOrders.Count() - 1; i >= 0; --i) {
        const SAIOrder& order = pendingOrders[i];
        CGameObject* target = order.command != nullptr ? order.command->GetTarget() : nullptr;
        // An order goes when either end lies in the world, its unit or its command's target. The
        // reference into the list is not used after RemoveAt.
        if (BelongsToWorld(order.unit, world) || BelongsToWorld(target, world))
            pendingOrders.RemoveAt(i);
    }
    RemoveObjectsOfWorld(scriptObjects, world);
    if (grabTargets != nullptr) {
        for (int32_t i = grabTargets->Count() - 1; i >= 0; --i) {
            CGameObject* object = (*grabTargets)[i].object;
            // This list is stricter than the others: null entries and objects that are not
            // initialised go as well, whichever world they belong to.
            if (object == nullptr || !object->HasFlags(ObjectFlag::Initialised) || BelongsToWorld(object, world))
                grabTargets->RemoveAt(i);
        }
        // An emptied list is deleted, so null keeps meaning that there are no grab targets; the
        // saved form relies on the same distinction.
        if (grabTargets->Count() == 0) {
            delete grabTargets;
            grabTargets = nullptr;
        }
    }
}

// --- the saved form ----------------------------------------------------------------------------------

template <class W>
void CAIPlayer::WalkFields(W& w)
{
    // The record's order, which is not the order of the fields.
    w.Value(mapPreparedThisTick);
    w.Value(reservedTilesPreparedThisTick);
    rebuildList.Walk(w);
    plannedBuildings.Walk(w);
    plannedStructures.Walk(w);
    pendingUnits.Walk(w);
    // The world player is written as a reference and not as content, since this object does not
    // own it.
    if constexpr (W::kLoading)
        worldPlayer = ReadLinkedObject<CWorldPlayer>(&w.s, this);
    else
        WriteObjectReference(&w.s, worldPlayer);
    for (CAIObjectList* list :
         {&builderUnits, &mineLayerUnits, &class700101Units, &class4300101Units, &converterUnits, &unitsFromSources})
        list->Walk(w);
    for (CAIObjectList& pool : groundPools)
        pool.Walk(w);
    for (CAIObjectList& pool : airPools)
        pool.Walk(w);
    unitTypeClasses.Walk(w);
    targetList.Walk(w);
    basePoint.Walk(w);
    w.Value(defenceRotation);
    w.Value(productionPeriod);
    w.Value(chooserPeriod);
    // The record swaps the middle two limits: the defaults {5, 5, 3, 3} are stored as 5, 3, 5, 3.
    for (int i : {0, 2, 1, 3})
        w.Value(maxTeams[i]);
    w.Value(queuedOrderCount);
    w.Value(enemyPlayer);
    assemblePoints.Walk(w);
    guardPoints.Walk(w);
    quarterPoints.Walk(w);
    avoidPoints.Walk(w);
    w.Value(features);
    w.Value(features2);
    productionRequests.Walk(w);
    pendingOrders.Walk(w);
    for (CAITeamList& teams : teamLists)
        teams.Walk(w);
    nearResourceTiles.Walk(w);
    resourceTiles.Walk(w);
    for (uint32_t& word : buildingMap)
        w.Value(word);
    for (uint32_t& word : reservedTiles)
        w.Value(word);
    // One byte tells whether the optional list follows. When loading, the value set here is
    // overwritten by the one read.
    uint8_t hasGrabTargets = grabTargets != nullptr ? 1 : 0;
    w.Value(hasGrabTargets);
    if constexpr (W::kLoading) {
        // The old list goes before a new one is made, so loading into a used object does not leak
        // it. Any byte above 1 marks the record as damaged and leaves the list null.
        delete grabTargets;
        grabTargets = nullptr;
        if (hasGrabTargets > 1)
            w.Fail();
        else if (hasGrabTargets == 1)
            grabTargets = new CAIObjectList;
    }
    if (grabTargets != nullptr)
        grabTargets->Walk(w);
    w.Value(attackScale);
    w.Value(teamScale);
    w.Value(startPending);
    w.Value(resourceTilesPresent);
    w.Value(stepFlags);
    scriptObjects.Walk(w);
    scriptValues.Walk(w);
    w.Values(reservedWords);
    w.Value(tacticsPeriod);
    for (int32_t& type : buildingSlotTypes)
        w.RecordName(type);
}

// Needs an object stream, because links and the script instance cannot go into a plain one; any
// other stream is refused. The order of fields, script, samples must match Load.
int CAIPlayer::Save(CStream* stream)
{
    auto* objects = dynamic_cast<CObjectStream*>(stream);
    if (objects == nullptr) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    CSaveWriter writer(*stream);
    WalkFields(writer);
    CObjectInstanceStream instances(*objects, false, UnitScriptHandles());
    if (!WriteScriptInstance(instances, scriptInstance))
        return 0;
    templateSamples.Walk(writer);
    return stream->GetError() == kStreamGood ? 1 : 0;
}

// Reads in the order of Save and checks each part before going on. A refused load returns 0 but
// does not restore the old state: what was read so far stays in the fields.
int CAIPlayer::Load(CStream* stream)
{
    auto* objects = dynamic_cast<CObjectStream*>(stream);
    if (objects == nullptr) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    CLoadReader reader(*stream);
    WalkFields(reader);
    // The checks below need complete fields, so a stream that has already failed ends here.
    if (stream->GetError() != kStreamGood)
        return 0;
    // Each listed team belongs to this player: a team linked to another owner (or to none) is damaged.
    for (const CAITeamList& teams : teamLists)
        for (const SAITeamEntry& entry : teams)
            if (entry.team != nullptr && entry.team->owner != this) {
                stream->SetError(kStreamRefused);
                return 0;
            }
    // Periods are divisors of the schedule: a saved game with one below 1 is damaged.
    if (!IsValidPeriod(chooserPeriod) || !IsValidPeriod(productionPeriod) || !IsValidPeriod(tacticsPeriod)) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    // An instance from before the load is owned and must be destroyed first, as ReadScriptInstance
    // is given the address of the same pointer.
    if (scriptInstance != nullptr) {
        DestroyScriptInstance(scriptInstance);
        scriptInstance = nullptr;
    }
    CObjectInstanceStream instances(*objects, true, UnitScriptHandles());
    if (!ReadScriptInstance(instances, &scriptInstance, worldPlayer))
        return 0;
    // The script gets the handle that the current handle table gives the world player, so that it
    // refers to the object just linked.
    if (scriptInstance != nullptr)
        if (CGuestHandles* handles = UnitScriptHandles(); handles != nullptr && worldPlayer != nullptr)
            scriptInstance->SetOwnerHandle(handles->HandleOf(worldPlayer));
    templateSamples.Walk(reader);
    // The sample list is kept sorted by type: a saved game that breaks that is damaged.
    if (stream->GetError() != kStreamGood ||
        !std::is_sorted(templateSamples.begin(), templateSamples.end(),
                        [](const SAISample& a, const SAISample& b) { return uint32_t(a.type) < uint32_t(b.type); })) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    return 1;
}
