// Projectile hit tests and impacts: flight point results, the objects a point hits, blasts and
// their waves, damage over time, kill credits and where impact effects show.
#include "objects_special/following_effect.h"
#include "tests/objects/active/active_fakes.h"
#include "tests/weapons/projectile_fixture.h"

namespace projectile_impact_test {

using namespace projtest;

// Drives projectiles against dummy targets on a small tile world and checks what gets hit, for how
// much and when. The flight point tests write tile words, flight masks and water heights directly,
// then ask for the result at one position. The remaining tests launch a projectile, let it strike
// through a start, a target or a blast, and read the hits the dummies recorded or the effects
// listed in the world. Shot records and tile planes are shared state, so a record is changed
// before the projectile that reads it is made, and what a test places is taken out again at its
// end.
constexpr int32_t kBuildingRecord = 0x00090000;

class ProjectileImpactTest : public ProjectileTest {
protected:
    // Changes only the tile word and places no object, so a flight test sees an occupied tile
    // without anything there that could be returned as hit.
    static void Occupy(int x, int y)
    {
        uint32_t& word = Planes().tileWord[TileIndex(x, y)];
        word = TileWord::WithOccupant(word, 0, 1);
    }
    // Clears the old class bits before setting the new ones and keeps the rest of the word,
    // occupants included. The class is not masked, so it must lie within kClassMask.
    static void SetClass(int x, int y, uint32_t tileClass)
    {
        uint32_t& word = Planes().tileWord[TileIndex(x, y)];
        word = (word & ~TileWord::kClassMask) | tileClass;
    }
    // Runs the flight test with no ignored object. The out pointer is written on each call, with
    // null when nothing was hit, so a result of an earlier call cannot linger in the caller's
    // variable.
    static int Test(SMapPosition p, int nearTest = 1, CGameObject** out = nullptr)
    {
        CGameObject* hit = nullptr;
        const int result = TestFlightPoint(p, &hit, nullptr, nearTest);
        if (out)
            *out = hit;
        return result;
    }
    // A projectile with blasts of the radius (tiles) and the damage, at the point.
    CProjectile* Blaster(int radius, int damage, SMapPosition at)
    {
        // Without MulHit a shot of this kind hits a single object. The radius is in tiles of 256
        // units, so 2 reaches 512 units. The record is shared by later shots of kind 10 in the
        // same test.
        ShotRecord(10).numbers[ProjectileValue::MulHit] = 1;
        ShotRecord(10).numbers[ProjectileValue::BlastRadius] = radius;
        return Make(10, at, {}, damage);
    }
};

TEST_F(ProjectileImpactTest, FlightPointResultsByHeightNeighboursAndWorld)
{
    // The three marked tiles lie next to the points tested below, not under them: x = 9 * 256 + 10
    // is in tile 9 beside the occupied tile 10, and the bridge at row 5 is tested from row 6.
    Occupy(10, 5);
    SetClass(20, 5, TileWord::kClassBridge);
    Planes().flightMask[TileIndex(31, 5)] = 1;
    struct SCase {
        SMapPosition point;
        // 0 switches off the look at neighbouring tiles: the point beside the occupied tile then
        // turns from NearObstacle to Free. The band of 96 units above open ground is still
        // reported.
        int nearTest;
        int result;
    } cases[] = {
        {{1000, 1000, kGround + 95}, 1, FlightPoint::NearGround},
        {{1000, 1000, kGround + 96}, 1, FlightPoint::Free},
        {{1000, 1000, kGround + 95}, 0, FlightPoint::NearGround},
        {{1000, 1000, kGround - 1}, 1, FlightPoint::Hit},
        {{64 * 256 + 10, 1000, kGround + 500}, 1, FlightPoint::Outside},
        {{9 * 256 + 10, 5 * 256, kGround + 500}, 1, FlightPoint::NearObstacle}, // beside an occupied tile
        {{9 * 256 + 10, 5 * 256, kGround + 500}, 0, FlightPoint::Free},
        {{20 * 256 + 10, 6 * 256, kGround + 500}, 1, FlightPoint::NearObstacle}, // beside a bridge
        {{30 * 256 + 10, 5 * 256, kGround + 500}, 1, FlightPoint::NearObstacle}, // beside a flown-over tile
        {{40 * 256, 40 * 256, 0x2000 | (kNoTunnelTop + 50)}, 1, FlightPoint::NearGround},
        {{40 * 256, 40 * 256, 0x2000 | (kNoTunnelTop + 50)}, 0, FlightPoint::Free}, // the layer bits count
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << "," << c.point.z << " near " << c.nearTest);
        EXPECT_EQ(Test(c.point, c.nearTest), c.result);
    }
    // Liquid above the ground is the surface.
    SetClass(50, 50, TileWord::kClassDeep);
    // The point tested is 150 above the ground, outside the 96-unit near band, so only the water
    // surface at 200 can turn it into a hit.
    Planes().waterHeight[TileIndex(50, 50)] = kGround + 200;
    EXPECT_EQ(GetSurfaceHeight(50, 50, 0), kGround + 200);
    EXPECT_EQ(Test({50 * 256, 50 * 256, kGround + 150}), FlightPoint::Hit);
}

