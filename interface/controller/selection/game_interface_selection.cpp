// The selection of the game interface controller: what may be selected together, selecting
// single objects and the objects of a dragged rectangle, and the periodic checks that drop
// objects that may no longer be selected.
//
// A selection is either one foreign object, or one building or transporter of the local player,
// or any number of the local player's other objects (units, platoons) of the current world.
// Every selected object carries the selected flag; every removal of a live object clears it.
// Dead entries stay in an array until a walk meets them and are then only released.

#include "interface/controller/game_interface.h"

#include "interface/cursor/cursor_object_queries.h"
#include "interface/cursor/cursor_situations.h"
#include "interface/cursor/selection_object_queries.h"
#include "interface/cursor/turned_rect_spans.h"
#include "objects/active/active.h"
#include "players/world/world_player.h"
#include "render/terrain_window.h"
#include "world/world.h"
#include "world/game/world_slots.h"

#include <algorithm>
#include <vector>

namespace {

// Index of the owning player, or -1 without an owner, so that an ownerless object does not match a
// player index of 0 or more.
int32_t OwnerPlayer(CGameObject& object)
{
    const CWorldPlayer* owner = object.GetOwner();
    return owner != nullptr ? owner->playerIndex : -1;
}

bool IsBuildingOrTransporter(CGameObject& object)
{
    const CTypeMask id = object.GetClassId();
    return IsKind(id, ClassId::Building) || IsKind(id, ClassId::Transporter);
}

bool IsPlatoon(CGameObject& object) { return IsKind(object.GetClassId(), ClassId::Platoon); }

bool IsNeverSelected(CGameObject& object)
{
    return (CursorObjectQueries().RecordFlags(object) & CursorRecordFlag::NotSelectable) != 0;
}

// Sets or clears the selected flag; an active object also acknowledges a selection with notify.
void MarkSelected(CGameObject& object, bool on, int notify)
{
    if (auto* active = dynamic_cast<CActive*>(&object))
        active->SetHighFlag(on ? 1 : 0, notify);
    else if (on)
        object.SetFlagBits(ObjectFlag::Selected);
    else
        object.ClearFlagBits(ObjectFlag::Selected);
}

// Adds without any check and creates the array on first use. The selection rules are kept by the
// callers, so new code should normally go through AddToSelection.
void Append(CObjectRefArray*& slot, CGameObject& object, int notify)
{
    if (slot == nullptr)
        slot = new CObjectRefArray;
    slot->Add(&object);
    MarkSelected(object, true, notify);
}

// Empties and deletes a selection: live entries lose the selected flag, every entry is released.
void Empty(CObjectRefArray*& slot)
{
    if (slot == nullptr)
        return;
    // Indexes the array directly instead of walking with LiveAt, so dead entries are still present
    // and each one has to be tested before its flag is touched.
    for (int32_t i = 0; i < slot->GetCount(); ++i)
        if (CGameObject* object = (*slot)[i]; object != nullptr && IsObjectInitialised(*object))
            MarkSelected(*object, false, 1);
    delete slot;
    slot = nullptr;
}

// Drops dead entries from the front; deletes the array when no live entry is left. The first
// live entry, or null.
CGameObject* FirstLive(CObjectRefArray*& slot)
{
    if (slot == nullptr)
        return nullptr;
    CGameObject* first = slot->LiveAt(0);
    if (first == nullptr) {
        // The slot is a reference to the owner's pointer, so clearing it here also tells later
        // callers that there is no selection.
        delete slot;
        slot = nullptr;
    }
    return first;
}

// Removes the object (every live entry when null) from the selection, clearing the flag of what
// it removes; the array goes when it becomes empty.
void Remove(CObjectRefArray*& slot, CGameObject* object)
{
    if (slot == nullptr)
        return;
    // The index moves on only past entries that stay, because RemoveAt brings the next entry to
    // the same index. With a null object it stays at 0 until no live entry is left.
    for (int32_t i = 0;;) {
        CGameObject* entry = slot->LiveAt(i);
        if (entry == nullptr)
            break;
        if (object != nullptr && entry != object) {
            ++i;
            continue;
        }
        MarkSelected(*entry, false, 1);
        slot->RemoveAt(i);
    }
    if (slot->GetCount() == 0) {
        delete slot;
        slot = nullptr;
    }
}

} // namespace

