// What the computer player knows about its chosen enemy: route lengths, the list of enemy
// buildings that teams take their targets from, counts of enemy towers and armed units near a
// point, and the duel estimate of a team against enemy units.

#include "ai/ai_player.h"

#include "buildings/building.h"
#include "objects/game_object.h"
#include "objects_passive/passive.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "world/path/path_finder.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/tiles/tile_queries.h"
#include "world/world.h"

#include <algorithm>

using AIUnit::OctagonalDistance;
using AIUnit::TileX;
using AIUnit::TileY;

namespace {

// Stands for "no target found" and is also the upper limit: a list entry with this value or more
// is not picked.
constexpr int32_t kFar = 100000;

int32_t SlotOf(CGameObject* object)
{
    CBuilding* building = CBuilding::From(object);
    return building != nullptr ? int32_t(building->Data().reservedWord >> 16) : -1;
}

CPathRegionArray& PathScratch()
{
    // One array serves every route query here. EstimatePathLength empties it before and after use,
    // so its content must not be relied on between calls.
    static CPathRegionArray route;
    return route;
}

void CountBySlot(CGameObject* building, CAIPlayer::SDefenceCount& q)
{
    switch (SlotOf(building)) {
    case 8:
        ++q.t8;
        break;
    case 10:
        ++q.t10;
        break;
    case 12:
        ++q.t12;
        break;
    default:
        break;
    }
}

uint16_t EnemyMaskOf(const CAIPlayer& ai)
{
    const CPlayer* owner = ai.Owner();
    return owner != nullptr ? owner->enemyMask : 0;
}

uint16_t PlayerBitOf(CGameObject* object)
{
    // If any link from object to world player to player is missing the bit is 0, which matches no
    // enemy mask.
    CWorldPlayer* owner = object != nullptr ? object->GetOwner() : nullptr;
    const CPlayer* player = owner != nullptr ? owner->GetOwner() : nullptr;
    return player != nullptr ? player->playerBit : 0;
}

} // namespace

// Adds up the octagonal length of a route for movement class 0, whatever unit will travel it.
// Returns -1 when the query yields no route.
int32_t CAIPlayer::EstimatePathLength(int x1, int y1, int x2, int y2)
{
    CPathRegionArray& route = PathScratch();
    route.RemoveAll();
    QueryPath(x1, y1, 0, x2, y2, 0, 0, route);
    ++AIUnit::PathQueries();
    const int n = route.GetCount();
    int32_t length = -1;
    if (n > 2) {
        length = 0;
        // The last waypoint is replaced by the exact end point. With 4 waypoints the legs 0-1 and
        // 1-2 are added here, and the line below adds the one from waypoint 2 to (x2, y2). One or
        // two waypoints count as a straight line.
        for (int j = 1; j <= n - 2; ++j)
            length += OctagonalDistance(route[j]->x - route[j - 1]->x, route[j]->y - route[j - 1]->y);
        length += OctagonalDistance(x2 - route[n - 2]->x, y2 - route[n - 2]->y);
    } else if (n > 0) {
        length = OctagonalDistance(x2 - x1, y2 - y1);
    }
    route.RemoveAll();
    return length;
}

// Adds at most one building per call, because every new entry costs a path query. The list
// therefore fills over repeated calls, and lengths already stored are not measured again.
void CAIPlayer::UpdateTargetList()
{
    CWorldPlayer* enemy = EnemyInWorld();
    CObjectRefArray** buildings = enemy != nullptr ? enemy->GetBuildingList() : nullptr;
    int32_t probe = -1;
    // The probe only finds out whether a live building is left. If not, the whole list is dropped.
    if (buildings == nullptr || !NextLiveObject(buildings, &probe)) {
        targetList.Clear();
        return;
    }
    int sx = basePoint.x, sy = basePoint.y;
    FindFreeTileNear(&sx, &sy, 8);
    for (int32_t i = -1; NextLiveObject(buildings, &i);) {
        CGameObject* building = (**buildings)[i];
        if (!building->HasFlags(ObjectFlag::Alive))
            continue;
        bool listed = false;
        for (const SAITarget& t : targetList)
            if (t.object == building) {
                listed = true;
                break;
            }
        if (listed)
            continue;
        const int32_t length = EstimatePathLength(sx, sy, TileX(building), TileY(building));
        // The list entry keeps a reference; PickTarget removes it once the building is no longer
        // live.
        building->AddRef();
        targetList.Append(SAITarget{building, length});
        return;
    }
}

