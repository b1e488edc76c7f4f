// Production in the players' tick: CPlayer::Tick for sixteen players with long queues (50
// requests, 20 orders being paid and 30 finished units waiting for delivery each), and the save
// and load of those sixteen players with their full lists (also 10 building orders, 10 waiting
// placements, 20 kept units, 5 income instalments and 50 script values each).

#include "bench/loaded_terrain.h"
#include "core/io/streams/memory_stream.h"
#include "core/io/saved/object_stream.h"
#include "objects/designs/unit_design.h"
#include "players/production/building_order.h"
#include "players/player.h"
#include "players/player_services.h"
#include "players/saved_unit_buffer.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/game/world_slots.h"
#include "world/world.h"
#include "world/world_services.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <utility>
#include <memory>
#include <vector>

namespace {

constexpr int kRequests = 50;
constexpr int kOrders = 20;
constexpr int kReadyUnits = 30;
constexpr int kDesigns = 10;

void StartGame()
{
    BindPlayerServices(true);
    MarkTerrainSetLoaded();
    auto* world = new CWorld();
    world->NewLand(128, 128, 0, 0);
    AddWorld(world, 0, 0);
    for (int i = 0; i < kPlayerSlots; ++i)
        CreatePlayerObject(i, i, 0, 16, 0, 1, nullptr);
}

void EndGame()
{
    RemoveWorld(nullptr, 1);
    RemovePlayer(nullptr);
    GameRecord() = SGameRecord{};
    ResetWorldServices();
}

// Orders far from finished and paid for a long time; the requests not in production are held
// back by a full limit group, so the start pass weighs them all every sixth tick.
void FillQueues(CPlayer& player)
{
    std::vector<int32_t> ids;
    for (int d = 0; d < kDesigns; ++d) {
        CUnitDesign design;
        design.shieldIndex = d;
        const int32_t id = player.RegisterDesign(design);
        CUnitDesign* registered = player.tech->FindDesign(id);
        registered->price = 200000000;
        registered->time = 2000000;
        registered->flags = (d % 2) != 0 ? 0x10 : 0x20;
        ids.push_back(id);
    }
    player.money = 2000000000;
    player.militaryUnitsLimit = {1, 0, 0};
    player.civilUnitsLimit = {1, 0, 0};
    SWorldProductionQueue& queue = player.productionQueues[0];
    for (int r = 0; r < kRequests; ++r)
        queue.entries.push_back(SQueuedProduction{ids[size_t(r % kDesigns)], player.queueSerial++, 0, 0, 0});
    for (int o = 0; o < kOrders; ++o) {
        SProductionOrder order;
        order.designId = queue.entries[size_t(o)].designId;
        order.serial = queue.entries[size_t(o)].serial;
        order.limitKind = SProductionOrder::kNoLimit;
        order.price = 200000000;
        order.remaining = order.total = 2000000;
        order.instalment = order.price / (order.total / 20) + 1;
        order.countdown = o % 21;
        player.productionOrders.push_back(order);
    }
    for (int u = 0; u < kReadyUnits; ++u) {
        SReadyUnit ready;
        ready.design = *player.tech->FindDesign(ids[size_t(u % kDesigns)]);
        ready.mode = uint8_t(u % 3);
        ready.size = 2;
        player.readyUnits.push_back(ready);
    }
}

// The lists of the player that only a saved game reads.
void FillSavedLists(CPlayer& player)
{
    SBuildingOrder order;
    order.price = 5000;
    order.slotsNeeded = 2;
    for (int b = 0; b < 10; ++b) {
        player.buildingOrders.push_back(order);
        player.buildingPlacements.push_back(order);
    }
    SSavedUnitBuffer buffer;
    buffer.key = 1;
    buffer.units.resize(20);
    player.savedUnits.push_back(buffer);
    for (int i = 0; i < 5; ++i)
        player.incomeInstalments.Add(SIncomeInstalment{1000, 100, 20, i});
    for (int i = 0; i < 50; ++i)
        player.scriptData.Add(i);
}

void BM_ProductionTick16(benchmark::State& state)
{
    StartGame();
    for (CPlayer* player : GameRecord().players)
        FillQueues(*player);
    for (auto _ : state)
        for (CPlayer* player : GameRecord().players)
            benchmark::DoNotOptimize(player->Tick(1));
    state.SetLabel("50 requests, 20 orders, 30 ready units each");
    EndGame();
}
BENCHMARK(BM_ProductionTick16)->Unit(benchmark::kMicrosecond);

void BM_SaveLoadPlayers16(benchmark::State& state)
{
    StartGame();
    for (CPlayer* player : GameRecord().players) {
        FillQueues(*player);
        FillSavedLists(*player);
    }
    int64_t bytes = 0;
    bool refused = false;
    for (auto _ : state) {
        void* data = nullptr;
        int length = 0;
        {
            // The players alone: their world players would write the bench's world, which has no
            // level file to save its land against.
            CWorldPlayer* held[kPlayerSlots][kWorldSlots] = {};
            for (int p = 0; p < kPlayerSlots; ++p)
                std::swap(held[p], GameRecord().players[p]->worldPlayers);
            CObjectStream writer(std::make_unique<CMemoryStream>(&data, &length, kStreamWrite));
            for (CPlayer* player : GameRecord().players)
                writer.WriteReference(player);
            refused = refused || writer.Detach() != 1;
            for (int p = 0; p < kPlayerSlots; ++p)
                std::swap(held[p], GameRecord().players[p]->worldPlayers);
        }
        {
            CObjectStream reader(std::make_unique<CMemoryStream>(&data, &length, kStreamRead));
            std::vector<CRefPersistent*> loaded(kPlayerSlots, nullptr);
            for (CRefPersistent*& player : loaded)
                reader.ReadReference(&player);
            refused = refused || reader.EndLoad() != 1;
            for (CRefPersistent* player : loaded)
                if (player != nullptr)
                    player->Release();
        }
        bytes += length;
        std::free(data);
    }
    state.SetBytesProcessed(bytes);
    if (refused)
        state.SkipWithError("a saved player was refused");
    EndGame();
}
BENCHMARK(BM_SaveLoadPlayers16)->Unit(benchmark::kMicrosecond);

} // namespace
