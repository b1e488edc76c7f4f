// Projectiles in flight and their blasts.
//   BM_ProjectileTick/<kind>: one tick of 1,000 projectiles of a kind flying over rolling ground
//       through crowded cells (100 objects a cell, one of them an aircraft); finished
//       projectiles are replaced between ticks, untimed. Counters: microseconds per projectile
//       tick, and flight-point tests per tile flown (the tests run only on entering a new
//       half-tile block, so about 2).
//   BM_Blast/<radius>/<objects per cell>: one blast (the victim search and sort) among objects
//       that all count for blasts.
#include "core/containers/tables.h"
#include "objects/active/active.h"
#include "objects_special/object_class_services.h"
#include "weapons/projectiles/flight_tests.h"
#include "weapons/projectiles/projectile.h"
#include "world/services/object_world_service.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int32_t kShots = 0x10000; // record index = kind
constexpr int32_t kBystander = 0x20000;
constexpr int32_t kFlyer = 0x20001;

class CBenchMesh : public IObjectMesh {
public:
    void AddRef() override {}
    void Release() override {}
    int GetFrameCount() const override { return 1; }
    int GetHeight() const override { return 100; }
    bool GetSlotPositionAt(int, int, SMapOffset*) const override { return false; }
};

// One class serves both sorts of record: a reference from kBystander upwards describes an object
// in the crowd, a lower one a projectile.
class CRecord : public CTemplateRecord {
public:
    explicit CRecord(int32_t ref) : m_ref(ref) {}
    const char* GetName() const override { return "bench"; }
    int GetValueCount() const override { return 40; }
    int32_t GetValue(int index) const override
    {
        if (m_ref >= kBystander) {
            if (index == 0)
                return int32_t(ClassId::Active);
            if (index == TemplateValue::MaxHitPoints)
                return 30000;
            return index == 9 || index == 11 || index == 13 || index == 15 || index == 25 || index == 27 ? -1 : 0;
        }
        switch (index) {
        case 0:
            return int32_t(ClassId::Projectile);
        case 9:
        case ProjectileValue::TrailType:
        case ProjectileValue::ImpactEffect:
            return -1;
        case ProjectileValue::Type:
            // The kind is the distance from kShots, so reference 0x10002 reports type 2. CSource
            // must therefore create the records in order of kind.
            return m_ref - kShots;
        case ProjectileValue::Speed:
            return 90;
        // Both blast values follow blastRadius at the time of the call. With radius 0 the multiple
        // hit value is off too.
        case ProjectileValue::MulHit:
            return blastRadius > 0 ? 1 : 0;
        case ProjectileValue::BlastRadius:
            return blastRadius;
        default:
            return 0;
        }
    }
    const char* GetText(int index) const override { return index == 1 ? "mesh" : nullptr; }
    int blastRadius = 0;

private:
    int32_t m_ref;
};

class CSource : public CTemplateSource, public CMeshLibrary {
public:
    CSource()
    {
        // The vector is filled here and does not grow afterwards, so the element pointers handed
        // out by GetRecord stay valid as long as the source lives.
        for (int kind = 0; kind < ProjectileKind::Count; ++kind)
            m_shots.emplace_back(kShots + kind);
    }
    const CTemplateRecord* GetRecord(int32_t ref) const override
    {
        if (ref == kBystander)
            return &m_bystander;
        if (ref == kFlyer)
            return &m_flyer;
        return ref >= kShots && ref < kShots + ProjectileKind::Count ? &m_shots[size_t(ref - kShots)] : nullptr;
    }
    int32_t FindRecordByName(const char*) const override { return -1; }
    IObjectMesh* GetMesh(const char*, int) override { return &m_mesh; }
    CRecord& Shot(int kind) { return m_shots[size_t(kind)]; }

private:
    std::vector<CRecord> m_shots;
    CRecord m_bystander{kBystander};
    CRecord m_flyer{kFlyer};
    CBenchMesh m_mesh;
};

// An object that takes hits without dying; aircraft fly over their tiles.
class CBenchObject : public CActive {
public:
    bool flying = false;
    int IsAircraft() override { return flying ? 1 : 0; }
    // Reports no damage and clears the shield result when the caller asks for one. The crowd thus
    // stays the same size however many hits it takes, and later iterations meet the same load.
    int Hit(CGameObject*, const SMapPosition&, int, int, int, uint32_t, int* shield, int) override
    {
        if (shield)
            *shield = 0;
        return 0;
    }
};

