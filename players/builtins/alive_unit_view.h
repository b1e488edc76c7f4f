#pragma once
// The alive-unit view: which entries of a world player's unit list hold alive units, kept between
// calls so that a script counting GetUnit(i) from 0 to GetNumberOfUnits() does not walk the whole
// list from its start on every call.
//
// The answers are those of the plain walk (CountAliveUnits, GetAliveUnit in
// player_script_lists.h): the n-th alive unit in list order, dead entries (objects no longer
// initialised) never counted. A view is built by one full walk, which drops every dead entry of
// the list on the way, as GetNumberOfUnits does. It is used again only while the list holds
// exactly the same entries (same array, same count, same pointers) and no game object anywhere
// has changed its initialised or alive flag, been loaded or been destroyed since
// (CGameObject::GetLifeEpoch); otherwise it is built again. Checking costs one comparison of the
// list's pointer block, far less than the walk over the objects themselves.
//
// The view holds no references: a unit it names is held by the list it was checked against.

#include <cstddef>
#include <cstdint>
#include <vector>

class CGameObject;
class CWorldPlayer;

class CAliveUnitView {
public:
    // Alive units of the world player's unit list.
    int Count(CWorldPlayer& worldPlayer);
    // The n-th alive unit (from 0) in list order; null for a negative n or when there are n or
    // fewer.
    CGameObject* At(CWorldPlayer& worldPlayer, int32_t n);

    // How many times a view was built (for tests that show the reuse).
    uint64_t GetBuildCount() const { return m_builds; }
    // Forgets every view (they are rebuilt on demand).
    void Clear();

private:
    struct SEntry {
        const CWorldPlayer* owner = nullptr;
        const void* array = nullptr;
        uint64_t epoch = 0;
        std::vector<CGameObject*> snapshot; // the list's entries when the view was built
        std::vector<CGameObject*> alive;    // its alive units in list order
        uint64_t lastUse = 0;
    };
    // The view of the world player, checked or built; null when the player has no unit list.
    const SEntry* Current(CWorldPlayer& worldPlayer);
    static bool Matches(const SEntry& entry, const CWorldPlayer& owner, const void* array, int32_t count,
                        CGameObject* const* data);
    bool Build(SEntry& entry, CWorldPlayer& worldPlayer);

    // Few world players ask at once: a handful of views, the least recently used one replaced.
    static constexpr size_t kMaxViews = 8;
    std::vector<SEntry> m_entries;
    uint64_t m_uses = 0;
    uint64_t m_builds = 0;
};

// The program's view, used by the player built-ins.
CAliveUnitView& AliveUnitView();
