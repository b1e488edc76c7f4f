// Projectile flight: the arcing, lobbed, straight, falling and vertical-launch kinds tick by
// tick, their ends (ground, lifetime, leaving the world), the hit test only on new blocks, and
// the plans that would divide by a zero speed or distance.
#include <algorithm>

#include "tests/weapons/projectile_fixture.h"
#include "weapons/projectiles/flight_geometry.h"

namespace projectile_flight_test {

using namespace projtest;

// Flies single shots through the fixture's flat world and checks them by their getters and by the
// one effect an impact leaves behind. A test edits the record of a kind, makes and starts a shot,
// ticks it until it leaves the world, then reads the landing point through ImpactAt. Records,
// cells and the effect list are shared within a test, so a loop over several kinds has to remove
// old effects before it looks for a new one. The shot outlives its flight on the test's own
// reference, which Drop gives back.
class ProjectileFlightTest : public ProjectileTest {
protected:
    // The impact effect's position (the record of the variant shown), from the one effect listed.
    bool ImpactAt(SMapPosition* at, int32_t* variantRecord = nullptr)
    {
        // Exactly one listed effect counts as an impact: none (the shot ended silently) and two
        // (an older one was left over) both return false, with `at` unwritten.
        std::vector<CGameObject*> effects = Listed(ClassId::AnimatedEffect);
        if (effects.size() != 1)
            return false;
        *at = effects[0]->GetPosition();
        if (variantRecord)
            *variantRecord = effects[0]->GetTemplateRef();
        return true;
    }
    // The fixture's records hold -1 here and show no effect, so ImpactAt finds nothing unless this
    // is called. kBoom is the first of the variant records; the shot shows kBoom plus its variant.
    void ShowImpacts(int kind) { ShotRecord(kind).numbers[ProjectileValue::ImpactEffect] = kBoom; }
};

TEST_F(ProjectileFlightTest, ArcAtTheStraightLineElevationFliesStraightWithoutReplans)
{
    ShowImpacts(2);
    const SMapPosition from{1000, 1000, kGround + 400};
    const SMapPosition to{1000 + 4096, 1000, kGround};
    // The pitch is the slope from start to target, 400 down over 4096 along. It is negative and
    // wraps when stored as a byte, which is how a pose holds a downward tilt.
    const int pitch = ElevationOf(-400, 4096);
    CProjectile* p = Make(2, from, {0, uint8_t(pitch), 0});
    p->Start(to);
    EXPECT_EQ(p->GetStraightFlag(), 1);
    // The pose was made with heading 0; Start turned it to the target. A full turn is 256 steps
    // and 64 points toward +x.
    EXPECT_EQ(p->GetDirection().heading, 64);
    const int planned = p->GetPlanned();
    std::vector<int> heights;
    while (InWorld(p)) {
        heights.push_back(p->GetPosition().z);
        p->Tick(0);
        ASSERT_LT(heights.size(), 200u);
    }
    EXPECT_EQ(p->GetPlanned(), planned) << "never replanned";
    // Sorted when read from the back means the height never rises from one tick to the next; equal
    // heights pass.
    EXPECT_TRUE(std::is_sorted(heights.rbegin(), heights.rend())) << "a straight descent";
    SMapPosition at;
    ASSERT_TRUE(ImpactAt(&at));
    EXPECT_NEAR(at.x, to.x, 256);
    EXPECT_EQ(at.y, to.y);
    Drop(p);
}

TEST_F(ProjectileFlightTest, RaisedArcLowersItsPitchEachTickAndReplansAtTheApex)
{
    ShowImpacts(2);
    const SMapPosition from{1000, 3000, kGround};
    const SMapPosition to{1000 + 4096, 3000, kGround};
    CProjectile* p = Make(2, from, {0, 40, 0});
    p->Start(to);
    ASSERT_EQ(p->GetStraightFlag(), 0);
    const int n = 4096 / 128;
    // The pitch is 16.16 fixed point. With n = 32 ticks the step is 80 * 65536 / 32 = 163840, or
    // 2.5 angle steps a tick, which takes the pitch from +40 through level at tick 16 to -40 at
    // tick 32.
    EXPECT_EQ(p->GetPitchStep(), 2 * 40 * 65536 / n);
    EXPECT_EQ(p->GetPitchFixed(), 40 * 65536);
    int apexTick = -1;
    int highest = 0;
    for (int tick = 1; InWorld(p) && tick < 200; ++tick) {
        const int planned = p->GetPlanned();
        p->Tick(0);
        highest = std::max(highest, int(p->GetPosition().z));
        // A changed plan length is the sign of a replan. Only the first change is kept, and only
        // while the shot is still in the world, so the end of the flight cannot pass for the apex.
        if (apexTick < 0 && InWorld(p) && p->GetPlanned() != planned)
            apexTick = tick;
    }
    // Half of the 32 planned ticks is 16, so the first replan has to fall on ticks 14 to 18.
    EXPECT_GE(apexTick, n / 2 - 2);
    EXPECT_LE(apexTick, n / 2 + 2);
    EXPECT_GT(highest, kGround + 600);
    SMapPosition at;
    ASSERT_TRUE(ImpactAt(&at));
    EXPECT_NEAR(at.x, to.x, 384) << "lands near the target after the replans";
    Drop(p);
}

TEST_F(ProjectileFlightTest, ArcOnTheSurfaceNeverRisesAbove8063)
{
    const SMapPosition from{1000, 1000, 7900};
    // A start at 7900 with a steep pitch of 60 leaves just 163 units to the ceiling. The range of
    // 60 tiles (15360 units) covers the 12000 to the target.
    CProjectile* p = Make(2, from, {0, 60, 0}, 50, 60);
    p->Start({1000 + 12000, 1000, kGround});
    int highest = 0;
    for (int tick = 0; InWorld(p) && tick < 300; ++tick) {
        p->Tick(0);
        highest = std::max(highest, int(p->GetPosition().z));
    }
    // Equality rather than an upper bound: the shot must reach the ceiling and be held there,
    // otherwise the limit would not have been exercised.
    EXPECT_EQ(highest, 8063);
    Drop(p);
}

TEST_F(ProjectileFlightTest, LobbedShellArcsAndLandsNearItsTarget)
{
    ShowImpacts(7);
    const SMapPosition to{1000 + 3000, 1000 + 1500, kGround};
    // The pose has heading 0 and the target lies off both axes, so the heading has to come from
    // Start. The way is about 3354 units, inside the default range of 20 tiles (5120).
    CProjectile* p = Make(7, {1000, 1000, kGround + 100}, {0, 30, 0});
    p->Start(to);
    EXPECT_EQ(p->GetDirection().heading, AngleOf(3000, 1500));
    EXPECT_EQ(p->GetStraightFlag(), 0);
    FlyOut(p, 200);
    SMapPosition at;
    ASSERT_TRUE(ImpactAt(&at));
    EXPECT_NEAR(at.x, to.x, 384);
    EXPECT_NEAR(at.y, to.y, 384);
    Drop(p);
}

TEST_F(ProjectileFlightTest, StraightShotImpactsWithinItsSpeedOfTheGround)
{
    ShowImpacts(10);
    CProjectile* p = Make(10, {1000, 1000, kGround + 300});
    p->Start({3000, 1000, kGround});
    // D = 2000 + 300/2 = 2150: 16 steps of (125, 0, -18).
    EXPECT_EQ(p->GetVelocityX(), 125);
    // -300 / 16 is -18.75 and is cut toward zero, so the shot sinks a little more slowly than the
    // true slope.
    EXPECT_EQ(p->GetVelocityZ(), -18);
    // After 9 ticks the shot is 300 - 162 = 138 above the ground, still more than its speed of
    // 128; after 10 it is at 120, below the margin, and impacts there.
    EXPECT_EQ(FlyOut(p), 10);
    SMapPosition at;
    ASSERT_TRUE(ImpactAt(&at));
    EXPECT_EQ(at.x, 1000 + 10 * 125) << "the impact is where the step below the margin ended";
    Drop(p);
}

TEST_F(ProjectileFlightTest, LeavingTheWorldEndsWithoutImpact)
{
    for (int kind : {2, 10}) {
        SCOPED_TRACE(kind);
        ShowImpacts(kind);
        // The start is 300 units inside the +x edge, so at 128 a tick the third step crosses it.
        // The height of 200 and the range of 40 tiles keep the ground and the lifetime from ending
        // the flight first.
        CProjectile* p = Make(kind, {64 * 256 - 300, 1000, kGround + 200}, {64, 0, 0}, 50, 40);
        p->Start({64 * 256 + 3000, 1000, kGround + 200});
        FlyOut(p);
        EXPECT_TRUE(Listed(ClassId::AnimatedEffect).empty());
        Drop(p);
    }
}

TEST_F(ProjectileFlightTest, LifetimeEndImpactsInTheAir)
{
    ShowImpacts(10);
    CProjectile* p = Make(10, {1000, 1000, kGround + 1000}, {}, 50, 1); // lifetime 2 ticks
    p->Start({8000, 1000, kGround + 1000});
    // One tile at 128 a tick gives a lifetime of 2; the shot flies those two ticks and ends on the
    // third. The ground is 1000 below, so only the lifetime can end it.
    EXPECT_EQ(FlyOut(p), 3);
    SMapPosition at;
    int32_t variant = 0;
    ASSERT_TRUE(ImpactAt(&at, &variant));
    EXPECT_EQ(variant, kBoom + 2) << "an air burst";
    Drop(p);
}

TEST_F(ProjectileFlightTest, FallingShotHitsAtItsPositionBeforeTheStep)
{
    ShowImpacts(8);
    // A falling shot needs no Start: it has no target to plan for and drops by its speed each
    // tick.
    CProjectile* p = Make(8, {1000, 1000, kGround + 300});
    p->Tick(0);
    p->Tick(0);
    EXPECT_EQ(p->GetPosition().z, kGround + 44);
    p->Tick(0);
    EXPECT_FALSE(InWorld(p));
    SMapPosition at;
    ASSERT_TRUE(ImpactAt(&at));
    // Two ticks take it from 300 to 44 above the ground. A third step of 128 would pass below the
    // surface, so the impact is placed at 44, where the tick began.
    EXPECT_EQ(at.z, kGround + 44);
    Drop(p);
}

TEST_F(ProjectileFlightTest, FallingShotHitsTheObjectStandingOnAnOccupiedTile)
{
    CDummyTarget* tank = Dummy({1000, 1000, kGround});
    uint32_t& word = Planes().tileWord[TileIndex(3, 3)];
    // The occupant mark is written by hand into the word of tile (3, 3), which is 1000 >> 8 on
    // both axes, so that the tile counts as occupied under the falling shot.
    word = TileWord::WithOccupant(word, 0, 1);
    CProjectile* p = Make(8, {1000, 1000, kGround + 700});
    FlyOut(p, 20);
    ASSERT_EQ(tank->hits.size(), 1u);
    EXPECT_EQ(tank->hits[0].damage, 50);
    Drop(p);
    Drop(tank);
}

// --- vertical launch ---------------------------------------------------------------------------

TEST_F(ProjectileFlightTest, HeldMissileWaitsThenRampsItsClimb)
{
    CProjectile* p = Make(4, {2000, 2000, kGround}, {0, 64, 0});
    p->Start({9000, 2000, kGround});
    // The climb speed carries 8 fraction bits, so 128 units a tick reads as 32768.
    EXPECT_EQ(p->GetVelocityZ(), 128 * 256);
    EXPECT_EQ(p->GetCruiseHeight(), kGround + 0x1000);
    p->HoldLaunch();
    for (int i = 0; i < 5; ++i)
        p->Tick(0);
    EXPECT_EQ(p->GetPosition().z, kGround);
    p->ReleaseLaunch();
    std::vector<int> climbs;
    int z = kGround;
    for (int i = 0; i < 4; ++i) {
        p->Tick(0);
        climbs.push_back(p->GetPosition().z - z);
        z = p->GetPosition().z;
    }
    // 1/30, 2/30, 3/30, 4/30 of 128 per tick, on the fixed position.
    EXPECT_EQ(climbs, (std::vector<int>{4, 8, 13, 17}));
    Drop(p);
}

TEST_F(ProjectileFlightTest, MissileClimbsHidesReappearsAndDivesOntoItsTarget)
{
    ShowImpacts(4);
    const SMapPosition to{2000 + 12000, 2000, kGround};
    CProjectile* p = Make(4, {2000, 2000, kGround}, {0, 50, 0}, 50, 60);
    p->Start(to);
    int ticks = 0;
    while (p->GetPhase() == 4 && ticks++ < 500)
        p->Tick(0);
    // Phase 4 is the climb, 6 the stretch away from the map and 5 the dive. While away the missile
    // has height 0 and state bit 0x10 cleared; both are restored when it reappears.
    ASSERT_EQ(p->GetPhase(), 6);
    EXPECT_EQ(p->GetPosition().z, 0) << "away under the map";
    EXPECT_EQ(p->GetStateByte() & 0x10, 0);
    // Above zero means there is hidden way left to cover. The tests below expect 0 here when the
    // missile comes back where its climb ended.
    EXPECT_GT(p->GetRampCounter(), 0);
    const SMapPosition reappear = p->GetReappearPoint();
    EXPECT_GT(reappear.x, 2000);
    EXPECT_LT(reappear.x, to.x);
    while (p->GetPhase() == 6 && ticks++ < 1000)
        p->Tick(0);
    EXPECT_EQ(p->GetPosition(), reappear);
    EXPECT_NE(p->GetStateByte() & 0x10, 0);
    // The tilt is a byte, read as signed because a dive points below level. It must match the
    // slope from the reappear point down to the target.
    EXPECT_EQ(int8_t(p->GetDirection().tilt), ElevationOf(kGround - reappear.Height(), to.x - reappear.x));
    FlyOut(p);
    SMapPosition at;
    ASSERT_TRUE(ImpactAt(&at));
    EXPECT_NEAR(at.x, to.x, 256);
    Drop(p);
}

TEST_F(ProjectileFlightTest, MissileEndingItsClimbNearTheTargetReappearsInPlace)
{
    CProjectile* p = Make(4, {2000, 2000, kGround}, {0, 64, 0});
    p->Start({2600, 2000, kGround});
    while (p->GetPhase() == 4)
        p->Tick(0);
    EXPECT_EQ(p->GetRampCounter(), 0);
    EXPECT_EQ(p->GetReappearPoint().x, 2000);
    // From where the last climbing tick started, just below the cruise height.
    EXPECT_LT(p->GetReappearPoint().z, p->GetCruiseHeight());
    // Together with the check above this allows less than one full climbing step of 128 below the
    // cruise height of 6144, so z lies between 6016 and 6144.
    EXPECT_GT(p->GetReappearPoint().z, p->GetCruiseHeight() - 128);
    p->Tick(0);
    EXPECT_EQ(p->GetPhase(), 5);
    Drop(p);
}

TEST_F(ProjectileFlightTest, MissileRightUnderAHigherTargetReappearsInPlace)
{
    // Horizontal distance 0 and a target above the cruise height: the reappear point must not
    // divide by the zero distance.
    CProjectile* p = Make(4, {2000, 2000, kGround}, {0, 64, 0});
    p->Start({2000, 2000, 7900});
    while (p->GetPhase() == 4)
        p->Tick(0);
    EXPECT_EQ(p->GetReappearPoint().x, 2000);
    EXPECT_EQ(p->GetReappearPoint().y, 2000);
    EXPECT_EQ(p->GetRampCounter(), 0);
    // FlyOut gives up at 1000 ticks, so a smaller result proves that the missile ended by itself.
    EXPECT_LT(FlyOut(p), 1000);
    Drop(p);
}

TEST_F(ProjectileFlightTest, MissileReappearingOnItsTargetImpactsAtOnce)
{
    ShowImpacts(4);
    // The probe finds where a straight climb from this spot ends. Its target is only 100 units
    // away, so it reappears in place; the second missile repeats the climb with that point as its
    // target.
    CProjectile* probe = Make(4, {2000, 2000, kGround}, {0, 64, 0});
    probe->Start({2000, 2100, kGround});
    while (probe->GetPhase() == 4)
        probe->Tick(0);
    const SMapPosition top = probe->GetReappearPoint();
    Drop(probe);

    CProjectile* p = Make(4, {2000, 2000, kGround}, {0, 64, 0});
    p->Start(top);
    while (p->GetPhase() == 4)
        p->Tick(0);
    ASSERT_EQ(p->GetReappearPoint(), top);
    p->Tick(0);
    EXPECT_FALSE(InWorld(p)) << "a zero dive distance is an impact at once";
    // A count of one also shows that dropping the probe in mid-flight left no impact.
    EXPECT_EQ(Listed(ClassId::AnimatedEffect).size(), 1u);
    Drop(p);
}

TEST_F(ProjectileFlightTest, DiveStrikeFromItsTargetImpactsAtOnce)
{
    // The fixture's records have no blast. With one set, the impact turns the projectile itself
    // into a blast wave, so the kind reveals an impact already made inside LaunchDive, before any
    // tick.
    ShotRecord(4).numbers[ProjectileValue::MulHit] = 1;
    ShotRecord(4).numbers[ProjectileValue::BlastRadius] = 2;
    CProjectile* p = new CProjectile;
    ASSERT_EQ(p->InitFromTemplate(kShots + 4), 1);
    const SMapPosition at{3000, 3000, kGround + 10};
    p->LaunchDive(at, at, nullptr, 0);
    EXPECT_EQ(p->GetFlightKind(), ProjectileKind::BlastWave);
    Drop(p);
}

TEST_F(ProjectileFlightTest, DiveStrikeFliesFromItsStartToItsTarget)
{
    ShowImpacts(4);
    CProjectile* p = new CProjectile;
    ASSERT_EQ(p->InitFromTemplate(kShots + 4), 1);
    const SMapPosition from{3000, 3000, kGround + 3000};
    const SMapPosition to{5000, 3000, kGround};
    p->LaunchDive(from, to, nullptr, 0);
    EXPECT_EQ(p->GetPhase(), 5);
    EXPECT_EQ(p->GetPosition(), from);
    // The way is 2000 along and 3000 down, 3605 units in space. That is 14 whole tiles, plus 32 to
    // spare: a range of 46.
    EXPECT_EQ(p->GetRange(), (3605 >> 8) + 32);
    FlyOut(p);
    SMapPosition at;
    ASSERT_TRUE(ImpactAt(&at));
    EXPECT_NEAR(at.x, to.x, 128);
    Drop(p);
}

// --- a record without a speed ------------------------------------------------------------------

TEST_F(ProjectileFlightTest, RecordWithoutSpeedPlansOneTick)
{
    for (int kind : {2, 7, 10}) {
        SCOPED_TRACE(kind);
        ShotRecord(kind).numbers[ProjectileValue::Speed] = 0;
        ShowImpacts(kind);
        const SMapPosition to{3000, 1000, kGround + 10};
        CProjectile* p = Make(kind, {1000, 1000, kGround + 300});
        p->Start(to);
        EXPECT_LE(FlyOut(p), 2) << "the whole way in one tick";
        SMapPosition at;
        ASSERT_TRUE(ImpactAt(&at));
        EXPECT_NEAR(at.x, to.x, 256);
        Drop(p);
        // Clears this kind's effect from the world, because ImpactAt would fail on two in the next
        // round.
        for (CGameObject* effect : Listed(ClassId::AnimatedEffect))
            effect->OnStage(0);
    }
    ShotRecord(4).numbers[ProjectileValue::Speed] = 0;
    CProjectile* missile = Make(4, {1000, 1000, kGround}, {0, 50, 0});
    missile->Start({3000, 1000, kGround});
    EXPECT_LT(FlyOut(missile), 5) << "climb, reappearance and dive of one tick each";
    Drop(missile);
    // A falling shot without a fall step keeps the lifetime of its launch (one tick) and falls
    // where it hangs.
    ShotRecord(8).numbers[ProjectileValue::Speed] = 0;
    ShowImpacts(8);
    CProjectile* bomb = Make(8, {1000, 1000, kGround + 300});
    // As with the lifetime of 2 that ends on tick 3, a lifetime of 1 ends on tick 2. The missile
    // before it had no impact effect, so the bomb's is the only one listed.
    EXPECT_EQ(FlyOut(bomb, 100), 2);
    SMapPosition at;
    ASSERT_TRUE(ImpactAt(&at));
    EXPECT_EQ(at.z, kGround + 300) << "where it hung";
    Drop(bomb);
}

// --- the hit test --------------------------------------------------------------------------------

TEST_F(ProjectileFlightTest, HitTestRunsOnlyWhenANewBlockIsEntered)
{
    // Far above the ground with nothing near, a straight shot is tested about twice per tile.
    CProjectile* p = Make(2, {1000, 1000, kGround + 2000}, {}, 50, 30);
    p->Start({1000 + 5000, 1000, kGround + 2000});
    ASSERT_EQ(p->GetStraightFlag(), 1);
    // The counter keeps running over all flights, so only its growth during these ticks is
    // compared.
    const uint64_t before = FlightPointTestCount();
    for (int i = 0; i < 30; ++i)
        p->Tick(0);
    const uint64_t tests = FlightPointTestCount() - before;
    const int tiles = (p->GetPosition().x - 1000) / 256;
    // 30 ticks of 128 cover 3840 units, or 15 tiles, for which the bounds are 29 and 32 tests. The
    // target is 5000 away, so the shot is still flying.
    EXPECT_GE(int(tests), 2 * tiles - 1);
    EXPECT_LE(int(tests), 2 * tiles + 2);
    Drop(p);
}

} // namespace projectile_flight_test
