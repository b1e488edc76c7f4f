// What the order marks read of the game objects: the job progress of builders and mine layers,
// the target object and target point of units, the two points of carriers, the power reach of a
// building preview and the player's building orders not placed yet.

#include "interface/placement/placement_objects.h"

#include "buildings/building.h"
#include "objects/active/active.h"
#include "players/player.h"
#include "players/production/building_order.h"
#include "players/world/world_player.h"
#include "units/builder/builder_unit.h"
#include "units/commandable/commandable.h"
#include "units/lifter/lifter_unit.h"
#include "units/minelayer/minelayer.h"
#include "units/unit.h"

namespace {

// Both casts give null for a null object or another class, so the methods below need just one test
// for either case.
CBuilderUnit* AsBuilder(CGameObject* object) { return dynamic_cast<CBuilderUnit*>(object); }
CMineLayer* AsMineLayer(CGameObject* object) { return dynamic_cast<CMineLayer*>(object); }

// A tile of the 256 x 256 grid on layer 0 or 1; false for anything else.
bool ToTile(int32_t x, int32_t y, int32_t layer, STilePosition* out)
{
    // The range is checked before the values are narrowed, since -1 would otherwise become 65535.
    // Column 255 passes and 256 fails, and on failure *out keeps its old value.
    if (x < 0 || x > 255 || y < 0 || y > 255 || layer < 0 || layer > 1)
        return false;
    *out = STilePosition{uint16_t(x), uint16_t(y), uint16_t(layer)};
    return true;
}

} // namespace

CCommand* CurrentOrderOf(CGameObject* object)
{
    // A commandable object's running command takes precedence; the object's current command is
    // used only when none is running. The dynamic_cast accepts null, so the null test can wait
    // until the second step.
    if (const auto* commandable = dynamic_cast<const CCommandable*>(object))
        if (CCommand* running = commandable->GetRunningCommand())
            return running;
    if (object == nullptr || !IsKind(object->GetClassId(), ClassId::Active))
        return nullptr;
    return static_cast<CActive*>(object)->GetCurrentCommand();
}

bool CGamePlacementObjects::IsBuildingStarted(CGameObject* builder)
{
    const CBuilderUnit* unit = AsBuilder(builder);
    // Anything but a builder counts as started, which lets SyncBuilderJobMark remove a mark that
    // has no builder behind it.
    return unit == nullptr || unit->IsSiteReady() != 0;
}

bool CGamePlacementObjects::GetJobTiles(CGameObject* builder, CPositionArray& cells)
{
    // The list is emptied before any test, so a false result never leaves cells from an earlier
    // call.
    cells.SetSize(0, -1, 1);
    const CBuilderUnit* unit = AsBuilder(builder);
    CBuildPointArray points;
    if (unit == nullptr || unit->CopyRemainingPoints(points) == 0)
        return false;
    // Points off the 256 x 256 grid are skipped without failing the call; the result is false only
    // if no point remains. The point's flag is kept in z.
    for (const SBuildPoint& point : points)
        if (point.x >= 0 && point.x <= 255 && point.y >= 0 && point.y <= 255)
            cells.Add(SMapPosition{uint16_t(point.x), uint16_t(point.y), uint16_t(point.flag)});
    return cells.GetCount() > 0;
}

bool CGamePlacementObjects::GetCurrentJobTile(CGameObject* builder, STilePosition* tile)
{
    const CBuilderUnit* unit = AsBuilder(builder);
    SBuildPoint point;
    // The layer is given as 0 because DropDoneCells compares only x and y and takes the layer from
    // the mark.
    return unit != nullptr && unit->GetCurrentPoint(&point) != 0 && ToTile(point.x, point.y, 0, tile);
}

// Turns the job in progress into a command number: 29 to 34 for builder jobs, 35 for a mine area,
// 38 for a mine tile list, and 0 when there is nothing to show.
int32_t CGamePlacementObjects::JobCommand(CGameObject* unit)
{
    if (const CBuilderUnit* builder = AsBuilder(unit)) {
        switch (builder->GetJobKind()) {
        case BuildJob::Trench:
            return 29;
        case BuildJob::FlatTerrain:
            return 30;
        case BuildJob::Wall:
            return 31;
        case BuildJob::Road:
            return 32;
        case BuildJob::WideBridge:
            return 33;
        case BuildJob::NarrowBridge:
            return 34;
        // A builder with any other job ends here and is not tried as a mine layer.
        default:
            return 0;
        }
    }
    if (const CMineLayer* layer = AsMineLayer(unit)) {
        if (MinePlan::IsArea(layer->GetPlanMode()))
            return 35;
        if (layer->GetPlanMode() == MinePlan::TileList)
            return 38;
    }
    return 0;
}

bool CGamePlacementObjects::GetMineArea(CGameObject* unit, STilePosition* a, STilePosition* b)
{
    const CMineLayer* layer = AsMineLayer(unit);
    if (layer == nullptr || !MinePlan::IsArea(layer->GetPlanMode()))
        return false;
    const SPlanTile& min = layer->GetPlanMin();
    const SPlanTile& max = layer->GetPlanMax();
    // The layers were reduced to their low bit, so layer 3 counts as 1 and cannot fail the range
    // check. If the second corner fails, *a has already been written, so both corners count only
    // when the result is true.
    return ToTile(min.x, min.y, min.layer & 1, a) && ToTile(max.x, max.y, max.layer & 1, b);
}

