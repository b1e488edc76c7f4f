// The world's cell lists: adding and removing objects, and the whole-world passes over them.

#include "world/tiles/cell_lists.h"

#include "objects/tick_roster.h"
#include "world/world.h"
#include "world/world_list.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace {

bool IsGridCell(int cx, int cy) { return cx >= 0 && cy >= 0 && cx < kCellGridSize && cy < kCellGridSize; }

void OwnCell(const CGameObject& object, int& cx, int& cy)
{
    if (cx == -1 || cy == -1) {
        cx = CellOf(object.GetPosition().x);
        cy = CellOf(object.GetPosition().y);
    }
}

// Lists emptied by objects moving on, kept with their storage for the next cell that gets one:
// units going from cell to cell then allocate nothing once the lists have grown to the crowds
// they meet. A world made or loaded tops them up to a list for each of its cells that has none
// (ReserveCellLists), so that a crowd spreading into cells no list covered before allocates
// nothing either. Spare memory only; which list a cell is given makes no difference to the game.
constexpr size_t kMostSpareLists = size_t(kCellGridSize) * kCellGridSize;
// A cell's 16 tiles: ground units standing one to a tile fill a list this size without growing
// it, whichever cell it is handed to next.
constexpr int32_t kFirstListRoom = 16;

// Never destroyed: a session ending at the program's exit (one with static storage, as the
// benchmark programs keep) gives its lists back here after the other statics are gone.
std::vector<CObjectRefArray*>& SpareLists()
{
    static auto* spare = new std::vector<CObjectRefArray*>();
    return *spare;
}

CObjectRefArray* NewCellList()
{
    std::vector<CObjectRefArray*>& spare = SpareLists();
    // Room for the lists given back, from the first list on: giving one back never allocates.
    if (spare.capacity() == 0)
        spare.reserve(kMostSpareLists);
    if (spare.empty()) {
        // Room for a cell's usual crowd from the start, so that it seldom has to grow.
        auto* list = new CObjectRefArray();
        list->SetSize(kFirstListRoom);
        list->SetSize(0, -1, 0);
        return list;
    }
    CObjectRefArray* list = spare.back();
    spare.pop_back();
    return list;
}

// Takes an empty list back: kept while there is room, with the grow step of a new list (the
// saved form holds the step).
void ReturnCellList(CObjectRefArray* list)
{
    std::vector<CObjectRefArray*>& spare = SpareLists();
    if (spare.size() >= kMostSpareLists) {
        delete list;
        return;
    }
    list->SetSize(0, 0, 0);
    spare.push_back(list);
}

// Removes the object from one cell's list; gives the list back when that leaves it empty.
bool RemoveFromList(CGameObject* object, int cx, int cy)
{
    CObjectRefArray*& list = Planes().cellObjects[CellIndex(cx, cy)];
    if (list == nullptr)
        return false;
    const int32_t i = list->IndexOf(object);
    if (i < 0)
        return false;
    TickRoster().Leave(*object);
    list->RemoveAt(i);
    if (list->GetCount() == 0) {
        ReturnCellList(list);
        list = nullptr;
    }
    return true;
}

} // namespace

void DeleteCellList(CObjectRefArray*& slot)
{
    CObjectRefArray* list = slot;
    slot = nullptr;
    if (list == nullptr)
        return;
    if (CTickRoster* roster = FindTickRoster())
        for (int32_t i = 0; i < list->GetCount(); ++i)
            if (CGameObject* entry = (*list)[i])
                roster->LeaveAll(*entry);
    delete list;
}

CObjectRefArray* CellList(int cellX, int cellY)
{
    return IsGridCell(cellX, cellY) ? Planes().cellObjects[CellIndex(cellX, cellY)] : nullptr;
}

CMapObject* HostMapObject(CGameObject& entry)
{
    CGameObject* host = entry.GetHostObject();
    if (host == nullptr || !IsKind(host->GetClassId(), ClassId::MapObject))
        return nullptr;
    return static_cast<CMapObject*>(host);
}

bool IsSuspendedObject(CGameObject& object) { return IsSuspendedObject(object, *WorldServices().objects); }

bool IsSuspendedObject(CGameObject& object, IMapObjectServices& objects)
{
    if (!IsKind(object.GetClassId(), ClassId::MapObject))
        return false;
    return objects.SuspendedWord(static_cast<CMapObject&>(object)) != 0;
}

void ReserveCellLists(const STileRect& rect)
{
    size_t bare = 0;
    for (int cy = std::max(rect.top >> 2, 0); cy < std::min((rect.bottom + 3) >> 2, kCellGridSize); ++cy)
        for (int cx = std::max(rect.left >> 2, 0); cx < std::min((rect.right + 3) >> 2, kCellGridSize); ++cx)
            bare += Planes().cellObjects[CellIndex(cx, cy)] == nullptr ? 1 : 0;
    std::vector<CObjectRefArray*>& spare = SpareLists();
    if (spare.capacity() == 0)
        spare.reserve(kMostSpareLists);
    while (spare.size() < bare) {
        auto* list = new CObjectRefArray();
        list->SetSize(kFirstListRoom);
        ReturnCellList(list);
    }
}

void DeleteAllCellLists()
{
    for (CObjectRefArray*& list : Planes().cellObjects)
        DeleteCellList(list);
    for (CObjectRefArray* list : SpareLists())
        delete list;
    SpareLists().clear();
}

