// The steering projectiles: the turn rule, a guided missile to a point, homing with its choice of
// a new target, tracking and coasting, decoys and the missiles they draw, the defence alert of a
// diving missile, and the plans that would divide by a zero distance or speed.
#include <algorithm>
#include <map>

#include "players/world/building_services.h"
#include "tests/objects/active/active_fakes.h"
#include "tests/weapons/projectile_fixture.h"
#include "weapons/projectiles/flight_geometry.h"

namespace projectile_guided_test {

using namespace projtest;

// Checks projectiles that steer, by single ticks against expected headings, phases and targets.
// Flyers give the missiles something to chase, decoys draw them off, and the buildings made by
// Defence write themselves into one shared list when a diving missile is offered to them, so the
// order of asking can be compared. SetUp binds the building service and the players that decide
// who owns and sees what, after the base world is up. The last test saves missiles in flight and
// flies the loaded copies beside the originals.
constexpr int32_t kDefenceRecord = 0x000A0000;

// Buildings by kind, for the defence alert.
class CKindBuildings : public CPlayerBuildingServices {
public:
    // Keyed by the building's address; Defence fills it in. A building without an entry answers
    // -1, which matches no kind used here.
    std::map<CGameObject*, int> kinds;
    int GetBuildingKind(CGameObject* building) override
    {
        auto it = kinds.find(building);
        return it == kinds.end() ? -1 : it->second;
    }
};

// A building that notes the order in which it is offered a projectile.
class CDefence : public CDummyTarget {
public:
    // Points to the fixture's list, shared by the defences of a test so that one list holds the
    // order across all of them. It must be set before the building is first offered a projectile,
    // since OfferIncoming does not test it for null.
    std::vector<CDefence*>* asked = nullptr;
    int OfferIncoming(CGameObject* projectile, int flags) override
    {
        // Noted before the answer is given, so a defence that engages and thereby ends the alert
        // still appears in the list.
        asked->push_back(this);
        return CDummyTarget::OfferIncoming(projectile, flags);
    }
};

class ProjectileGuidedTest : public ProjectileTest {
protected:
    void SetUp() override
    {
        // The base comes first because it builds the world and the records that the rest of this
        // method adds to.
        ProjectileTest::SetUp();
        ProgramContext().Bind<CActiveWorld>(&active);
        ProgramContext().Bind<CPlayerBuildingServices>(&buildings);
        red.number = 1;
        // Each player sees through its own bit only, so an object of another player is visible to
        // it just when its seen mask carries that bit.
        red.sight[0] = red.Bit();
        blue.number = 2;
        blue.sight[0] = blue.Bit();
        Record(kDefenceRecord, "defence", ClassId::Building);
    }
    void TearDown() override
    {
        // The service is a member of this fixture, so the binding is taken back before the object
        // goes away.
        ProgramContext().Bind<CPlayerBuildingServices>(nullptr);
        ProjectileTest::TearDown();
    }
    // A flying dummy of a player, seen by `seenBy` too, over a tile that is flown over.
    CDummyTarget* Flyer(SMapPosition at, objtest::FakePlayer& owner, uint16_t seenBy)
    {
        CDummyTarget* d = Dummy(at, owner.AsOwner());
        d->flying = true;
        // Far more than a shot's 50 damage, so a hit does not kill a flyer; a test that wants it
        // lost clears its Alive flag.
        d->SetHitPoints(1000);
        d->SetSeenMask(uint16_t(owner.Bit() | seenBy));
        Planes().flightMask[TileIndex(at.TileX(), at.TileY())] = 1;
        // Cells are 1024 units wide, four tiles, hence the shift by 10. The bit is added to those
        // already there, so flyers of several players can share a cell. Both masks cover the
        // starting place only; moving the flyer later does not update them.
        Planes().playerMask[CellIndex(at.x >> 10, at.y >> 10)] |= owner.Bit();
        return d;
    }
    CDefence* Defence(SMapPosition at, int kind = 8)
    {
        auto* d = new CDefence;
        EXPECT_EQ(d->InitFromTemplate(kDefenceRecord), 1);
        d->classId = ClassId::Building;
        d->asked = &asked;
        d->SetFlagBits(ObjectFlag::Alive);
        d->SetPosition(at, {}, 1);
        // The kind is registered per object, not in the record, so one record serves both the
        // defences that are asked (kind 8) and the one that is passed over (kind 3).
        buildings.kinds[d] = kind;
        return d;
    }
    // Reads the heading the missile steers by, reduced from fixed point to a byte of 256 steps a
    // turn, rather than the displayed direction.
    static int HeadingByte(const CProjectile* p) { return AngleByte(p->GetHeadingFixed()); }

