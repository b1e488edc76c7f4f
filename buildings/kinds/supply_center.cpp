// The supply center: its request lists, the planning of one supply order, the loading of a
// supply carrier, the direct supply of units that wait near it or stand on it, the refunds, and
// its tick, which sends a carrier when enough requests have gathered or one has waited too long.
// Also the silo's missile loading and the building's own supply requests.

#include "buildings/building.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "objects/active/active_services.h"
#include "objects/system/object_services.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "units/minelayer/minelayer.h"
#include "units/supply/supply_carrier.h"
#include "weapons/weapon.h"

namespace {

// The carrier room one piece of ammunition, a missile or a mine takes.
constexpr int kProjectileSupplySize = 25; // byte 100 of a projectile record
constexpr int kMineSupplySize = 23;       // byte 92 of a mine record
constexpr int kRecordCost = 6;            // byte 24 of every record: the price of one piece

constexpr int32_t kSiloLoading = 14;
constexpr int32_t kSiloLoadTicks = 90;
constexpr int32_t kDispatchTicks = 40;
constexpr int32_t kNoCarrierTicks = 80;
constexpr int32_t kAfterDispatchTicks = 100;
constexpr uint16_t kLoadingCommand = 39;

// The wait-time table: {base, slope, extra} by priority class (row 2 also for urgent requests).
constexpr int32_t kWaitTable[3][3] = {{80, 80, 60}, {60, 80, 60}, {40, 80, 60}};
constexpr int32_t kNearDistance = 2560; // ten tiles
constexpr int32_t kSlopeDivisor = 62976;

// The index counts four-byte values, so index 25 reads byte 100 of the record. A negative ref, or
// one without a record, gives 0, and the room and cost sums below then simply gain nothing from
// it.
int32_t RecordValueOf(int32_t ref, int index)
{
    const CTemplateRecord* record = ref >= 0 ? ObjectServices::GetRecord(ref) : nullptr;
    return record != nullptr ? record->GetValue(index) : 0;
}

int32_t SupplySizeOf(int32_t ref) { return RecordValueOf(ref, kProjectileSupplySize); }
int32_t MineSupplySizeOf(int32_t ref) { return RecordValueOf(ref, kMineSupplySize); }
int32_t CostOf(int32_t ref) { return RecordValueOf(ref, kRecordCost); }

// A minelayer and the mines it lacks (0 for anything else, or one that is full); it is refilled
// with its template's own mines, without a technology test.
CMineLayer* ShortMineLayer(CGameObject* object, int64_t* missing)
{
    auto* layer = object != nullptr && IsKind(object->GetClassId(), CMineLayer::kClassId)
                      ? dynamic_cast<CMineLayer*>(object)
                      : nullptr;
    *missing = layer != nullptr ? layer->GetMissingMines() : 0;
    // The layer comes back even when it is full, so callers that order or add mines must also test
    // the count.
    return layer;
}

// A weapon that is refilled by supply (not one that regenerates) and is short of rounds.
CWeapon* HungryWeapon(CGameObject* object)
{
    if (object == nullptr || !IsKind(object->GetClassId(), ClassId::Weapon))
        return nullptr;
    auto* weapon = static_cast<CWeapon*>(object);
    // A full magazine is filtered out here, so the shortage that callers compute from the result
    // is at least one round.
    if ((weapon->GetFlagWord() & WeaponFlag::Resupplied) == 0 || weapon->GetRoundCount() >= weapon->GetMagazineSize())
        return nullptr;
    return weapon;
}

// The object of mount code c: code 2i is the object in mount slot i, 2i + 1 the one mounted on it.
CGameObject* MountOfCode(CGameObject* unit, int code)
{
    // Code 5, for example, means slot 2 and then the object mounted on it. An empty slot gives
    // null for both of its codes, which HungryWeapon accepts.
    CGameObject* mounted = unit->GetMountedObject(code / 2, 0);
    if (mounted != nullptr && (code & 1) != 0)
        mounted = mounted->GetMountedObject(0, 0);
    return mounted;
}

// Codes 0 to 7 cover mount slots 0 to 3, two codes to a slot.
constexpr int kMountCodes = 8;

// The binary search relies on the ascending order that InsertCode keeps.
bool HasCode(const CIntArray& codes, int32_t code)
{
    return std::binary_search(codes.begin(), codes.end(), code);
}

// Keeps the codes sorted and unique: adding 2 to {1, 4} gives {1, 2, 4}, and adding it again
// changes nothing.
void InsertCode(CIntArray& codes, int32_t code)
{
    auto at = std::lower_bound(codes.begin(), codes.end(), code);
    if (at != codes.end() && *at == code)
        return;
    codes.InsertAt(int32_t(at - codes.begin()), code);
}

// Exchanges the requests member by member, with the served codes moving along with their unit. A
// member added to SSupplyRequest must be added here too, or it stays behind at its old index when
// InsertRequest shifts the list.
void SwapRequests(SSupplyRequest& a, SSupplyRequest& b)
{
    std::swap(a.unit, b.unit);
    std::swap(a.urgent, b.urgent);
    std::swap(a.priorityClass, b.priorityClass);
    std::swap(a.requestTick, b.requestTick);
    std::swap(a.inRange, b.inRange);
    a.servedSlots.Swap(b.servedSlots);
}

// Inserts a request by the list's rule: before the first one that it outranks (urgent before not
// urgent; a higher priority class before a lower one that has not waited 300 ticks a class
// longer), else at the end. Returns the index.
int32_t InsertRequest(CEntryList& list, CGameObject* unit, int32_t urgent, int32_t priorityClass, int32_t tick)
{
    int32_t at = list.GetCount();
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const SSupplyRequest& existing = list[i];
        // A class 2 request made at tick 1000 passes a class 0 request from tick 400, since 400 +
        // 600 >= 1000, but not one from tick 399. The callers here pass class 0, so among their
        // requests only the urgent flag changes the order.
        const int32_t d = priorityClass - existing.priorityClass;
        if ((urgent != 0 && existing.urgent == 0) ||
            (d > 0 && int64_t(existing.requestTick) + 300 * int64_t(d) >= int64_t(tick))) {
            at = i;
            break;
        }
    }
    list.SetSize(list.GetCount() + 1, -1, 0);
    SSupplyRequest& added = list[list.GetCount() - 1];
    added.SetUnit(unit);
    added.urgent = urgent;
    added.priorityClass = priorityClass;
    added.requestTick = tick;
    // The new entry was built at the end. Swapping it down to its place moves the entries behind
    // it back by one and keeps their order.
    for (int32_t i = list.GetCount() - 1; i > at; --i)
        SwapRequests(list[i], list[i - 1]);
    return at;
}

