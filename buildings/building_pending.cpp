// Bodies that stand in for operations of this folder that are being written in their own files
// (commands and the working state, the ground under a placed building, the copula). Each does
// what the object bases do, or nothing; the file that builds an operation takes its stand-in out
// of here.

#include "buildings/building.h"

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
