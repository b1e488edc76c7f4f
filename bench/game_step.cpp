// One game step over a world full of live objects: 64 x 64 and 256 x 256 tile worlds with 500,
// 2,000 and 5,000 objects spread over their cells, on a tick with the cell pass (every 21st) and
// on a plain tick. The budget is the tick period: 50 ms at the default rate, 6.25 ms at the
// highest.

#include "bench/loaded_terrain.h"
#include "objects/map_object.h"
#include "world/tiles/cell_lists.h"
#include "world/game/game_record.h"
#include "world/game/game_step.h"
#include "world/world.h"
#include "world/game/world_slots.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A live object whose tick and sight pass do a little work of their own.
class CBenchObject : public CMapObject {
public:
    CBenchObject(int x, int y)
    {
        m_position.x = static_cast<uint16_t>(x);
        m_position.y = static_cast<uint16_t>(y);
        m_position.z = 2048;
        SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
    }
    void BeginSightPass(int full) override { m_seen += 1 + full; }
    int Tick(uint32_t flags) override
    {
        m_state = m_state * 1664525u + 1013904223u + flags;
        return 0;
    }

private:
    uint32_t m_seen = 0;
    uint32_t m_state = 0;
};

void BM_GameStep(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    const bool cellPass = state.range(2) != 0;

    MarkTerrainSetLoaded();
    auto* world = new CWorld();
    world->NewLand(size, size, 0, 0);
    AddWorld(world, 0, 0);
    std::vector<CBenchObject*> objects;
    uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>((seed >> 8) % static_cast<uint32_t>(size * 256));
        seed = seed * 1103515245u + 12345u;
        const int y = static_cast<int>((seed >> 8) % static_cast<uint32_t>(size * 256));
        auto* object = new CBenchObject(x, y);
        CWorld::AddToCell(object, -1, -1);
        objects.push_back(object);
    }
    GameRecord().state = eGameSingle;
    AutoSaveSettings().enabled = 0;

    for (auto _ : state) {
        GameRecord().fullRefresh = 0;
        GameRecord().tickCount = cellPass ? 20 : 0; // the next tick is 21 or 1
        benchmark::DoNotOptimize(GameStep(0));
    }
    state.SetLabel(cellPass ? "cell pass" : "plain tick");

    RemoveWorld(nullptr, 1);
    for (CBenchObject* object : objects)
        object->Release();
    GameRecord() = SGameRecord{};
    ResetWorldServices();
}
BENCHMARK(BM_GameStep)
    ->ArgNames({"size", "objects", "cellpass"})
    ->ArgsProduct({{64, 256}, {500, 2000, 5000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
