#pragma once
// Small helpers shared by the sight pass and the object searches of active objects.

#include <cstdint>

#include "objects/active/active_services.h"
#include "objects/map_object.h"

namespace sight {

// The owner's own player bit; 0 without an owner.
inline uint16_t OwnBitOf(CWorldPlayer* owner)
{
    return owner != nullptr ? ActiveServices::Get().GetPlayerBit(owner) : 0;
}

// The players whose sight the owner's side shares; 0 without an owner.
inline uint16_t SideOf(CWorldPlayer* owner)
{
    if (owner == nullptr)
        return 0;
    CActiveWorld& services = ActiveServices::Get();
    return uint16_t(services.GetSightMask(owner, 0) | services.GetSightMask(owner, 1));
}

// The object as a map object, or null for anything else.
inline CMapObject* AsMapObject(CGameObject* object)
{
    if (object == nullptr || !IsKind(object->GetClassId(), ClassId::MapObject))
        return nullptr;
    return static_cast<CMapObject*>(object);
}

} // namespace sight
