// The world player's object lists in a busy tick: a walk over 2000 listed units, 500 units
// removed one by one (RemoveUnit, each a search of the list and a shift of the entries behind),
// and 500 units that died found and dropped by one walk.

#include "bench/loaded_terrain.h"
#include "objects/active/active.h"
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

constexpr int kUnits = 2000;
constexpr int kRemoved = 500;

class CBenchUnit : public CActive {
public:
    uint32_t GetClassId() const override { return ClassId::Unit; }
};

struct SListedUnits {
    CPlayer* player = nullptr;
    CWorldPlayer* worldPlayer = nullptr;
    std::vector<CBenchUnit*> units; // one reference each

    SListedUnits()
    {
        MarkTerrainSetLoaded();
        auto* world = new CWorld();
        world->NewLand(128, 128, 0, 0);
        AddWorld(world, 0, 0);
        BindPlayerServices(true);
        player = CreatePlayerObject(0, 0, 0, 1, 1, 1, nullptr);
        worldPlayer = player->GetWorldPlayer(0);
        for (int i = 0; i < kUnits; ++i) {
            auto* unit = new CBenchUnit();
            unit->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive | ObjectFlag::Placed);
            unit->SetOwner(worldPlayer);
            units.push_back(unit);
        }
    }
    ~SListedUnits()
    {
        worldPlayer->ReleaseLists();
        for (CBenchUnit* unit : units)
            unit->Release();
        RemoveWorld(nullptr, 1);
        RemovePlayer(nullptr);
        GameRecord() = SGameRecord{};
        ResetWorldServices();
    }
    void ListAll()
    {
        worldPlayer->ReleaseLists();
        for (CBenchUnit* unit : units) {
            unit->SetFlagBits(ObjectFlag::Initialised);
            worldPlayer->AddUnit(unit, 0, nullptr);
        }
    }
};

void BM_WalkUnitList(benchmark::State& state)
{
    SListedUnits game;
    game.ListAll();
    CObjectRefArray** list = game.worldPlayer->GetUnitList();
    for (auto _ : state) {
        int live = 0;
        for (int32_t i = -1; NextLiveObject(list, &i);)
            ++live;
        benchmark::DoNotOptimize(live);
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_WalkUnitList)->Unit(benchmark::kMicrosecond);

// Every fourth unit leaves, from the front of the list to the back.
void BM_Remove500Units(benchmark::State& state)
{
    SListedUnits game;
    for (auto _ : state) {
        state.PauseTiming();
        game.ListAll();
        state.ResumeTiming();
        for (int i = 0; i < kUnits; i += kUnits / kRemoved)
            game.worldPlayer->RemoveUnit(game.units[size_t(i)], 1);
    }
    state.SetItemsProcessed(state.iterations() * kRemoved);
}
BENCHMARK(BM_Remove500Units)->Unit(benchmark::kMicrosecond);

// Every fourth unit died in the tick; the next walk drops them.
void BM_WalkDropping500Dead(benchmark::State& state)
{
    SListedUnits game;
    CObjectRefArray** list = game.worldPlayer->GetUnitList();
    for (auto _ : state) {
        state.PauseTiming();
        game.ListAll();
        for (int i = 0; i < kUnits; i += kUnits / kRemoved)
            game.units[size_t(i)]->ClearFlagBits(ObjectFlag::Initialised);
        state.ResumeTiming();
        int live = 0;
        for (int32_t i = -1; NextLiveObject(list, &i);)
            ++live;
        benchmark::DoNotOptimize(live);
    }
    state.SetItemsProcessed(state.iterations() * kRemoved);
}
BENCHMARK(BM_WalkDropping500Dead)->Unit(benchmark::kMicrosecond);

} // namespace
