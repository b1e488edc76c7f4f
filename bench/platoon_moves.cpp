// Group move planning of a platoon: 16 ground units in a 4 x 4 block on a 256 x 256 map of land
// with scattered rocks plan one group leg after another, 60 tiles apart, back and forth. Each
// iteration is one CPlatoon::MoveTo: the members' marks lifted, one route from the leader's tile,
// the members' orders and the test of every member's start against the route. The counter gives
// the mean number of members allowed to take the group route.
#include "bench/unit_templates.h"
#include "objects/system/object_services.h"
#include "tests/world/path/path_maps.h"
#include "units/movement/move_limiters.h"
#include "units/platoon/platoon.h"
#include "units/unit.h"
#include "world/path/path_sectors.h"
#include "world/services/object_world_service.h"
#include "world/tiles/cell_lists.h"
#include "world/world.h"
#include "world/world_list.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kMapSize = 256;
constexpr int kLeg = 60;

using benchunits::kRover;

struct CBenchTemplates : benchunits::CBenchTemplates {
    CBenchTemplates()
    {
        record.landClasses = 4;
        record.movement = 0;
    }
};

class CMarchingPlatoon {
public:
    CMarchingPlatoon()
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
        m_platoon = new CPlatoon;
        m_platoon->Setup(kRover, 0);
        for (int y = 0; y < 8 && m_units.size() < 16; ++y)
            for (int x = 0; x < 8 && m_units.size() < 16; ++x) {
                auto* unit = new CUnit;
                unit->InitFromTemplate(kRover);
                if (unit->PlaceOnTile(100 + x, 100 + y, 0, 0, 1, 0) && m_platoon->AddMember(unit)) {
                    m_units.push_back(unit);
                    continue;
                }
                unit->OnStage(0);
                unit->Release();
            }
    }
    ~CMarchingPlatoon()
    {
        m_platoon->DropObjectLinks();
        m_platoon->Release();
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

    // One leg east or back west; the members allowed to follow the group route.
    int Leg()
    {
        m_east = !m_east;
        m_platoon->MoveTo(m_east ? 100 + kLeg : 100, 100, 0);
        int following = 0;
        for (int i = 0; i < m_platoon->GetMemberCount(); ++i)
            following += (m_platoon->GetMemberEntry(i)->flags & MemberFlag::MayFollowRoute) != 0 ? 1 : 0;
        return following;
    }
    int Members() const { return int(m_units.size()); }

private:
    CBenchTemplates m_templates;
    CWorldObjectService m_cells;
    std::unique_ptr<CWorld> m_world;
    std::vector<CUnit*> m_units;
    CPlatoon* m_platoon = nullptr;
    bool m_east = false;
};

void PlatoonGroupMovePlanning(benchmark::State& state)
{
    CMarchingPlatoon platoon;
    int64_t following = 0;
    for (auto _ : state)
        following += platoon.Leg();
    state.counters["members"] = platoon.Members();
    state.counters["following_per_leg"] = double(following) / double(state.iterations());
}
BENCHMARK(PlatoonGroupMovePlanning)->Unit(benchmark::kMicrosecond);

} // namespace
