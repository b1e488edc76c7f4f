// Two runs of a world with scenery, lamps, a moving object and the trails that follow it, debris
// thrown about (fragments with children and tile-marking impacts) and a train that circulates on
// a railroad across the map, from one seed and one command list, must agree on every tick.
#include "objects_passive/passive.h"
#include "objects_special/animated_effect.h"
#include "objects_special/ballistic_fragment.h"
#include "objects_special/object_class_services.h"
#include "objects_special/targeted_effect.h"
#include "objects_special/train.h"

#include <cstdlib>
#include <memory>

#include "core/io/streams/memory_stream.h"
#include "core/io/saved/object_stream.h"
#include "objects/system/random_streams.h"
#include "world/game/game_record.h"
#include "world/services/object_world_service.h"
#include "world/world_list.h"
#include "tests/objects/object_fakes.h"
#include "tests/support/determinism.h"
#include "tests/world/world_fixture.h"

namespace determinism_test {

namespace {

using objtest::FakeRecord;
using objtest::FakeServices;

// References under which Start registers its templates. The same values serve as links between
// records, such as a shard's children and trail, and as arguments of InitFromTemplate.
constexpr int32_t kTree = 0x10000;
constexpr int32_t kLamp = 0x10001;
constexpr int32_t kTrail = 0x10002;
constexpr int32_t kCart = 0x10003;
constexpr int32_t kShard = 0x20000;
constexpr int32_t kChip = 0x20001;
constexpr int32_t kScorch = 0x30000; // two variants
constexpr int32_t kRail = 0x40000;
constexpr int32_t kEngine = 0x50000;
constexpr int32_t kWagon = 0x50001;
// The track lies on this row from edge to edge. Trees, lamps and debris are placed on rows 20 and
// above, away from it.
constexpr int kRailRow = 10;

// Commands of the simulation.
enum { ePlaceTree, ePlaceLamp, eFollowCart, eMoveCart, eHitTree, eThrowDebris, eStartTrain };

// One run of the world for the harness: Start builds it from the seed, Apply carries out a
// command, Step advances one tick, StateHash reduces the state to one number and Stop takes
// everything down. Much of the state is global (tile planes, cell lists, random streams, game
// record, world slot 0), so two simulations may exist side by side but only one may be between
// Start and Stop.
class CWorldSimulation : public determinism::ISimulation {
public:
    // A fault to find: one extra draw of the game stream on this tick (-1: none).
    int faultTick = -1;
    // Counts the steps in which the engine went from off the map to any other state. Neither Start
    // nor Stop resets it, so it can be read after the run, and a second run of the same object
    // would add to it.
    int trainReentries = 0;

