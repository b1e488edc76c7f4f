// Production groups: while the mouse rests on a design of a production page of the building
// panel, a group key marks the design, and every unit produced from it later in that world joins
// the group. Pressing the same key again over the design takes the mark off.

#include "interface/build/build_panel.h"
#include "interface/build/production_tab_page.h"
#include "interface/controller/game_interface.h"
#include "objects/active/active.h"
#include "players/world/world_player.h"

namespace {

// Stored in an object's group byte to mean no group. Real groups are stored as index plus one, so
// 0 is free as well and GroupOfByte reads both values as none.
constexpr uint8_t kNoGroup = 255;

// Gives the zero-based group named by the object's byte, or -1 for no group and for objects that
// are not active. A byte of 5 gives group 4.
int32_t GroupOfByte(CGameObject* object)
{
    const auto* active = IsKind(object->GetClassId(), ClassId::Active) ? static_cast<CActive*>(object) : nullptr;
    const uint8_t byte = active != nullptr ? active->GetGroupByte() : kNoGroup;
    return byte == 0 || byte == kNoGroup ? -1 : byte - 1;
}

void SetGroupOf(CGameObject* object, uint8_t byte)
{
    if (IsKind(object->GetClassId(), ClassId::Active))
        static_cast<CActive*>(object)->SetGroupByte(byte);
}

void Remove(CObjectRefArray& members, CGameObject* object)
{
    const int32_t at = members.IndexOf(object);
    if (at >= 0)
        members.RemoveAt(at);
}

} // namespace

// Linear search by world index, with -1 when the player is null or has no record. The index goes
// stale once AssignProductionGroup erases a record, so look it up again rather than keep it.
int32_t CGameInterface::FindProductionGroups(CWorldPlayer* worldPlayer) const
{
    if (worldPlayer == nullptr)
        return -1;
    const int32_t world = worldPlayer->GetWorldIndex();
    for (size_t i = 0; i < m_productionGroups.size(); ++i)
        if (m_productionGroups[i].world == world)
            return int32_t(i);
    return -1;
}

int32_t CGameInterface::FindProductionAssignment(int32_t design, int32_t record) const
{
    // Callers pass the result of FindProductionGroups straight in, so a record of -1 must be
    // refused here before it is used as an index.
    if (record < 0 || record >= int32_t(m_productionGroups.size()))
        return -1;
    const auto& pairs = m_productionGroups[size_t(record)].assignments;
    for (size_t i = 0; i < pairs.size(); ++i)
        if (pairs[i].first == design)
            return int32_t(i);
    return -1;
}

int32_t CGameInterface::ProductionGroupOf(int32_t design) const
{
    const int32_t record = FindProductionGroups(m_player.worldPlayer);
    const int32_t pair = FindProductionAssignment(design, record);
    if (pair < 0)
        return -1;
    const int32_t group = m_productionGroups[size_t(record)].assignments[size_t(pair)].second;
    return group >= 0 ? group : -1;
}

// Returns the group the design now has, or -1 when the mark came off. With design 7 unmarked,
// group 2 returns 2; group 3 then moves the mark and returns 3; group 3 again erases the pair and
// returns -1.
int32_t CGameInterface::AssignProductionGroup(int32_t design, int32_t group)
{
    if (m_player.worldPlayer == nullptr)
        return -1;
    int32_t record = FindProductionGroups(m_player.worldPlayer);
    if (record < 0) {
        m_productionGroups.push_back(SProductionGroups{m_player.worldPlayer->GetWorldIndex(), {}});
        record = int32_t(m_productionGroups.size()) - 1;
    }
    // Taken only after the possible push_back above, which may reallocate the records and leave an
    // earlier reference dangling.
    auto& pairs = m_productionGroups[size_t(record)].assignments;
    int32_t pair = FindProductionAssignment(design, record);
    if (pair < 0) {
        // The new pair starts at -1 so that it differs from a real group and the test below takes
        // the assigning branch, not the erasing one.
        pairs.emplace_back(design, -1);
        pair = int32_t(pairs.size()) - 1;
    }
    if (pairs[size_t(pair)].second != group) {
        pairs[size_t(pair)].second = group;
        return group;
    }
    pairs.erase(pairs.begin() + pair);
    // A record lives only as long as it has assignments. Erasing it ends the life of pairs, so
    // nothing may use that reference afterwards.
    if (pairs.empty())
        m_productionGroups.erase(m_productionGroups.begin() + record);
    return -1;
}

