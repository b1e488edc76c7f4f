#include "world/services/player_objects.h"

#include "core/app/service_seam.h"

namespace {

IPlayerObjects g_none;
IPlayerObjects* g_players = nullptr;

} // namespace

void PlayerObjects::Set(IPlayerObjects* players) { g_players = players; }

IPlayerObjects& PlayerObjects::Get() { return g_players != nullptr ? *g_players : g_none; }

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_playerObjectsSeam{"IPlayerObjects", [] { return IsRealService(&PlayerObjects::Get()); }};
} // namespace
