// Production orders: a production request of the main tick becomes an order at a factory of the
// computer player (command 303 with the design number), remembered as a pending unit until the
// unit arrives.

#include "ai/ai_command_log.h"
#include "ai/ai_player.h"

#include "buildings/building.h"
#include "objects/commands/command.h"
#include "objects/designs/unit_design.h"
#include "players/player.h"
#include "players/tech/design_chooser.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"

namespace {

constexpr uint32_t kDesignOfKind13Factory = 0x100;
constexpr uint32_t kDesignOfKind15Factory = 0x200;
constexpr uint16_t kAddToProduction = 303;

CBuilding* FirstBuildingOfKind(CWorldPlayer& worldPlayer, int32_t kind)
{
    CObjectRefArray** list = worldPlayer.GetBuildingList();
    for (int32_t i = -1; NextLiveObject(list, &i);) {
        CBuilding* building = CBuilding::From((**list)[i]);
        if (building != nullptr && building->GetKind() == kind)
            return building;
    }
    return nullptr;
}

} // namespace

int CAIPlayer::OrderProduction(int32_t value, int slot)
{
    CPlayer* owner = Owner();
    if (owner == nullptr || worldPlayer == nullptr || owner->tech == nullptr)
        return 0;
    const int32_t design = CurrentDesign(slot);
    if (design == -1)
        return 0;
    const CUnitDesign* record = owner->tech->FindDesign(design);
    if (worldPlayer->CountTypeEntries(design) >= 2 || record == nullptr)
        return 0;
    CBuilding* factory = nullptr;
    if ((record->flags & kDesignOfKind13Factory) != 0)
        factory = FirstBuildingOfKind(*worldPlayer, eBuildingLandingZone);
    else if ((record->flags & kDesignOfKind15Factory) != 0)
        factory = FirstBuildingOfKind(*worldPlayer, eBuildingAirport);
    if (factory == nullptr)
        return 0;
    factory->AddRef(); // the pending unit's reference, taken before the order may change the lists
    CCommand* command = new CCommand(kAddToProduction);
    command->m_parameter = design;
    LogAICommandTo(*command, factory);
    factory->ExecuteCommand(command);
    command->Release();
    pendingUnits.Append(SAIPendingUnit{factory, slot, design, 0, nullptr, value});
    return 1;
}
