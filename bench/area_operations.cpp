// Area operations over a whole 256 x 256 world with 8000 objects of four players spread over it:
// removing one leaving player's objects (both layers, radius 255 around the centre: every cell
// walked, every object of the cells looked at) and uncovering and covering the whole world on the
// exploration grid with the objects made known. The objects only count what is done to them, so
// every iteration walks the same world.

#include "bench/loaded_terrain.h"
#include "objects/active/active.h"
#include "objects/active/active_services.h"
#include "objects/sight/fog_planes.h"
#include "players/player.h"
#include "players/player_services.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/game/world_slots.h"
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
constexpr int kObjects = 8000;

class CBenchObject : public CActive {
public:
    uint32_t GetClassId() const override { return ClassId::Unit; }
    int HitNoSource(const SMapPosition&, int, int damage, int, uint32_t) override
    {
        hits += damage != 0 ? 1 : 0;
        return 0;
    }
    void OnStage(int) override { ++removals; }
    void MarkSeen(uint16_t mask) override { seen |= mask; }
    uint16_t IsSeenBy(uint16_t mask) override { return uint16_t(mask & seen); }
    int hits = 0;
    int removals = 0;
    uint16_t seen = 0;
};

struct SCrowdedWorld {
    CWorldObjectService cells;
    CWorld* world = nullptr;
    std::vector<CBenchObject*> objects; // one reference each

    SCrowdedWorld()
    {
        MarkTerrainSetLoaded();
        ProgramContext().Bind<CObjectWorld>(&cells);
        world = new CWorld();
        world->NewLand(kWorldSize, kWorldSize, 0, 0);
        AddWorld(world, 0, 0);
        SetCurrentWorld(world);
        BindPlayerServices(true);
        std::vector<CWorldPlayer*> owners;
        for (int p = 0; p < kPlayers; ++p)
            owners.push_back(CreatePlayerObject(p, p, 0, 16, 0, 0, nullptr)->GetWorldPlayer(0));
        uint32_t seed = 7;
        for (int i = 0; i < kObjects; ++i) {
            seed = seed * 214013u + 2531011u;
            const int x = int(seed >> 8) % kWorldSize, y = int(seed >> 20) % kWorldSize;
            auto* object = new CBenchObject();
            object->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
            object->SetOwner(owners[size_t(i % kPlayers)]);
            object->SetPosition(SMapPosition{uint16_t(x * 256 + 128), uint16_t(y * 256 + 128),
                                             uint16_t((i % 5 == 0 ? 1 : 0) << kLayerShift)},
                                SDirection{}, 1);
            objects.push_back(object);
        }
    }
    ~SCrowdedWorld()
    {
        for (CBenchObject* object : objects) {
            object->SetPosition(object->GetPosition(), SDirection{}, 2);
            object->Release();
        }
        SetCurrentWorld(nullptr);
        RemoveWorld(nullptr, 1);
        RemovePlayer(nullptr);
        BindPlayerServices(false);
        GameRecord() = SGameRecord{};
        ResetWorldServices();
        ProgramContext().Bind<CObjectWorld>(nullptr);
    }
};

// The session destroys a leaving player's objects: a quarter of all, found over both layers.
void BM_RemovePlayerObjects(benchmark::State& state)
{
    SCrowdedWorld game;
    for (auto _ : state)
        CWorldPlayer::RemovePlayerObjects(1, int(state.range(0)));
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_RemovePlayerObjects)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The whole world uncovered for two players with every unit and building made known, then covered.
void BM_ShowAndHideWholeWorld(benchmark::State& state)
{
    SCrowdedWorld game;
    const uint16_t mask = 0x0003;
    for (auto _ : state) {
        for (CBenchObject* object : game.objects)
            object->seen = 0;
        CWorldPlayer::ShowArea(game.world, mask, 128, 128, 0, 255, 6);
        CWorldPlayer::HideArea(game.world, mask, 128, 128, 0, 255);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ShowAndHideWholeWorld)->Unit(benchmark::kMicrosecond);

} // namespace
