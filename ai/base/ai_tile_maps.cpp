// The computer player's two tile maps (the surroundings of its buildings and planned sites, and
// the footprints of its planned sites), its resource tile lists, and the moves that take its own
// idle units off planned sites and resource tiles.

#include "ai/ai_command_log.h"
#include "ai/ai_player.h"
#include "ai/base/ai_tiles.h"

#include "buildings/building.h"
#include "objects/active/active.h"
#include "objects/commands/command.h"
#include "objects/commands/command_numbers.h"
#include "objects/game_object.h"
#include "players/production/building_order.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "world/tiles/tile_queries.h"
#include "world/world.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kLongFootprintKind = eBuildingAirport; // kind 15: the long footprint
constexpr uint32_t kMovableUnitClass = 0x300101;
constexpr uint32_t kUnitStateNoMove = 0x1000;

// Corners are inclusive. Tiles beyond the grid are dropped one by one, so a building near the edge
// still marks the part of its surroundings that exists.
void MarkRect(uint32_t* map, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (x >= 0 && x <= 255 && y >= 0 && y <= 255)
                SetTileBit(map, x, y);
}

int KindOf(CGameObject* object)
{
    CBuilding* b = CBuilding::From(object);
    // -1 equals no building kind, so an object that is not a building takes the footprint path.
    return b != nullptr ? b->GetTemplateKind() : -1;
}

// The tiles a planned building of that heading covers at (x, y), in the order they are reserved.
template <class F>
void ForEachPlannedTile(CGameObject* building, int x, int y, int heading, F f)
{
    if (KindOf(building) == kLongFootprintKind) {
        const auto rect = [&](int x0, int y0, int x1, int y1) {
            for (int ty = y0; ty <= y1; ++ty)
                for (int tx = x0; tx <= x1; ++tx)
                    f(tx, ty);
        };
        switch (heading) {
        // The block is three columns wide; the anchor and one tile past the far side are added
        // singly. At (50, 60) this gives x 51 to 53 with y 53 to 60, then (50, 60) and (52, 61),
        // 26 tiles in all. The other headings turn the same shape.
        case 0x00: rect(x + 1, y - 7, x + 3, y); f(x, y); f(x + 2, y + 1); break;
        case 0x40: rect(x, y + 1, x + 7, y + 3); f(x, y); f(x - 1, y + 2); break;
        case 0x80: rect(x - 3, y, x - 1, y + 7); f(x, y); f(x - 2, y - 1); break;
        case 0xC0: rect(x - 7, y - 3, x, y - 1); f(x, y); f(x + 1, y - 2); break;
        default: break;
        }
        return;
    }
    const uint64_t cells = aitiles::CoveredCells(building, heading);
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (aitiles::CellCovered(cells, dx, dy))
                f(x + dx, y + dy);
}

} // namespace

// Adds bits to buildingMap and never clears any, so marks of several buildings overlap freely and
// a removed building stays marked until the map is emptied.
void CAIPlayer::MarkBuildingSurroundings(CGameObject* building, int x, int y, int heading, int slot)
{
    if (building == nullptr)
        return;
    uint32_t* map = buildingMap.data();
    if (KindOf(building) == kLongFootprintKind) {
        switch (heading) {
        // The footprint of four by eight tiles plus one tile all round, the same rectangle
        // CheckSiteSurroundings requires to be clear for direction 0. The two must be changed
        // together.
        case 0x00: MarkRect(map, x - 1, y - 8, x + 4, y + 1); break;
        case 0x40: MarkRect(map, x - 1, y - 1, x + 8, y + 4); break;
        case 0x80: MarkRect(map, x - 4, y - 1, x + 1, y + 8); break;
        case 0xC0: MarkRect(map, x - 8, y - 4, x + 1, y + 1); break;
        default: break;
        }
        return;
    }
    const uint64_t covered = aitiles::CoveredCells(building, heading);
    if (__builtin_popcountll(covered) == 1) {
        // A single-tile building gets a ring of 3 by 3 in the listed slots and an area of 4 by 4
        // otherwise, widened to the right and upward. At (10, 10) with w = 2 that is x 9 to 12 and
        // y 8 to 11.
        const int w = slot == 0 || slot == 5 || (slot >= 8 && slot <= 12) ? 1 : 2;
        MarkRect(map, x - 1, y - w, x + w, y + 1);
        return;
    }
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (aitiles::CellCovered(covered, dx, dy))
                MarkRect(map, x + dx - 1, y + dy - 1, x + dx + 2, y + dy + 1);
}

