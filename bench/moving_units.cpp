// Moving ground units: the game step of a 256 x 256 world with 500, 5,000 and 20,000 units that
// are sent on and on to new tiles, and with as many idle units: the mean, 99th percentile and
// worst step, the step time per unit, the units whose tile changed (in the mean step and at least
// once over the run, and the step in which the last of them first did) and the allocations a step
// makes (over all steps, and over the last quarter, once the lists and routes have grown). Also a make-way evaluation
// that runs down a one-tile corridor full of units, and the tiles the less crowded tile search looks at on crowded
// flight levels.

#include "bench/loaded_terrain.h"
#include "bench/unit_templates.h"
#include "objects/system/object_services.h"
#include "units/movement/move_limiters.h"
#include "units/unit.h"
#include "world/tiles/cell_lists.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/game/game_step.h"
#include "world/services/object_model_services.h"
#include "world/services/object_world_service.h"
#include "world/path/path_sectors.h"
#include "world/path/unit_route.h"
#include "world/world.h"
#include "world/game/world_slots.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

// Every allocation of the program (operator new allocates through malloc too) is counted, so
// that a step can be checked for them.
namespace {
uint64_t g_allocations = 0;
}

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size)
{
    ++g_allocations;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size)
{
    ++g_allocations;
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size)
{
    ++g_allocations;
    return __libc_realloc(p, size);
}
void free(void* p) { __libc_free(p); }
}

namespace {

constexpr int kSize = 256;
constexpr int kMargin = 16;

using benchunits::kRover;

// A ground unit that may stand on land classes 0 to 3.
struct CBenchTemplates : benchunits::CBenchTemplates {
    CBenchTemplates()
    {
        record.landClasses = 4;
        record.movement = 1;
    }
};

uint32_t Draw(uint32_t& seed)
{
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}

// A 256 x 256 world of open land with scattered rocks, its path graph built, and the units'
// services bound; units placed on free tiles.
class CBenchField {
public:
    CBenchField()
    {
        std::memset(&Planes(), 0, sizeof(SWorldPlanes));
        MarkTerrainSetLoaded();
        ProgramContext().Bind<CTemplateSource>(&templates);
        ProgramContext().Bind<CMeshLibrary>(&templates);
        ProgramContext().Bind<CObjectWorld>(&objects);
        world = new CWorld();
        world->NewLand(kSize, kSize, 0, 0);
        AddWorld(world, 0, 0);
        uint32_t seed = 99;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                uint32_t& word = Planes().tileWord[TileIndex(x, y)];
                if (x < kMargin || y < kMargin || x >= kSize - kMargin || y >= kSize - kMargin)
                    word = TileWord::kMargin;
                else
                    word = (Draw(seed) % 100 < 4 ? TileWord::kClassRock : TileWord::kClassFree) | TileWord::kJoins;
                Planes().groundHeight[TileIndex(x, y)] = kFlatGround;
            }
        RebuildPathSectors(*world, world->rect, 0);
        // The game step advances the route limiters through the object model's unit counters,
        // as in the game.
        BindUnitCounters(&ResetMoveLimiters, &AdvanceMoveLimiters);
        GameServices().objects = &objectModel;
        ResetMoveLimiters();
        GameRecord().state = eGameSingle;
        AutoSaveSettings().enabled = 0;
    }
    ~CBenchField()
    {
        for (CUnit* unit : units)
            unit->Release();
        RemoveWorld(nullptr, 1);
        DeleteAllCellLists();
        GameRecord() = SGameRecord{};
        BindUnitCounters(nullptr, nullptr);
        ResetGameServices();
        ResetWorldServices();
        ProgramContext().Bind<CObjectWorld>(nullptr);
        ProgramContext().Bind<CMeshLibrary>(nullptr);
        ProgramContext().Bind<CTemplateSource>(nullptr);
    }
    std::pair<int, int> FreeTile()
    {
        for (;;) {
            const int x = kMargin + int(Draw(seed) % (kSize - 2 * kMargin));
            const int y = kMargin + int(Draw(seed) % (kSize - 2 * kMargin));
            const uint32_t word = Planes().tileWord[TileIndex(x, y)];
            if ((word & TileWord::kClassMask) == TileWord::kClassFree && TileWord::Occupant(word, 0) == 0)
                return {x, y};
        }
    }
    CUnit* Place(int x, int y)
    {
        auto* unit = new CUnit;
        unit->InitFromTemplate(kRover);
        unit->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
        unit->PlaceOnTile(x, y, 0, 0, 1, 0);
        units.push_back(unit);
        return unit;
    }
    void SendOn(CUnit* unit)
    {
        const auto [x, y] = FreeTile();
        unit->SetOrderArgs(2, int16_t(x), int16_t(y), 0);
    }

