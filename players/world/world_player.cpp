/*
 * Keeps one player's state in one world: its object lists, pending orders, transport slots, talk
 * pack and links to owner, world and interface. SetOwner and SetWorld bind it and copy values from
 * the player and the world; the Notify methods pass events to the interface while one is attached.
 * Unit and building limits are counted in the owning CPlayer, so its world players share them.
 * Saving and loading run through the same Walk templates, which makes the order of their steps the
 * file format. Counted references are given up by ReleaseLists, DropObjectLinks and the
 * destructor.
 */
#include "players/world/world_player.h"
#include "players/world/computer_players.h"

#include "audio/packs/sound_set.h"
#include "core/io/streams/stream.h"
#include "objects/commands/command.h"
#include "objects/designs/unit_design.h"
#include "objects/game_object.h"
#include "objects/system/class_registry.h"
#include "players/player.h"
#include "world/game/game_services.h"
#include "world/save/save_walk.h"
#include "world/world.h"
#include "world/world_list.h"

#include <algorithm>
#include <cstring>

namespace {

TClassRegistration<CWorldPlayer> s_worldPlayerClass;

// The slot is null afterwards, so releasing it again does nothing; the destructor relies on this
// when DropObjectLinks has already run.
template <class T>
void ReleaseSlot(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// Walks the saved form of a pending order, a talk message and a timed drop.
template <class W>
void WalkMark(W& w, SMarkPosition& mark)
{
    w.Value(mark.x);
    w.Value(mark.y);
    w.Value(mark.z);
}

template <class W>
void WalkPendingOrder(W& w, SPendingOrder& order)
{
    w.Value(order.kind);
    w.Held(order.command);
    w.ObjectList(order.objects);
    // Every entry carries a design; orders carry the empty one.
    if constexpr (W::kLoading) {
        // The design is read for every kind, or the next entry would start at the wrong place in
        // the stream. For a plain order it is the empty one written below and is dropped here.
        auto design = std::make_unique<CUnitDesign>();
        if (!design->Load(&w.s))
            w.Fail();
        if (order.kind != SPendingOrder::kOrder)
            order.design = std::move(design);
    } else if (order.design != nullptr) {
        order.design->Save(&w.s);
    } else {
        CUnitDesign empty;
        empty.Save(&w.s);
    }
}

// A count of records read from a stream, refused when the stream cannot hold that many.
constexpr uint32_t kMaxSavedRecords = 0x10000;

template <class W, class T, class F>
void WalkVector(W& w, std::vector<T>& records, F&& walkOne)
{
    uint32_t count = uint32_t(records.size());
    // The stream has a place for a grow step, which a std::vector does not have: 0 is written, and
    // the value read is ignored.
    int32_t growStep = 0;
    w.Value(count);
    w.Value(growStep);
    if constexpr (W::kLoading) {
        records.clear();
        if (!w.s.IsGood())
            return;
        // The count is checked before anything is allocated; 65536 itself still passes. Records
        // are then appended one at a time, so a stream that breaks off early ends the loop instead
        // of filling the vector with blanks.
        if (count > kMaxSavedRecords) {
            w.Fail();
            return;
        }
        for (uint32_t i = 0; i < count && w.s.IsGood(); ++i)
            walkOne(records.emplace_back());
    } else {
        for (T& record : records)
            walkOne(record);
    }
}

// The building-number chain: a "not empty" word, then per node its record name, its numbers and
// a "another follows" word.
template <class W>
void WalkBuildingNumbers(W& w, std::vector<SBuildingNumberSet>& chain)
{
    // For a chain of two nodes the stream holds 1, first node, 1, second node, 0; an empty chain
    // is a single 0.
    int32_t more = chain.empty() ? 0 : 1;
    w.Value(more);
    if constexpr (W::kLoading)
        chain.clear();
    for (size_t i = 0; more != 0 && w.s.IsGood(); ++i) {
        if constexpr (W::kLoading) {
            // No count comes ahead of the chain, so the limit is tested per node; otherwise a
            // stream that keeps announcing another node would grow it without end.
            if (chain.size() >= kMaxSavedRecords) {
                w.Fail();
                return;
            }
            chain.emplace_back();
        }
        SBuildingNumberSet& node = chain[i];
        w.RecordName(node.templateRef);
        CDynArray<int32_t> numbers;
        if constexpr (!W::kLoading)
            for (int32_t n : node.numbers)
                numbers.Add(n);
        w.Array(numbers);
        if constexpr (W::kLoading)
            node.numbers.assign(numbers.begin(), numbers.end());
        // The value computed here matters when saving. When loading, the new node is the last one
        // and this gives 0, but the next line overwrites it with the word from the stream.
        more = i + 1 < chain.size() ? 1 : 0;
        w.Value(more);
    }
}

} // namespace

// The command is a raw pointer owning one reference. Clearing it in the source hands that
// reference over; otherwise both destructors would release it.
SPendingOrder::SPendingOrder(SPendingOrder&& other) noexcept
    : kind(other.kind), command(other.command), objects(std::move(other.objects)), design(std::move(other.design))
{
    other.command = nullptr;
}

// Erasing from the pendingOrders vector moves later orders down through this operator, so the
// command held here is released before it is overwritten. The self test keeps an order from
// releasing the command it is about to keep.
SPendingOrder& SPendingOrder::operator=(SPendingOrder&& other) noexcept
{
    if (this != &other) {
        ReleaseSlot(command);
        kind = other.kind;
        command = other.command;
        other.command = nullptr;
        objects = std::move(other.objects);
        design = std::move(other.design);
    }
    return *this;
}

SPendingOrder::~SPendingOrder() { ReleaseSlot(command); }

CWorldPlayer::CWorldPlayer()
{
    // Each building kind starts at 50 percent. memset writes single bytes, which fits the table:
    // the save walk stores it as kBuildingKinds bytes.
    std::memset(buildingRecyclePercents, 50, sizeof buildingRecyclePercents);
    statistics.Reset();
}

CWorldPlayer::~CWorldPlayer()
{
    // The interface that controls this world player lets go of it before anything else goes.
    if (gameInterface != nullptr && gameInterface->ControlledWorldPlayer() == this)
        gameInterface->SetWorldPlayer(nullptr);
    gameInterface = nullptr;
    // These slots may already be null after ReleaseLists or DropObjectLinks. The talk sound set,
    // released below, is touched by neither of them.
    ReleaseSlot(activeTransportAirport);
    ReleaseSlot(activeProductionAirport);
    ReleaseSlot(activeGate);
    ReleaseSlot(aiPlayer);
    pendingOrders.clear();
    if (talkSoundSet != nullptr)
        talkSoundSet->Release();
    for (int i = kLists - 1; i >= 0; --i) {
        delete lists[i];
        lists[i] = nullptr;
    }
}

// The owner and the world are plain links without a counted reference, so they are cleared and not
// released, unlike the computer player.
void CWorldPlayer::DropObjectLinks()
{
    ReleaseLists();
    ReleaseSlot(aiPlayer);
    owner = nullptr;
    world = nullptr;
}

// The values are copied, so a later change in the player is not seen here until it is copied
// again. A null owner leaves the earlier copies in place.
void CWorldPlayer::SetOwner(CPlayer* newOwner)
{
    owner = newOwner;
    if (owner != nullptr) {
        playerBit = owner->playerBit;
        playerIndex = LowestSetBit(playerBit);
        sightShareMask = owner->sightShareMask;
        talkPack.SetRace(owner->race);
        BindTalkSoundSet();
    }
    // Each number of the range is inserted at its sorted place unless present: with 10 and 14 in
    // the list, 12 goes to index 1. Calling SetOwner again therefore adds no duplicates. The end
    // is fetched anew for each number because an insertion may move the array.
    for (int32_t number = kFirstDisabledCommand; number <= kLastDisabledCommand; ++number) {
        int32_t* end = disabledCommands.end();
        int32_t* at = std::lower_bound(disabledCommands.begin(), end, number);
        if (at == end || *at != number)
            disabledCommands.InsertAt(int32_t(at - disabledCommands.begin()), number);
    }
}

// A world that is in no slot, or a null one, gives worldIndex -1. The index is found by comparing
// pointers, so the world must be in its slot before this call.
void CWorldPlayer::SetWorld(CWorld* newWorld, uint8_t role)
{
    world = newWorld;
    worldIndex = -1;
    for (int i = 0; i < kWorldSlots; ++i)
        if (newWorld != nullptr && GetWorldSlot(i) == newWorld)
            worldIndex = i;
    worldRole = role;
    if (newWorld != nullptr) {
        const STileRect& r = newWorld->rect;
        // The gate tile starts at the middle of the world's rectangle, rounded down: left 10 and
        // right 21 give 10 + 11 / 2 = 15. Without a world the former tile stays.
        gateTile = SMarkPosition{int16_t(r.left + (r.right - r.left) / 2), int16_t(r.top + (r.bottom - r.top) / 2), 0};
    }
}

// Repeats the part of SetOwner that depends on the race, for an owner whose race changes later.
// The talk pack holds copied rows, so it has to be bound again.
void CWorldPlayer::OnRaceChanged()
{
    if (owner == nullptr)
        return;
    talkPack.SetRace(owner->race);
    BindTalkSoundSet();
}

// As in the other Notify methods, an event without an attached interface is dropped. The result is
// 0 either way and does not tell whether anyone was notified.
int CWorldPlayer::NotifyInterface(CGameObject* object, int32_t code)
{
    if (gameInterface != nullptr)
        gameInterface->OnObjectNotice(object, code);
    return 0;
}

void CWorldPlayer::NotifyObjectHit()
{
    if (gameInterface != nullptr)
        gameInterface->OnCombatNotice();
}

void CWorldPlayer::NotifyStoreBuilding(CGameObject* building, int32_t value)
{
    if (gameInterface != nullptr)
        gameInterface->OnStoreBuildingValue(building, value);
}

int CWorldPlayer::NotifyDesignChanged(int32_t designId, int32_t number, int32_t how)
{
    if (gameInterface != nullptr)
        gameInterface->OnDesignChanged(designId, number, how);
    return 0;
}

int CWorldPlayer::NotifyDesignAdded(int32_t designId)
{
    if (gameInterface != nullptr)
        gameInterface->OnDesignAdded(designId);
    return 0;
}

void CWorldPlayer::NotifyResearchBuildingsChanged()
{
    if (gameInterface != nullptr)
        gameInterface->OnResearchBuildingsChanged();
}

void CWorldPlayer::NotifyPlayerEvent(int32_t a, int32_t b)
{
    if (gameInterface != nullptr)
        gameInterface->OnProductionCounts(a, b);
}

void CWorldPlayer::ReleaseTransportSlots()
{
    ReleaseSlot(activeGate);
    ReleaseSlot(activeProductionAirport);
    ReleaseSlot(activeTransportAirport);
}

// Deleted lists become null pointers, not empty lists, so code that walks them has to test for
// null, as OnWorldRemoved does. Clearing the pending orders also releases their commands.
void CWorldPlayer::ReleaseLists()
{
    for (CObjectRefArray*& list : lists) {
        delete list; // releases every reference
        list = nullptr;
    }
    unassignedUnits.RemoveAll();
    pendingOrders.clear();
    pendingOrders.shrink_to_fit();
    unitsAwaitingStore.RemoveAll();
    ReleaseTransportSlots();
}

namespace {

// Whether the object's owning world player plays in `world`.
bool BelongsToWorld(CGameObject* object, const CWorld* world)
{
    CWorldPlayer* owner = object != nullptr ? object->GetOwner() : nullptr;
    return owner != nullptr && owner->GetWorld() == world;
}

void RemoveObjectsOfWorld(CObjectRefArray& list, const CWorld* world)
{
    // Walking backwards keeps the indexes still to be visited valid after a removal.
    for (int32_t i = list.GetCount() - 1; i >= 0; --i)
        if (BelongsToWorld(list[i], world))
            list.RemoveAt(i);
}

} // namespace

// Tells the objects in the lists about the removed world first, then drops the objects of that
// world from the unassigned units, the pending orders and the units awaiting store, and last
// informs the computer player. The walk starts at list 1; list 0 is not visited.
void CWorldPlayer::OnWorldRemoved(CWorld* removed)
{
    for (int l = 1; l < kLists; ++l) {
        for (int32_t i = 0; lists[l] != nullptr; ++i) {
            CGameObject* object = lists[l]->LiveAt(i);
            if (object == nullptr)
                break;
            // The call may make the list drop its reference, so one is held until the object has
            // been looked up again below.
            object->AddRef();
            RunGuardedObjectCall(object, [&] { object->OnWorldRemoved(removed); });
            // The call may have taken the object out of the list: go on after where it is now,
            // or with the entry that moved into its place.
            const int32_t at = lists[l] != nullptr ? lists[l]->IndexOf(object) : -1;
            // If entry 3 has left the list, i becomes 2 and the loop's increment returns to 3,
            // where the next object now stands. If it is still there, the walk goes on after its
            // present place. The list itself may also be gone, which the loop condition catches.
            i = at >= 0 ? at : i - 1;
            object->Release();
        }
    }
    RemoveObjectsOfWorld(unassignedUnits, removed);
    // The index is unsigned, so it is tested before it is lowered: three orders are visited as 2,
    // 1, 0, and an erase does not disturb those still to come.
    for (size_t i = pendingOrders.size(); i-- > 0;) {
        SPendingOrder& order = pendingOrders[i];
        CGameObject* target = order.command != nullptr ? order.command->GetTarget() : nullptr;
        // A plain order aimed at an object of the removed world loses its purpose and goes
        // entirely, which releases its command. Any other entry stays and only loses its objects
        // of that world, even if its list ends up empty.
        if (order.kind == SPendingOrder::kOrder && target != nullptr && BelongsToWorld(target, removed))
            pendingOrders.erase(pendingOrders.begin() + std::ptrdiff_t(i));
        else
            RemoveObjectsOfWorld(order.objects, removed);
    }
    RemoveObjectsOfWorld(unitsAwaitingStore, removed);
    if (IComputerPlayerEvents* computer = ComputerPlayerEventsOf(*this))
        computer->ForgetWorldObjects(removed);
}

// Grants the whole request or nothing: with limit 10 and count 8, a request for 2 is granted and
// raises the count to 10, while a request for 3 returns 0 and changes nothing. A group that is not
// enabled grants n without counting, and without an owner the result is 0.
int32_t CWorldPlayer::ReserveInGroup(int groupIndex, int32_t n)
{
    if (owner == nullptr)
        return 0;
    // The order of the groups is fixed by the numbers 0 to 3 that the Reserve and Release methods
    // below pass, and must match the table in ReleaseFromGroup.
    SLimitGroup* groups[] = {&owner->militaryUnitsLimit, &owner->civilUnitsLimit, &owner->militaryBuildingsLimit,
                             &owner->civilBuildingsLimit};
    SLimitGroup& group = *groups[groupIndex];
    if (group.enabled == 0)
        return n;
    // A count already above the limit gives room 0 and not a negative number.
    const int32_t room = group.count >= group.limit ? 0 : group.limit - group.count;
    if (room < n)
        return 0;
    group.count += n;
    return n;
}

// Counterpart of ReserveInGroup; a group that is not enabled is left uncounted here too. The
// caller passes the amount it was granted, as nothing here checks it against the count.
void CWorldPlayer::ReleaseFromGroup(int groupIndex, int32_t n)
{
    if (owner == nullptr)
        return;
    SLimitGroup* groups[] = {&owner->militaryUnitsLimit, &owner->civilUnitsLimit, &owner->militaryBuildingsLimit,
                             &owner->civilBuildingsLimit};
    if (groups[groupIndex]->enabled != 0)
        groups[groupIndex]->count -= n;
}

int32_t CWorldPlayer::ReserveMilitaryUnits(int32_t n) { return ReserveInGroup(0, n); }
void CWorldPlayer::ReleaseMilitaryUnits(int32_t n) { ReleaseFromGroup(0, n); }
int32_t CWorldPlayer::ReserveCivilUnits(int32_t n) { return ReserveInGroup(1, n); }
void CWorldPlayer::ReleaseCivilUnits(int32_t n) { ReleaseFromGroup(1, n); }
int32_t CWorldPlayer::ReserveMilitaryBuildings(int32_t n) { return ReserveInGroup(2, n); }
void CWorldPlayer::ReleaseMilitaryBuildings(int32_t n) { ReleaseFromGroup(2, n); }
int32_t CWorldPlayer::ReserveCivilBuildings(int32_t n) { return ReserveInGroup(3, n); }
void CWorldPlayer::ReleaseCivilBuildings(int32_t n) { ReleaseFromGroup(3, n); }

// One body serves both directions, so a field added, removed or moved changes saving and loading
// together and breaks the reading of existing saves. Link is used for pointers that are not
// released here, Held for those whose reference this object gives up.
template <class W>
static void WalkWorldPlayer(W& w, CWorldPlayer& p)
{
    w.Link(p.owner);                       // 2
    w.Link(p.world);                       // 3
    w.Value(p.worldIndex);                 // 4
    // A null link fills the interface's place in the stream; the value read back goes into this
    // local and is dropped.
    CRefPersistent* noInterface = nullptr; // 5: the interface is not a saved object
    w.Link(noInterface);
    w.Value(p.playerBit);                    // 6
    w.Value(p.playerIndex);                  // 7
    w.Value(p.sightShareMask);               // 8
    w.Value(p.spiedByMask);                  // 9
    w.Value(p.worldRole);                    // 10
    for (CObjectRefArray*& list : p.lists) { // 11
        // When loading, this first value is overwritten by the byte from the stream, which then
        // decides whether the old list is replaced by a new one or by null.
        uint8_t present = list != nullptr ? 1 : 0;
        w.Value(present);
        if constexpr (W::kLoading) {
            delete list;
            list = present != 0 ? new CObjectRefArray() : nullptr;
        }
        if (present != 0 && list != nullptr)
            w.ObjectList(*list);
    }
    WalkBuildingNumbers(w, p.buildingNumbers); // 12
    if constexpr (W::kLoading) {               // 13
        if (!p.talkPack.Load(w.s))
            w.Fail();
    } else {
        p.talkPack.Save(w.s);
    }
    w.Value(p.lastTalkTick);                         // 14
    CDynArray<STalkQueueEntry>& talks = p.talkQueue; // 15
    uint32_t talkCount = uint32_t(talks.GetCount());
    // The grow step is written from the array, but on loading it is read only to move past it.
    int32_t talkGrow = talks.GetGrowStep();
    w.Value(talkCount);
    w.Value(talkGrow);
    if constexpr (W::kLoading) {
        // Loading first adds blank entries, then the loop shared with saving fills them. A refused
        // count leaves the array empty, so that loop has nothing to do.
        talks.RemoveAll();
        if (talkCount > kMaxSavedRecords)
            w.Fail();
        else
            for (uint32_t i = 0; i < talkCount && w.s.IsGood(); ++i)
                talks.Add(STalkQueueEntry{});
    }
    for (STalkQueueEntry& talk : talks) {
        w.Value(talk.talkIndex);
        WalkMark(w, talk.position);
        w.Value(talk.ticksLeft);
    }
    w.ObjectList(p.unassignedUnits);                                                            // 16
    w.Value(p.hasPendingOrders);                                                                // 17
    WalkVector(w, p.pendingOrders, [&w](SPendingOrder& order) { WalkPendingOrder(w, order); }); // 18
    w.Held(p.aiPlayer);                                                                         // 19
    w.Value(p.inResults);                                                                       // 20
    if constexpr (W::kLoading) {                                                                // 21
        if (!p.statistics.Load(w.s))
            w.Fail();
    } else {
        p.statistics.Save(w.s);
    }
    w.Value(p.pickCounter);                                           // 22
    w.Array(p.disabledCommands);                                      // 23
    w.Bytes(p.buildingRecyclePercents, CWorldPlayer::kBuildingKinds); // 24
    w.Value(p.defaultUnitsRecyclePercent);
    w.Value(p.startAreaRadius);                      // 25
    CDynArray<SPendingDrop>& drops = p.pendingDrops; // 26
    uint32_t dropCount = uint32_t(drops.GetCount());
    int32_t dropGrow = drops.GetGrowStep();
    w.Value(dropCount);
    w.Value(dropGrow);
    if constexpr (W::kLoading) {
        drops.RemoveAll();
        // Same limit as for the talk queue, tested before any drop is added.
        if (dropCount > kMaxSavedRecords)
            w.Fail();
        else
            for (uint32_t i = 0; i < dropCount && w.s.IsGood(); ++i)
                drops.Add(SPendingDrop{});
    }
    for (SPendingDrop& drop : drops) {
        w.Value(drop.ticksLeft);
        w.Value(drop.direction);
        WalkMark(w, drop.target);
        w.RecordName(drop.templateRef);
    }
    w.Value(p.buildingsTransportDir);   // 27
    w.Value(p.unitsTransportDir);       // 28
    w.ObjectList(p.unitsAwaitingStore); // 29
    w.Held(p.activeGate);               // 30
    WalkMark(w, p.gateTile);            // 31
    w.Held(p.activeProductionAirport);  // 32
    w.Held(p.activeTransportAirport);   // 33
}

int CWorldPlayer::Save(CStream* stream)
{
    if (!CPersistent::Save(stream) || !stream->IsGood()) // 1: the flags word
        return 0;
    CSaveWriter writer(*stream);
    WalkWorldPlayer(writer, *this);
    return 1;
}

// The checks after the walk protect what other methods rely on: SetOwner searches disabledCommands
// with lower_bound, which needs sorted numbers, and worldIndex has to be a slot number or -1.
// Values that break these rules are reported through the reader's Fail, not through the return
// value.
int CWorldPlayer::Load(CStream* stream)
{
    if (!CPersistent::Load(stream) || !stream->IsGood())
        return 0;
    CLoadReader reader(*stream);
    WalkWorldPlayer(reader, *this);
    // The disabled commands must stay a sorted set; a world player names one player and a
    // world slot (or none).
    if (!std::is_sorted(disabledCommands.begin(), disabledCommands.end()) || worldIndex < -1 ||
        worldIndex >= kWorldSlots || (playerBit != 0 && playerIndex != LowestSetBit(playerBit)))
        reader.Fail();
    // The talk sound set is never saved; it comes back with the owner's race when there is one.
    BindTalkSoundSet();
    return 1;
}
