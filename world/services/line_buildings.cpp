/*
 * Holds the do-nothing default service and the slot that callers reach it through.
 */
#include "world/services/line_buildings.h"

namespace {

CLineBuildings g_none;
const TServiceSlot<CLineBuildings> g_lineBuildingsSlot{"CLineBuildings", &g_none};

} // namespace

CLineBuildings& LineBuildings::Get() { return g_lineBuildingsSlot.Get(); }