// Drops dead entries anywhere in the array and returns the number left. An array that ends up
// empty is kept, unlike in FirstLive.
int CGameInterface::CompactSelection()
{
    CObjectRefArray* selection = *GetSelectionSlot();
    if (selection == nullptr)
        return 0;
    selection->DropDead();
    return selection->GetCount();
}

// Looks at the first live entry only, which is enough because AddToSelection does not mix foreign
// objects with own ones. As a side effect, FirstLive may delete an array of dead entries.
bool CGameInterface::IsSelectionOwn()
{
    CGameObject* first = FirstLive(*GetSelectionSlot());
    return first != nullptr && OwnerPlayer(*first) == m_player.playerIndex;
}

// True for own units and platoons, judged by the first live entry. A selected building of the
// local player gives false here, though IsSelectionOwn gives true.
bool CGameInterface::IsSelectionCommandable()
{
    CGameObject* first = FirstLive(*GetSelectionSlot());
    if (first == nullptr || OwnerPlayer(*first) != m_player.playerIndex)
        return false;
    return IsKind(first->GetClassId(), ClassId::Unit) || IsPlatoon(*first);
}

// Counts dead entries that no walk has dropped yet; CompactSelection gives the count without them.
int CGameInterface::SelectionCount()
{
    const CObjectRefArray* selection = *GetSelectionSlot();
    return selection != nullptr ? selection->GetCount() : 0;
}

// The index runs over the array as it stands, dead entries included, so it matches SelectionCount.
// An index out of range gives null.
CGameObject* CGameInterface::GetSelectionSlot(int index)
{
    const CObjectRefArray* selection = *GetSelectionSlot();
    if (selection == nullptr || index < 0 || index >= selection->GetCount())
        return nullptr;
    return (*selection)[index];
}

// Returns 1 on every path, also when the object is refused, so the result does not tell whether
// anything was selected. The checks run from the object itself to what is already selected, and
// the old selection is emptied only after all of them have passed.
int CGameInterface::AddToSelection(CGameObject* object, int notify, int world)
{
    if (object == nullptr || world < 0 || world >= kControllerWorlds)
        return 1;
    ISelectionObjectQueries& queries = SelectionObjectQueries();
    if (IsKind(object->GetClassId(), ClassId::Building))
        if (CGameObject* standIn = queries.PartStandIn(*object))
            object = standIn;
    if (!object->HasFlags(ObjectFlag::Placed) && !IsPlatoon(*object))
        return 1;
    const CWorldPlayer* owner = object->GetOwner();
    if (owner == nullptr || owner->GetWorldIndex() != m_player.currentWorld)
        return 1;
    if (IsNeverSelected(*object))
        return 1;

    CObjectRefArray*& slot = m_selection.selections[world];
    CGameObject* linked = queries.LinkedObject(*object);
    if (slot != nullptr) {
        // Selecting an object again does nothing. Its linked object counts as the same thing,
        // because the last step may put the linked object in the array in its place.
        for (int32_t i = 0; CGameObject* entry = slot->LiveAt(i); ++i)
            if (entry == object || (linked != nullptr && entry == linked))
                return 1;
    }
    const bool own = owner->playerIndex == m_player.playerIndex;
    // FirstLive has to run before the next test: it deletes an array holding only dead entries, so
    // from here on a slot that is not null has a live entry.
    if (FirstLive(slot) != nullptr && !own)
        return 1; // a foreign object is only ever selected alone
    if (slot != nullptr && IsBuildingOrTransporter(*object))
        return 1; // so are buildings and transporters
    if (IsKind(object->GetClassId(), ClassId::Aircraft) && !IsKind(object->GetClassId(), ClassId::Transporter))
        return 1;
    // Only an own object that is no building or transporter gets here with something selected. It
    // replaces a selected building, transporter or foreign object, and joins own units or
    // platoons.
    if (CGameObject* first = FirstLive(slot)) {
        if (IsBuildingOrTransporter(*first) || OwnerPlayer(*first) != m_player.playerIndex)
            Empty(slot);
    }
    // For an own linked object the link is selected instead of the object. RemoveFromSelection
    // makes the same swap, so both must change together.
    if (linked != nullptr && OwnerPlayer(*linked) == m_player.playerIndex) {
        Append(slot, *linked, notify);
        return 1;
    }
    Append(slot, *object, notify);
    return 1;
}