// Chooses the listed building with the shortest route and falls back to a visible enemy unit when
// the list offers none. The result carries no added reference, so a caller that keeps it must take
// one.
CGameObject* CAIPlayer::PickTarget(int32_t* value)
{
    int32_t ignored = 0;
    int32_t& out = value != nullptr ? *value : ignored;
    // Set before the first return, so the caller reads kFar whenever null comes back.
    out = kFar;
    CWorldPlayer* enemy = EnemyInWorld();
    if (enemy == nullptr)
        return nullptr;
    // Going backwards keeps the indices of entries still to be visited valid after a removal.
    for (int32_t i = targetList.Count() - 1; i >= 0; --i)
        if (!AIUnit::IsLive(targetList[i].object))
            targetList.RemoveAt(i);
    // The first pass takes only lengths above 0. The second also admits 0 and -1, so buildings
    // without a known route are chosen only when nothing else is listed: of the values -1, 40 and
    // 25 the first pass picks 25.
    auto smallest = [&](bool positiveOnly) -> CGameObject* {
        CGameObject* best = nullptr;
        int32_t bestValue = kFar;
        for (const SAITarget& t : targetList) {
            if (positiveOnly && t.value <= 0)
                continue;
            if (t.value < kFar && (best == nullptr || t.value < bestValue)) {
                best = t.object;
                bestValue = t.value;
            }
        }
        if (best != nullptr)
            out = bestValue;
        return best;
    };
    if (CGameObject* found = smallest(true))
        return found;
    if (CGameObject* found = smallest(false))
        return found;
    const CPlayer* owner = Owner();
    const uint16_t bit = owner != nullptr ? owner->playerBit : 0;
    int sx = basePoint.x, sy = basePoint.y;
    FindFreeTileNear(&sx, &sy, 8);
    CGameObject* best = nullptr;
    int32_t bestValue = kFar;
    CObjectRefArray** units = enemy->GetUnitList();
    // Every visible unit costs a path query of its own, which is why this search comes last.
    for (int32_t i = -1; NextLiveObject(units, &i);) {
        CGameObject* unit = (**units)[i];
        if (!unit->HasFlags(ObjectFlag::Alive) || AIUnit::IsSeenBy(unit, bit) == 0)
            continue;
        const int32_t length = EstimatePathLength(sx, sy, TileX(unit), TileY(unit));
        if (length < bestValue) {
            best = unit;
            bestValue = length;
        }
    }
    if (best != nullptr)
        out = bestValue;
    return best;
}

// Fills the three counters of `q` and returns their sum. Without an enemy or a world it returns 0
// and leaves `q` as it was.
int32_t CAIPlayer::CountEnemyDefencesNear(SDefenceCount& q)
{
    CWorldPlayer* enemy = EnemyInWorld();
    const CWorld* world = World();
    if (enemy == nullptr || world == nullptr)
        return 0;
    q.t8 = q.t10 = q.t12 = 0;
    // For a wide range it is cheaper to go through the building list than the tiles; range 7
    // already means up to 225 tiles. The two ways differ in scope: the list covers only the chosen
    // enemy, the tiles every player in the enemy mask.
    if (q.range > 7) {
        CObjectRefArray* list = *enemy->GetBuildingList();
        for (int32_t i = 0; list != nullptr && i < list->GetCount(); ++i) {
            CGameObject* building = (*list)[i];
            if (building == nullptr || AIUnit::IsDead(building))
                continue;
            if (std::abs(TileX(building) - q.x) <= q.range && std::abs(TileY(building) - q.y) <= q.range)
                CountBySlot(building, q);
        }
    } else {
        const uint16_t mask = EnemyMaskOf(*this);
        const STileRect& rect = world->rect;
        for (int tx = std::max(q.x - q.range, rect.left); tx <= std::min(q.x + q.range, rect.right - 1); ++tx)
            for (int ty = std::max(q.y - q.range, rect.top); ty <= std::min(q.y + q.range, rect.bottom - 1); ++ty) {
                CMapObject* slot = nullptr;
                FindTileObjectInLayer(tx, ty, 0, &slot);
                CGameObject* object = slot;
                if (CBuilding::From(object) != nullptr && (PlayerBitOf(object) & mask) != 0 && !AIUnit::IsDead(object))
                    CountBySlot(object, q);
                // The tile query hands out a reference, which has to be given back for objects
                // that did not count too.
                if (slot != nullptr)
                    slot->Release();
            }
    }
    return q.t8 + q.t10 + q.t12;
}

