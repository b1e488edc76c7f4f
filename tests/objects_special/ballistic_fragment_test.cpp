// Ballistic fragments: the launch's randomised arc, straight drops, landing, impacts and
// children, leaving the map, trails and the saved form.
#include "objects_special/ballistic_fragment.h"

#include <cstdlib>

#include "objects_special/animated_effect.h"
#include "objects_special/targeted_effect.h"
#include "tests/objects_special/effect_fixture.h"

namespace ballistic_fragment_test {

namespace {

constexpr int32_t kShard = 0x10000;
constexpr int32_t kSplinter = 0x10001;
constexpr int32_t kBoom = 0x20000;
constexpr int32_t kSmoke = 0x30000;

// Both shard records start out alike, and each test overrides just the values it is about. Impact,
// trail and children are set only by the tests that need them.
class BallisticFragmentTest : public effecttest::EffectTest {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        Shard(kShard, 8, 1, 10);
        Shard(kSplinter, 8, 1, 10);
        Record(kBoom, "boom", ClassId::AnimatedEffect).numbers[EffectValue::Life] = 5;
        services.records[kBoom].numbers[EffectValue::Flags] = 0;
        Record(kSmoke, "smoke", ClassId::TargetedEffect);
    }
    objtest::FakeRecord& Shard(int32_t ref, int speed, int range, int elevation)
    {
        objtest::FakeRecord& record = Record(ref, ("shard" + std::to_string(ref)).c_str(), ClassId::BallisticFragment);
        // -1 means no child. Every slot is cleared, so a shard splits only where a test fills a
        // slot; slot i lies `ChildStride * i` after the first.
        for (int i = 0; i < FragmentValue::ChildCount; ++i)
            record.numbers[FragmentValue::Child + FragmentValue::ChildStride * i] = -1;
        record.numbers[FragmentValue::Life] = 400;
        record.numbers[FragmentValue::Speed] = speed;
        record.numbers[FragmentValue::Range] = range;
        record.numbers[FragmentValue::Elevation] = elevation;
        return record;
    }
    // The launch also puts the fragment on the map. A caller whose fragment does not end by itself
    // must call `OnStage(0)` before the release.
    CBallisticFragment* Launch(int32_t ref, SMapPosition at, uint8_t heading)
    {
        auto* fragment = new CBallisticFragment;
        EXPECT_EQ(fragment->InitFromTemplate(ref), 1);
        fragment->Launch(at, {heading, 0, 0});
        return fragment;
    }
};

TEST_F(BallisticFragmentTest, LaunchVariesSpeedRangeAndElevationByTheDraw)
{
    // Draw 0 takes each value down to three quarters, rounded down: 10 becomes 7. Fixing the draw
    // is what allows exact numbers below.
    SetNextEffectDraw(0);
    CBallisticFragment* fragment = Launch(kShard, {8000, 8000, 2048}, 100);
    // T 8 -> 6, D 64 -> 48, E 10 -> 7; 8 per tick; heading 16 to the left.
    EXPECT_EQ(fragment->GetDirection().tilt, 7);
    EXPECT_EQ(fragment->GetDirection().heading, 84);
    // Climb values carry 16 fraction bits: 458752 is 7 * 65536, and the decrement 114688 is 1.75 *
    // 65536. The climb therefore reaches 0 after 4 ticks, the top of the arc.
    EXPECT_EQ(fragment->GetClimb(), 458752);
    EXPECT_EQ(fragment->GetClimbDecrement(), 114688);
    EXPECT_EQ(fragment->GetSpeed(), 6);
    EXPECT_EQ(fragment->GetLaunchCountdown(), 384 / 6 + 1);
    EXPECT_GT(fragment->GetStepX(), 0) << "heading 84 points to larger x";
    EXPECT_GE(fragment->GetStepY(), 0);

    // The draw must be set again before each launch that is to be predictable. 0x20 has only bit 5
    // set, so the heading becomes 100 + 16 instead of 100 - 16.
    SetNextEffectDraw(0x20);
    CBallisticFragment* other = Launch(kShard, {8000, 8000, 2048}, 100);
    EXPECT_EQ(other->GetDirection().heading, 116) << "bit 5 of the draw turns it right";
    for (CBallisticFragment* f : {fragment, other}) {
        f->OnStage(0);
        f->Release();
    }
}

TEST_F(BallisticFragmentTest, ElevationZeroDropsStraightDown)
{
    services.records[kShard].numbers[FragmentValue::Elevation] = 0;
    // Starting 1000 above the ground leaves room: the five ticks fall 70 in total, so landing
    // cannot cut the series short.
    CBallisticFragment* fragment = Launch(kShard, {8000, 8000, 2048 + 1000}, 0);
    EXPECT_EQ(fragment->GetClimbDecrement(), 0);
    std::vector<int> falls;
    int z = fragment->GetPosition().z;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(fragment->Tick(0), 1);
        falls.push_back(z - fragment->GetPosition().z);
        z = fragment->GetPosition().z;
        EXPECT_EQ(fragment->GetPosition().x, 8000);
        EXPECT_EQ(fragment->GetPosition().y, 8000);
    }
    // The fall starts from rest and grows by 7 per tick, so the first tick does not move the
    // fragment at all.
    EXPECT_EQ(falls, (std::vector<int>{0, 7, 14, 21, 28}));
    fragment->OnStage(0);
    fragment->Release();
}