// Returns 1 when the key was used on a design entry and 0 when there was none under the cursor, in
// which case nothing is changed.
int CGameInterface::ToggleProductionGroup(int32_t group)
{
    CBuildPanel* panel = RunningBuildPanel();
    int32_t design = -1, index = -1;
    CProductionTabPage* page = panel != nullptr ? panel->GetProductionEntryUnderCursor(&design, &index) : nullptr;
    if (page == nullptr || design == -1 || m_player.worldPlayer == nullptr)
        return 0;
    page->SetEntryGroupLabel(index, AssignProductionGroup(design, group));
    return 1;
}

// Takes the unit out of one group, or out of every group when group is -1. The byte is followed
// first, because it leads straight to the one list it names.
void CGameInterface::RemoveFromUnitGroups(CGameObject* unit, int32_t group)
{
    if (unit == nullptr)
        return;
    CDynArray<SSelectionGroup>& groups = m_groupState.groups;
    const int32_t named = GroupOfByte(unit);
    if (named >= 0 && named < 127 && (group == -1 || group == named) && named < groups.GetCount()) {
        Remove(groups[named].members, unit);
        SetGroupOf(unit, kNoGroup);
    }
    // When units may be in several groups the byte can name only one of them, so the member lists
    // themselves have to be searched.
    if (ControllerFlags().unitInOnlyOneGroup == 0)
        for (int32_t g = 0; g < groups.GetCount(); ++g)
            if (group == -1 || group == g)
                Remove(groups[g].members, unit);
}

void CGameInterface::OnUnitProduced(CGameObject* unit, CGameObject* producer)
{
    if (unit == nullptr || producer == nullptr)
        return;
    // The producer's owner picks the record and the unit's design picks the pair. A missing record
    // gives -1, which the next lookup turns into -1 too, so one test covers both.
    const int32_t record = FindProductionGroups(producer->GetOwner());
    const int32_t pair = FindProductionAssignment(unit->GetDesignNumber(), record);
    if (pair < 0)
        return;
    const int32_t g = m_productionGroups[size_t(record)].assignments[size_t(pair)].second;
    if (g < 0)
        return;
    const CWorldPlayer* owner = unit->GetOwner();
    const int32_t world = owner != nullptr ? owner->GetWorldIndex() : 0;
    CDynArray<SSelectionGroup>& groups = m_groupState.groups;
    bool changed = false;
    // Makes room up to index g. With 2 groups and g = 4 the size becomes 5, slots 2 to 4 get world
    // -1, and slot 4 then gets the unit's world.
    if (groups.GetCount() < g + 1) {
        const int32_t old = groups.GetCount();
        groups.SetSize(g + 1);
        for (int32_t i = old; i <= g; ++i)
            groups[i].world = -1;
        groups[g].world = world;
        changed = true;
    }
    // Bound after SetSize, since growing the array may move its elements.
    SSelectionGroup& target = groups[g];
    CGameObject* first = target.members.LiveAt(0);
    const bool buildings = first != nullptr && ((first->GetClassId() & 0x10101) == 0x10101 ||
                                                IsKind(first->GetClassId(), CTypeMask(0x40101)));
    if (target.world != world || buildings) {
        // A group of another world, or of buildings, starts afresh with the new unit.
        for (CGameObject* member : target.members)
            if (member != nullptr)
                SetGroupOf(member, kNoGroup);
        target.members.RemoveAll();
        target.world = world;
        // The low 16 bits of lastMark are compared with the group index: if this group was the
        // last one recalled, that memory no longer fits its new contents.
        if ((m_groupState.lastMark & 0xFFFF) == g)
            m_groupState.ForgetRecalledGroup();
        changed = true;
    }
    // Must come before the Add and SetGroupOf below: it takes out an existing entry and can reset
    // the byte to kNoGroup, which would undo them if it ran later.
    RemoveFromUnitGroups(unit, -1);
    target.members.Add(unit);
    SetGroupOf(unit, uint8_t(g + 1));
    // The unit joins the selection too when its group was the last one recalled, has another
    // member, and belongs to the local player in the world on view.
    if ((m_groupState.lastMark & 0xFFFF) == g && target.members.GetCount() > 1 && owner == m_player.worldPlayer &&
        world == m_player.currentWorld)
        AddObjectToSelection(unit);
    if (changed)
        InterfaceHost().RefreshGroupList();
}
