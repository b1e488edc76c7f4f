// The order marks and the command list of a large selection: an order-mark sync of 200 selected
// units with 10 queued orders each when nothing changed (goal: under 1 ms, no tile written), and
// the controller's per-frame command-list maintenance over 500 selected units when one of them
// changed its command states (goal: under 0.5 ms).

#include "interface/controller/game_interface.h"
#include "interface/placement/placement_cursor.h"
#include "interface/placement/placement_host.h"
#include "bench/placement_objects_fake.h"
#include "objects/active/active.h"
#include "objects/commands/command.h"
#include "objects/commands/command_info.h"
#include "objects/commands/command_list.h"
#include "objects/sight/fog_planes.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "tests/interface/game_interface_access.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Hands out its own array by pointer, so the benchmark can fill the selection directly. The host
// has to outlive the cursor that is given it.
class CSelectionHost : public IPlacementHost {
public:
    CObjectRefArray selection;
    CObjectRefArray* Selection() override { return &selection; }
};

// A unit of the world player that offers four commands with texts.
class CBenchUnit : public CActive {
public:
    // A plain pointer to a world player on the benchmark's stack; the units are declared after it
    // and so are destroyed first.
    CWorldPlayer* owner = nullptr;
    CBenchUnit()
    {
        // The units are put straight into the selection arrays, so the selected flag is set here
        // by hand.
        SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive | ObjectFlag::Placed | ObjectFlag::Selected);
    }
    uint32_t GetClassId() const override { return ClassId::Unit; }
    CWorldPlayer* GetOwner() override { return owner; }
    void BuildCommandList(CCommandList& list) override
    {
        // The entries depend only on the command number, so every unit offers the same four and a
        // selection of any size agrees on them.
        for (int32_t command : {5, 7, 10, 14}) {
            CCommandListEntry entry;
            entry.command = command;
            entry.hasValueList = 1;
            entry.stateB = 1;
            entry.caption = CRefWString(u"label");
            entry.valueData = command;
            list.Update(entry);
        }
    }
    int GetCommandTexts(int command, CRefWString* caption, CRefWString* hint, int32_t* picture) override
    {
        *caption = CRefWString(u"label");
        *hint = CRefWString(u"hint");
        *picture = command;
        return 1;
    }
};

// Builds a command and passes it to the unit as a received one. The coordinates are stored as
// single bytes, so x and y must lie within 0 to 255. The local reference ends with the function.
void Give(CActive& unit, uint16_t number, int x, int y)
{
    TRefPtr<CCommand> command = TRefPtr<CCommand>::Adopt(new CCommand(number));
    command->m_bytes[0] = uint8_t(x);
    command->m_bytes[1] = uint8_t(y);
    unit.ReceiveCommand(command.Get());
}

// A checksum that depends on the order of the words as well as their values: 1 then 2 gives 33, 2
// then 1 gives 63. Overflow just wraps, as the type is unsigned.
uint64_t TileSum()
{
    uint64_t sum = 0;
    for (uint32_t word : Planes().tileWord)
        sum = sum * 31 + word;
    return sum;
}

