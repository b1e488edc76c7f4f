#include "players/world/building_services.h"

namespace {
CPlayerBuildingServices g_none;
CPlayerBuildingServices* g_service = nullptr;
} // namespace

void PlayerBuildingServices::Set(CPlayerBuildingServices* service) { g_service = service; }

CPlayerBuildingServices& PlayerBuildingServices::Get() { return g_service != nullptr ? *g_service : g_none; }