int32_t CurrentTick() { return int32_t(ObjectServices::World().GetGameTick()); }

} // namespace

// --- the lists ----------------------------------------------------------------------------------------

bool CBuilding::IsGoneFromSupply(CGameObject* unit)
{
    // A unit that changed hands counts as gone too, because supply is paid for by the center's
    // owner.
    return unit == nullptr || !unit->HasFlags(ObjectFlag::Alive) || !unit->HasFlags(ObjectFlag::Placed) ||
           unit->GetOwner() != GetOwner();
}

// Searches the requests, then the waiting requests, then the units a carrier is serving. The index
// does not say which list it belongs to, so use the result as a found or not found answer and do
// not index a list with it.
int CBuilding::FindAssignedUnit(CGameObject* unit) const
{
    for (const CEntryList* list : {&m_supplyRequests, &m_waitingRequests})
        for (int32_t i = 0; i < list->GetCount(); ++i)
            if ((*list)[i].unit == unit)
                return i;
    for (int32_t i = 0; i < m_servedPairs.GetCount(); ++i)
        if (m_servedPairs[i].unit == unit)
            return i;
    return -1;
}

// A unit that is already known keeps its entry, so asking again neither restarts its wait nor
// makes it urgent. A tick of -1 stands for the current tick. Units that cannot be supplied yet go
// to the waiting list, from which RecheckWaitingUnits fetches them.
int CBuilding::FindOrAddAssignedUnit(CGameObject* unit, int32_t requestTick, int32_t urgent)
{
    if (unit == nullptr)
        return -1;
    const int found = FindAssignedUnit(unit);
    if (found >= 0)
        return found;
    const int32_t tick = requestTick == -1 ? CurrentTick() : requestTick;
    return InsertRequest(CanSupply(unit) ? m_supplyRequests : m_waitingRequests, unit, urgent, 0, tick);
}