    objtest::FakeActiveWorld active;
    CKindBuildings buildings;
    objtest::FakePlayer red;
    objtest::FakePlayer blue;
    std::vector<CDefence*> asked;
};

TEST_F(ProjectileGuidedTest, MissileTurnsTheShorterWayByItsTurnRate)
{
    // Speed 128: a turn rate of 128 << 13 = 16 heading steps a tick.
    struct Case {
        uint8_t pose;
        int dx, dy;
        int step;
    } cases[] = {
        {0, 3000, 0, 16},     // toward +x: plus
        {0, -3000, 0, -16},   // toward -x: minus
        {0, 0, 3000, -16},    // exactly half a turn from below: minus
        {128, 0, -3000, 16},  // exactly half a turn from above: plus
        {250, 3000, -50, 16}, // across the wrap: the short way is plus
    };
    // Headings run 0 toward -y, 64 toward +x, 128 toward +y and 192 toward -x. A target exactly
    // behind is equally far both ways, and the two cases settle it by the starting half: minus
    // from 0, plus from 128.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.pose));
        const SMapPosition from{8000, 8000, kGround + 1000};
        CProjectile* p = Make(3, from, {c.pose, 0, 0});
        p->Start({uint16_t(from.x + c.dx), uint16_t(from.y + c.dy), kGround + 1000});
        EXPECT_EQ(p->GetPhase(), 1);
        EXPECT_EQ(p->GetTurnStep(), c.step * 65536);
        p->Tick(0);
        // The cast keeps the expected value on the circle: 0 - 16 becomes 240, and 250 + 16
        // becomes 10.
        EXPECT_EQ(HeadingByte(p), uint8_t(c.pose + c.step));
        EXPECT_EQ(p->GetDirection().heading, uint8_t(c.pose + c.step)) << "the display follows the heading";
        Drop(p);
    }
}

TEST_F(ProjectileGuidedTest, MissileToAPointTurnsCruisesAndGoesStraightOnPastIt)
{
    const SMapPosition to{9000, 3000, kGround + 900};
    CProjectile* p = Make(3, {3000, 3000, kGround + 600}, {0, 10, 0}, 50, 40);
    p->Start(to);
    EXPECT_EQ(p->GetPlanned(), p->GetRemaining());
    std::vector<int> phases;
    SMapPosition final{};
    for (int ticks = 0; InWorld(p) && ticks < 400; ++ticks) {
        // A phase is noted when it first shows, before the tick that flies it. `final` is
        // overwritten at each change, so it ends up holding the position where the last phase
        // began.
        if (phases.empty() || phases.back() != p->GetPhase()) {
            phases.push_back(p->GetPhase());
            final = p->GetPosition();
        }
        p->Tick(0);
    }
    // Each phase must appear once and in this order; a missile that fell back to turning would add
    // an entry.
    EXPECT_EQ(phases, (std::vector<int>{1, 2, 3})) << "turning, cruise, final";
    EXPECT_NEAR(final.x, to.x, 256) << "the final phase starts at the point";
    EXPECT_NEAR(final.y, to.y, 256);
    EXPECT_NEAR(final.z, to.z, 128);
    Drop(p);
}