    void Start(uint32_t seed) override
    {
        // Cells and planes are global and may still hold the previous run, so they are cleared
        // before anything is placed. Leftovers would make the second run start from another state
        // than the first.
        DeleteAllCellLists();
        std::memset(static_cast<void*>(&Planes()), 0, sizeof(SWorldPlanes));
        std::memset(Planes().terrainKey, 0x11, sizeof Planes().terrainKey);
        RandomStates().state[RandomStream::Game] = seed;
        GameRecord().tickCount = 0;
        // Held by pointer so that the records live from Start to Stop and not as long as the
        // simulation, since a test keeps two simulations at once.
        m_services = std::make_unique<FakeServices>();
        m_services->AddMesh("mesh").height = 200;
        FakeRecord& tree = m_services->AddRecord(kTree, "tree", "mesh", ClassId::Passive);
        tree.numbers[PassiveValue::Placement] = 0x4 | 0x200 | 0x10;
        tree.numbers[TemplateValue::MaxHitPoints] = 50;
        FakeRecord& lamp = m_services->AddRecord(kLamp, "lamp", "mesh", ClassId::Passive);
        lamp.numbers[PassiveValue::Flags] = int32_t(PassiveFlag::NightLights);
        FakeRecord& trail = m_services->AddRecord(kTrail, "trail", "mesh", ClassId::TargetedEffect);
        // The three puffs share the mesh and differ in duration: 4, 5 and 6.
        for (int i = 0; i < 3; ++i) {
            trail.texts[TrailValue::PuffMesh + i] = "mesh";
            trail.numbers[TrailValue::Duration + i] = 4 + i;
        }
        trail.numbers[TrailValue::FollowUp] = -1;
        trail.numbers[TrailValue::GroundMark] = -1;
        trail.numbers[TrailValue::Interval] = 1;
        // Two 16-bit values share one number, the first in the low half: 6 and 7 are stored as 7 *
        // 65536 + 6 = 458758. The next line packs 8 and 2 the same way.
        trail.numbers[TrailValue::PuffLives] = 6 | 7 << 16;
        trail.numbers[TrailValue::PuffLifeRise] = 8 | 2 << 16;
        m_services->AddRecord(kCart, "cart", "mesh", ClassId::MapObject);
        // Shard and chip are the same class with different links. The shard names the chip as its
        // first two children and has a trail; the chip's child entries are all -1, so the
        // splitting ends after one generation.
        for (const int32_t ref : {kShard, kChip}) {
            FakeRecord& shard =
                m_services->AddRecord(ref, "shard" + std::to_string(ref), "mesh", ClassId::BallisticFragment);
            for (int i = 0; i < FragmentValue::ChildCount; ++i)
                shard.numbers[FragmentValue::Child + FragmentValue::ChildStride * i] =
                    ref == kShard && i < 2 ? kChip : -1;
            shard.numbers[FragmentValue::ChildTurn] = 64;
            shard.numbers[FragmentValue::Impact] = kScorch;
            shard.numbers[FragmentValue::Trail] = ref == kShard ? kTrail : -1;
            shard.numbers[FragmentValue::Life] = 80;
            shard.numbers[FragmentValue::Speed] = 6;
            shard.numbers[FragmentValue::Range] = 3;
            shard.numbers[FragmentValue::Elevation] = ref == kShard ? 40 : 0;
        }
        // Both variants are registered under neighbouring references, though the fragments name
        // only the first as their impact.
        for (const int32_t ref : {kScorch, kScorch + 1}) {
            FakeRecord& scorch =
                m_services->AddRecord(ref, "scorch" + std::to_string(ref), "mesh", ClassId::AnimatedEffect);
            scorch.numbers[EffectValue::Life] = 30;
            scorch.numbers[EffectValue::Flags] = int32_t(EffectFlag::MarksLayer);
        }
        // Train cars two tiles long (their anchor the rear tile) on single-tile rail pieces.
        objtest::FakeMesh& car = m_services->AddMesh("car");
        car.footprints[0] = 0x8800u | (1u << 28);
        car.footprints[1] = 0xC000u;
        car.footprints[2] = 0x8800u;
        car.footprints[3] = 0xC000u | (1u << 30);
        m_services->AddRecord(kRail, "rail", "mesh", ClassId::Passive).numbers[PassiveValue::Flags] =
            int32_t(PassiveFlag::TrackPiece | PassiveFlag::Unstamped);
        // Engine and wagon share the car mesh, speed and hit points. They differ in their kind
        // flag and in the smoke reference, which is -1 for the wagon.
        for (const int32_t ref : {kEngine, kWagon}) {
            FakeRecord& record = m_services->AddRecord(ref, ref == kEngine ? "engine" : "wagon", "car", ClassId::Train);
            record.numbers[PassiveValue::Flags] = int32_t(ref == kEngine ? TrainFlag::Engine : TrainFlag::Wagon);
            record.numbers[TrainValue::MaxSpeed] = 30;
            record.numbers[TrainValue::SmokeRef] = ref == kEngine ? kTrail : -1;
            record.numbers[TemplateValue::MaxHitPoints] = 500;
        }
        car.slots[CTrain::kSmokeSlot] = SMapOffset{100, 0, 50};
        ProgramContext().Bind<CObjectWorld>(&m_service);
        BindObjectClassServices();
        m_world = new CWorld();
        m_world->NewLand(64, 64, 0, 0);
        // Uneven ground without a random draw, so the seeded stream stays untouched. Heights run
        // from 2000 to 2299: tile 1 gets 2000 + 7919 % 300 = 2119 and tile 2 gets 2238.
        for (int i = 0; i < kPlaneTiles; ++i)
            Planes().groundHeight[i] = uint16_t(2000 + (i * 7919) % 300);
        SetWorldSlot(0, m_world);
        // One piece for each of the 64 columns, so the track meets both map edges and the train
        // can leave and return. Piece heights vary within 2100 to 2139: column 3 lies at 2139,
        // column 4 at 2100 + 52 % 40 = 2112.
        for (int x = 0; x < 64; ++x) {
            auto* rail = new CPassive;
            rail->InitFromTemplate(kRail);
            rail->PlaceRailroad(x, kRailRow, 0, 2100 + (x * 13) % 40, 64, 0, 0);
            rail->Release();
        }
        // The cars stand two tiles apart because each is two tiles long, so they follow one
        // another without a gap. The engine takes the highest column, and its reference is kept
        // because Apply, Step and Stop use it.
        for (const int x : {36, 38, 40}) {
            auto* train = new CTrain;
            train->InitFromTemplate(x == 40 ? kEngine : kWagon);
            train->SetFlagBits(ObjectFlag::Alive);
            train->SetCellPosition(x, kRailRow, 0, 64, 1);
            if (x == 40)
                m_engine = train;
            else
                train->Release(); // the cells hold it
        }
        // This reference is kept until Stop, since the commands that follow or move the cart reach
        // it through the member.
        m_cart = new CMapObject;
        m_cart->InitFromTemplate(kCart);
        m_cart->SetCellPosition(30, 30, 0, 0, 1);
        m_tick = 0;
    }
    void Apply(const determinism::SCommand& c) override
    {
        // What a, b and c mean depends on the kind: tiles for placing, hitting and throwing,
        // position units to add for moving the cart, and for the train only a is used, as the last
        // argument of Start.
        switch (c.kind) {
        case ePlaceTree:
        case ePlaceLamp: {
            auto* object = new CPassive;
            object->InitFromTemplate(c.kind == ePlaceTree ? kTree : kLamp);
            object->SetCellPosition(c.a, c.b, 0, c.c, 1);
            // Lamps keep their reference because Step updates their lights on each tick; Stop
            // gives it back.
            if (c.kind == ePlaceLamp)
                m_lamps.push_back(object);
            else
                object->Release(); // the cells hold it
            break;
        }
        case eFollowCart: {
            auto* trail = new CTargetedEffect;
            trail->InitFromTemplate(kTrail);
            trail->SetPosition(m_cart->GetPosition(), {}, 1);
            trail->SetFollowTarget();
            trail->SetTarget(m_cart);
            trail->SetRepeat();
            // No member remembers the trail, so the command can be given again, as the list does
            // on ticks 5 and 120.
            trail->Release();
            break;
        }
        case eMoveCart: {
            SMapPosition p = m_cart->GetPosition();
            // The sum is computed as int and cut back to 16 bits, so a negative step works as well
            // as a positive one.
            p.x = uint16_t(p.x + c.a);
            p.y = uint16_t(p.y + c.b);
            m_cart->SetPosition(p, m_cart->GetDirection(), 3);
            break;
        }
        case eHitTree:
            // Cells are four tiles wide, so the shift turns a tile into its cell: tile (21, 20)
            // lies in cell (5, 5), which spans tiles 20 to 23 both ways. The hit goes to each live
            // tree listed there, not just to one on the named tile.
            ForEachLiveInCell(c.a >> 2, c.b >> 2, [&](CGameObject& o) {
                if (o.GetClassId() == ClassId::Passive && o.GetTemplateRef() == kTree)
                    static_cast<CMapObject&>(o).HitNoSource(o.GetPosition(), -1, c.c, 0, 1);
            });
            break;
        case eStartTrain:
            m_engine->Start(-1, -1, CTrain::kModeCirculate, c.a);
            break;
        case eThrowDebris: {
            auto* shard = new CBallisticFragment;
            shard->InitFromTemplate(kShard);
            // A tile is 256 units wide and 128 is its middle, so tile 24 gives 24 * 256 + 128 =
            // 6272. Tiles up to 255 fit into 16 bits.
            shard->Launch({uint16_t(c.a * 256 + 128), uint16_t(c.b * 256 + 128), 2400}, {uint8_t(c.c), 0, 0});
            shard->Release(); // the cells hold it
            break;
        }
        default:
            break;
        }
    }
    void Step() override
    {
        GameRecord().tickCount += 97; // through a day in a few hundred ticks
        for (CPassive* lamp : m_lamps)
            lamp->UpdateNightLights();
        // The draw comes before the world's tick. It shows in the hash of this very tick even if
        // nothing else draws, because StateHash includes the state of the random streams.
        if (int(m_tick) == faultTick)
            NextRandom();
        // The state is read before and after the tick, so the counter rises only on the step in
        // which the train comes back, not on each step it spends on the map.
        const bool away = m_engine->GetState() == CTrain::kLeftMap;
        m_world->Tick(0);
        if (away && m_engine->GetState() != CTrain::kLeftMap)
            ++trainReentries;
        ++m_tick;
    }
    uint64_t StateHash() override
    {
        // Each hash is the start of the next, so the order in which cells are visited and objects
        // are listed counts along with their contents. The 16 x 16 cells of four tiles cover the
        // 64 x 64 world.
        uint64_t hash = determinism::kHashStart;
        for (int cy = 0; cy < 16; ++cy)
            for (int cx = 0; cx < 16; ++cx)
                ForEachLiveInCell(cx, cy, [&](CGameObject& o) {
                    if (o.GetClassId() & 0x80000000u)
                        return; // markers are saved with their holder
                    void* data = nullptr;
                    int length = 0;
                    {
                        // The saved form serves as the object's state, which spares a separate
                        // hash for each class. The writer is gone before its buffer is read.
                        CObjectStream writer(std::make_unique<CMemoryStream>(&data, &length, kStreamWrite));
                        writer.WriteReference(&o);
                        writer.Detach();
                    }
                    // The reference count (bytes 12-15) says who holds the object, not its state.
                    if (length > 16)
                        std::memset(static_cast<uint8_t*>(data) + 12, 0, 4);
                    hash = determinism::HashBytes(data, size_t(length), hash);
                    // The lights are hashed apart from the save, so two runs whose lamps differ
                    // are told apart even if the saved bytes agree.
                    const uint8_t lights = o.GetLights();
                    hash = determinism::HashBytes(&lights, 1, hash);
                    std::free(data);
                });
        // Tile state is no object and would not show in the loop above, so these planes are hashed
        // as raw bytes.
        hash = determinism::HashBytes(Planes().tileWord, sizeof Planes().tileWord, hash);
        hash = determinism::HashBytes(Planes().playerCounts, sizeof Planes().playerCounts, hash);
        hash = determinism::HashBytes(Planes().effectMarks, sizeof Planes().effectMarks, hash);
        return determinism::HashBytes(&RandomStates(), sizeof(SRandomStates), hash);
    }
    void Stop() override
    {
        // References held by the simulation go first, then the world and the cells, and the fake
        // services last, so the records stay available while the objects made from them are
        // released.
        for (CPassive* lamp : m_lamps)
            lamp->Release();
        m_lamps.clear();
        m_cart->Release();
        m_engine->Release();
        SetWorldSlot(0, nullptr);
        delete m_world;
        DeleteAllCellLists();
        ResetWorldServices();
        ProgramContext().Bind<CObjectWorld>(nullptr);
        m_services.reset();
        GameRecord().tickCount = 0;
    }

private:
    std::unique_ptr<FakeServices> m_services;
    // The program context holds its address from Start on, so Stop has to unbind it before this
    // object ends.
    CWorldObjectService m_service;
    CWorld* m_world = nullptr;
    CMapObject* m_cart = nullptr;
    CTrain* m_engine = nullptr;
    std::vector<CPassive*> m_lamps;
    // Steps since Start, kept only to be compared with faultTick.
    uint32_t m_tick = 0;
};

// The first field of a command is its tick. The list is not sorted by it: the train's start on
// tick 4 stands after a command of tick 5.
std::vector<determinism::SCommand> Commands()
{
    std::vector<determinism::SCommand> commands;
    // One tree per tick on ticks 0 to 19, in rows of seven that lie three tiles apart: number 15
    // goes to tile (20 + 1, 20 + 2 * 3) = (21, 26).
    for (int i = 0; i < 20; ++i)
        commands.push_back({uint32_t(i), ePlaceTree, 20 + i % 7, 20 + i / 7 * 3, i * 40});
    commands.push_back({2, ePlaceLamp, 35, 35, 0});
    commands.push_back({3, ePlaceLamp, 36, 35, 0});
    commands.push_back({5, eFollowCart, 0, 0, 0});
    commands.push_back({4, eStartTrain, 5, 0, 0});
    // The x steps run through 60, -20, 40, -40, 20, -60 and 0, which add up to nothing, while y
    // grows by 40 each time. The cart thus weaves along y: 65 moves make 2600 units, about ten
    // tiles, and stay inside the map.
    for (uint32_t t = 6; t < 200; t += 3)
        commands.push_back({t, eMoveCart, int(t % 7) * 20 - 60, 40, 0});
    commands.push_back({50, eHitTree, 21, 20, 10});
    commands.push_back({120, eFollowCart, 0, 0, 0});
    // Twelve throws with tile and direction derived from the tick, so no random draw is needed.
    // Tick 27 gives tile (24 + 1, 24 + 5) = (25, 29) and direction 999 & 255 = 231.
    for (uint32_t t = 10; t < 200; t += 17)
        commands.push_back({t, eThrowDebris, 24 + int(t % 13), 24 + int(t % 11), int(t * 37) & 255});
    return commands;
}

TEST(Determinism, TwoRunsOfOneSeedAndCommandListAgreeOnEveryTick)
{
    CWorldSimulation first;
    CWorldSimulation second;
    // A result of -1 means that no tick differed. The last command falls on tick 198, so the world
    // also runs on undisturbed for some forty ticks.
    EXPECT_EQ(determinism::FindDivergence(first, second, 12345, Commands(), 240), -1);
    // The train left the map and came back within the run.
    EXPECT_GT(first.trainReentries, 0);
}

TEST(Determinism, HarnessFindsTheTickOfAStrayRandomDraw)
{
    CWorldSimulation first;
    CWorldSimulation faulty;
    // The counterpart of the test above: a harness that found nothing whatever happened would pass
    // there but fail here. The exact tick is expected, not merely some difference.
    faulty.faultTick = 37;
    EXPECT_EQ(determinism::FindDivergence(first, faulty, 12345, Commands(), 100), 37);
}

} // namespace

} // namespace determinism_test
