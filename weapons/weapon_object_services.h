#pragma once
// What the program binds of the weapons' object classes at start-up: the object-class services of
// the world (objects_special/object_class_services.h) with the spawn sequences added, which the
// world ticks and which destruction effects, impacts and fragments start; and the mine laying of
// the hidden console commands. Binding also keeps the classes of this library (mines, spawn
// sequences, ability equipment) in the program, so that the class registry can make them from
// saved games and level lines.

#include "objects_special/object_class_services.h"
#include "players/world/hidden_command_targets.h"

class CWeaponClassServices : public CObjectClassServices {
public:
    void StartSpawnSequence(int32_t templateRef, CWorld* world, const SMapPosition& position, const SDirection& angles,
                            uint16_t seenMask) override;
    int TickSpawnSequence(CGameObject& sequence, CWorld& world) override;
};

// Binds the object-class services of the lower layers and then these (a static object) as
// WorldServices().objects.
void BindWeaponClassServices();

// The players' hidden-command targets with mines: "Test.MineField" lays them.
class CWeaponHiddenCommandTargets : public CPlayerHiddenCommandTargets {
public:
    int PlaceMine(int32_t templateRef, CWorldPlayer* owner, int x, int y, int layer) override;
};
