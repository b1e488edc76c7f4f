// The selection of the game interface controller: what may be selected together, selecting
// single objects and the objects of a dragged rectangle, and the periodic checks that drop
// objects that may no longer be selected.
//
// A selection is either one foreign object, or one building or transporter of the local player,
// or any number of the local player's other objects (units, platoons) of the current world.
// Every selected object carries the selected flag; every removal of a live object clears it.
// Dead entries stay in an array until a walk meets them and are then only released.

#include "interface/game_interface.h"

#include "interface/cursor_object_queries.h"
#include "interface/cursor_situations.h"
#include "interface/selection_object_queries.h"
#include "objects/active/active.h"
#include "players/world/world_player.h"

namespace {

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
        active->SetSelected(on ? 1 : 0, notify);
    else if (on)
        object.SetFlagBits(ObjectFlag::Selected);
    else
        object.ClearFlagBits(ObjectFlag::Selected);
}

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

int CGameInterface::CompactSelection()
{
    CObjectRefArray* selection = *GetSelectionSlot();
    if (selection == nullptr)
        return 0;
    selection->DropDead();
    return selection->GetCount();
}

bool CGameInterface::IsSelectionOwn()
{
    CGameObject* first = FirstLive(*GetSelectionSlot());
    return first != nullptr && OwnerPlayer(*first) == m_playerIndex;
}

bool CGameInterface::IsSelectionCommandable()
{
    CGameObject* first = FirstLive(*GetSelectionSlot());
    if (first == nullptr || OwnerPlayer(*first) != m_playerIndex)
        return false;
    return IsKind(first->GetClassId(), ClassId::Unit) || IsPlatoon(*first);
}

int CGameInterface::SelectionCount()
{
    const CObjectRefArray* selection = *GetSelectionSlot();
    return selection != nullptr ? selection->GetCount() : 0;
}

CGameObject* CGameInterface::GetSelectionSlot(int index)
{
    const CObjectRefArray* selection = *GetSelectionSlot();
    if (selection == nullptr || index < 0 || index >= selection->GetCount())
        return nullptr;
    return (*selection)[index];
}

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
    if (owner == nullptr || owner->GetWorldIndex() != m_currentWorld)
        return 1;
    if (IsNeverSelected(*object))
        return 1;

    CObjectRefArray*& slot = m_selections[world];
    CGameObject* linked = queries.LinkedObject(*object);
    if (slot != nullptr) {
        for (int32_t i = 0; CGameObject* entry = slot->LiveAt(i); ++i)
            if (entry == object || (linked != nullptr && entry == linked))
                return 1;
    }
    const bool own = owner->playerIndex == m_playerIndex;
    if (FirstLive(slot) != nullptr && !own)
        return 1; // a foreign object is only ever selected alone
    if (slot != nullptr && IsBuildingOrTransporter(*object))
        return 1; // so are buildings and transporters
    if (IsKind(object->GetClassId(), 0x40101) && !IsKind(object->GetClassId(), ClassId::Transporter))
        return 1;
    if (CGameObject* first = FirstLive(slot)) {
        if (IsBuildingOrTransporter(*first) || OwnerPlayer(*first) != m_playerIndex)
            Empty(slot);
    }
    if (linked != nullptr && OwnerPlayer(*linked) == m_playerIndex) {
        Append(slot, *linked, notify);
        return 1;
    }
    Append(slot, *object, notify);
    return 1;
}

int CGameInterface::RemoveFromSelection(CGameObject* object)
{
    if (object != nullptr && OwnerPlayer(*object) == m_playerIndex)
        if (CGameObject* linked = SelectionObjectQueries().LinkedObject(*object))
            object = linked;
    Remove(*GetSelectionSlot(), object);
    return 1;
}

void CGameInterface::ReplaceSelection(CGameObject* object, int notify)
{
    Remove(*GetSelectionSlot(), nullptr);
    if (object != nullptr)
        AddToSelection(object, notify, m_currentWorld & 3);
}
