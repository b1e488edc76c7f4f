// The order marks of the player's building orders not placed yet (races that order buildings
// without a builder): one group right after the builder groups, a footprint for every order (a
// single tile for one a unit carries out), compared with the player's lists only when their
// length changed.

#include "interface/placement/placement_cursor.h"

#include "interface/placement/placement_objects.h"
#include "objects/commands/command.h"
#include "objects/game_object.h"

#include <algorithm>

// Turns the player's pending building entries into marks with a preview object and a placement
// result, and keeps them in one group of the cursor. AddPendingGroup makes that group once and has
// FillPendingGroup fill it; SyncPendingGroup later drops the marks whose entry is gone and adds
// the missing ones. Filling and syncing both store the entry count in m_pendingCount, and a sync
// goes on only when that count differs.
bool CPlacementCursor::MakePendingMark(const SPendingBuilding& entry, SOrderMark* out)
{
    if (entry.command == nullptr)
        return false;
    CGameObject* preview = Objects().CreatePreview(entry.command->m_templateA, m_worldPlayer);
    if (preview == nullptr)
        return false;
    *out = SOrderMark{};
    out->state = 0;
    out->preview = TRefPtr<CGameObject>::Adopt(preview);
    const uint8_t* b = entry.command->m_bytes;
    out->x = b[0];
    out->y = b[1];
    // Only the low bits count: a third byte of 5 gives layer 1, and a fourth byte of 6 gives
    // rotation 2.
    out->layer = b[2] & 1;
    out->rotation = b[3] & 3;
    const STilePosition at{uint16_t(out->x), uint16_t(out->y), uint16_t(out->layer)};
    // A hidden tile gets result 0 without any placement test being asked.
    const bool hidden = IsHidden(out->x, out->y, out->layer);
    if (entry.unit != nullptr) {
        out->kind = eOrderMarkBuildingTile;
        out->result = hidden ? 0 : Objects().IsTilePassable(entry.unit, preview, at);
    } else {
        out->kind = eOrderMarkBuilding;
        out->result = hidden ? 0 : Objects().CanPlaceAt(preview, at, out->rotation);
    }
    return true;
}

void CPlacementCursor::FillPendingGroup(SOrderMarkGroup& group)
{
    group.marks.clear();
    group.kind = eOrderGroupPending;
    group.flags = 0;
    group.object = TRefPtr<CGameObject>();
    group.queuePosition = group.queueLength = -1;
    group.repeat = 0;
    std::vector<SPendingBuilding> entries;
    Objects().CollectPendingBuildings(m_worldPlayer, entries);
    // Counts entries, not marks: an entry without a command or preview adds no mark but must still
    // be counted, or every sync would see a difference.
    m_pendingCount = static_cast<int32_t>(entries.size());
    // One variable serves all entries although it is moved from, because MakePendingMark resets it
    // before filling it.
    SOrderMark mark;
    for (const SPendingBuilding& entry : entries)
        if (MakePendingMark(entry, &mark))
            group.marks.push_back(std::move(mark));
}

bool CPlacementCursor::AddPendingGroup()
{
    auto after = m_orderGroups.begin();
    for (auto it = m_orderGroups.begin(); it != m_orderGroups.end(); ++it) {
        if ((*it)->kind == eOrderGroupPending)
            return false;
        // Ends up behind the last builder group: with two builder groups and then a unit group,
        // the new group goes in at index 2.
        if ((*it)->kind == eOrderGroupBuilder)
            after = it + 1;
    }
    auto group = std::make_unique<SOrderMarkGroup>();
    FillPendingGroup(*group);
    m_orderGroups.insert(after, std::move(group));
    return true;
}

// Returns change flags: 1 when a mark was added, 2 when one was erased, 3 for both, 0 for no
// change.
int CPlacementCursor::SyncPendingGroup(SOrderMarkGroup& group)
{
    std::vector<SPendingBuilding> entries;
    Objects().CollectPendingBuildings(m_worldPlayer, entries);
    if (static_cast<int32_t>(entries.size()) == m_pendingCount)
        return 0;
    m_pendingCount = static_cast<int32_t>(entries.size());
    // Marks keep no link to their entry, so the two are paired by template, tile, layer and
    // rotation, masked just as MakePendingMark masks them.
    auto matches = [](const SOrderMark& mark, const SPendingBuilding& entry) {
        if (entry.command == nullptr || !mark.preview)
            return false;
        const uint8_t* b = entry.command->m_bytes;
        return mark.preview->GetTemplateRef() == entry.command->m_templateA && mark.x == b[0] && mark.y == b[1] &&
               mark.layer == (b[2] & 1) && mark.rotation == (b[3] & 3);
    };
    int flags = 0;
    for (auto it = group.marks.begin(); it != group.marks.end();) {
        if (std::any_of(entries.begin(), entries.end(), [&](const SPendingBuilding& e) { return matches(*it, e); })) {
            ++it;
            continue;
        }
        // Must come before the vector erase, which destroys the mark's position and preview.
        EraseMark(group, *it);
        it = group.marks.erase(it);
        flags |= 2;
    }
    for (const SPendingBuilding& entry : entries) {
        if (std::any_of(group.marks.begin(), group.marks.end(),
                        [&](const SOrderMark& m) { return matches(m, entry); }))
            continue;
        SOrderMark mark;
        if (MakePendingMark(entry, &mark)) {
            group.marks.push_back(std::move(mark));
            flags |= 1;
        }
    }
    return flags;
}
