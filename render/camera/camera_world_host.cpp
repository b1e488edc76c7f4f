#include "render/camera/camera_world_host.h"

#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

bool CWorldCameraHost::GetWorld(int index, SCameraWorld* out)
{
    CWorld* world = index >= 0 && index < kWorldSlots ? GetWorldSlot(index) : nullptr;
    if (world == nullptr)
        return false;
    out->rect = world->rect;
    out->border = world->margin;
    out->area = areas[index];
    out->groundHeights = Planes().groundHeight;
    out->waterLevels = Planes().waterHeight;
    return true;
}

void CWorldCameraHost::MakeWorldCurrent(int index)
{
    if (CWorld* world = GetWorldSlot(index))
        SetCurrentWorld(world);
}

uint16_t CWorldCameraHost::LocalVisibilityMask()
{
    IGameInterface* ui = GameRecord().interface;
    CWorldPlayer* worldPlayer = ui != nullptr ? ui->ControlledWorldPlayer() : nullptr;
    CPlayer* player = worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr;
    return player != nullptr ? player->playerBit : 0;
}