bool CBuilding::IsAssignedUnit(CGameObject* unit) const { return unit != nullptr && FindAssignedUnit(unit) >= 0; }

// The result concerns the served pairs alone: it is -1 when the unit was merely in a request list,
// even though it was removed there.
int CBuilding::RemoveAssignedUnit(CGameObject* unit)
{
    m_supplyRequests.RemoveUnit(unit);
    m_waitingRequests.RemoveUnit(unit);
    for (int32_t i = 0; i < m_servedPairs.GetCount(); ++i)
        if (m_servedPairs[i].unit == unit) {
            m_servedPairs.RemoveAt(i);
            return i;
        }
    return -1;
}

// Both members must match, because a unit whose order was split can be paired with more than one
// carrier.
void CBuilding::RemoveServedPair(CGameObject* carrier, CGameObject* unit)
{
    for (int32_t i = 0; i < m_servedPairs.GetCount(); ++i)
        if (m_servedPairs[i].unit == unit && m_servedPairs[i].carrier == carrier) {
            m_servedPairs.RemoveAt(i);
            return;
        }
}

// Puts a unit back in the queue after its carrier is done with it, under the tick it is given, so
// time already waited can still count. A partly served unit may still have its request in the
// list, and the search keeps it from being queued twice.
void CBuilding::ReturnServedUnit(CGameObject* carrier, CGameObject* unit, int32_t requestTick)
{
    RemoveServedPair(carrier, unit);
    if (unit != nullptr && !IsGoneFromSupply(unit) && FindAssignedUnit(unit) < 0)
        InsertRequest(m_supplyRequests, unit, 0, 0, requestTick);
}

// Charges the owner and books the same amount as spending. A negative amount reverses both, which
// is how RefundSupply works: 4 pieces at 5 each become PaySupply(-20), so money rises by 20 and
// spending falls by 20.
void CBuilding::PaySupply(int32_t amount)
{
    CActiveWorld& players = ActiveServices::Get();
    players.AddMoney(GetOwner(), -amount);
    players.AddSpending(GetOwner(), false, amount);
}

void CBuilding::RefundSupply(int32_t type, int32_t count)
{
    const int64_t amount = int64_t(count) * CostOf(type);
    if (amount <= 0)
        return;
    // The cap keeps the amount in 32 bits, and its negation inside PaySupply fits as well.
    PaySupply(-int32_t(std::min<int64_t>(amount, INT32_MAX)));
}

// Everything but a silo passes. A silo passes once its owner has a type of the missile kind it is
// set to.
bool CBuilding::CanSupply(CGameObject* unit)
{
    CBuilding* silo = CBuilding::From(unit);
    if (silo == nullptr || silo->GetKind() != eBuildingSilo)
        return true;
    return ActiveServices::Get().FindTypeOfKind(GetOwner(), silo->Data().missileTemplate) != -1;
}

// Moves units that have become suppliable from the waiting list to the requests and drops those
// that are gone. The original tick and urgency go along, so the time spent waiting still counts
// towards sending a carrier.
void CBuilding::RecheckWaitingUnits()
{
    struct SMoved {
        CGameObject* unit;
        int32_t tick;
        int32_t urgent;
    };
    std::vector<SMoved> moved;
    for (int32_t i = m_waitingRequests.GetCount() - 1; i >= 0; --i) {
        SSupplyRequest& request = m_waitingRequests[i];
        if (IsGoneFromSupply(request.unit)) {
            m_waitingRequests.RemoveAt(i);
        } else if (CanSupply(request.unit)) {
            // This reference keeps the unit alive between its removal from the waiting list and
            // its return to a list below.
            request.unit->AddRef();
            moved.push_back({request.unit, request.requestTick, request.urgent});
            m_waitingRequests.RemoveAt(i);
        }
    }
    // Back in the order they waited.
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        FindOrAddAssignedUnit(it->unit, it->tick, it->urgent);
        it->unit->Release();
    }
}