// Null empties the whole selection of the current world. For an own object the linked one is
// looked up first, since AddToSelection stored that one.
int CGameInterface::RemoveFromSelection(CGameObject* object)
{
    if (object != nullptr && OwnerPlayer(*object) == m_player.playerIndex)
        if (CGameObject* linked = SelectionObjectQueries().LinkedObject(*object))
            object = linked;
    Remove(*GetSelectionSlot(), object);
    return 1;
}

// Changes the selection only: unlike SelectObject it neither resets the order state nor calls
// AfterSelectionChange, which is left to the caller. Null just empties the selection.
void CGameInterface::ReplaceSelection(CGameObject* object, int notify)
{
    Remove(*GetSelectionSlot(), nullptr);
    if (object != nullptr)
        AddToSelection(object, notify, m_player.currentWorld & 3);
}

// The order state is reset while the old selection is still in place, and AfterSelectionChange
// runs once, after the new one is complete. Null deselects everything.
void CGameInterface::SelectObject(CGameObject* object)
{
    ResetOrderState(0);
    Remove(*GetSelectionSlot(), nullptr);
    if (object != nullptr)
        AddToSelection(object, 1, m_player.currentWorld & 3);
    AfterSelectionChange(1, 0, 0);
}

void CGameInterface::AddObjectToSelection(CGameObject* object)
{
    ResetOrderState(0);
    AddToSelection(object, 1, m_player.currentWorld & 3);
    AfterSelectionChange(1, 0, 0);
}

// --- box selection ----------------------------------------------------------------------------

namespace {

// The objects of one box selection: each is handled once, however many cell lists hold it.
class CBoxPick {
public:
    // The player becomes one bit of a 16-bit mask for IsSeenBy: player 3 gives 1 << 3 = 8. The
    // mask of 15 keeps the shift within those 16 bits.
    CBoxPick(CGameInterface& controller, int32_t layer, int mode)
        : m_controller(controller), m_layer(layer), m_mode(mode),
          m_playerBit(uint16_t(1u << (controller.PlayerIndex() & 15)))
    {
    }

    // The map object the cell entry stands for, when it may be picked by the box at all.
    CMapObject* Candidate(CGameObject& entry) const
    {
        // The host may be another object than the entry, so several entries can lead to the same
        // host. Take sorts out such repeats.
        CMapObject* object = HostMapObject(entry);
        if (object == nullptr || !IsKind(object->GetClassId(), ClassId::Active) || IsNeverSelected(*object))
            return nullptr;
        return object->GetLayer() == m_layer ? object : nullptr;
    }

