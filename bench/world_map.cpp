// The world-map picture: a full rebuild of a 256 x 256-tile world at scales 4, 1 and -2 on map
// elements of 128 x 128 and 256 x 256 pixels (budget about 20 ms), a flush after one
// tile changed (budget 1 ms), and a scroll by one tile at four pixels a tile, which moves the
// pixels that stay in view instead of redrawing them (against a full redraw at the same scale).

#include "bench/loaded_terrain.h"
#include "players/player.h"
#include "players/player_services.h"
#include "players/world/world_player.h"
#include "world/world.h"
#include "world/world_map.h"
#include "world/game/world_slots.h"

#include <benchmark/benchmark.h>

namespace {

class CBenchHost : public IWorldMapHost {
public:
    explicit CBenchHost(int side) : m_side(side) {}
    bool LoadImages(const char*, std::vector<SMapImage>* images) override
    {
        SMapImage image;
        image.width = image.height = 32;
        for (uint32_t i = 0; i < 1024; ++i)
            image.pixels.push_back(0xFF000000u | i * 2654435761u);
        images->push_back(image);
        return true;
    }
    int ElementWidth() override { return m_side; }
    int ElementHeight() override { return m_side; }

private:
    int m_side;
};

struct SShownWorld {
    explicit SShownWorld(int element) : host(element)
    {
        MarkTerrainSetLoaded();
        world = new CWorld();
        world->NewLand(256, 256, 0, 0);
        AddWorld(world, 0, 0);
        RefreshWorlds(world, 0);
        world->flags = (1u << 5) | 2 | 8;
        BindPlayerServices(true);
        player = CreatePlayerObject(0, 0, 0, 1, 1, 0, "Bench");
        WorldMap().SetHost(&host);
        WorldMap().LoadWorldMapPalettes();
        WorldMap().ShowWorldOnMap(world);
        WorldMap().SetWorldMapPlayer(player);
        WorldMap().AttachWorldMap();
    }
    ~SShownWorld()
    {
        WorldMap().HideWorldMap(nullptr);
        WorldMap().ClearWorldMapPlayer();
        WorldMap().FreeWorldMap();
        WorldMap().DetachWorldMap();
        WorldMap().SetHost(nullptr);
        RemoveWorld(nullptr, 1);
        RemovePlayer(nullptr);
    }
    CBenchHost host;
    CWorld* world = nullptr;
    CPlayer* player = nullptr;
};

void BM_WorldMapRebuild(benchmark::State& state)
{
    SShownWorld shown(static_cast<int>(state.range(0)));
    const int scale = static_cast<int>(state.range(1));
    for (auto _ : state) {
        shown.world->worldMapValues[0] = 0;
        WorldMap().SetWorldMapScale(scale, -1, -1);
        WorldMap().FlushWorldMap();
    }
}
BENCHMARK(BM_WorldMapRebuild)
    ->ArgsProduct({{128, 256}, {4, 1, -2}})
    ->ArgNames({"element", "scale"})
    ->Unit(benchmark::kMillisecond);

void BM_WorldMapFlush(benchmark::State& state)
{
    SShownWorld shown(static_cast<int>(state.range(0)));
    WorldMap().SetWorldMapScale(1, -1, -1);
    WorldMap().FlushWorldMap();
    int x = 100;
    for (auto _ : state) {
        Planes().resources[TileIndex(x, 100)] ^= 0x80;
        WorldMap().UpdateWorldMapAt(4, x, 100, 0);
        WorldMap().FlushWorldMap();
        x = x == 140 ? 100 : x + 1;
    }
}
BENCHMARK(BM_WorldMapFlush)->Arg(128)->Arg(256)->ArgNames({"element"})->Unit(benchmark::kMicrosecond);

// range(1): 1 scrolls by one tile back and forth, 0 redraws the whole picture instead.
void BM_WorldMapScroll(benchmark::State& state)
{
    SShownWorld shown(static_cast<int>(state.range(0)));
    WorldMap().SetWorldMapScale(4, -1, -1);
    WorldMap().FlushWorldMap();
    int step = 0;
    for (auto _ : state) {
        if (state.range(1) != 0)
            WorldMap().ScrollWorldMap(20 + (step & 1), 20, 1);
        else
            WorldMap().RedrawWorldMapRect(-1, 0, 0, 0, -1, 1);
        ++step;
    }
}
BENCHMARK(BM_WorldMapScroll)
    ->ArgsProduct({{128, 256}, {1, 0}})
    ->ArgNames({"element", "scroll"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