TEST_F(ProjectileGuidedTest, HomingMissileTakesANearFlyerOfTheSamePlayerOrFliesToTheLastPoint)
{
    struct Case {
        const char* name;
        bool seen;      // the second flyer is visible to the shooter's player
        bool sameOwner; // it belongs to the lost target's player
        int cellsAway;  // its distance in cells from the missile
        bool retargets;
    } cases[] = {
        {"near and seen", true, true, 1, true},
        {"unseen", false, true, 1, false},
        {"other player", true, false, 1, false},
        {"three cells away", true, true, 3, false},
    };
    objtest::FakePlayer green;
    green.number = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDummyTarget* shooter = Dummy({2000, 8000, kGround}, red.AsOwner());
        const SMapPosition from{8000, 8000, kGround + 800};
        CDummyTarget* target = Flyer({8000 + 3000, 8000, kGround + 800}, blue, 0);
        CDummyTarget* other = Flyer({uint16_t(8000 + c.cellsAway * 1024), 8000 + 300, kGround + 800},
                                    c.sameOwner ? blue : green, c.seen ? red.Bit() : 0);
        // With this value the missile may look for a new target after losing its own. The flyers
        // of the four cases differ in one condition each from the one that is accepted.
        ShotRecord(3).numbers[ProjectileValue::Auto] = 2;
        // The shooter belongs to red, so red's bit in the second flyer's seen mask decides whether
        // that flyer can be taken.
        CProjectile* p = Make(3, from, {64, 0, 0}, 50, 40, shooter);
        p->SetTarget(target, -1);
        // Sub-mode 2 follows an object and 1 flies to a fixed point; the checks after the loss
        // tell the two outcomes apart by it.
        EXPECT_EQ(p->GetSubMode(), 2);
        EXPECT_EQ(p->GetReaimCountdown(), 8);
        p->Tick(0);
        // Taken while the target still lives, since this is the point the missile must keep if it
        // finds nobody else.
        const SMapPosition lastPoint = [&] {
            SMapPosition point;
            p->GetTargetPoint(&point);
            return point;
        }();
        // Losing the target means clearing its Alive flag. The object stays valid on the test's
        // reference and is dropped at the end of the round.
        target->ClearFlagBits(ObjectFlag::Alive);
        p->Tick(0);
        ASSERT_TRUE(InWorld(p));
        if (c.retargets) {
            EXPECT_EQ(p->GetTarget(), other);
            EXPECT_EQ(p->GetSubMode(), 2);
        } else {
            EXPECT_EQ(p->GetTarget(), nullptr);
            EXPECT_EQ(p->GetSubMode(), 1) << "on to the point";
            SMapPosition point;
            p->GetTargetPoint(&point);
            EXPECT_EQ(point, lastPoint);
        }
        Drop(p);
        for (CDummyTarget* d : {shooter, target, other})
            Drop(d);
        Planes().playerMask[CellIndex(8000 >> 10, 8000 >> 10)] = 0;
    }
}

