/*
 * Forwards area commands to the static operations of CWorldPlayer, and the sight command to the
 * given player, once the pointers they need are known to be non-null. No state is kept between
 * calls, and mask, coordinates and radius pass through unchecked.
 */
#include "players/world/hidden_command_targets.h"

#include "players/player.h"
#include "players/world/world_player.h"

int CPlayerHiddenCommandTargets::KillArea(CWorld* world, uint16_t mask, int x, int y, int layer, int radius)
{
    // The result tells only whether the call was forwarded: 0 for a null world, otherwise 1, even
    // if the area held nothing to kill.
    if (world == nullptr)
        return 0;
    CWorldPlayer::KillArea(world, mask, x, y, layer, radius);
    return 1;
}

// The commands' damage is a share of each object's hit points.
int CPlayerHiddenCommandTargets::DamageArea(CWorld* world, uint16_t mask, int x, int y, int layer, int radius,
                                            int damage)
{
    if (world == nullptr)
        return 0;
    CWorldPlayer::DamageArea(world, mask, x, y, layer, radius, damage);
    return 1;
}

int CPlayerHiddenCommandTargets::ShowArea(CWorld* world, uint16_t mask, int x, int y, int layer, int radius,
                                          int objectFlags)
{
    if (world == nullptr)
        return 0;
    CWorldPlayer::ShowArea(world, mask, x, y, layer, radius, objectFlags);
    return 1;
}

int CPlayerHiddenCommandTargets::HideArea(CWorld* world, uint16_t mask, int x, int y, int layer, int radius)
{
    if (world == nullptr)
        return 0;
    CWorldPlayer::HideArea(world, mask, x, y, layer, radius);
    return 1;
}

// Unlike the area operations this one runs on a CPlayer instance, so the player must be non-null
// too.
int CPlayerHiddenCommandTargets::ClearSightInRect(CPlayer* player, CWorld* world, int layer)
{
    if (player == nullptr || world == nullptr)
        return 0;
    player->ClearSightInRect(world, layer);
    return 1;
}