// Marks only the tiles the site will cover, without a ring, in reservedTiles. The searches for
// free tiles read that map, so units are not sent onto a planned site.
void CAIPlayer::MarkPlannedFootprint(CGameObject* building, int x, int y, int heading)
{
    if (building == nullptr)
        return;
    ForEachPlannedTile(building, x, y, heading, [this](int tx, int ty) {
        if (tx >= 0 && tx <= 255 && ty >= 0 && ty <= 255)
            SetTileBit(reservedTiles.data(), tx, ty);
    });
}

void CAIPlayer::RebuildReservedTiles()
{
    // The map is built once until the flag is reset. A site planned after that is missing from the
    // map unless it is marked through MarkPlannedFootprint.
    if (reservedTilesPreparedThisTick != 0)
        return;
    // Emptied first, so that sites no longer planned give up their tiles.
    reservedTiles.fill(0);
    for (int32_t i = 0; i < plannedBuildings.Count(); ++i) {
        const SAISite site = plannedBuildings[i];
        MarkPlannedFootprint(GetTemplateSample(site.type), site.tile.x, site.tile.y, (site.direction & 3) * 64);
    }
    reservedTilesPreparedThisTick = 1;
}

void CAIPlayer::MarkAllBuildingSurroundings()
{
    if (worldPlayer != nullptr) {
        CObjectRefArray** list = worldPlayer->GetBuildingList();
        // NextLiveObject advances the index, so the walk starts one before the first entry.
        for (int32_t i = -1; NextLiveObject(list, &i);) {
            CBuilding* b = CBuilding::From((**list)[i]);
            // The building's slot is in the upper 16 bits of reservedWord; it decides the ring
            // width of a single-tile building.
            if (b != nullptr)
                MarkBuildingSurroundings(b, b->GetTileX(), b->GetTileY(), b->GetHeading() & 0xFF,
                                         int(b->Data().reservedWord >> 16));
        }
    }
    for (int32_t i = 0; i < plannedBuildings.Count(); ++i) {
        const SAISite site = plannedBuildings[i];
        // A planned site has no building object to read the slot from, so it is looked up by type.
        MarkBuildingSurroundings(GetTemplateSample(site.type), site.tile.x, site.tile.y, (site.direction & 3) * 64,
                                 FindBuildingSlot(site.type));
    }
}

int CAIPlayer::CollectResourceTiles()
{
    // Emptied before the world is checked, so a missing world leaves an empty list and not old
    // tiles.
    resourceTiles.Clear();
    CWorld* world = World();
    if (world != nullptr)
        for (int x = std::max(world->rect.left, 0); x <= std::min(world->rect.right - 2, 255); ++x)
            for (int y = std::max(world->rect.top, 0); y <= std::min(world->rect.bottom - 2, 255); ++y)
                if (aitiles::Resource(x, y) != 0)
                    resourceTiles.Append(SAIIntEntry{x + 256 * y});
    return resourceTiles.Count() > 0 ? 1 : 0;
}

