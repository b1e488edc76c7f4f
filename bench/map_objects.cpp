// Map objects on the world's cells: moves of single-tile and 4 x 4 objects (inside a cell and
// across cells, with the heap allocations per move counted), ground poses, id look-ups among
// 10,000 registered objects, and ticks of 500 trail emitters of about 30 puffs each.
#include "objects/active/active_services.h"
#include "objects/map_object.h"
#include "objects_special/object_class_services.h"
#include "objects_special/targeted_effect.h"
#include "world/game/game_session.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/ground_pose.h"
#include "world/services/object_id_registry.h"
#include "world/services/object_world_service.h"
#include "world/tiles/tile_planes.h"
#include "world/world_services.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
// Counts every call of the replaced operator new in the whole program, not just those of the map
// objects. It is atomic because any thread may allocate.
std::atomic<long> g_allocations{0};
} // namespace

// The replaced operators pass the blocks to malloc and free; GCC's check that inlined frees match
// their allocations does not see that both sides are ours.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    ++g_allocations;
    // malloc(0) may return null, but operator new must return a valid pointer even for size 0, so
    // one byte is asked for instead.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Both forms must use free because the blocks come from malloc. Frees are not counted, so the
// counter only ever rises.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

class CBenchMesh : public IObjectMesh {
public:
    // Reference counting does nothing because the mesh is a plain member of the record that hands
    // it out and lives exactly as long as that record.
    void AddRef() override {}
    void Release() override {}
    int GetFrameCount() const override { return 1; }
    int GetHeight() const override { return 200; }
    bool GetSlotPositionAt(int, int, SMapOffset*) const override { return false; }
    int GetExtent(int) const override { return 300; }
};

// A map object with a footprint chosen by the benchmark, marked initialised and alive by hand
// instead of going through a template.
class CBenchObject : public CMapObject {
public:
    explicit CBenchObject(uint32_t footprint) : word(footprint)
    {
        SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
        // The low 16 bits are the tile mask, and m & (m - 1) clears the lowest set bit, so the
        // result is 0 when at most one bit is set. 0x8000 & 0x7FFF is 0, a single tile; 0xFFFF &
        // 0xFFFE is not, so that object covers several tiles.
        SetSingleTile((footprint & 0xFFFF & ((footprint & 0xFFFF) - 1)) == 0);
    }
    uint32_t word;
};

class CBenchShapes : public IMapObjectServices {
public:
    // Returns the word the object was built with. The cast is valid only when the object is a
    // CBenchObject.
    uint32_t FootprintWord(CMapObject& o, int) override { return static_cast<CBenchObject&>(o).word; }
};

// Binds the object services for the length of one benchmark. Declare it before the objects that
// use it, so that they are gone before the destructor runs.
struct SWorldSetUp {
    CWorldObjectService service;
    CBenchShapes shapes;
    SWorldSetUp()
    {
        ProgramContext().Bind<CObjectWorld>(&service);
        WorldServices().objects = &shapes;
        InitVisitCounters();
    }
    ~SWorldSetUp()
    {
        // The cell lists go first, while the services are still bound; the service itself is a
        // member and outlives this body.
        DeleteAllCellLists();
        ResetWorldServices();
        ProgramContext().Bind<CObjectWorld>(nullptr);
    }
};

// The centre of a tile, at 256 units a tile: tile 41 gives 41 * 256 + 128 = 10624. Tiles up to 255
// fit the 16-bit coordinates.
SMapPosition Tile(int x, int y) { return {uint16_t(x * 256 + 128), uint16_t(y * 256 + 128), 2048}; }

// Moves one object back and forth between two tiles; `across` puts them in neighbouring cells.
// Bystanders keep every cell list the object passes through alive, as a real map does.
void MoveBackAndForth(benchmark::State& state, uint32_t footprint, bool across)
{
    SWorldSetUp setUp;
    std::vector<CBenchObject*> bystanders;
    // One bystander in each of 6 x 6 cells of 4 x 4 tiles, at tiles 33 to 53 on both axes. This
    // leaves a margin around the cells the mover visits.
    for (int cy = 8; cy < 14; ++cy)
        for (int cx = 8; cx < 14; ++cx) {
            bystanders.push_back(new CBenchObject(0x8000));
            bystanders.back()->SetPosition(Tile(cx * 4 + 1, cy * 4 + 1), {}, 1);
        }
    auto* mover = new CBenchObject(footprint);
    const SMapPosition a = Tile(41, 41);
    // Tiles 41 and 42 both lie in cell 10 (41 / 4 and 42 / 4), while tile 45 lies in cell 11.
    const SMapPosition b = across ? Tile(45, 41) : Tile(42, 42);
    mover->SetPosition(a, {}, 1);
    mover->SetPosition(b, {}, 3); // markers and lists made once
    mover->SetPosition(a, {}, 3);
    // Read after the warm-up moves, so that what they allocate once is not charged to the timed
    // moves.
    const long before = g_allocations.load();
    bool there = false;
    for (auto _ : state) {
        // The warm-up ended at a, so the first timed move goes to b and every call really changes
        // the position.
        mover->SetPosition(there ? a : b, {}, 3);
        there = !there;
    }
    state.counters["allocs_per_move"] =
        benchmark::Counter(double(g_allocations.load() - before) / double(state.iterations()));
    mover->OnStage(0);
    mover->Release();
    for (CBenchObject* o : bystanders) {
        o->OnStage(0);
        o->Release();
    }
}

