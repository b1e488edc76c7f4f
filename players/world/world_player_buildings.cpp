// Building searches of a world player by building kind, the assignment of units to the kind-3
// buildings that keep assigned units, and the units waiting for the owner's unit store.

#include "players/world/world_player.h"

#include "objects/game_object.h"
#include "objects/parameters/parameter_database.h"
#include "players/player.h"
#include "players/player_object_services.h"
#include "players/tech/player_tech.h"
#include "players/world/building_services.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Chooses among the player's live buildings by kind, activity and distance, and keeps units
// assigned to buildings of kind 3. FindServiceBuilding makes that choice for AssignUnitToBuilding,
// ReassignUnitsOfBuilding and ReassignUnit; a unit for which it finds nothing goes to
// unassignedUnits. The other searches answer for a kind given by the caller, either with the best
// building or with a different one in turn. ProcessStoreQueue is separate and works through the
// units waiting to be stored.
constexpr int kServiceKind = 3;

// The octagonal distance estimate: the larger difference plus half the smaller.
int32_t Octagonal(int32_t dx, int32_t dy)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

// Of a building to tile (x, y), from the building's tile.
int32_t TileDistance(CGameObject* building, int x, int y)
{
    const SMapPosition& p = building->GetPosition();
    // Positions are in 1/256 tile, so the shift gives the whole tile.
    return Octagonal((p.x >> 8) - x, (p.y >> 8) - y);
}

// Of two positions in 1/256 tile.
int32_t FineDistance(CGameObject* a, CGameObject* b)
{
    const SMapPosition& p = a->GetPosition();
    const SMapPosition& q = b->GetPosition();
    // The coordinates are read as unsigned 16-bit values, 0 to 65535, and subtracted in 32 bits,
    // so that the difference keeps its sign and cannot wrap.
    return Octagonal(int32_t(uint16_t(p.x)) - int32_t(uint16_t(q.x)), int32_t(uint16_t(p.y)) - int32_t(uint16_t(q.y)));
}

// What the way to a building costs: steeper with distance (four bands in 1/256 tile).
int32_t StepCost(int32_t d)
{
    // Whole tiles are charged by band: 10 tiles (2560) cost 10 * 5 = 50, 20 tiles (5120) cost 4 *
    // 10 + 80 = 120, and 50 tiles (12800) cost 14 * 15 + 360 = 570.
    if (d <= 4096)
        return (d >> 8) * 5;
    if (d <= 9216)
        return ((d - 4096) >> 8) * 10 + 80;
    if (d <= 25600)
        return ((d - 9216) >> 8) * 15 + 360;
    return ((d - 25600) >> 8) * 25 + 1680;
}

// The flag tested is Alive; a building that is not active still passes.
bool IsPlacedOfKind(CGameObject* building, int kind)
{
    return building->HasFlags(ObjectFlag::Alive) && PlayerBuildingServices::Get().GetBuildingKind(building) == kind;
}

} // namespace

// An active building beats an inactive one at any distance; between two of equal activity the
// nearer wins, and a tie keeps the earlier in the list. An x of -1 means that no position is
// given: the first active building is taken, or else the first of the kind. Returns null when
// there is none.
CGameObject* CWorldPlayer::FindBuildingOfKind(int kind, int x, int y)
{
    CPlayerBuildingServices& buildings = PlayerBuildingServices::Get();
    CObjectRefArray** list = GetBuildingList();
    CGameObject* best = nullptr;
    bool bestActive = false;
    int32_t bestDistance = 0;
    for (int32_t i = -1; NextLiveObject(list, &i);) {
        CGameObject* building = (**list)[i];
        if (!IsPlacedOfKind(building, kind))
            continue;
        const bool active = buildings.IsActive(building) != 0;
        bool take = false;
        if (best == nullptr || (active && !bestActive))
            take = true;
        else if (active == bestActive && x != -1)
            take = TileDistance(building, x, y) < bestDistance;
        if (!take)
            continue;
        best = building;
        bestActive = active;
        // Without a position nothing can beat an active building, so the walk ends there.
        // bestDistance is then never read and need not be kept.
        if (x == -1) {
            if (active)
                break;
        } else {
            bestDistance = TileDistance(building, x, y);
        }
    }
    return best;
}

int CWorldPlayer::CountBuildingsOfKind(int kind)
{
    CObjectRefArray** list = GetBuildingList();
    int count = 0;
    for (int32_t i = -1; NextLiveObject(list, &i);)
        count += IsPlacedOfKind((**list)[i], kind) ? 1 : 0;
    return count;
}

