// Build orders and site choice: every building the computer player decides to put up goes through
// here. The place is checked, a site is chosen when none is given, the building is turned toward
// the enemy, the order goes to a builder unit (command 28) or to the owning player (command 347),
// and the plan is recorded and its footprint reserved so that later steps do not order it twice.

#include "ai/ai_command_log.h"
#include "ai/base/ai_placement.h"
#include "ai/ai_player.h"
#include "ai/base/ai_tiles.h"

#include "buildings/building.h"
#include "objects/active/active.h"
#include "objects/commands/command.h"
#include "objects/commands/command_numbers.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "units/unit.h"
#include "world/path/path_finder.h"
#include "world/path/path_sectors.h"
#include "world/world.h"

#include <algorithm>

namespace {

// The building's own CanPlaceAt decides, and a sample that is no building or a tile off the grid
// gives 0. The grid test must stay ahead of the casts, since a negative coordinate would wrap to a
// large uint16_t. The direction wraps to 0..3, so 5 is tested as 1.
int CanPlace(CGameObject* sample, int x, int y, int direction)
{
    CBuilding* b = CBuilding::From(sample);
    if (b == nullptr || !aitiles::OnGrid(x, y))
        return 0;
    SMapPosition tile;
    tile.x = uint16_t(x);
    tile.y = uint16_t(y);
    tile.z = 0;
    return b->CanPlaceAt(tile, direction & 3, 0) != 0 ? 1 : 0;
}

// This flag picks the path in IssueBuildOrder: when set, the owning player gets the order and no
// builder is needed; when clear, a builder unit must be free. FindSiteByFlood turns down types
// without it.
bool IsPlayerPlaced(CGameObject* sample)
{
    CBuilding* b = CBuilding::From(sample);
    return b != nullptr && b->IsTemplateFlagged();
}

} // namespace

// Looks at this single tile only; whether the whole building fits is left to the CanPlaceAt test
// in PlaceBuilding.
int CAIPlayer::IsTileFreeForBuilding(int x, int y)
{
    using namespace aitiles;
    return OnGrid(x, y) && Clear(x, y) && TestTileBit(reservedTiles.data(), x, y) == 0 && LayerField(x, y) == 0 ? 1
                                                                                                                 : 0;
}

// The slot is worked out again from each plan's type, not read from the slot word stored in the
// plan.
int32_t CAIPlayer::CountPlannedOfSlot(int slot)
{
    int32_t n = 0;
    for (const SAISite& site : plannedBuildings)
        n += FindBuildingSlot(site.type) == slot ? 1 : 0;
    return n;
}

// Returns 2 when the slot's building already stands or is planned on exactly this tile, so a
// repeated request counts as done instead of failing the site test. 0 means the site or type is
// unusable; otherwise the result is that of IssueBuildOrder.
int CAIPlayer::PlaceBuilding(int slot, int x, int y, int direction)
{
    if (HasBuildingOfSlotAt(x, y, slot) != 0 || HasPlannedSiteOfSlotAt(x, y, slot) != 0)
        return 2;
    const int32_t type = GetBuildingSlotType(slot);
    CGameObject* sample = GetTemplateSample(type);
    if (sample == nullptr || CanPlace(sample, x, y, direction) == 0)
        return 0;
    return IssueBuildOrder(x, y, direction, type);
}

