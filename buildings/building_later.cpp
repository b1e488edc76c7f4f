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

// Generators draw through their plant and buildings that need no power work without a network;
// no other network exists yet to be joined, so any other building keeps waiting for power.
bool CBuilding::ConnectToNetwork(int retry)
{
    if (m_data.kind == eBuildingGenerator)
        return true;
    if (GetOwner() == nullptr)
        return false;
    if (retry && m_data.working)
        return true;
    const bool producer = m_data.kind == eBuildingPowerPlant || m_data.kind == eBuildingAccumulator;
    if (!producer && GetTemplateValue(BuildingValue::PowerNeed) == 0) {
        SetWorking(1);
        return true;
    }
    return false;
}
void CBuilding::DisconnectFromNetwork() {}
void CBuilding::RemoveGeneratorOutput(CBuilding* /*plant*/, CBuilding* /*generator*/) {}
void CBuilding::FinishSale() {}
void CBuilding::OnPartnerLost(CBuilding* /*lost*/, uint8_t /*lostEndFlags*/, int /*killed*/) {}
void CBuilding::UpdateWallJoints(int /*value*/) {}
void CBuilding::SetGatePassage(int /*blocked*/) {}
void CBuilding::StepAnimationRequests() {}

void CBuilding::SetFireMode(uint8_t /*mode*/) {}
