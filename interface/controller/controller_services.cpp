#include "interface/controller/controller_services.h"

#include "core/app/service_seam.h"
#include "interface/controller/game_interface.h"
#include "players/player.h"
#include "players/profiles/profiles.h"
#include "world/game/game_record.h"

#include <cstdio>
#include <cstring>

namespace {

IControllerServices* g_services = nullptr;

IControllerServices& DefaultServices()
{
    static IControllerServices services;
    return services;
}


} // namespace

std::u16string IControllerServices::FormatClockText(int hours, int minutes)
{
    return CGameInterface::FormatClockText(hours, minutes);
}

std::u16string IControllerServices::FormatWindText(int strength, int32_t x, int32_t y)
{
    return CGameInterface::FormatWindText(strength, x, y);
}

void IControllerServices::RecordVideoName(const std::string& name) { Profiles().AddSeenVideo(name.c_str()); }

IControllerServices& ControllerServices() { return g_services != nullptr ? *g_services : DefaultServices(); }
void SetControllerServices(IControllerServices* services) { g_services = services; }

int IControllerServices::FirstAllianceRequester(int playerIndex)
{
    const CPlayer* player = playerIndex >= 0 && playerIndex < kPlayerSlots ? GetPlayerSlot(playerIndex) : nullptr;
    return player != nullptr ? player->GetFirstOfferFrom() : -1;
}

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_controllerServicesSeam{"IControllerServices", [] { return IsRealService(&ControllerServices()); }};
} // namespace