// The world of 256 x 256 tiles over rolling ground with its services bound.
class CBenchWorld {
public:
    CBenchWorld()
    {
        // Bound before the world and its objects are made, since InitFromTemplate needs the
        // template source. The destructor clears these bindings last.
        ProgramContext().Bind<CObjectWorld>(&m_service);
        ProgramContext().Bind<CTemplateSource>(&source);
        ProgramContext().Bind<CMeshLibrary>(&source);
        BindObjectClassServices();
        std::memset(Planes().terrainKey, 0x11, sizeof Planes().terrainKey); // no terrain files needed
        world = new CWorld();
        world->NewLand(256, 256, 0, 0);
        SetWorldSlot(0, world);
        SetCurrentWorld(world);
        for (int y = 0; y < kPlaneSize; ++y)
            for (int x = 0; x < kPlaneSize; ++x) {
                // Heights run from 2048 to 2247 and repeat exactly in every run: tile (1, 1) gets
                // 2048 + 128 = 2176, and tile (2, 2) gets 2048 + 256 % 200 = 2104.
                const uint16_t h = uint16_t(2048 + (x * 37 + y * 91) % 200);
                Planes().groundHeight[TileIndex(x, y)] = h;
                Planes().topHeight[0][TileIndex(x, y)] = h;
            }
    }
    ~CBenchWorld()
    {
        // Objects leave the stage and are released while the world still exists. The current world
        // and its slot are cleared before the delete, so neither is left pointing at freed memory.
        for (CBenchObject* object : m_objects) {
            object->OnStage(0);
            object->Release();
        }
        SetCurrentWorld(nullptr);
        SetWorldSlot(0, nullptr);
        delete world;
        DeleteAllCellLists();
        ResetWorldServices();
        ProgramContext().Bind<CMeshLibrary>(nullptr);
        ProgramContext().Bind<CTemplateSource>(nullptr);
        ProgramContext().Bind<CObjectWorld>(nullptr);
    }
    // `perCell` objects in each cell of the tile rectangle; every `flyerEvery`-th an aircraft
    // high over its tile.
    void Populate(int left, int top, int right, int bottom, int perCell, int flyerEvery)
    {
        uint32_t seed = 11;
        // A fixed seed with wrapping unsigned arithmetic gives the same layout in every run. The
        // upper 16 bits are taken modulo n, so results lie in 0 to n - 1.
        auto next = [&seed](int n) { return int((seed = seed * 1103515245u + 12345u) >> 16) % n; };
        // A cell is 4 tiles or 1024 position units wide, and the bounds are rounded down to whole
        // cells. Tiles 16 to 240 become cells 4 to 59, that is 56 x 56 cells, or 313,600 objects
        // at 100 a cell.
        for (int cy = top / 4; cy < bottom / 4; ++cy) {
            for (int cx = left / 4; cx < right / 4; ++cx) {
                for (int i = 0; i < perCell; ++i) {
                    auto* object = new CBenchObject;
                    object->InitFromTemplate(kBystander);
                    object->SetFlagBits(ObjectFlag::Alive);
                    const uint16_t x = uint16_t(cx * 1024 + next(1024));
                    const uint16_t y = uint16_t(cy * 1024 + next(1024));
                    uint16_t z = uint16_t(Planes().topHeight[0][TileIndex(x >> 8, y >> 8)]);
                    // The test for 0 turns aircraft off and also keeps the modulo from dividing by
                    // zero. With 100 objects a cell and flyerEvery 100, only i = 0 flies.
                    if (flyerEvery > 0 && i % flyerEvery == 0) {
                        object->flying = true;
                        z = uint16_t(z + 1200);
                        // The tile is marked along with the aircraft, so the flight mask agrees
                        // with where aircraft really are.
                        Planes().flightMask[TileIndex(x >> 8, y >> 8)] = 1;
                    }
                    object->SetPosition({x, y, z}, {}, 1);
                    m_objects.push_back(object);
                }
            }
        }
    }

    CSource source;
    CWorld* world = nullptr;

private:
    CWorldObjectService m_service;
    std::vector<CBenchObject*> m_objects;
};

