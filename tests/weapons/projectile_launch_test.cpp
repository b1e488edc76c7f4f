// Projectiles: set-up from records, launch (damages, ranges, lifetimes), the starts by kind,
// aiming at objects and the offers to targets, and being hit.
#include "tests/weapons/projectile_fixture.h"
#include "weapons/projectiles/projectile_services.h"
#include "world/weather.h"

namespace projectile_launch_test {

using namespace projtest;

// Checks how a projectile gets its values and what its first moments do. Values come in two steps:
// the set-up reads kind, sub-mode and turn rate from the record, and the launch then combines the
// record's damages, fire and speed with the arguments given. After that a start at a point or a
// target object sets it off, and for the instant kind this already ends in the impact. The tests
// change the shared shot records first, because both steps read them. The last test enters through
// the weather service instead of making projectiles itself.
class ProjectileLaunchTest : public ProjectileTest {};

TEST_F(ProjectileLaunchTest, SetUpTakesKindSubModeAndTurnRateFromTheRecord)
{
    ShotRecord(3).numbers[ProjectileValue::Auto] = 2;
    ShotRecord(3).numbers[ProjectileValue::Speed] = 100;
    ShotRecord(2).numbers[ProjectileValue::Speed] = 4; // 4 << 13 has no bits above 16
    auto* guided = new CProjectile;
    ASSERT_EQ(guided->InitFromTemplate(kShots + 3), 1);
    EXPECT_EQ(guided->GetFlightKind(), 3);
    EXPECT_EQ(guided->GetSubMode(), 2);
    // The speed is shifted up by 13 and the low 16 bits are cut off: 100 gives 0xC8000, which
    // becomes 0xC0000.
    EXPECT_EQ(guided->GetTurnRate(), (100 << 13) & 0xFFFF0000);
    EXPECT_EQ(guided->GetReplanFlag(), 1);
    EXPECT_EQ(guided->GetTestFlag(), 1);
    auto* slow = new CProjectile;
    ASSERT_EQ(slow->InitFromTemplate(kShots + 2), 1);
    // For speed 4 the cut leaves zero, and the rate is raised to the smallest step, 0x10000, so
    // the projectile can still turn.
    EXPECT_EQ(slow->GetTurnRate(), 0x10000);
    EXPECT_EQ(slow->InitFromTemplate(0x00990000), 0) << "a missing record is refused";
    guided->Release();
    slow->Release();
}

TEST_F(ProjectileLaunchTest, LaunchSetsDamagesRangeAndLifetimeByKind)
{
    struct SCase {
        // range2 is the range after launch: range plus fire, so 10 + 2 = 12. Kinds 3 and 7 take
        // one and a half times that, 18, and kind 4 adds 32, giving 44. The lifetime is that range
        // in units plus a third, divided by the speed; for kind 3 that is (4608 + 1536) / 256 =
        // 24.
        int kind, speed, range, fire, range2, life;
    } cases[] = {
        {2, 256, 10, 2, 12, 16},  // (3072 + 1024) / 256
        {3, 256, 10, 2, 18, 24},  // one and a half times the range
        {7, 256, 10, 2, 18, 24},  //
        {4, 256, 10, 2, 44, 44},  // range + 32, no third added
        {10, 100, 7, 0, 7, 23},   // (1792 + 597) / 100
        {2, 0, 10, 2, 12, 1},     // no speed: one tick
        {10, -256, 10, 0, 10, 0}, // the outer division is unsigned
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " speed " << c.speed);
        ShotRecord(c.kind).numbers[ProjectileValue::Speed] = c.speed;
        ShotRecord(c.kind).numbers[ProjectileValue::Fire] = c.fire;
        ShotRecord(c.kind).numbers[ProjectileValue::HPHit] = 5;
        ShotRecord(c.kind).numbers[ProjectileValue::ELHit] = 7;
        auto* p = new CProjectile;
        ASSERT_EQ(p->InitFromTemplate(kShots + c.kind), 1);
        p->Launch(40, 3, c.range, nullptr, 255, 0);
        EXPECT_EQ(p->GetRange(), c.range2);
        // Launch arguments and record values add up: 40 + 5 here, and 3 + 7 for the electric
        // damage.
        EXPECT_EQ(p->GetDamage(), 45);
        EXPECT_EQ(p->GetElectricDamage(), 10);
        if (c.speed >= 0)
            EXPECT_EQ(p->GetRemainingLife(), c.life);
        else
            EXPECT_EQ(uint32_t(p->GetRemainingLife()), uint32_t(((10 * 256) + (10 * 256) / 3)) / uint32_t(c.speed));
        p->Release();
    }
}