TEST_F(BallisticFragmentTest, EndOfLifeMakesTheImpactAndTheChildren)
{
    objtest::FakeRecord& shard = services.records[kShard];
    // One tick of life ends the fragment in mid-air at about height 4000. Running out of life must
    // bring the impact and the children just as landing does.
    shard.numbers[FragmentValue::Life] = 1;
    shard.numbers[FragmentValue::Impact] = kBoom;
    shard.numbers[FragmentValue::Child] = kSplinter;
    // The turn is added to the parent's heading at its end, in steps of 1/256 of a circle: 128
    // sends this child backwards, and the 0 in the next slot sends the other one forwards.
    shard.numbers[FragmentValue::ChildTurn] = 128;
    shard.numbers[FragmentValue::Child + FragmentValue::ChildStride] = kSplinter;
    shard.numbers[FragmentValue::ChildTurn + FragmentValue::ChildStride] = 0;
    SetNextEffectDraw(0); // the parent turns 16 left: heading 48
    CBallisticFragment* fragment = Launch(kShard, {8000, 8000, 4000}, 64);
    fragment->SetSeenMask(0x0003);
    EXPECT_EQ(fragment->Tick(0), 0);
    EXPECT_FALSE(fragment->HasFlags(ObjectFlag::Placed));
    ASSERT_EQ(Listed(ClassId::AnimatedEffect).size(), 1u);
    EXPECT_EQ(Listed(ClassId::AnimatedEffect)[0]->GetPosition(), fragment->GetPosition());
    std::vector<CGameObject*> children = Listed(ClassId::BallisticFragment);
    ASSERT_EQ(children.size(), 2u);
    int opposite = 0;
    for (CGameObject* child : children) {
        auto* c = static_cast<CBallisticFragment*>(child);
        EXPECT_EQ(c->GetSeenMask(), 0x0003);
        // Each child turns 16 either way from parent heading + offset.
        const int turn = uint8_t(c->GetDirection().heading - 48);
        EXPECT_TRUE(turn == 16 || turn == 240 || turn == 144 || turn == 112) << turn;
        if (turn == 144 || turn == 112) {
            ++opposite;
            EXPECT_LT(c->GetStepX(), 0) << "offset 128 flies the other way";
        }
    }
    // Exactly one child flies backwards, so each slot's own turn was used, not one turn for both.
    EXPECT_EQ(opposite, 1);
    fragment->Release();
}

TEST_F(BallisticFragmentTest, LeavingTheWorldMakesNothing)
{
    objtest::FakeRecord& shard = services.records[kShard];
    shard.numbers[FragmentValue::Impact] = kBoom;
    shard.numbers[FragmentValue::Child] = kSplinter;
    shard.numbers[FragmentValue::Speed] = 20;
    // A range of 40 is 40 * 64 = 2560 units before the draw varies it, while the edge is only 128
    // away. The fragment is over the edge long before its arc is done.
    shard.numbers[FragmentValue::Range] = 40;
    // Thrown east from the last column of the 64-tile world.
    CBallisticFragment* fragment = Launch(kShard, {63 * 256 + 128, 30 * 256, 2048}, 64);
    int ticks = 0;
    while (fragment->Tick(0) != 0 && ++ticks < 400) {
    }
    EXPECT_LT(ticks, 400);
    EXPECT_FALSE(fragment->HasFlags(ObjectFlag::Placed));
    // Landing or running out of life would have left a boom and a splinter. Empty lists show that
    // the fragment ended by leaving the world.
    EXPECT_TRUE(Listed(ClassId::AnimatedEffect).empty());
    EXPECT_TRUE(Listed(ClassId::BallisticFragment).empty());
    fragment->Release();
}

