/*
 * Answers the questions that object lines ask about the world by passing them to the world,
 * player, piece and building services. It keeps no state of its own: the current world and the
 * services are looked up on every call. Rectangles are converted from the world's exclusive right
 * and bottom edges to the inclusive ones that lines use. The placing calls ignore a null object,
 * while the building calls hand their arguments on unchecked. The piece service must be in place
 * before a non-null object is placed or written.
 */
#include "world/services/object_line_world_service.h"

#include "objects/system/object_services.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"
#include "world/game/world_slots.h"
#include "world/services/line_buildings.h"
#include "world/services/player_objects.h"
#include "world/tiles/tile_queries.h"
#include "world/tiles/tile_planes.h"
#include "world/tiles/footprint.h"
#include "objects/map_object.h"

SLineTileRect CWorldObjectLineService::GetWorldRect()
{
    const CWorld* world = CurrentWorld();
    if (world == nullptr || !IsValidWorldRect(world->rect))
        return {};
    // A world from 10 to 20 is reported as 10 to 19. Without a valid current world the caller gets
    // a default rectangle instead.
    return {world->rect.left, world->rect.top, world->rect.right - 1, world->rect.bottom - 1};
}

int CWorldObjectLineService::GetViewportLayer()
{
    IInterfaceServices* face = GameServices().interface;
    // The layer is -1 while no interface exists.
    return face != nullptr ? face->CurrentViewLayer() : -1;
}

CWorldPlayer* CWorldObjectLineService::GetControlledWorldPlayer()
{
    IGameInterface* face = GameRecord().interface;
    return face != nullptr ? face->ControlledWorldPlayer() : nullptr;
}

int CWorldObjectLineService::GetTableRace(int32_t templateRef)
{
    int32_t category = 0, race = 0;
    // A template without a table gives race 0, so the result alone does not tell a failed lookup
    // from a race numbered 0.
    return ObjectServices::GetTableOf(templateRef, &category, &race) ? race : 0;
}

// Finds the player's counterpart in the current world, first creating the player itself if asked
// to. A number out of range, an absent player that may not be created, or a current world that is
// in no slot gives null.
CWorldPlayer* CWorldObjectLineService::GetWorldPlayer(int number, bool create)
{
    if (number < 0 || number >= kPlayerSlots)
        return nullptr;
    CPlayer* player = GetPlayerSlot(number);
    // A player created here stays even when the slot search below finds no world and the call
    // returns null.
    if (player == nullptr && create)
        player = CreatePlayerObject(number, number, 0, 16, 0, 0, nullptr);
    if (player == nullptr)
        return nullptr;
    // The slot's own null test matters: without a current world, an empty slot would otherwise
    // compare equal to it.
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
    // With a null object the service is not called, so the text is left untouched and the result
    // is false.
    return object != nullptr && WorldServices().objects->WritePieceLine(*object, originX, originY, out);
}

void CWorldObjectLineService::PlaceBridge(CGameObject* object, int tileX, int tileY, int heading, int height, int state)
{
    if (object != nullptr)
        WorldServices().objects->PlaceBridgePiece(*object, tileX, tileY, heading, height, state);
}

SLineTileRect CWorldObjectLineService::GetFootprint(CGameObject* object, int tileX, int tileY, int heading)
{
    // Anything that is not a map object counts as the single tile it stands on, with both corners
    // equal. The test also makes the cast below valid.
    if (object == nullptr || !IsKind(object->GetClassId(), ClassId::MapObject))
        return {tileX, tileY, tileX, tileY};
    auto* piece = static_cast<CMapObject*>(object);
    // A single-tile piece uses one fixed word whatever its heading; for others the word depends on
    // the heading.
    const uint32_t word = piece->GetSingleTile() ? 0x8000u : piece->GetTypeFootprintWord(heading);
    const STileRect rect = FootprintRectAt(word, tileX, tileY);
    // A footprint with left 12 and right 15 is returned as 12 to 14.
    return {rect.left, rect.top, rect.right - 1, rect.bottom - 1};
}

void CWorldObjectLineService::PlaceRailroad(CGameObject* object, int tileX, int tileY, int layer, int height,
                                            int heading, int pitch, int roll)
{
    if (object != nullptr)
        WorldServices().objects->PlaceTrackPiece(*object, tileX, tileY, layer, height, heading, pitch, roll);
}

void CWorldObjectLineService::SetTrainRoute(CGameObject* train, int mode, int parameter, int targetX, int targetY)
{
    if (train != nullptr)
        WorldServices().objects->SetTrainStartOrder(*train, mode, parameter, targetX, targetY);
}

CGameObject* CWorldObjectLineService::FindBuildingAt(int tileX, int tileY, int layer)
{
    // The tile and layer are checked before the occupant is looked up, so a position off the map
    // simply finds no building.
    if (!IsPlaneTile(tileX, tileY) || layer < 0 || layer >= kWorldLayers)
        return nullptr;
    CMapObject* occupant = nullptr;
    // The occupant comes back with a reference that this method has to give up, whether or not it
    // is a building.
    GetTileOccupant(tileX, tileY, layer, &occupant, nullptr);
    if (occupant == nullptr)
        return nullptr;
    // The cell lists keep the building; the caller uses it only while the line is read.
    const bool building = IsKind(occupant->GetClassId(), ClassId::Building);
    // The class is read before this release, while the reference still holds the object. The
    // caller receives a borrowed pointer and must not release it.
    occupant->Release();
    return building ? occupant : nullptr;
}

bool CWorldObjectLineService::CanAttach(CGameObject* building, CGameObject* other)
{
    // The default service answers false, so no extension attaches until the buildings have bound
    // theirs.
    return LineBuildings::Get().CanAttach(building, other);
}

void CWorldObjectLineService::SetLinkedBuilding(CGameObject* building, CGameObject* linked)
{
    LineBuildings::Get().SetLinkedBuilding(building, linked);
}

CGameObject* CWorldObjectLineService::GetLinkedTarget(CGameObject* building)
{
    // Null means that there is no base, which is also the default service's answer.
    return LineBuildings::Get().GetLinkedTarget(building);
}

void CWorldObjectLineService::JoinNeighbours(CGameObject* building) { LineBuildings::Get().JoinNeighbours(building); }

void CWorldObjectLineService::SetChargePercent(CGameObject* building, int percent)
{
    LineBuildings::Get().SetChargePercent(building, percent);
}

bool CWorldObjectLineService::GetAttachmentTile(CGameObject* building, int tileX, int tileY, int heading, int* outX,
                                                int* outY)
{
    // The outputs are to be read only after a true result: the default service returns false
    // without writing them.
    return LineBuildings::Get().GetAttachmentTile(building, tileX, tileY, heading, outX, outY);
}

void CWorldObjectLineService::LinkPartners(CGameObject* a, CGameObject* b) { LineBuildings::Get().LinkPartners(a, b); }

void CWorldObjectLineService::CreatePartner(CGameObject* building) { LineBuildings::Get().CreatePartner(building); }
