// The operations of the unit that its script reaches through the unit built-ins
// (unit_builtins.cpp): weapons and abilities, the search range, the mark position, moves to
// objects, the tile test, and the script events the unit sends.

#include <algorithm>

#include "objects/active/active_services.h"
#include "objects/lines/object_lines.h"
#include "platform/x86/guest_handles.h"
#include "players/world/world_player.h"
#include "units/movement/directions.h"
#include "units/movement/point_heading.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "world/tiles/tile_planes.h"

namespace {

// Template values of ability equipment.
constexpr int kAbilityMask = 22;
constexpr int kAbilityRadius = 23; // -1: the ability works on its carrier only
// Building kinds that MoveToObject treats apart: entries for air units, and airports.
constexpr int kEntryBuildingKind = 14;
constexpr int kAirportBuildingKind = 15;
// The flag of passive templates whose objects are approached at their exit (the passage flag of
// the passive flag word, the one the tile queries find passages by).
constexpr int32_t kPassiveApproachFlag = 0x40;
constexpr CTypeMask kApproachablePassive = 0x80201;
// Stands in for a computed heading when an air unit is sent to a transporter.
constexpr int kAnyHeading = 255;

// Pending orders of MoveToObject.
constexpr uint16_t kOrderMoveTo = 2;
constexpr uint16_t kOrderMovePushing = 3;
constexpr uint16_t kOrderMoveBand1Pushing = 5;

bool IsWeapon(CGameObject* object) { return object != nullptr && IsKind(object->GetClassId(), ClassId::Weapon); }

int BuildingKind(CGameObject* object) { return object->GetTemplateValue(LineValue::BuildingKind); }

} // namespace

// Shifts the object's position by mesh point 48, taken for its current heading, and snaps the
// result to the middle of its tile. Without a mesh or that point, the result is the middle of the
// tile the object stands on. The height is left as it was.
SMapPosition ExitPointOf(CGameObject* object)
{
    constexpr int kExitMeshPoint = 48;
    SMapPosition point = object->GetPosition();
    SMapOffset offset;
    if (IObjectMesh* mesh = object->GetMesh();
        mesh != nullptr && mesh->GetSlotPositionAt(kExitMeshPoint, object->GetHeading(), &offset)) {
        point.x = uint16_t(point.x + offset.x);
        point.y = uint16_t(point.y + offset.y);
    }
    // The low byte is the fraction of a tile, so replacing it with 0x80 picks the middle: 0x0A37
    // becomes 0x0A80, still tile 10.
    point.x = uint16_t((point.x & ~0xFF) | 0x80);
    point.y = uint16_t((point.y & ~0xFF) | 0x80);
    return point;
}

// Numbers the weapons slot by slot, the mounted object before the sub-object; n drops only when a
// weapon is met, so other equipment takes no number. With two weapons in slot 0 and one in slot 1,
// number 2 is the one in slot 1. Past the last weapon the result is null, which CountWeapons and
// HasBusyWeapon use as their end mark.
CGameObject* CUnit::GetWeapon(int n)
{
    for (int slot = 0; slot < kMountSlots; ++slot)
        for (CGameObject* object : {GetMountedObject(slot, 0), GetSubObject(slot)})
            if (IsWeapon(object) && n-- == 0)
                return object;
    return nullptr;
}

// The reverse of GetWeapon, and it must walk the slots in the same order, since scripts receive
// this number in events. An object that is not among the weapons gives 0, the same answer as the
// first weapon.
int CUnit::IndexOfWeapon(CGameObject* weapon)
{
    int index = 0;
    for (int slot = 0; slot < kMountSlots; ++slot)
        for (CGameObject* object : {GetMountedObject(slot, 0), GetSubObject(slot)})
            if (IsWeapon(object)) {
                if (object == weapon)
                    return index;
                ++index;
            }
    return 0;
}

int CUnit::CountWeapons()
{
    int count = 0;
    while (GetWeapon(count) != nullptr)
        ++count;
    return count;
}

// One shared bit between the mask and the equipment's template value is enough, so a mask of 0
// matches nothing. A nonzero `fixed` narrows the search to equipment that works on its carrier
// only.
int CUnit::HasAbility(int mask, int fixed)
{
    for (int slot = 0; slot < kMountSlots; ++slot)
        for (CGameObject* object : {GetMountedObject(slot, 0), GetSubObject(slot)})
            if (object != nullptr && IsKind(object->GetClassId(), ClassId::AbilityEquipment) &&
                (object->GetTemplateValue(kAbilityMask) & mask) != 0 &&
                (!fixed || object->GetTemplateValue(kAbilityRadius) == -1))
                return 1;
    return 0;
}

