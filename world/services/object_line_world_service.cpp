#include "world/services/object_line_world_service.h"

#include "world/game/game_record.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"
#include "world/game/world_slots.h"
#include "world/services/player_objects.h"

SLineTileRect CWorldObjectLineService::GetWorldRect()
{
    const CWorld* world = CurrentWorld();
    if (world == nullptr || !IsValidWorldRect(world->rect))
        return {};
    return {world->rect.left, world->rect.top, world->rect.right - 1, world->rect.bottom - 1};
}

CWorldPlayer* CWorldObjectLineService::GetWorldPlayer(int number, bool create)
{
    if (number < 0 || number >= kPlayerSlots)
        return nullptr;
    CPlayer* player = GetPlayerSlot(number);
    if (player == nullptr && create)
        player = CreatePlayerObject(number, number, 0, 16, 0, 0, nullptr);
    if (player == nullptr)
        return nullptr;
    for (int slot = 0; slot < kWorldSlots; ++slot)
        if (GetWorldSlot(slot) != nullptr && GetWorldSlot(slot) == CurrentWorld())
            return PlayerObjects::Get().GetWorldPlayer(player, slot);
    return nullptr;
}

void CWorldObjectLineService::PlaceWithState(CGameObject* object, int tileX, int tileY, int layer, int heading,
                                             int state)
{
    if (object != nullptr)
        WorldServices().objects->PlacePieceWithState(*object, tileX, tileY, layer, heading, state);
}

bool CWorldObjectLineService::WritePassiveLine(CGameObject* object, int originX, int originY, std::string* out)
{
    return object != nullptr && WorldServices().objects->WritePieceLine(*object, originX, originY, out);
}
