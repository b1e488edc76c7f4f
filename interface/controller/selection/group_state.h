#pragma once
// SGroupState: the controller's numbered groups and the points it jumps back to. A group keeps
// the world of its members and the members (counted); the last group mark names the group last
// made or recalled (low 16 bits) and the platoon last selected (high 16 bits). The camera
// markers are points of a world to jump back to, the next-unit cursors walk through each world's
// units, and the last talk position and index walk through the player's talk events. All of it
// is part of the controller's saved layout.

#include "core/containers/dyn_array.h"
#include "interface/interface_state.h"
#include "objects/map_position.h"
#include "world/tiles/cell_lists.h"

#include <cstdint>

class CGameObject;
class CStream;
class CWorld;

// A numbered group: the world of its members and the members.
struct SSelectionGroup {
    int32_t world = 0;
    CObjectRefArray members;
};

// A camera marker: a point of a world to jump back to.
struct SCameraMarker {
    int32_t valid = 0;
    int16_t x = 0, y = 0, level = 0;
    int32_t camera[3] = {};

    // valid, x, y, level, the three camera words; 1 when the stream is still good.
    int Save(CStream& stream) const;
    int Load(CStream& stream);
};

struct SGroupState {
    CDynArray<SSelectionGroup> groups;
    // Low 16 bits the group last made or recalled (0xFFFF none), high 16 bits the platoon last
    // selected (0xFFFF none); -1 when neither.
    int32_t lastMark = -1;
    CDynArray<SCameraMarker> markers;
    // Per world, the index in the world player's unit list of the unit last jumped to; -1: start
    // again.
    int32_t nextUnit[4] = {-1, -1, -1, -1};
    SMapPosition lastTalkPosition{0, 0, kNoTileUnderCursor};
    int32_t talkIndex = -1;

    // The low half of the last mark names no group any more; the platoon half stays.
    void ForgetRecalledGroup() { lastMark |= 0xFFFF; }
    // The groups of a world (all worlds with -1) are emptied and belong to no world; their
    // members' group bytes say no group.
    void ClearWorld(int world);
    // A world goes: its objects leave their groups, markers on it become invalid and the
    // next-unit cursors start again.
    void ForgetWorld(CWorld* world);
    // The object's group byte says it belongs to no group.
    static void LeaveGroup(CGameObject& object);
};

// The object belongs to the world: its owner's world, or for an object without an owner the
// world whose rectangle holds its tile. False for null.
bool LiesInWorld(CGameObject* object, CWorld* world);
