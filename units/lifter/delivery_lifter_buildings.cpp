// The delivery lifter's building errands: a new building (or the construction site that stands
// for it) flown in and set down at its destination, an extension for a parent building, and a
// building collected and flown out. The lifting operations of the lifter are replaced for these
// modes: the lifter holds the building over its drop tile at the drop height, the building's
// footprint at the destination stays reserved, and cell markers list the lifter in every cell
// that the building will cover. What happens to the building itself is the buildings' own
// (LifterBuildings).

#include "units/lifter/delivery_lifter.h"

#include <algorithm>

#include "objects/cell_marker.h"
#include "objects/system/object_services.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "units/lifter/lifter_buildings.h"
#include "world/tiles/tile_planes.h"
#include "world/tiles/tile_queries.h"

namespace {

CLifterBuildings g_noLifterBuildings;
const TServiceSlot<CLifterBuildings> g_lifterBuildingsSlot{"CLifterBuildings", &g_noLifterBuildings};

// Numbers of the commands that StartBuildingDelivery queues at the drop tile: 40 when a standing
// building is to be collected, 42 when a load already hangs in the hook.
constexpr uint16_t kGetUnitCommand = 40;
constexpr uint16_t kPutUnitToPointCommand = 42;
// Template value of the price (byte offset 24).
constexpr int kPriceValue = 6;

// The offset of an object's lifting point at a heading; {0, 0, 0} when its mesh has none.
SMapOffset LiftingPoint(CGameObject* object, int heading)
{
    SMapOffset point;
    IObjectMesh* mesh = object != nullptr ? object->GetMesh() : nullptr;
    // An x of -32768 marks a point the mesh does not define, so it counts as no lifting point. The
    // fallback is a fresh zero offset, which keeps whatever the mesh wrote into `point` out of the
    // height and tile sums.
    if (mesh != nullptr && mesh->GetSlotPositionAt(kLiftingMeshPoint, heading, &point) && point.x != -32768)
        return point;
    return SMapOffset{};
}

CPlayer* PlayerOf(CWorldPlayer* owner) { return owner != nullptr ? owner->GetOwner() : nullptr; }

// The neighbour cells of a footprint, in the order of their bits 1, 2, 4, ..., 128.
constexpr int kNeighbourOffsets[8][2] = {{1, 1}, {0, 1}, {-1, 1}, {1, 0}, {-1, 0}, {1, -1}, {0, -1}, {-1, -1}};

} // namespace

CLifterBuildings& LifterBuildings::Get() { return g_lifterBuildingsSlot.Get(); }

// --- starting --------------------------------------------------------------------------------------------------

int CDeliveryLifter::CanDeliverAt(CGameObject* object)
{
    // The test reads the destination, heading and target object from the members, so these must be
    // set before the call. For a site, the building that it stands for is tested in its place.
    CLifterBuildings& buildings = LifterBuildings::Get();
    CGameObject* building = object;
    if (CGameObject* raised = buildings.GetSiteBuilding(object))
        building = raised;
    const int x = m_destination[0], y = m_destination[1], layer = m_destination[2];
    if (m_targetObject != nullptr)
        return building != nullptr && buildings.CanPlaceExtension(m_targetObject, building, x, y, layer) != 0 ? 1 : 0;
    if (building == nullptr)
        return 0;
    // The shift turns the 256-step heading into a quarter turn from 0 to 3: heading 64 gives 1,
    // and 200 gives 3.
    return buildings.CanPlaceAt(building, x, y, layer, m_destinationHeading >> 6) != 0 ? 1 : 0;
}

