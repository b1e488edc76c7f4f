// Train cars: one world tick of 10 trains of 8 cars (an engine and seven wagons, two tiles each)
// circulating on 10 railroads across a 256 x 256 map: the engines look ahead, accelerate and move
// their chains, the end cars keep their reserved tiles and test for collisions, and trains that
// drive off the east edge come back from the west edge at once.
#include "objects/active/active_services.h"
#include "objects_special/object_class_services.h"
#include "objects_special/train.h"
#include "world/game/game_record.h"
#include "world/services/object_world_service.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Measures CWorld::Tick on a world of track and moving trains that needs no data files. Objects
// are built by reference number: InitFromTemplate gets kRail, kEngine or kWagon, CSource maps that
// number to a CRecord, and the record's text 1 is the name by which CSource tells the one-tile
// mesh from the two-tile one. The benchmark binds the services before it builds anything, lays
// each line of track before its cars, warms up, times the ticks, and unbinds the services last.
constexpr int32_t kRail = 0x10000;
constexpr int32_t kEngine = 0x20000;
constexpr int32_t kWagon = 0x20001;
constexpr int kTrains = 10;
constexpr int kCarsPerTrain = 8;

// A car two tiles long facing east at heading 64 (its anchor the rear tile); the rail one tile.
class CBenchMesh : public IObjectMesh {
public:
    explicit CBenchMesh(bool car) : m_car(car) {}
    // Counting can be empty because both meshes are plain members of CSource and live exactly as
    // long as it does.
    void AddRef() override {}
    void Release() override {}
    int GetFrameCount() const override { return 1; }
    int GetHeight() const override { return 100; }
    bool GetSlotPositionAt(int, int, SMapOffset*) const override { return false; }
    uint32_t GetFootprintWord(int quarter) const override
    {
        if (!m_car)
            return 0x8000;
        // Quarters 0 and 2 share the tile bits 0x8800, quarters 1 and 3 share 0xC000, and bits 28
        // and 30 tell the opposite headings apart. The mask below wraps the index, so quarter 5
        // reads entry 1.
        static constexpr uint32_t kWords[4] = {0x8800u | (1u << 28), 0xC000u, 0x8800u, 0xC000u | (1u << 30)};
        return kWords[quarter & 3];
    }

private:
    bool m_car;
};

class CRecord : public CTemplateRecord {
public:
    explicit CRecord(int32_t ref) : m_ref(ref) {}
    const char* GetName() const override { return m_ref == kRail ? "rail" : m_ref == kEngine ? "engine" : "wagon"; }
    int GetValueCount() const override { return 32; }
    int32_t GetValue(int index) const override
    {
        if (index == 0)
            return int32_t(m_ref == kRail ? ClassId::Passive : ClassId::Train);
        // These slots need an explicit -1, since falling through to the end would give them 0.
        if (index == 9 || index == 11 || index == 13 || index == 15 || index == TrainValue::SmokeRef)
            return -1;
        // One index serves both kinds of object, so the reference decides whether the value is
        // made of passive or train flags.
        if (index == PassiveValue::Flags)
            return int32_t(m_ref == kRail ? PassiveFlag::TrackPiece | PassiveFlag::Unstamped
                                          : (m_ref == kEngine ? TrainFlag::Engine : TrainFlag::Wagon));
        if (index == TemplateValue::MaxHitPoints)
            return 1000;
        if (index == TrainValue::MaxSpeed)
            return 24;
        return 0;
    }
    const char* GetText(int index) const override { return index == 1 ? (m_ref == kRail ? "rail" : "car") : nullptr; }

private:
    int32_t m_ref;
};

