// Building operations whose behaviour belongs to parts of the subsystem that are not built yet.
// Each is named here and does nothing, so that the callers already call them where they belong;
// the file that builds one takes its body out of here.

#include "buildings/building.h"

void CBuilding::SetFireMode(uint8_t /*mode*/) {}