int CDeliveryLifter::StartBuildingDelivery(int x, int y, int layer, int heading, int32_t templateRef,
                                           int32_t limitWeight, CGameObject* building, int direction,
                                           int reportFailure)
{
    if (building == nullptr && templateRef == -1)
        return 0;
    CLifterBuildings& buildings = LifterBuildings::Get();
    // The two arguments select the mode: no building means a new one from the template, a building
    // with template -1 is collected, and a building together with a template is the parent of an
    // extension.
    m_deliveryMode = building == nullptr              ? DeliveryMode::DeliverBuilding
                     : templateRef == -1              ? DeliveryMode::CollectBuilding
                                                      : DeliveryMode::DeliverExtension;
    SetTargetObject(building);
    m_destination[0] = x;
    m_destination[1] = y;
    m_destination[2] = layer;
    m_destinationHeading = uint8_t(heading);

    // Both creation references stay with this method until the load hangs in the hook and its
    // carriage has begun. Each way out below has to release them.
    CGameObject* made = nullptr; // the new building and its site: the creation references
    CGameObject* site = nullptr;
    CGameObject* load = nullptr;
    // A building to collect is already standing, so its own z gives the drop height; a new one has
    // to ask for the landing altitude at its destination.
    if (m_deliveryMode == DeliveryMode::CollectBuilding) {
        m_dropHeight = building->GetPosition().z;
    } else {
        made = buildings.CreateForDelivery(templateRef, GetOwner(), x, y, heading, &site);
        load = site != nullptr ? site : made;
        // CanDeliverAt answers 0 without a building, so a failed creation leaves by the same path
        // as a refused destination. Nothing has been put into the hook and no command queued by
        // then, so undoing the start means releasing the new objects and resetting the mode and
        // target.
        if (CanDeliverAt(load) == 0) {
            if (reportFailure != 0) {
                if (CWorldPlayer* owner = GetOwner())
                    owner->ReportFailedSite(x, y, m_targetObject != nullptr ? layer : 0, heading, templateRef,
                                            m_targetObject);
                if (m_deliveryMode == DeliveryMode::DeliverExtension)
                    buildings.CancelOrderedExtension(m_targetObject, x, y);
            }
            if (site != nullptr)
                site->Release();
            if (made != nullptr)
                made->Release();
            m_deliveryMode = DeliveryMode::Unset;
            SetTargetObject(nullptr);
            return 0;
        }
        // The limit weight is set on the building itself, not on its site, and after the
        // destination has accepted it, so a refused delivery does not get this far.
        buildings.SetReservedLimit(made, limitWeight);
        m_dropHeight = buildings.GetLandingAltitude(made, x, y, heading);
    }

    // The drop position can differ from the destination tile. The lifter flies to and works at the
    // drop tile, while orders and placement tests keep using m_destination.
    SMapPosition drop;
    buildings.GetDropPosition(load != nullptr ? load : building, x, y, heading, &drop);
    m_dropTile[0] = drop.TileX();
    m_dropTile[1] = drop.TileY();
    m_dropTile[2] = drop.Layer();

    if (load != nullptr) {
        // A carried object's heading is relative to lifter plus hook, as in TakeObject. Storing
        // minus the hook heading cancels the hook, so the load points the way the lifter does: a
        // hook at 64 gives 192, and 64 + 192 wraps to 0.
        const int hook = GetHolder() != nullptr ? GetHolder()->GetHookHeading() : 0;
        load->SetPosition(load->GetPosition(), SDirection{uint8_t(-hook), 0, 0}, 0);
        load->SetFlagBits(LiftFlag::Carried);
        HoldObject(load);
    }
    Enter(drop.x, drop.y, direction);
    if (load != nullptr) {
        // Markers and carriage use the drop tile with the destination heading, the pose in which
        // the load will be set down, not the one it has while it hangs in the hook.
        MarkLoadCells(m_dropTile[0], m_dropTile[1], m_destinationHeading);
        buildings.BeginCarriage(load, m_dropTile[0], m_dropTile[1], m_destinationHeading, m_dropHeight);
    }
    if (site != nullptr)
        site->Release();
    if (made != nullptr)
        made->Release();
    // With a load the errand is a put-down at the drop tile and needs no target; without one it is
    // a pick-up aimed at the target building.
    if (load != nullptr)
        QueueErrand(kPutUnitToPointCommand, m_dropTile[0], m_dropTile[1], m_dropTile[2], nullptr);
    else
        QueueErrand(kGetUnitCommand, m_dropTile[0], m_dropTile[1], m_dropTile[2], m_targetObject);
    return 1;
}