// Returns 2 when the order went out and was recorded, 1 when enough sites of the slot are already
// planned and nothing was ordered, 0 when it could not be given. It does not test the site itself,
// so callers must have done that.
int CAIPlayer::IssueBuildOrder(int x, int y, int direction, int32_t type)
{
    const int slot = FindBuildingSlot(type);
    // Outside rebuild mode a third open plan for the same slot is held back; with two planned the
    // call ends here. Slot 0 is exempt.
    if ((features2 & AIFeature2::RebuildMode) == 0 && slot != 0 && CountPlannedOfSlot(slot) >= 2)
        return 1;
    CGameObject* sample = GetTemplateSample(type);
    if (sample == nullptr || worldPlayer == nullptr || !aitiles::OnGrid(x, y))
        return 0;
    direction &= 3;
    CCommand* command = nullptr;
    if (IsPlayerPlaced(sample)) {
        CPlayer* owner = Owner();
        if (owner == nullptr)
            return 0;
        command = new CCommand(CommandNumber::BuildingOrder);
        command->m_bytes[0] = uint8_t(x);
        command->m_bytes[1] = uint8_t(y);
        command->m_bytes[2] = 0;
        command->m_bytes[3] = uint8_t(direction);
        command->m_templateA = type;
        command->m_parameter = type;
        LogAICommand(worldPlayer->playerIndex, *command, nullptr);
        owner->OnWorldPlayerCommand(*command, worldPlayer);
        // The plan has no builder on this path. The slot goes into the high 16 bits, the layout
        // buildings use for their slot word: slot 5 is stored as 0x50000.
        plannedBuildings.Append(SAISite{nullptr, SAIPoint{int16_t(x), int16_t(y), 0}, direction, slot << 16, type});
    } else {
        CGameObject* builder = nullptr;
        // The pointer is tested too, because GetAvailableBuilder can answer 1 without naming a
        // unit. Both this return and the one for a missing owner come before the command is
        // created, so neither leaves one unreleased.
        if (GetAvailableBuilder(nullptr, &builder) == 0 || builder == nullptr)
            return 0;
        command = new CCommand(CommandNumber::PlaceFromBuilder);
        command->m_bytes[0] = uint8_t(x);
        command->m_bytes[1] = uint8_t(y);
        command->m_bytes[2] = 0;
        command->m_bytes[3] = uint8_t(direction);
        command->m_templateA = type;
        command->m_parameter = type;
        builder->AddRef(); // the plan's reference
        // The builder is used again for the plan entry after ExecuteCommand, so it has to outlive
        // the command.
        TRefPtr<CGameObject> keep(builder);
        LogAICommandTo(*command, builder);
        static_cast<CActive*>(builder)->ExecuteCommand(command);
        plannedBuildings.Append(SAISite{builder, SAIPoint{int16_t(x), int16_t(y), 0}, direction, slot << 16, type});
    }
    // Quarter turns become 256ths of a turn here: direction 3 is passed as 192.
    MarkPlannedFootprint(sample, x, y, direction * 64);
    MarkBuildingSurroundings(sample, x, y, direction * 64, slot);
    command->Release();
    return 2;
}

int CAIPlayer::PlaceBuildingNear(int slot, int x, int y, int flag)
{
    const int32_t type = GetBuildingSlotType(slot);
    CGameObject* sample = GetTemplateSample(type);
    CWorld* world = World();
    if (sample == nullptr || world == nullptr)
        return 0;
    // One negative coordinate is enough to have both replaced by a default starting point.
    if (x < 0 || y < 0) {
        const int p = PlayerNumber();
        if ((features2 & 4) != 0) {
            // The level's start position is relative to the world rectangle, hence the added left
            // and top. A player number outside 0..15 or a slot without flag bit 0 falls back to
            // the middle of the rectangle.
            if (p >= 0 && p < 16 && (world->levelInfo.slots[p].slotFlags & 1) != 0) {
                x = world->levelInfo.slots[p].startX + world->rect.left;
                y = world->levelInfo.slots[p].startY + world->rect.top;
            } else {
                x = (world->rect.left + world->rect.right) / 2;
                y = (world->rect.top + world->rect.bottom) / 2;
            }
        } else {
            x = basePoint.x;
            y = basePoint.y;
        }
    }
    int sx = x, sy = y;
    int found = 0;
    // Slot 0 and the tower slots 8..13 use their own search, which takes the start tile in sx and
    // sy and returns the site there. The other slots go through the flood, which finds nothing for
    // types the player does not place itself.
    if (slot == 0 || (slot >= 8 && slot <= 13))
        found = FindFreePlaceNear(sample, &sx, &sy, flag);
    else
        found = FindSiteByFlood(sample, x, y, 0, &sx, &sy, flag);
    if (found == 0)
        return 0;
    return IssueBuildOrder(sx, sy, 0, type);
}