// Walks backwards so that a removal does not shift entries still to be checked.
void CBuilding::PurgeSupplyLists()
{
    for (CEntryList* list : {&m_supplyRequests, &m_waitingRequests})
        for (int32_t i = list->GetCount() - 1; i >= 0; --i)
            if (IsGoneFromSupply((*list)[i].unit))
                list->RemoveAt(i);
}

// Passes the open requests to the owner for reassignment; without an owner they are just dropped.
// Served pairs are left alone, since those units already have a carrier.
void CBuilding::HandOverAssignedUnits(CWorldPlayer* owner)
{
    std::vector<CWorldPlayer::SAssignedUnit> assigned;
    for (CEntryList* list : {&m_supplyRequests, &m_waitingRequests})
        for (int32_t i = 0; i < list->GetCount(); ++i)
            if (CGameObject* unit = (*list)[i].unit) {
                unit->AddRef();
                assigned.push_back({unit, (*list)[i].urgent, (*list)[i].requestTick});
            }
    // The lists are emptied before the owner is called, so whatever it assigns back to this
    // building enters clean lists and is not wiped afterwards. The copies hold their own
    // references meanwhile.
    m_supplyRequests.RemoveAll();
    m_waitingRequests.RemoveAll();
    if (owner != nullptr)
        owner->ReassignUnitsOfBuilding(this, assigned);
    for (const CWorldPlayer::SAssignedUnit& entry : assigned)
        entry.unit->Release();
}

void CBuilding::AddSupplyCarrier()
{
    CWorldPlayer* owner = GetOwner();
    if (CPlayer* player = owner != nullptr ? owner->GetOwner() : nullptr)
        player->CreateCarrierForBuilding(this);
}

// --- planning --------------------------------------------------------------------------------------------

int32_t CBuilding::GetRequestWaitTime(const SSupplyRequest& request)
{
    // The clamp keeps a priority class outside 0 to 2 within the table.
    const int row = request.urgent != 0 ? 2 : std::clamp(request.priorityClass, 0, 2);
    const int32_t* w = kWaitTable[row];
    const int32_t d = request.unit != nullptr ? SupplyDistance(GetPosition(), request.unit->GetPosition()) : 0;
    if (d < kNearDistance)
        return w[0];
    // Beyond ten tiles the extra is added at once and the slope grows with distance. For class 0
    // the wait is 80 just below 2560, 80 + 60 = 140 at 2560, and 140 + 80 = 220 at 65536, where
    // the divisor cancels out.
    return w[0] + w[2] + (d - kNearDistance) * w[1] / kSlopeDivisor;
}

