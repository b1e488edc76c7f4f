// The world's tick and the lists it runs: scheduled creations, spawn sequences, track objects;
// markers, the weather queries of the world's cells and the forwarders to its weather object.

#include "objects/map_object.h"
#include "objects/tick_roster.h"
#include "world/tiles/cell_lists.h"
#include "world/game/game_record.h"
#include "world/world.h"

namespace {

// An object that is no longer initialised leaves its cell list (and the roster) when a walk
// meets it.
void DropDeadEntry(CTickRoster& roster, CGameObject& object, int32_t cell)
{
    roster.LeaveAll(object);
    CObjectRefArray* list = CellList(cell % kCellGridSize, cell / kCellGridSize);
    if (list == nullptr)
        return;
    if (const int32_t at = list->IndexOf(&object); at >= 0)
        list->RemoveAt(at);
}

// Gives every live, not suspended object listed in the world's cells f(object), in the order of
// the tick roster, holding one more reference during the call: an object whose last other
// reference goes in its own call is deleted only afterwards. An object listed during the walk is
// visited in it too; one taken out of the cells before the walk reaches it is not.
template <class F>
void ForEachTickedObject(const STileRect& rect, F&& f)
{
    CTickRoster& roster = TickRoster();
    IMapObjectServices& objects = *WorldServices().objects;
    const int left = rect.left >> 2;
    const int top = rect.top >> 2;
    const int right = rect.right >> 2;
    const int bottom = rect.bottom >> 2;
    for (int32_t i = 0; i < roster.GetCount(); ++i) {
        const STickEntry entry = roster[i]; // the roster may grow during the call
        if (entry.object == nullptr || entry.lists <= 0)
            continue;
        const int cx = entry.cell % kCellGridSize;
        const int cy = entry.cell / kCellGridSize;
        if (cx < left || cx >= right || cy < top || cy >= bottom)
            continue;
        CGameObject& object = *entry.object;
        if (!IsObjectInitialised(object)) {
            DropDeadEntry(roster, object, entry.cell);
            continue;
        }
        if (IsSuspendedObject(object, objects))
            continue;
        object.AddRef();
        f(object);
        object.Release();
    }
    roster.Compact();
}

// Runs tick(entry) for every entry in list order; an entry whose tick returns 0 is released and
// taken out (the next one moves to its index). Entries that a tick adds wait for the next walk:
// a spawn sequence that starts another one every tick would otherwise never let the walk end.
template <class F>
void TickList(CObjectRefArray& list, F&& tick)
{
    int32_t end = list.GetCount();
    for (int32_t i = 0; i < end && i < list.GetCount(); ++i) {
        CGameObject* entry = list[i];
        if (entry != nullptr && tick(*entry) != 0)
            continue;
        // The tick may have moved entries; remove this one where it is now.
        const int32_t at = list.IndexOf(entry);
        if (at >= 0)
            list.RemoveAt(at);
        if (at >= 0 && at < end)
            --end;
        if (at >= 0 && at <= i)
            --i;
    }
}

} // namespace

int CWorld::Tick(uint32_t tickFlags)
{
    ++tickCount;
    missionScript->Tick(tickFlags);
    const int fullRefresh = (tickFlags & eTickFullRefresh) ? 1 : 0;
    tickFlags &= ~static_cast<uint32_t>(eTickFullRefresh);
    if (IsValidWorldRect(rect)) {
        if (tickFlags & eTickCellPass) {
            ForEachTickedObject(rect, [fullRefresh](CGameObject& object) {
                if (IsKind(object.GetClassId(), ClassId::MapObject))
                    static_cast<CMapObject&>(object).BeginSightPass(fullRefresh);
            });
        }
        ForEachTickedObject(rect, [tickFlags](CGameObject& object) { object.Tick(tickFlags); });
    }
    if (weather)
        weather->Tick(tickFlags);
    RunScheduledActions();
    IMapObjectServices& objects = *WorldServices().objects;
    TickList(spawnSequences, [&](CGameObject& s) { return objects.TickSpawnSequence(s, *this); });
    TickList(trackObjects, [&](CGameObject& t) { return objects.TickTrackObject(t, *this); });
    return 0;
}

void CWorld::ScheduleAction(int32_t templateRef, int x, int y, int layer, int value, int player, int delay)
{
    scheduledActions.Add({templateRef, x, y, layer, value, player, delay});
}

void CWorld::RunScheduledActions()
{
    for (int32_t i = 0; i < scheduledActions.GetCount();) {
        SScheduledAction& action = scheduledActions[i];
        if (action.delay > 0) {
            --action.delay;
            ++i;
            continue;
        }
        const SScheduledAction due = action;
        scheduledActions.RemoveAt(i);
        WorldServices().objects->CreateArtefact(due.templateRef, due.x, due.y, due.layer, due.value, due.player);
    }
}

