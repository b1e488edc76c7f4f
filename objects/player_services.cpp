/*
 * Keeps one shared pointer to the players service and builds player masks through it, with a plain
 * base-class object answering while the pointer is null.
 */
#include "objects/player_services.h"

namespace {
CPlayerServices* g_services = nullptr;
CPlayerServices g_noPlayers;
} // namespace

void PlayerServices::Set(CPlayerServices* services) { g_services = services; }

CPlayerServices& PlayerServices::Get() { return g_services ? *g_services : g_noPlayers; }

uint16_t PlayerServices::OwnBit(CWorldPlayer* worldPlayer)
{
    if (worldPlayer == nullptr)
        return 0;
    const int number = Get().GetPlayerNumber(worldPlayer);
    // The range test keeps the bit within the mask: number 3 gives 0x0008, 16 gives 0.
    return number >= 0 && number < 16 ? uint16_t(1u << number) : 0;
}

uint16_t PlayerServices::SideMask(CWorldPlayer* worldPlayer)
{
    if (worldPlayer == nullptr)
        return 0;
    CPlayerServices& services = Get();
    return uint16_t(services.GetFirstSightMask(worldPlayer) | services.GetSecondSightMask(worldPlayer));
}
