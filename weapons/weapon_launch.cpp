/*
 * Turns a launch order into a projectile in the world, and reads the flight kind back from an
 * object.
 */
#include "weapons/weapon_launch.h"

#include "objects/map_object.h"
#include "objects/system/object_services.h"
#include "weapons/projectiles/projectile.h"

bool LaunchProjectile(const SWeaponLaunch& launch)
{
    CGameObject* made = ObjectServices::World().CreateObjectFromTemplate(launch.ammoType, nullptr, 0);
    auto* projectile = dynamic_cast<CProjectile*>(made);
    // Null covers two cases: nothing was created, or the template made another class, whose
    // creation reference is then given back.
    if (projectile == nullptr) {
        if (made != nullptr)
            made->Release();
        return false;
    }
    projectile->SetSeenMask(launch.visibleTo);
    projectile->Launch(launch.damage, launch.electricDamage, launch.range, launch.shooter, launch.mountIndex,
                       launch.followUp);
    projectile->PlaceAt(launch.muzzle, launch.angles);
    projectile->SetPosition(launch.muzzle, launch.angles, 1);
    // A target object takes precedence; targetPoint is read only without one, and targetPart then
    // goes unused.
    if (launch.target != nullptr)
        projectile->SetTarget(launch.target, launch.targetPart);
    else
        projectile->Start(launch.targetPoint);
    // The world's cells hold it from here.
    projectile->Release();
    return true;
}

int ProjectileFlightKind(CGameObject* projectile)
{
    auto* shot = dynamic_cast<CProjectile*>(projectile);
    return shot != nullptr ? shot->GetKind() : 0;
}