    // Mode 2 removes the object from the selection; the other modes add it. Mode 0 also clears the
    // old selection first, once per box.
    void Take(CMapObject& object)
    {
        const auto at = std::lower_bound(m_handled.begin(), m_handled.end(), &object);
        if (at != m_handled.end() && *at == &object)
            return;
        // Tested before the old selection is cleared, so a box that holds only unseen objects
        // changes nothing.
        if (object.IsSeenBy(m_playerBit) == 0)
            return;
        // Clearing waits for the first object taken, so a box that catches nothing leaves the old
        // selection as it was. It must run before the insert, which makes m_handled non-empty.
        if (m_handled.empty() && m_mode == 0)
            m_controller.RemoveFromSelection(nullptr);
        // The position found by lower_bound is still valid, as nothing in between changes
        // m_handled, and inserting there keeps the vector sorted for the next search.
        m_handled.insert(at, &object);
        if (m_mode == 2)
            m_controller.RemoveFromSelection(&object);
        else
            m_controller.AddToSelection(&object, 1, m_controller.CurrentWorld() & 3);
    }

private:
    CGameInterface& m_controller;
    int32_t m_layer;
    int m_mode;
    uint16_t m_playerBit;
    // Sorted by address: only searched, never walked in order.
    std::vector<CMapObject*> m_handled;
};

} // namespace

// The corners may come in any order and both belong to the rectangle. Cells are visited first as a
// coarse cover, then each object's own tile decides.
void CGameInterface::SelectInTileRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t layer, int mode)
{
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    CBoxPick pick(*this, layer, mode);
    // A cell is 4 tiles wide. Tiles 5 to 13 give cells 1 to 3, which cover tiles 4 to 15, so the
    // exact test below must still reject 4, 14 and 15. The limits keep the cell index within the
    // grid.
    for (int32_t cy = std::max(y1, 0) >> 2; cy <= std::min(y2 >> 2, kCellGridSize - 1); ++cy)
        for (int32_t cx = std::max(x1, 0) >> 2; cx <= std::min(x2 >> 2, kCellGridSize - 1); ++cx)
            ForEachLiveInCell(cx, cy, [&](CGameObject& entry) {
                CMapObject* object = pick.Candidate(entry);
                if (object == nullptr)
                    return;
                const int32_t x = object->GetTileX(), y = object->GetTileY();
                if (x >= x1 && x <= x2 && y >= y1 && y <= y2)
                    pick.Take(*object);
            });
}

// Works like SelectInTileRect for a rectangle turned by an angle: the area is held as one span of
// tiles per row, and a second set of spans, reduced to cells, says which cells to visit.
void CGameInterface::SelectInViewRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t layer, int32_t angle,
                                      int mode)
{
    const CWorld* world = GetWorldSlot(m_player.currentWorld & 3);
    if (world == nullptr)
        return;
    CTileRowSpans spans;
    CCellRowSpans cells;
    ComputeTurnedRectSpans(world->rect, x1, y1, x2, y2, angle, spans);
    ReduceSpansToCells(spans, cells);
    CBoxPick pick(*this, layer, mode);
    for (int32_t cy = 0; cy < kCellGridSize; ++cy) {
        const STileSpan row = cells[static_cast<size_t>(cy)];
        for (int32_t cx = row.min; !row.IsEmpty() && cx <= row.max; ++cx)
            ForEachLiveInCell(cx, cy, [&](CGameObject& entry) {
                CMapObject* object = pick.Candidate(entry);
                if (object == nullptr)
                    return;
                const int32_t x = object->GetTileX(), y = object->GetTileY();
                // The row comes from the object's own position, not from the cell being visited,
                // so it has to be checked before it indexes the spans.
                if (y < 0 || y >= int32_t(spans.size()))
                    return;
                const STileSpan span = spans[static_cast<size_t>(y)];
                if (!span.IsEmpty() && x >= span.min && x <= span.max)
                    pick.Take(*object);
            });
    }
}

