// The movement step of aircraft: 200 units flying at level 4 towards targets 30 tiles away over a
// 256 x 256 world whose sky is partly held (levels reserved on a share of the tiles), each call
// a re-planning cycle (the route traced anew and the levels of the next tiles planned again), and
// the level planning alone over full queues of 19 steps.

#include "bench/loaded_terrain.h"
#include "bench/unit_templates.h"
#include "objects/system/object_services.h"
#include "units/movement/move_limiters.h"
#include "units/unit.h"
#include "world/services/object_world_service.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/game/world_slots.h"
#include "world/world.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kSize = 256;
constexpr int kMargin = 16;
constexpr int kUnits = 200;
constexpr int kCruise = 4;

// An aircraft (movement class 3, pose kind 2) that may fly over the land classes 0 to 3.
struct CAirTemplates : benchunits::CBenchTemplates {
    CAirTemplates()
    {
        record.landClasses = 4;
        record.movement = 0x1A;
    }
};

uint32_t Draw(uint32_t& seed)
{
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}

class CAirField {
public:
    // `held` percent of the tiles have a band of three levels reserved somewhere in their sky.
    explicit CAirField(int held)
    {
        std::memset(&Planes(), 0, sizeof(SWorldPlanes));
        MarkTerrainSetLoaded();
        ProgramContext().Bind<CTemplateSource>(&templates);
        ProgramContext().Bind<CMeshLibrary>(&templates);
        ProgramContext().Bind<CObjectWorld>(&objects);
        world = new CWorld();
        world->NewLand(kSize, kSize, 0, 0);
        AddWorld(world, 0, 0);
        uint32_t seed = 17;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                Planes().tileWord[TileIndex(x, y)] = TileWord::kClassFree | TileWord::kJoins;
                Planes().groundHeight[TileIndex(x, y)] = kFlatGround;
                if (int(Draw(seed) % 100) < held) {
                    const int low = int(Draw(seed) % 12);
                    MarkLevelSpan(true, x, y, low + 1, low + 1, 1);
                }
            }
        ResetMoveLimiters();
        for (int i = 0; i < kUnits; ++i) {
            const int x = kMargin + int(Draw(seed) % (kSize - 2 * kMargin - 40));
            const int y = kMargin + int(Draw(seed) % (kSize - 2 * kMargin));
            auto* unit = new CUnit;
            unit->InitFromTemplate(benchunits::kRover);
            unit->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
            unit->PlaceOnTile(x, y, 0, 64, 0, 1);
            unit->ClearFlagBits(UnitFlag::StandsOnLayer);
            SMapPosition at = unit->GetPosition();
            at.z = uint16_t(FlightLevelZ(kFlatGround & 0x0FFF, kCruise));
            unit->SetPosition(at, unit->GetDirection(), 3);
            SUnitMotion& m = unit->Motion();
            m.routeLevels = 0x11 * (kCruise + 1);
            MarkLevelSpan(true, x, y, kCruise, kCruise, 1);
            m.targetTileX = uint8_t(x + 30);
            m.targetTileY = uint8_t(y);
            m.targetMode = TargetMode::AnyHeading;
            units.push_back(unit);
        }
    }
    ~CAirField()
    {
        for (CUnit* unit : units)
            unit->Release();
        RemoveWorld(nullptr, 1);
        DeleteAllCellLists();
        ProgramContext().Bind<CObjectWorld>(nullptr);
        ProgramContext().Bind<CMeshLibrary>(nullptr);
        ProgramContext().Bind<CTemplateSource>(nullptr);
    }

    CAirTemplates templates;
    CWorldObjectService objects;
    CWorld* world = nullptr;
    std::vector<CUnit*> units;
};

// One call of MoveStep per unit, each a re-planning cycle: the step is not taken, so the next
// call finds the plan reaching ahead again, releases it and traces and plans anew.
void BM_AirMoveStep(benchmark::State& state)
{
    CAirField field(int(state.range(0)));
    int64_t steps = 0;
    int64_t directions = 0;
    for (auto _ : state) {
        AdvanceMoveLimiters();
        for (CUnit* unit : field.units) {
            unit->ClearFlagBits(UnitFlag::StepCommitted);
            int entryZ = 0;
            int exitZ = 0;
            const int32_t answer =
                unit->MoveStep(unit->GetPosition().TileX(), unit->GetPosition().TileY(), &entryZ, &exitZ, 0);
            directions += answer >= 0 && answer < 8 ? 1 : 0;
            benchmark::DoNotOptimize(exitZ);
            ++steps;
        }
    }
    state.counters["per_200_units"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["steps_with_direction"] = double(directions) / double(steps > 0 ? steps : 1);
    state.SetItemsProcessed(steps);
}
BENCHMARK(BM_AirMoveStep)->Arg(0)->Arg(30)->Unit(benchmark::kMicrosecond);

// The level planning alone over 19 queued steps: the plan beyond the current tile is released
// and planned again.
void BM_AirPlanLevels(benchmark::State& state)
{
    CAirField field(int(state.range(0)));
    constexpr uint64_t kEastQueue = 0x0249249249249249ull & ((uint64_t(1) << 57) - 1);
    const uint64_t queue = kEastQueue | uint64_t(19) << RouteSteps::CountShift;
    int64_t plans = 0;
    int64_t planned = 0;
    for (auto _ : state) {
        AdvanceMoveLimiters();
        for (CUnit* unit : field.units) {
            const int x = unit->GetPosition().TileX();
            const int y = unit->GetPosition().TileY();
            unit->ReleasePlannedLevels(x, y, unit->GetLevelRadius());
            unit->Motion().routeSteps = queue;
            SLevelPlanning loop;
            int32_t result = 0;
            int entryZ = 0;
            int exitZ = 0;
            planned += unit->PlanLevels(x, y, loop, &result, &entryZ, &exitZ) == ELevelPlan::Extended ? 1 : 0;
            ++plans;
        }
    }
    state.counters["per_200_units"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["extended"] = double(planned) / double(plans > 0 ? plans : 1);
    state.SetItemsProcessed(plans);
}
BENCHMARK(BM_AirPlanLevels)->Arg(0)->Arg(30)->Unit(benchmark::kMicrosecond);

} // namespace