int CWorld::AddToCell(CGameObject* object, int cellX, int cellY)
{
    if (object == nullptr)
        return 0;
    OwnCell(*object, cellX, cellY);
    if (!IsGridCell(cellX, cellY))
        return 0;
    CObjectRefArray*& list = Planes().cellObjects[CellIndex(cellX, cellY)];
    if (list == nullptr)
        list = NewCellList();
    list->Add(object);
    TickRoster().Enter(*object, CellIndex(cellX, cellY));
    return 1;
}

int CWorld::RemoveFromCell(CGameObject* object, int cellX, int cellY)
{
    if (object == nullptr)
        return 0;
    OwnCell(*object, cellX, cellY);
    if (IsGridCell(cellX, cellY) && RemoveFromList(object, cellX, cellY))
        return 1;
    // The object may have moved since it was listed: look in the cells around.
    for (int cy = std::max(cellY - 2, 0); cy <= std::min(cellY + 2, kCellGridSize - 1); ++cy)
        for (int cx = std::max(cellX - 2, 0); cx <= std::min(cellX + 2, kCellGridSize - 1); ++cx)
            if (RemoveFromList(object, cx, cy))
                return 1;
    return 0;
}

int CWorld::RemoveFromOwnCell(CGameObject* object, int cellX, int cellY)
{
    if (object == nullptr)
        return 0;
    OwnCell(*object, cellX, cellY);
    return IsGridCell(cellX, cellY) && RemoveFromList(object, cellX, cellY) ? 1 : 0;
}

void CWorld::NotifyWorldRemoved(CWorld* other)
{
    ForEachLiveInRect(rect, [other](CGameObject& object) {
        if (!IsKind(object.GetClassId(), ClassId::Active) && !IsSuspendedObject(object))
            object.OnWorldRemoved(other);
    });
}

void CWorld::RebuildAfterLoad()
{
    RebuildGrids(kRebuildFull | kRebuildQuiet | kRebuildStaySuspended, 0);
    IProgressServices& progress = *WorldServices().progress;
    progress.Step(7);
    if (weather)
        weather->ReapplyAfterLoad();
    if (IsValidWorldRect(rect)) {
        // Every object but the movable units first, then the units, one cell at a time.
        for (const bool units : {false, true}) {
            for (int cy = rect.top >> 2; cy < rect.bottom >> 2; ++cy) {
                for (int cx = rect.left >> 2; cx < rect.right >> 2; ++cx) {
                    ForEachLiveInCell(cx, cy, [units](CGameObject& object) {
                        if (IsSuspendedObject(object) || IsKind(object.GetClassId(), ClassId::Unit) != units ||
                            !IsKind(object.GetClassId(), ClassId::MapObject))
                            return;
                        static_cast<CMapObject&>(object).RegisterId();
                    });
                    progress.Step(6);
                }
            }
        }
        // Then each placed object's after-load step, once however many cells list it.
        std::vector<TRefPtr<CMapObject>> placed;
        std::unordered_set<CGameObject*> seen;
        ForEachLiveInRect(rect, [&](CGameObject& object) {
            if (!IsSuspendedObject(object) && IsKind(object.GetClassId(), ClassId::MapObject) &&
                seen.insert(&object).second)
                placed.emplace_back(&static_cast<CMapObject&>(object));
        });
        for (const TRefPtr<CMapObject>& object : placed)
            object->AfterLoad();
    }
    RebuildGrids(0, 0);
    if (flags & kFlagTerrainTextures)
        RefreshTerrainTextures(false, true);
}

void CWorld::RebuildAfterMission()
{
    if (IsValidWorldRect(rect)) {
        ForEachLiveInRect(rect, [](CGameObject& object) {
            if (!IsSuspendedObject(object))
                WorldServices().objects->PlacedInWorld(object);
        });
    }
    RebuildGrids(0, 0);
    for (int i = 0; i < kWorldSlots; ++i) {
        CWorld* w = GetWorldSlot(i);
        if (w && (w->flags & kFlagTerrainTextures))
            w->RefreshTerrainTextures(false, true);
    }
}

void CWorld::ReleaseCellContent()
{
    for (int cy = rect.top >> 2; cy < rect.bottom >> 2; ++cy) {
        for (int cx = rect.left >> 2; cx < rect.right >> 2; ++cx) {
            ForEachLiveInCell(cx, cy, [](CGameObject& object) {
                if (object.GetClassId() & 0x80000000u)
                    object.ClearFlagBits(ObjectFlag::Initialised);
                else
                    object.ReleaseLinks(0);
            });
            DeleteCellList(Planes().cellObjects[CellIndex(cx, cy)]);
        }
    }
}

void CWorld::ReleaseTrackObjects()
{
    for (int32_t i = 0; i < trackObjects.GetCount(); ++i) {
        // Each object and the chain of objects linked behind it.
        // The next object is taken (and held) before the links that lead to it are released.
        TRefPtr<CGameObject> linked(trackObjects[i]);
        for (int guard = 0; linked && guard < 4096; ++guard) {
            TRefPtr<CGameObject> next(WorldServices().objects->NextLinkedObject(*linked));
            linked->ReleaseLinks(0);
            linked = next;
        }
    }
    trackObjects.RemoveAll();
}
