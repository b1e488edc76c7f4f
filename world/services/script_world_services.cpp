/*
 * Answers scripts' questions about player slots and acts on the objects behind their handles. Each
 * object call first looks its handle up in the shared handle table, and a handle without an object
 * makes it do nothing or return false. Retain and release work on the object's own reference
 * count.
 */
#include "world/services/script_world_services.h"

#include "objects/game_object.h"
#include "platform/x86/guest_handles.h"
#include "world/game/game_record.h"

namespace {
// The persistent flag bit that MarkObject sets.
constexpr uint32_t kScriptMark = 0x100;
} // namespace

bool CScriptWorldServices::IsPlayerSlotOccupied(int slot)
{
    // The range is tested before the slot is used as an index.
    return slot >= 0 && slot < kPlayerSlots && GameRecord().players[slot] != nullptr;
}

bool CScriptWorldServices::GetObjectPosition(uint32_t object, uint16_t& x, uint16_t& y, uint16_t& z)
{
    // The dynamic cast turns away persistent objects that are not game objects; x, y and z then
    // keep their old values.
    auto* gameObject = dynamic_cast<CGameObject*>(static_cast<CRefPersistent*>(m_handles.ObjectOf(object)));
    if (!gameObject)
        return false;
    SMapPosition position;
    gameObject->GetWorldPosition(&position);
    x = position.x;
    y = position.y;
    z = position.z;
    return true;
}

void CScriptWorldServices::MarkObject(uint32_t object)
{
    if (auto* target = static_cast<CRefPersistent*>(m_handles.ObjectOf(object)))
        target->m_flags |= kScriptMark;
}

void CScriptWorldServices::RetainObject(uint32_t object)
{
    if (auto* target = static_cast<CRefPersistent*>(m_handles.ObjectOf(object)))
        target->AddRef();
}

void CScriptWorldServices::ReleaseObject(uint32_t object)
{
    // The count has to be read before Release, since the object may be gone afterwards.
    auto* target = static_cast<CRefPersistent*>(m_handles.ObjectOf(object));
    if (!target)
        return;
    // The last release deletes the object: its handle must not outlive it.
    if (target->m_refCount == 1)
        m_handles.Forget(target);
    target->Release();
}