TEST_F(ProjectileLaunchTest, InstantShotHitsAtOnceBeforeAnyTick)
{
    ShotRecord(1).numbers[ProjectileValue::ImpactEffect] = kBoom;
    CDummyTarget* dummy = Dummy({2000, 2000, kGround});
    CProjectile* atPoint = Make(1, {1000, 1000, kGround + 50});
    atPoint->Start({1500, 1500, kGround});
    EXPECT_FALSE(InWorld(atPoint)) << "a ground impact at the point at once";
    EXPECT_EQ(Listed(ClassId::AnimatedEffect).size(), 1u);

    CProjectile* atObject = Make(1, {1000, 1000, kGround + 50});
    atObject->SetTarget(dummy, 0);
    // No tick has run: the hit and the removal both happen inside the aiming call. The test's own
    // reference keeps the projectile readable until the release.
    EXPECT_FALSE(InWorld(atObject));
    ASSERT_EQ(dummy->hits.size(), 1u);
    EXPECT_EQ(dummy->hits[0].damage, 50);
    EXPECT_EQ(dummy->hits[0].report, 1);
    atPoint->Release();
    atObject->Release();
    Drop(dummy);
}

TEST_F(ProjectileLaunchTest, ShotAtADeadObjectHitsTheGroundInstead)
{
    CDummyTarget* dummy = Dummy({2000, 2000, kGround});
    dummy->ClearFlagBits(ObjectFlag::Alive);
    CProjectile* p = Make(1, {1000, 1000, kGround + 50});
    // Aiming at an object that is no longer alive still uses the shot up: it leaves the world, but
    // the object records no hit.
    p->SetTarget(dummy, 0);
    EXPECT_TRUE(dummy->hits.empty());
    EXPECT_FALSE(InWorld(p));
    p->Release();
    Drop(dummy);
}

TEST_F(ProjectileLaunchTest, TargetIsOfferedTheDefenceFlagsExceptByVerticalLaunch)
{
    CDummyTarget* dummy = Dummy({5000, 5000, kGround});
    dummy->offerAnswer = 2;
    // All three kinds get the same defence flags, so the missing offer of kind 4 below comes from
    // its kind and not from an empty record.
    for (int kind : {2, 4, 10})
        ShotRecord(kind).numbers[ProjectileValue::Anti] = 3;
    CProjectile* shell = Make(2, {1000, 1000, kGround + 100});
    shell->SetTarget(dummy, 0);
    EXPECT_EQ(dummy->offers, 1);
    // The dummy's answer is kept as the offer state, whereas the answer 6 given to the next shot
    // resets it to 0.
    EXPECT_EQ(shell->GetOfferState(), 2);
    EXPECT_EQ(shell->GetTarget(), dummy);

    dummy->offerAnswer = 6; // engaged
    CProjectile* straight = Make(10, {1000, 1000, kGround + 100});
    straight->SetTarget(dummy, 0);
    EXPECT_EQ(straight->GetOfferState(), 0) << "an engaged answer ends the offers";

    CProjectile* missile = Make(4, {1000, 1000, kGround + 100});
    missile->SetTarget(dummy, 0);
    EXPECT_EQ(dummy->offers, 2) << "a vertical-launch missile never offers itself";
    for (CProjectile* p : {shell, straight, missile})
        Drop(p);
    Drop(dummy);
}