TEST_F(ProjectileImpactTest, FlyingObjectIsHitWithinItsBoxOnlyOverAFlownTile)
{
    CDummyTarget* plane = Dummy({1000, 1000, kGround + 500});
    plane->flying = true;
    CGameObject* hit = nullptr;
    EXPECT_EQ(Test({1000, 1000, kGround + 500}, 1, &hit), FlightPoint::Free) << "the tile's flight mask is empty";
    // Position 1000 lies in tile 3 (1000 / 256), on both axes. The mask belongs to the tile and
    // the box to the object, and a hit needs both.
    Planes().flightMask[TileIndex(3, 3)] = 1;
    // The offset in y is only 23 because 1023 is the last coordinate of tile 3; a larger one would
    // leave the tile whose mask is set. In x and z 127 is the last offset that still hits.
    EXPECT_EQ(Test({1000 - 127, 1000 + 23, kGround + 500 - 127}, 1, &hit), FlightPoint::Hit);
    EXPECT_EQ(hit, plane);
    // 872 is still in tile 3, so it is the box and not the flight mask that makes this a miss.
    EXPECT_NE(Test({1000 - 128, 1000, kGround + 500}, 1, &hit), FlightPoint::Hit);
    EXPECT_EQ(TestFlightPoint({1000, 1000, kGround + 500}, &hit, plane, 1), FlightPoint::NearObstacle)
        << "the ignored object is not hit";
    // The flight mask stays set, which leaves the object's own flying state as the only thing that
    // changed.
    plane->flying = false;
    EXPECT_NE(Test({1000, 1000, kGround + 500}, 1, &hit), FlightPoint::Hit) << "a landed object is not hit in the air";
    Drop(plane);
}

TEST_F(ProjectileImpactTest, ShellIntoABridgeHitsTheUnitOnItBeforeThePiece)
{
    SetClass(3, 3, TileWord::kClassBridge);
    services.AddRecord(kBuildingRecord, "bridge", "blob", ClassId::Passive).numbers[23] = 1;
    auto* piece = new CDummyTarget;
    ASSERT_EQ(piece->InitFromTemplate(kBuildingRecord), 1);
    piece->classId = ClassId::Passive;
    piece->SetPosition({1000, 1000, kGround}, {}, 1);
    // The unit shares tile 3 with the piece but stands 10 units off the tested point on both axes,
    // while the piece is exactly there. The unit is therefore not chosen for being nearer.
    CDummyTarget* unit = Dummy({1010, 1010, kGround});
    CGameObject* hit = nullptr;
    EXPECT_EQ(Test({1000, 1000, kGround - 10}, 1, &hit), FlightPoint::Hit);
    EXPECT_EQ(hit, unit);
    Drop(unit);
    EXPECT_EQ(Test({1000, 1000, kGround - 10}, 1, &hit), FlightPoint::Hit);
    EXPECT_EQ(hit, piece) << "without a unit the piece is hit";
    Drop(piece);
}

