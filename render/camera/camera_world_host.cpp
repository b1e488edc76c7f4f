/*
 * Answers the camera's questions about worlds and visibility from the game session, looking the
 * state up again on each call so that a changed slot or player takes effect at once.
 */
#include "render/camera/camera_world_host.h"

#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/game/game_session.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

bool CWorldCameraHost::GetWorld(int index, SCameraWorld* out)
{
    CWorld* world = index >= 0 && index < kWorldSlots ? m_session.WorldSlots().slots[index] : nullptr;
    if (world == nullptr)
        return false;
    out->rect = world->rect;
    out->border = world->margin;
    out->area = areas[index];
    // The planes belong to the session, so each index yields the same two pointers; only the
    // rectangle, border and area differ.
    out->groundHeights = m_session.Planes().groundHeight;
    out->waterLevels = m_session.Planes().waterHeight;
    return true;
}

void CWorldCameraHost::MakeWorldCurrent(int index)
{
    SWorldSlots& worlds = m_session.WorldSlots();
    // An empty slot leaves the current world unchanged.
    if (index >= 0 && index < kWorldSlots && worlds.slots[index] != nullptr)
        worlds.current = worlds.slots[index];
}

// The mask is 0 as soon as one link from interface to player is missing.
uint16_t CWorldCameraHost::LocalVisibilityMask()
{
    IGameInterface* ui = m_session.Record().interface;
    CWorldPlayer* worldPlayer = ui != nullptr ? ui->ControlledWorldPlayer() : nullptr;
    CPlayer* player = worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr;
    return player != nullptr ? player->playerBit : 0;
}
