/*
 * Answers how many alive units a world player has and which is the n-th, from cached lists of
 * pointers. Count and At both go through Current, which returns a view that still matches the unit
 * list or has Build walk the list again. When no view can be built, they fall back on the plain
 * walk.
 */
#include "players/builtins/alive_unit_view.h"

#include "core/app/game_session_parts.h"
#include "objects/game_object.h"
#include "players/builtins/player_script_lists.h"
#include "players/world/world_player.h"
#include "world/tiles/cell_lists.h"

#include <cstring>

namespace {

// Builds that keep changing the objects they walk (a release that destroys an object, which
// destroys others) are tried this often before the view gives up and the plain walk answers.
constexpr int kBuildAttempts = 4;

} // namespace

bool CAliveUnitView::Matches(const SEntry& entry, const CWorldPlayer& owner, const void* array, int32_t count,
                             CGameObject* const* data)
{
    // The cheap tests come first, and the size test guards the memcmp, which must not read past
    // either block. An empty list skips the memcmp, since its data pointers may be null.
    return entry.owner == &owner && entry.array == array && entry.epoch == CGameObject::GetLifeEpoch() &&
           entry.snapshot.size() == size_t(count) &&
           (count == 0 || std::memcmp(entry.snapshot.data(), data, size_t(count) * sizeof(CGameObject*)) == 0);
}

bool CAliveUnitView::Build(SEntry& entry, CWorldPlayer& worldPlayer)
{
    ++m_builds;
    CObjectRefArray** list = worldPlayer.GetUnitList();
    for (int attempt = 0; attempt < kBuildAttempts; ++attempt) {
        const uint64_t before = CGameObject::GetLifeEpoch();
        entry.alive.clear();
        for (int32_t i = -1; NextLiveObject(list, &i);) {
            CGameObject* unit = (**list)[i];
            if (unit->HasFlags(ObjectFlag::Alive))
                entry.alive.push_back(unit);
        }
        // Dropping a dead entry may have released its object: the walk is repeated until one
        // pass has changed nothing, so that the view matches the list as it now stands.
        if (CGameObject::GetLifeEpoch() != before || *list == nullptr)
            continue;
        const CObjectRefArray& array = **list;
        entry.owner = &worldPlayer;
        entry.array = &array;
        // This is also the current epoch, because a pass during which it moved has been discarded
        // above.
        entry.epoch = before;
        entry.snapshot.assign(array.GetData(), array.GetData() + array.GetCount());
        return true;
    }
    // Without an owner the half-built view can match no player.
    entry.owner = nullptr;
    return false;
}

const CAliveUnitView::SEntry* CAliveUnitView::Current(CWorldPlayer& worldPlayer)
{
    CObjectRefArray* array = *worldPlayer.GetUnitList();
    if (array == nullptr)
        return nullptr;
    ++m_uses;
    SEntry* slot = nullptr;
    for (SEntry& entry : m_entries)
        if (entry.owner == &worldPlayer) {
            slot = &entry;
            break;
        }
    if (slot != nullptr && Matches(*slot, worldPlayer, array, array->GetCount(), array->GetData())) {
        slot->lastUse = m_uses;
        return slot;
    }
    if (slot == nullptr) {
        if (m_entries.size() < kMaxViews) {
            slot = &m_entries.emplace_back();
        } else {
            // The smallest use stamp marks the view to replace: among stamps 5, 3 and 9 the one
            // stamped 3 goes.
            slot = &m_entries.front();
            for (SEntry& entry : m_entries)
                if (entry.lastUse < slot->lastUse)
                    slot = &entry;
        }
    }
    slot->lastUse = m_uses;
    // The pointer leads into m_entries, so it holds only until a later call adds, rebuilds or
    // clears views.
    return Build(*slot, worldPlayer) ? slot : nullptr;
}

int CAliveUnitView::Count(CWorldPlayer& worldPlayer)
{
    if (*worldPlayer.GetUnitList() == nullptr)
        return 0;
    if (const SEntry* view = Current(worldPlayer))
        return int(view->alive.size());
    return CountAliveUnits(worldPlayer);
}

CGameObject* CAliveUnitView::At(CWorldPlayer& worldPlayer, int32_t n)
{
    if (n < 0 || *worldPlayer.GetUnitList() == nullptr)
        return nullptr;
    if (const SEntry* view = Current(worldPlayer))
        return size_t(n) < view->alive.size() ? view->alive[size_t(n)] : nullptr;
    return GetAliveUnit(worldPlayer, n);
}

void CAliveUnitView::Clear() { m_entries.clear(); }

CAliveUnitView& AliveUnitView() { return SessionPart<CAliveUnitView>(); }
