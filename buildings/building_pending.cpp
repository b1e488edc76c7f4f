// Bodies that stand in for operations of this folder that are being written in their own files
// (commands and the working state, the ground under a placed building, the copula). Each does
// what the object bases do, or nothing; the file that builds an operation takes its stand-in out
// of here.

#include "buildings/building.h"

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

// --- the copula -----------------------------------------------------------------------------------

int CBuilding::CopulaTick() { return 0; }
void CBuilding::StartConstruction(CBuilding* /*building*/, const SMapPosition& /*site*/, int /*heading*/,
                                  int /*levelGround*/, int /*part*/)
{
}
void CBuilding::StartDeploySite(CBuilding* /*building*/, const SMapPosition& /*position*/, int /*heading*/) {}
void CBuilding::StartWaitingSite(CBuilding* /*building*/, int /*tileX*/, int /*tileY*/, int /*heading*/, int /*delay*/)
{
}
void CBuilding::SetDownSite(int /*tileX*/, int /*tileY*/, int /*heading*/, int /*delay*/) {}
void CBuilding::LinkDeploySite(CBuilding* /*building*/) {}
void CBuilding::StartDeployFromMobile(int /*tileX*/, int /*tileY*/, int /*upperLayer*/, int /*heading*/) {}
void CBuilding::PlaceDeployed(int /*tileX*/, int /*tileY*/, int /*upperLayer*/, int /*heading*/) {}
int CBuilding::ProgressConstruction() { return 1; }
void CBuilding::ClearPiecesUnder(int /*tileX*/, int /*tileY*/, int /*layer*/, int /*heading*/) {}
