// The unit built-ins: the entries of the commandable, armed-unit and carrying-unit script types
// through which a unit script acts on its unit. Each entry takes the receiving object from its
// first word, answers 0 (and does nothing) when that is not a live unit, and otherwise runs one
// operation of the unit. No entry writes an error text.
//
// Several queries leave up to three values (x, y and z or layer, or a heading) in result
// registers that separate getter entries read back afterwards; each group has its own registers,
// which belong to the game session.

#include "units/builtins/unit_builtins.h"

#include <type_traits>

#include "core/app/game_session_parts.h"
#include "objects/active/active_services.h"
#include "objects/lines/object_lines.h"
#include "objects/sight/object_search.h"
#include "platform/x86/guest_handles.h"
#include "script/builtins/builtin_rows.h"
#include "script/builtins/native_table.h"
#include "units/movement/point_heading.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "players/world/world_player.h"
#include "world/tiles/tile_queries.h"
#include "world/world.h"

namespace {

// Result registers of one query group.
struct SRegisters {
    // The unit is set by whoever fills the group: every writer here stores whole tiles, not world
    // units, so the getter entries can hand the numbers to a script that gives them straight back
    // as the tile of an order.
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0; // z, or the layer
    // Stays 0 in every group but stop, whose heading the GetPositionX entry writes and
    // GetPositionAngle reads.
    int32_t heading = 0;