void CWorld::AddSpawnSequence(CGameObject* sequence)
{
    if (sequence != nullptr)
        spawnSequences.Add(sequence);
}

void CWorld::AddTrackObject(CGameObject* object)
{
    if (object != nullptr)
        trackObjects.Add(object);
}

void CWorld::SetMarker(uint32_t id, int x, int y, int layerFlag, int value)
{
    // Only the low bytes of the offsets are kept, so they are taken modulo 2^32: a point given
    // far outside the plane cannot overflow.
    const auto offset = [](int a, int b) {
        return static_cast<int>((static_cast<uint32_t>(a) - static_cast<uint32_t>(b)) & 0xFFu);
    };
    markers.Set(id, CMarkerMap::Pack(offset(x, rect.left), offset(y, rect.top), layerFlag, value));
}

namespace {
void UnpackMarker(const STileRect& rect, uint32_t packed, int* x, int* y, int* layerFlag, int* value)
{
    *x = rect.left + static_cast<int>(packed & 0xFF);
    *y = rect.top + static_cast<int>((packed >> 8) & 0xFF);
    *layerFlag = static_cast<int>((packed >> 16) & 1);
    *value = static_cast<int>((packed >> 17) & 0xFFF);
}
} // namespace

int CWorld::FindMarker(uint32_t id, int* x, int* y, int* layerFlag, int* value) const
{
    uint32_t packed = 0;
    if (!markers.Find(id, &packed))
        return 0;
    UnpackMarker(rect, packed, x, y, layerFlag, value);
    return 1;
}

int32_t CWorld::NextMarker(int32_t node, uint32_t* id, int* x, int* y, int* layerFlag, int* value) const
{
    uint32_t packed = 0;
    const int32_t next = markers.Next(node, id, &packed);
    if (next != CMarkerMap::kNone)
        UnpackMarker(rect, packed, x, y, layerFlag, value);
    return next;
}

int CWorld::IsCellWeathered(int cellX, int cellY, int flag) const
{
    if (cellX < 0 || cellY < 0 || cellX >= kCellGridSize || cellY >= kCellGridSize)
        return 0;
    return HasSecondWeatherEffect() && Planes().weather[CellIndex(cellX, cellY)] >= 204 && flag == 0 ? 1 : 0;
}

int CWorld::IsTileWeathered(int tileX, int tileY, int flag) const
{
    if (tileX < 0 || tileY < 0 || tileX >= kPlaneSize || tileY >= kPlaneSize)
        return 0;
    return HasWeatherEffect() && Planes().weather[CellIndex(tileX >> 2, tileY >> 2)] >= 204 && flag == 0 ? 1 : 0;
}

void CWorld::ClearWeatherCells()
{
    if (!IsValidWorldRect(rect))
        return;
    for (int cy = rect.top >> 2; cy < (rect.bottom + 3) >> 2; ++cy)
        for (int cx = rect.left >> 2; cx < (rect.right + 3) >> 2; ++cx)
            Planes().weather[CellIndex(cx, cy)] = 0;
}

void CWorld::AddRain(int x, int y, int radius, int rise, int full, int fall, int level)
{
    if (weather)
        weather->AddRain(x, y, radius, rise, full, fall, level, -1);
}

void CWorld::AddSnow(int x, int y, int radius, int rise, int full, int fall, int level)
{
    if (weather)
        weather->AddSnow(x, y, radius, rise, full, fall, level);
}

void CWorld::AddStorm(int x, int y, int radius, int rise, int full, int fall, int rainLevel, int frequency, int power,
                      CWorldPlayer* owner)
{
    if (weather)
        weather->AddStorm(x, y, radius, rise, full, fall, rainLevel, frequency, power, owner);
}

void CWorld::AddMeteorRain(int x, int y, int radius, int rise, int full, int fall, int frequency, int power,
                           int direction, int elevation, CWorldPlayer* owner)
{
    if (weather)
        weather->AddMeteorRain(x, y, radius, rise, full, fall, frequency, power, direction, elevation, owner);
}

int CWorld::AddWind(int rise, int full, int fall, int strength, int direction)
{
    return weather ? weather->AddWind(rise, full, fall, strength, direction) : 0;
}

int CWorld::RemoveCloud(int x, int y) { return weather ? weather->RemoveCloud(x, y) : 0; }

void CWorld::StrikeLightning(int x, int y, int power)
{
    if (weather)
        weather->StrikeLightning(x, y, power);
}

void CWorld::DropMeteor(int x, int y, int power)
{
    if (weather)
        weather->DropMeteor(x, y, power);
}