// Fills the order without paying or changing the request. Returns 0 when something is needed but
// nothing can be ordered, 1 when nothing is needed, 2 when the order stops early for lack of room
// or money, and 3 otherwise. Callers treat 2 and 3 as usable; size and price are totals for the
// items in the order.
int CBuilding::PlanSupplyOrder(SSupplyRequest& request, int32_t freeCapacity, int32_t money, CSupplyOrder* order,
                               int32_t* size, int32_t* price)
{
    order->SetRecipient(request.unit);
    order->priority = 0;
    order->requestTick = request.requestTick;
    order->items.RemoveAll();
    *size = 0;
    *price = 0;
    CGameObject* unit = request.unit;
    if (unit == nullptr)
        return 1;
    CActiveWorld& players = ActiveServices::Get();
    if (CBuilding* silo = CBuilding::From(unit); silo != nullptr && silo->GetKind() == eBuildingSilo) {
        // A silo takes one missile at a time, so one that is not empty or not working needs
        // nothing now.
        if (silo->Data().state != BuildingState::SiloEmpty || silo->Data().working == 0)
            return 1;
        const int32_t type = players.FindTypeOfKind(GetOwner(), silo->Data().missileTemplate);
        if (type == -1 || SupplySizeOf(type) > freeCapacity || CostOf(type) > money)
            return 0;
        order->items.Add(SSupplyItem{-1, type, 1});
        *size = SupplySizeOf(type);
        *price = CostOf(type);
        return 3;
    }
    bool needed = false;
    bool partial = false;
    int64_t mines = 0;
    if (const CMineLayer* layer = ShortMineLayer(unit, &mines); layer != nullptr && mines > 0) {
        const int32_t type = layer->GetMineTemplate();
        const int64_t room = *size + mines * MineSupplySizeOf(type);
        const int64_t cost = *price + mines * CostOf(type);
        // Mines go in whole or not at all. If they do not fit, the planning ends here and the
        // weapons are not looked at.
        if (room > freeCapacity || cost > money)
            return 0;
        order->items.Add(SSupplyItem{-1, type, int32_t(mines)});
        *size = int32_t(room);
        *price = int32_t(cost);
        needed = true;
    }
    for (int code = 0; code < kMountCodes && !partial; ++code) {
        CWeapon* weapon = HungryWeapon(MountOfCode(unit, code));
        // Codes in servedSlots were put on a carrier by an earlier partial order and must not be
        // bought again.
        if (weapon == nullptr || HasCode(request.servedSlots, code))
            continue;
        needed = true;
        const int32_t type = players.FindTypeOfKind(GetOwner(), weapon->GetAmmoType());
        // Without an available type the weapon is passed over. It counts as needed, but it does
        // not make the order partial.
        if (type == -1)
            continue;
        const int64_t n = weapon->GetMagazineSize() - weapon->GetRoundCount();
        const int64_t room = *size + n * SupplySizeOf(type);
        const int64_t cost = *price + n * CostOf(type);
        // The first weapon that does not fit ends the planning, even if a later one would. With
        // room for 100 and two weapons that each need 10 rounds of size 6, the first takes 60, the
        // second would reach 120, and the result is 2 with one item.
        if (room > freeCapacity || cost > money) {
            partial = true;
            break;
        }
        order->items.Add(SSupplyItem{code, type, int32_t(n)});
        *size = int32_t(room);
        *price = int32_t(cost);
    }
    if (order->items.GetCount() > 0)
        return partial ? 2 : 3;
    return needed ? 0 : 1;
}

// Requests in direct range are left to SupplyUnitsInRange, and units on layer 1 get no carrier.
bool CBuilding::IsPlannable(const SSupplyRequest& request)
{
    return request.inRange == 0 && request.unit != nullptr && request.unit->GetPosition().Layer() != 1;
}

// Goes through the requests in list order, so the highest ranked get the room first. A request
// that cannot be planned is skipped and smaller ones behind it still get their chance; the loop
// ends early when the carrier refuses an order. Payment happens at loading, not at delivery.
void CBuilding::LoadCarrier(CSupplyCarrier* carrier)
{
    if (carrier == nullptr)
        return;
    int32_t free = 0;
    carrier->ClearOrders(&free);
    CActiveWorld& players = ActiveServices::Get();
    CSupplyOrder order;
    for (int32_t i = 0; i < m_supplyRequests.GetCount();) {
        SSupplyRequest& request = m_supplyRequests[i];
        if (IsGoneFromSupply(request.unit)) {
            m_supplyRequests.RemoveAt(i);
            continue;
        }
        if (!IsPlannable(request)) {
            ++i;
            continue;
        }
        // Read again for each request, because the previous order has already been paid for.
        const int32_t money = players.GetMoney(GetOwner());
        int32_t size = 0, price = 0;
        const int result = PlanSupplyOrder(request, free, money, &order, &size, &price);
        if (result < 2) {
            ++i;
            continue;
        }
        if (money < price || carrier->AddOrder(order, size, &free) == 0)
            break;
        PaySupply(price);
        // The pair is recorded before the removal below, since request refers into the list and is
        // not valid for this unit afterwards.
        m_servedPairs.Append(request.unit, carrier);
        if (result == 2) {
            // A partly served request stays in the list and remembers what is on its way, so the
            // next carrier brings the remaining weapons.
            for (const SSupplyItem& item : order.items)
                InsertCode(request.servedSlots, item.slotCode);
            ++i;
        } else {
            m_supplyRequests.RemoveAt(i);
        }
    }
    order.SetRecipient(nullptr);
    carrier->StartOrders();
    m_data.timer = 1;
}