// Appends armed enemy units within a square around (x, y). The result is the length of the whole
// list, including what the caller left in it; only an empty list gives the number found.
int32_t CAIPlayer::CollectEnemyUnitsNear(int x, int y, int range, CAIObjectList& list)
{
    const CWorld* world = World();
    if (EnemyInWorld() == nullptr || world == nullptr)
        return 0;
    // The mask admits units of every enemy, not just of the one chosen as target.
    const uint16_t mask = EnemyMaskOf(*this);
    const STileRect& rect = world->rect;
    const int left = std::max(x - range, rect.left), right = std::min(x + range, rect.right - 1);
    const int top = std::max(y - range, rect.top), bottom = std::min(y + range, rect.bottom - 1);
    if (left > right || top > bottom)
        return list.Count();
    // Live objects are filed by cells of 4 by 4 tiles. Tiles 5..14 touch cells 1..3, which cover
    // tiles 4..15, so each object is measured exactly again below.
    for (int cx = left >> 2; cx <= right >> 2; ++cx)
        for (int cy = top >> 2; cy <= bottom >> 2; ++cy)
            ForEachLiveInCell(cx, cy, [&](CGameObject& object) {
                // A unit whose maximum ammunition is 0 cannot fight and is left out.
                if ((object.GetClassId() & 0x300101u) != 0x300101u || (PlayerBitOf(&object) & mask) == 0 ||
                    AIUnit::IsDead(&object) || object.CountMaxAmmunition() == 0)
                    return;
                const int tx = TileX(&object), ty = TileY(&object);
                if (std::abs(tx - x) > range || std::abs(ty - y) > range)
                    return;
                // Each entry in the list holds its own reference.
                object.AddRef();
                list.Append(SAIObjectEntry{&object});
            });
    return list.Count();
}

// Searches square rings outward from (x, y), starting at distance 1, so the centre tile itself is
// not looked at. A found object comes with a reference that the caller must release.
CGameObject* CAIPlayer::FindPassiveObjectNear(int x, int y, int radius)
{
    const CWorld* world = World();
    if (world == nullptr)
        return nullptr;
    const STileRect& rect = world->rect;
    // The radius shrinks to the distance of the nearest map edge, so no ring leaves the map and
    // the tiles need no check: 3 tiles from the left edge it is at most 3. A point outside makes
    // it negative and the loop does not run.
    radius = std::min({radius, rect.right - 1 - x, rect.bottom - 1 - y, x - rect.left, y - rect.top});
    CGameObject* found = nullptr;
    auto test = [&](int tx, int ty) {
        CMapObject* slot = nullptr;
        FindTileObjectInLayer(tx, ty, 0, &slot);
        if (slot == nullptr)
            return false;
        if ((slot->GetClassId() & 0x201u) == 0x201u && (slot->GetTemplateValue(PassiveValue::Flags) & 7) == 0) {
            found = slot; // the query's reference is the caller's
            return true;
        }
        slot->Release();
        return false;
    };
    // Within a ring the order is fixed: row y + k, row y - k, column x + k, column x - k. The
    // first match is returned, and the corners are looked at twice.
    for (int k = 1; k <= radius; ++k) {
        for (int tx = x - k; tx <= x + k; ++tx)
            if (test(tx, y + k))
                return found;
        for (int tx = x - k; tx <= x + k; ++tx)
            if (test(tx, y - k))
                return found;
        for (int ty = y - k; ty <= y + k; ++ty)
            if (test(x + k, ty))
                return found;
        for (int ty = y - k; ty <= y + k; ++ty)
            if (test(x - k, ty))
                return found;
    }
    return nullptr;
}