TEST_F(ProjectileImpactTest, ShotIgnoresItsShooterAndItsSideButNotItsTarget)
{
    objtest::FakePlayer red;
    red.number = 1;
    CDummyTarget* shooter = Dummy({1000, 1000, kGround + 400}, red.AsOwner());
    CDummyTarget* friendPlane = Dummy({1000 + 1024, 1000, kGround + 400}, red.AsOwner());
    CDummyTarget* enemyPlane = Dummy({1000 + 2048, 1000, kGround + 400});
    // The planes end up in tiles 3, 7 and 11 of one row. Each needs the flying state and its
    // tile's mask, or the shot would pass it for the wrong reason and the empty hit lists would
    // prove nothing.
    for (CDummyTarget* d : {shooter, friendPlane, enemyPlane}) {
        d->flying = true;
        Planes().flightMask[TileIndex(d->GetPosition().TileX(), d->GetPosition().TileY())] = 1;
    }
    CProjectile* p = Make(2, {1000, 1000, kGround + 400}, {}, 30, 20, shooter);
    // Aimed at a point beyond all three planes, so the shot has no target object and must pass the
    // friend to reach the enemy. It starts at the shooter's own position, inside its box, and
    // would strike it first if shooters were not ignored.
    p->Start({1000 + 4000, 1000, kGround + 400});
    FlyOut(p);
    EXPECT_TRUE(shooter->hits.empty());
    EXPECT_TRUE(friendPlane->hits.empty());
    ASSERT_EQ(enemyPlane->hits.size(), 1u);
    EXPECT_EQ(enemyPlane->hits[0].part, -1) << "not the target: no part";
    Drop(p);

    CProjectile* atFriend = Make(2, {1000, 1000, kGround + 400}, {}, 30, 20, shooter);
    // Same shooter and same line of flight as before; only the target differs. That lifts the
    // protection of the shooter's side, and the part number given here arrives with the hit.
    atFriend->SetTarget(friendPlane, 2);
    FlyOut(atFriend);
    ASSERT_EQ(friendPlane->hits.size(), 1u) << "the target is hit even on the shooter's side";
    EXPECT_EQ(friendPlane->hits[0].part, 2);
    Drop(atFriend);
    for (CDummyTarget* d : {shooter, friendPlane, enemyPlane})
        Drop(d);
}

TEST_F(ProjectileImpactTest, BlastWaveHitsByDistanceWithFalloffAndEnds)
{
    const SMapPosition at{3000, 3000, kGround};
    CDummyTarget* direct = Dummy(at);
    CDummyTarget* near = Dummy({3000 + 300, 3000, kGround});
    CDummyTarget* dying = Dummy({3000, 3000 + 200, kGround});
    CDummyTarget* far = Dummy({3000 + 600, 3000, kGround});
    // Enough hit points to outlive the damage of 100, so the victims are still alive when the wave
    // is checked.
    direct->SetHitPoints(1000);
    near->SetHitPoints(1000);
    CProjectile* p = Blaster(2, 100, at);
    EXPECT_TRUE(p->Blast(direct, at));
    EXPECT_EQ(p->GetFlightKind(), ProjectileKind::BlastWave);
    // The radius of 2 tiles reaches 512 units: the objects at 0, 200 and 300 are listed, the one
    // at 600 is not.
    EXPECT_EQ(p->GetVictims().GetCount(), 3);
    EXPECT_EQ(p->GetPosition().z, 1);
    // The projectile no longer counts as alive but stays in the world, because its ticks carry the
    // wave outward.
    EXPECT_FALSE(p->HasFlags(ObjectFlag::Alive));
    // Cleared after the victims were collected, so the object is on the list and has to be dropped
    // when the front arrives, not when the list is built.
    dying->ClearFlagBits(ObjectFlag::Alive);
    std::vector<int> hitTicks;
    for (int tick = 1; tick <= 9; ++tick) {
        ASSERT_TRUE(InWorld(p)) << tick;
        p->Tick(0);
        if (!near->hits.empty() && hitTicks.empty())
            hitTicks.push_back(tick);
        if (tick == 1) {
            ASSERT_EQ(direct->hits.size(), 1u);
            EXPECT_EQ(direct->hits[0].damage, 100) << "the object hit directly takes the full damage at once";
        }
    }
    EXPECT_FALSE(InWorld(p)) << "removed on the ninth tick";
    // The front moves 64 units a tick: after four ticks it is at 256, after five at 320, which
    // passes the victim at 300. It covers the full 512 in eight ticks, and the ninth removes the
    // wave.
    EXPECT_EQ(hitTicks, std::vector<int>{5});
    ASSERT_EQ(near->hits.size(), 1u);
    // Damage falls linearly to zero at the edge of the blast: 212 * 100 / 512 gives 41 in whole
    // numbers.
    EXPECT_EQ(near->hits[0].damage, (512 - 300) * 100 / 512);
    EXPECT_TRUE(dying->hits.empty()) << "a victim dead before the front is dropped";
    EXPECT_TRUE(far->hits.empty());
    Drop(p);
    for (CDummyTarget* d : {direct, near, dying, far})
        Drop(d);
}

