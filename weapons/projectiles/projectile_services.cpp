#include "weapons/projectiles/projectile_services.h"

#include "objects/system/class_registry.h"
#include "weapons/projectiles/projectile.h"

void BindProjectileServices()
{
    // Projectiles are made through the class registry; naming the class here keeps its
    // registration in the program.
    static ClassCreateFunction volatile kLinked[] = {&CreateInstance<CProjectile>};
    (void)kLinked;
}
