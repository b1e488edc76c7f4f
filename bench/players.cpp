// The players' part of a game tick: CPlayer::Tick for sixteen players in one world (idle, and
// each with one order of its own to carry out), and one order handed to 200 selected units
// (queued, then delivered by the owner's tick to every unit's receive-command operation).

#include "bench/loaded_terrain.h"
#include "objects/active/active.h"
#include "objects/commands/command.h"
#include "players/player.h"
#include "players/player_services.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/world.h"
#include "world/world_services.h"
#include "world/game/world_slots.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void StartWorld()
{
    BindPlayerServices(true);
    MarkTerrainSetLoaded();
    auto* world = new CWorld();
    world->NewLand(128, 128, 0, 0);
    AddWorld(world, 0, 0);
}

void EndGame()
{
    RemoveWorld(nullptr, 1);
    RemovePlayer(nullptr);
    GameRecord() = SGameRecord{};
    ResetWorldServices();
}

void BM_PlayerTick16(benchmark::State& state)
{
    const bool withOrders = state.range(0) != 0;
    StartWorld();
    for (int i = 0; i < kPlayerSlots; ++i)
        CreatePlayerObject(i, i, 0, 16, 0, 1, nullptr);
    CCommand* command = new CCommand(352); // the units' transport direction: a player's own command

    for (auto _ : state) {
        if (withOrders)
            for (CPlayer* player : GameRecord().players)
                player->GetWorldPlayer(0)->QueueOrder(command, nullptr);
        for (CPlayer* player : GameRecord().players)
            benchmark::DoNotOptimize(player->Tick(1));
    }
    state.SetLabel(withOrders ? "one order each" : "idle");
    command->Release();
    EndGame();
}
BENCHMARK(BM_PlayerTick16)->ArgNames({"orders"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_OrderTo200Units(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    StartWorld();
    CPlayer* player = CreatePlayerObject(0, 0, 0, 1, 1, 1, nullptr);
    CWorldPlayer* worldPlayer = player->GetWorldPlayer(0);
    CObjectRefArray selection;
    std::vector<CActive*> units;
    for (int i = 0; i < count; ++i) {
        auto* unit = new CActive();
        unit->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive | ObjectFlag::Placed);
        unit->SetOwner(worldPlayer);
        selection.Add(unit);
        units.push_back(unit);
    }
    CObjectRefArray* list = &selection;
    CCommand* command = new CCommand(100);

    for (auto _ : state) {
        worldPlayer->QueueOrder(command, &list);
        benchmark::DoNotOptimize(player->Tick(1));
    }
    state.SetItemsProcessed(state.iterations() * count);
    command->Release();
    selection.RemoveAll();
    for (CActive* unit : units) {
        unit->ClearFlagBits(ObjectFlag::Alive);
        unit->Release();
    }
    EndGame();
}
BENCHMARK(BM_OrderTo200Units)->ArgNames({"units"})->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
