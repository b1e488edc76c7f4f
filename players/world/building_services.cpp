#include "players/world/building_services.h"

#include "core/app/service_seam.h"

namespace {
CPlayerBuildingServices g_none;
CPlayerBuildingServices* g_service = nullptr;
} // namespace

void PlayerBuildingServices::Set(CPlayerBuildingServices* service) { g_service = service; }

CPlayerBuildingServices& PlayerBuildingServices::Get() { return g_service != nullptr ? *g_service : g_none; }

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_playerBuildingServicesSeam{"CPlayerBuildingServices",
                                                [] { return IsRealService(&PlayerBuildingServices::Get()); }};
} // namespace
