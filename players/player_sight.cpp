// The player's part of sight that is not a sight pass: uncovering a whole world for it.

#include "players/player.h"

#include "objects/active/active_services.h"
#include "objects/sight/fog_planes.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

void CPlayer::ClearSightInRect(CWorld* world, int layer)
{
    uint16_t* grid = world != nullptr ? FogPlane(layer) : nullptr;
    if (grid == nullptr)
        return;
    const uint16_t sharers = uint16_t(sightShareMask | spiedByMask);
    const uint16_t keep = uint16_t(notSightShareMask & notSpiedByMask);
    CActiveWorld& players = ActiveServices::Get();
    const uint16_t local = players.GetLocalPlayerBit();
    const STileRect& r = world->rect;
    for (int cy = r.top / 4; cy <= (r.bottom - 1) / 4; ++cy) {
        for (int cx = r.left / 4; cx <= (r.right - 1) / 4; ++cx) {
            uint16_t& word = grid[CellIndex(cx, cy)];
            if ((word & sharers) == 0)
                continue;
            const uint16_t old = word;
            word = uint16_t(word & keep);
            if ((old & sharers & local) != 0)
                players.RefreshCellVisibility(cx, cy, layer);
        }
    }
}