int CUnit::HasBusyWeapon()
{
    for (int i = 0; CGameObject* weapon = GetWeapon(i); ++i) {
        const int state = UnitScriptWorld::Get().GetWeaponState(weapon);
        if (state == 3 || state == 4)
            return 1;
    }
    return 0;
}

// Takes the longest sight among the unit and its mounted objects, then adds the bonus once. Own
// sight 8, mounts with 10 and 6 and a bonus of 3 give 13; a sum of 33 is cut to 31. Sub-objects
// are not asked.
int CUnit::GetSearchRange()
{
    constexpr int kSightBonusColumn = 5;
    constexpr int kMaxCells = 31;
    int range = GetTemplateValue(ActiveValue::SightRange);
    for (int slot = 0; slot < kMountSlots; ++slot)
        if (CGameObject* mount = GetMountedObject(slot, 0))
            range = std::max(range, mount->GetSightRange());
    return std::clamp(range + GetTypeValue(kSightBonusColumn), 0, kMaxCells);
}

void CUnit::SetMarkPosition(int x, int y, int z)
{
    m_motion.markPosition[0] = uint16_t(x);
    m_motion.markPosition[1] = uint16_t(y);
    m_motion.markPosition[2] = uint16_t(z);
}

// Chooses an order and a destination tile from the kind of target. The order replaces the pending
// one and is tried at once only if the unit is idle. A destination outside the world leaves the
// earlier pending order in place.
void CUnit::MoveToObject(CGameObject* target)
{
    if (target == nullptr)
        return;
    // Cleared before any return below, so that the mark of an earlier approach cannot carry over
    // to a move of another kind; only the air entry branch sets it again.
    ClearFlagBits(UnitFlag::ApproachingEntry);
    const CTypeMask classId = target->GetClassId();
    const bool building = IsKind(classId, ClassId::Building);
    const bool entry = building && BuildingKind(target) == kEntryBuildingKind;
    // An airport whose template reference has a nonzero low half does not count here and is
    // approached like an ordinary object, at its own position.
    const bool airport =
        building && BuildingKind(target) == kAirportBuildingKind && (target->GetTemplateRef() & 0xFFFF) == 0;
    const bool approachable = IsKind(classId, kApproachablePassive) &&
                              (target->GetTemplateValue(LineValue::Flags) & kPassiveApproachFlag) != 0;
    if (entry || airport || approachable) {
        SMapPosition first;
        SMapPosition second;
        // A ground unit, or a building whose entry point lies at its own position, falls through
        // to the exit point below.
        if (entry && IsAirUnit() && UnitScriptWorld::Get().GetBuildingEntry(target, &first, &second)) {
            if (!IsInsideWorld(first.TileX(), first.TileY(), first.Layer()))
                return;
            SetFlagBits(UnitFlag::ApproachingEntry);
            // The difference runs from the exit point to the entry point, so the unit arrives
            // facing into the building. With first.x 0x0A80, second.x 0x0C80 and equal y, it is
            // (-0x200, 0).
            const int heading = HeadingTowardsPoint(first.x - second.x, first.y - second.y);
            SetOrderArgs4(kOrderMoveBand1Pushing, int16_t(first.TileX()), int16_t(first.TileY()),
                          int16_t(first.Layer()), int16_t(heading));
            return;
        }
        const SMapPosition exit = ExitPointOf(target);
        if (IsInsideWorld(exit.TileX(), exit.TileY(), exit.Layer()))
            SetOrderArgs(kOrderMovePushing, int16_t(exit.TileX()), int16_t(exit.TileY()), int16_t(exit.Layer()));
        return;
    }
    const SMapPosition& at = target->GetPosition();
    // Air units go to the transporter's own tile and other units to its exit point; a target that
    // is no transporter gets a plain move to its tile.
    if (!IsKind(classId, ClassId::Transporter)) {
        if (IsInsideWorld(at.TileX(), at.TileY(), at.Layer()))
            SetOrderArgs(kOrderMoveTo, int16_t(at.TileX()), int16_t(at.TileY()), int16_t(at.Layer()));
    } else if (IsAirUnit()) {
        if (IsInsideWorld(at.TileX(), at.TileY(), at.Layer()))
            SetOrderArgs4(kOrderMoveBand1Pushing, int16_t(at.TileX()), int16_t(at.TileY()), int16_t(at.Layer()),
                          kAnyHeading);
    } else {
        const SMapPosition exit = ExitPointOf(target);
        if (IsInsideWorld(exit.TileX(), exit.TileY(), exit.Layer()))
            SetOrderArgs(kOrderMovePushing, int16_t(exit.TileX()), int16_t(exit.TileY()), int16_t(exit.Layer()));
    }
}