// On flat ground every arc comes back down before its life ends, never flies below the ground
// meanwhile, and leaves its impact where it came down.
TEST_F(BallisticFragmentTest, ArcsOverFlatGroundLandWithAnImpact)
{
    services.records[kShard].numbers[FragmentValue::Impact] = kBoom;
    uint32_t seed = 12345;
    // A small generator with a fixed seed, so every run tries the same 300 cases and a failure can
    // be repeated. The unsigned product wraps without harm, and the upper 16 bits are used for the
    // result.
    auto next = [&seed](int n) { return int((seed = seed * 1103515245u + 12345u) >> 16) % n; };
    for (int i = 0; i < 300; ++i) {
        objtest::FakeRecord& shard = services.records[kShard];
        shard.numbers[FragmentValue::Speed] = 1 + next(24);
        shard.numbers[FragmentValue::Range] = 1 + next(8);
        shard.numbers[FragmentValue::Elevation] = 1 + next(70);
        shard.numbers[FragmentValue::Life] = 2000;
        SetNextEffectDraw(next(32768));
        // Tile (32, 32) is the middle of the world. With a range of at most 8, nominally 512 units
        // or two tiles, no arc gets near an edge.
        const SMapPosition from{uint16_t(32 * 256 + next(256)), uint16_t(32 * 256 + next(256)), 2048};
        CBallisticFragment* fragment = Launch(kShard, from, uint8_t(next(256)));
        SCOPED_TRACE(testing::Message() << "case " << i << " T " << shard.numbers[FragmentValue::Speed] << " D "
                                        << shard.numbers[FragmentValue::Range] << " E "
                                        << shard.numbers[FragmentValue::Elevation]);
        int ticks = 0;
        while (fragment->Tick(0) != 0) {
            ASSERT_GE(fragment->GetPosition().z, 2048) << "below the ground at tick " << ticks;
            // The limit lies just under the life of 2000, so a fragment that is still flying when
            // its life is nearly used up fails here instead of passing as landed.
            ASSERT_LT(++ticks, 1999) << "never came down";
        }
        ASSERT_EQ(Listed(ClassId::AnimatedEffect).size(), 1u);
        CGameObject* boom = Listed(ClassId::AnimatedEffect)[0];
        EXPECT_EQ(boom->GetPosition(), fragment->GetPosition());
        // The boom is not ticked and would stay listed. Removing it lets the next round expect
        // exactly one again.
        boom->OnStage(0);
        fragment->Release();
    }
}

TEST_F(BallisticFragmentTest, TrailFollowsAndIdlesWhenTheFragmentEnds)
{
    services.records[kShard].numbers[FragmentValue::Trail] = kSmoke;
    CBallisticFragment* fragment = Launch(kShard, {8000, 8000, 2048}, 64);
    CTargetedEffect* trail = fragment->GetTrail();
    ASSERT_NE(trail, nullptr);
    // The fragment lets go of its trail when it ends. This reference keeps the trail alive so that
    // its state can be read afterwards.
    trail->AddRef();
    EXPECT_TRUE(trail->GetEmitterFlags() & CTargetedEffect::kStillPuffs);
    // One tick moves the fragment away from its launch values before saving, so the copy has to
    // restore a flight in progress.
    fragment->Tick(0);
    EXPECT_EQ(trail->GetPosition(), fragment->GetPosition());

    const std::vector<uint8_t> first = objecttest::SaveObject(fragment);
    CRefPersistent* loaded = objecttest::LoadObject(first);
    ASSERT_NE(loaded, nullptr);
    auto* copy = static_cast<CBallisticFragment*>(loaded);
    EXPECT_NE(copy->GetTrail(), nullptr);
    EXPECT_EQ(objecttest::SaveObject(loaded).size(), first.size());
    // Pairs of loaded and original values. Together they describe the rest of the flight; if one
    // were lost, the loaded fragment would take another path or end at another time.
    const int32_t fields[][2] = {{copy->GetStepX(), fragment->GetStepX()},
                                 {copy->GetStepY(), fragment->GetStepY()},
                                 {copy->GetSpeed(), fragment->GetSpeed()},
                                 {copy->GetClimb(), fragment->GetClimb()},
                                 {copy->GetClimbDecrement(), fragment->GetClimbDecrement()},
                                 {copy->GetLaunchCountdown(), fragment->GetLaunchCountdown()},
                                 {copy->GetRemainingLife(), fragment->GetRemainingLife()}};
    for (const auto& field : fields)
        EXPECT_EQ(field[0], field[1]);
    loaded->Release();

    // Leaving the map is enough to drop the trail, even though the fragment has life left. The
    // trail itself goes on existing in its idle state.
    fragment->OnStage(0);
    EXPECT_EQ(fragment->GetTrail(), nullptr);
    EXPECT_EQ(trail->GetState(), 3) << "idle";
    trail->Release();
    fragment->Release();
}

} // namespace

} // namespace ballistic_fragment_test
