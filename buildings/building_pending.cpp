// Bodies that stand in for operations of this folder that are being written in their own files
// (commands and the working state, the ground under a placed building). Each does
// what the object bases do, or nothing; the file that builds an operation takes its stand-in out
// of here.

#include "buildings/building.h"
#include "world/tiles/tile_planes.h"

// --- commands and the working state ---------------------------------------------------------------

int CBuilding::ExecuteCommand(CCommand* /*command*/) { return 0; }
void CBuilding::SwitchOn() { m_data.switchedOn = 1; }
void CBuilding::SwitchOff() { m_data.switchedOn = 0; }
void CBuilding::SetWorking(int value) { m_data.working = value != 0 ? 1 : 0; }
void CBuilding::StartOperation() { SetWorking(1); }
void CBuilding::RegisterWithOwner(int /*flag*/, int /*value*/) {}
void CBuilding::Unregister(int /*ignored*/, int /*value*/) {}
void CBuilding::OrderExtension(int /*tileX*/, int /*tileY*/, int /*headingQuarter*/) {}
bool CBuilding::CanAddExtension() { return false; }
int CBuilding::AddExtension(CBuilding* /*extension*/) { return -1; }
void CBuilding::CancelOrderedExtension(int /*tileX*/, int /*tileY*/) {}
bool CBuilding::IsAtCapacity() { return m_extensions.GetCount() >= GetTemplateValue(BuildingValue::MaxExtensions); }
int CBuilding::GetClickOrders(int32_t* /*table*/) { return 0; }

// --- ground and footprint -------------------------------------------------------------------------

int CBuilding::SetCellPosition(int tileX, int tileY, int layer, int heading, int flags)
{
    const int placed = CActive::SetCellPosition(tileX, tileY, layer, heading, flags);
    // It stands on the ground of its tile (the tunnel floor below the surface); a copula starts
    // working where it is placed.
    SMapPosition at = m_position;
    const int ground = layer != 0                  ? 2048
                       : IsPlaneTile(tileX, tileY) ? Planes().groundHeight[TileIndex(tileX, tileY)]
                                                   : 0;
    at.z = uint16_t((layer << kLayerShift) | (ground & 0x1FFF));
    CGameObject::SetPosition(at, m_direction, 0);
    m_data.topPoint = at;
    if (m_data.kind == eBuildingCopula)
        SetWorking(1);
    return placed;
}
void CBuilding::PlaceOnGround(int /*tileX*/, int /*tileY*/, int /*layer*/, int /*heading*/, int /*startOperation*/) {}
void CBuilding::StampLayerField(int value, int tileX, int tileY, int layer, int heading)
{
    CActive::StampLayerField(value, tileX, tileY, layer, heading);
}
void CBuilding::CloseFootprintEdges() { CActive::CloseFootprintEdges(); }
void CBuilding::MarkReservedFootprint(int /*on*/, int /*tileX*/, int /*tileY*/, int /*heading*/) {}
void CBuilding::PaintOnWorldMap(int /*add*/) {}
