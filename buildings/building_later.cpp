// Building operations whose behaviour belongs to parts of the subsystem that are not built yet
// (mines, recyclers, supply centers, silos, bombing controls, gates, carried
// buildings, sale, walls, limit counts). Each is named here and does nothing, so that the tick,
// death and removal paths already call them where they belong; the file that builds one takes its
// body out of here.

#include "buildings/building.h"

void CBuilding::SupplyCenterTick() {}
void CBuilding::MineTick() {}
void CBuilding::SiloTick() {}
void CBuilding::BombingControlTick() {}
void CBuilding::RecyclerTick() {}
void CBuilding::GateTick() {}

void CBuilding::UpdateWallJoints(int /*value*/) {}
void CBuilding::SetGatePassage(int /*blocked*/) {}
void CBuilding::StepAnimationRequests() {}

void CBuilding::SetFireMode(uint8_t /*mode*/) {}
