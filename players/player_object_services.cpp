/*
 * Hands out the player object service, with a default whose base-class methods answer neutrally.
 */
#include "players/player_object_services.h"

namespace {
CPlayerObjectServices g_none;
const TServiceSlot<CPlayerObjectServices> g_serviceSlot{"CPlayerObjectServices", &g_none};
} // namespace

CPlayerObjectServices& PlayerObjectServices::Get() { return g_serviceSlot.Get(); }