    // Leaves heading as it was, which is why the GetPositionX entry assigns it in a separate step
    // after this call.
    void Set(int32_t nx, int32_t ny, int32_t nz)
    {
        x = nx;
        y = ny;
        z = nz;
    }
};

// The registers of the game session the script runs in.
struct SUnitRegisters {
    // A group holds one result for the whole session, not one for each unit. A script must read it
    // before any query that fills the same group runs again, for itself or for another unit:
    // FindNearPoint and GetMountsRange both write found, so the second replaces the tile of the
    // first. What a failed query leaves differs too: FindNearPoint and FindEntryPoint store the
    // unit's own tile and answer 0, while FindAwayPoint and FindDirectionPoint answer 0 and leave
    // the earlier values standing.
    SRegisters leave, away, found, home, resupply, stop;
};
SUnitRegisters& Registers() { return SessionPart<SUnitRegisters>(); }

// The building kind that FindEntryPoint looks for near the unit, that FindExitPoint accepts under
// it, and that IsHoldingBuilding requires before it asks whether the building holds a unit.
constexpr int kHoldingBuildingKind = 3;
// The SetMoveStep entry plays a talk message for 0 to 5 and ignores other numbers.
constexpr int kTalkMessages = 6;
// This mask and the two below are bits of a weapon object's flag word, not of the unit's; the
// HasWeaponFlagC, HasWeaponFlagB and HasWeaponFlagA entries pass them to WeaponFlag in that order.
constexpr uint32_t kWeaponBusy = 0x80;
constexpr uint32_t kWeaponFlag2 = 0x2;
constexpr uint32_t kWeaponFlag1 = 0x1;
// Tested with != 0 in the CanMoveNow entry, so either of the two bits is enough to let an air unit
// pass; units that are not air units pass without the test.
constexpr uint32_t kOnGroundFlags = UnitFlag::StandsOnLayer | UnitFlag::Airborne;
constexpr CTypeMask kSpecialAmmoKind = 0x1300101;

// Pending orders.
namespace Order {
// The numbers are what SetOrder and its variants receive, so they must not be renumbered. From 2
// to 9 they come in pairs, the even one plain and the odd one its pushing form. A table row named
// SetOrderPoint with a digit gives the order of that number, for example SetOrderPoint7 gives
// MoveBand2Pushing, which is 7.
constexpr uint16_t MoveTo = 2;
constexpr uint16_t MovePushing = 3;
constexpr uint16_t MoveBand1 = 4;
constexpr uint16_t MoveBand1Pushing = 5;
constexpr uint16_t MoveBand2 = 6;
constexpr uint16_t MoveBand2Pushing = 7;
constexpr uint16_t MoveBand3 = 8;
constexpr uint16_t MoveBand3Pushing = 9;
constexpr uint16_t MoveGivingUp = 10;
constexpr uint16_t TurnTo = 11;
constexpr uint16_t Stop = 12;
constexpr uint16_t LiftOff = 13;
constexpr uint16_t LandOnBuilding = 14;
} // namespace Order
// The fixed fourth value of the two band 1 move orders, whose script entries take just a tile and
// a layer. It fits the signed 16-bit parameter unchanged, as 255 is below 32767.
constexpr int16_t kAnyHeading = 255;

// --- arguments -------------------------------------------------------------------------------------

CGameObject* ObjectArg(const SBuiltinCall& call, size_t i)
{
    CGuestHandles* handles = UnitScriptHandles();
    if (handles == nullptr)
        return nullptr;
    // The handle table is used through CRefPersistent in both directions: ObjectWord casts to that
    // base before asking for a handle, and this line casts back to it. Going through another base
    // could yield a different address for the same object.
    auto* object = static_cast<CRefPersistent*>(handles->ObjectOf(call.Word(i)));
    // Gives null for a null pointer and also for a live object of another class, so a caller has
    // one test for both cases.
    return dynamic_cast<CGameObject*>(object);
}

// Turns an object into the word a script can hold. A missing object and a missing handle table
// both come out as 0, so a script tests a search result against 0.
uint32_t ObjectWord(CGameObject* object)
{
    CGuestHandles* handles = UnitScriptHandles();
    return handles != nullptr && object != nullptr ? handles->HandleOf(static_cast<CRefPersistent*>(object)) : 0;
}

// Word 0 is the receiver in every entry here, so an entry's own arguments start at word 1.
CUnit* UnitArg(const SBuiltinCall& call) { return dynamic_cast<CUnit*>(ObjectArg(call, 0)); }

// Runs f on the receiving unit; 0 without one.
template <class F>
uint32_t OnUnit(const SBuiltinCall& call, F f)
{
    CUnit* unit = UnitArg(call);
    if (unit == nullptr)
        return 0;
    // The branch is picked at compile time from what f returns, so table bodies that only act need
    // no return statement and answer 0. For the others the result is converted to an unsigned
    // word: true becomes 1, and a negative number keeps its bit pattern, so -1 becomes 0xFFFFFFFF.
    // A body with several returns must give the same type in each, or the lambda does not compile.
    if constexpr (std::is_void_v<decltype(f(*unit))>) {
        f(*unit);
        return 0;
    } else {
        return uint32_t(f(*unit));
    }
}

// --- shared steps ----------------------------------------------------------------------------------

// The pending orders first drop the entry approach; those with a tile only act inside the
// owner's world on layer 0 or 1.
void GiveOrder(CUnit& unit, uint16_t order)
{
    unit.ClearFlagBits(UnitFlag::ApproachingEntry);
    unit.SetOrder(order);
}

// value4 counts only when withValue4 is set; the plain tile entries pass 0 and false. Nothing is
// returned, so the entries answer 0 whether or not the order was given, and a script cannot tell a
// refused tile from an accepted one by the answer.
void GiveTileOrder(const SBuiltinCall& call, uint16_t order, int16_t value4, bool withValue4)
{
    OnUnit(call, [&](CUnit& unit) {
        // Comes before the tile test, so a call with a tile outside the world still ends the entry
        // approach although it sets no new order.
        unit.ClearFlagBits(UnitFlag::ApproachingEntry);
        const int x = call.Int(1);
        const int y = call.Int(2);
        const int layer = call.Int(3);
        // The test must see the full integers, before the casts to 16 bits below. A script value
        // of 65541 would be cut to 5 by the cast and pass as a real tile if the order of the two
        // steps were turned round.
        if (!unit.IsInsideWorld(x, y, layer))
            return;
        if (withValue4)
            unit.SetOrderArgs4(order, int16_t(x), int16_t(y), int16_t(layer), value4);
        else
            unit.SetOrderArgs(order, int16_t(x), int16_t(y), int16_t(layer));
    });
}

// Needs a non-null object; IsBuildingOfKind makes sure of that, and of the class, before calling
// it.
int BuildingKind(CGameObject* object) { return object->GetTemplateValue(LineValue::BuildingKind); }

bool IsBuildingOfKind(CGameObject* object, int kind)
{
    // The order of the three tests matters: the null test guards both calls after it, and the
    // class test comes before the building kind is read from the template, so the value is not
    // read for an object of another class.
    return object != nullptr && IsKind(object->GetClassId(), ClassId::Building) && BuildingKind(object) == kind;
}

// The solid occupant of a tile (no reference kept), or null.
CGameObject* Occupant(int x, int y, int layer)
{
    // GetTileOccupant hands back a counted reference in slot, or leaves it null for an empty tile.
    // The reference is given back just below, so the returned pointer does not keep the object
    // alive: use it at once, as the callers here do, and do not store it.
    CMapObject* slot = nullptr;
    GetTileOccupant(x, y, layer, &slot, nullptr);
    CGameObject* occupant = slot;
    if (slot != nullptr)
        slot->Release();
    return occupant;
}

int IsHoldingBuilding(int x, int y, int layer)
{
    CGameObject* building = Occupant(x, y, layer);
    // An empty tile needs no test of its own, since IsBuildingOfKind rejects null;
    // BuildingHoldsUnit is reached only with a building of the holding kind.
    return IsBuildingOfKind(building, kHoldingBuildingKind) && UnitScriptWorld::Get().BuildingHoldsUnit(building) ? 1
                                                                                                                  : 0;
}

// The found object's tile into the registers and 1; the unit's own tile and 0 without one.
// The searches hand back a counted reference; the script keeps only the tile or the handle, so
// the reference goes back here.
int FoundTile(CUnit& unit, CGameObject* found)
{
    // Without a result the unit stands in for it, so the registers get a valid tile in both cases
    // and the return value alone tells a script whether something was found.
    CGameObject* at = found != nullptr ? found : &unit;
    const SMapPosition& p = at->GetPosition();
    Registers().found.Set(p.TileX(), p.TileY(), p.Layer());
    if (found == nullptr)
        return 0;
    // Must stay after the position has been copied into the registers: p refers into the found
    // object, and this may be the last reference to it. The unit itself is not released, as no
    // search counted a reference to it here.
    found->Release();
    return 1;
}

uint32_t FoundWord(CGameObject* found)
{
    // The handle is looked up while the search's reference still keeps the object alive; releasing
    // first could leave HandleOf with a dead pointer.
    const uint32_t word = ObjectWord(found);
    if (found != nullptr)
        found->Release();
    return word;
}

// x and y are world units, 256 to a tile, not tiles. GetDirectionToPoint passes the corner of its
// tile: for a unit at x 1408 and tile 7 the point is 7 * 256 = 1792 and the difference 384.
// GetDirectionToObject passes the target's exact position.
int HeadingTo(CUnit& unit, int x, int y)
{
    const SMapPosition& from = unit.GetPosition();
    return HeadingTowardsPoint(x - int(from.x), y - int(from.y));
}

// Both the value Deploy writes as the unit's state and the one IsDeployed compares with, so the
// two must go on sharing it.
constexpr int32_t kDeployedState = 2;

bool CanDeploy(CUnit& unit)
{
    // The unit must be of a deployable kind, in state 0 and standing still, and an air unit must
    // also have no route levels left. As state 0 is required, a unit already in the deployed state
    // fails here, and a repeated Deploy call does nothing.
    return (unit.GetTemplateValue(UnitValue::Kind) & UnitKind::Deployable) != 0 && unit.GetState() == 0 &&
           !unit.IsMoving() && !(unit.IsAirUnit() && unit.Motion().routeLevels != 0);
}

// Either sign is enough, so a unit that carries the deployed flag while in another state still
// counts, and Undeploy acts on it.
bool IsDeployed(CUnit& unit) { return unit.GetState() == kDeployedState || unit.HasFlags(UnitFlag::Deployed); }

// The point 18 tiles from the unit in its owner's unit transport direction, pushed inside the
// world, into the registers (tiles, z 0); 1, or 0 without an owner or a world.
int PointAway(CUnit& unit, SRegisters& registers)
{
    // In world units: 18 tiles of 256 make 4608, the same scale as the unit's position, which is
    // also passed to OffsetInsideMap.
    constexpr int kDistance = 18 * 256;
    CWorldPlayer* owner = unit.GetOwner();
    // The world is looked up only for a unit with an owner; the test below then covers a missing
    // owner and a missing world together, before either pointer is used.
    CWorld* world = owner != nullptr ? ObjectServices::World().GetPlayerWorld(owner) : nullptr;
    if (owner == nullptr || world == nullptr)
        return 0;
    int x = 0;
    int y = 0;
    OffsetInsideMap(unit.GetPosition().x, unit.GetPosition().y, owner->unitsTransportDir, kDistance, world->rect, &x,
                    &y);
    // Shifting by 8 turns world units into tiles and drops the part within the tile: x 6000
    // becomes tile 23. The layer is 0 whatever layer the unit is on.
    registers.Set(x >> 8, y >> 8, 0);
    return 1;
}

// --- weapons ---------------------------------------------------------------------------------------

// Runs f on the weapon of the argument, or on every weapon for a negative argument.
template <class F>
void ForWeapons(CUnit& unit, int weapon, F f)
{
    // A non-negative number that names no weapon is not an error: f is simply not run. f gets the
    // weapon's index as well, because some of the weapon calls need it beside the object.
    if (weapon >= 0) {
        if (CGameObject* w = unit.GetWeapon(weapon))
            f(w, weapon);
        return;
    }
    // The weapon is fetched in the loop condition, so the walk ends at the first index without
    // one. It therefore relies on the weapons being numbered from 0 without gaps; a weapon behind
    // an empty index would be passed over.
    for (int i = 0; CGameObject* w = unit.GetWeapon(i); ++i)
        f(w, i);
}

int WeaponFlag(CUnit& unit, int weapon, uint32_t flag)
{
    // Collects over the weapons visited, so with a negative argument the answer is 1 as soon as
    // one weapon has a bit of the mask, and 0 for a unit without weapons.
    bool set = false;
    ForWeapons(unit, weapon, [&](CGameObject* w, int) { set |= (w->GetFlags() & flag) != 0; });
    return set ? 1 : 0;
}

// One weapon's figure through f; 0 when the unit has no such weapon.
template <class F>
int WeaponFigure(CUnit& unit, int weapon, F f)
{
    // Unlike in ForWeapons, a negative index does not mean all weapons here; entries that offer a
    // total, such as GetWeaponValueA, test for a negative argument before they come to this. A
    // missing weapon gives 0, which a script cannot tell from a weapon whose figure is 0.
    CGameObject* w = unit.GetWeapon(weapon);
    return w != nullptr ? f(w) : 0;
}

// --- the entries -----------------------------------------------------------------------------------

struct SEntry {
    // The built-in's number in the script table, found from its script type and name by
    // BuiltinIndex or written as a plain number, as in the rows 100, 105, 106 and 182.
    int index;
    BuiltinHandler handler;
};

// The body is a braced block that becomes the inner lambda, with u as the receiving unit and call
// captured by reference. The preprocessor does not treat braces as grouping, so a comma in the
// body must stand inside parentheses: two variables declared in one statement would split the body
// into two macro arguments. That is why the bodies declare x, y and layer one by one.
#define UNIT_ENTRY(n, body)                                                                                            \
    {                                                                                                                  \
        n, [](SBuiltinCall& call) -> uint32_t { return OnUnit(call, [&]([[maybe_unused]] CUnit & u) body); }           \
    }
// For orders without arguments. GiveOrder returns nothing, so the entry answers 0 even when the
// order was given.
#define ORDER_ENTRY(n, order)                                                                                          \
    {                                                                                                                  \
        n, [](SBuiltinCall& call) -> uint32_t { return OnUnit(call, [](CUnit& u) { GiveOrder(u, order); }); }          \
    }
// Reads tile x, tile y and layer from words 1 to 3 through GiveTileOrder; any further word of the
// call is ignored.
#define TILE_ORDER_ENTRY(n, order)                                                                                     \
    {                                                                                                                  \
        n, [](SBuiltinCall& call) -> uint32_t {                                                                        \
            GiveTileOrder(call, order, 0, false);                                                                      \
            return 0;                                                                                                  \
        }                                                                                                              \
    }
// The same three words as above, with a fourth order value fixed by the row and not taken from the
// script.
#define TILE_ORDER4_ENTRY(n, order, value4)                                                                            \
    {                                                                                                                  \
        n, [](SBuiltinCall& call) -> uint32_t {                                                                        \
            GiveTileOrder(call, order, value4, true);                                                                  \
            return 0;                                                                                                  \
        }                                                                                                              \
    }
// The receiver must still be a live unit or the answer is 0, but the value read does not depend on
// which unit it is: it is whatever the latest query of the group left.
#define REGISTER_ENTRY(n, group, field)                                                                                \
    {                                                                                                                  \
        n, [](SBuiltinCall& call) -> uint32_t { return OnUnit(call, [](CUnit&) { return Registers().group.field; }); } \
    }

// The quoted names are keys for BuiltinIndex and need not describe the row, so read the body
// before relying on one: SetMoveStep plays a talk message, SetOrderHold gives the LiftOff order
// and SetOrderIdle gives LandOnBuilding. Some queries answer one of their own registers directly,
// so the group has no getter for it: FindExitPoint returns home.x and GetPositionX returns stop.x,
// and both must be called before the getters of their group.
const SEntry kEntries[] = {
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "SetStateFlagA"), { u.SetFlagBits(UnitFlag::SelfDestruct); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "RunFlagAction"), { u.QueueForStore(); }),
    REGISTER_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetAwayPointZ"), leave, z),
    REGISTER_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetAwayPointY"), leave, y),
    REGISTER_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetAwayPointX"), leave, x),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "FindAwayPoint"),
               {
                   if ((u.GetTemplateValue(UnitValue::Kind) & UnitKind::NotStorable) != 0 || u.GetRecyclePercent() <= 0)
                       return 0;
                   return PointAway(u, Registers().leave);
               }),
    REGISTER_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetDirectionPointZ"), away, z),
    REGISTER_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetDirectionPointY"), away, y),
    REGISTER_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetDirectionPointX"), away, x),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "FindDirectionPoint"), { return PointAway(u, Registers().away); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "SetStateFlagB"), { u.SetFlagBits(UnitFlag::LeavePending); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "FindCellObjectAt"),
               { return ObjectWord(u.FindOwnBuildingNear(call.Int(1))); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "FindCellObject"),
               { return ObjectWord(u.FindOwnBuilding(call.Int(1))); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetBuildingAtPoint"),
               { return IsHoldingBuilding(call.Int(1), call.Int(2), call.Int(3)); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetBuildingHere"),
               { return IsHoldingBuilding(u.GetTileX(), u.GetTileY(), u.GetLayer()); }),
    {BuiltinIndex(EScriptType::Cmd, "HasLinkedObject"),
     [](SBuiltinCall& call) -> uint32_t {
         // Written out without OnUnit because it accepts any CActive as the receiver, where OnUnit
         // would answer 0 for one that is not a CUnit.
         auto* active = dynamic_cast<CActive*>(ObjectArg(call, 0));
         return active != nullptr && active->GetPlatoon() != nullptr ? 1 : 0;
     }},
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "SetMoveStep"),
               {
                   const int message = call.Int(1);
                   if (message >= 0 && message < kTalkMessages && u.GetOwner() != nullptr)
                       ActiveServices::Get().PlayUnitTalk(u.GetOwner(), &u, u.GetVoiceSet(), message,
                                                          u.GetHitPoints() <= u.GetMaxHitPoints() / 2);
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "HasUnusedAbility8"), { return u.HasAbility(8, 1); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "HasAbility8"), { return u.HasAbility(8, 0); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "HasAbilityEquipmentC"), { return u.HasAbility(4, 0); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "HasAbilityEquipmentB"), { return u.HasAbility(2, 0); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "HasUnusedAbility1"), { return u.HasAbility(1, 1); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "HasAbility1"), { return u.HasAbility(1, 0); }),
    REGISTER_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetExitPointB"), home, z),
    REGISTER_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetExitPointA"), home, y),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "FindExitPoint"),
               {
                   CGameObject* building = Occupant(u.GetTileX(), u.GetTileY(), u.GetLayer());
                   CGameObject* at = IsBuildingOfKind(building, kHoldingBuildingKind) ? building : &u;
                   const SMapPosition& p = at->GetPosition();
                   Registers().home.Set(p.TileX(), p.TileY(), p.Layer());
                   return Registers().home.x;
               }),
    REGISTER_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetEntryPointZ"), resupply, z),
    REGISTER_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetEntryPointY"), resupply, y),
    REGISTER_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetEntryPointX"), resupply, x),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "FindEntryPoint"),
               {
                   CGameObject* building = u.FindOwnBuildingNear(kHoldingBuildingKind);
                   const SMapPosition p = building != nullptr ? ExitPointOf(building) : u.GetPosition();
                   Registers().resupply.Set(p.TileX(), p.TileY(), p.Layer());
                   return building != nullptr ? 1 : 0;
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "IsNotBusy"),
               { return u.GetFlags() & (UnitFlag::NotIdle | UnitFlag::HoldPosition) ? 0 : 1; }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "SetOnGrid"), { u.SetHoldPosition(call.Int(1)); }),
    REGISTER_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetNearPointZ"), found, z),
    REGISTER_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetNearPointY"), found, y),
    REGISTER_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetNearPointX"), found, x),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "FindNearPoint"),
               {
                   return FoundTile(u, u.FindBestObject(uint32_t(call.Int(1)), SearchPlayers::Enemies,
                                                        SearchCriterion::Nearest, 15, call.Int(2) / 4));
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetMountsRange"),
               {
                   return FoundTile(u, u.FindBestObject(uint32_t(call.Int(1)), SearchPlayers::Enemies,
                                                        SearchCriterion::Nearest, 15, u.GetSearchRange()));
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "FindEnemyInRangeB"),
               { return FoundWord(u.FindNearestEnemy(call.Word(1), u.GetSearchRange())); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "FindEnemyInRangeA"),
               { return FoundWord(u.FindNearestTargetFiltered(call.Word(1), u.GetSearchRange())); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "FindEnemyInRange"),
               { return FoundWord(u.FindNearestTarget(u.GetSearchRange())); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "ClearFoundObjects"), { u.ClearFoundObjects(); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetNextFoundObject"), { return ObjectWord(u.NextFoundObject()); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "StartFoundObjects"), { return u.BeginFoundObjects() ? 1 : 0; }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetFoundObjectsCount"), { return u.GetFoundCount(); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "SortFoundObjects"), { u.SortFoundObjects(); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "FindObjectsAround"),
               {
                   SMapPosition centre;
                   centre.x = uint16_t(call.Int(4) * 256 + 128);
                   centre.y = uint16_t(call.Int(5) * 256 + 128);
                   centre.z = uint16_t(call.Int(6) << kLayerShift);
                   const int range = call.Int(7);
                   u.FindObjects(call.Word(1), call.Word(2), call.Word(3), centre,
                                 range > 0 ? (range + 3) / 4 : range / 4);
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "FindObjectsInRange"),
               { u.FindObjectsAround(call.Word(1), call.Word(2), call.Word(3), u.GetSearchRange()); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "FindObjectInArea"),
               {
                   return FoundWord(
                       u.FindBestObject(call.Word(1), call.Word(2), call.Int(3), call.Word(4), u.GetSearchRange()));
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetDirectionToPoint"),
               {
                   const int x = call.Int(1);
                   const int y = call.Int(2);
                   return u.IsInsideWorld(x, y, call.Int(3)) ? HeadingTo(u, x * 256, y * 256) : 0;
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetDirectionToObject"),
               {
                   CGameObject* target = ObjectArg(call, 1);
                   return target != nullptr ? HeadingTo(u, target->GetPosition().x, target->GetPosition().y) : 0;
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "SetStoredPoint"),
               { u.SetMarkPosition(call.Int(1), call.Int(2), call.Int(3)); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "SetTargetObject"), { u.SetLinkedObject(ObjectArg(call, 1)); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "ClearHeldObject"), { u.ClearLastAttacker(); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetTarget"), { return ObjectWord(u.GetLastAttacker()); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "AssignToBuilding"),
               {
                   if (u.HasRegisteredWeaponMount() && !u.IsAirUnit() && u.GetOwner() != nullptr)
                       ActiveServices::Get().AssignUnitToBuilding(u.GetOwner(), &u, 1);
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "IsTemplateFlagSet"),
               { return (u.GetMovementWord() & MovementWord::Liftable) != 0 ? 1 : 0; }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "CanMoveNow"),
               { return !u.IsAirUnit() || (u.GetFlags() & kOnGroundFlags) != 0 ? 1 : 0; }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "CanStandAt"),
               { return u.CanEnterTile(call.Int(1), call.Int(2), call.Int(3)); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "SetActiveFlag"),
               {
                   const int flag = call.Int(1);
                   if (flag == 0 || flag == 1)
                       u.SetActiveFlag(flag);
               }),
    REGISTER_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetPositionAngle"), stop, heading),
    REGISTER_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetPositionZ"), stop, z),
    REGISTER_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetPositionY"), stop, y),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetPositionX"),
               {
                   int x = 0;
                   int y = 0;
                   int layer = 0;
                   int heading = 0;
                   u.GetStopTile(&x, &y, &layer, &heading);
                   Registers().stop.Set(x, y, layer);
                   Registers().stop.heading = heading;
                   return x;
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetLocationZ"), { return u.GetPosition().Layer(); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetLocationY"), { return u.GetPosition().TileY(); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetLocationX"), { return u.GetPosition().TileX(); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetMaxHP"), { return u.GetMaxHitPoints() & 0xFFFF; }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "GetHP"), { return u.GetHitPoints() & 0xFFFF; }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "IsFlagged"),
               { return (u.GetFlags() & ObjectFlag::Disabled) != 0 ? 1 : 0; }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "IsStateFlag"),
               { return (u.GetFlags() & ObjectFlag::Alive) != 0 ? 1 : 0; }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "CanDeploy"), { return CanDeploy(u) ? 1 : 0; }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "IsDeployed"), { return IsDeployed(u) ? 1 : 0; }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "IsMovingState"),
               { return u.GetState() == 5 || u.GetState() == 7 ? 1 : 0; }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "IsBusyFlag"), { return u.IsMoving(); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "Undeploy"),
               {
                   if (IsDeployed(u)) {
                       u.SetDeployed(0);
                       // Needed beside the call above, since IsDeployed also answers yes for the
                       // deployed state alone; leaving the state in place would keep the unit
                       // counted as deployed.
                       u.SetStateWord(CommandableState::Idle);
                   }
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "Deploy"),
               {
                   if (CanDeploy(u)) {
                       u.SetDeployed(1);
                       // Makes IsDeployed true by the state, and as the state is then no longer 0,
                       // CanDeploy refuses until Undeploy has put it back.
                       u.SetStateWord(kDeployedState);
                   }
               }),
    ORDER_ENTRY(BuiltinIndex(EScriptType::Cmd, "SetOrderIdle"), Order::LandOnBuilding),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "SetOrderWait"),
               {
                   u.ClearFlagBits(UnitFlag::ApproachingEntry);
                   u.SetOrderArg4(Order::TurnTo, int16_t(call.Int(1)));
               }),
    ORDER_ENTRY(BuiltinIndex(EScriptType::Cmd, "SetOrderHold"), Order::LiftOff),
    ORDER_ENTRY(BuiltinIndex(EScriptType::Cmd, "SetOrderStop"), Order::Stop),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Cmd, "SetOrderObject"), { u.MoveToObject(ObjectArg(call, 1)); }),
    {BuiltinIndex(EScriptType::Cmd, "SetOrderAttackPoint4"),
     [](SBuiltinCall& call) -> uint32_t {
         // The script chooses the fourth value here, cut to 16 bits without a range test; row 100
         // below gives the same order with that value fixed at 1.
         GiveTileOrder(call, Order::MoveGivingUp, int16_t(call.Int(4)), true);
         return 0;
     }},
    TILE_ORDER4_ENTRY(100, Order::MoveGivingUp, 1),
    TILE_ORDER_ENTRY(BuiltinIndex(EScriptType::Cmd, "SetOrderPoint9"), Order::MoveBand3Pushing),
    TILE_ORDER_ENTRY(BuiltinIndex(EScriptType::Cmd, "SetOrderPoint8"), Order::MoveBand3),
    TILE_ORDER_ENTRY(BuiltinIndex(EScriptType::Cmd, "SetOrderPoint7"), Order::MoveBand2Pushing),
    TILE_ORDER_ENTRY(BuiltinIndex(EScriptType::Cmd, "SetOrderPoint6"), Order::MoveBand2),
    TILE_ORDER4_ENTRY(105, Order::MoveBand1Pushing, kAnyHeading),
    TILE_ORDER4_ENTRY(106, Order::MoveBand1, kAnyHeading),
    TILE_ORDER_ENTRY(BuiltinIndex(EScriptType::Cmd, "SetOrderPoint3"), Order::MovePushing),
    TILE_ORDER_ENTRY(BuiltinIndex(EScriptType::Cmd, "SetOrderPoint2"), Order::MoveTo),

    // Armed units.
    UNIT_ENTRY(BuiltinIndex(EScriptType::Armed, "GetAmmo"), { return u.CountAmmunition(); }),
    // A unit of the store-carrying class needs resupply for its store as well as for its weapons.
    UNIT_ENTRY(BuiltinIndex(EScriptType::Armed, "NeedsReload"),
               {
                   return u.HasWeaponNeedingAmmo() != 0 || (IsKind(u.GetClassId(), kSpecialAmmoKind) &&
                                                            UnitScriptWorld::Get().StoreNeedsRefill(&u) != 0);
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Armed, "GetWeaponFlag"),
               {
                   return WeaponFigure(u, call.Int(1),
                                       [](CGameObject* w) { return UnitScriptWorld::Get().IsWeaponLevelled(w); });
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Armed, "CanWeaponReachPoint"),
               {
                   const int x = call.Int(2);
                   const int y = call.Int(3);
                   const int layer = call.Int(4);
                   if (!u.IsInsideWorld(x, y, layer))
                       return 0;
                   return WeaponFigure(u, call.Int(1), [&](CGameObject* w) {
                       // The hit test takes world units for x and y, so the tile is scaled to its
                       // corner, while the layer goes in unscaled. The WeaponAimTile and
                       // WeaponTargetPoint calls further down take the tile itself.
                       return UnitScriptWorld::Get().WeaponCanHitPoint(w, x * 256, y * 256, layer);
                   });
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Armed, "CanWeaponReachObject"),
               {
                   CGameObject* target = ObjectArg(call, 2);
                   return WeaponFigure(u, call.Int(1), [&](CGameObject* w) {
                       return UnitScriptWorld::Get().WeaponCanHitObject(w, target);
                   });
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Armed, "GetWeaponValueB"),
               {
                   const int value =
                       call.Int(1) < 0 ? u.GetWeaponElectricSum() : WeaponFigure(u, call.Int(1), [](CGameObject* w) {
                           // Reached for one chosen weapon; a negative argument takes the unit's
                           // sum instead. Either way a negative result is then raised to 0, as it
                           // would otherwise reach the script as a huge unsigned word.
                           return ActiveServices::Get().GetWeaponElectricDamage(w);
                       });
                   return value < 0 ? 0 : value;
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Armed, "GetWeaponValueA"),
               {
                   const int value =
                       call.Int(1) < 0 ? u.GetWeaponDamageSum() : WeaponFigure(u, call.Int(1), [](CGameObject* w) {
                           return ActiveServices::Get().GetWeaponDamage(w);
                       });
                   return value < 0 ? 0 : value;
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Armed, "HasWeaponFlagC"), { return WeaponFlag(u, call.Int(1), kWeaponBusy); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Armed, "HasWeaponFlagB"),
               { return WeaponFlag(u, call.Int(1), kWeaponFlag2); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Armed, "HasWeaponFlagA"),
               { return WeaponFlag(u, call.Int(1), kWeaponFlag1); }),
    UNIT_ENTRY(
        182, { ForWeapons(u, call.Int(1), [](CGameObject* w, int) { UnitScriptWorld::Get().ClearWeaponTarget(w); }); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Armed, "SetWeaponFireMode"),
               {
                   const int mode = call.Int(2);
                   if (mode == 0 || mode == 1)
                       ForWeapons(u, call.Int(1),
                                  [&](CGameObject* w, int) { ActiveServices::Get().SetFireMode(w, mode); });
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Armed, "CanWeaponAttackPoint"),
               {
                   const int x = call.Int(2);
                   const int y = call.Int(3);
                   const int layer = call.Int(4);
                   if (!u.IsInsideWorld(x, y, layer))
                       return 0;
                   return WeaponFigure(u, call.Int(1), [&](CGameObject* w) {
                       // Only the low byte of the result is the answer, so a result of 0x0100
                       // would read as 0 and 0x0101 as 1.
                       return UnitScriptWorld::Get().WeaponAimTile(w, x, y, layer) & 0xFF;
                   });
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Armed, "CanWeaponAttackObject"),
               {
                   CGameObject* target = ObjectArg(call, 2);
                   return WeaponFigure(u, call.Int(1), [&](CGameObject* w) {
                       return UnitScriptWorld::Get().WeaponAimObject(w, target) & 0xFF;
                   });
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Armed, "WeaponFireAtPoint"),
               {
                   const int x = call.Int(2);
                   const int y = call.Int(3);
                   const int layer = call.Int(4);
                   const int mode = call.Int(5);
                   if (u.IsInsideWorld(x, y, layer))
                       ForWeapons(u, call.Int(1), [&](CGameObject* w, int index) {
                           // With a negative weapon argument this runs for each weapon in turn
                           // with index 0, 1, 2 and so on; the tile was tested once before the
                           // loop, so a tile outside the world changes no weapon.
                           UnitScriptWorld::Get().WeaponTargetPoint(w, x, y, layer, mode, index);
                       });
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Armed, "WeaponFireAtObject"),
               {
                   const int weapon = call.Int(1);
                   CGameObject* target = ObjectArg(call, 2);
                   if (target == nullptr && weapon >= 0)
                       return;
                   const int value = call.Int(3);
                   ForWeapons(u, weapon, [&](CGameObject* w, int index) {
                       // target can be null here only when the call is for all weapons, as the
                       // test above returns for a single weapon without a target.
                       UnitScriptWorld::Get().WeaponTargetSeen(w, target, value, index);
                   });
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Armed, "GetWeaponValueD"),
               {
                   return WeaponFigure(u, call.Int(1), [](CGameObject* w) {
                       // Scripts count this distance in quarters of the engine's figure, so 10 is
                       // answered as 40. The searches go the other way and divide a script's range
                       // by 4: FindNearPoint cuts the fraction off, making 5 into 1, while
                       // FindObjectsAround rounds a positive range up, making 5 into 2.
                       return UnitScriptWorld::Get().GetWeaponThirdRange(w) * 4;
                   });
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Armed, "GetWeaponRange"),
               {
                   return WeaponFigure(u, call.Int(1), [](CGameObject* w) {
                       // From world units to whole tiles, with the fraction dropped: 1000 gives 3,
                       // and anything below 256 gives 0.
                       return UnitScriptWorld::Get().GetWeaponMinRange(w) / 256;
                   });
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Armed, "GetWeaponMinRange"),
               {
                   return WeaponFigure(u, call.Int(1),
                                       [](CGameObject* w) { return ActiveServices::Get().GetWeaponRange(w) / 256; });
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Armed, "GetWeaponValueE"),
               {
                   return WeaponFigure(u, call.Int(1),
                                       [](CGameObject* w) { return ActiveServices::Get().GetWeaponKind(w); });
               }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Armed, "GetWeaponsCount"), { return u.CountWeapons(); }),

    // Units carrying an object.
    UNIT_ENTRY(BuiltinIndex(EScriptType::Linked, "IsLinkedState"), { return u.IsDeployingCarried(); }),
    UNIT_ENTRY(BuiltinIndex(EScriptType::Linked, "SetOrder26"), { u.StartDeployCarried(); }),
};

#undef UNIT_ENTRY
#undef ORDER_ENTRY
#undef TILE_ORDER_ENTRY
#undef TILE_ORDER4_ENTRY
#undef REGISTER_ENTRY

} // namespace

// Called with true to install the handlers and with false to take the same set out again, so a row
// added to the table needs no second entry for its removal.
void BindUnitBuiltins(bool bind)
{
    for (const SEntry& entry : kEntries) {
        if (bind)
            BindBuiltin(entry.index, entry.handler);
        else
            UnbindBuiltin(entry.index);
    }
    // The remaining unit built-ins have their own tables or handlers and follow the same flag;
    // leaving one out here would leave its entries unbound, or bound after the rest are gone.
    BindMineBuiltin(bind);
    BindUnitKindBuiltin(bind);
    BindUnitCommandBuiltins(bind);
    BindUnitObjectBuiltins(bind);
    // On unbinding the registers go back to zeros, so scripts bound later in the same session
    // cannot read tiles left by earlier ones. The session is looked up with a call that may give
    // null, and the reset is skipped then, because unbinding can also happen with no current
    // session.
    if (CGameSessionParts* parts = FindCurrentGameSessionParts(); !bind && parts != nullptr)
        parts->Get<SUnitRegisters>() = {};
}
