#pragma once
// What the cursor and the order state read of the objects beyond class, owner, hit points and
// flags: a unit's movement word and whether it is in the air, the data record's flags, the values
// of buildings and transporters, the object's own cursor kinds, the commands objects offer, the
// kinds and flags of building templates, and the name its hover tooltip shows; and the tooltip
// element itself. The default answers from the classes that exist (units, their data
// records and names, the active objects' command lists); the values of classes built elsewhere
// (building kinds, super weapons, builders' templates, transporters, production) answer "none"
// until those classes bind their answers here. Tests
// give fakes.

#include "core/app/program_context.h"
#include "core/text/ref_string.h"

#include <cstdint>

class CCommandList;
class CCommandStateSet;
class CGameObject;
class CObjectRefArray;

// The hover tooltip element that names a unit or building next to the pointer.
class IObjectTooltip {
public:
    virtual ~IObjectTooltip() = default;
    // The text; with showMoney the owner's remaining money is added.
    virtual void SetText(const CRefWString& text, bool showMoney) = 0;
    virtual void Hide() = 0;
};

class ICursorObjectQueries {
public:
    virtual ~ICursorObjectQueries() = default;
    // The movement word of a unit's data record (bits 3-5 the movement class, 0x100 the flag the
    // cursor tells apart); 0 for other objects.
    virtual int32_t MovementWord(CGameObject& object);
    // An air-class unit that is in the air.
    virtual bool IsAirborne(CGameObject& object);
    // The data record's flag word.
    virtual int32_t RecordFlags(CGameObject& object);
    // Weapon range in tiles (the longest of the mounted weapons).
    virtual int32_t WeaponRange(CGameObject& object);
    virtual int32_t BuildingKind(CGameObject& /*object*/) { return -1; }
    virtual int32_t SuperWeaponRange(CGameObject& /*object*/) { return 0; }
    virtual int32_t TransporterKind(CGameObject& /*object*/) { return -1; }
    virtual bool HasFreeSpace(CGameObject& /*object*/) { return false; }
    // Lets the object write its own cursor kinds into a table that starts as the idle row.
    virtual void FillCursorTable(CGameObject& object, CCommandStateSet& table);

    // --- what the order state reads of objects and templates ---
    // Empties the list and fills it with the commands the live objects of `objects` offer (each
    // active object's own entries), sorted in the command panel's order.
    virtual void BuildCommandList(CCommandList& list, CObjectRefArray& objects);
    // The building kind and sub-kind of a building template; false when it has none.
    virtual bool TemplateKinds(int32_t /*templateRef*/, int32_t* /*kind*/, int32_t* /*subKind*/) { return false; }
    // The template's flag word (bit 0: several are placed one after the other with the
    // quick-record key); by default the template record's flag value.
    virtual int32_t TemplateFlags(int32_t templateRef);
    // The building template a builder unit's data record names; -1 when none.
    virtual int32_t BuilderTemplate(CGameObject& /*builder*/) { return -1; }
    // The building is below its capacity and can take another attached object.
    virtual bool CanAttachMore(CGameObject& /*building*/) { return false; }
    // A super-weapon building whose weapon is of `kind` (4, 5 or 6), ready to fire and of a
    // weapon type in its owner's technology.
    virtual bool IsSuperWeaponReady(CGameObject& /*building*/, int32_t /*kind*/) { return false; }
    // The tooltip's text: a building's type name, a unit's design name; empty when there is
    // none. showMoney: a production building that still has money to take.
    virtual CRefWString TooltipText(CGameObject& object, bool* showMoney);
    // A new tooltip element at the pointer (pixels), or null when none can be made. The caller
    // owns it. The default is the toolkit's object tooltip in the tooltip text style (skin 19).
    virtual IObjectTooltip* CreateTooltip(int32_t x, int32_t y);
};

// The queries in use; null restores the default.
ICursorObjectQueries& CursorObjectQueries();
