// Spawn sequences: steps fired at their times through the world's tick, in entry order, at their
// points (falling back to the position outside the playable rectangle), chains of sequences,
// the bound on sequences that start themselves at once, and the saved form.
#include "weapons/spawn_sequence.h"

#include <cstring>
#include <vector>

#include "tests/objects/object_round_trip.h"
#include "tests/support/fuzz.h"
#include "tests/weapons/projectile_fixture.h"
#include "weapons/weapon_object_services.h"

namespace spawn_sequence_test {
namespace {

using projtest::kBoom;
using projtest::kSmoke;

constexpr int32_t kSequence = 0x000A0000;
constexpr int32_t kChain = 0x000A0001;
// Two separate bits, so that an empty mask or a single bit handed on by mistake fails the
// comparison.
constexpr uint16_t kSeen = 0x0005;

// Times count ticks, distances count quarter tiles of 64 units, and directions are headings of 256
// steps to the circle: 0 is -y, 64 is +x and 128 is +y. A distance of 4 toward 64 is thus 256
// units along x.
struct SStep {
    int32_t type;
    int32_t time;
    int32_t distance;
    int32_t direction;
};

class SpawnSequenceTest : public projtest::ProjectileTest {
protected:
    void SetUp() override
    {
        ProjectileTest::SetUp();
        BindWeaponClassServices();
        // A life of 100 is well beyond the ten ticks a test lets the world run, so the effects are
        // still there to be counted.
        services.records[kBoom].numbers[EffectValue::Life] = 100;
    }
    void TearDown() override
    {
        SetObjectStreamClassIo(WriteObjectClassId, ReadObjectWithClassId);
        // The sequences go before the base class takes down the world that lists them.
        world->spawnSequences.RemoveAll();
        ProjectileTest::TearDown();
    }
    // A sequence type with the steps given; the entries after them end it.
    void Steps(int32_t ref, const std::vector<SStep>& steps)
    {
        objtest::FakeRecord& r = Record(ref, "sequence", ClassId::SpawnSequence);
        // Every slot is written, not just those in the list, so a shorter list leaves nothing
        // behind from an earlier call with the same reference. Steps beyond SpawnStep::kCount are
        // dropped without notice.
        for (int i = 0; i < SpawnStep::kCount; ++i) {
            const SStep s = i < int(steps.size()) ? steps[size_t(i)] : SStep{-1, 0, 0, 0};
            // Step i occupies kWords numbers from kFirstValue + i * kWords on.
            const int at = SpawnStep::kFirstValue + i * SpawnStep::kWords;
            r.numbers[at + SpawnStep::Type] = s.type;
            r.numbers[at + SpawnStep::Time] = s.time;
            r.numbers[at + SpawnStep::Distance] = s.distance;
            r.numbers[at + SpawnStep::Direction] = s.direction;
        }
    }
    void Start(int32_t ref, SMapPosition at, uint8_t heading = 0)
    {
        StartSpawnSequence(ref, nullptr, at, SDirection{heading, 0, 0}, kSeen);
    }
    // Where the objects of a class stand, in the order of the cells' lists.
    std::vector<SMapPosition> Made(CTypeMask classId)
    {
        std::vector<SMapPosition> at;
        for (CGameObject* o : Listed(classId))
            at.push_back(o->GetPosition());
        return at;
    }
    // Returns how many sequences are still listed, so that a test can tick and check in one
    // expression.
    static int WorldTicks(CWorld* w, int n)
    {
        for (int i = 0; i < n; ++i)
            w->Tick(0);
        return w->spawnSequences.GetCount();
    }
};

constexpr SMapPosition kAt{5000, 6000, 2048};

TEST_F(SpawnSequenceTest, StepsFireAtTheirTimesAndEqualTimesInEntryOrder)
{
    // The last two steps share time 2 and must both run in the second world tick, while the first
    // runs inside Start, before any tick.
    Steps(kSequence, {{kBoom, 0, 0, 0}, {kBoom, 2, 4, 64}, {kSmoke, 2, 2, 128}});
    Start(kSequence, kAt);
    ASSERT_EQ(world->spawnSequences.GetCount(), 1) << "listed after its first step";
    ASSERT_EQ(Made(ClassId::AnimatedEffect).size(), 1u) << "time 0 runs at once";
    EXPECT_EQ(WorldTicks(world, 1), 1);
    EXPECT_EQ(Made(ClassId::AnimatedEffect).size(), 1u);
    EXPECT_EQ(WorldTicks(world, 1), 0) << "the last step ends the sequence";

    const std::vector<SMapPosition> booms = Made(ClassId::AnimatedEffect);
    ASSERT_EQ(booms.size(), 2u);
    EXPECT_EQ(booms[1].x, kAt.x + 256) << "four quarter tiles toward heading 64";
    EXPECT_EQ(booms[1].y, kAt.y);
    const std::vector<SMapPosition> trails = Made(ClassId::TargetedEffect);
    ASSERT_EQ(trails.size(), 1u);
    EXPECT_EQ(trails[0].x, kAt.x);
    EXPECT_EQ(trails[0].y, kAt.y + 128) << "heading 128 faces +y";
    for (CGameObject* o : Listed(ClassId::MapEffect))
        EXPECT_EQ(o->GetSeenMask(), kSeen);
}

TEST_F(SpawnSequenceTest, WhenSequencesAreListed)
{
    struct SCase {
        const char* name;
        std::vector<SStep> steps;
        int listedAfterStart;
        int listedAfterTenTicks;
        size_t made;
    };
    // A step runs when the counter equals its time, not when it has passed it. With times 3 and 1
    // the counter is beyond 1 once the first step has run, so the second waits for good and the
    // sequence stays listed after ten ticks.
    const SCase cases[] = {
        {"one step at once is never listed", {{kBoom, 0, 0, 0}}, 0, 0, 1},
        {"no steps at all", {}, 0, 0, 0},
        {"a later step lists it until it ran", {{kBoom, 3, 0, 0}}, 1, 0, 1},
        {"a time already passed is never met", {{kBoom, 3, 0, 0}, {kBoom, 1, 0, 0}}, 1, 1, 1},
        {"eight steps end after the last",
         {{kBoom, 0, 0, 0},
          {kBoom, 1, 1, 0},
          {kBoom, 1, 2, 0},
          {kBoom, 2, 3, 0},
          {kBoom, 2, 4, 0},
          {kBoom, 3, 5, 0},
          {kBoom, 4, 6, 0},
          {kBoom, 5, 7, 0}},
         1,
         0,
         8},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Steps(kSequence, c.steps);
        // The effects of the case before are taken away first, so that the count at the end covers
        // this case alone.
        for (CGameObject* o : Listed(ClassId::MapEffect))
            o->OnStage(0);
        Start(kSequence, kAt);
        EXPECT_EQ(world->spawnSequences.GetCount(), c.listedAfterStart);
        EXPECT_EQ(WorldTicks(world, 10), c.listedAfterTenTicks);
        EXPECT_EQ(Made(ClassId::AnimatedEffect).size(), c.made);
        // Needed for the case whose sequence does not end by itself; it would otherwise add to the
        // next case's count.
        world->spawnSequences.RemoveAll();
    }
}

TEST_F(SpawnSequenceTest, PointsOutsideThePlayableRectangleFallBackToThePosition)
{
    // The world is 64 x 64 tiles: eight tiles up from row 2 lies outside.
    Steps(kSequence, {{kBoom, 0, 32, 0}, {kBoom, 0, 32, 128}, {kBoom, 0, -5, 64}});
    // This is the middle of tile (10, 2), so y is 640. Distance 32 is 2048 units: upward gives 640
    // - 2048, off the map, and downward gives 2688, in row 10 and inside.
    const SMapPosition at{uint16_t(10 * 256 + 128), uint16_t(2 * 256 + 128), 2048};
    Start(kSequence, at);
    int atPosition = 0, below = 0;
    for (const SMapPosition& p : Made(ClassId::AnimatedEffect)) {
        // Each comparison adds 0 or 1, so the two sums together account for all three effects.
        atPosition += p.x == at.x && p.y == at.y;
        below += p.x == at.x && p.y == at.y + 32 * 64;
    }
    EXPECT_EQ(atPosition, 2) << "off the map, and a negative distance: at the position";
    EXPECT_EQ(below, 1);
}

TEST_F(SpawnSequenceTest, ASequenceThatStartsItsOwnTypeWalksOneTilePerGeneration)
{
    // Each generation shows at once and starts the next one tick later, which waits for the
    // world's next tick.
    Steps(kChain, {{kBoom, 0, 0, 0}, {kChain, 1, 4, 64}});
    // Each world tick ends one generation and lists the next, so the count stays 1 and entry 0 is
    // a new object each time. The origin moves on by 4 * 64 = 256 units, to x = 5768 after three
    // ticks.
    Start(kChain, kAt);
    for (int generation = 1; generation <= 3; ++generation) {
        ASSERT_EQ(WorldTicks(world, 1), 1) << generation;
        auto* next = dynamic_cast<CSpawnSequence*>(world->spawnSequences[0]);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->GetOrigin().x, kAt.x + 256 * generation);
        EXPECT_EQ(next->GetVisibilityMask(), kSeen);
    }
}

TEST_F(SpawnSequenceTest, ASequenceThatStartsItselfAtOnceEndsInsteadOfRecursing)
{
    // Both steps have time 0, so each start leads straight to another inside the same call. The
    // test asks that some nested starts run and that nothing stays listed; it does not fix how
    // many.
    Steps(kChain, {{kBoom, 0, 0, 0}, {kChain, 0, 0, 0}});
    Start(kChain, kAt);
    EXPECT_EQ(world->spawnSequences.GetCount(), 0);
    EXPECT_GT(Made(ClassId::AnimatedEffect).size(), 1u);
}

TEST_F(SpawnSequenceTest, NothingHappensWithoutAWorldOrARecord)
{
    Steps(kSequence, {{kBoom, 0, 0, 0}});
    // The world is put back at once, because the second attempt is to fail for its record and not
    // for the world.
    SetCurrentWorld(nullptr);
    Start(kSequence, kAt);
    SetCurrentWorld(world);
    Start(0x000A0077, kAt); // no such record
    EXPECT_EQ(world->spawnSequences.GetCount(), 0);
    EXPECT_TRUE(Made(ClassId::AnimatedEffect).empty());
}

TEST_F(SpawnSequenceTest, DestructionEffectsAndImpactsStartSequencesThroughTheWorld)
{
    // The step waits until time 2 so that the sequence is listed after the call; with time 0 it
    // would be over before it could be counted.
    Steps(kSequence, {{kBoom, 2, 0, 0}});
    ObjectServices::World().StartSpawnSequence(kSequence, world, kAt, SDirection{}, kSeen);
    EXPECT_EQ(world->spawnSequences.GetCount(), 1);
}

TEST_F(SpawnSequenceTest, SavedFormResumesTheSequence)
{
    Steps(kSequence, {{kBoom, 1, 0, 0}, {kBoom, 4, 8, 64}});
    Start(kSequence, kAt, 32);
    // After these ticks the first step has run and the second, for time 4, is waiting. That time
    // is met on the fifth world tick after Start, counted across the save.
    WorldTicks(world, 2);
    auto* running = dynamic_cast<CSpawnSequence*>(world->spawnSequences[0]);
    ASSERT_NE(running, nullptr);
    const std::vector<uint8_t> bytes = objecttest::SaveObject(running);
    // Reference and class id (8), persistent part (8), record name (4 + 8 "sequence"), mask,
    // position, angles, three counters.
    ASSERT_EQ(bytes.size(), 8 + 8 + 12 + 2 + 6 + 3 + 12u);
    auto* loaded = dynamic_cast<CSpawnSequence*>(objecttest::LoadObject(bytes));
    ASSERT_NE(loaded, nullptr);
    // Saving the copy again must give the same bytes, which also covers fields without a getter
    // here.
    EXPECT_TRUE(effecttest::SameSavedForm(objecttest::SaveObject(loaded), bytes));
    EXPECT_EQ(loaded->GetStep(), 1);
    EXPECT_EQ(loaded->GetNextTime(), 4);
    EXPECT_EQ(loaded->GetAngles().heading, 32);
    // The copy runs its last step where the original would.
    world->spawnSequences.RemoveAll();
    // The list keeps its own reference, so the test gives up the one it got from loading. The
    // sequence may be freed when its last step has run, so the pointer is not used after that.
    world->AddSpawnSequence(loaded);
    loaded->Release();
    EXPECT_EQ(WorldTicks(world, 2), 1) << "counter 2 and 3";
    EXPECT_EQ(WorldTicks(world, 1), 0) << "counter 4";
    EXPECT_EQ(Made(ClassId::AnimatedEffect).size(), 2u);

    // A stored tick counter at the greatest number wraps round as it counts on.
    std::vector<uint8_t> greatest = bytes;
    const int32_t top = INT32_MAX;
    // The three counters are the last 12 bytes and the tick counter is the first of them, at
    // offset 39 of 51.
    std::memcpy(greatest.data() + greatest.size() - 12, &top, 4);
    auto* wrapping = dynamic_cast<CSpawnSequence*>(objecttest::LoadObject(greatest));
    ASSERT_NE(wrapping, nullptr);
    // The copy is ticked directly, outside the world's list. It waits for time 4, so it reports
    // that it is still running while the counter wraps.
    EXPECT_TRUE(wrapping->Tick(*world));
    EXPECT_EQ(wrapping->GetTickCounter(), INT32_MIN);
    wrapping->Release();
}

TEST_F(SpawnSequenceTest, DamagedSavesAreRefusedWithoutLeaks)
{
    Steps(kSequence, {{kBoom, 1, 0, 0}, {kBoom, 4, 8, 64}});
    Start(kSequence, kAt);
    const std::vector<uint8_t> seed = objecttest::SaveObject(world->spawnSequences[0]);
    world->spawnSequences.RemoveAll();
    // Steps names both types "sequence" and a save refers to its record by name, so this makes
    // sure that the name stands for one record.
    services.records.erase(kChain);
    // Counted after the saved sequence has left the list, so that each round has to come back to a
    // world without it.
    const int before = CGameObject::GetLiveObjectCount();
    int good = 0;
    testsupport::FuzzReader({seed}, 2000, [&](const uint8_t* data, size_t size) {
        const objecttest::SRecordedLoad load = objecttest::LoadRecorded(data, size, 2);
        good += load.good;
        // Six ticks are enough to pass times 1 and 4 of the seed, so an accepted load also has to
        // run and not just to read.
        if (load.good)
            for (CRefPersistent* object : load.read)
                if (auto* loaded = dynamic_cast<CSpawnSequence*>(object))
                    for (int tick = 0; tick < 6; ++tick)
                        loaded->Tick(*world);
        objecttest::ReleaseRecordedLoad(load);
        // Ticking a loaded sequence can put effects into the world, and those may list further
        // sequences; both are cleared before the objects are counted.
        world->spawnSequences.RemoveAll();
        for (CGameObject* o : Listed(ClassId::MapEffect))
            o->OnStage(0);
        ASSERT_EQ(CGameObject::GetLiveObjectCount(), before);
    });
    // If every input were refused, the ticking above would not have been tried at all.
    EXPECT_GT(good, 0);
}

} // namespace
} // namespace spawn_sequence_test