// Filters resourceTiles, so CollectResourceTiles must have run before. The order of the list is
// kept, and FindResourceSite takes its first fitting tile from it.
int CAIPlayer::CollectNearResourceTiles()
{
    nearResourceTiles.Clear();
    CWorld* world = World();
    int cx = basePoint.x, cy = basePoint.y;
    const int p = PlayerNumber();
    // The start position replaces the base point as the centre only if this player's slot is
    // flagged as having one; p is checked first because it indexes the slots.
    if (world != nullptr && p >= 0 && p < 16 && (world->levelInfo.slots[p].slotFlags & 1) != 0) {
        cx = (world->levelInfo.slots[p].startX + world->rect.left) & 0xFF;
        cy = (world->levelInfo.slots[p].startY + world->rect.top) & 0xFF;
    }
    // 512 exceeds every distance on a grid of 256 tiles, so it works as no limit.
    const int radius = attackScale < 50 ? 25 : (worldPlayer != nullptr ? worldPlayer->startAreaRadius : 512);
    for (const SAIIntEntry& e : resourceTiles) {
        // Packed tiles hold x in the low byte (0..255) and y above it.
        const int x = e.value & 0xFF, y = e.value >> 8;
        // Both axes are tested separately, so the area is a square of half-side radius.
        if (std::abs(x - cx) <= radius && std::abs(y - cy) <= radius)
            nearResourceTiles.Append(e);
    }
    return nearResourceTiles.Count();
}

void CAIPlayer::MoveIdleUnitOffTile(int x, int y)
{
    if (!aitiles::OnGrid(x, y))
        return;
    CMapObject* found = nullptr;
    FindTileObjectInLayer(x, y, 0, &found);
    // The lookup hands over a reference; adopting it releases the object on every return below.
    TRefPtr<CGameObject> unit = TRefPtr<CGameObject>::Adopt(found);
    // All bits of the class mask must be present, which is what permits the static_cast further
    // down. Other players' units are left alone.
    if (!unit || (unit->GetClassId() & kMovableUnitClass) != kMovableUnitClass || unit->GetOwner() != worldPlayer ||
        (unit->GetFlags() & kUnitStateNoMove) != 0)
        return;
    int fx = x, fy = y;
    // The search refuses reserved and resource tiles, so a unit is not pushed from one such tile
    // onto another; this needs reservedTiles to be up to date.
    if (FindFreeTileNear(&fx, &fy, 15) == 0)
        return;
    CCommand* move = new CCommand(CommandNumber::Move);
    // The bytes suffice because the search returns only tiles on the grid, 0 to 255.
    move->m_bytes[0] = uint8_t(fx);
    move->m_bytes[1] = uint8_t(fy);
    move->m_bytes[2] = 0;
    LogAICommandTo(*move, unit.Get());
    static_cast<CActive*>(unit.Get())->ExecuteCommand(move);
    // Gives up the reference held since the command was created.
    move->Release();
}

void CAIPlayer::ClearSiteOfUnits(CGameObject* building, int x, int y, int heading)
{
    if (building == nullptr)
        return;
    // Walks the same tiles MarkPlannedFootprint reserves, so the whole reserved area is cleared.
    ForEachPlannedTile(building, x, y, heading, [this](int tx, int ty) { MoveIdleUnitOffTile(tx, ty); });
}

void CAIPlayer::ClearPlannedSites()
{
    // The owner's building orders of this world: the tile, direction and type of each.
    if (CPlayer* owner = Owner())
        for (size_t i = 0; i < owner->buildingOrders.size(); ++i) {
            const SBuildingOrder& order = owner->buildingOrders[i];
            // The owner's list can hold orders for other worlds, where the same coordinates mean
            // different tiles.
            if (order.worldPlayer != worldPlayer || order.command == nullptr)
                continue;
            const CCommand* c = order.command;
            ClearSiteOfUnits(GetTemplateSample(c->m_templateA), c->m_bytes[0], c->m_bytes[1], (c->m_bytes[3] & 3) * 64);
        }
    // Resource tiles are kept free as well, since an occupied one is rejected by FindResourceSite.
    if (resourceTilesPresent != 0)
        for (int32_t i = 0; i < nearResourceTiles.Count(); ++i) {
            const int32_t packed = nearResourceTiles[i].value;
            MoveIdleUnitOffTile(packed & 0xFF, packed >> 8);
        }
}
