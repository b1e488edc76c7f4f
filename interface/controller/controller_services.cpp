/*
 * Supplies the default service answers that need other modules, and the slot through which callers
 * reach the services in use. Clock and wind texts go to the controller's static formatters.
 */
#include "interface/controller/controller_services.h"

#include "interface/controller/game_interface.h"
#include "players/player.h"
#include "players/profiles/profiles.h"
#include "world/game/game_record.h"

#include <cstdio>
#include <cstring>

namespace {

IControllerServices& DefaultServices()
{
    // Being local, the object is constructed on first call, which the slot's initialiser below
    // makes during static initialisation.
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

namespace {
const TServiceSlot<IControllerServices> g_controllerServicesSlot{"IControllerServices", &DefaultServices()};
} // namespace

IControllerServices& ControllerServices() { return g_controllerServicesSlot.Get(); }

int IControllerServices::FirstAllianceRequester(int playerIndex)
{
    // The range test must come before the slot lookup; a bad index or an empty slot both give -1.
    const CPlayer* player = playerIndex >= 0 && playerIndex < kPlayerSlots ? GetPlayerSlot(playerIndex) : nullptr;
    return player != nullptr ? player->GetFirstOfferFrom() : -1;
}
