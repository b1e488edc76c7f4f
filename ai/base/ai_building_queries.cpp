// Questions the base-building steps ask before they plan a building: own buildings and planned
// sites of a building slot near a tile or exactly on it, the free builder, and an enemy building
// with none of the player's own objects around it.

#include "ai/ai_player.h"

#include "buildings/building.h"
#include "objects/active/active.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "units/builder/builder_unit.h"
#include "units/unit.h"
#include "world/game/game_record.h"
#include "world/path/path_sectors.h"

#include <cstdlib>

namespace {

// The range is a square, not a circle, and includes its edge: r = 2 covers 5 x 5 tiles.
bool Near(int ax, int ay, int bx, int by, int r) { return std::abs(ax - bx) <= r && std::abs(ay - by) <= r; }

// Calls f(building, slot, x, y) for every live building of the world player until f says stop.
template <class F>
void ForEachBuilding(CWorldPlayer* worldPlayer, F f)
{
    // Callers rely on this: with no world player their counts stay 0 and their searches find
    // nothing.
    if (worldPlayer == nullptr)
        return;
    CObjectRefArray** list = worldPlayer->GetBuildingList();
    for (int32_t i = -1; NextLiveObject(list, &i);) {
        CBuilding* b = CBuilding::From((**list)[i]);
        // The slot is the high half of the building's slot word: 0x00050003 gives slot 5. Standing
        // buildings are matched by this stored slot, while planned sites are matched by the slot
        // of their type.
        if (b != nullptr && !f(b, int(b->Data().reservedWord >> 16), b->GetTileX(), b->GetTileY()))
            return;
    }
}

} // namespace

// Reports the first match in list order, which need not be the nearest. The outs are written only
// when 1 is returned.
int CAIPlayer::FindBuildingOfSlotNear(int slot, int x, int y, int r, int* outX, int* outY)
{
    int found = 0;
    ForEachBuilding(worldPlayer, [&](CBuilding*, int s, int bx, int by) {
        if (s != slot || !Near(bx, by, x, y, r))
            return true;
        *outX = bx;
        *outY = by;
        found = 1;
        return false;
    });
    return found;
}

// Works like FindBuildingOfSlotNear over the plans: the earliest matching entry wins, and the outs
// stay untouched on 0.
int CAIPlayer::FindPlannedSiteOfSlotNear(int slot, int x, int y, int r, int* outX, int* outY)
{
    for (const SAISite& site : plannedBuildings)
        if (FindBuildingSlot(site.type) == slot && Near(site.tile.x, site.tile.y, x, y, r)) {
            *outX = site.tile.x;
            *outY = site.tile.y;
            return 1;
        }
    return 0;
}

int32_t CAIPlayer::CountBuildingsOfSlotNear(int slot, int x, int y, int r)
{
    int32_t n = 0;
    ForEachBuilding(worldPlayer, [&](CBuilding*, int s, int bx, int by) {
        // The conditional covers the whole && expression, so a building adds 1 only if both slot
        // and distance match. Returning true keeps the walk going to the end of the list.
        n += s == slot && Near(bx, by, x, y, r) ? 1 : 0;
        return true;
    });
    return n;
}

int32_t CAIPlayer::CountPlannedSitesOfSlotNear(int slot, int x, int y, int r)
{
    int32_t n = 0;
    for (const SAISite& site : plannedBuildings)
        n += FindBuildingSlot(site.type) == slot && Near(site.tile.x, site.tile.y, x, y, r) ? 1 : 0;
    return n;
}

// A building that stands while its plan is still in plannedBuildings is counted twice, once by
// each part.
int32_t CAIPlayer::CountSlotNear(int slot, int x, int y, int r)
{
    return CountBuildingsOfSlotNear(slot, x, y, r) + CountPlannedSitesOfSlotNear(slot, x, y, r);
}

int32_t CAIPlayer::CountTowersNear(int x, int y, int r)
{
    int32_t n = 0;
    ForEachBuilding(worldPlayer, [&](CBuilding*, int s, int bx, int by) {
        n += s >= 8 && s <= 13 && Near(bx, by, x, y, r) ? 1 : 0;
        return true;
    });
    return n;
}

// Must use the same slot range as CountTowersNear, or sums of the two would mix different sets.
int32_t CAIPlayer::CountPlannedTowersNear(int x, int y, int r)
{
    int32_t n = 0;
    for (const SAISite& site : plannedBuildings) {
        const int s = FindBuildingSlot(site.type);
        n += s >= 8 && s <= 13 && Near(site.tile.x, site.tile.y, x, y, r) ? 1 : 0;
    }
    return n;
}

