/*
 * Gives the sight passes and object searches read access to the shared planes and cell lists.
 * Coordinates are checked or wrapped before a plane is indexed, so the getters differ in what they
 * return off the map. VisitCell walks a cell's list and calls back for each live entry.
 */
#include "world/services/sight_world_service.h"

#include "objects/system/object_services.h"
#include "world/tiles/cell_lists.h"
#include "world/world.h"

namespace {

bool IsGridCell(int cx, int cy) { return cx >= 0 && cy >= 0 && cx < kCellGridSize && cy < kCellGridSize; }

} // namespace

bool CWorldSightService::GetWorldCells(CWorldPlayer* owner, SCellRect* out)
{
    const CWorld* world = ObjectServices::World().GetPlayerWorld(owner);
    // A player without a world, or a world with an invalid rectangle, gives false and leaves *out
    // unwritten.
    if (world == nullptr || !IsValidWorldRect(world->rect))
        return false;
    // Integer division drops the remainder, so an edge that lies inside a cell gives that cell's
    // index.
    out->left = world->rect.left / kTilesPerCell;
    out->top = world->rect.top / kTilesPerCell;
    out->right = world->rect.right / kTilesPerCell;
    out->bottom = world->rect.bottom / kTilesPerCell;
    return true;
}

const uint16_t* CWorldSightService::GetCellPlayerMasks() { return Planes().playerMask; }

// Coordinates wrap at 256 instead of being refused: x = -1 reads column 255 and x = 256 reads
// column 0.
int CWorldSightService::GetGroundHeight(int x, int y) { return Planes().groundHeight[TileIndex(x & 255, y & 255)]; }

uint32_t CWorldSightService::GetTileWord(int x, int y)
{
    return IsPlaneTile(x, y) ? Planes().tileWord[TileIndex(x, y)] : 0;
}

uint8_t CWorldSightService::GetResources(int x, int y)
{
    return IsPlaneTile(x, y) ? Planes().resources[TileIndex(x, y)] : 0;
}

bool CWorldSightService::IsCellWeathered(int cellX, int cellY)
{
    return IsGridCell(cellX, cellY) && Planes().weather[CellIndex(cellX, cellY)] >= kWeatherAffected;
}

void CWorldSightService::VisitCell(int cellX, int cellY, void (*visit)(void*, CGameObject&), void* context)
{
    // The visits never change the list (the interface's contract), so the list is looked up once.
    CObjectRefArray* list = CellList(cellX, cellY);
    if (list == nullptr)
        return;
    // The loop has no bound of its own; the first null from LiveAt ends it.
    for (int32_t i = 0;; ++i) {
        CGameObject* entry = list->LiveAt(i);
        if (entry == nullptr)
            return;
        visit(context, *entry);
    }
}
