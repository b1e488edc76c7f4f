#pragma once
// The weapon answers of the unit operations for scripts (units/unit_services.h), from the
// weapons themselves: states, firing-solution tests, sectors, ranges and target orders; and the
// train operations, from the train cars. The units subsystem installs it when it is bound.

#include "units/unit_services.h"

class CUnitWeaponWorld : public CUnitScriptWorld {
public:
    int GetWeaponState(CGameObject* weapon) override;
    // 1 when the weapon can fire at the point (1/256 tile) or the object from where it is.
    int WeaponCanHitPoint(CGameObject* weapon, int x, int y, int layer) override;
    int WeaponCanHitObject(CGameObject* weapon, CGameObject* object) override;
    // The 32-step sector (relative to the mount) in which the tile or the object lies.
    int WeaponAimTile(CGameObject* weapon, int x, int y, int layer) override;
    int WeaponAimObject(CGameObject* weapon, CGameObject* object) override;
    void ClearWeaponTarget(CGameObject* weapon) override;
    // Attack orders: a tile with a salvo count, an object with a salvo count (-1 unlimited).
    void WeaponTargetPoint(CGameObject* weapon, int x, int y, int layer, int salvos, int weaponIndex) override;
    void WeaponTargetSeen(CGameObject* weapon, CGameObject* object, int salvos, int weaponIndex) override;
    int GetWeaponMinRange(CGameObject* weapon) override;
    // The scan range in tiles.
    int GetWeaponThirdRange(CGameObject* weapon) override;
    // A building's entry: its entry point (where a unit is taken in) first, its exit point (where
    // the approach starts) second; false when the entry point is the building's own position.
    bool GetBuildingEntry(CGameObject* building, SMapPosition* first, SMapPosition* second) override;
    // A minelayer carries fewer mines than its template's full stock.
    int StoreNeedsRefill(CGameObject* unit) override;
    // Trains: start, stop and the train state of a car.
    int StartTrain(CGameObject* train, int x, int y, int mode, int wait) override;
    int StopTrain(CGameObject* train) override;
    int GetTrainRunState(CGameObject* train) override;
};