void BM_ProjectileTick(benchmark::State& state)
{
    const int kind = int(state.range(0));
    CBenchWorld bench;
    bench.Populate(16, 16, 240, 240, 100, 100);
    uint32_t seed = 7;
    auto next = [&seed](int n) { return int((seed = seed * 1103515245u + 12345u) >> 16) % n; };
    std::vector<CProjectile*> flying;
    auto launch = [&]() {
        auto* p = new CProjectile;
        p->InitFromTemplate(kShots + kind);
        p->Launch(10, 0, 40, nullptr, 255, 0);
        // Start tiles 24 to 223 leave a margin: a target up to 3000 units away stays between 3144
        // and 60087, which fits 16 bits. The start height is at least 2298, above the highest
        // ground of 2247. Braces evaluate left to right, so the random sequence is fixed.
        const SMapPosition from{uint16_t((24 + next(200)) * 256), uint16_t((24 + next(200)) * 256),
                                uint16_t(2048 + 250 + next(300))};
        const SMapPosition to{uint16_t(from.x + next(6000) - 3000), uint16_t(from.y + next(6000) - 3000), 2100};
        const SDirection pose{0, uint8_t(kind == ProjectileKind::Vertical ? 50 : next(40)), 0};
        p->PlaceAt(from, pose);
        p->SetPosition(from, pose, 1);
        // A falling projectile is only placed and gets no target. The other kinds are started
        // towards one.
        if (kind != ProjectileKind::Falling)
            p->Start(to);
        flying.push_back(p); // the bench's reference
    };
    // Compacts the list in place and tops it up to 1000. A projectile without the Placed flag has
    // finished and gives up its reference. The write index never passes the read position, so no
    // pointer is lost: with 40 finished, 960 move up and 40 are launched.
    auto refill = [&]() {
        size_t kept = 0;
        for (CProjectile* p : flying) {
            if (p->HasFlags(ObjectFlag::Placed))
                flying[kept++] = p;
            else
                p->Release();
        }
        flying.resize(kept);
        while (flying.size() < 1000)
            launch();
    };
    refill();
    // Thirty untimed ticks spread the ages of the projectiles, so the measurement does not start
    // with all of them freshly launched.
    for (int warm = 0; warm < 30; ++warm) {
        for (CProjectile* p : flying)
            p->Tick(0);
        refill();
    }
    double tilesFlown = 0;
    uint64_t tests = 0;
    for (auto _ : state) {
        // The test count keeps running, so the difference around the ticks leaves out tests made
        // while launching replacements.
        const uint64_t before = FlightPointTestCount();
        for (CProjectile* p : flying)
            p->Tick(0);
        tests += FlightPointTestCount() - before;
        state.PauseTiming();
        // Must run before refill, which releases the projectiles that finished in this tick. Speed
        // is in 1/65536 tile per tick, so 32768 adds half a tile, and a negative speed adds
        // nothing.
        for (CProjectile* p : flying)
            tilesFlown += double(p->GetHorizontalSpeed() > 0 ? p->GetHorizontalSpeed() : 0) / 65536.0;
        refill();
        state.ResumeTiming();
    }
    // The rate flag divides by the elapsed time and the invert flag turns that over, which leaves
    // time per projectile tick. The 1000 has to match the number refill keeps flying.
    state.counters["us_per_projectile_tick"] = benchmark::Counter(
        double(state.iterations()) * 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (kind == ProjectileKind::Arc || kind == ProjectileKind::Lobbed)
        state.counters["tests_per_tile"] = tilesFlown > 0 ? double(tests) / tilesFlown : 0.0;
    // Projectiles still in flight are taken off the stage first. This happens before bench,
    // declared earlier, destroys the world.
    for (CProjectile* p : flying) {
        if (p->HasFlags(ObjectFlag::Placed))
            p->OnStage(0);
        p->Release();
    }
}
BENCHMARK(BM_ProjectileTick)
    ->ArgName("kind")
    ->Arg(ProjectileKind::Arc)
    ->Arg(ProjectileKind::Lobbed)
    ->Arg(ProjectileKind::Straight)
    ->Arg(ProjectileKind::Falling)
    ->Arg(ProjectileKind::Vertical)
    ->Unit(benchmark::kMicrosecond);

void BM_Blast(benchmark::State& state)
{
    const int radius = int(state.range(0));
    const int perCell = int(state.range(1));
    CBenchWorld bench;
    // Set before the first projectile is created, so that its template already reports the radius.
    bench.source.Shot(ProjectileKind::Straight).blastRadius = radius;
    // Half the width of the crowd in cells, with two spare cells beyond the radius. Radius 8 gives
    // 4, so tiles 112 to 144 are filled: 64 cells, or 3200 objects at 50 a cell.
    const int reach = radius / 4 + 2;
    bench.Populate(128 - 4 * reach, 128 - 4 * reach, 128 + 4 * reach, 128 + 4 * reach, perCell, 0);
    const SMapPosition at{128 * 256 + 77, 128 * 256 + 133, 2100};
    long victims = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each blast gets a fresh projectile, made and removed while the clock is stopped. The
        // victims are counted before the release, as the list belongs to the projectile.
        auto* p = new CProjectile;
        p->InitFromTemplate(kShots + ProjectileKind::Straight);
        p->Launch(100, 0, 10, nullptr, 255, 0);
        p->SetPosition(at, {}, 1);
        state.ResumeTiming();
        p->Blast(nullptr, at);
        state.PauseTiming();
        victims += p->GetVictims().GetCount();
        p->OnStage(0);
        p->Release();
        state.ResumeTiming();
    }
    state.counters["victims"] = double(victims) / double(state.iterations());
}
BENCHMARK(BM_Blast)
    ->ArgNames({"radius", "per_cell"})
    ->ArgsProduct({{2, 8, 16}, {50, 300}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