int32_t CAIPlayer::CountBuildingsNear(int x, int y, int r)
{
    int32_t n = 0;
    ForEachBuilding(worldPlayer, [&](CBuilding*, int, int bx, int by) {
        n += Near(bx, by, x, y, r) ? 1 : 0;
        return true;
    });
    return n;
}

int32_t CAIPlayer::CountPlannedSitesNear(int x, int y, int r)
{
    int32_t n = 0;
    for (const SAISite& site : plannedBuildings)
        n += Near(site.tile.x, site.tile.y, x, y, r) ? 1 : 0;
    return n;
}

int CAIPlayer::HasBuildingOfSlotAt(int x, int y, int slot)
{
    int found = 0;
    ForEachBuilding(worldPlayer, [&](CBuilding*, int s, int bx, int by) {
        // This is overwritten for each building, which works only because the walk stops at the
        // first match; otherwise a later building would reset it to 0.
        found = s == slot && bx == x && by == y ? 1 : 0;
        return found == 0;
    });
    return found;
}

int CAIPlayer::HasPlannedSiteOfSlotAt(int x, int y, int slot)
{
    for (const SAISite& site : plannedBuildings)
        if (site.tile.x == x && site.tile.y == y && FindBuildingSlot(site.type) == slot)
            return 1;
    return 0;
}

// Answers whether a building job can be given now. For a building the player places itself the
// result may be 1 while *builder stays null; in the other case 1 comes with a unit, which remains
// in builderUnits.
int CAIPlayer::GetAvailableBuilder(CGameObject* object, CGameObject** builder)
{
    *builder = nullptr;
    if (CBuilding* b = CBuilding::From(object); b != nullptr && b->IsTemplateFlagged()) {
        const CPlayer* owner = Owner();
        // The new order is included in the limit: with a maximum of 3, two queued orders leave
        // room and three do not.
        return owner != nullptr && queuedOrderCount + 1 <= owner->maxBuildingTransporters ? 1 : 0;
    }
    // Only the head of the list is considered. Entries that can no longer serve are removed, which
    // brings the next one forward, so the loop ends with an answer or an empty list.
    while (builderUnits.Count() > 0) {
        CGameObject* first = builderUnits[0].object;
        auto* active = first != nullptr && IsKind(first->GetClassId(), ClassId::Active) ? static_cast<CActive*>(first)
                                                                                        : nullptr;
        if (active == nullptr || !first->HasFlags(ObjectFlag::Alive)) {
            builderUnits.RemoveAt(0);
            continue;
        }
        // A builder's building job outlives the command that gave it: the job counts as pending.
        const auto* job = dynamic_cast<const CBuilderUnit*>(first);
        // A busy head ends the search with 0; later builders are not tried, and the busy one keeps
        // its place.
        if (active->IsBusyWithCommand() != 0 || active->GetCurrentCommand() != nullptr ||
            active->GetQueue().GetCount() > 0 || (job != nullptr && job->GetJobKind() != BuildJob::None))
            return 0;
        const int plane = (first->GetTemplateValue(UnitValue::Movement) & 0x8) != 0 ? 1 : 0;
        // A builder standing where its movement plane has no path region is dropped from the list
        // for good by this method, not just passed over.
        if (PathRegionAt(first->GetTileX(), first->GetTileY(), first->GetPosition().Layer(), plane) != nullptr) {
            *builder = first;
            return 1;
        }
        builderUnits.RemoveAt(0);
    }
    return 0;
}

// A negative kind accepts every kind. The enemy's buildings are searched only in this player's own
// world, and the first that is not disabled and has none of this player's presence within range 2
// is returned. No reference is added here for the caller.
CGameObject* CAIPlayer::FindUnguardedEnemyBuilding(int kind)
{
    if (enemyPlayer < 0 || enemyPlayer >= 16 || worldPlayer == nullptr)
        return nullptr;
    CPlayer* enemy = GetPlayerSlot(enemyPlayer);
    CWorldPlayer* there = enemy != nullptr ? enemy->GetWorldPlayer(worldPlayer->GetWorldIndex()) : nullptr;
    CGameObject* found = nullptr;
    ForEachBuilding(there, [&](CBuilding* b, int, int bx, int by) {
        if ((kind < 0 || b->GetKind() == kind) && !b->HasFlags(ObjectFlag::Disabled) &&
            CountPlayerPresence(worldPlayer, bx, by, 2) == 0) {
            found = b;
            return false;
        }
        return true;
    });
    return found;
}