TEST_F(ProjectileGuidedTest, TrackingMissileFliesStraightAFirstTileThenFollowsAndCoastsWhenItsTargetGoes)
{
    ShotRecord(5).numbers[ProjectileValue::Speed] = 64; // four ticks a tile
    CDummyTarget* target = Flyer({8000 + 2500, 8000 - 2500, kGround + 3000}, blue, 0);
    CProjectile* p = Make(5, {8000, 8000, kGround + 3000}, {0, 0, 0}, 50, 40);
    p->SetTarget(target, -1);
    // 256 units a tile at 64 a tick makes 4 ticks. The heading must hold for those four and change
    // on the fifth.
    EXPECT_EQ(p->GetReaimCountdown(), 4);
    for (int tick = 0; tick < 4; ++tick) {
        p->Tick(0);
        EXPECT_EQ(HeadingByte(p), 0) << "straight on at tick " << tick;
    }
    p->Tick(0);
    EXPECT_GT(HeadingByte(p), 0) << "steering toward the target";
    // The target moves away to the other side: the missile follows it.
    target->SetPosition({8000 - 2500, 8000 - 2500, kGround + 3000}, {}, 3);
    for (int tick = 0; tick < 12; ++tick)
        p->Tick(0);
    // The target now lies toward -x and -y, around heading 224. Anything above 128 is in the -x
    // half, so the missile has swung back across 0.
    EXPECT_GT(HeadingByte(p), 128) << "turned toward -x";
    // Without its target it coasts, the nose sinking half a step a tick down to -32.
    target->ClearFlagBits(ObjectFlag::Alive);
    p->Tick(0);
    EXPECT_EQ(p->GetFlightKind(), ProjectileKind::Coasting);
    EXPECT_EQ(p->GetTarget(), nullptr);
    int pitch = p->GetPitchFixed();
    for (int tick = 0; tick < 100 && InWorld(p); ++tick) {
        // Read before the tick, because the tick applies the step that is already set and then
        // chooses the next one.
        const int step = p->GetPitchStep();
        p->Tick(0);
        if (!InWorld(p))
            break;
        EXPECT_EQ(p->GetPitchFixed(), pitch - step);
        // 0x8000 is half an angle step in 16.16 fixed point, so a nose at level needs about 64
        // ticks to reach -32. The step drops to 0 once the pitch has passed below -32, and the
        // nose then holds.
        EXPECT_EQ(step, SignedAngleByte(pitch) < -32 ? 0 : 0x8000);
        pitch = p->GetPitchFixed();
    }
    // Guards the loop above: it would also end if the missile left the world early, before the
    // nose had sunk all the way.
    EXPECT_LE(SignedAngleByte(pitch), -32);
    Drop(p);
    Drop(target);
}

TEST_F(ProjectileGuidedTest, DecoyKeepsItsSideOfLevelAndNeverHitsAnObject)
{
    // Start varies a decoy's heading and pitch, so the test checks bounds over many launches
    // instead of exact values: the heading within 16 of the pose, the pitch on the pose's side of
    // level.
    for (int draw = 0; draw < 40; ++draw) {
        SCOPED_TRACE(draw);
        for (int pose : {0, 12, -12}) {
            CProjectile* p = Make(6, {8000, 8000, kGround + 800}, {100, uint8_t(pose), 0});
            p->Start({});
            const int pitch = SignedAngleByte(p->GetPitchFixed());
            if (pose == 0)
                EXPECT_EQ(pitch, 0) << "level stays level";
            else
                EXPECT_GE(pitch * pose, 0) << "never to the other side";
            EXPECT_NEAR(int(p->GetDirection().heading), 100, 16);
            Drop(p);
        }
    }
    // A slow decoy launched inside a unit's hit box ends on the ground model: the unit takes no hit.
    ShotRecord(6).numbers[ProjectileValue::Speed] = 8;
    // Set after the launches above, which therefore left no effects; the single effect counted
    // below comes from this decoy alone.
    ShotRecord(6).numbers[ProjectileValue::ImpactEffect] = kBoom;
    CDummyTarget* unit = Flyer({8000, 8000, kGround + 800}, blue, 0);
    CProjectile* decoy = Make(6, {8000, 8000, kGround + 800}, {64, 0, 0});
    decoy->Start({});
    decoy->Tick(0);
    EXPECT_FALSE(InWorld(decoy));
    EXPECT_TRUE(unit->hits.empty());
    EXPECT_EQ(Listed(ClassId::AnimatedEffect).size(), 1u) << "a ground impact";
    Drop(decoy);
    Drop(unit);
}

