#pragma once
// The players' side of the hidden console commands (world/game/hidden_commands.h): the area
// operations of world players around the pointer and uncovering a world for a player. Mines are
// laid by the weapons' targets, which build on these (weapons/weapon_object_services.h); platoons
// do not exist yet, so a platoon's current member keeps the refusing default. The program installs
// one at start-up.

#include "world/game/hidden_commands.h"

class CPlayerHiddenCommandTargets : public IHiddenCommandTargets {
public:
    int KillArea(CWorld* world, uint16_t mask, int x, int y, int layer, int radius) override;
    int DamageArea(CWorld* world, uint16_t mask, int x, int y, int layer, int radius, int damage) override;
    int ShowArea(CWorld* world, uint16_t mask, int x, int y, int layer, int radius, int objectFlags) override;
    int HideArea(CWorld* world, uint16_t mask, int x, int y, int layer, int radius) override;
    int ClearSightInRect(CPlayer* player, CWorld* world, int layer) override;
};
