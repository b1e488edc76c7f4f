// Animated and following effects: life, trigger and one-shot animation, the creations of the
// trigger, tile marks with their follow-ups and variants, following a target, the saved forms.
#include "objects_special/animated_effect.h"

#include <set>

#include "objects_passive/passive.h"
#include "objects_special/ballistic_fragment.h"
#include "objects_special/following_effect.h"
#include "objects_special/targeted_effect.h"
#include "tests/objects_special/effect_fixture.h"

namespace animated_effect_test {

namespace {

// The high 16 bits of a reference name a table and the low 16 bits a position in it. So 0x10001 is
// the second record of table 1, and 0x20002 the third of table 2.
constexpr int32_t kBlast = 0x10000;
constexpr int32_t kSecondBlast = 0x10001;
constexpr int32_t kScorch = 0x20000; // a tile-marking effect; its table holds 3 variants
constexpr int32_t kTrail = 0x30000;
constexpr int32_t kCrater = 0x40000;
constexpr int32_t kShard = 0x50000;

// Tests change `services.records` directly, even after an effect is placed. A follow-up is read
// from the record at the moment of handing over, so a late change still counts.
class AnimatedEffectTest : public effecttest::EffectTest {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        Blast(kBlast, 10);
        Blast(kSecondBlast, 10);
        // Fills 0x20000 to 0x20002. `Blast` returns the record with its flags at 0, and the
        // assignment then turns it into a marking one.
        for (int i = 0; i < 3; ++i)
            Blast(kScorch + i, 5).numbers[EffectValue::Flags] = int32_t(EffectFlag::MarksLayer);
        Record(kTrail, "trail", ClassId::TargetedEffect);
        Record(kCrater, "crater", ClassId::Passive);
        Record(kShard, "shard", ClassId::BallisticFragment).numbers[FragmentValue::Life] = 50;
        // The elevation has to be above 0: a fragment with elevation 0 drops straight down, and
        // the positive climb that the life-of-one test checks would be missing.
        services.records[kShard].numbers[FragmentValue::Elevation] = 10;
        services.records[kShard].numbers[FragmentValue::Range] = 1;
    }
    // Returns the stored record by reference, so the caller can overwrite a value in the same
    // statement. The flags start at 0, which makes a plain effect that marks no tile.
    objtest::FakeRecord& Blast(int32_t ref, int life)
    {
        objtest::FakeRecord& record = Record(ref, ("blast" + std::to_string(ref)).c_str(), ClassId::AnimatedEffect);
        record.numbers[EffectValue::Life] = life;
        record.numbers[EffectValue::Flags] = 0;
        return record;
    }
    // The caller owns the returned reference and must release it, even after the effect has ended
    // and left the map. The default position lies on tile (15, 15), as 4000 / 256 is 15.
    CAnimatedEffect* Place(int32_t ref, SMapPosition at = {4000, 4000, 2048})
    {
        auto* effect = new CAnimatedEffect;
        // A fatal ASSERT does not compile in a function that returns a value, so a failed load is
        // only recorded here and the helper carries on.
        EXPECT_EQ(effect->InitFromTemplate(ref), 1);
        effect->SetPosition(at, {32, 0, 0}, 1);
        // Marking comes after the position is set, because the tile and the layer bit are derived
        // from it. For an effect without the marking flag no mark results.
        MarkEffectTile(*effect);
        return effect;
    }
    // Ticks until the effect ends; the ticks it took.
    static int RunOut(CAnimatedEffect* effect)
    {
        // Starts at 1 so that the final tick, the one returning 0, is counted: an effect that ends
        // at once gives 1. The limit of 1000 keeps an effect that fails to end from hanging the
        // test.
        int ticks = 1;
        while (effect->Tick(0) != 0 && ticks < 1000)
            ++ticks;
        return ticks;
    }
};

TEST_F(AnimatedEffectTest, PlaysItsAnimationOnceFromTheTrigger)
{
    struct Case {
        int frames, life;
        std::vector<int> shown; // the third frame byte after each tick while the effect lives
    };
    // The list is one shorter than the life, because the last tick returns 0 and records nothing:
    // life 8 gives seven entries. With 4 frames the byte runs 0, 1, 2, 3 and then holds the last
    // frame instead of starting over.
    const Case cases[] = {
        {4, 8, {0, 1, 2, 3, 3, 3, 3}},
        {1, 5, {9, 9, 9, 9}}, // one frame: the byte is never touched
        {0, 5, {9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        Blob().lengths[1] = c.frames;
        services.records[kBlast].numbers[EffectValue::Life] = c.life;
        CAnimatedEffect* effect = Place(kBlast);
        // 9 lies outside the frames 0 to 3, so a byte that was left alone can be told from one set
        // to frame 0.
        effect->SetCounterByte(1, 9);
        std::vector<int> shown;
        while (effect->Tick(0) != 0)
            shown.push_back(effect->GetCounterByte(1));
        EXPECT_EQ(shown, c.shown);
        // The ended effect has taken itself off the map, but the test's own reference keeps the
        // object readable until the release below.
        EXPECT_FALSE(effect->HasFlags(ObjectFlag::Placed));
        EXPECT_FALSE(effect->HasFlags(ObjectFlag::Alive));
        effect->Release();
    }
}

TEST_F(AnimatedEffectTest, TriggerMakesItsTrailAndObjectAndTheFollowUp)
{
    objtest::FakeRecord& blast = services.records[kBlast];
    blast.numbers[EffectValue::TrailEffect] = kTrail;
    blast.numbers[EffectValue::Creation] = kCrater;
    blast.numbers[EffectValue::FollowUp] = kSecondBlast;
    // The position is off the tile's centre on purpose: 2600 / 256 gives column 10 and 3272 / 256
    // gives row 12. The trail must match it exactly, while the crater is checked by tile only.
    CAnimatedEffect* effect = Place(kBlast, {10 * 256 + 40, 12 * 256 + 200, 2048});
    // A mask with just two bits set shows that the trail takes over its creator's value rather
    // than some default.
    effect->SetSeenMask(0x0005);
    // A creator may delay the trigger: life 10, triggering at 7.
    effect->SetLife(7);
    // The trigger comes on the tick that starts with the remaining life equal to the life. Three
    // ticks bring 10 down to 7, and the fourth triggers. Without these two calls both values would
    // be equal from the start and the first tick would trigger.
    effect->SetRemainingLife(10);
    for (int i = 0; i < 3; ++i)
        effect->Tick(0);
    EXPECT_TRUE(Listed(ClassId::TargetedEffect).empty()) << "not yet triggered";
    effect->Tick(0);
    EXPECT_TRUE(effect->GetStateByte() & 1);
    ASSERT_EQ(Listed(ClassId::TargetedEffect).size(), 1u);
    auto* trail = static_cast<CMapObject*>(Listed(ClassId::TargetedEffect)[0]);
    EXPECT_EQ(trail->GetPosition(), effect->GetPosition());
    EXPECT_EQ(trail->GetSeenMask(), 0x0005);
    ASSERT_EQ(Listed(ClassId::Passive).size(), 1u);
    const SMapPosition crater = Listed(ClassId::Passive)[0]->GetPosition();
    EXPECT_EQ(crater.TileX(), 10);
    EXPECT_EQ(crater.TileY(), 12);
    // The non-marking follow-up starts with the trigger, beside its creator.
    std::vector<CGameObject*> blasts = Listed(ClassId::AnimatedEffect);
    // The two are the creator, which still has life left, and the follow-up.
    EXPECT_EQ(blasts.size(), 2u);
    effect->Release();
}

TEST_F(AnimatedEffectTest, LifeOfOneTriggersAndEndsOnTheSameTick)
{
    // With life 1 the first tick is both the trigger and the end. The creation must still be made,
    // although the effect is gone before a frame is set.
    services.records[kBlast].numbers[EffectValue::Life] = 1;
    services.records[kBlast].numbers[EffectValue::Creation] = kShard;
    Blob().lengths[1] = 4;
    CAnimatedEffect* effect = Place(kBlast);
    effect->SetCounterByte(1, 9);
    EXPECT_EQ(effect->Tick(0), 0);
    EXPECT_EQ(effect->GetCounterByte(1), 9) << "no frame shown";
    ASSERT_EQ(Listed(ClassId::BallisticFragment).size(), 1u) << "the trigger ran";
    auto* shard = static_cast<CBallisticFragment*>(Listed(ClassId::BallisticFragment)[0]);
    EXPECT_GT(shard->GetClimb(), 0) << "a fragment is launched, not just placed";
    EXPECT_FALSE(effect->HasFlags(ObjectFlag::Placed));
    effect->Release();
}

TEST_F(AnimatedEffectTest, MarkingFollowUpWaitsForAFreeTileOthersDoNot)
{
    // The centre of tile (20, 20). All effects here share it, so they compete for the same mark.
    const SMapPosition at{20 * 256 + 128, 20 * 256 + 128, 2048};
    // A marking effect holds its layer's bit on the tile while it lives.
    CAnimatedEffect* holder = Place(kScorch, at);
    EXPECT_EQ(EffectMarkAt(at), 1);

    // A plain effect hands over to a marking follow-up at the trigger: refused on the marked tile.
    services.records[kBlast].numbers[EffectValue::FollowUp] = kScorch;
    CAnimatedEffect* plain = Place(kBlast, at);
    plain->Tick(0);
    // Holder and plain effect only; a follow-up that ignored the mark would make it 3.
    EXPECT_EQ(Listed(ClassId::AnimatedEffect).size(), 2u);
    // A non-marking follow-up comes regardless of the mark.
    services.records[kBlast].numbers[EffectValue::FollowUp] = kSecondBlast;
    CAnimatedEffect* other = Place(kBlast, at);
    other->Tick(0);
    // Holder, `plain`, `other` and the second blast that `other` has just made. `plain` has had
    // only one of its 10 ticks and is still listed.
    EXPECT_EQ(Listed(ClassId::AnimatedEffect).size(), 4u);

    // A marking effect hands over when it ends, after its own mark is gone: the follow-up is made
    // on its own tile and marks it in turn.
    services.records[kScorch].numbers[EffectValue::FollowUp] = kScorch;
    RunOut(holder);
    std::vector<CGameObject*> scorches;
    // The plain blasts are still on the map, so the marking flag picks out the scorch. The holder
    // has left the list, which leaves its successor alone.
    for (CGameObject* object : Listed(ClassId::AnimatedEffect))
        if (static_cast<CAnimatedEffect*>(object)->MarksTiles())
            scorches.push_back(object);
    ASSERT_EQ(scorches.size(), 1u);
    EXPECT_NE(scorches[0], holder);
    EXPECT_EQ(EffectMarkAt(at), 1);
    // Cut the chain before running the successor out. It would otherwise hand over to yet another
    // scorch, and the mark would still be there.
    services.records[kScorch].numbers[EffectValue::FollowUp] = -1;
    // `Listed` hands out bare pointers. This extra reference keeps the scorch valid while it ends
    // and leaves the map inside `RunOut`.
    scorches[0]->AddRef();
    RunOut(static_cast<CAnimatedEffect*>(scorches[0]));
    scorches[0]->Release();
    EXPECT_EQ(EffectMarkAt(at), 0) << "the mark goes with the last marking effect";
    for (CAnimatedEffect* e : {holder, plain, other})
        e->Release();
}

TEST_F(AnimatedEffectTest, VariantsComeFromTheWholeTableAndRespectMarks)
{
    std::set<int32_t> chosen;
    for (int i = 0; i < 200; ++i) {
        // Each round uses a tile of its own, in 4 rows of 50: round 123 lands on column 23, row 2.
        // No tile is marked, so no pick may be refused.
        SMapPosition at{uint16_t((i % 50) * 256 + 128), uint16_t((i / 50) * 256 + 128), 2048};
        int32_t out = -1;
        // Asking with the last position must still bring up all three variants, so the position
        // passed in does not narrow the choice.
        ASSERT_TRUE(PickEffectVariant(kScorch + 2, at, &out));
        EXPECT_EQ(out >> 16, kScorch >> 16);
        chosen.insert(out);
        // Table 1 also holds the second blast, yet a record without the marking flag is not
        // exchanged for a neighbour.
        ASSERT_TRUE(PickEffectVariant(kBlast, at, &out));
        EXPECT_EQ(out, kBlast) << "a plain record is its own variant";
    }
    EXPECT_EQ(chosen.size(), 3u);
    const SMapPosition at{4000, 4000, 2048};
    // Each layer has its own bit in a tile's mark byte. Value 1 is the bit for height 2048, so the
    // same tile at height 10240 remains free.
    Planes().effectMarks[TileIndex(at.TileX(), at.TileY())] = 1;
    int32_t out = -1;
    EXPECT_FALSE(PickEffectVariant(kScorch, at, &out));
    EXPECT_TRUE(PickEffectVariant(kScorch, {4000, 4000, 8192 + 2048}, &out)) << "another layer is free";
}

TEST_F(AnimatedEffectTest, ReferencePastItsTableMakesNoEffect)
{
    // The table of kScorch holds three records: a fourth position names nothing.
    auto* effect = new CAnimatedEffect;
    EXPECT_EQ(effect->InitFromTemplate(kScorch + 3), 0);
    // A failed load does not free the object; the creator still has to release it.
    effect->Release();
    EXPECT_FALSE(PlaceAnimatedEffect(kScorch + 3, {4000, 4000, 2048}, {}, 0xFFFF));
    EXPECT_TRUE(Listed(ClassId::AnimatedEffect).empty());
}

TEST_F(AnimatedEffectTest, DestructionEffectOfAnObjectIsPlacedAndMarked)
{
    objtest::FakeRecord& rock = Record(0x60000, "rock", ClassId::MapObject);
    rock.numbers[TemplateValue::DestructionEffect] = kScorch;
    rock.numbers[TemplateValue::MaxHitPoints] = 5;
    auto* object = new CMapObject;
    ASSERT_EQ(object->InitFromTemplate(0x60000), 1);
    object->SetPosition({3000, 3000, 2048}, {}, 1);
    // The hit of 50 far exceeds the 5 hit points, so this one call destroys the object.
    object->HitNoSource(object->GetPosition(), -1, 50, 0, 1);
    ASSERT_EQ(Listed(ClassId::AnimatedEffect).size(), 1u);
    // `MarkEffectTile` is not called by this test, so the mark must come from the code that places
    // the destruction effect.
    EXPECT_EQ(EffectMarkAt({3000, 3000, 2048}), 1);
    object->Release();
}

TEST_F(AnimatedEffectTest, FollowingEffectKeepsToItsTarget)
{
    Record(0x60000, "unit", ClassId::MapObject);
    Record(0x70000, "glow", ClassId::FollowingEffect).numbers[EffectValue::Life] = 100;
    auto* target = new CMapObject;
    ASSERT_EQ(target->InitFromTemplate(0x60000), 1);
    target->SetPosition({4000, 4000, 2048}, {0, 0, 0}, 1);
    for (const int turn : {0, 1}) {
        SCOPED_TRACE(turn);
        // The first pass leaves the target at x 4200 with heading 64. Putting it back gives both
        // passes the same starting offset.
        target->SetPosition({4000, 4000, 2048}, {0, 0, 0}, 3);
        auto* glow = new CFollowingEffect;
        ASSERT_EQ(glow->InitFromTemplate(0x70000), 1);
        glow->SetPosition({4000, 3900, 2100}, {}, 1); // 100 ahead of the target (heading 0), 52 up
        glow->SetTarget(target, turn);
        const std::vector<uint8_t> before = objecttest::SaveObject(glow);
        glow->Tick(0);
        const SMapPosition still = glow->GetPosition();
        EXPECT_EQ(still, (SMapPosition{4000, 3900, 2100})) << "a target standing still moves nothing";

        // Moved by 200 in x and turned a quarter: displacement only, or around the target.
        target->SetPosition({4200, 4000, 2048}, {64, 0, 0}, 3);
        glow->Tick(0);
        // The offset from the target starts as (0, -100). Turned by 64, a quarter circle, it
        // becomes (100, 0), giving 4200 + 100 and 4000. Without turning, only the 200 in x are
        // added. The height stays 2100 either way.
        if (turn)
            EXPECT_EQ(glow->GetPosition(), (SMapPosition{4300, 4000, 2100}));
        else
            EXPECT_EQ(glow->GetPosition(), (SMapPosition{4200, 3900, 2100}));
        EXPECT_EQ(glow->GetDirection().heading, turn ? 64 : 0);

        // The saved form keeps the target and the follow state.
        const std::vector<uint8_t> saved = objecttest::SaveObject(glow);
        CRefPersistent* loaded = objecttest::LoadObject(saved);
        ASSERT_NE(loaded, nullptr);
        auto* copy = static_cast<CFollowingEffect*>(loaded);
        ASSERT_NE(copy->GetTarget(), nullptr);
        EXPECT_EQ(copy->GetTarget()->GetPosition(), target->GetPosition());
        EXPECT_EQ(objecttest::SaveObject(loaded).size(), saved.size());
        loaded->Release();
        EXPECT_NE(before, objecttest::SaveObject(glow));

        // Clearing the flag makes the target count as dead while it stays in place. It is set
        // again below, because the next pass follows the same object.
        target->ClearFlagBits(ObjectFlag::Alive);
        EXPECT_EQ(glow->Tick(0), 0) << "ends with its target";
        EXPECT_FALSE(glow->HasFlags(ObjectFlag::Placed));
        EXPECT_EQ(glow->GetTarget(), nullptr);
        target->SetFlagBits(ObjectFlag::Alive);
        glow->Release();
    }
    // The target does not end by itself, so it is taken off the map before the test gives up its
    // reference.
    target->OnStage(0);
    target->Release();
}

TEST_F(AnimatedEffectTest, SavedFormRoundTripsAndRestoresTheMark)
{
    // Six frames and two ticks stop the effect partway, at frame 1 with 3 of its 5 life left. The
    // comparison then covers values that differ from those of a fresh effect.
    Blob().lengths[1] = 6;
    CAnimatedEffect* effect = Place(kScorch, {4000, 4000, 2048});
    effect->Tick(0);
    effect->Tick(0);
    const std::vector<uint8_t> first = objecttest::SaveObject(effect);
    CRefPersistent* loaded = objecttest::LoadObject(first);
    ASSERT_NE(loaded, nullptr);
    auto* again = static_cast<CAnimatedEffect*>(loaded);
    EXPECT_EQ(again->GetAnimationFrame(), effect->GetAnimationFrame());
    EXPECT_EQ(again->GetRemainingLife(), effect->GetRemainingLife());
    EXPECT_TRUE(effecttest::SameSavedForm(objecttest::SaveObject(again), first));
    // Wipe the mark left by the original effect, which stands on the same tile. Otherwise the
    // check below would pass even if registration did nothing.
    Planes().effectMarks[TileIndex(15, 15)] = 0;
    again->RegisterId();
    EXPECT_EQ(EffectMarkAt({4000, 4000, 2048}), 1) << "registration after a load marks the tile again";
    again->Release();
    effect->Release();
}

} // namespace

} // namespace animated_effect_test
