/*
 * Takes objects out of the numbered groups, either by world number when groups are emptied or by
 * world object when a world goes. Both ways pass a member through LeaveGroup before its reference
 * is dropped, so that it does not keep the byte of a group that no longer lists it.
 */
#include "interface/controller/selection/group_state.h"

#include "objects/active/active.h"
#include "players/world/world_player.h"
#include "world/world.h"

bool LiesInWorld(CGameObject* object, CWorld* world)
{
    if (object == nullptr || world == nullptr)
        return false;
    // An owner settles the question alone; the position counts only for objects without one.
    if (CWorldPlayer* owner = object->GetOwner())
        return owner->GetWorld() == world;
    return world->rect.Contains(object->GetPosition().TileX(), object->GetPosition().TileY());
}

void SGroupState::LeaveGroup(CGameObject& object)
{
    if (IsKind(object.GetClassId(), ClassId::Active))
        static_cast<CActive&>(object).SetGroupByte(255);
}

void SGroupState::ClearWorld(int world)
{
    for (int32_t g = 0; g < groups.GetCount(); ++g) {
        SSelectionGroup& group = groups[g];
        if (world != -1 && group.world != world)
            continue;
        for (int32_t i = 0; i < group.members.GetCount(); ++i)
            if (CGameObject* member = group.members[i])
                LeaveGroup(*member);
        group.members.RemoveAll();
        group.world = -1;
    }
}

void SGroupState::ForgetWorld(CWorld* world)
{
    for (int32_t g = 0; g < groups.GetCount(); ++g) {
        CObjectRefArray& members = groups[g].members;
        // Walks backwards so that removing entry i leaves the indices still to be visited
        // unchanged.
        for (int32_t i = members.GetCount() - 1; i >= 0; --i) {
            CGameObject* member = members[i];
            if (member != nullptr && LiesInWorld(member, world)) {
                LeaveGroup(*member);
                members.RemoveAt(i);
            }
        }
    }
    for (int32_t m = 0; m < markers.GetCount(); ++m) {
        SCameraMarker& marker = markers[m];
        if (marker.valid != 0 && world != nullptr && world->rect.Contains(marker.x, marker.y))
            marker.valid = 0;
    }
    // Every cursor starts again, not only that of the world that goes.
    for (int32_t& next : nextUnit)
        next = -1;
}