    CBenchTemplates templates;
    CWorldObjectService objects;
    CObjectModelServices objectModel;
    CWorld* world = nullptr;
    std::vector<CUnit*> units;
    uint32_t seed = 4711;
};

// The tile of a unit, to tell which units changed tile in a step.
uint32_t TileKey(const CUnit& unit)
{
    const SMapPosition& at = unit.GetPosition();
    return uint32_t(at.TileX()) | uint32_t(at.TileY()) << 8 | uint32_t(at.Layer()) << 16;
}

// Runs the steps of the benchmark over the field's units and reports the step times (mean, 99th
// percentile, worst, per unit), the units that changed tile and the allocations of the steps.
// With `orders`, every unit has a target and gets a new one when it comes to rest.
void RunSteps(benchmark::State& state, CBenchField& field, bool orders)
{
    const size_t count = field.units.size();
    std::vector<uint32_t> tiles(count);
    std::vector<uint8_t> moved(count, 0);
    // Units that had a route (a region path or queued steps) at the end of some step, and how many
    // had one by the 40th step; the units that changed tile by the 40th and the 100th step.
    std::vector<uint8_t> routed(count, 0);
    size_t routedBy40 = 0;
    size_t movedBy40 = 0;
    size_t movedBy100 = 0;
    const uint32_t tilesBefore = TilesSearched();
    const uint32_t evaluationsBefore = MakeWayEvaluations();
    std::vector<double> times;
    times.reserve(size_t(state.max_iterations));
    int64_t tileChanges = 0;
    uint64_t allocations = 0;
    uint64_t lateAllocations = 0;
    size_t lateSteps = 0;
    size_t lastStart = 0;
    const size_t lateFrom = size_t(state.max_iterations) * 3 / 4;
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i)
            tiles[i] = TileKey(*field.units[i]);
        const uint64_t allocationsBefore = g_allocations;
        const auto start = std::chrono::steady_clock::now();
        GameStep(0);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        allocations += g_allocations - allocationsBefore;
        if (times.size() >= lateFrom) {
            lateAllocations += g_allocations - allocationsBefore;
            ++lateSteps;
        }
        times.push_back(took.count());
        for (size_t i = 0; i < count; ++i) {
            CUnit* unit = field.units[i];
            if (TileKey(*unit) != tiles[i]) {
                ++tileChanges;
                if (moved[i] == 0)
                    lastStart = times.size();
                moved[i] = 1;
            }
            if (unit->RouteRegions().GetCount() > 0 || RouteSteps::Count(unit->Motion().routeSteps) > 0)
                routed[i] = 1;
            if (orders && unit->GetState() == CommandableState::Idle)
                field.SendOn(unit);
        }
        if (times.size() == 40) {
            routedBy40 = size_t(std::count(routed.begin(), routed.end(), uint8_t(1)));
            movedBy40 = size_t(std::count(moved.begin(), moved.end(), uint8_t(1)));
        }
        if (times.size() == 100)
            movedBy100 = size_t(std::count(moved.begin(), moved.end(), uint8_t(1)));
    }
    if (times.empty())
        return;
    double total = 0;
    for (double t : times)
        total += t;
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const double steps = double(times.size());
    state.counters["mean_ms"] = total / steps;
    state.counters["p99_ms"] = sorted[std::min(sorted.size() - 1, size_t(steps * 0.99))];
    state.counters["worst_ms"] = sorted.back();
    state.counters["worst_step"] = double(std::max_element(times.begin(), times.end()) - times.begin());
    state.counters["us_per_unit"] = 1000.0 * total / steps / double(count);
    state.counters["tile_changes"] = double(tileChanges) / steps;
    state.counters["units_moved"] = double(std::count(moved.begin(), moved.end(), uint8_t(1)));
    state.counters["allocs"] = double(allocations) / steps;
    state.counters["allocs_late"] = lateSteps > 0 ? double(lateAllocations) / double(lateSteps) : 0;
    state.counters["last_start"] = double(lastStart);
    state.counters["tiles_searched"] = double(TilesSearched() - tilesBefore) / steps;
    state.counters["makeway_evals"] = double(MakeWayEvaluations() - evaluationsBefore) / steps;
    state.counters["routed"] = double(std::count(routed.begin(), routed.end(), uint8_t(1)));
    state.counters["routed_40"] = double(routedBy40);
    state.counters["moved_40"] = double(movedBy40);
    state.counters["moved_100"] = double(movedBy100);
}

