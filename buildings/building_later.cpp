// Building operations whose behaviour belongs to parts of the subsystem that are not built yet
// (mines, recyclers, supply centers, limit counts). Each is named here and does nothing, so that
// the tick, death and removal paths already call them where they belong; the file that builds one
// takes its body out of here.

#include "buildings/building.h"

void CBuilding::SupplyCenterTick() {}
void CBuilding::MineTick() {}
void CBuilding::RecyclerTick() {}
