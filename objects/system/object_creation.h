#pragma once
// Making game objects from templates of the parameter database: single objects straight from a
// template reference (value 0 of the record is the class id), and units and buildings from a
// unit design (a chassis, up to four mounted parts each with an optional second object stacked
// on it, a shield, a name and a unit script with its option settings). Creation hands back one
// reference, the caller's; when any step fails, everything made so far is released and the
// result is null.
//
// Depends on the class registry, the game-object bases, unit designs, the template source
// (object_services.h), the unit scripts (unit_scripts.h) and the owner services below, which the
// players and units subsystems install.

#include "core/app/program_context.h"

#include <cstdint>

#include "core/text/ref_string.h"

class CGameObject;
class CUnitDesign;
class CWorldPlayer;

// What creation needs of the players and units subsystems (built after the object model).
// Without an installed one: player type 0, names are not set, type names are empty.
class CCreationServices {
public:
    virtual ~CCreationServices() = default;
    // The player type of the owner's player (1: the player's units use the first variant of the
    // default unit scripts).
    virtual int GetOwnerPlayerType(CWorldPlayer* /*owner*/) { return 0; }
    // Gives a commandable object its display name.
    virtual void SetObjectName(CGameObject* /*object*/, const CRefWString& /*name*/) {}
    // The localised name of the design's type.
    virtual void GetTypeName(CRefWString* out, const CUnitDesign& /*design*/) { out->Empty(); }
};

namespace CreationServices {
CCreationServices& Get();
} // namespace CreationServices

// Class ids of parts that turn a plain unit chassis into a special unit class.
namespace CreationClass {
constexpr uint32_t Equipment202 = 0x202;   // makes a unit of class 0x2300101
constexpr uint32_t Equipment1002 = 0x1002; // makes a unit of class 0x4300101
constexpr uint32_t Unit2300101 = 0x2300101;
constexpr uint32_t Unit4300101 = 0x4300101;
} // namespace CreationClass

// The object of the template's class, set up from it, given the owner (when not null) and, with
// the flag, told it was created. Null when the template, its class or a step fails.
CGameObject* CreateObjectFromTemplate(int32_t templateRef, CWorldPlayer* owner, int afterCreate);
// The object of the template's class with only its template set-up done, or null.
CGameObject* CreateBareObjectFromTemplate(int32_t templateRef);
// The object a design describes, with its parts mounted and (for commandable classes) its unit
// script, name and script settings applied; null when any step fails.
CGameObject* CreateObjectFromDesign(const CUnitDesign& design, CWorldPlayer* owner);

// The class a design makes: the chassis' class id, except that a plain unit chassis becomes a
// special unit class when a part of class 0x202 or 0x1002 is mounted. Also tells whether the
// design carries a weapon (other than weapon kinds 5 and 6) and whether the chassis flies.
uint32_t GetTemplateClassKind(const CUnitDesign& design, bool* armed, bool* flying);
// The same from a live object.
uint32_t GetObjectClassKind(CGameObject* object, bool* armed, bool* flying);