TEST_F(ProjectileGuidedTest, DecoyDrawsAMissileThatReturnsToGuidanceNearIt)
{
    CProjectile* missile = Make(3, {3000, 8000, kGround + 800}, {64, 0, 0}, 50, 40);
    missile->Start({12000, 8000, kGround + 800});
    for (int tick = 0; tick < 5; ++tick)
        missile->Tick(0);
    // Set on a head-on course with the missile, which has come about 640 units in its five ticks.
    // Some 2360 units remain and close by about 256 a tick, well inside the limit of 200 ticks.
    CProjectile* decoy = Make(6, {6000, 8000, kGround + 800}, {192, 0, 0}, 0, 40);
    // Giving a decoy a missile as its target works the other way round: the missile is switched to
    // the decoyed kind and takes the decoy as its target, while the decoy keeps none.
    decoy->SetTarget(missile, -1);
    EXPECT_EQ(decoy->GetTarget(), nullptr) << "the decoy keeps no target";
    EXPECT_EQ(missile->GetFlightKind(), ProjectileKind::Decoyed);
    EXPECT_EQ(missile->GetTarget(), decoy);
    EXPECT_EQ(missile->GetSubMode(), 2);
    int tick = 0;
    for (; tick < 200 && InWorld(missile) && missile->GetFlightKind() == ProjectileKind::Decoyed; ++tick) {
        missile->Tick(0);
        if (InWorld(decoy))
            decoy->Tick(0);
    }
    ASSERT_TRUE(InWorld(missile)) << "drawn back to guidance before reaching the decoy";
    EXPECT_EQ(missile->GetFlightKind(), ProjectileKind::Guided);
    // Back in guidance the missile has let go of the decoy and flies to a point again.
    EXPECT_EQ(missile->GetSubMode(), 1);
    EXPECT_EQ(missile->GetTarget(), nullptr);
    Drop(missile);
    Drop(decoy);
}

TEST_F(ProjectileGuidedTest, DivingMissileAsksAtMostHalfTheDefencesNearestTheMiddleFirst)
{
    ShotRecord(4).numbers[ProjectileValue::Anti] = 1;
    const SMapPosition from{4000, 8000, kGround + 3000};
    const SMapPosition to{8000, 8000, kGround};
    // The middle of the way is at x 6000. Two defences at equal distances from it in different
    // cells: the one the cell walk meets first (the upper row) is asked first, though made last.
    CDefence* lower = Defence({6000, 8000 + 2048, kGround});
    CDefence* upper = Defence({6000, 8000 - 2048, kGround});
    CDefence* nearest = Defence({6100, 8000, kGround});
    CDefence* far = Defence({9000, 11000, kGround});
    CDefence* farthest = Defence({2000, 12000, kGround});
    // Only 100 units from the middle but of another kind. If it were counted it would appear in
    // the list, so its absence shows that the kind is tested before the distance matters.
    CDefence* otherKind = Defence({6000, 8100, kGround}, 3);
    CProjectile* p = new CProjectile;
    ASSERT_EQ(p->InitFromTemplate(kShots + 4), 1);
    p->LaunchDive(from, to, nullptr, 0);
    // Distances from the middle are 100, 2048 and 2048 for those asked, then about 4243 and 5657.
    // Half of five is rounded up to three, so the last two are left out.
    EXPECT_EQ(asked, (std::vector<CDefence*>{nearest, upper, lower})) << "three of five, nearest first";
    Drop(p);

    // One that engages ends the alert.
    asked.clear();
    // Any of the fixture's defences answers 0 by default, which lets the alert go on to the next;
    // this non-zero answer stops it before the lower one is asked.
    upper->offerAnswer = 4;
    p = new CProjectile;
    ASSERT_EQ(p->InitFromTemplate(kShots + 4), 1);
    p->LaunchDive(from, to, nullptr, 0);
    EXPECT_EQ(asked, (std::vector<CDefence*>{nearest, upper}));
    Drop(p);

    // Without the alert flag nobody is asked.
    asked.clear();
    // The record value is a set of flags: 1 raised the alert above, and 2 alone does not.
    ShotRecord(4).numbers[ProjectileValue::Anti] = 2;
    p = new CProjectile;
    ASSERT_EQ(p->InitFromTemplate(kShots + 4), 1);
    p->LaunchDive(from, to, nullptr, 0);
    EXPECT_TRUE(asked.empty());
    Drop(p);
    for (CDefence* d : {lower, upper, nearest, far, farthest, otherKind})
        Drop(d);
}

