// The controller's cursor table rebuilt over a selection of own units (each writes the move,
// enter and attack kinds a unit with a weapon writes), and the cursor code of a hovered tile.

#include "interface/cursor/cursor_object_queries.h"
#include "interface/cursor/cursor_table.h"
#include "interface/controller/game_interface.h"
#include "objects/map_object.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "world/world.h"
#include "world/game/world_slots.h"
#include "tests/interface/game_interface_access.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Times how long a game controller takes to rebuild its cursor table for 1, 50 or 500 selected
// units. The benchmark binds CBenchQueries as the object query service, then gives the controller
// a player, a world and a selection of CBenchUnit objects owned by that player. The queries write
// fixed table entries, with an extra group for every second column of units, so a mixed selection
// has differing tables to combine. The service and the world slot point at locals of the benchmark
// and are cleared before those go.
class CBenchUnit : public CMapObject {
public:
    CWorldPlayer* owner = nullptr;
    CBenchUnit() { SetInitialised(); }
    uint32_t GetClassId() const override { return ClassId::Unit; }
    CWorldPlayer* GetOwner() override { return owner; }
    void PlaceAt(int x, int y)
    {
        m_position.x = int16_t(x);
        m_position.y = int16_t(y);
    }
};

// Units fill the kinds of a ground unit with a weapon: move on ground, enter, attack.
class CBenchQueries : public ICursorObjectQueries {
public:
    void FillCursorTable(CGameObject& object, CCommandStateSet& table) override
    {
        // Entries not named in this method keep whatever the caller's table held.
        for (int entry : {0, 2, 5, 54})
            table[entry] = CommandState::Move;
        table[53] = table[46] = 6;
        table[38] = table[39] = 7;
        // Units stand 256 apart, so this bit is the lowest bit of the column: x = 128 in column 0
        // leaves it clear, x = 384 in column 1 sets it.
        if ((object.GetPosition().x & 256) != 0)
            for (int entry : {24, 25, 26, 27, 28, 29, 36, 37, 51})
                table[entry] = 12;
    }
};

void BM_RebuildCursorTable(benchmark::State& state)
{
    CBenchQueries queries;
    ProgramContext().Bind<ICursorObjectQueries>(&queries);
    CPlayer player;
    player.playerIndex = 1;
    CWorldPlayer worldPlayer;
    worldPlayer.owner = &player;
    worldPlayer.playerIndex = 1;
    auto world = std::make_unique<CWorld>();
    world->rect = STileRect{0, 0, 128, 128};
    // The slot gets a plain pointer while the unique_ptr keeps ownership, so the slot has to be
    // emptied before the world is destroyed.
    SetWorldSlot(0, world.get());
    TRefPtr<CGameInterface> controller = TRefPtr<CGameInterface>::Adopt(new CGameInterface);
    controller->SetWorldPlayer(&worldPlayer);
    TestAccess::Player(*controller).playerIndex = 1;
    // World 0 has to agree with the slot filled above and with the selection list created below.
    TestAccess::Player(*controller).currentWorld = 0;
    TestAccess::Selection(*controller).selections[0] = new CObjectRefArray;
    std::vector<TRefPtr<CBenchUnit>> units;
    for (int64_t i = 0; i < state.range(0); ++i) {
        units.push_back(TRefPtr<CBenchUnit>::Adopt(new CBenchUnit));
        units.back()->owner = &worldPlayer;
        // A hundred units to a row: unit 250 stands at x = 12928, y = 640. The largest x, 25472,
        // still fits the 16-bit position; much longer rows would not.
        units.back()->PlaceAt(int(i % 100) * 256 + 128, int(i / 100) * 256 + 128);
        TestAccess::Selection(*controller).selections[0]->Add(units.back().Get());
    }
    for (auto _ : state) {
        controller->RebuildCursorTable();
        benchmark::DoNotOptimize(TestAccess::CommandStates(*controller)[24]);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // The controller goes first, while the world and the queries it was set up with are still in
    // place.
    controller = TRefPtr<CGameInterface>();
    SetWorldSlot(0, nullptr);
    ProgramContext().Bind<ICursorObjectQueries>(nullptr);
}
BENCHMARK(BM_RebuildCursorTable)->Arg(1)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace
