#include "weapons/weapon_launch.h"

#include "objects/game_object.h"

bool LaunchProjectile(const SWeaponLaunch& /*launch*/) { return false; }

int ProjectileFlightKind(CGameObject* /*projectile*/) { return 0; }