// Spreads repeated requests over the suitable buildings by turning pickCounter. The counter is
// shared by all kinds and moves on with each successful pick. With a position, the choice is
// limited to buildings not much farther away than a reference building.
CGameObject* CWorldPlayer::PickBuildingOfKind(int kind, int x, int y)
{
    // The candidates are held without references: nothing in between can end a building.
    std::vector<CGameObject*> candidates;
    CObjectRefArray** list = GetBuildingList();
    if (x == -1) {
        for (int32_t i = -1; NextLiveObject(list, &i);)
            if (IsPlacedOfKind((**list)[i], kind))
                candidates.push_back((**list)[i]);
    } else {
        // The reference is searched without the position, so it is the first active building in
        // list order, not the nearest one.
        CGameObject* first = FindBuildingOfKind(kind, -1, -1);
        if (first == nullptr)
            return nullptr;
        CPlayerBuildingServices& buildings = PlayerBuildingServices::Get();
        const bool firstActive = buildings.IsActive(first) != 0;
        const int32_t d = TileDistance(first, x, y);
        // Half as far again as the reference is still accepted: a distance of 20 admits buildings
        // up to 30.
        const int32_t limit = d + d / 2;
        candidates.push_back(first);
        for (int32_t i = -1; NextLiveObject(list, &i);) {
            CGameObject* building = (**list)[i];
            if (building == first || !IsPlacedOfKind(building, kind) || TileDistance(building, x, y) > limit)
                continue;
            // FindBuildingOfKind prefers active buildings, so an inactive reference means that
            // there was no active one to choose.
            if (firstActive && buildings.IsActive(building) == 0)
                continue;
            candidates.push_back(building);
        }
    }
    if (candidates.empty())
        return nullptr;
    // The unsigned division keeps the index valid even if the counter has become negative. With 3
    // candidates, a counter of 7 picks index 1, then 2, then 0.
    CGameObject* picked = candidates[size_t(uint32_t(pickCounter) % uint32_t(candidates.size()))];
    ++pickCounter;
    return picked;
}

// Ranks the kind-3 buildings by activity first, then by whether the unit is within the service
// radius. Inside the radius the nearest wins; outside it the lowest cost, made of way and load.
// The excluded building is passed over, which lets a building's units be moved elsewhere.
CGameObject* CWorldPlayer::FindServiceBuilding(CGameObject* unit, CGameObject* excluded)
{
    if (unit == nullptr)
        return nullptr;
    CPlayerBuildingServices& buildings = PlayerBuildingServices::Get();
    CObjectRefArray** list = GetBuildingList();
    CGameObject* best = nullptr;
    bool bestActive = false;
    bool bestInRange = false;
    int32_t bestDistance = 0;
    int32_t bestCost = 0;
    for (int32_t i = -1; NextLiveObject(list, &i);) {
        CGameObject* building = (**list)[i];
        if (building == excluded || buildings.GetBuildingKind(building) != kServiceKind)
            continue;
        const bool active = buildings.IsActive(building) != 0;
        const int32_t distance = FineDistance(building, unit);
        // The radius is in tiles and the distance in 1/256 tile; the product is taken in 64 bits
        // so that a large radius cannot overflow.
        const bool inRange = int64_t(distance) <= int64_t(buildings.GetServiceRadius(building)) * 256;
        // Each point of load weighs as much as two tiles of a short way: 10 tiles with load 3 cost
        // 50 + 30 = 80, the same as 16 tiles with no load.
        const int32_t cost = StepCost(distance) + 10 * buildings.GetAssignedLoad(building);
        // The order of the cases is the ranking. Once the best is in range, one out of range
        // cannot replace it unless activity differs, and load no longer matters.
        bool take;
        if (best == nullptr)
            take = true;
        else if (active != bestActive)
            take = active;
        else if (bestInRange)
            take = inRange && distance < bestDistance;
        else
            take = inRange || cost < bestCost;
        if (take) {
            best = building;
            bestActive = active;
            bestInRange = inRange;
            bestDistance = distance;
            bestCost = cost;
        }
    }
    return best;
}

// A unit is listed once however often it fails to find a building. AddBuilding empties the list
// when a building of kind 3 arrives.
void CWorldPlayer::KeepUnassigned(CGameObject* unit)
{
    if (unassignedUnits.IndexOf(unit) < 0)
        unassignedUnits.Add(unit);
}