// Units given a move order on the first step (as a group order gives them), each sent on to a
// new tile when it comes to rest; 400 steps, 20 seconds of game time.
void BM_GameStepWithMovingUnits(benchmark::State& state)
{
    CBenchField field;
    const int count = int(state.range(0));
    for (int i = 0; i < count; ++i) {
        const auto [x, y] = field.FreeTile();
        field.SendOn(field.Place(x, y));
    }
    RunSteps(state, field, true);
}
BENCHMARK(BM_GameStepWithMovingUnits)
    ->ArgName("units")
    ->Arg(500)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond);

// One move order to a group of units standing together in the north-west of the map: each goes
// to its place round one point in the south-east (its place in the group kept, as the group move
// order's formation gives it); 100 steps. last_start is the step in which the last of them first
// changed its tile: how long the order keeps units waiting.
void BM_GroupOrderToOnePlace(benchmark::State& state)
{
    CBenchField field;
    const int count = int(state.range(0));
    const int side = int(std::ceil(std::sqrt(double(count) / 0.8)));
    std::vector<std::pair<int, int>> places;
    for (int y = 20; y < kSize - kMargin && int(places.size()) < count; ++y)
        for (int x = 20; x < 20 + side && int(places.size()) < count; ++x) {
            const uint32_t word = Planes().tileWord[TileIndex(x, y)];
            if ((word & TileWord::kClassMask) == TileWord::kClassFree)
                places.push_back({x, y});
        }
    const int goalX = kSize - kMargin - 10 - side / 2, goalY = kSize - kMargin - 10 - side / 2;
    for (const auto& [x, y] : places) {
        CUnit* unit = field.Place(x, y);
        const int tx = std::clamp(goalX + (x - 20 - side / 2), kMargin + 1, kSize - kMargin - 2);
        const int ty = std::clamp(goalY + (y - 20 - side / 2), kMargin + 1, kSize - kMargin - 2);
        unit->SetOrderArgs(2, int16_t(tx), int16_t(ty), 0);
    }
    RunSteps(state, field, false);
}
BENCHMARK(BM_GroupOrderToOnePlace)
    ->ArgName("units")
    ->Arg(500)
    ->Arg(5000)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

// One move order to a group of units spread over the west of the map (a quarter of its tiles):
// each goes to its place in a square round one point in the east, the places given in the order
// of the units' rows and columns (as a formation keeps them); 100 steps. Every unit is free to
// start: what keeps one waiting is its route. The start tiles are drawn from the given seed: the
// last first move of one group tells little, as it comes from a few units that meet a crowd or a
// passing column by chance, so 5,000 units are run from several seeds.
void BM_GroupOrderAcrossTheMap(benchmark::State& state)
{
    CBenchField field;
    const int count = int(state.range(0));
    std::vector<std::pair<int, int>> starts;
    const int westRight = kMargin + std::min(kSize - 2 * kMargin, count * 4 / (kSize - 2 * kMargin) + 1);
    uint32_t seed = uint32_t(state.range(1));
    while (int(starts.size()) < count) {
        const int x = kMargin + int(Draw(seed) % uint32_t(westRight - kMargin));
        const int y = kMargin + int(Draw(seed) % uint32_t(kSize - 2 * kMargin));
        const uint32_t word = Planes().tileWord[TileIndex(x, y)];
        if ((word & TileWord::kClassMask) != TileWord::kClassFree || TileWord::Occupant(word, 0) != 0)
            continue;
        field.Place(x, y);
        starts.push_back({x, y});
    }
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        order[size_t(i)] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return starts[size_t(a)].second != starts[size_t(b)].second ? starts[size_t(a)].second < starts[size_t(b)].second
                                                                    : starts[size_t(a)].first < starts[size_t(b)].first;
    });
    const int side = int(std::ceil(std::sqrt(double(count) / 0.8)));
    std::vector<std::pair<int, int>> places;
    for (int y = (kSize - side) / 2; y < kSize - kMargin && int(places.size()) < count; ++y)
        for (int x = kSize - kMargin - 4 - side; x < kSize - kMargin - 4 && int(places.size()) < count; ++x) {
            const uint32_t word = Planes().tileWord[TileIndex(x, y)];
            if ((word & TileWord::kClassMask) == TileWord::kClassFree)
                places.push_back({x, y});
        }
    for (size_t k = 0; k < places.size(); ++k)
        field.units[size_t(order[k])]->SetOrderArgs(2, int16_t(places[k].first), int16_t(places[k].second), 0);
    RunSteps(state, field, false);
}
BENCHMARK(BM_GroupOrderAcrossTheMap)
    ->ArgNames({"units", "seed"})
    ->Args({5000, 2024})
    ->Args({5000, 1})
    ->Args({5000, 7})
    ->Args({5000, 123})
    ->Args({5000, 555})
    ->Args({20000, 2024})
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