TEST_F(ProjectileImpactTest, ExplodeAtBlastsWithTheRecordDamageWhateverTheRecordSays)
{
    ShotRecord(8).numbers[ProjectileValue::BlastRadius] = 2;
    ShotRecord(8).numbers[ProjectileValue::HPHit] = 60;
    CDummyTarget* dummy = Dummy({3000 + 100, 3000, kGround});
    CDummyTarget* shooter = Dummy({1000, 1000, kGround});
    // Launched with 500 damage so that the source of the blast's damage shows: 412 * 60 / 512 is
    // 48, while the launch damage would give several hundred.
    CProjectile* p = Make(8, {1000, 1000, kGround + 500}, {}, 500, 20, shooter);
    EXPECT_EQ(p->ExplodeAt({3000, 3000, kGround}, {}), 1);
    EXPECT_EQ(p->GetFlightKind(), ProjectileKind::BlastWave) << "a blast although MulHit is 0";
    // The blast drops the shooter although one was given at launch.
    EXPECT_EQ(p->GetShooter(), nullptr);
    FlyOut(p);
    ASSERT_EQ(dummy->hits.size(), 1u);
    EXPECT_EQ(dummy->hits[0].damage, (512 - 100) * 60 / 512) << "the launch damage is replaced by the record's";
    Drop(p);
    Drop(dummy);
    Drop(shooter);
}

TEST_F(ProjectileImpactTest, BlastSkipsOtherLayersAndObjectsThatTakeNoPartInBlasts)
{
    const SMapPosition at{3000, 3000, kGround};
    CDummyTarget* tunnel = Dummy({3000 + 100, 3000, 0x2000 | kNoTunnelTop});
    CDummyTarget* effectLike = Dummy({3000 + 100, 3000, kGround});
    effectLike->classId = ClassId::MapObject; // neither active nor passive: not in blasts
    // Both objects are 100 units from the centre horizontally and the radius is 4 tiles, or 1024
    // units, so distance cannot be what leaves them out.
    CProjectile* p = Blaster(4, 100, at);
    // With no object hit directly and an empty victim list the blast reports false. The tests that
    // find a victim get true.
    EXPECT_FALSE(p->Blast(nullptr, at));
    EXPECT_EQ(p->GetVictims().GetCount(), 0);
    Drop(p);
    Drop(tunnel);
    Drop(effectLike);
}

