// Sight passes and object searches over a full 256 x 256-tile world: 1,000 units of two sides
// looking around at ranges 1 to 31 cells, and best-object searches among dense cells.
#include "objects/active/active.h"
#include "objects/sight/fog_planes.h"
#include "objects/active/active_services.h"
#include "objects/sight/sight_world.h"
#include "world/game/game_session.h"
#include "world/tiles/cell_lists.h"
#include "world/services/sight_world_service.h"
#include "world/world.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Two players, 0 and 1, enemies of each other; player 0 plays at this computer.
struct SPlayerHandle {
    int number;
};

class CBenchPlayers : public CActiveWorld {
public:
    int GetPlayerNumber(CWorldPlayer* p) override { return reinterpret_cast<SPlayerHandle*>(p)->number; }
    uint16_t GetPlayerBit(CWorldPlayer* p) override { return uint16_t(1u << GetPlayerNumber(p)); }
    uint16_t GetSightMask(CWorldPlayer* p, int which) override
    {
        return which == 0 ? uint16_t(1u << GetPlayerNumber(p)) : 0;
    }
    uint16_t GetEnemyMask(CWorldPlayer* p) override { return uint16_t(1u << (1 - GetPlayerNumber(p))); }
    uint16_t GetLocalPlayerBit() override { return 1; }
};

class CBenchObjectWorld : public CObjectWorld {
public:
    CWorld* world = nullptr;
    uint32_t GetGameTick() const override { return 128u << 6; } // noon
    CWorld* GetPlayerWorld(CWorldPlayer*) override { return world; }
};

class CBenchUnit : public CActive {
public:
    int range = 1;
    int GetSightRange() override { return range; }
    void PlaceAt(uint16_t x, uint16_t y)
    {
        m_position.x = x;
        m_position.y = y;
        m_position.z = 2048;
    }
};

// A deterministic scatter of positions.
uint32_t Next(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

class CBenchWorld {
    // A game session of its own, in which nothing is explored yet.
    CGameSession m_session;
    CGameSessionScope m_current{m_session};

public:
    explicit CBenchWorld(int objectsPerCell, int units)
    {
        DeleteAllCellLists();
        ProgramContext().Bind<CActiveWorld>(&m_players);
        ProgramContext().Bind<CObjectWorld>(&m_objectWorld);
        ProgramContext().Bind<CSightWorld>(&m_sight);
        m_world.rect = {0, 0, 256, 256};
        m_objectWorld.world = &m_world;
        uint32_t state = 12345;
        for (int i = 0; i < units; ++i)
            Add(uint16_t(Next(state)), uint16_t(Next(state)), i & 1);
        for (int cell = 0; cell < kCellCount && objectsPerCell > 0; ++cell)
            for (int k = 0; k < objectsPerCell; ++k)
                Add(uint16_t((cell % 64) * 1024 + Next(state) % 1024),
                    uint16_t((cell / 64) * 1024 + Next(state) % 1024), 1);
    }
    ~CBenchWorld()
    {
        DeleteAllCellLists();
        m_units.clear();
        ProgramContext().Bind<CSightWorld>(nullptr);
        ProgramContext().Bind<CObjectWorld>(nullptr);
        ProgramContext().Bind<CActiveWorld>(nullptr);
    }

    std::vector<std::unique_ptr<CBenchUnit>>& Units() { return m_units; }

private:
    void Add(uint16_t x, uint16_t y, int player)
    {
        auto unit = std::make_unique<CBenchUnit>();
        unit->SetFlagBits(ObjectFlag::Initialised);
        unit->SetOwner(reinterpret_cast<CWorldPlayer*>(&m_handles[player]));
        unit->PlaceAt(x, y);
        unit->SetSeenMask(0xFFFF);
        // Scattered hit points, so that best-object searches keep finding better candidates
        // rather than ties.
        unit->SetMaxHitPoints(1000);
        unit->SetHitPoints(1 + int(Next(m_hitPointState) % 1000));
        CWorld::AddToCell(unit.get(), -1, -1);
        Planes().playerMask[CellIndex(x >> 10, y >> 10)] |= uint16_t(1u << player);
        m_units.push_back(std::move(unit));
    }

    CBenchPlayers m_players;
    CBenchObjectWorld m_objectWorld;
    CWorldSightService m_sight;
    CWorld m_world;
    SPlayerHandle m_handles[2] = {{0}, {1}};
    uint32_t m_hitPointState = 777;
    std::vector<std::unique_ptr<CBenchUnit>> m_units;
};

// One sight pass of 1,000 units; argument: the sight range of all (0: ranges 1..31 mixed).
void BM_SightPass1000Units(benchmark::State& state)
{
    CBenchWorld bench(0, 1000);
    int i = 0;
    for (auto& unit : bench.Units())
        unit->range = state.range(0) != 0 ? int(state.range(0)) : 1 + (i++ % 31);
    for (auto _ : state) {
        for (auto& unit : bench.Units())
            unit->BeginSightPass(0);
        for (auto& unit : bench.Units())
            unit->UpdateSight();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SightPass1000Units)->Arg(1)->Arg(8)->Arg(16)->Arg(31)->Arg(0)->Unit(benchmark::kMillisecond);

// FindBestObject from the middle of a world whose every cell holds enemies; arguments: radius,
// objects per cell, criterion (1 nearest; 2 weakest and 16 most damaged look at every cell of the
// circle).
void BM_FindBestObjectDense(benchmark::State& state)
{
    CBenchWorld bench(int(state.range(1)), 1);
    CBenchUnit& searcher = *bench.Units().front();
    searcher.PlaceAt(128 * 256, 128 * 256);
    for (auto _ : state) {
        CGameObject* best = searcher.FindBestObject(15, 1, int(state.range(2)), 15, int(state.range(0)));
        benchmark::DoNotOptimize(best);
        if (best != nullptr)
            best->Release();
    }
}
BENCHMARK(BM_FindBestObjectDense)
    ->Args({5, 4, 1})
    ->Args({15, 4, 1})
    ->Args({31, 4, 1})
    ->Args({5, 4, 2})
    ->Args({15, 4, 2})
    ->Args({31, 4, 2})
    ->Args({31, 1, 2})
    ->Args({31, 4, 16})
    ->Unit(benchmark::kMicrosecond);

} // namespace
