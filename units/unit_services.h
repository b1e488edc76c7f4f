#pragma once
// What the units need of the players subsystem (unit lists, designs, transfers between worlds,
// losses) and of the objects that make units (their exits), and how the program binds the units
// subsystem at start-up. Without installed player services every question gets the answer "none": no list, no name, no
// transfer.

#include "core/app/program_context.h"

#include <cstdint>

#include "core/text/ref_string.h"
#include "objects/map_object.h"
#include "objects/map_position.h"

class CGameObject;
class CGuestHandles;
class CWorldPlayer;

class CUnitPlayerServices {
public:
    virtual ~CUnitPlayerServices() = default;
    // The name of the owner's design of that number; empty when it has none.
    virtual void GetDesignName(CWorldPlayer*, int32_t /*designNumber*/, CRefWString* out) { out->Empty(); }
    // Enters a unit into the owner's unit list (way 1: it was placed on the map).
    virtual void AddUnit(CWorldPlayer*, CGameObject* /*unit*/, int /*way*/) {}
    // Takes a unit out of the owner's unit list (way 1: it left the map for good, 2 and 3: it
    // changed owner, 4: it is held elsewhere).
    virtual void RemoveUnit(CWorldPlayer*, CGameObject* /*unit*/, int /*way*/) {}
    // Whether the owner lets the unit fly to world 0..3, and sending it there.
    virtual int CanTransferToWorld(CWorldPlayer*, CGameObject* /*unit*/, int /*world*/) { return 0; }
    virtual void TransportUnitToWorld(CWorldPlayer*, CGameObject* /*unit*/, int /*world*/) {}
    // A unit that destroys itself is counted as a loss of the owner.
    virtual void CountLoss(CWorldPlayer*, CGameObject* /*object*/) {}
    // The exit point of the object that made a unit (its tile and height); false when it has none.
    virtual bool GetExitPoint(CGameObject* /*maker*/, int* /*tileX*/, int* /*tileY*/, int* /*z*/) { return false; }
    // Its further exit points, as objects standing on them (the list is emptied first).
    virtual void GetFurtherExits(CGameObject* /*maker*/, CGameObjectRefArray* /*out*/) {}
};

// What the unit operations for scripts ask of weapons and buildings whose own operations are not
// built yet. Without installed services no weapon can aim or hit, no building holds a unit and
// none has an entry to fly to.
class CUnitScriptWorld {
public:
    virtual ~CUnitScriptWorld() = default;
    // --- weapons -----------------------------------------------------------------------------------
    // The state of the weapon (3 and 4: busy firing).
    virtual int GetWeaponState(CGameObject* /*weapon*/) { return 0; }
    // Set by the carrier's mount query when the weapon reported the second value 128.
    virtual int IsWeaponLevelled(CGameObject* /*weapon*/) { return 0; }
    // Whether the weapon can hit the point (1/256 tile) or the object.
    virtual int WeaponCanHitPoint(CGameObject* /*weapon*/, int /*x*/, int /*y*/, int /*layer*/) { return 0; }
    virtual int WeaponCanHitObject(CGameObject* /*weapon*/, CGameObject* /*object*/) { return 0; }
    // Aim queries of a tile or an object (the low byte is the answer).
    virtual int WeaponAimTile(CGameObject* /*weapon*/, int /*x*/, int /*y*/, int /*layer*/) { return 0; }
    virtual int WeaponAimObject(CGameObject* /*weapon*/, CGameObject* /*object*/) { return 0; }
    virtual void ClearWeaponTarget(CGameObject* /*weapon*/) {}
    // A target point (tile) or a seen target object handed to the weapon of that index.
    virtual void WeaponTargetPoint(CGameObject* /*weapon*/, int /*x*/, int /*y*/, int /*layer*/, int /*mode*/,
                                   int /*weaponIndex*/)
    {
    }
    virtual void WeaponTargetSeen(CGameObject* /*weapon*/, CGameObject* /*object*/, int /*value*/, int /*weaponIndex*/)
    {
    }
    // The weapon's second (minimum) and third range figures, in 1/256 tile.
    virtual int GetWeaponMinRange(CGameObject* /*weapon*/) { return 0; }
    virtual int GetWeaponThirdRange(CGameObject* /*weapon*/) { return 0; }
    // --- buildings ---------------------------------------------------------------------------------
    // Whether a building (of building kind 3) holds a unit.
    virtual int BuildingHoldsUnit(CGameObject* /*building*/) { return 0; }
    // The two points of a building's entry (kind 14): where to arrive and where the approach
    // starts, in 1/256 tile; false without an entry.
    virtual bool GetBuildingEntry(CGameObject* /*building*/, SMapPosition* /*first*/, SMapPosition* /*second*/)
    {
        return false;
    }
    // --- units with a store of their own (class 0x1300101) ----------------------------------------
    // Whether the unit's store holds another amount than its template's full one.
    virtual int StoreNeedsRefill(CGameObject* /*unit*/) { return 0; }
    // --- trains (class 0x100201): an engine or a car -----------------------------------------------
    // Starts a standing engine towards the stop tile (x -1: none) in a run mode with a wait; 1 when
    // it started, 0 when refused. Without trains every start is refused.
    virtual int StartTrain(CGameObject* /*train*/, int /*x*/, int /*y*/, int /*mode*/, int /*wait*/) { return 0; }
    // A running engine starts braking; 1 when done, 0 for anything else.
    virtual int StopTrain(CGameObject* /*train*/) { return 0; }
    // The run state: 0 standing, 1 pulled car, 2 running engine, 3 braking, 4 gone, 5 uncoupled.
    virtual int GetTrainRunState(CGameObject* /*train*/) { return 0; }
};

namespace UnitScriptWorld {
CUnitScriptWorld& Get();
} // namespace UnitScriptWorld

namespace UnitPlayerServices {
CUnitPlayerServices& Get();
} // namespace UnitPlayerServices

// The guest handles through which unit scripts name objects (the script runtime's table); null
// until bound, and then the objects have no handles and their scripts' object words are 0.
CGuestHandles* UnitScriptHandles();

// Binds the units subsystem into the program: keeps the unit classes linked for the class
// registry, names objects made from designs (and names designs without a name of their own),
// binds the unit built-ins (unit_builtins.h), installs the movement limiters as the game's unit counters, answers
// the players' questions to commandable objects (player_object_services.h) and the object
// searches' question whether a unit has an order or a make-way request pending, and takes the
// script runtime's handle table. Null handles unbind the built-ins and the table.
void BindUnitServices(CGuestHandles* handles);
