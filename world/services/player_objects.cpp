#include "world/services/player_objects.h"

namespace {

IPlayerObjects g_none;
IPlayerObjects* g_players = nullptr;

} // namespace

void PlayerObjects::Set(IPlayerObjects* players) { g_players = players; }

IPlayerObjects& PlayerObjects::Get() { return g_players != nullptr ? *g_players : g_none; }
