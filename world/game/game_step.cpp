/*
 * Runs one tick of the program, choosing by the state in the game record between the full game
 * step and a smaller menu step. The full step fixes the tick number first, derives the pass flags
 * from it, then ticks players, worlds and interface in that order. Several stages change the
 * current world, so both paths end by making the viewed world current, if there is one.
 */
#include "world/game/game_step.h"

#include "world/game/game_record.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"
#include "world/game/world_slots.h"
#include "world/services/player_objects.h"

namespace {

void MakeControlledWorldCurrent(IGameInterface& gi)
{
    if (CWorldPlayer* controlled = gi.ControlledWorldPlayer())
        SetCurrentWorld(PlayerObjects::Get().GetWorld(controlled));
}

int MenuStep(uint32_t flags)
{
    SGameRecord& record = GameRecord();
    // The menu step has its own counter and leaves tickCount, which holds the time of day, alone.
    ++record.editorTickCount;
    if (record.interface) {
        MakeControlledWorldCurrent(*record.interface);
        record.interface->Update(flags);
    }
    if (record.editorTickCount % 11 == 0)
        WorldServices().worldMap->Refresh();
    if (CWorld* viewed = GetViewWorld(-1))
        SetCurrentWorld(viewed);
    return 0;
}

} // namespace

uint32_t TickFlagsFor(uint32_t tick, bool fullRefresh, uint32_t flags)
{
    // Tick 399 (19 x 21) gets both periodic passes. Bits already in flags are kept.
    if (tick % 21 == 0)
        flags |= eTickCellPass;
    if (fullRefresh)
        flags |= eTickCellPass | eTickFullRefresh;
    if (tick % 19 == 0 || fullRefresh)
        flags |= eTickSlowPass;
    return flags;
}

int GameStep(uint32_t flags)
{
    SGameRecord& record = GameRecord();
    if (record.state > eGameNetwork)
        return MenuStep(flags);

    SGameServices& services = GameServices();
    const uint32_t t = ++record.tickCount;
    const SAutoSaveSettings& autoSave = AutoSaveSettings();
    if (autoSave.enabled != 0) {
        const uint32_t period = AutoSavePeriodTicks(autoSave.minutes, services.pacing->GameRate());
        // A zero period would make the remainder divide by zero.
        if (period != 0 && t % period == 0)
            services.flow->AutoSave();
    }
    services.flow->CheckPendingMissionSaves();
    services.flow->CampaignTick(flags);
    flags = TickFlagsFor(t, record.fullRefresh != 0, flags);
    services.objects->AdvanceUnitCounters();

    // Slots are read again on every turn: a tick may remove players or worlds.
    for (int i = 0; i < kPlayerSlots; ++i)
        if (CPlayer* player = record.players[i])
            PlayerObjects::Get().Tick(player, flags);
    for (int slot = 0; slot < kWorldSlots; ++slot) {
        if (CWorld* world = GetWorldSlot(slot)) {
            SetCurrentWorld(world);
            world->Tick(flags);
        }
    }
    if (record.interface && record.interface->ControlledWorldPlayer()) {
        MakeControlledWorldCurrent(*record.interface);
        record.interface->Update(flags);
    }

    IWorldMapServices& map = *WorldServices().worldMap;
    CWorld* viewed = GetViewWorld(-1);
    // Without a viewed world the request stays set, so the following ticks keep all three pass
    // flags until there is something to redraw.
    if (record.fullRefresh && viewed != nullptr) {
        map.RedrawAll();
        record.fullRefresh = 0;
    }
    if (t % 11 == 0 && viewed != nullptr)
        map.Refresh();
    if (viewed != nullptr)
        SetCurrentWorld(viewed);
    return 0;
}
