/*
 * Holds game objects in one dense array and finds an object's entry through the slot number stored
 * in the object itself. Enter and Leave count list memberships; Leave, LeaveAll and Forget only
 * empty an entry and raise m_holes, so the indices of the other entries do not shift. Compact,
 * Reorder and Clear are the calls that move or drop entries, and they rewrite the slots to match.
 */
#include "objects/tick_roster.h"

#include "core/app/game_session_part.h"
#include "objects/game_object.h"

#include <cstddef>
#include <utility>

namespace {
// The roster of the current game session; set only by the session's scope.
constinit TGameSessionPart<CTickRoster> g_roster;
} // namespace

STickEntry* CTickRoster::EntryOf(CGameObject& object)
{
    // A slot counts only when it is in range and its entry points back to this object, so a stale
    // slot yields null.
    const int32_t slot = object.GetTickSlot();
    if (slot < 0 || slot >= GetCount() || m_entries[size_t(slot)].object != &object)
        return nullptr;
    return &m_entries[size_t(slot)];
}

void CTickRoster::Enter(CGameObject& object, int32_t cell)
{
    if (STickEntry* entry = EntryOf(object)) {
        entry->cell = cell;
        // This also revives an entry whose count fell to 0, in its old place, if no Compact came
        // between.
        ++entry->lists;
        return;
    }
    object.SetTickSlot(GetCount());
    m_entries.push_back({&object, cell, 1});
}

void CTickRoster::Leave(CGameObject& object)
{
    if (STickEntry* entry = EntryOf(object); entry != nullptr && entry->lists > 0 && --entry->lists == 0)
        m_holes = true;
}

void CTickRoster::LeaveAll(CGameObject& object)
{
    if (STickEntry* entry = EntryOf(object); entry != nullptr && entry->lists > 0) {
        entry->lists = 0;
        m_holes = true;
    }
}

void CTickRoster::Forget(CGameObject& object)
{
    if (STickEntry* entry = EntryOf(object)) {
        entry->object = nullptr;
        entry->lists = 0;
        m_holes = true;
    }
    object.SetTickSlot(-1);
}

void CTickRoster::Compact()
{
    if (!m_holes)
        return;
    m_holes = false;
    size_t kept = 0;
    for (STickEntry& entry : m_entries) {
        if (entry.object == nullptr)
            continue;
        if (entry.lists <= 0) {
            entry.object->SetTickSlot(-1);
            continue;
        }
        // kept never runs ahead of the entry being read, so the copy overwrites no unread entry.
        entry.object->SetTickSlot(int32_t(kept));
        m_entries[kept++] = entry;
    }
    m_entries.resize(kept);
}

void CTickRoster::Reorder(const std::vector<CGameObject*>& order)
{
    std::vector<STickEntry> sorted;
    sorted.reserve(m_entries.size());
    for (CGameObject* object : order) {
        STickEntry* entry = object != nullptr ? EntryOf(*object) : nullptr;
        if (entry == nullptr)
            continue;
        sorted.push_back(*entry);
        entry->object = nullptr; // taken: a repeat finds no entry any more
    }
    for (const STickEntry& entry : m_entries)
        if (entry.object != nullptr)
            sorted.push_back(entry);
    m_entries = std::move(sorted);
    m_holes = false;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        m_entries[i].object->SetTickSlot(int32_t(i));
        // Entries with a count of 0 survive the reordering, so m_holes is raised again for the
        // next Compact.
        m_holes = m_holes || m_entries[i].lists <= 0;
    }
}

void CTickRoster::Clear()
{
    for (STickEntry& entry : m_entries)
        if (entry.object != nullptr)
            entry.object->SetTickSlot(-1);
    m_entries.clear();
    m_holes = false;
}

CTickRoster& TickRoster() { return g_roster.Get("tick roster"); }

CTickRoster* FindTickRoster() { return g_roster.Find(); }

void SetCurrentTickRoster(CTickRoster* roster) { g_roster.Set(roster); }
