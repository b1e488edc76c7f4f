#pragma once
// Cell lists: every live map object of a world is listed in the object list of the 4 x 4-tile
// cell it stands in (the lists live in the shared planes, Planes().cellObjects). A list is made
// on the first add and deleted when a removal leaves it empty; walks drop dead entries (objects
// no longer initialised) as they meet them but never delete a list.

#include "objects/game_object.h"
#include "objects/map_object.h"
#include "world/tiles/object_ref_array.h"
#include "world/tiles/tile_planes.h"
#include "world/tiles/tile_rect.h"

class CStream;
class IMapObjectServices;

inline bool IsObjectInitialised(const CGameObject& object) { return object.HasFlags(ObjectFlag::Initialised); }

// The array of counted game-object references of cell lists, player lists and world lists.
class CObjectRefArray : public TObjectRefArray<CGameObject> {
public:
    using TObjectRefArray<CGameObject>::TObjectRefArray;
};

// The saved form of a list: count, grow step, then each live object as an object reference.
// Loading empties the list first and refuses a damaged grow step (kStreamRefused). 1 when the
// stream is still good.
int SaveObjectList(CStream& s, CObjectRefArray& list);
int LoadObjectList(CStream& s, CObjectRefArray& list);

// The list of a cell, or null when it has none (or the cell is outside the grid).
CObjectRefArray* CellList(int cellX, int cellY);

// A map object whose suspended word is non-zero is skipped by the world passes. A pass over many
// objects asks the map objects' service (WorldServices().objects) once and hands it in.
bool IsSuspendedObject(CGameObject& object);
bool IsSuspendedObject(CGameObject& object, IMapObjectServices& objects);

// The map object an entry stands for (its host), or null when it has none.
CMapObject* HostMapObject(CGameObject& entry);

// Calls f(entry) for every live entry of the cell, dropping dead ones. f may remove entries of
// the list (its own or others) and add some; the walk goes on after the entry it was given, or,
// when that entry was taken out, with the one that followed it.
template <class F>
void ForEachLiveInCell(int cellX, int cellY, F&& f)
{
    for (int32_t i = 0;; ++i) {
        CObjectRefArray* list = CellList(cellX, cellY);
        if (list == nullptr)
            return;
        CGameObject* entry = list->LiveAt(i);
        if (entry == nullptr)
            return;
        const int32_t before = list->GetCount();
        // The neighbours are only compared afterwards, never used: they may be gone by then.
        const CGameObject* previous = i > 0 ? (*list)[i - 1] : nullptr;
        const CGameObject* following = i + 1 < before ? (*list)[i + 1] : nullptr;
        f(*entry);
        // The call may have changed the list (or removed it); find where the walk stands now:
        // after the entry, else at the one that followed it, else after the one before it.
        list = CellList(cellX, cellY);
        if (list == nullptr)
            return;
        if (i < list->GetCount() && (*list)[i] == entry)
            continue;
        if (const int32_t at = list->IndexOf(entry); at >= 0)
            i = at;
        else if (const int32_t next = following ? list->IndexOf(following) : -1; next >= 0)
            i = next - 1;
        else if (previous == nullptr)
            i = -1;
        else if (const int32_t back = list->IndexOf(previous); back >= 0)
            i = back;
        else if (list->GetCount() < before)
            --i;
    }
}

// The same over every cell of a rectangle, rows top to bottom, columns left to right.
template <class F>
void ForEachLiveInRect(const STileRect& rect, F&& f)
{
    for (int cy = rect.top >> 2; cy < (rect.bottom + 3) >> 2; ++cy)
        for (int cx = rect.left >> 2; cx < (rect.right + 3) >> 2; ++cx)
            ForEachLiveInCell(cx, cy, f);
}

// Deletes a cell's list. The list leaves its cell first: the last release of an object it holds
// can drop that object's cell markers, and their removal must not reach a list being destroyed.
void DeleteCellList(CObjectRefArray*& slot);
// Keeps a spare list ready for each cell of the rectangle that has none (a world is made or
// loaded): objects moving into new cells then allocate no list in a game tick.
void ReserveCellLists(const STileRect& rect);
// Deletes every cell list (at exit and between tests).
void DeleteAllCellLists();
