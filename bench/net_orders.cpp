// The session's order path: packing an order for selections of 1, 50 and 500 units in each
// unit-list mode (0 full list, 1 unchanged, 2 appended, 3 removed, 4 explicit targets) and
// applying the payload on a receiving peer (unpacking, resolving the ids, queueing on the
// sender's world player). Counters: the payload's bytes per order and the heap allocations per
// order after warm-up (pack: the interface's; apply: including the world player's queue entry).

#include "bench/loaded_terrain.h"
#include "interface/controller/game_interface.h"
#include "interface/session/order_session.h"
#include "objects/active/active.h"
#include "objects/commands/command.h"
#include "players/player.h"
#include "players/player_services.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/game/game_session.h"
#include "world/services/object_id_registry.h"
#include "world/world.h"
#include "world/world_services.h"
#include "world/game/world_slots.h"
#include "tests/interface/game_interface_access.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

// Every heap allocation of the program is counted: malloc, calloc and realloc are interposed
// (glibc's own entry points do the work), which covers operator new and the core's containers.
namespace {
std::atomic<uint64_t> g_allocations{0};
}

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* memory, size_t size);
void* malloc(size_t size)
{
    ++g_allocations;
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    ++g_allocations;
    return __libc_calloc(count, size);
}
void* realloc(void* memory, size_t size)
{
    ++g_allocations;
    return __libc_realloc(memory, size);
}
}

namespace {

// A session that keeps the last payload in a buffer of its own, allocating nothing once grown.
class CBenchSession : public IOrderSession {
public:
    int QueuePlayerCommand(const uint8_t* bytes, uint32_t size) override
    {
        if (size > payload.size())
            payload.resize(size);
        std::memcpy(payload.data(), bytes, size);
        length = size;
        return 1;
    }
    std::vector<uint8_t> payload = std::vector<uint8_t>(1 << 16);
    uint32_t length = 0;
};

// One world with a player, 2 x 500 units entered in the id registry, a sending and a receiving
// controller.
struct SBenchGame {
    static constexpr int kUnits = 1000;

    // A game session of its own, whose object ids start at 1 each time.
    CGameSession gameSession;
    CGameSessionScope currentSession{gameSession};

    SBenchGame()
    {
        MarkTerrainSetLoaded();
        auto* world = new CWorld();
        world->NewLand(128, 128, 0, 0);
        AddWorld(world, 0, 0);
        GameSessionFlags() = 2;
        BindPlayerServices(true);
        player = CreatePlayerObject(0, 0, 0, 1, 1, 1, nullptr);
        worldPlayer = player->GetWorldPlayer(0);
        for (int i = 0; i < kUnits; ++i) {
            auto* unit = new CActive();
            unit->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive | ObjectFlag::Placed);
            unit->SetOwner(worldPlayer);
            ObjectIdRegistry().Register(unit);
            units.push_back(unit);
        }
        ProgramContext().Bind<IOrderSession>(&session);
        sender = new CGameInterface();
        receiver = new CGameInterface();
        sender->SetWorldPlayer(worldPlayer);
        receiver->SetWorldPlayer(worldPlayer);
    }
    ~SBenchGame()
    {
        sender->Release();
        receiver->Release();
        ProgramContext().Bind<IOrderSession>(nullptr);
        ObjectIdRegistry().ReleaseObjectList();
        for (CActive* unit : units) {
            unit->ClearFlagBits(ObjectFlag::Alive);
            unit->Release();
        }
        GameSessionFlags() = 0;
        RemoveWorld(nullptr, 1);
        RemovePlayer(nullptr);
        GameRecord() = SGameRecord{};
        ResetWorldServices();
    }

    // The selection of units [first, first + count).
    void Select(int first, int count)
    {
        CObjectRefArray*& slot = *sender->GetSelectionSlot();
        if (slot == nullptr)
            slot = new CObjectRefArray;
        slot->SetSize(0, -1, 0);
        for (int i = 0; i < count; ++i)
            slot->Add(units[static_cast<size_t>(first + i)]);
    }
    void SetLastSent(int first, int count)
    {
        ids.clear();
        for (int i = 0; i < count; ++i)
            ids.push_back(static_cast<uint32_t>(units[static_cast<size_t>(first + i)]->GetObjectId()));
        TestAccess::Net(*sender).lastSent.Assign(ids.data(), count);
        TestAccess::Net(*receiver).senderLists[0].Assign(ids.data(), count);
    }
    void ClearQueue()
    {
        worldPlayer->pendingOrders.clear();
        worldPlayer->hasPendingOrders = 0;
    }

