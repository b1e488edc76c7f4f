// One group move order for 200 units, turned into one move order per unit, in each formation
// mode (none, keep, square, line) and as a quarter turn. The units only count the orders they
// receive, so the figure is the formation work and the making of the orders.

#include "bench/loaded_terrain.h"
#include "objects/active/active.h"
#include "objects/commands/command.h"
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

constexpr int kUnits = 200;

class CBenchUnit : public CActive {
public:
    uint32_t GetClassId() const override { return ClassId::Unit; }
    int GetTileX() override { return x; }
    int GetTileY() override { return y; }
    int GetLayer() override { return 0; }
    int ReceiveCommand(CCommand*) override
    {
        ++received;
        return 1;
    }
    int x = 0, y = 0;
    int64_t received = 0;
};

struct SGroup {
    CPlayer* player = nullptr;
    CWorldPlayer* worldPlayer = nullptr;
    CObjectRefArray units;

    SGroup()
    {
        MarkTerrainSetLoaded();
        auto* world = new CWorld();
        world->NewLand(256, 256, 0, 0);
        AddWorld(world, 0, 0);
        BindPlayerServices(true);
        player = CreatePlayerObject(0, 0, 0, 1, 1, 1, nullptr);
        worldPlayer = player->GetWorldPlayer(0);
        // A loose crowd: every third tile of a block near the map's middle.
        for (int i = 0; i < kUnits; ++i) {
            auto* unit = new CBenchUnit();
            unit->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive | ObjectFlag::Placed);
            unit->SetOwner(worldPlayer);
            unit->x = 100 + (i * 3) % 40;
            unit->y = 100 + (i * 3) / 40;
            units.Add(unit);
            unit->Release(); // the list holds it
        }
    }
    ~SGroup()
    {
        units.SetSize(0, -1, 0);
        worldPlayer->ReleaseLists();
        RemoveWorld(nullptr, 1);
        RemovePlayer(nullptr);
        GameRecord() = SGameRecord{};
        ResetWorldServices();
    }
};

// Argument: the formation mode (0 none, 1 keep, 2 square, 3 line), or 4 for a quarter turn.
void BM_DistributeMoveOrder(benchmark::State& state)
{
    SGroup group;
    CCommand order(state.range(0) == 4 ? 129 : 7);
    order.m_bytes[0] = 60;
    order.m_bytes[1] = 180;
    order.m_parameter = state.range(0) == 4 ? 0 : int32_t(state.range(0));
    for (auto _ : state) {
        if (state.range(0) == 4)
            group.worldPlayer->RotateFormation(order, group.units, 1);
        else
            group.worldPlayer->DistributeMoveOrder(order, group.units);
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_DistributeMoveOrder)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

} // namespace