void BM_SetPositionSingleTileInCell(benchmark::State& state) { MoveBackAndForth(state, 0x8000, false); }
void BM_SetPositionSingleTileAcrossCells(benchmark::State& state) { MoveBackAndForth(state, 0x8000, true); }
void BM_SetPosition4x4InCell(benchmark::State& state) { MoveBackAndForth(state, 0xFFFF, false); }
void BM_SetPosition4x4AcrossCells(benchmark::State& state) { MoveBackAndForth(state, 0xFFFF, true); }
BENCHMARK(BM_SetPositionSingleTileInCell);
BENCHMARK(BM_SetPositionSingleTileAcrossCells);
BENCHMARK(BM_SetPosition4x4InCell);
BENCHMARK(BM_SetPosition4x4AcrossCells);

// 3,000 ground poses (one tick's worth of moving units) on rolling ground.
void BM_ComputeGroundPose3000(benchmark::State& state)
{
    SWorldSetUp setUp;
    // Heights run from 2048 to 2247 and differ between neighbouring tiles, so the poses are
    // computed on sloping ground.
    for (int y = 0; y < kPlaneSize; ++y)
        for (int x = 0; x < kPlaneSize; ++x)
            Planes().groundHeight[TileIndex(x, y)] = uint16_t(2048 + ((x * 37 + y * 91) % 200));
    // A driving object (movement kind 1) with an outline of 300 each way: five samples and two
    // angles per pose.
    class CDriverRecord : public CTemplateRecord, public CTemplateSource, public CMeshLibrary {
    public:
        const char* GetName() const override { return "driver"; }
        int GetValueCount() const override { return 40; }
        int32_t GetValue(int index) const override
        {
            return index == TemplateValue::MovementKind ? 1 : index == 9 ? -1 : 0;
        }
        const char* GetText(int index) const override { return index == 1 ? "body" : nullptr; }
        // Every id yields this same object, which plays the template source, the record and the
        // mesh library at once.
        const CTemplateRecord* GetRecord(int32_t) const override { return this; }
        int32_t FindRecordByName(const char*) const override { return 0; }
        IObjectMesh* GetMesh(const char*, int) override { return &mesh; }
        CBenchMesh mesh;
    } record;
    ProgramContext().Bind<CTemplateSource>(&record);
    ProgramContext().Bind<CMeshLibrary>(&record);
    CBenchObject object(0x8000);
    // Must follow the two bindings above, since the template and its mesh are to come from this
    // record.
    object.InitFromTemplate(0);
    std::vector<SMapPosition> positions;
    uint32_t seed = 1;
    for (int i = 0; i < 3000; ++i) {
        // A linear congruential generator from a fixed seed, so each run poses the same 3,000
        // positions. Unsigned overflow wraps and is part of the scheme.
        seed = seed * 1664525u + 1013904223u;
        // The shifts drop the low bits, which repeat with short periods in such a generator.
        // Coordinates stay within 8192 to 48191, that is tiles 32 to 188, well inside the map.
        positions.push_back({uint16_t(8192 + (seed >> 8) % 40000), uint16_t(8192 + (seed >> 12) % 40000), 0});
    }
    for (auto _ : state) {
        int sum = 0;
        for (const SMapPosition& p : positions) {
            // Position and direction are fresh copies for each call, so nothing written to them
            // carries over into the next pass. The direction takes the low byte of x to vary
            // between objects.
            SMapPosition at = p;
            SDirection d{uint8_t(p.x), 0, 0};
            sum += ComputeGroundPose(object, at, d, true, false);
        }
        benchmark::DoNotOptimize(sum);
    }
    ProgramContext().Bind<CTemplateSource>(nullptr);
    ProgramContext().Bind<CMeshLibrary>(nullptr);
    // The rate of calls turned over gives the time per call in seconds, which the console prints
    // with a unit prefix, such as 150n.
    state.counters["ns_per_call"] = benchmark::Counter(3000.0 * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ComputeGroundPose3000)->Unit(benchmark::kMicrosecond);

void BM_FindObjectById10000(benchmark::State& state)
{
    // A session of its own, whose ids start at 1.
    CGameSession session;
    CGameSessionScope current(session);
    SWorldSetUp setUp;
    GameSessionFlags() = 2;
    // With 10,000 objects this makes about 20 to a bucket if the ids spread evenly.
    ObjectIdRegistry().SetBucketCount(503);
    std::vector<CBenchObject*> objects;
    for (int i = 0; i < 10000; ++i) {
        objects.push_back(new CBenchObject(0x8000));
        objects.back()->EnterIdRegistry();
    }
    uint32_t id = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindObjectById(id));
        // Walks the ids 1 to 10,000 in a ring: 9999 leads to 10,000, and 10,000 back to 1. Id 0
        // never comes up.
        id = id % 10000 + 1;
    }
    // The registry lets go of its list before the objects are released below.
    ObjectIdRegistry().ReleaseObjectList();
    GameSessionFlags() = 0;
    for (CBenchObject* o : objects)
        o->Release();
}
BENCHMARK(BM_FindObjectById10000);

// A template source of one trail record: puffs every tick that live 30 ticks.
class CTrailRecord : public CTemplateRecord, public CTemplateSource, public CMeshLibrary {
public:
    const char* GetName() const override { return "trail"; }
    int GetValueCount() const override { return 40; }
    int32_t GetValue(int index) const override
    {
        switch (index) {
        case TrailValue::FollowUp:
        case TrailValue::GroundMark:
            return -1;
        case TrailValue::PuffLives:
            // Two 16-bit values in one word, here 30 in both halves. The next case packs 30 low
            // and 2 high.
            return 30 | 30 << 16;
        case TrailValue::PuffLifeRise:
            return 30 | 2 << 16;
        case TrailValue::Interval:
            return 1;
        case TrailValue::Duration:
            return 1;
        case TrailValue::Duration + 1:
            return 1000000; // a long burst: a puff every tick
        default:
            return index == 9 ? -1 : 0;
        }
    }
    const char* GetText(int index) const override
    {
        return index == 1 || (index >= TrailValue::PuffMesh && index < TrailValue::PuffMesh + 3) ? "puff" : nullptr;
    }
    const CTemplateRecord* GetRecord(int32_t) const override { return this; }
    int32_t FindRecordByName(const char*) const override { return 0; }
    IObjectMesh* GetMesh(const char*, int) override { return &mesh; }
    CBenchMesh mesh;
};

void BM_TrailEmitters500(benchmark::State& state)
{
    SWorldSetUp setUp;
    CTrailRecord record;
    ProgramContext().Bind<CTemplateSource>(&record);
    ProgramContext().Bind<CMeshLibrary>(&record);
    std::vector<CTargetedEffect*> trails;
    // The emitters stand on 50 x 10 neighbouring tiles, from (20, 20) to (69, 29).
    for (int i = 0; i < 500; ++i) {
        auto* trail = new CTargetedEffect;
        trail->InitFromTemplate(0);
        trail->SetPosition(Tile(20 + i % 50, 20 + i / 50), {}, 1);
        trails.push_back(trail);
    }
    // Forty ticks are more than the 30 a puff lives, so old puffs already expire as new ones
    // appear, and the timed ticks see a steady load.
    for (int warm = 0; warm < 40; ++warm)
        for (CTargetedEffect* t : trails)
            t->Tick(0);
    long puffs = 0;
    for (CTargetedEffect* t : trails)
        puffs += t->CountTrailNodes();
    for (auto _ : state)
        for (CTargetedEffect* t : trails)
            t->Tick(0);
    state.counters["puffs_per_emitter"] = double(puffs) / 500.0;
    // The trails are released while their template and mesh sources are still bound.
    for (CTargetedEffect* t : trails) {
        t->OnStage(0);
        t->Release();
    }
    ProgramContext().Bind<CTemplateSource>(nullptr);
    ProgramContext().Bind<CMeshLibrary>(nullptr);
}
BENCHMARK(BM_TrailEmitters500)->Unit(benchmark::kMicrosecond);

} // namespace