// --- cell markers ------------------------------------------------------------------------------------------------

bool CDeliveryLifter::AddMarker(int tileX, int tileY, int layer)
{
    if (!IsPlaneTile(tileX, tileY))
        return false;
    // The loop looks at all the slots before a free one is used, because a marker for this cell
    // may stand behind an empty slot. Stopping at the first gap could put two markers into one
    // cell.
    int free = -1;
    for (int i = 0; i < kMarkers; ++i) {
        CGameObject* marker = m_markers[i];
        if (marker == nullptr) {
            if (free == -1)
                free = i;
            continue;
        }
        const SMapPosition& at = marker->GetPosition();
        // A cell is 4 by 4 tiles, so tiles 16 to 19 share cell 4. The layer is not compared.
        if (at.TileX() >> 2 == tileX >> 2 && at.TileY() >> 2 == tileY >> 2)
            return true; // the cell has its marker
    }
    if (free == -1)
        return false;
    auto* marker = new CCellMarker;
    if (marker == nullptr)
        return false;
    marker->SetHolder(this);
    marker->SetCellPosition(tileX, tileY, layer, 0, 1);
    // The array takes over the creation reference, so there is no AddRef here.
    m_markers[free] = marker; // the creation reference
    // From here on CountsAsTileOccupant, GetPositionInCell and CloseFootprintEdges answer for the
    // marked cells instead of for the lifter alone.
    m_markersPresent = 1;
    return true;
}

void CDeliveryLifter::MarkFootprintCells(CGameObject* object, int tileX, int tileY, int heading, int layer)
{
    auto* shape = dynamic_cast<CMapObject*>(object);
    if (shape == nullptr)
        return;
    // The neighbour bits depend on where the tile lies within its cell as well as on the shape and
    // heading, so the exact tile is passed, not the rounded base.
    const uint32_t bits = CMapObject::FootprintNeighbourCells(shape->GetTypeFootprintWord(heading), tileX, tileY);
    // Clearing the low two bits gives the first tile of the cell: tile 13 becomes 12. With bit 3
    // set, the offset {1, 0} then marks the cell that starts at tile 16. Neighbours beyond the
    // edge of the plane are turned down by AddMarker.
    const int baseX = tileX & ~3, baseY = tileY & ~3;
    AddMarker(baseX, baseY, layer);
    for (int bit = 0; bit < 8; ++bit)
        if (bits & (1u << bit))
            AddMarker(baseX + 4 * kNeighbourOffsets[bit][0], baseY + 4 * kNeighbourOffsets[bit][1], layer);
}

void CDeliveryLifter::MarkLoadCells(int x, int y, int heading)
{
    // The old markers go before the load is looked at, so a call with an empty hook simply clears
    // them.
    DropMarkers();
    CGameObject* load = GetCarriedObject();
    if (load == nullptr)
        return;
    CLifterBuildings& buildings = LifterBuildings::Get();
    const int layer = m_dropTile[2];
    CGameObject* reference = load;
    CGameObject* raised = buildings.GetSiteBuilding(load);
    if (raised != nullptr && buildings.IsOffsetSite(load) != 0) {
        // The pick-up site hangs at its building's lifting point: the building's own tile lies
        // back by that point.
        reference = raised;
        // The sum is done in 1/256 tile, and adding 128 rounds to the nearest tile. With x = 20
        // and point.x = 300, 5120 - 300 + 128 = 4948, which shifts down to tile 19.
        const SMapOffset point = LiftingPoint(raised, heading);
        x = (x * 256 - point.x + 128) >> 8;
        y = (y * 256 - point.y + 128) >> 8;
    }
    MarkFootprintCells(reference, x, y, heading, layer);
    // An airport's second part covers cells of its own.
    if (CGameObject* part = raised != nullptr ? buildings.GetPartObject(raised) : nullptr) {
        // The part is marked from its own position and heading, not from x, y and heading, so it
        // must already be placed at the destination when this runs.
        const SMapPosition& at = part->GetPosition();
        MarkFootprintCells(part, at.TileX(), at.TileY(), part->GetHeading(), layer);
    }
}

