// Building operations whose behaviour belongs to parts of the subsystem that are not built yet
// (the power network, mines, recyclers, supply centers, silos, bombing controls, gates, carried
// buildings, sale, walls, limit counts). Each is named here and does nothing, so that the tick,
// death and removal paths already call them where they belong; the file that builds one takes its
// body out of here.

#include "buildings/building.h"

void CBuilding::AccumulatorTick() {}
void CBuilding::SupplyCenterTick() {}
void CBuilding::MineTick() {}
void CBuilding::SiloTick() {}
void CBuilding::BombingControlTick() {}
void CBuilding::RecyclerTick() {}
void CBuilding::GateTick() {}
void CBuilding::CarriedTick() {}

// Without a power network nothing can be joined: a building waiting for power keeps waiting.
bool CBuilding::ConnectToNetwork(int /*retry*/) { return false; }
void CBuilding::DisconnectFromNetwork() {}
void CBuilding::RemoveGeneratorOutput(CBuilding* /*plant*/, CBuilding* /*generator*/) {}
void CBuilding::FinishSale() {}
void CBuilding::OnPartnerLost(CBuilding* /*lost*/, uint8_t /*lostEndFlags*/, int /*killed*/) {}
void CBuilding::ReleaseLimitCount() {}
void CBuilding::UpdateWallJoints(int /*value*/) {}
void CBuilding::SetGatePassage(int /*blocked*/) {}
void CBuilding::StepAnimationRequests() {}

void CBuilding::GetHookPosition(int tileX, int tileY, int heading, int* outX, int* outY, int* outHeading)
{
    *outX = tileX;
    *outY = tileY;
    *outHeading = heading;
}

void CBuilding::SetFireMode(uint8_t /*mode*/) {}