int CAIPlayer::PlaceBuildingIfFree(int slot, int x, int y)
{
    // Tested first so that the route query behind FaceTowardEnemy runs only for a usable tile.
    if (IsTileFreeForBuilding(x, y) == 0)
        return 0;
    return PlaceBuilding(slot, x, y, FaceTowardEnemy(x, y));
}

int CAIPlayer::FindSiteByFlood(CGameObject* sample, int x, int y, int direction, int* outX, int* outY, int flag)
{
    CWorld* world = World();
    if (world == nullptr || sample == nullptr)
        return 0;
    const SAISearchBounds b = WorldSearchBounds(*world);
    // The flood keeps only neighbours within the bounds, so the start is pulled inside them first:
    // with a left bound of 4, x = 0 becomes 4.
    x = std::clamp(x, b.left, b.right);
    y = std::clamp(y, b.top, b.bottom);
    // Only types the player places itself are accepted: without that the search cannot succeed,
    // and a blocked map would be walked twice for nothing.
    if (!IsPlayerPlaced(sample))
        return 0;
    // TestBuildingSite runs while the shared scratch holds this flood's queue, so it must not
    // start another search on that scratch.
    return FloodSearchSites(
        b, x, y, [&](int tx, int ty) { return TestBuildingSite(sample, tx, ty, direction, flag) != 0; }, outX, outY);
}

int CAIPlayer::FindSiteForSlot(int slot, int x, int y, int direction, int* outX, int* outY, int flag)
{
    CGameObject* sample = GetTemplateSample(GetBuildingSlotType(slot));
    return sample != nullptr ? FindSiteByFlood(sample, x, y, direction, outX, outY, flag) : 0;
}

// Returns 0 when there is no enemy, when the enemy is in another world, or when it has neither a
// suitable unit nor a building.
int CAIPlayer::FaceTowardEnemy(int x, int y)
{
    CWorldPlayer* enemy = (features & AIFeature::HasEnemy) != 0 ? GetEnemyWorldPlayer() : nullptr;
    if (enemy == nullptr || worldPlayer == nullptr || enemy->GetWorld() != worldPlayer->GetWorld())
        return 0;
    int nx = 0, ny = 0, heading = 0;
    CObjectRefArray** units = enemy->GetUnitList();
    // The first live unit of movement class 0 in list order is the target, not the nearest one;
    // buildings are tried only if no such unit exists.
    for (int32_t i = -1; NextLiveObject(units, &i);) {
        CGameObject* unit = (**units)[i];
        if (unit != nullptr && MovementWord::Class(unit->GetTemplateValue(UnitValue::Movement)) == 0)
            return DirectionAlongRoute(x, y, unit->GetTileX(), unit->GetTileY(), &nx, &ny, &heading);
    }
    CObjectRefArray** buildings = enemy->GetBuildingList();
    for (int32_t i = -1; NextLiveObject(buildings, &i);) {
        CGameObject* b = (**buildings)[i];
        if (b != nullptr)
            return DirectionAlongRoute(x, y, b->GetTileX(), b->GetTileY(), &nx, &ny, &heading);
    }
    return 0;
}

// Gives the building direction of the first leg of the route from (x1, y1) to (x2, y2), so a
// building faces the way the route leaves and not straight at a target behind an obstacle. For
// equal tiles it returns 0 and leaves the outs untouched.
int CAIPlayer::DirectionAlongRoute(int x1, int y1, int x2, int y2, int* outX, int* outY, int* outHeading)
{
    if (x1 == x2 && y1 == y2)
        return 0;
    int nx = x2, ny = y2;
    CPathRegionArray route;
    // Without a route of at least two regions the target tile itself stays the aim.
    if (QueryPath(x1, y1, 0, x2, y2, 0, 0, route) >= 2 && route.GetCount() >= 2 && route[1] != nullptr) {
        nx = route[1]->x;
        ny = route[1]->y;
    }
    // From (10, 10) with the next region at (20, 10) the step is (10, 0), the heading 64 and the
    // direction 1.
    const int heading = HeadingOfStep(nx - x1, ny - y1);
    *outX = nx;
    *outY = ny;
    *outHeading = heading;
    return BuildingDirectionOfHeading(heading);
}
