/*
 * Applies one change of shared sight to every player in the spy's friends mask, then copies the
 * target's finished mask to its world players.
 */
#include "players/builtins/player_spying.h"

#include "players/player.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"

void SpyOnPlayer(CPlayer& spy, CPlayer& target, int32_t on, int32_t value)
{
    const uint16_t friends = spy.sightShareMask;
    if (on != 0)
        target.spiedByMask = uint16_t(target.spiedByMask | friends);
    else
        target.spiedByMask = uint16_t(target.spiedByMask & ~friends);
    // Rebuilt as the exact complement: a spied-by mask of 0x0006 gives 0xFFF9 here.
    target.notSpiedByMask = uint16_t(~target.spiedByMask);
    for (int index = 0; index < kPlayerSlots; ++index)
        if ((friends >> index) & 1)
            target.spyTicks[index] = on != 0 ? value : 0;
    for (int w = 0; w < kWorldSlots; ++w)
        if (CWorldPlayer* worldPlayer = target.GetWorldPlayer(w))
            worldPlayer->spiedByMask = target.spiedByMask;
    if (on != 0)
        MarkWorldDirty();
}