// Gives the view as a tile rectangle inside the world, or an empty-initialised one when there is
// no world. Here right and bottom are the last tiles inside, while in the world rectangle they lie
// one past the end.
STileRect CGameInterface::ClampViewToWorld() const
{
    const CWorld* world = GetWorldSlot(m_player.currentWorld & 3);
    const STerrainWindow& view = TerrainWindow();
    if (world == nullptr)
        return STileRect{};
    const STileRect& r = world->rect;
    // With left 10 and right 50, a view edge at 60 becomes 49 and one at 3 becomes 10. std::clamp
    // requires the lower bound not to exceed the upper one, so the world rectangle must not be
    // empty.
    const auto clampX = [&](int32_t x) { return std::clamp(x, r.left, r.right - 1); };
    const auto clampY = [&](int32_t y) { return std::clamp(y, r.top, r.bottom - 1); };
    const int32_t ax = clampX(view.X0), bx = clampX(view.X1), ay = clampY(view.Y0), by = clampY(view.Y1);
    // The clamped corners are sorted again, because X0 may be greater than X1, and Y0 greater than
    // Y1.
    return STileRect{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

// --- the periodic checks ----------------------------------------------------------------------

namespace {

// Whether a selected object may stay in the selection of world w.
bool MayStay(CGameObject& object, int world, uint16_t playerBit)
{
    const bool platoon = IsPlatoon(object);
    // A platoon without the alive flag may stay as long as it has members. It is also exempt from
    // the placed and seen tests below, which apply to the other objects.
    if (!object.HasFlags(ObjectFlag::Alive) && !(platoon && SelectionObjectQueries().HasPlatoonMembers(object)))
        return false;
    if (!object.HasFlags(ObjectFlag::Placed) && !platoon)
        return false;
    if (!platoon) {
        // Being seen is a property of map objects, so an object that is neither a platoon nor a
        // map object cannot stay.
        auto* map = IsKind(object.GetClassId(), ClassId::MapObject) ? static_cast<CMapObject*>(&object) : nullptr;
        if (map == nullptr || map->IsSeenBy(playerBit) == 0)
            return false;
    }
    const CWorldPlayer* owner = object.GetOwner();
    return owner != nullptr && owner->GetWorldIndex() == world;
}

bool IsSeenMapObject(CGameObject& object, uint16_t playerBit)
{
    return IsKind(object.GetClassId(), ClassId::MapObject) && static_cast<CMapObject&>(object).IsSeenBy(playerBit) != 0;
}

// Buildings whose TemplateKind has this value are matched through the object that UnitLink gives
// for them, not by themselves alone.
constexpr int32_t kUnitHoldingBuildingKind = 12;

// The object that took the place of a removed one on its tile, or null.
TRefPtr<CGameObject> FindSuccessor(CGameObject& removed, uint16_t playerBit)
{
    ISelectionObjectQueries& q = SelectionObjectQueries();
    const SMapPosition& p = removed.GetPosition();
    // The shifts turn the fine position into tile and layer: x = 2600 gives tile 2600 / 256 = 10,
    // and z = 8192 gives layer 1.
    const int32_t x = p.x >> 8, y = p.y >> 8, layer = p.z >> 13;
    const CTypeMask id = removed.GetClassId();
    if (IsKind(id, ClassId::Building) && IsSeenMapObject(removed, playerBit)) {
        TRefPtr<CGameObject> occupant = q.TileOccupant(x, y, layer);
        CGameObject* o = occupant.Get();
        const bool building = o != nullptr && IsKind(o->GetClassId(), ClassId::Building);
        // A removed building of this kind is followed by whatever building now occupies the tile.
        // For another building, the occupant must be of this kind and link back to the removed
        // one.
        if (q.TemplateKind(removed) == kUnitHoldingBuildingKind) {
            if (building)
                return occupant;
        } else if (building && q.TemplateKind(*o) == kUnitHoldingBuildingKind && q.UnitLink(*o) == &removed) {
            return occupant;
        }
        // With no matching building on the tile, the building may have become the load of a unit
        // there. The unit must be seen by the player and carry exactly the removed object.
        TRefPtr<CGameObject> unit = q.UnitOnTile(x, y, layer);
        CGameObject* u = unit.Get();
        if (u != nullptr && IsKind(u->GetClassId(), ClassId::LinkedUnit) && IsSeenMapObject(*u, playerBit) &&
            q.CarriedObject(*u) == &removed)
            return unit;
        return {};
    }
    if (IsKind(id, ClassId::LinkedUnit)) {
        TRefPtr<CGameObject> occupant = q.TileOccupant(x, y, layer);
        CGameObject* o = occupant.Get();
        if (o == nullptr || !IsKind(o->GetClassId(), ClassId::Building))
            return {};
        // The reverse case, a unit that became a building: the type words have to match. For a
        // unit-holding building the type of the held object is compared instead of its own.
        int32_t type = q.TypeWord(*o);
        if (q.TemplateKind(*o) == kUnitHoldingBuildingKind) {
            CGameObject* held = q.UnitLink(*o);
            if (held == nullptr)
                return {};
            type = q.TypeWord(*held);
        }
        // A negative type word never counts as a match, not even when both are the same.
        if (type < 0 || type != q.TypeWord(removed))
            return {};
        // A flag left from an earlier selection is cleared first; ValidateSelections then sets it
        // again through Append.
        if (o->HasFlags(ObjectFlag::Selected))
            MarkSelected(*o, false, 1);
        return occupant;
    }
    return {};
}

} // namespace

// Checks the commanding object and then the selection of each world. The result is 1 only if the
// commanding object was dropped or something left the current world's selection; changes in other
// worlds are made silently.
int CGameInterface::ValidateSelections()
{
    const uint16_t playerBit = uint16_t(1u << (m_player.playerIndex & 15));
    bool refresh = false;
    if (CGameObject* commander = m_order.commandingObject.Get()) {
        // The commanding object must meet the same rule as a selected one in the current world,
        // and must also still belong to the local world player.
        if (!IsObjectInitialised(*commander) || !MayStay(*commander, m_player.currentWorld & 3, playerBit) ||
            commander->GetOwner() != m_player.worldPlayer) {
            m_order.commandingObject = TRefPtr<CGameObject>();
            refresh = true;
        }
    }
    for (int w = 0; w < kControllerWorlds; ++w) {
        CObjectRefArray*& slot = m_selection.selections[w];
        TRefPtr<CGameObject> successor;
        for (int32_t i = 0; slot != nullptr;) {
            CGameObject* object = slot->LiveAt(i);
            if (object == nullptr)
                break;
            if (MayStay(*object, w, playerBit)) {
                ++i;
                continue;
            }
            // Holds a reference across RemoveAt, because FindSuccessor still reads the position
            // and class of the removed object.
            TRefPtr<CGameObject> removed(object);
            MarkSelected(*object, false, 1);
            slot->RemoveAt(i);
            if (w == (m_player.currentWorld & 3))
                refresh = true;
            // If several removed objects have successors, the last one found wins.
            if (TRefPtr<CGameObject> found = FindSuccessor(*object, playerBit); found.Get() != nullptr)
                successor = found;
        }
        if (slot != nullptr && slot->GetCount() == 0) {
            delete slot;
            slot = nullptr;
        }
        // The successor replaces the whole selection, including entries that were allowed to stay.
        // Empty and Append both accept a null slot, so it does not matter whether the array was
        // deleted just above.
        if (successor.Get() != nullptr) {
            Empty(slot);
            Append(slot, *successor.Get(), 0);
        }
    }
    // Called once, after all worlds are done, so it sees the final selections with successors
    // already in place.
    if (refresh)
        AfterSelectionChange(0, 0, 1);
    return refresh ? 1 : 0;
}

// Walks every group and takes out members that are dead or, unless they are transporters, have
// changed world or player.
void CGameInterface::ValidateGroups()
{
    for (int32_t n = 0; n < m_groupState.groups.GetCount(); ++n) {
        SSelectionGroup& group = m_groupState.groups[n];
        for (int32_t i = 0;;) {
            CGameObject* member = group.members.LiveAt(i);
            if (member == nullptr)
                break;
            const CWorldPlayer* owner = member->GetOwner();
            const bool alive = member->HasFlags(ObjectFlag::Alive);
            bool leaves;
            if (IsKind(member->GetClassId(), ClassId::Transporter)) {
                // A transporter takes its group along to another world.
                leaves = !alive;
                // The group's world follows the transporter at once, so members later in the list
                // are already compared with the new world.
                if (!leaves && owner != nullptr)
                    group.world = owner->GetWorldIndex();
            } else {
                leaves = !alive || owner == nullptr || owner->GetWorldIndex() != group.world ||
                         owner->playerIndex != m_player.playerIndex;
            }
            if (!leaves) {
                ++i;
                continue;
            }
            SGroupState::LeaveGroup(*member);
            group.members.RemoveAt(i);
            if (!IsKind(member->GetClassId(), ClassId::Transporter) && group.members.GetCount() == 0 &&
                m_groupState.lastMark >= 0 && (m_groupState.lastMark & 0xFFFF) == n)
                m_groupState.lastMark = -1;
        }
    }
}

// Marks the world of the object's owner so that RefreshSelectionsAfterCommand looks at its
// selection. A null or ownerless object marks nothing.
void CGameInterface::MarkCommandChanged(CGameObject* object)
{
    const CWorldPlayer* owner = object != nullptr ? object->GetOwner() : nullptr;
    if (owner != nullptr)
        m_selection.MarkForRefresh(owner->GetWorldIndex());
}

// Handles only worlds marked through MarkCommandChanged. Arrays with two or more entries lose the
// objects that are no longer the local player's; a single object in the current world is taken out
// and put back.
void CGameInterface::RefreshSelectionsAfterCommand()
{
    for (int w = 0; w < kControllerWorlds; ++w) {
        if (!m_selection.IsMarkedForRefresh(w))
            continue;
        CObjectRefArray*& slot = m_selection.selections[w];
        const bool current = w == (m_player.currentWorld & 3);
        if (slot != nullptr && slot->GetCount() >= 2) {
            bool reset = false;
            for (int32_t i = 0; slot != nullptr;) {
                CGameObject* object = slot->LiveAt(i);
                if (object == nullptr)
                    break;
                if (OwnerPlayer(*object) == m_player.playerIndex) {
                    ++i;
                    continue;
                }
                // The order state is reset once, before the first object leaves, so the reset
                // still sees the full selection.
                if (current && !reset) {
                    ResetOrderState(0);
                    reset = true;
                }
                MarkSelected(*object, false, 1);
                slot->RemoveAt(i);
                if (slot->GetCount() == 0) {
                    delete slot;
                    slot = nullptr;
                }
            }
            // Even if no object left, the current world gets its one reset and one
            // AfterSelectionChange, since the command may have changed the objects that stayed.
            if (current) {
                if (!reset)
                    ResetOrderState(0);
                AfterSelectionChange(1, 0, 0);
            }
        } else if (slot != nullptr) {
            // Taking the object out and putting it back makes the panels show its new state.
            TRefPtr<CGameObject> first(FirstLive(slot));
            // In other worlds the single object is left alone, but FirstLive has by then already
            // deleted an array without live entries.
            if (first.Get() == nullptr || !current)
                continue;
            ResetOrderState(0);
            // This deletes the array along with its only entry; first still holds a reference to
            // the object until Append builds a new array around it.
            Remove(slot, first.Get());
            AfterSelectionChange(1, 0, 0);
            ResetOrderState(0);
            // Append is used rather than AddToSelection, so the object returns without passing the
            // selection checks again, even if it is a foreign one.
            Append(slot, *first.Get(), 1);
            AfterSelectionChange(1, 0, 0);
        }
    }
}
