// The placement cursor and the building page: one placement test at a new tile while 100 power
// discs, the tunnel overlay of a fully dug 256 x 256 world and 50 order-mark groups are shown
// (goal: at most 2 ms; the test redraws every overlay below the footprint), the same test repeated
// at the same tile (goal: nothing, answered from the cache), and the building page's per-frame
// update with 30 building types and 200 pending orders (nothing changed).

#include "interface/build/building_tab_page.h"
#include "interface/panels/panel_controller.h"
#include "interface/placement/placement_cursor.h"
#include "interface/placement/placement_host.h"
#include "bench/placement_objects_fake.h"
#include "interface/placement/tile_marks.h"
#include "objects/commands/command.h"
#include "objects/game_object.h"
#include "objects/sight/fog_planes.h"
#include "players/production/building_order.h"
#include "players/player.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"
#include "tests/objects/object_fakes.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct SPlacementBench {
    CWorld world;
    CWorldPlayer worldPlayer;
    IPlacementHost host;
    CBenchObjects objects;
    std::vector<uint16_t> savedFog;
    std::unique_ptr<CPlacementCursor> cursor;

    SPlacementBench()
    {
        savedFog.assign(FogPlane(0), FogPlane(0) + 2 * kFogCellCount);
        std::fill(FogPlane(0), FogPlane(0) + 2 * kFogCellCount, uint16_t(0));
        // A fully dug world.
        std::fill(std::begin(Planes().tileWord), std::end(Planes().tileWord), TileWord::kTunnel);
        world.rect = STileRect{0, 0, 256, 256};
        worldPlayer.world = &world;
        worldPlayer.playerBit = 1;
        for (int i = 0; i < 100; ++i)
            objects.discs.push_back(SPowerDisc{int16_t(12 + (i % 10) * 24), int16_t(12 + (i / 10) * 24), 0, 8, 12});
        cursor = std::make_unique<CPlacementCursor>(&host, &objects);
        cursor->SetWorldPlayer(&worldPlayer);
        cursor->TogglePowerNetwork();
        cursor->ToggleTunnels();
        // Fifty selected units, each with a target point and a ten-tile line order.
        for (int g = 0; g < 50; ++g) {
            auto group = std::make_unique<SOrderMarkGroup>();
            SOrderMark point;
            point.kind = eOrderMarkPoint;
            point.point = STilePosition{uint16_t(5 + g * 5), 200, 0};
            point.validMark = MarkCode::FirstPoint;
            group->marks.push_back(std::move(point));
            SOrderMark line;
            line.kind = eOrderMarkLine;
            line.validMark = MarkCode::WallValid;
            line.invalidMark = MarkCode::WallInvalid;
            for (int k = 0; k < 10; ++k)
                line.cells.Add(SMapPosition{uint16_t(5 + g * 5), uint16_t(210 + k), 1});
            group->marks.push_back(std::move(line));
            cursor->OrderGroups().push_back(std::move(group));
        }
        cursor->RedrawOverlays();
        cursor->StartTemplatePlacement(1, kLayerModeBoth);
    }
    ~SPlacementBench()
    {
        cursor.reset();
        std::copy(savedFog.begin(), savedFog.end(), FogPlane(0));
        std::fill(std::begin(Planes().tileWord), std::end(Planes().tileWord), 0u);
    }
};

void BM_PlacementTestAtANewTile(benchmark::State& state)
{
    SPlacementBench bench;
    int32_t x = 20;
    for (auto _ : state) {
        x = x == 20 ? 21 : 20;
        benchmark::DoNotOptimize(bench.cursor->CheckPlacement(x, 100, 0, 0, -1));
    }
}
BENCHMARK(BM_PlacementTestAtANewTile)->Unit(benchmark::kMicrosecond);

void BM_PlacementTestAtTheSameTile(benchmark::State& state)
{
    SPlacementBench bench;
    bench.cursor->CheckPlacement(20, 100, 0, 0, -1);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.cursor->CheckPlacement(20, 100, 0, 0, -1));
}
BENCHMARK(BM_PlacementTestAtTheSameTile)->Unit(benchmark::kNanosecond);

// The building page of 30 types with 200 pending orders among them, some under way.
class CBenchController : public IPanelController {
public:
    CWorldPlayer* worldPlayer = nullptr;
    CWorldPlayer* WorldPlayer() override { return worldPlayer; }
};

void BM_BuildingPageUpdate(benchmark::State& state)
{
    objtest::FakeServices services;
    CPlayer player;
    player.tech = std::make_unique<CPlayerTech>();
    CWorldPlayer worldPlayer;
    worldPlayer.owner = &player;
    worldPlayer.worldIndex = 0;
    CBenchController controller;
    controller.worldPlayer = &worldPlayer;
    ProgramContext().Bind<IPanelController>(&controller);
    for (int32_t t = 0; t < 30; ++t) {
        const int32_t ref = (0x100 + t) << 16;
        services.AddRecord(ref, "Building" + std::to_string(t), "").numbers[TemplateValue::Flags] = 1;
        player.tech->worldBuildings[0].Insert(ref);
    }
    for (int32_t i = 0; i < 200; ++i) {
        SBuildingOrder order;
        order.command = new CCommand(347);
        order.command->m_templateA = (0x100 + i % 30) << 16;
        order.worldPlayer = &worldPlayer;
        order.limitBlocked = i % 3 == 0;
        order.started = i % 7 == 0;
        order.total = 300;
        order.remaining = 100;
        player.buildingOrders.push_back(order);
    }
    {
        CBuildingTabPage page;
        page.Fill();
        if (page.Types().size() != 30)
            state.SkipWithError("the page does not list the 30 types");
        for (auto _ : state)
            page.Update();
    }
    player.buildingOrders.clear();
    ProgramContext().Bind<IPanelController>(nullptr);
}
BENCHMARK(BM_BuildingPageUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
