#pragma once
// What the selection rules read of objects beyond class, owner, flags and visibility: the links
// between objects that stand for one another (a part of a larger building for the building's
// main object, a carrier for what it carries), a platoon's members, the template words and tile
// lookups that say which object took the place of a removed one. The default answers from the
// classes that exist; classes built later (buildings with parts and unit links, linked units,
// platoons) bind their answers here. Tests give fakes.

#include "core/app/program_context.h"
#include "core/containers/ref_object.h"

#include <cstdint>

class CGameObject;

class ISelectionObjectQueries {
public:
    virtual ~ISelectionObjectQueries() = default;
    // The object a part of a larger building stands for: for a building whose part kind is 15,
    // which is not the first of its template type and has an attached object, that object;
    // otherwise null.
    virtual CGameObject* PartStandIn(CGameObject& /*object*/) { return nullptr; }
    // The object's second object link: when it exists and is the local player's, it is selected
    // in the object's place.
    virtual CGameObject* LinkedObject(CGameObject& /*object*/) { return nullptr; }
    // Whether a platoon still has members (through the active objects' platoon services).
    virtual bool HasPlatoonMembers(CGameObject& platoon);
    // The template's script kind (template value 4).
    virtual int32_t TemplateKind(CGameObject& object);
    // The template's type word; -1 when the object has none.
    virtual int32_t TypeWord(CGameObject& /*object*/) { return -1; }
    // A building's unit link and a linked unit's carried-object link; null when absent.
    virtual CGameObject* UnitLink(CGameObject& /*building*/) { return nullptr; }
    virtual CGameObject* CarriedObject(CGameObject& /*unit*/) { return nullptr; }
    // The solid occupant of a tile and the unit standing on it (layer 0 surface, 1 tunnels);
    // null when there is none.
    virtual TRefPtr<CGameObject> TileOccupant(int32_t x, int32_t y, int32_t layer);
    virtual TRefPtr<CGameObject> UnitOnTile(int32_t x, int32_t y, int32_t layer);
};

// The queries in use; null restores the default.
ISelectionObjectQueries& SelectionObjectQueries();
