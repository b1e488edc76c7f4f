/*
 * Answers questions and orders about weapons, minelayers, trains and building entries by casting
 * the plain game object to its concrete class and passing the call on. A null receiver or one of
 * another class gives 0, false or no action, so callers need no class test first. The class keeps
 * no state of its own. Unit operations and the train built-ins reach it through
 * UnitScriptWorld::Get().
 */
#include "units/builtins/unit_weapon_world.h"

#include "objects_special/train.h"
#include "units/minelayer/minelayer.h"
#include "weapons/weapon.h"

namespace {

CWeapon* AsWeapon(CGameObject* object) { return dynamic_cast<CWeapon*>(object); }
CTrain* AsTrain(CGameObject* object) { return dynamic_cast<CTrain*>(object); }

} // namespace

int CUnitWeaponWorld::GetWeaponState(CGameObject* weapon)
{
    CWeapon* w = AsWeapon(weapon);
    return w != nullptr ? w->GetFireState() : 0;
}

// The shift turns 1/256 tile into whole tiles, 0x0A80 into 10. WeaponAimTile, in contrast, is
// given whole tiles.
int CUnitWeaponWorld::WeaponCanHitPoint(CGameObject* weapon, int x, int y, int layer)
{
    CWeapon* w = AsWeapon(weapon);
    return w != nullptr && w->TestTile(x >> 8, y >> 8, layer) == Solution::CanFire ? 1 : 0;
}

int CUnitWeaponWorld::WeaponCanHitObject(CGameObject* weapon, CGameObject* object)
{
    CWeapon* w = AsWeapon(weapon);
    return w != nullptr && object != nullptr && w->TestObject(object) == Solution::CanFire ? 1 : 0;
}

int CUnitWeaponWorld::WeaponAimTile(CGameObject* weapon, int x, int y, int layer)
{
    CWeapon* w = AsWeapon(weapon);
    if (w == nullptr)
        return 0;
    // Scales back to map units: tile 12 becomes 3072, the tile's corner, and each layer is 8192
    // high.
    return w->GetPointSector({uint16_t(x * 256), uint16_t(y * 256), uint16_t(layer << 13)});
}

int CUnitWeaponWorld::WeaponAimObject(CGameObject* weapon, CGameObject* object)
{
    CWeapon* w = AsWeapon(weapon);
    return w != nullptr && object != nullptr ? w->GetObjectSector(object) : 0;
}

void CUnitWeaponWorld::ClearWeaponTarget(CGameObject* weapon)
{
    if (CWeapon* w = AsWeapon(weapon))
        w->ClearTarget();
}

void CUnitWeaponWorld::WeaponTargetPoint(CGameObject* weapon, int x, int y, int layer, int salvos, int /*weaponIndex*/)
{
    if (CWeapon* w = AsWeapon(weapon))
        w->AttackPoint(x, y, layer, salvos, -1);
}

void CUnitWeaponWorld::WeaponTargetSeen(CGameObject* weapon, CGameObject* object, int salvos, int /*weaponIndex*/)
{
    if (CWeapon* w = AsWeapon(weapon))
        w->AttackObject(object, salvos, -1);
}

int CUnitWeaponWorld::GetWeaponMinRange(CGameObject* weapon)
{
    CWeapon* w = AsWeapon(weapon);
    return w != nullptr ? w->GetMinRange() : 0;
}

int CUnitWeaponWorld::GetWeaponThirdRange(CGameObject* weapon)
{
    CWeapon* w = AsWeapon(weapon);
    return w != nullptr ? w->GetScanRange() : 0;
}

// Any difference from the capacity counts as a need; a unit that is no minelayer gives 0.
int CUnitWeaponWorld::StoreNeedsRefill(CGameObject* unit)
{
    auto* layer = dynamic_cast<CMineLayer*>(unit);
    return layer != nullptr && layer->GetMinesLeft() != layer->GetCapacity() ? 1 : 0;
}

int CUnitWeaponWorld::StartTrain(CGameObject* train, int x, int y, int mode, int wait)
{
    CTrain* car = AsTrain(train);
    return car != nullptr ? car->Start(x, y, mode, wait) : 0;
}

int CUnitWeaponWorld::StopTrain(CGameObject* train)
{
    CTrain* car = AsTrain(train);
    return car != nullptr ? car->Stop() : 0;
}

// The train built-ins read 1, 2, 3 and 5 as moving and 4 as gone, so the 0 for an object that is
// no train means neither.
int CUnitWeaponWorld::GetTrainRunState(CGameObject* train)
{
    CTrain* car = AsTrain(train);
    return car != nullptr ? car->GetState() : 0;
}

bool CUnitWeaponWorld::GetBuildingEntry(CGameObject* building, SMapPosition* first, SMapPosition* second)
{
    auto* object = dynamic_cast<CMapObject*>(building);
    if (object == nullptr)
        return false;
    int heading = 0;
    // Both points are written even when the result is false. The headings are dropped, as
    // MoveToObject works out its own from the two points.
    object->GetEntryPoint(first, &heading);
    object->GetExitPoint(second, &heading);
    const SMapPosition& at = object->GetPosition();
    return first->x != at.x || first->y != at.y;
}