// Finds the first request that this carrier could serve at least in part. It plans against the
// carrier's whole capacity and the current money, and the order is scratch that is thrown away.
int CBuilding::FindServableRequest(CSupplyCarrier* carrier, int32_t* index)
{
    *index = -1;
    if (carrier == nullptr)
        return 0;
    const int32_t money = ActiveServices::Get().GetMoney(GetOwner());
    CSupplyOrder order;
    for (int32_t i = 0; i < m_supplyRequests.GetCount(); ++i) {
        SSupplyRequest& request = m_supplyRequests[i];
        if (!IsPlannable(request))
            continue;
        int32_t size = 0, price = 0;
        if (PlanSupplyOrder(request, carrier->GetCapacity(), money, &order, &size, &price) >= 2) {
            order.SetRecipient(nullptr);
            *index = i;
            return 1;
        }
    }
    order.SetRecipient(nullptr);
    return 0;
}

// Picks the closest living carrier whose script accepts this center; on equal distance the first
// in the list wins. The result carries no reference of its own, so the caller must take one before
// doing anything that could release it. With no match, distance stays at INT32_MAX.
CSupplyCarrier* CBuilding::FindNearestCarrier(int32_t* distance)
{
    *distance = INT32_MAX;
    CWorldPlayer* owner = GetOwner();
    if (owner == nullptr)
        return nullptr;
    CObjectRefArray** list = owner->GetClass700101UnitList();
    if (*list == nullptr)
        return nullptr;
    // The script may change the list while it answers: walk a held copy.
    std::vector<CGameObject*> carriers;
    // Clears null and uninitialised entries from the owner's own list first, so the copy below
    // holds usable objects.
    for (int32_t i = (*list)->GetCount() - 1; i >= 0; --i) {
        CGameObject* object = (**list)[i];
        if (object == nullptr || !object->HasFlags(ObjectFlag::Initialised))
            (*list)->RemoveAt(i);
    }
    for (CGameObject* object : **list) {
        object->AddRef();
        carriers.push_back(object);
    }
    CSupplyCarrier* best = nullptr;
    for (CGameObject* object : carriers) {
        auto* carrier = dynamic_cast<CSupplyCarrier*>(object);
        if (carrier != nullptr && carrier->HasFlags(ObjectFlag::Alive) && carrier->AskScript(this) != 0) {
            const int32_t d = SupplyDistance(GetPosition(), carrier->GetPosition());
            if (d < *distance) {
                *distance = d;
                best = carrier;
            }
        }
    }
    for (CGameObject* object : carriers)
        object->Release();
    return best;
}

namespace {

// The room a full supply of the request would need (served slots skipped).
int64_t DemandOf(CBuilding& center, SSupplyRequest& request)
{
    // Counts room alone. Unlike PlanSupplyOrder it ignores money and capacity, because HasFullLoad
    // asks how much is wanted, not what can be bought.
    CActiveWorld& players = ActiveServices::Get();
    CGameObject* unit = request.unit;
    if (CBuilding* silo = CBuilding::From(unit); silo != nullptr && silo->GetKind() == eBuildingSilo) {
        if (silo->Data().state != BuildingState::SiloEmpty || silo->Data().working == 0)
            return 0;
        const int32_t type = players.FindTypeOfKind(center.GetOwner(), silo->Data().missileTemplate);
        return type != -1 ? SupplySizeOf(type) : 0;
    }
    int64_t sum = 0;
    int64_t mines = 0;
    if (const CMineLayer* layer = ShortMineLayer(unit, &mines))
        sum += mines * MineSupplySizeOf(layer->GetMineTemplate());
    for (int code = 0; code < kMountCodes; ++code) {
        CWeapon* weapon = HungryWeapon(MountOfCode(unit, code));
        if (weapon == nullptr || HasCode(request.servedSlots, code))
            continue;
        const int32_t type = players.FindTypeOfKind(center.GetOwner(), weapon->GetAmmoType());
        if (type != -1)
            sum += int64_t(weapon->GetMagazineSize() - weapon->GetRoundCount()) * SupplySizeOf(type);
    }
    return sum;
}

} // namespace

