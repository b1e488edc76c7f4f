// The mission script's area built-ins called as a script calls them, over a 256 x 256 world with
// 2,000 objects of four players spread over it: the question whether any object of a player is
// near a point, damage to the objects of a disc and uncovering a disc, at radius 10, 64 and 127.
// A small disc visits only the cells around its centre, so its cost does not grow with the map;
// the objects only count what is done to them, so every iteration walks the same world.

#include "bench/loaded_terrain.h"
#include "objects/active/active.h"
#include "objects/active/active_services.h"
#include "objects/sight/fog_planes.h"
#include "platform/x86/guest_handles.h"
#include "players/mission/mission_builtins.h"
#include "players/mission/mission_script.h"
#include "players/player.h"
#include "players/player_services.h"
#include "players/world/world_player.h"
#include "script/builtins/native_table.h"
#include "world/game/game_record.h"
#include "world/game/world_slots.h"
#include "world/missions/mission_manager.h"
#include "world/services/object_world_service.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kWorldSize = 256;
constexpr int kPlayers = 4;
constexpr int kObjects = 2000;
constexpr int kIsUnitNearPoint = 2185;
constexpr int kDamageArea = 2191;
constexpr int kShowArea = 2190;

class CBenchObject : public CActive {
public:
    uint32_t GetClassId() const override { return ClassId::Unit; }
    int HitNoSource(const SMapPosition&, int, int damage, int, uint32_t) override
    {
        hits += damage != 0 ? 1 : 0;
        return 0;
    }
    void MarkSeen(uint16_t mask) override { seen |= mask; }
    uint16_t IsSeenBy(uint16_t mask) override { return uint16_t(mask & seen); }
    int hits = 0;
    uint16_t seen = 0;
};

struct SMissionWorld {
    CWorldObjectService cells;
    CGuestHandles handles;
    CWorld* world = nullptr;
    CMissionScript* mission = nullptr;
    uint32_t receiver = 0;
    std::vector<CBenchObject*> objects; // one reference each

    SMissionWorld()
    {
        MarkTerrainSetLoaded();
        ProgramContext().Bind<CObjectWorld>(&cells);
        ProgramContext().Bind<CGuestHandles>(&handles);
        BindMissionBuiltins(true);
        world = new CWorld();
        world->NewLand(kWorldSize, kWorldSize, 0, 0);
        AddWorld(world, 0, 0);
        SetCurrentWorld(world);
        mission = new CMissionScript(world, nullptr);
        receiver = mission->Handle();
        BindPlayerServices(true);
        std::vector<CWorldPlayer*> owners;
        for (int p = 0; p < kPlayers; ++p)
            owners.push_back(CreatePlayerObject(p, p, 0, 16, 0, 0, nullptr)->GetWorldPlayer(0));
        uint32_t seed = 11;
        for (int i = 0; i < kObjects; ++i) {
            seed = seed * 214013u + 2531011u;
            const int x = int(seed >> 8) % kWorldSize, y = int(seed >> 20) % kWorldSize;
            auto* object = new CBenchObject();
            object->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive | ObjectFlag::Placed);
            object->SetOwner(owners[size_t(i % kPlayers)]);
            object->SetPosition(SMapPosition{uint16_t(x * 256 + 128), uint16_t(y * 256 + 128), 0}, SDirection{}, 1);
            objects.push_back(object);
        }
    }
    ~SMissionWorld()
    {
        for (CBenchObject* object : objects) {
            object->SetPosition(object->GetPosition(), SDirection{}, 2);
            object->Release();
        }
        mission->Release();
        SetCurrentWorld(nullptr);
        RemoveWorld(nullptr, 1);
        RemovePlayer(nullptr);
        BindPlayerServices(false);
        BindMissionBuiltins(false);
        ProgramContext().Bind<CGuestHandles>(nullptr);
        GameRecord() = SGameRecord{};
        ResetWorldServices();
        ProgramContext().Bind<CObjectWorld>(nullptr);
    }
    uint32_t Call(int index, std::vector<uint32_t> words)
    {
        SBuiltinCall call;
        call.index = index;
        call.words = words;
        return CallBuiltin(call);
    }
};

// (x, y, layer, radius, mask): player 3's objects near the middle of the map.
void BM_IsUnitNearPoint(benchmark::State& state)
{
    SMissionWorld game;
    const uint32_t radius = uint32_t(state.range(0));
    uint32_t found = 0;
    for (auto _ : state)
        found += game.Call(kIsUnitNearPoint, {game.receiver, 128, 128, 0, radius, 0x0008});
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_IsUnitNearPoint)->Arg(10)->Arg(64)->Arg(127)->Unit(benchmark::kMicrosecond);

// (mask, x, y, layer, radius, percent): half the hit points of two players' objects in the disc.
void BM_DamageArea(benchmark::State& state)
{
    SMissionWorld game;
    const uint32_t radius = uint32_t(state.range(0));
    for (auto _ : state)
        game.Call(kDamageArea, {game.receiver, 0x0003, 128, 128, 0, radius, 50});
}
BENCHMARK(BM_DamageArea)->Arg(10)->Arg(64)->Arg(127)->Unit(benchmark::kMicrosecond);

// (mask, x, y, layer, radius): the disc uncovered for two players.
void BM_ShowArea(benchmark::State& state)
{
    SMissionWorld game;
    const uint32_t radius = uint32_t(state.range(0));
    for (auto _ : state)
        game.Call(kShowArea, {game.receiver, 0x0003, 128, 128, 0, radius});
}
BENCHMARK(BM_ShowArea)->Arg(10)->Arg(64)->Arg(127)->Unit(benchmark::kMicrosecond);

} // namespace