// A unit already held by an active building stays there, even if another is nearer. Otherwise the
// best building is searched for and the unit moves.
void CWorldPlayer::AssignUnitToBuilding(CGameObject* unit, int32_t value)
{
    if (unit == nullptr)
        return;
    CPlayerBuildingServices& buildings = PlayerBuildingServices::Get();
    CObjectRefArray** list = GetBuildingList();
    CGameObject* old = nullptr;
    for (int32_t i = -1; NextLiveObject(list, &i);) {
        CGameObject* building = (**list)[i];
        if (buildings.GetBuildingKind(building) != kServiceKind || buildings.HoldsAssignedUnit(building, unit) == 0)
            continue;
        if (buildings.IsActive(building) != 0) {
            buildings.FindOrAddAssignedUnit(building, unit, -1, value);
            return;
        }
        old = building;
        break;
    }
    // Nothing is excluded, so an inactive holder can be found again. In that case its entry is
    // only brought up to date.
    CGameObject* found = FindServiceBuilding(unit, nullptr);
    if (old != nullptr) {
        if (old == found) {
            buildings.FindOrAddAssignedUnit(old, unit, -1, value);
            return;
        }
        // The old entry goes before the new one is made, so that two buildings do not hold the
        // unit at once.
        buildings.RemoveAssignedUnit(old, unit);
    }
    if (found != nullptr)
        buildings.FindOrAddAssignedUnit(found, unit, -1, value);
    else
        KeepUnassigned(unit);
}

// Moves the given units to other kind-3 buildings and carries their tick and value along. Dead
// units are dropped. Each unit is searched for separately, so they may end up in different
// buildings.
void CWorldPlayer::ReassignUnitsOfBuilding(CGameObject* building, const std::vector<SAssignedUnit>& assigned)
{
    CPlayerBuildingServices& buildings = PlayerBuildingServices::Get();
    for (const SAssignedUnit& entry : assigned) {
        if (entry.unit == nullptr || !entry.unit->HasFlags(ObjectFlag::Alive))
            continue;
        if (CGameObject* found = FindServiceBuilding(entry.unit, building))
            buildings.FindOrAddAssignedUnit(found, entry.unit, entry.tick, entry.value);
        else
            KeepUnassigned(entry.unit);
    }
}

// For a unit without an earlier entry to carry over: the tick comes from the caller and the value
// starts at 0.
void CWorldPlayer::ReassignUnit(int32_t /*ignored*/, CGameObject* unit, int32_t tick)
{
    if (unit == nullptr || !unit->HasFlags(ObjectFlag::Alive))
        return;
    if (CGameObject* found = FindServiceBuilding(unit, nullptr))
        PlayerBuildingServices::Get().FindOrAddAssignedUnit(found, unit, tick, 0);
    else
        KeepUnassigned(unit);
}

// Offers each waiting unit to the owner's store once per call. Units that still wait keep their
// place; those taken, or no longer asking, leave the list.
void CWorldPlayer::ProcessStoreQueue()
{
    int32_t i = 0;
    while (CGameObject* unit = unitsAwaitingStore.LiveAt(i)) {
        // The unit's script runs and the store may take the unit off the map: hold it meanwhile.
        unit->AddRef();
        // The cheap tests come first, so the script is asked only for living units on the map that
        // still belong to this player and are not on layer 1.
        const bool asks = unit->HasFlags(ObjectFlag::Alive | ObjectFlag::Placed) && unit->GetOwner() == this &&
                          unit->GetPosition().Layer() != 1 && PlayerObjectServices::Get().AsksToBeStored(unit) != 0;
        const bool waits = asks && (owner == nullptr || owner->StoreUnit(unit, this) == 0);
        // The script or the store may have changed the list: find the unit again.
        const int32_t at = unitsAwaitingStore.IndexOf(unit);
        if (at >= 0) {
            // A waiting unit is stepped over. A removed one lets the next entry slide into its
            // place, so the index stays there. If the unit has already left the list, the walk
            // goes on from the old index.
            if (waits)
                i = at + 1;
            else {
                unitsAwaitingStore.RemoveAt(at);
                i = at;
            }
        }
        unit->Release();
    }
}

// Looks through the owner's own tech database for a building table of the owner's race whose first
// record has bit 0 of its flags set. Empty tables are passed over before the first record is read.
int CWorldPlayer::HasFlaggedBuildingType() const
{
    if (owner == nullptr || owner->tech == nullptr)
        return 0;
    for (const SParameterTable& table : owner->tech->Database().GetTables())
        if (table.category == TechKind::Building && table.race == owner->race && !table.records.empty() &&
            (table.records.front().GetValue(TemplateValue::Flags) & 1) != 0)
            return 1;
    return 0;
}