// Adds up the demand of the plannable requests until it reaches the capacity stored by the last
// tick that found a carrier; -1 means that none is known. It also removes gone units, so
// references and indices into the request list do not survive a call.
bool CBuilding::HasFullLoad()
{
    if (m_data.carrierCapacity == -1)
        return false;
    int64_t sum = 0;
    for (int32_t i = 0; i < m_supplyRequests.GetCount();) {
        SSupplyRequest& request = m_supplyRequests[i];
        if (IsGoneFromSupply(request.unit)) {
            m_supplyRequests.RemoveAt(i);
            continue;
        }
        if (IsPlannable(request)) {
            sum += DemandOf(*this, request);
            if (sum >= m_data.carrierCapacity)
                return true;
        }
        ++i;
    }
    return sum >= m_data.carrierCapacity;
}

// --- direct supply ------------------------------------------------------------------------------------------

void CBuilding::StartSiloLoading(int32_t missileType)
{
    // The silo now holds the concrete type that was found in place of the one it was set to, and
    // its timer starts over for the loading state.
    m_data.missileTemplate = missileType;
    m_data.timer = kSiloLoadTicks;
    m_data.state = kSiloLoading;
}

// Refills a unit on the spot and pays for each part as it goes. True means that something was
// refilled and money ran short nowhere, which lets the caller drop the request. A part fill
// returns false, so the unit stays listed for the rest.
bool CBuilding::SupplyUnitDirectly(CGameObject* unit)
{
    if (unit == nullptr)
        return false;
    CActiveWorld& players = ActiveServices::Get();
    CWorldPlayer* owner = GetOwner();
    bool refilled = false;
    bool shortOfMoney = false;
    int64_t mines = 0;
    if (CMineLayer* layer = ShortMineLayer(unit, &mines); layer != nullptr && mines > 0) {
        const int32_t type = layer->GetMineTemplate();
        const int64_t cost = CostOf(type);
        const int64_t money = players.GetMoney(owner);
        if (mines * cost <= money) {
            PaySupply(int32_t(mines * cost));
            layer->AddMines(type, int32_t(mines));
            refilled = true;
        } else {
            shortOfMoney = true;
            // Buys what the money allows: 4 mines at 5 each with 12 in hand gives k = 2, so 10 is
            // paid and 2 mines are added. The test for a positive cost prevents a division by
            // zero.
            const int64_t k = cost > 0 ? money / cost : 0;
            if (k >= 1) {
                PaySupply(int32_t(k * cost));
                layer->AddMines(type, int32_t(k));
            }
        }
    }
    if (CBuilding* silo = CBuilding::From(unit); silo != nullptr && silo->GetKind() == eBuildingSilo) {
        if (silo->Data().state == BuildingState::SiloEmpty) {
            const int32_t type = players.FindTypeOfKind(owner, silo->Data().missileTemplate);
            const int32_t cost = type != -1 ? CostOf(type) : 0;
            // A silo that is not working, or whose missile cannot be paid for, ends the attempt
            // with nothing charged for it.
            if (silo->Data().working == 0 || players.GetMoney(owner) < cost)
                return false;
            if (type != -1) {
                PaySupply(cost);
                silo->StartSiloLoading(type);
                refilled = true;
            }
        }
    }
    for (int code = 0; code < kMountCodes; ++code) {
        CWeapon* weapon = HungryWeapon(MountOfCode(unit, code));
        if (weapon == nullptr)
            continue;
        const int32_t type = players.FindTypeOfKind(owner, weapon->GetAmmoType());
        if (type == -1)
            continue;
        const int64_t missing = weapon->GetMagazineSize() - weapon->GetRoundCount();
        const int64_t cost = CostOf(type);
        // Read anew for each weapon, as the ones before it may have used up the money.
        const int64_t money = players.GetMoney(owner);
        if (missing * cost <= money) {
            PaySupply(int32_t(missing * cost));
            weapon->LoadAmmo(type, int32_t(missing));
            refilled = true;
        } else {
            shortOfMoney = true;
            const int64_t k = cost > 0 ? money / cost : 0;
            if (k >= 1) {
                PaySupply(int32_t(k * cost));
                weapon->LoadAmmo(type, int32_t(k));
            }
        }
    }
    return refilled && !shortOfMoney;
}

