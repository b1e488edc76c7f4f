#include "players/player_object_services.h"

namespace {
CPlayerObjectServices g_none;
CPlayerObjectServices* g_service = nullptr;
} // namespace

void PlayerObjectServices::Set(CPlayerObjectServices* service) { g_service = service; }

CPlayerObjectServices& PlayerObjectServices::Get() { return g_service != nullptr ? *g_service : g_none; }
