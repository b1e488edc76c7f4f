#pragma once
// What the cursor reads of the objects beyond class, owner, hit points and flags: a unit's
// movement word and whether it is in the air, the data record's flags, the values of buildings
// and transporters, the object's own cursor kinds, and the name its hover tooltip shows; and the
// tooltip element itself. The default answers from the classes that exist (units, their data
// records and names); the values of classes built elsewhere (building kinds, super weapons,
// transporters, production) answer "none" until those classes bind their answers here. Tests
// give fakes.

#include "core/text/ref_string.h"

#include <cstdint>

class CGameObject;
class CCommandStateSet;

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
    // The tooltip's text: a building's type name, a unit's design name; empty when there is
    // none. showMoney: a production building that still has money to take.
    virtual CRefWString TooltipText(CGameObject& object, bool* showMoney);
    // A new tooltip element at the pointer (pixels), or null when none can be made. The caller
    // owns it. The default is the toolkit's object tooltip in the tooltip text style (skin 19).
    virtual IObjectTooltip* CreateTooltip(int32_t x, int32_t y);
};

// The queries in use; null restores the default.
ICursorObjectQueries& CursorObjectQueries();
void SetCursorObjectQueries(ICursorObjectQueries* queries);