int CDeliveryLifter::CountsAsTileOccupant(int includePieces) { return includePieces != 0 && m_markersPresent != 0 ? 1 : 0; }

int CDeliveryLifter::GetPositionInCell(SMapPosition* out, int cellX, int cellY)
{
    if (m_markersPresent == 0)
        return CLifterUnit::GetPositionInCell(out, cellX, cellY);
    // With markers present the lifter's own position is not reported: a cell without a marker gets
    // 0, even the one the lifter is flying over.
    for (CGameObject* marker : m_markers) {
        if (marker == nullptr)
            continue;
        const SMapPosition& at = marker->GetPosition();
        // Positions are in 1/256 tile and a cell is 4 tiles wide, hence the shift by 10: x = 4864
        // is tile 19 and cell 4, the same cell that AddMarker gets from 19 >> 2.
        if ((at.x >> 10) == cellX && (at.y >> 10) == cellY) {
            *out = at;
            return 1;
        }
    }
    return 0;
}

void CDeliveryLifter::CloseFootprintEdges()
{
    if (m_markersPresent == 0)
        return;
    if (auto* load = dynamic_cast<CMapObject*>(GetCarriedObject()))
        load->CloseFootprintEdges();
}

void CDeliveryLifter::RegisterId()
{
    CLifterUnit::RegisterId();
    // IsBuildingMode is also true for Unset (-1), so a lifter without an errand takes this path
    // too; with an empty hook the cast gives null and nothing more is registered.
    if (!DeliveryMode::IsBuildingMode(m_deliveryMode))
        return;
    if (auto* load = dynamic_cast<CMapObject*>(GetCarriedObject()))
        load->RegisterId();
}

// --- the lifting operations of the building modes ----------------------------------------------------------------

bool CDeliveryLifter::IsDestination(int tileX, int tileY, int layer) const
{
    return tileX == m_destination[0] && tileY == m_destination[1] && layer == m_destination[2];
}

int CDeliveryLifter::GetLiftHeight(int tileX, int tileY, int layer, CGameObject* object)
{
    if (!DeliveryMode::IsBuildingMode(m_deliveryMode))
        return CLifterUnit::GetLiftHeight(tileX, tileY, layer, object);
    // The lifter must hover so that the load's base ends at the drop height, which adds the
    // difference between carry and hold height and the height of the lifting point. With 500, 300,
    // 100 and 60 the result is 500 + 200 + 60 = 760.
    int height = m_dropHeight;
    if (CHoldingEquipment* holder = GetHolder())
        height += holder->GetCarryHeight() - holder->GetHoldHeight();
    height += LiftingPoint(object, object != nullptr ? object->GetHeading() : 0).z;
    return int(uint16_t(height));
}

void CDeliveryLifter::SetTileReservation(int tileX, int tileY, int layer, int on)
{
    // A building's footprint is reserved by the building itself.
    if (DeliveryMode::IsBuildingMode(m_deliveryMode) && on != 0)
        return;
    // Clearing a reservation (on = 0) still reaches the base class in building modes; setting one
    // is what gets skipped.
    CLifterUnit::SetTileReservation(tileX, tileY, layer, on);
}

