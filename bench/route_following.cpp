// Ground units walking on a 256 x 256 map of land with scattered rocks and closed edges: one
// game tick of 200, 500 and 1,000 units, each interpolating its step and planning the next one
// (route following once per tile) towards a random target, and a new target for each unit that
// stopped. The counters give, per tick, the calls of route following, the route searches the
// limiter allowed (BuildRoute calls) and the searches it refused.
#include "bench/unit_templates.h"
#include "objects/system/object_services.h"
#include "tests/world/path/path_maps.h"
#include "units/movement/move_limiters.h"
#include "units/unit.h"
#include "world/tiles/cell_lists.h"
#include "world/services/object_world_service.h"
#include "world/path/path_sectors.h"
#include "world/world.h"
#include "world/world_list.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kMapSize = 256;

using benchunits::kRover;

// A ground unit that may stand on land classes 0 to 3.
struct CBenchTemplates : benchunits::CBenchTemplates {
    CBenchTemplates()
    {
        record.landClasses = 4;
        record.movement = 0; // pose kind 0, movement class 0
    }
};

class CWalkingUnits {
public:
    explicit CWalkingUnits(int count)
    {
        DeleteAllCellLists();
        ClearPathSectors({0, 0, kPlaneSize, kPlaneSize}, 0);
        std::memset(static_cast<void*>(&Planes()), 0, sizeof(SWorldPlanes));
        ProgramContext().Bind<CTemplateSource>(&m_templates);
        ProgramContext().Bind<CMeshLibrary>(&m_templates);
        ProgramContext().Bind<CObjectWorld>(&m_cells);
        m_world = std::make_unique<CWorld>();
        m_world->rect = {0, 0, kMapSize, kMapSize};
        SetCurrentWorld(m_world.get());
        pathmaps::CPathMapMaker({0, 0, kMapSize, kMapSize}, 4711).Make(pathmaps::EPathMap::kRandomSparse);
        for (int i = 0; i < kPlaneTiles; ++i)
            Planes().groundHeight[i] = kFlatGround;
        RebuildPathSectors(*m_world, {0, 0, kMapSize, kMapSize}, 0);
        ResetMoveLimiters();
        while (int(m_units.size()) < count) {
            int x = 0, y = 0;
            RandomLand(&x, &y);
            auto* unit = new CUnit;
            unit->InitFromTemplate(kRover);
            if (!unit->PlaceOnTile(x, y, 0, 0, 1, 0)) {
                unit->Release();
                continue;
            }
            m_units.push_back(unit);
            NewTarget(unit);
        }
    }
    ~CWalkingUnits()
    {
        for (CUnit* unit : m_units) {
            unit->OnStage(0);
            unit->Release();
        }
        ClearPathSectors({0, 0, kPlaneSize, kPlaneSize}, 0);
        DeleteAllCellLists();
        SetCurrentWorld(nullptr);
        ProgramContext().Bind<CObjectWorld>(nullptr);
        ProgramContext().Bind<CMeshLibrary>(nullptr);
        ProgramContext().Bind<CTemplateSource>(nullptr);
    }

    // One game tick of every unit; the plans made and the searches refused.
    void Tick(int64_t* plans, int64_t* refused)
    {
        AdvanceMoveLimiters();
        for (CUnit* unit : m_units) {
            if (unit->InterpolateGroundStep())
                continue;
            ++*plans;
            if (unit->PlanGroundStep()) {
                const SUnitMotion& m = unit->Motion();
                if (m.stepCurve == 254 && m.stepTicks == 40 && m.stepDX == 0 && m.stepDY == 0)
                    ++*refused;
            } else if (!unit->IsMoving()) {
                NewTarget(unit);
            }
        }
    }

private:
    uint32_t Draw() { return uint32_t(DrawRandom(m_seed)) << 15 | uint32_t(DrawRandom(m_seed)); }
    void RandomLand(int* x, int* y)
    {
        do {
            *x = 1 + int(Draw() % (kMapSize - 2));
            *y = 1 + int(Draw() % (kMapSize - 2));
        } while ((Planes().tileWord[TileIndex(*x, *y)] & 15) == 15);
    }
    void NewTarget(CUnit* unit)
    {
        int x = 0, y = 0;
        RandomLand(&x, &y);
        SUnitMotion& m = unit->Motion();
        m.targetTileX = uint8_t(x);
        m.targetTileY = uint8_t(y);
        m.targetMode = uint16_t((m.targetMode & TargetMode::RouteLayer) | TargetMode::AnyHeading |
                                TargetMode::StayIdle | TargetMode::GaveUp);
    }

    CBenchTemplates m_templates;
    CWorldObjectService m_cells;
    std::unique_ptr<CWorld> m_world;
    std::vector<CUnit*> m_units;
    uint32_t m_seed = 99;
};

void GroundUnitsWalking(benchmark::State& state)
{
    CWalkingUnits units(int(state.range(0)));
    int64_t plans = 0, refused = 0;
    // Let the units get under way before measuring.
    for (int i = 0; i < 100; ++i)
        units.Tick(&plans, &refused);
    plans = refused = 0;
    int64_t searches = 0;
    for (auto _ : state) {
        units.Tick(&plans, &refused);
        searches += RouteLimiter().GetTickCount();
    }
    const double ticks = double(state.iterations());
    state.counters["follow_per_tick"] = double(plans) / ticks;
    state.counters["searches_per_tick"] = double(searches) / ticks;
    state.counters["refused_per_tick"] = double(refused) / ticks;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(GroundUnitsWalking)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