TEST_F(ProjectileGuidedTest, PlansWithoutADistanceOrASpeedEndAtOnceOrTakeOneTick)
{
    for (int kind : {3, 5}) {
        SCOPED_TRACE(kind);
        ShotRecord(kind).numbers[ProjectileValue::ImpactEffect] = kBoom;
        const SMapPosition at{5000, 5000, kGround + 500};
        CProjectile* p = Make(kind, at);
        p->Start(at);
        // No tick has run yet, so Start itself must have ended the flight. A plan over a distance
        // of zero would have nothing to divide by.
        EXPECT_FALSE(InWorld(p)) << "already at its point: it ends there";
        EXPECT_EQ(Listed(ClassId::AnimatedEffect).size(), 1u);
        Drop(p);
        for (CGameObject* effect : Listed(ClassId::AnimatedEffect))
            effect->OnStage(0);
    }
    for (int kind : {3, 5, 6}) {
        SCOPED_TRACE(kind);
        ShotRecord(kind).numbers[ProjectileValue::Speed] = 0;
        CProjectile* p = Make(kind, {3000, 3000, kGround + 500});
        p->Start({6000, 3000, kGround + 500});
        EXPECT_GE(p->GetSpeedFixed(), 0);
        // The second tick allows for a lifetime of one, which ends on the tick after it is used
        // up.
        EXPECT_LE(FlyOut(p), 2) << "a plan of one tick, a lifetime of one";
        Drop(p);
    }
}

} // namespace projectile_guided_test

namespace projectile_guided_test {

TEST_F(ProjectileGuidedTest, LoadedSteeringMissilesFlyOnAlike)
{
    // A missile to a point mid-turn, and one drawn by a decoy (its decoy saved with it).
    CProjectile* guided = Make(3, {3000, 3000, kGround + 600}, {0, 10, 0}, 50, 40);
    guided->Start({9000, 3000, kGround + 900});
    CProjectile* drawn = Make(3, {3000, 8000, kGround + 800}, {64, 0, 0}, 50, 40);
    drawn->Start({12000, 8000, kGround + 800});
    CProjectile* decoy = Make(6, {6000, 8000, kGround + 800}, {192, 0, 0}, 0, 40);
    decoy->SetTarget(drawn, -1);
    for (CProjectile* p : {guided, drawn}) {
        SCOPED_TRACE(p->GetFlightKind());
        // The first missile has 64 heading steps to turn at 16 a tick, four ticks in all, so after
        // three it is saved in mid-turn.
        for (int i = 0; i < 3; ++i)
            p->Tick(0);
        auto* copy = dynamic_cast<CProjectile*>(objecttest::LoadObject(objecttest::SaveObject(p)));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetFlightKind(), p->GetFlightKind());
        for (int i = 0; i < 10 && InWorld(p); ++i) {
            // Original and copy are ticked in step and compared after every tick, so the first
            // difference in the restored state shows at the tick where it arises. Neither the
            // decoy nor its copy is ticked, so both missiles steer at a target that stands still.
            p->Tick(0);
            copy->Tick(0);
            EXPECT_EQ(copy->GetPosition(), p->GetPosition()) << "tick " << i;
            EXPECT_EQ(copy->GetHeadingFixed(), p->GetHeadingFixed());
        }
        copy->DropObjectLinks();
        copy->Release();
    }
    for (CProjectile* p : {guided, drawn, decoy})
        Drop(p);
}

} // namespace projectile_guided_test