// The same units without orders.
void BM_GameStepWithIdleUnits(benchmark::State& state)
{
    CBenchField field;
    const int count = int(state.range(0));
    for (int i = 0; i < count; ++i) {
        const auto [x, y] = field.FreeTile();
        field.Place(x, y);
    }
    RunSteps(state, field, false);
}
BENCHMARK(BM_GameStepWithIdleUnits)
    ->ArgName("units")
    ->Arg(500)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond);

// Units nose to tail in a corridor one tile wide; the last one asks the one before it, which can
// only move on if every unit ahead moves on.
void BM_EvaluateMakeWayInACorridor(benchmark::State& state)
{
    CBenchField field;
    const int count = int(state.range(0));
    const int y = 100;
    for (int x = 20; x < 20 + count + 4; ++x)
        for (int dy : {-1, 1})
            Planes().tileWord[TileIndex(x, y + dy)] = TileWord::kClassRock | TileWord::kJoins;
    for (int x = 20; x < 20 + count + 4; ++x)
        Planes().tileWord[TileIndex(x, y)] = TileWord::kClassFree | TileWord::kJoins;
    for (int i = 0; i < count; ++i)
        field.Place(21 + i, y);
    CUnit* last = field.units.front();
    CUnit* next = field.units[1];
    const uint64_t steps = uint64_t(1) | uint64_t(1) << 3 | uint64_t(2) << RouteSteps::CountShift;
    int result = 0;
    for (auto _ : state) {
        last->Motion().makeWayPass = NextMakeWayPass();
        last->Motion().makeWayCost = -1;
        benchmark::DoNotOptimize(result = next->EvaluateMakeWay(count, steps, 2));
    }
    state.counters["cost"] = result;
}
BENCHMARK(BM_EvaluateMakeWayInACorridor)->ArgName("units")->Arg(4)->Arg(16)->Arg(64);

// The less crowded tile search of an air unit on a map whose flight levels are crowded to the
// given percentage of tiles; the counter is the tiles looked at per search.
void BM_FindUncrowdedTile(benchmark::State& state)
{
    CBenchField field;
    uint32_t seed = 17;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            Planes().flightMask[TileIndex(x, y)] = Draw(seed) % 100 < uint32_t(state.range(0)) ? 0x7FFF : 0;
    CUnit* unit = field.Place(128, 128);
    const uint32_t before = UncrowdedTileVisits();
    int64_t searches = 0;
    for (auto _ : state) {
        int x = 40 + int(Draw(seed) % 176);
        int y = 40 + int(Draw(seed) % 176);
        benchmark::DoNotOptimize(FindUncrowdedTile(unit, 1, 0, &x, &y, 1));
        ++searches;
    }
    state.counters["tiles_per_search"] = searches > 0 ? double(UncrowdedTileVisits() - before) / double(searches) : 0;
}
BENCHMARK(BM_FindUncrowdedTile)->ArgName("crowded_percent")->Arg(50)->Arg(90)->Arg(100);

} // namespace