int CDeliveryLifter::IsTileFreeForLoad(int tileX, int tileY, int layer, int firstGroup, int secondGroup)
{
    if (!DeliveryMode::IsBuildingMode(m_deliveryMode))
        return CLifterUnit::IsTileFreeForLoad(tileX, tileY, layer, firstGroup, secondGroup);
    // The tile groups are ignored here: CanDeliverAt judged the place at the start, and now the
    // drop tile alone qualifies.
    return tileX == m_dropTile[0] && tileY == m_dropTile[1] && layer == m_dropTile[2] ? 1 : 0;
}

CGameObject* CDeliveryLifter::FindLiftableAt(int tileX, int tileY, int layer)
{
    if (!DeliveryMode::IsBuildingMode(m_deliveryMode))
        return CLifterUnit::FindLiftableAt(tileX, tileY, layer);
    CMapObject* found = nullptr;
    // The occupant comes with a reference. A match passes it on to the caller, who must release it
    // as CanPickUpAt does; any other occupant is released here.
    GetTileOccupant(tileX, tileY, layer, &found, nullptr);
    if (found != nullptr && found == m_targetObject && LifterBuildings::Get().IsBuilding(found) != 0 &&
        LifterBuildings::Get().IsMarkedForLifting(found) != 0)
        return found;
    if (found != nullptr)
        found->Release();
    return nullptr;
}

int CDeliveryLifter::TakeObject(CGameObject* object)
{
    if (!DeliveryMode::IsBuildingMode(m_deliveryMode))
        return CLifterUnit::TakeObject(object);
    if (object == nullptr || !object->HasFlags(ObjectFlag::Alive) || GetHolder() == nullptr)
        return 0;
    // This reference keeps the object alive while it is prepared and moved, until the hook has it.
    object->AddRef();
    LifterBuildings::Get().PrepareForLifting(object);
    // The heading is stored relative to lifter plus hook so that the building does not turn when
    // it is taken: 128 in the world, with the lifter at 32 and the hook at 64, gives 32. A
    // negative result wraps in the byte.
    const int relative = object->GetHeading() - (GetHeading() + GetHolder()->GetHookHeading());
    object->SetPosition(GetPosition(), SDirection{uint8_t(relative), 0, 0}, 0);
    object->SetFlagBits(LiftFlag::Carried);
    HoldObject(object);
    object->Release();
    // The lift goes on next tick, when it finds the lifter carrying.
    return 0;
}

void CDeliveryLifter::ReleaseCarried()
{
    if (!DeliveryMode::IsBuildingMode(m_deliveryMode)) {
        CLifterUnit::ReleaseCarried();
        return;
    }
    DropMarkers();
    CGameObject* load = GetCarriedObject();
    if (load == nullptr)
        return;
    // The world heading and the lifting point are read while the load still hangs in the hook,
    // since its own heading is relative to the lifter until TakeLoadOut has run.
    const int heading = LoadWorldHeading(load);
    const int liftZ = LiftingPoint(load, load->GetHeading()).z;
    load = TakeLoadOut();
    if (load == nullptr)
        return;
    if (load->HasFlags(ObjectFlag::Alive)) {
        SMapPosition at = GetPosition();
        const int hold = GetHolder() != nullptr ? GetHolder()->GetHoldHeight() : 0;
        // The load's base hangs below the hook by the lifting point's height. The result is held
        // at 0 because a negative value would wrap to a great height under the 13-bit mask below.
        const int height = std::max(0, at.Height() + hold - liftZ);
        // The low 13 bits of z carry the height and the upper three are kept: z 0x2400 with a new
        // height of 300 (0x12C) becomes 0x212C.
        at.z = uint16_t((at.z & ~0x1FFF) | (height & 0x1FFF));
        LifterBuildings::Get().StartFall(load, at, SDirection{uint8_t(heading), 0, 0});
    }
    load->Release();
}

void CDeliveryLifter::ReleaseCarriedLowered()
{
    if (!DeliveryMode::IsBuildingMode(m_deliveryMode))
        CLifterUnit::ReleaseCarriedLowered();
}

