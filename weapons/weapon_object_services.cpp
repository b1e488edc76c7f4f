/*
 * Connects the world's object services to the weapon classes: spawn sequences are started and
 * ticked through the bound service, and a console command target lays mines.
 */
#include "weapons/weapon_object_services.h"

#include "objects/system/class_registry.h"
#include "weapons/ability_equipment.h"
#include "weapons/mine.h"
#include "weapons/spawn_sequence.h"
#include "world/world_services.h"

void CWeaponClassServices::StartSpawnSequence(int32_t templateRef, CWorld* world, const SMapPosition& position,
                                              const SDirection& angles, uint16_t seenMask)
{
    ::StartSpawnSequence(templateRef, world, position, angles, seenMask);
}

int CWeaponClassServices::TickSpawnSequence(CGameObject& sequence, CWorld& world)
{
    // This check is what makes the static_cast below valid; an object of another class reports 0.
    if (!IsKind(sequence.GetClassId(), ClassId::SpawnSequence))
        return 0;
    return static_cast<CSpawnSequence&>(sequence).Tick(world) ? 1 : 0;
}

void BindWeaponClassServices()
{
    // Taking these addresses instantiates the create functions and keeps them linked; volatile
    // stops the unread array from being dropped.
    static ClassCreateFunction volatile kLinked[] = {&CreateInstance<CMine>, &CreateInstance<CSpawnSequence>,
                                                     &CreateInstance<CAbilityEquipment>};
    (void)kLinked;
    // Goes first, so that the assignment below has the last word on the objects pointer.
    BindObjectClassServices();
    static CWeaponClassServices services;
    WorldServices().objects = &services;
}

int CWeaponHiddenCommandTargets::PlaceMine(int32_t templateRef, CWorldPlayer* owner, int x, int y, int layer)
{
    return CreateMine(templateRef, owner, x, y, layer) > 0 ? 1 : 0;
}