    CBenchSession session;
    CPlayer* player = nullptr;
    CWorldPlayer* worldPlayer = nullptr;
    std::vector<CActive*> units;
    std::vector<uint32_t> ids;
    CGameInterface* sender = nullptr;
    CGameInterface* receiver = nullptr;
};

// Prepares the sender so that the next order goes in `mode` for `n` units; for the targets
// mode it fills the batch instead.
void Prepare(SBenchGame& g, int mode, int n, std::vector<CCommand*>& batch, int flip)
{
    switch (mode) {
    case 0: // another n units each time
        g.Select(flip * 500, n);
        break;
    case 1:
        g.Select(0, n);
        g.SetLastSent(0, n);
        break;
    case 2: // a quarter of the units appended
        g.Select(0, n);
        g.SetLastSent(0, n - n / 4);
        break;
    case 3: // a quarter of the units removed from the middle
        g.Select(0, n / 2);
        for (int i = n / 2 + n / 4; i < n + n / 4; ++i)
            (*g.sender->GetSelectionSlot())->Add(g.units[static_cast<size_t>(i)]);
        g.SetLastSent(0, n + n / 4);
        break;
    default:
        for (int i = 0; i < n; ++i)
            batch[static_cast<size_t>(i)]->SetTarget(g.units[static_cast<size_t>(i)]);
        break;
    }
}

void Send(SBenchGame& g, int mode, int n, CCommand* command, std::vector<CCommand*>& batch)
{
    if (mode == 4)
        g.sender->IssueCommandBatch(batch.data(), n);
    else
        g.sender->IssueCommand(command, nullptr, nullptr);
}

void BM_PackOrder(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    SBenchGame g;
    CCommand* command = new CCommand(5);
    std::vector<CCommand*> batch;
    for (int i = 0; i < n; ++i)
        batch.push_back(new CCommand(300));
    int flip = 0;
    for (int warm = 0; warm < 3; ++warm) {
        Prepare(g, mode, n, batch, flip ^= 1);
        Send(g, mode, n, command, batch);
    }
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        Prepare(g, mode, n, batch, flip ^= 1);
        Send(g, mode, n, command, batch);
        benchmark::DoNotOptimize(g.session.payload.data());
    }
    state.counters["allocs/order"] = double(g_allocations.load() - before) / double(state.iterations());
    state.counters["bytes/order"] = g.session.length;
    state.counters["mode"] = g.session.payload[36];
    command->Release();
    for (CCommand* c : batch)
        c->Release();
}

void BM_ApplyOrder(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    SBenchGame g;
    CCommand* command = new CCommand(5);
    std::vector<CCommand*> batch;
    for (int i = 0; i < n; ++i)
        batch.push_back(new CCommand(300));
    Prepare(g, mode, n, batch, 1);
    Send(g, mode, n, command, batch);
    const std::vector<uint8_t> payload(g.session.payload.begin(), g.session.payload.begin() + g.session.length);
    const std::vector<uint32_t> base = g.ids;
    auto apply = [&] {
        if (mode == 2 || mode == 3)
            TestAccess::Net(*g.receiver).senderLists[0].Assign(base.data(), static_cast<int32_t>(base.size()));
        g.receiver->ApplyNetCommand(payload.data(), static_cast<uint32_t>(payload.size()), 0);
        g.ClearQueue();
    };
    for (int warm = 0; warm < 3; ++warm)
        apply();
    const uint64_t before = g_allocations.load();
    for (auto _ : state)
        apply();
    state.counters["allocs/order"] = double(g_allocations.load() - before) / double(state.iterations());
    state.counters["bytes/order"] = static_cast<double>(payload.size());
    state.counters["mode"] = payload[36];
    command->Release();
    for (CCommand* c : batch)
        c->Release();
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"mode", "units"});
    for (int mode = 0; mode <= 4; ++mode)
        for (int n : {1, 50, 500})
            if (n > 1 || mode == 0 || mode == 1 || mode == 4) // one unit has no partial delta
                b->Args({mode, n});
}

BENCHMARK(BM_PackOrder)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyOrder)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

} // namespace