// Supplies listed units on the center's own layer and within range, once they have waited long
// enough. Returns how many requests in range remain, which SupplyCenterTick compares with the list
// length to see whether a carrier is needed.
int CBuilding::SupplyUnitsInRange()
{
    // The template gives the range in tiles, and 256 position units make one tile.
    const int64_t range = int64_t(GetTemplateValue(BuildingValue::SupplyRange)) * 256;
    const int32_t wait = GetTemplateValue(BuildingValue::DirectSupplyWait);
    const int32_t now = CurrentTick();
    int count = 0;
    for (int32_t i = 0; i < m_supplyRequests.GetCount();) {
        SSupplyRequest& request = m_supplyRequests[i];
        CGameObject* unit = request.unit;
        if (unit == nullptr || unit->GetPosition().Layer() != GetPosition().Layer() ||
            SupplyDistance(GetPosition(), unit->GetPosition()) > range) {
            request.inRange = 0;
            ++i;
            continue;
        }
        if (int64_t(request.requestTick) + wait < now) {
            unit->AddRef();
            const bool done = SupplyUnitDirectly(unit);
            unit->Release();
            // The refill may have changed the list (a silo asks again): find the request anew.
            if (done) {
                // After a removal the next request sits at the same index, so i is not advanced.
                if (i < m_supplyRequests.GetCount() && m_supplyRequests[i].unit == unit)
                    m_supplyRequests.RemoveAt(i);
                continue;
            }
        }
        // Indexed again instead of using request, because the refill may have moved the list's
        // entries. The mark keeps carriers away from this unit while it stays in range.
        m_supplyRequests[i].inRange = 1;
        ++count;
        ++i;
    }
    return count;
}

// Order matters here: gone units are purged first, then units in range are served and marked, and
// only then is a carrier sought for the rest.
void CBuilding::SupplyCenterTick()
{
    SBuildingData& d = m_data;
    // The old value is tested, so a timer of 40 makes 40 calls return and the 41st do the work.
    if (d.timer-- > 0)
        return;
    d.timer = kDispatchTicks;
    PurgeSupplyLists();
    const int inRange = SupplyUnitsInRange();
    // If all remaining requests are in range, there is nothing for a carrier to do.
    if (m_supplyRequests.GetCount() <= inRange)
        return;
    int32_t distance = 0;
    CSupplyCarrier* carrier = FindNearestCarrier(&distance);
    if (carrier == nullptr) {
        d.timer = kNoCarrierTicks;
        return;
    }
    d.carrierCapacity = carrier->GetCapacity();
    int32_t index = -1;
    if (FindServableRequest(carrier, &index) == 0) {
        d.timer = kNoCarrierTicks;
        return;
    }
    const SSupplyRequest& request = m_supplyRequests[index];
    // Computed before HasFullLoad runs, since that call can remove entries and leave request
    // pointing at another one.
    const int64_t due = int64_t(GetRequestWaitTime(request)) + request.requestTick;
    // A near class 0 request from tick 1000 is due at 1080, so from tick 1081 a carrier is sent
    // even for a small load. Before that it takes a full load.
    if (due >= CurrentTick() && !HasFullLoad())
        return;
    auto* command = new CCommand(kLoadingCommand);
    command->SetTarget(this);
    // The carrier is held while it executes the command, because FindNearestCarrier returned it
    // without a reference.
    carrier->AddRef();
    carrier->ExecuteCommand(command);
    carrier->Release();
    command->Release();
    d.timer = kAfterDispatchTicks;
}

// --- the building's own requests ------------------------------------------------------------------------------

int CBuilding::RequestSupply()
{
    CWorldPlayer* owner = GetOwner();
    // A building without an owner or a registered weapon mount has nothing to ask for and reports
    // 0.
    if (owner == nullptr || HasRegisteredWeaponMount() == 0)
        return 0;
    owner->AssignUnitToBuilding(this, 1);
    return 1;
}

// Reports 1 even when there is no owner to take the request.
int CBuilding::OnAmmoLow()
{
    if (CWorldPlayer* owner = GetOwner())
        owner->AssignUnitToBuilding(this, 0);
    return 1;
}
