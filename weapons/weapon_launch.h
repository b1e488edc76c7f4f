#pragma once
// One projectile of a salvo as the weapon hands it over: made from the ammunition type, seen by
// the given players, launched with the damage figures on the shooter's account, placed at the
// muzzle and started toward an object (and its part) or a point.

#include <cstdint>

#include "objects/map_position.h"

class CGameObject;

struct SWeaponLaunch {
    int32_t ammoType = -1;
    CGameObject* shooter = nullptr;
    int mountIndex = 0;
    int followUp = 0;
    int damage = 0;
    int electricDamage = 0;
    int range = 0; // tiles, without the ammunition's own range
    uint16_t visibleTo = 0;
    SMapPosition muzzle{};
    SDirection angles{};
    CGameObject* target = nullptr; // null: toward the point
    uint8_t targetPart = 255;
    SMapPosition targetPoint{};
};

// Launches the projectile; false when none could be made.
bool LaunchProjectile(const SWeaponLaunch& launch);
// The flight kind (`Type`) of a projectile object; 0 for anything else.
int ProjectileFlightKind(CGameObject* projectile);
