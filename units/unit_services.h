#pragma once
// What the units need of the players subsystem (unit lists, designs, recycling, transfers between
// worlds, income, losses) and of the objects that make units (their exits), and how the program binds the units subsystem at start-up. Without installed
// player services every question gets the answer "none": no list, no name, no transfer.

#include <cstdint>

#include "core/text/ref_string.h"
#include "objects/map_object.h"

class CGameObject;
class CGuestHandles;
class CWorldPlayer;

class CUnitPlayerServices {
public:
    virtual ~CUnitPlayerServices() = default;
    // The owner's default recycle percent for units (an object whose own percent is 255).
    virtual int GetDefaultUnitsRecyclePercent(CWorldPlayer*) { return 0; }
    // The name of the owner's design of that number; empty when it has none.
    virtual void GetDesignName(CWorldPlayer*, int32_t /*designNumber*/, CRefWString* out) { out->Empty(); }
    // Enters a unit into the owner's unit list (way 1: it was placed on the map).
    virtual void AddUnit(CWorldPlayer*, CGameObject* /*unit*/, int /*way*/) {}
    // Whether the owner lets the unit fly to world 0..3, and sending it there.
    virtual int CanTransferToWorld(CWorldPlayer*, CGameObject* /*unit*/, int /*world*/) { return 0; }
    virtual void TransportUnitToWorld(CWorldPlayer*, CGameObject* /*unit*/, int /*world*/) {}
    // Money credited to the owner (a unit that left the map for good).
    virtual void AddIncome(CWorldPlayer*, int32_t /*amount*/) {}
    // A unit that destroys itself is counted as a loss of the owner.
    virtual void CountLoss(CWorldPlayer*, CGameObject* /*object*/) {}
    // The exit point of the object that made a unit (its tile and height); false when it has none.
    virtual bool GetExitPoint(CGameObject* /*maker*/, int* /*tileX*/, int* /*tileY*/, int* /*z*/) { return false; }
    // Its further exit points, as objects standing on them (the list is emptied first).
    virtual void GetFurtherExits(CGameObject* /*maker*/, CGameObjectRefArray* /*out*/) {}
};

namespace UnitPlayerServices {
void Set(CUnitPlayerServices* services); // null uninstalls; not owned
CUnitPlayerServices& Get();
} // namespace UnitPlayerServices

// The guest handles through which unit scripts name objects (the script runtime's table); null
// until bound, and then the objects have no handles and their scripts' object words are 0.
CGuestHandles* UnitScriptHandles();

// Binds the units subsystem into the program: keeps the unit classes linked for the class
// registry, names objects made from designs, binds the order built-ins of unit scripts to the
// commandable objects, installs the movement limiters as the game's unit counters and takes the
// script runtime's handle table. Null handles unbind the built-ins and the table.
void BindUnitServices(CGuestHandles* handles);
