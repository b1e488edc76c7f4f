// Box selection of 1,000 own units (the tile rectangle and the turned view rectangle), and the
// periodic checks of a 500-unit selection and ten groups of 100.

#include "interface/controller/game_interface.h"
#include "objects/map_object.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "world/tiles/cell_lists.h"
#include "world/world.h"
#include "world/game/world_slots.h"
#include "tests/interface/game_interface_access.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Times the controller's two box selections and its selection and group checks on a small
// hand-built game. Each benchmark builds one SBenchGame outside its timed loop: the constructor
// links player, world and controller and lists the units in the cells, the loop then calls the
// controller, and the destructor takes the shared state down again. Nothing is reset between
// iterations, so each one starts from the selection or groups the one before it left.
class CBenchUnit : public CMapObject {
public:
    CWorldPlayer* owner = nullptr;
    CBenchUnit() { SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive | ObjectFlag::Placed); }
    uint32_t GetClassId() const override { return ClassId::Unit; }
    CWorldPlayer* GetOwner() override { return owner; }
    uint16_t IsSeenBy(uint16_t mask) override { return mask; }
    void PlaceAt(int tileX, int tileY)
    {
        // 256 position steps make a tile and 128 puts the unit at its centre: tile 4 gives 4 * 256
        // + 128 = 1152. The 16-bit field holds tiles up to 255.
        m_position.x = uint16_t(tileX * 256 + 128);
        m_position.y = uint16_t(tileY * 256 + 128);
    }
};

// Player 1's controller over a 128 x 128 world with `count` of its units on a 40-column grid
// from tile (4, 4), each listed in its cell.
struct SBenchGame {
    explicit SBenchGame(int count)
    {
        player.playerIndex = 1;
        worldPlayer.owner = &player;
        worldPlayer.playerIndex = 1;
        world.rect = STileRect{0, 0, 128, 128};
        // The slot keeps a pointer to a member of this struct, so the destructor must clear it.
        // Its number has to match the currentWorld set below.
        SetWorldSlot(0, &world);
        controller->SetWorldPlayer(&worldPlayer);
        TestAccess::Player(*controller).playerIndex = 1;
        TestAccess::Player(*controller).currentWorld = 0;
        for (int i = 0; i < count; ++i) {
            units.push_back(TRefPtr<CBenchUnit>::Adopt(new CBenchUnit));
            units.back()->owner = &worldPlayer;
            // With 1,000 units the last one, i = 999, lands on tile (4 + 39, 4 + 24) = (43, 28),
            // so the 0 to 60 boxes of the benchmarks hold them all.
            units.back()->PlaceAt(4 + i % 40, 4 + i / 40);
            world.AddToCell(units.back().Get(), -1, -1);
        }
    }
    ~SBenchGame()
    {
        // Members die in reverse order, units first, so the controller is let go here by hand
        // while the units, the world and its slot still exist.
        controller = TRefPtr<CGameInterface>();
        DeleteAllCellLists();
        SetWorldSlot(0, nullptr);
    }
    CPlayer player;
    CWorldPlayer worldPlayer;
    CWorld world;
    TRefPtr<CGameInterface> controller = TRefPtr<CGameInterface>::Adopt(new CGameInterface);
    std::vector<TRefPtr<CBenchUnit>> units;
};

void BM_SelectInTileRect(benchmark::State& state)
{
    SBenchGame game(1000);
    for (auto _ : state) {
        game.controller->SelectInTileRect(0, 0, 60, 60, 0, 0);
        benchmark::DoNotOptimize(TestAccess::Selection(*game.controller).selections[0]);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_SelectInViewRect(benchmark::State& state)
{
    SBenchGame game(1000);
    // A quarter-turned camera over a box that holds every unit.
    for (auto _ : state) {
        game.controller->SelectInViewRect(0, 0, 60, 60, 0, 64, 0);
        benchmark::DoNotOptimize(TestAccess::Selection(*game.controller).selections[0]);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_ValidateSelectionsAndGroups(benchmark::State& state)
{
    SBenchGame game(1000);
    CGameInterface& c = *game.controller;
    TestAccess::Selection(c).selections[0] = new CObjectRefArray;
    // The selection is filled without the box code, so the list entry and the unit's Selected flag
    // are both set here.
    for (int i = 0; i < 500; ++i) {
        TestAccess::Selection(c).selections[0]->Add(game.units[size_t(i)].Get());
        game.units[size_t(i)]->SetFlagBits(ObjectFlag::Selected);
    }
    TestAccess::Groups(c).groups.SetSize(10);
    // Group g takes units g * 100 to g * 100 + 99, so the ten groups use all 1,000 units and the
    // first five hold the selected ones.
    for (int g = 0; g < 10; ++g)
        for (int i = 0; i < 100; ++i)
            TestAccess::Groups(c).groups[g].members.Add(game.units[size_t(g * 100 + i)].Get());
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.ValidateSelections());
        c.ValidateGroups();
    }
}

} // namespace

BENCHMARK(BM_SelectInTileRect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectInViewRect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValidateSelectionsAndGroups)->Unit(benchmark::kMicrosecond);