bool CGamePlacementObjects::GetMineLineTiles(CGameObject* unit, CPositionArray& cells)
{
    cells.SetSize(0, -1, 1);
    const CMineLayer* layer = AsMineLayer(unit);
    CPlanTileArray tiles;
    if (layer == nullptr || !layer->GetPlanTiles(&tiles))
        return false;
    STilePosition tile;
    // The layer is not masked here, so a plan tile on layer 2 is left out of the line.
    for (const SPlanTile& t : tiles)
        if (ToTile(t.x, t.y, t.layer, &tile))
            cells.Add(SMapPosition{tile.x, tile.y, tile.layer});
    return cells.GetCount() > 0;
}

bool CGamePlacementObjects::GetMineLineTile(CGameObject* unit, STilePosition* tile)
{
    const CMineLayer* layer = AsMineLayer(unit);
    SPlanTile first;
    // The first plan tile is the one in work; SyncMineJobMark drops the cells that come before it.
    return layer != nullptr && layer->GetFirstPlanTile(&first) && ToTile(first.x, first.y, first.layer, tile);
}

bool CGamePlacementObjects::GetMineAreaProgress(CGameObject* unit, STilePosition* point, int32_t* shape)
{
    const CMineLayer* layer = AsMineLayer(unit);
    SPlanTile cursor;
    uint8_t direction = 0;
    // The cursor's layer is replaced by 0, so it cannot make the check fail. On failure *shape is
    // not written and keeps the caller's value.
    if (layer == nullptr || !layer->GetPlanCursor(&cursor, &direction) || !ToTile(cursor.x, cursor.y, 0, point))
        return false;
    // The walk's direction is the shape of what is left: rows (0..3) or columns (4..7).
    *shape = direction & 7;
    return true;
}

CGameObject* CGamePlacementObjects::GetTargetObject(CGameObject* unit)
{
    const CUnit* u = dynamic_cast<const CUnit*>(unit);
    // The plain pointer is handed on as it is; a caller that keeps the object takes its own
    // reference, as the target marks do with TRefPtr.
    return u != nullptr ? u->GetLinkedObject() : nullptr;
}

bool CGamePlacementObjects::GetTargetPoint(CGameObject* unit, STilePosition* point)
{
    const CUnit* u = dynamic_cast<const CUnit*>(unit);
    if (u == nullptr)
        return false;
    // The three values are x, y and layer. Only the layer is masked, so an x or y above 255 makes
    // the call fail.
    const uint16_t* p = u->GetMarkPosition();
    return ToTile(p[0], p[1], p[2] & 1, point);
}

bool CGamePlacementObjects::GetCarrierPoint(CGameObject* unit, int which, STilePosition* point)
{
    const CLifterUnit* lifter = dynamic_cast<const CLifterUnit*>(unit);
    if (lifter == nullptr)
        return false;
    const STilePlace& place = which == 0 ? lifter->GetFirstMark() : lifter->GetSecondMark();
    // An unset point is recognised by its layer value and reported as false, which makes
    // SyncTargetMark take the mark away.
    return place.layer != kUnsetMarkLayer && ToTile(place.x, place.y, place.layer, point);
}

int32_t CGamePlacementObjects::CheckReach(CGameObject* preview, const STilePosition& at)
{
    CBuilding* building = CBuilding::From(preview);
    // A preview that is not a building answers 3, which is above 0, so RecheckBuildingMarks will
    // ask about it again.
    return building != nullptr ? building->CheckPowerForTemplate(SMapPosition{at.x, at.y, at.layer}) : 3;
}

bool CGamePlacementObjects::ShowsPendingBuildings(CWorldPlayer* worldPlayer)
{
    return worldPlayer != nullptr && worldPlayer->HasFlaggedBuildingType() != 0;
}

void CGamePlacementObjects::CollectPendingBuildings(CWorldPlayer* worldPlayer, std::vector<SPendingBuilding>& out)
{
    // Clearing first means that a null world player, or one without an owner, yields an empty
    // list.
    out.clear();
    CPlayer* player = worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr;
    if (player == nullptr)
        return;
    auto add = [&](const std::vector<SBuildingOrder>& orders, bool waiting) {
        for (const SBuildingOrder& order : orders) {
            // The lists belong to the player and can hold orders for other world players, so each
            // order is matched by its own pointer.
            if (order.worldPlayer != worldPlayer)
                continue;
            // An order whose building is missing or is not a unit is still listed, with a null
            // unit.
            CGameObject* unit = order.building != nullptr && IsKind(order.building->GetClassId(), ClassId::Unit)
                                    ? order.building
                                    : nullptr;
            out.push_back(SPendingBuilding{order.command, unit, waiting});
        }
    };
    // The entries from buildingOrders come first, with waiting false, followed by those from
    // buildingPlacements with waiting true.
    add(player->buildingOrders, false);
    add(player->buildingPlacements, true);
}