TEST_F(ProjectileImpactTest, ObjectListedInTwoCellsIsOneVictim)
{
    const SMapPosition at{3000, 3000, kGround};
    CDummyTarget* large = Dummy({3000 + 50, 3000, kGround});
    // The dummy's own tile is 11, 11 (3050 / 256), so the two markers make the search meet it in
    // three tiles. Were it listed once per tile, the wave would damage it several times.
    ASSERT_TRUE(large->AddCellMarker(12, 11, 0)) << "also listed in the next cell";
    ASSERT_TRUE(large->AddCellMarker(11, 12, 0));
    CProjectile* p = Blaster(2, 100, at);
    EXPECT_TRUE(p->Blast(nullptr, at));
    EXPECT_EQ(p->GetVictims().GetCount(), 1);
    Drop(p);
    Drop(large);
}

TEST_F(ProjectileImpactTest, DamageOverTimeDeliversInStepsAndTheRestAtTheEnd)
{
    ShotRecord(9).numbers[ProjectileValue::Duration] = 20;
    CDummyTarget* dummy = Dummy({3000, 3000, kGround});
    dummy->SetHitPoints(1000);
    CProjectile* p = Make(9, {3000, 3000, kGround + 100}, {}, 100);
    // The lifetime comes from the record's duration here, not from range and speed.
    EXPECT_EQ(p->GetRemainingLife(), 20);
    // Aiming alone does no damage for this kind: the first step falls on tick 1, unlike the
    // instant shot, which hits within this call.
    p->SetTarget(dummy, 0);
    EXPECT_EQ(p->GetPhase(), 1);
    std::vector<int> stepTicks;
    // The bound of 25 ends the loop even if the projectile never leaves the world, and lies past
    // the duration so that late steps would show.
    for (int tick = 1; InWorld(p) && tick <= 25; ++tick) {
        const size_t before = dummy->hits.size();
        p->Tick(0);
        if (dummy->hits.size() != before)
            stepTicks.push_back(tick);
    }
    // A step every fifth tick, and the rest (here a fifth step) on the last tick.
    EXPECT_EQ(stepTicks, (std::vector<int>{1, 6, 11, 16, 20}));
    ASSERT_EQ(dummy->hits.size(), 5u);
    for (size_t i = 0; i < dummy->hits.size(); ++i) {
        EXPECT_EQ(dummy->hits[i].damage, 20);
        EXPECT_EQ(dummy->hits[i].report, i == 0 ? 1 : 0) << "only the first step records the attacker";
    }
    Drop(p);

    // The last tick delivers what is left; a short duration is one step.
    ShotRecord(9).numbers[ProjectileValue::Duration] = 4;
    dummy->hits.clear();
    CProjectile* shortOne = Make(9, {3000, 3000, kGround + 100}, {}, 100);
    shortOne->SetTarget(dummy, 0);
    FlyOut(shortOne);
    ASSERT_EQ(dummy->hits.size(), 1u);
    EXPECT_EQ(dummy->hits[0].damage, 100);
    Drop(shortOne);
    Drop(dummy);
}

TEST_F(ProjectileImpactTest, KillsAreCreditedToTheShooterOrTheWorldPlayer)
{
    objtest::FakeActiveWorld active;
    objtest::FakePlayer striker, victimSide;
    striker.number = 2;
    victimSide.number = 5;
    services.AddRecord(kBuildingRecord, "extension", "blob", ClassId::Building).numbers[4] = 9;
    struct SCase {
        CTypeMask classId;
        int32_t record;
        const char* logged;
    } cases[] = {
        {ClassId::Unit, kDummy, "kill 21"},
        {ClassId::Building, kDummy, "kill 5"},
        {ClassId::Building, kBuildingRecord, nullptr}, // extensions are not counted
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.logged ? c.logged : "extension");
        // Rows two and three both look for the same entry. Without clearing, the one logged for
        // the building would make the extension seem counted.
        active.log.clear();
        auto* victim = new CDummyTarget;
        ASSERT_EQ(victim->InitFromTemplate(c.record), 1);
        victim->classId = c.classId;
        victim->SetFlagBits(ObjectFlag::Alive);
        victim->SetOwner(victimSide.AsOwner());
        victim->SetPosition({3000, 3000, kGround}, {}, 1);
        CProjectile* p = Make(1, {2000, 3000, kGround + 100}, {}, 500);
        p->SetShooter(striker.AsOwner());
        // An instant shot strikes inside this call, so the victim is dead and the kill logged
        // without a tick.
        p->SetTarget(victim, 0);
        EXPECT_FALSE(victim->HasFlags(ObjectFlag::Alive));
        // A row with no expected entry looks for the building's entry and requires it to be
        // absent.
        EXPECT_EQ(active.Logged(c.logged ? c.logged : "kill 5"), c.logged != nullptr);
        Drop(p);
        Drop(victim);
    }
}

