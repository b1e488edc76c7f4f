#pragma once
// The players' side of the hidden console commands (world/game/hidden_commands.h): the area
// operations of world players around the pointer and uncovering a world for a player. Mines and
// platoons do not exist yet, so placing a mine and a platoon's current member keep the refusing
// defaults. The program installs one at start-up.

#include "world/game/hidden_commands.h"

class CPlayerHiddenCommandTargets final : public IHiddenCommandTargets {
public:
    int KillArea(CWorld* world, uint16_t mask, int x, int y, int layer, int radius) override;
    int DamageArea(CWorld* world, uint16_t mask, int x, int y, int layer, int radius, int damage) override;
    int ShowArea(CWorld* world, uint16_t mask, int x, int y, int layer, int radius, int objectFlags) override;
    int HideArea(CWorld* world, uint16_t mask, int x, int y, int layer, int radius) override;
    int ClearSightInRect(CPlayer* player, CWorld* world, int layer) override;
};