class CSource : public CTemplateSource, public CMeshLibrary {
public:
    const CTemplateRecord* GetRecord(int32_t ref) const override
    {
        // Any other number gives null. The records are members, so the pointers hold only while
        // this source lives.
        return ref == kRail ? &m_rail : ref == kEngine ? &m_engine : ref == kWagon ? &m_wagon : nullptr;
    }
    int32_t FindRecordByName(const char*) const override { return -1; }
    IObjectMesh* GetMesh(const char* name, int) override
    {
        return std::strcmp(name, "rail") == 0 ? &m_railMesh : &m_carMesh;
    }

private:
    CRecord m_rail{kRail};
    CRecord m_engine{kEngine};
    CRecord m_wagon{kWagon};
    CBenchMesh m_railMesh{false};
    CBenchMesh m_carMesh{true};
};

void BM_CarTicks10TrainsOf8(benchmark::State& state)
{
    CWorldObjectService service;
    CSource source;
    ProgramContext().Bind<CObjectWorld>(&service);
    ProgramContext().Bind<CTemplateSource>(&source);
    ProgramContext().Bind<CMeshLibrary>(&source);
    BindObjectClassServices();
    GameRecord().state = eGameSingle;
    std::memset(Planes().terrainKey, 0x11, sizeof Planes().terrainKey); // no terrain files needed
    auto* world = new CWorld();
    world->NewLand(256, 256, 0, 0);
    SetWorldSlot(0, world);
    SetCurrentWorld(world);

    for (int t = 0; t < kTrains; ++t) {
        const int y = 20 + 22 * t;
        for (int x = 0; x < 256; ++x) {
            auto* piece = new CPassive;
            piece->InitFromTemplate(kRail);
            piece->PlaceRailroad(x, y, 0, kFlatGround, 64, 0, 0);
            piece->Release(); // the world holds it
        }
        for (int c = 0; c < kCarsPerTrain; ++c) {
            auto* car = new CTrain;
            // Cars are placed from west to east and face east, so the last one, c = 7, is at the
            // front and must be the engine.
            car->InitFromTemplate(c == kCarsPerTrain - 1 ? kEngine : kWagon);
            car->SetFlagBits(ObjectFlag::Alive);
            // Cars stand two tiles apart, their own length, so the chain has no gaps: train 0
            // covers x 20 to 35. The 17 tiles per train stagger the starts, and the last engine,
            // at 20 + 153 + 14 = 187, is still well inside the map.
            car->SetCellPosition(20 + 17 * t + 2 * c, y, 0, 64, 1);
            // The engine comes last in the loop, so its seven wagons already stand behind it when
            // it starts.
            if (c == kCarsPerTrain - 1)
                car->Start(-1, -1, CTrain::kModeCirculate, 0);
            car->Release();
        }
    }
    // These untimed ticks let the trains get under way, so that the timed loop does not measure
    // the start from rest.
    for (int warm = 0; warm < 200; ++warm) {
        ++GameRecord().tickCount;
        world->Tick(0);
    }
    for (auto _ : state) {
        ++GameRecord().tickCount;
        world->Tick(0);
    }
    // Trains that stood still would make the figure meaningless: count the moving cars.
    int moving = 0;
    ForEachLiveInRect(world->rect, [&](CGameObject& object) {
        if (IsKind(object.GetClassId(), ClassId::Train) && static_cast<CTrain&>(object).GetSpeed() > 0)
            ++moving;
    });
    state.counters["moving_cars"] = moving;
    // Gives car ticks per second: each iteration counts 80, so 1,000 iterations make 80,000,
    // divided by the elapsed time.
    state.counters["car_ticks"] =
        benchmark::Counter(double(kTrains * kCarsPerTrain) * double(state.iterations()), benchmark::Counter::kIsRate);
    // The global pointers are cleared before the delete so that none is left to a freed world, and
    // the services are still bound while the world goes.
    SetCurrentWorld(nullptr);
    SetWorldSlot(0, nullptr);
    delete world;
    DeleteAllCellLists();
    ResetWorldServices();
    ProgramContext().Bind<CMeshLibrary>(nullptr);
    ProgramContext().Bind<CTemplateSource>(nullptr);
    ProgramContext().Bind<CObjectWorld>(nullptr);
}
BENCHMARK(BM_CarTicks10TrainsOf8)->Unit(benchmark::kMicrosecond);

} // namespace
