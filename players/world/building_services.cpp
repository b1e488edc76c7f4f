/*
 * Hands out the installed building service, with the do-nothing g_none as the fallback.
 */
#include "players/world/building_services.h"

namespace {
CPlayerBuildingServices g_none;
const TServiceSlot<CPlayerBuildingServices> g_serviceSlot{"CPlayerBuildingServices", &g_none};
} // namespace

CPlayerBuildingServices& PlayerBuildingServices::Get() { return g_serviceSlot.Get(); }