TEST_F(ProjectileLaunchTest, HitProjectileDisappearsWithoutImpact)
{
    // Effect and blast are both set up in the record, so their absence after the hit shows that
    // the impact was skipped and not that there was nothing to show.
    ShotRecord(2).numbers[ProjectileValue::ImpactEffect] = kBoom;
    ShotRecord(2).numbers[ProjectileValue::MulHit] = 1;
    ShotRecord(2).numbers[ProjectileValue::BlastRadius] = 4;
    CProjectile* p = Make(2, {1000, 1000, kGround + 100});
    p->Start({5000, 1000, kGround});
    int shield = 7;
    EXPECT_EQ(p->Hit(nullptr, p->GetPosition(), -1, 10, 0, 0, &shield, 1), 1);
    // The shield value passed in is cleared, so the caller must not expect its 7 to survive the
    // call.
    EXPECT_EQ(shield, 0);
    EXPECT_FALSE(InWorld(p));
    EXPECT_TRUE(Listed(ClassId::AnimatedEffect).empty());
    EXPECT_EQ(p->GetFlightKind(), 2) << "no blast";
    p->Release();
}

TEST_F(ProjectileLaunchTest, WeatherStrikesBecomeProjectilesAimedAtThePointOrTheObjectThere)
{
    // The binding lives in the program context, beyond this test, so the previous one is kept and
    // put back at the end.
    IWeatherProjectiles* previous = BindProjectileServices();
    ShotRecord(10).numbers[ProjectileValue::ImpactEffect] = kBoom;
    WeatherProjectiles()->LaunchMeteor({3000, 3000, kGround + 4096}, {3000, 3000, kGround}, kShots + 10, nullptr);
    std::vector<CGameObject*> meteors = Listed(ClassId::Projectile);
    ASSERT_EQ(meteors.size(), 1u);
    auto* meteor = static_cast<CProjectile*>(meteors[0]);
    // The impact takes the meteor out of the world; this reference keeps the pointer valid until
    // the release below.
    meteor->AddRef();
    EXPECT_EQ(meteor->GetSeenMask(), 0xFFFF);
    EXPECT_EQ(meteor->GetVelocityZ(), -128) << "straight down at its speed";
    FlyOut(meteor);
    EXPECT_EQ(Listed(ClassId::AnimatedEffect).size(), 1u);
    meteor->Release();

    CDummyTarget* dummy = Dummy({5000, 5000, kGround});
    uint32_t& word = Planes().tileWord[TileIndex(5000 >> 8, 5000 >> 8)];
    // The strike is given only a point, so the object there has to be found through its tile.
    // Marking tile 19, 19 (5000 / 256) as occupied lets that search find the dummy.
    word = TileWord::WithOccupant(word, 0, 1);
    WeatherProjectiles()->LaunchLightning({5000, 5000, kGround}, kShots + 9, nullptr);
    std::vector<CGameObject*> strikes = Listed(ClassId::Projectile);
    ASSERT_EQ(strikes.size(), 1u);
    auto* strike = static_cast<CProjectile*>(strikes[0]);
    EXPECT_EQ(strike->GetTarget(), dummy);
    EXPECT_EQ(strike->GetPhase(), 1) << "an unshielded object";
    EXPECT_EQ(strike->GetRange(), 16);
    EXPECT_EQ(strike->GetDirection().tilt, 64);
    // The strike is not flown out but taken from the world directly. The test holds no reference
    // to it, so the pointer must not be used afterwards.
    strike->OnStage(0);
    Drop(dummy);
    ProgramContext().Bind<IWeatherProjectiles>(previous);
}

} // namespace projectile_launch_test