void CUnit::QueueForStore()
{
    CWorldPlayer* owner = GetOwner();
    if (owner == nullptr || (GetTemplateValue(UnitValue::Kind) & UnitKind::NotStorable) != 0)
        return;
    owner->QueueUnitForStore(this);
}

// Returns 0 when the tile layer is closed, otherwise a nonzero value that depends on the movement
// class: the bit of the terrain kind, or plain 1. Callers that only need yes or no can test for
// nonzero.
int CUnit::CanEnterTile(int tileX, int tileY, int layer)
{
    // The range test has to come first, because the tile index and the layer are used to read the
    // plane right after it.
    if (!IsPlaneTile(tileX, tileY) || layer < 0 || layer >= kWorldLayers)
        return 0;
    const uint32_t word = Planes().tileWord[TileIndex(tileX, tileY)];
    if (TileWord::Occupant(word, layer) != TileWord::kOccupantFree) {
        // A taken tile layer is still open to the unit that holds it.
        bool own = false;
        // While a step is committed, the tile ahead counts as the unit's own too. At tile (10, 7)
        // with a first route step of (1, 0), that is (11, 7) on the same layer.
        if (HasFlags(UnitFlag::StepCommitted) && layer == GetLayer()) {
            const STileDirection& step = TileDirection(RouteSteps::Direction(m_motion.routeSteps, 0));
            own = tileX == GetTileX() + step.dx && tileY == GetTileY() + step.dy;
        }
        // The tile a unit stands on is excepted for ground units only.
        if (!IsAirUnit() && tileX == GetTileX() && tileY == GetTileY() && layer == GetLayer())
            own = true;
        if (!own)
            return 0;
    }
    const int kind = TerrainKindOfLayer(word, layer);
    const int movementClass = GetMovementClass();
    // Classes 0 and 3 to 5 accept kinds 0 to 7, so kind 5 gives 32. Class 2 accepts kinds 8 to 10,
    // so kind 9 gives 512. The remaining classes accept any kind up to 10 and get 1 without the
    // kind.
    if (movementClass == 0 || (movementClass >= 3 && movementClass <= 5))
        return kind <= 7 ? 1 << kind : 0;
    if (movementClass == 2)
        return kind >= 8 && kind <= 10 ? 1 << kind : 0;
    return kind <= 10 ? 1 : 0;
}

// Sends the same event number as OnCandidateFound but drops the script's answer. The object
// travels as a handle, made from the CRefPersistent base through which the built-ins resolve it; 0
// stands for no object.
void CUnit::NotifyWeaponEvent3(CGameObject* weapon, CGameObject* object)
{
    CGuestHandles* handles = UnitScriptHandles();
    SendScriptEvent2(3, uint32_t(IndexOfWeapon(weapon)),
                     handles && object ? handles->HandleOf(static_cast<CRefPersistent*>(object)) : 0);
}

// The script's return value goes back to the caller, so here the script's answer can count.
int CUnit::OnCandidateFound(CGameObject* weapon, CGameObject* candidate)
{
    CGuestHandles* handles = UnitScriptHandles();
    return SendScriptEvent2(3, uint32_t(IndexOfWeapon(weapon)),
                            handles && candidate ? handles->HandleOf(static_cast<CRefPersistent*>(candidate)) : 0);
}

void CUnit::NotifyWeaponEvent4(CGameObject* weapon, CGameObject* object)
{
    CGuestHandles* handles = UnitScriptHandles();
    SendScriptEvent2(4, uint32_t(IndexOfWeapon(weapon)),
                     handles && object ? handles->HandleOf(static_cast<CRefPersistent*>(object)) : 0);
}

void CUnit::NotifyEvent9(CGameObject* object)
{
    CGuestHandles* handles = UnitScriptHandles();
    SendScriptEvent1(9, handles && object ? handles->HandleOf(static_cast<CRefPersistent*>(object)) : 0);
}
