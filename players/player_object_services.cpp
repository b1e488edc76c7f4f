#include "players/player_object_services.h"

#include "core/app/service_seam.h"

namespace {
CPlayerObjectServices g_none;
CPlayerObjectServices* g_service = nullptr;
} // namespace

void PlayerObjectServices::Set(CPlayerObjectServices* service) { g_service = service; }

CPlayerObjectServices& PlayerObjectServices::Get() { return g_service != nullptr ? *g_service : g_none; }

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_playerObjectServicesSeam{"CPlayerObjectServices",
                                              [] { return IsRealService(&PlayerObjectServices::Get()); }};
} // namespace
