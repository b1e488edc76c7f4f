// The computer players' main tick: 8 to 16 computer players of one world ticked over 4,800 world
// ticks (their steps spread over the ticks by their player numbers), and a one-shot rescan of a
// world player's 1,000 units into the computer player's lists and pools.

#include "ai/ai_player.h"
#include "ai/ai_services.h"
#include "bench/loaded_terrain.h"
#include "objects/active/active.h"
#include "players/player.h"
#include "players/player_services.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/game/world_slots.h"
#include "world/world.h"
#include "world/world_services.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kComputerPlayerKind = 16; // the set-up kind of computer players

class CBenchUnit : public CActive {
public:
    uint32_t GetClassId() const override { return ClassId::Unit; }
};

// The constructor registers one world and its players in program-wide state and the destructor
// takes them out again, so two of these must not be alive at once.
struct SComputerGame {
    CWorld* world = nullptr;
    std::vector<CWorldPlayer*> players;

    explicit SComputerGame(int count)
    {
        MarkTerrainSetLoaded();
        world = new CWorld();
        world->NewLand(128, 128, 0, 0);
        AddWorld(world, 0, 0);
        BindPlayerServices(true);
        BindComputerPlayers(true);
        for (int i = 0; i < count; ++i) {
            // The same i serves as world slot and player number, and the slot is flagged before
            // its player is created.
            world->levelInfo.slots[i].slotFlags = 1;
            CPlayer* player = CreatePlayerObject(i, i, 0, kComputerPlayerKind, 0, 1, nullptr);
            player->money = 1000;
            players.push_back(player->GetWorldPlayer(0));
        }
    }
    ~SComputerGame()
    {
        // The lists are released first, while the world and the players still exist.
        for (CWorldPlayer* player : players)
            player->ReleaseLists();
        RemoveWorld(nullptr, 1);
        RemovePlayer(nullptr);
        BindComputerPlayers(false);
        GameRecord() = SGameRecord{};
        ResetWorldServices();
    }
};

void BM_AIPlayerTick(benchmark::State& state)
{
    const int count = int(state.range(0));
    constexpr int32_t kTicks = 4800;
    for (auto _ : state) {
        state.PauseTiming();
        {
            // The inner block makes the game's destructor run at its closing brace, while the
            // timer is paused, so neither set-up nor teardown counts.
            SComputerGame game(count);
            state.ResumeTiming();
            for (int32_t t = 0; t < kTicks; ++t) {
                // Nothing else here advances the world's clock, so it is set by hand to the tick
                // that each player is then given.
                game.world->tickCount = t;
                for (CWorldPlayer* player : game.players)
                    player->AIPlayerTick(uint32_t(t));
            }
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    // Per computer player and tick.
    state.SetItemsProcessed(state.iterations() * kTicks * count);
}
// With 8 players an iteration counts 4800 * 8 = 38,400 items, with 16 it counts 76,800.
BENCHMARK(BM_AIPlayerTick)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_RescanUnits(benchmark::State& state)
{
    constexpr int kUnits = 1000;
    SComputerGame game(1);
    CWorldPlayer* owner = game.players[0];
    CAIPlayer* ai = AIPlayerOf(owner);
    std::vector<CBenchUnit*> units;
    for (int i = 0; i < kUnits; ++i) {
        auto* unit = new CBenchUnit();
        unit->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive | ObjectFlag::Placed);
        unit->SetOwner(owner);
        owner->AddUnit(unit, 0, nullptr);
        units.push_back(unit);
    }
    game.world->tickCount = 11;
    for (auto _ : state) {
        // Set again before each tick, so that every iteration asks for a rescan whatever the last
        // tick left in the flags.
        ai->features2 |= AIFeature2::RescanUnits;
        ai->AIPlayerTick();
        state.PauseTiming();
        // Emptied off the clock, so that units pooled by one iteration are not still there in the
        // next.
        for (CAIObjectList& pool : ai->groundPools)
            pool.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
    // The lists let go of the units before the loop below releases them; the game's destructor
    // calls ReleaseLists once more, on lists already released.
    owner->ReleaseLists();
    for (CBenchUnit* unit : units)
        unit->Release();
}
BENCHMARK(BM_RescanUnits)->Unit(benchmark::kMillisecond);

} // namespace