TEST_F(ProjectileImpactTest, ImpactEffectsSitOnTheGroundAndShowLiquidAndAirBursts)
{
    ShotRecord(10).numbers[ProjectileValue::ImpactEffect] = kBoom;
    SetClass(40, 40, TileWord::kClassShallow);
    struct SCase {
        SMapPosition point;
        // Added to the record's effect template: 0 for the ground, 1 for liquid, 2 for a burst in
        // the air.
        int variant;
        uint16_t shownZ;
    } cases[] = {
        {{1000, 1000, kGround - 100}, 0, kGround + 12}, // just below: shown on the ground
        {{1000, 1000, kGround - 400}, 0, kGround - 400},
        {{1000, 1000, kGround + 33}, 2, kGround + 33},
        {{40 * 256, 40 * 256, kGround}, 1, kGround},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.point.z);
        CProjectile* p = Make(10, {1000, 1000, kGround + 500});
        p->SpawnImpactEffect(nullptr, c.point, 0);
        std::vector<CGameObject*> effects = Listed(ClassId::AnimatedEffect);
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_EQ(effects[0]->GetTemplateRef(), kBoom + c.variant);
        EXPECT_EQ(effects[0]->GetPosition().z, c.shownZ);
        // Takes the effect out of the world, or the next row would find two and fail the count.
        effects[0]->OnStage(0);
        Drop(p);
    }
}

TEST_F(ProjectileImpactTest, InstantShotEffectsStartLaterWithDistance)
{
    ShotRecord(1).numbers[ProjectileValue::ImpactEffect] = kBoom;
    CProjectile* p = Make(1, {1000, 1000, kGround + 10});
    p->Start({1000 + 1024, 1000, kGround});
    std::vector<CGameObject*> effects = Listed(ClassId::AnimatedEffect);
    ASSERT_EQ(effects.size(), 1u);
    // 1024 units are 4 tiles, so 8 ticks of delay come on top of 6, which gives 14.
    EXPECT_EQ(effects[0]->GetRemainingLife(), 6 + 2 * 4) << "two ticks per tile";
    Drop(p);
}

TEST_F(ProjectileImpactTest, ShieldHitAttachesAFollowingEffectToTheObject)
{
    ShotRecord(1).numbers[ProjectileValue::ImpactEffect] = kBoom;
    CDummyTarget* dummy = Dummy({3000, 3000, kGround});
    dummy->shieldOnElectric = 1;
    auto* p = new CProjectile;
    ASSERT_EQ(p->InitFromTemplate(kShots + 1), 1);
    // Launched by hand to give 0 normal and 20 electric damage, the kind this dummy's shield
    // answers.
    p->Launch(0, 20, 10, nullptr, 255, 0);
    p->SetPosition({2000, 3000, kGround + 50}, {64, 0, 0}, 1);
    p->SetTarget(dummy, 0);
    std::vector<CGameObject*> attached = Listed(ClassId::FollowingEffect);
    ASSERT_EQ(attached.size(), 1u);
    // A shield hit uses the fourth template after the record's effect and a following effect
    // instead of a standing one.
    EXPECT_EQ(attached[0]->GetTemplateRef(), kBoom + 4);
    EXPECT_EQ(static_cast<CFollowingEffect*>(attached[0])->GetTarget(), dummy);
    EXPECT_EQ(attached[0]->GetPosition().x, 3000 - 32) << "moved out toward the shot";
    Drop(p);
    Drop(dummy);
}

} // namespace projectile_impact_test
