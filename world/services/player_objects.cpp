/*
 * Hands out the bound player services, with g_none as the fallback.
 */
#include "world/services/player_objects.h"

namespace {

IPlayerObjects g_none;
const TServiceSlot<IPlayerObjects> g_playersSlot{"IPlayerObjects", &g_none};

} // namespace

IPlayerObjects& PlayerObjects::Get() { return g_playersSlot.Get(); }