void BM_OrderMarkSyncNothingChanged(benchmark::State& state)
{
    // The table outlives a run, so it is built only when an earlier call has not already done so.
    if (FindCommandInfo(7) == nullptr)
        BuildCommandInfoTable();
    // The fog plane is shared by the whole process; its contents are kept here and put back at the
    // end.
    std::vector<uint16_t> savedFog(FogPlane(0), FogPlane(0) + kFogCellCount);
    std::fill(FogPlane(0), FogPlane(0) + kFogCellCount, uint16_t(0));
    CWorld world;
    world.rect = STileRect{0, 0, 256, 256};
    CWorldPlayer worldPlayer;
    worldPlayer.world = &world;
    worldPlayer.playerBit = 1;
    CSelectionHost host;
    CBenchObjects objects;
    std::vector<TRefPtr<CBenchUnit>> units;
    for (int u = 0; u < 200; ++u) {
        units.push_back(TRefPtr<CBenchUnit>::Adopt(new CBenchUnit));
        CBenchUnit& unit = *units.back();
        unit.owner = &worldPlayer;
        Give(unit, 289, 0, 0);
        // Ten commands sent between the 289 and the 291. The remainder keeps both coordinates
        // within 10 to 239, inside the 256 x 256 world and a byte: unit 1 with k = 2 gets x = 10 +
        // 9 = 19 and y = 10 + 25 = 35.
        for (int k = 0; k < 10; ++k)
            Give(unit, 7, 10 + (u * 7 + k) % 230, 10 + (u * 3 + k * 11) % 230);
        Give(unit, 291, 0, 0);
        host.selection.Add(&unit);
    }
    {
        // The scope destroys the cursor before the selection is emptied and the planes are reset.
        CPlacementCursor cursor(&host, &objects);
        cursor.SetWorldPlayer(&worldPlayer);
        cursor.OnSelectionChanged();
        // Taken after the selection has been announced, so tiles written during that setup do not
        // count as changes.
        const uint64_t before = TileSum();
        for (auto _ : state) {
            // Without the reset, Update could spend iterations counting down instead of doing the
            // sync that is to be measured.
            cursor.ResetUpdateCountdown();
            cursor.Update();
        }
        // Compared once after the loop, which keeps the walk over all tile words out of the
        // timing.
        if (TileSum() != before)
            state.SkipWithError("a sync without changes wrote the tiles");
        // Detaches the cursor while the world player still exists.
        cursor.SetWorldPlayer(nullptr);
    }
    host.selection.RemoveAll();
    std::copy(savedFog.begin(), savedFog.end(), FogPlane(0));
    // The fog gets its saved contents back, while the tile words are simply set to zero.
    std::fill(std::begin(Planes().tileWord), std::end(Planes().tileWord), 0u);
}
BENCHMARK(BM_OrderMarkSyncNothingChanged)->Unit(benchmark::kMicrosecond);

// Sets up a controller without a running game: the test access puts the world player and the
// selection of 500 units directly into its fields.
void BM_UpdateCommandListOf500Units(benchmark::State& state)
{
    CPlayer player;
    CWorldPlayer worldPlayer;
    worldPlayer.owner = &player;
    worldPlayer.playerIndex = 1;
    std::vector<TRefPtr<CBenchUnit>> units;
    TRefPtr<CGameInterface> controller = TRefPtr<CGameInterface>::Adopt(new CGameInterface);
    TestAccess::Player(*controller).worldPlayer = &worldPlayer;
    TestAccess::Player(*controller).playerIndex = 1;
    CObjectRefArray* selection = new CObjectRefArray;
    for (int u = 0; u < 500; ++u) {
        units.push_back(TRefPtr<CBenchUnit>::Adopt(new CBenchUnit));
        units.back()->owner = &worldPlayer;
        selection->Add(units.back().Get());
    }
    TestAccess::Selection(*controller).selections[0] = selection;
    // The list is built in full once before the timing, so the loop measures only the upkeep of a
    // list that already exists.
    controller->BuildCommandList(controller->GetCommandList(), controller->GetSelectionSlot(), 1);
    // Picks the unit that changes, going from 0 to 499 and round again, so the cost is not tied to
    // one place in the selection.
    int32_t n = 0;
    for (auto _ : state) {
        // One unit changed its command states: every entry is compared over the selection.
        units[size_t(n++ % 500)]->SetFlagBits(1u << 8);
        controller->UpdateCommandList();
    }
    // The world player is a local object, so the controller lets go of it before its own reference
    // is dropped.
    TestAccess::Player(*controller).worldPlayer = nullptr;
    controller = TRefPtr<CGameInterface>();
}
BENCHMARK(BM_UpdateCommandListOf500Units)->Unit(benchmark::kMicrosecond);

} // namespace
