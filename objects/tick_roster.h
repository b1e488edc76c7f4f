#pragma once
// The tick roster: every object that is listed in a cell list of the world planes, once, in the
// order in which it was first listed. The world tick walks this dense array instead of the cell
// lists: a walk in a fixed order that every peer of a lockstep game reproduces (the order follows
// only from what the simulation did), that never visits an object twice when it changes cell
// during its own tick, and whose cost does not depend on how the objects are spread over the cells.
//
// An entry keeps the cell the object was last listed in and how many cell lists hold it; an
// object that leaves every list keeps its place until the next Compact, so that an object moving
// from cell to cell (removed and listed again) keeps its place in the order. A loaded game first
// lists its objects in the order the saved cell lists give (cell by cell), then takes the order
// the saved game kept (Reorder), so that it ticks on as the game that was saved.
//
// The roster belongs to the game session (world/game/game_session.h); the object keeps its index
// (CGameObject::GetTickSlot) and gives its entry up when it is destroyed. Growing the array is the
// only allocation; a steady game does not grow it.

#include <cstddef>
#include <cstdint>
#include <vector>

class CGameObject;

struct STickEntry {
    CGameObject* object = nullptr; // null once the object was destroyed
    int32_t cell = -1;             // the cell index it was last listed in
    int32_t lists = 0;             // cell lists that hold it; 0: to be dropped
};

class CTickRoster {
public:
    // The object was added to the list of the cell (cell index of the planes).
    void Enter(CGameObject& object, int32_t cell);
    // The object was taken out of one cell list.
    void Leave(CGameObject& object);
    // The object is no longer in any cell list (a dead entry dropped by a walk).
    void LeaveAll(CGameObject& object);
    // The object is being destroyed.
    void Forget(CGameObject& object);

    int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }
    const STickEntry& operator[](int32_t i) const { return m_entries[static_cast<size_t>(i)]; }

    // Puts the given objects first, in the given order, and the others after them in their present
    // order; objects without an entry and repeats are passed over. Entries of destroyed objects go.
    void Reorder(const std::vector<CGameObject*>& order);
    // Drops the entries of destroyed objects and of objects no longer listed; the others keep
    // their order.
    void Compact();
    // Empties the roster (every object forgets its slot).
    void Clear();

private:
    STickEntry* EntryOf(CGameObject& object);

    std::vector<STickEntry> m_entries;
    bool m_holes = false;
};

// The roster of the current game session; stops the program when no session is current.
CTickRoster& TickRoster();
// The roster of the current session, or null.
CTickRoster* FindTickRoster();
// Only the session's scope calls this (null: no session is current).
void SetCurrentTickRoster(CTickRoster* roster);