int CDeliveryLifter::FindPutDownPlace(int tileX, int tileY, int layer, int radius)
{
    if (!DeliveryMode::IsBuildingMode(m_deliveryMode))
        return CLifterUnit::FindPutDownPlace(tileX, tileY, layer, radius);
    // The destination is written as the found place whatever the answer, and no search takes
    // place: the radius is ignored, and any tile other than the destination gives 0.
    FoundPutDownPlace() = {uint16_t(m_destination[0]), uint16_t(m_destination[1]), uint16_t(m_destination[2])};
    return IsDestination(tileX, tileY, layer) ? 1 : 0;
}

int CDeliveryLifter::CanPickUpAt(int tileX, int tileY, int layer)
{
    if (!DeliveryMode::IsBuildingMode(m_deliveryMode))
        return CLifterUnit::CanPickUpAt(tileX, tileY, layer);
    if (!IsDestination(tileX, tileY, layer) || m_targetObject == nullptr)
        return 0;
    CGameObject* found = FindLiftableAt(tileX, tileY, layer);
    const int answer = found != nullptr && found == m_targetObject ? 1 : 0;
    if (found != nullptr)
        found->Release();
    return answer;
}

int CDeliveryLifter::CanPutDownAt(int tileX, int tileY, int layer)
{
    if (!DeliveryMode::IsBuildingMode(m_deliveryMode))
        return CLifterUnit::CanPutDownAt(tileX, tileY, layer);
    return tileX == m_dropTile[0] && tileY == m_dropTile[1] && layer == m_dropTile[2] ? 1 : 0;
}

// --- putting down and settling -------------------------------------------------------------------------------------

int32_t CDeliveryLifter::SettlingTemplateOf(CGameObject* load)
{
    CLifterBuildings& buildings = LifterBuildings::Get();
    if (load == nullptr)
        return -1;
    if (buildings.IsSite(load) == 0)
        return load->GetTemplateRef();
    CGameObject* raised = buildings.GetSiteBuilding(load);
    return raised != nullptr ? raised->GetTemplateRef() : -1;
}

void CDeliveryLifter::SettleOrder(int success, int32_t templateRef, CGameObject* object)
{
    if (CPlayer* player = PlayerOf(GetOwner()))
        player->SettleOrder(success, m_destination[0], m_destination[1], 0, m_destinationHeading, templateRef, object);
}

void CDeliveryLifter::PutDownBuilding(int /*flag*/)
{
    CLifterBuildings& buildings = LifterBuildings::Get();
    DropMarkers();
    if (GetCarriedObject() == nullptr)
        return;
    CGameObject* load = TakeLoadOut(); // with its visibility from the lifter
    if (load == nullptr)
        return;
    // The calls below go out to the player and the buildings, so the lifter holds a reference to
    // itself until the end. After the final Release no member may be touched.
    AddRef();
    CGameObject* raised = buildings.GetSiteBuilding(load);
    const int x = m_destination[0], y = m_destination[1], heading = m_destinationHeading;
    // The order is settled while the target object is still set, because the player is given it
    // along with the template.
    SettleOrder(1, SettlingTemplateOf(load), m_targetObject);
    if (m_deliveryMode == DeliveryMode::DeliverExtension && m_targetObject != nullptr &&
        m_targetObject->HasFlags(ObjectFlag::Alive)) {
        buildings.SetParent(raised != nullptr ? raised : load, m_targetObject);
        buildings.CancelOrderedExtension(m_targetObject, x, y);
    }
    buildings.SpawnLandingDust(load, GetTileX(), GetTileY(), 0, heading);
    if (buildings.IsSite(load) != 0) {
        CHoldingEquipment* holder = GetHolder();
        // Without a lowering animation the site is told 0 steps; otherwise it gets the holder's
        // step count, so that it can keep pace with the hook.
        const bool animates =
            holder != nullptr && (holder->GetFlags() & (HoldingFlag::AnimateLowering | HoldingFlag::AnimateAll)) != 0;
        buildings.SetDownSite(load, x, y, heading, animates ? holder->GetStepCount() : 0);
    } else {
        buildings.Land(load, x, y, heading);
    }
    // Clearing the target, together with the emptied hook, is what keeps
    // SettleFailedBuildingErrand from reporting this delivery as failed if it is called later.
    SetTargetObject(nullptr);
    load->Release();
    Release();
}

void CDeliveryLifter::SettleFailedBuildingErrand()
{
    CGameObject* load = GetCarriedObject();
    const int x = m_destination[0], y = m_destination[1];
    // An empty hook on a delivery settles nothing here. A collection fails with template -1 as
    // long as its target is set, even when the building already hangs in the hook.
    if (load == nullptr || m_deliveryMode == DeliveryMode::CollectBuilding) {
        if (m_deliveryMode == DeliveryMode::CollectBuilding && m_targetObject != nullptr)
            SettleOrder(0, -1, m_targetObject);
    } else if (m_deliveryMode == DeliveryMode::DeliverBuilding || m_deliveryMode == DeliveryMode::DeliverExtension) {
        const int32_t templateRef = SettlingTemplateOf(load);
        if (CWorldPlayer* owner = GetOwner())
            owner->ReportFailedSite(x, y, 0, m_destinationHeading, templateRef, m_targetObject);
        SettleOrder(0, templateRef, m_targetObject);
    }
    // This stands outside the branches above, so a parent's ordered extension is cancelled even
    // when the load is already gone.
    if ((m_deliveryMode == DeliveryMode::DeliverBuilding || m_deliveryMode == DeliveryMode::DeliverExtension) &&
        m_targetObject != nullptr)
        LifterBuildings::Get().CancelOrderedExtension(m_targetObject, x, y);
    SetTargetObject(nullptr);
}

void CDeliveryLifter::EndBuildingErrand()
{
    // The flag is set before the player is called, so code reached from that call already sees the
    // errand as ended.
    m_errandEnded = true;
    if (CPlayer* player = PlayerOf(GetOwner()))
        player->EndDeliveryErrand(this, 1);
}

void CDeliveryLifter::GiveUpCarriedBuilding()
{
    CGameObject* load = GetCarriedObject();
    if (load == nullptr)
        return;
    // The carriage is cancelled and the links released while the load is still in the hook. The
    // extra reference keeps it valid through these steps, and the hook may turn out empty by the
    // time UnholdObject runs.
    load->AddRef();
    LifterBuildings::Get().CancelCarriage(load);
    load->ReleaseLinks(0);
    if (CGameObject* taken = UnholdObject()) {
        taken->ClearFlagBits(LiftFlag::Carried);
        taken->Release();
    }
    load->Release();
}

void CDeliveryLifter::PayBuildingRecyclingValue(CGameObject* load)
{
    CWorldPlayer* owner = GetOwner();
    if (load == nullptr || owner == nullptr)
        return;
    CLifterBuildings& buildings = LifterBuildings::Get();
    // A site is worth what it was set up with, any other building its template's price.
    const int64_t price =
        buildings.IsSite(load) != 0 ? buildings.GetSitePrice(load) : load->GetTemplateValue(kPriceValue);
    // The multiplications come before the division by 100 to keep precision, in 64 bits because
    // the product can outgrow 32. A price of 1000 at 50 percent with 150 of 200 hit points gives
    // 50000, then 37500, and pays 375. A maximum of 0 skips the scaling by damage.
    int64_t value = price * owner->GetRecyclePercentOf(load);
    const int maximum = load->GetMaxHitPoints();
    if (maximum != 0)
        value = value * load->GetHitPoints() / maximum;
    owner->AddRecyclingValue(value / 100);
}
