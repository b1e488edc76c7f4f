/*
 * Runs CActive objects against fake services, a fake world and the logging active-object service,
 * all built afresh for each test. SetUp describes one tank record, and tests change its numbers
 * before creating an object, because initialisation takes flags from them. Time stands still
 * unless a test writes world.tick, so each Tick call sees a chosen moment. Results are read from
 * getters, from the log and from reference counts. The last tests write an object to memory, load
 * it again, and also damage the bytes to see the load refused.
 */
#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/containers/tables.h"
#include "core/io/streams/memory_stream.h"
#include "support/owned_stream.h"
#include "core/io/saved/object_stream.h"
#include "objects/active/active.h"
#include "tests/objects/active/active_fakes.h"

using namespace objtest;

namespace {

// The high half is the table and the low half the record, so this is record 0 of table 1.
constexpr int32_t kTank = 0x00010000;

// An active object of a chosen class that counts the attacks it noticed.
class Probe : public CActive {
public:
    // Make sets this before InitFromTemplate, so initialisation already sees the chosen class.
    CTypeMask classId = ClassId::Active;
    int attacked = 0;
    uint32_t GetClassId() const override { return classId; }
    int OnAttacked() override
    {
        ++attacked;
        return 0;
    }
};

// The fakes belong to the fixture and go away after the test body, so a test releases its objects
// before it returns.
class ActiveObjectTest : public ::testing::Test {
protected:
    FakeServices services;
    FakeWorld world;
    FakeActiveWorld active;
    FakeRecord* tank = nullptr;
    FakePlayer red, blue, green;

    void SetUp() override
    {
        // Mesh points by number with their offsets. Point 0 serves the muzzle test, point 1 is
        // mount slot 1, and point 9 is the one used for sub-object 1.
        services.AddMesh("tank").slots = {{0, {10, 0, 5}}, {1, {0, 20, 0}}, {9, {1, 2, 3}}};
        services.AddMesh("part");
        tank = &services.AddRecord(kTank, "Tank", "tank", int32_t(ClassId::Active));
        tank->numbers[16] = 100; // hit points
        tank->numbers[19] = 10;  // disable threshold
        tank->numbers[20] = 2;   // disable decay period
        tank->numbers[25] = -1;  // no voice set
        tank->numbers[27] = -1;  // no shields
        // The number for a slot is at 29 + slot, so these two are slots 1 and 2, and slot 0 is
        // passed over when a slot is chosen automatically.
        tank->numbers[30] = 5;   // mount points only for slots 1 and 2
        tank->numbers[31] = 6;
        red.number = 1;
        blue.number = 2;
        green.number = 3;
        // The mask is 0x0002 | 0x0008 = 0x000A. The relation is kept one way: green's own sight
        // mask stays 0.
        red.sight[0] = red.Bit() | green.Bit(); // red shares sight with green: allied
        red.enemies = blue.Bit();
        red.ui = true;
        blue.sight[0] = blue.Bit();
    }

    // A plain active object (a registered class, so that it can be saved) with a map object
    // mounted in `slot` (none for -1).
    CActive* MakeSaveable(int slot)
    {
        // The caller gets the one reference to the unit. The mount's creation reference is dropped
        // after mounting, so from then on the unit alone keeps it alive.
        auto* unit = new CActive;
        EXPECT_EQ(unit->InitFromTemplate(kTank), 1);
        if (slot >= 0) {
            auto* mount = new CMapObject;
            EXPECT_EQ(mount->InitFromTemplate(kTank), 1);
            // Set after the unit was initialised, so mounting has to find the mount point in the
            // record itself. Slot 3, for example, uses numbers[32].
            tank->numbers[29 + slot] = 1;
            EXPECT_EQ(unit->MountObject(mount, slot, 0), 1);
            mount->Release();
        }
        return unit;
    }

    // The caller owns the returned reference and has to release it.
    Probe* Make(CTypeMask classId = ClassId::Active)
    {
        auto* object = new Probe;
        object->classId = classId;
        EXPECT_EQ(object->InitFromTemplate(kTank), 1);
        return object;
    }
};

// Sends a new command of `number` and drops the sender's reference.
void Send(CActive* object, uint16_t number)
{
    CCommand* command = new CCommand(number);
    object->ReceiveCommand(command);
    // If the object put the command in its queue, the queue's own reference keeps it alive after
    // this.
    command->Release();
}

using testsupport::SStreamBlock;

// Writes `object` through an object stream into `buffer`.
void SaveTo(CRefPersistent* object, SStreamBlock* buffer)
{
    // The stream gets the addresses of the block's data and length, so the block describes the
    // finished bytes once writing is over.
    CObjectStream writer(std::make_unique<CMemoryStream>(&buffer->data, &buffer->length, kStreamWrite));
    writer.WriteReference(object);
    EXPECT_EQ(writer.Detach(), 1);
}

// Reads one object back; *error receives the stream's state when the load has ended.
CRefPersistent* LoadFrom(SStreamBlock* buffer, int32_t* error)
{
    CObjectStream reader(std::make_unique<CMemoryStream>(&buffer->data, &buffer->length, kStreamRead));
    // Stays null when the load is refused. Otherwise the caller receives a reference to release.
    CRefPersistent* loaded = nullptr;
    reader.ReadReference(&loaded);
    // The load is ended before the error is read, so a refusal found only at the end is reported
    // too.
    reader.EndLoad();
    *error = reader.GetError();
    reader.Detach();
    return loaded;
}

} // namespace

TEST_F(ActiveObjectTest, InitialisationTakesTemplateFlags)
{
    // Both numbers are set before Make, because the flags are taken from the template during
    // initialisation.
    tank->numbers[21] = 1;  // the disable counter always decays
    tank->numbers[17] = 12; // regenerates
    Probe* unit = Make();
    EXPECT_TRUE(unit->HasFlags(ObjectFlag::DisableAlwaysDecays | ObjectFlag::MayRegenerate | ObjectFlag::Regenerating));
    EXPECT_EQ(unit->GetVisibility(), 0);
    unit->RegenerationOff();
    EXPECT_FALSE(unit->HasFlags(ObjectFlag::Regenerating));
    unit->Release();

    tank->numbers[21] = 0;
    // The low 16 bits of 0x10000 are 0, which means no regeneration, so RegenerationOn below must
    // leave the flags alone.
    tank->numbers[17] = 0x10000; // only the low 16 bits count
    unit = Make();
    unit->RegenerationOn(); // not allowed by the template
    EXPECT_EQ(unit->GetFlags() &
                  (ObjectFlag::DisableAlwaysDecays | ObjectFlag::MayRegenerate | ObjectFlag::Regenerating),
              0u);
    unit->Release();
}

TEST_F(ActiveObjectTest, LightsFollowTheDayAndNight)
{
    Probe* unit = Make();
    // `before` is the opposite of `after` in each case, so a tick that changes nothing fails.
    // Hours 10 and 210 are night and 100 is day. Layer 1 is lit even by day, NeverLit wins over
    // night, and 81 is already past dawn.
    struct Case {
        uint32_t timeOfDay;
        int layer;
        bool neverLit;
        int before;
        int after;
    } cases[] = {
        {100, 0, false, 255, 0}, {10, 0, false, 0, 255}, {210, 0, false, 0, 255},
        {100, 1, false, 0, 255}, {10, 0, true, 255, 0},  {81, 0, false, 255, 0},
    };
    for (const Case& c : cases) {
        // One unit of the time of day lasts 64 ticks, so 100 becomes tick 6400.
        world.tick = c.timeOfDay * 64;
        SMapPosition at;
        // The layer sits in the top three bits of z: layer 1 is 8192.
        at.z = uint16_t(c.layer << 13);
        unit->SetPosition(at, {}, 0);
        if (c.neverLit)
            unit->SetFlagBits(ObjectFlag::NeverLit);
        else
            unit->ClearFlagBits(ObjectFlag::NeverLit);
        unit->SetLights(c.before);
        unit->Tick(0);
        EXPECT_EQ(unit->GetLights(), c.after) << "time " << c.timeOfDay << " layer " << c.layer;
    }
    // Mode 0 keeps the lights off at night.
    world.tick = 10 * 64;
    unit->SetPosition({}, {}, 0);
    // The last case left the lights off and NeverLit cleared, so a result of 0 shows that night no
    // longer switches them on.
    unit->SetLightsMode(0);
    unit->Tick(0);
    EXPECT_EQ(unit->GetLights(), 0);
    unit->Release();
}

TEST_F(ActiveObjectTest, DawnAndDuskSwitchAboutOneTickInTenFromTheGameStream)
{
    Probe* unit = Make();
    // The random state is shared by the whole program, so it is put back at the end to keep other
    // tests unaffected.
    const uint32_t saved = RandomStates().state[0];
    for (uint32_t dawnOrDusk : {75u, 200u}) {
        // At 75 the lights go from on to off, at 200 from off to on.
        const int from = dawnOrDusk == 75 ? 255 : 0;
        RandomStates().state[0] = 12345;
        world.tick = dawnOrDusk * 64;
        int switched = 0;
        for (int i = 0; i < 1000; ++i) {
            // Reset before each tick, so that each pass is a fresh chance. Otherwise the first
            // switch would end the count.
            unit->SetLights(from);
            unit->Tick(0);
            switched += unit->GetLights() != from;
        }
        // About 100 of the 1000 ticks should switch. The limits are wide, and with the fixed seed
        // the count is the same in every run.
        EXPECT_GT(switched, 60);
        EXPECT_LT(switched, 140);
        // Already in the target state: nothing switches and the stream is not drawn from.
        const uint32_t state = RandomStates().state[0];
        // A draw without need would shift every later random number of the game stream, so the
        // state is compared as well as the lights.
        unit->SetLights(255 - from);
        unit->Tick(0);
        EXPECT_EQ(unit->GetLights(), 255 - from);
        EXPECT_EQ(RandomStates().state[0], state);
    }
    // The same seed gives the same sequence of switches.
    auto run = [&] {
        // Reseeding inside the lambda makes both calls start from the same state, so their 50
        // results must match one by one.
        RandomStates().state[0] = 777;
        std::vector<int> lights;
        for (int i = 0; i < 50; ++i) {
            unit->SetLights(255);
            unit->Tick(0);
            lights.push_back(unit->GetLights());
        }
        return lights;
    };
    world.tick = 75 * 64;
    EXPECT_EQ(run(), run());
    RandomStates().state[0] = saved;
    unit->Release();
}

// The counter falls by one per period only if the template says it always decays. Otherwise the
// countdown restarts, the counter keeps its value and the unit stays disabled.
TEST_F(ActiveObjectTest, DisableDecayKeepsOrLowersTheCounter)
{
    for (bool alwaysDecays : {false, true}) {
        tank->numbers[21] = alwaysDecays ? 1 : 0;
        Probe* unit = Make();
        auto* mount = new FakeMount;
        ASSERT_EQ(unit->MountObject(mount, 1, 0), 1);
        world.tick = 100 * 64 + 1; // day, not a regeneration tick
        // 15 points of electric damage exceed the threshold of 10, so the unit is disabled, and
        // the countdown starts at the decay period of 2.
        unit->HitNoSource({}, -1, 0, 15, 0);
        ASSERT_TRUE(unit->HasFlags(ObjectFlag::Disabled));
        ASSERT_EQ(unit->GetDisableCountdown(), 2);
        int enabledAt = -1;
        // world.tick is left alone here: the countdown moves with the calls to Tick, not with the
        // world's clock.
        for (int tick = 1; tick <= 12; ++tick) {
            const int result = unit->Tick(1);
            if (unit->HasFlags(ObjectFlag::Disabled))
                EXPECT_EQ(result, 0); // the disabled tick ends early
            else if (enabledAt < 0)
                enabledAt = tick;
        }
        // A disabled tick ends before the mounts are reached. With decay the unit is enabled at
        // tick 10, so they tick in 10, 11 and 12. Without decay they never do.
        EXPECT_EQ(mount->ticks, alwaysDecays ? 3 : 0);
        if (alwaysDecays) {
            EXPECT_EQ(enabledAt, 10); // 15 -> 10 in five periods of two ticks
            // Tick 12 completes a sixth period, which takes the counter from 10 to 9 after the
            // unit is enabled.
            EXPECT_EQ(unit->GetDisableCounter(), 9);
        } else {
            EXPECT_EQ(enabledAt, -1);
            EXPECT_EQ(unit->GetDisableCounter(), 15);
            EXPECT_EQ(unit->GetDisableCountdown(), 2); // restarted each period
        }
        unit->Release();
        mount->Release();
    }
}

TEST_F(ActiveObjectTest, RegenerationEverySixteenTicksUpToTheMaximum)
{
    tank->numbers[17] = 5;
    Probe* unit = Make();
    unit->SetHitPoints(88);
    // 6400 is a multiple of 16, so the offset alone decides: 16 and 32 add 5 points each, while 17
    // and 31 add none. At 48 the sum would be 103 and is cut to the maximum of 100.
    const struct {
        uint32_t tick;
        int hitPoints;
    } steps[] = {{16, 93}, {17, 93}, {31, 93}, {32, 98}, {48, 100}, {64, 100}};
    for (const auto& step : steps) {
        world.tick = 100 * 64 + step.tick; // day, so the lights draw nothing
        unit->Tick(0);
        EXPECT_EQ(unit->GetHitPoints(), step.hitPoints) << "tick " << step.tick;
    }
    unit->SetHitPoints(50);
    // The aura multiplies the template's 5 points by 3, so 50 becomes 65 in one regeneration tick.
    unit->SetAuraRegeneration(3);
    world.tick = 100 * 64 + 80;
    unit->Tick(0);
    EXPECT_EQ(unit->GetHitPoints(), 65);
    unit->Release();
}

// A building's tick still regenerates, but it neither runs the current command, nor ticks the
// mounts, nor advances the animation counter.
TEST_F(ActiveObjectTest, BuildingsTickWithoutCommandsAndMounts)
{
    class Counter : public Probe {
    public:
        int executed = 0;
        int ExecuteCommand(CCommand*) override { return ++executed; }
    };
    tank->numbers[17] = 4;
    auto* building = new Counter;
    building->classId = ClassId::Building;
    ASSERT_EQ(building->InitFromTemplate(kTank), 1);
    auto* mount = new FakeMount;
    building->MountObject(mount, 1, 0);
    building->SetHitPoints(50);
    Send(building, CommandNumber::BeginQuickRecord);
    Send(building, 7); // made current for the next tick of a unit
    // Tick 6416 is a multiple of 16, so regeneration is due and 50 + 4 gives 54.
    world.tick = 100 * 64 + 16;
    EXPECT_EQ(building->TickBuilding(0), 1);
    EXPECT_EQ(building->executed, 0);
    EXPECT_NE(building->GetCurrentCommand(), nullptr);
    EXPECT_EQ(mount->ticks, 0);
    EXPECT_EQ(building->GetAnimationCounter(), 0);
    EXPECT_EQ(building->GetHitPoints(), 54);
    building->Release();
    mount->Release();
}

TEST_F(ActiveObjectTest, ShieldRechargeWithAndWithoutTheAura)
{
    // Each tick takes 1, or the aura speed, off the countdown, and each full delay of 3 gives a
    // point. Speed 2 for 6 ticks is 12 steps, so 4 points. Speed 9 gives 3 points in a single
    // tick, and the second tick stops at the maximum of 5. A full shield has countdown 0.
    struct Case {
        int speed; // 0: no aura
        int ticks;
        int points;
        int countdown;
    } cases[] = {{0, 2, 0, 1}, {0, 3, 1, 3}, {0, 6, 2, 3}, {0, 15, 5, 0},
                 {2, 1, 0, 1}, {2, 6, 4, 3}, {9, 1, 3, 3}, {9, 2, 5, 0}};
    for (const Case& c : cases) {
        Probe* unit = Make();
        // The arguments are presence, current points, maximum and recharge delay.
        unit->SetShieldState(true, 0, 5, 3);
        unit->SetShieldCountdown(3);
        if (c.speed)
            unit->SetAuraShield(c.speed);
        world.tick = 100 * 64 + 1;
        for (int i = 0; i < c.ticks; ++i)
            unit->Tick(0);
        EXPECT_EQ(unit->GetShieldPoints(), c.points) << "speed " << c.speed << " ticks " << c.ticks;
        EXPECT_EQ(unit->GetShieldCountdown(), c.countdown) << "speed " << c.speed << " ticks " << c.ticks;
        unit->Release();
    }
}

TEST_F(ActiveObjectTest, LongRechargeDelaysStillRecharge)
{
    Probe* unit = Make();
    // A delay of 200 does not fit a signed byte, so the countdown must still start above zero.
    unit->SetShieldState(true, 10, 20, 200);
    unit->HitNoSource({}, -1, 0, 5, 0); // starts the countdown from the delay
    EXPECT_GT(unit->GetShieldCountdown(), 0);
    world.tick = 100 * 64 + 1;
    for (int i = 0; i < 127; ++i)
        unit->Tick(0);
    // The hit took the shield from 10 to 5. One point is back after 127 ticks, so the countdown
    // started at 127 or less instead of the full 200.
    EXPECT_EQ(unit->GetShieldPoints(), 6);
    unit->Release();
}

TEST_F(ActiveObjectTest, HitsWithASourceReportAndRememberTheAttacker)
{
    Probe* unit = Make();
    unit->SetOwner(red.AsOwner());
    Probe* enemy = Make();
    enemy->SetOwner(blue.AsOwner());
    Probe* friendly = Make();
    friendly->SetOwner(green.AsOwner());
    auto* projectile = new FakeMount;
    auto* otherProjectile = new FakeMount;
    // The hit names the projectile as its source, and the unit finds the attacker through this
    // map.
    active.shooters[projectile] = enemy;
    active.shooters[otherProjectile] = friendly;
    SMapPosition impact;
    impact.x = 700;
    world.tick = 4242;

    // Starts at a value that Hit does not produce here, so the 0 below proves that it was written.
    int shieldHit = 7;
    EXPECT_EQ(unit->Hit(otherProjectile, impact, -1, 10, 0, 0, &shieldHit, 1), 0);
    EXPECT_EQ(shieldHit, 0);
    EXPECT_EQ(unit->GetLastAttacker(), nullptr); // allied shooters are not attackers
    EXPECT_EQ(unit->GetLastHitTick(), 4242u);
    // Even an allied hit is reported to the owner and stamped with the tick, though it leaves the
    // attacker unset.
    EXPECT_EQ(active.log, (std::vector<std::string>{"voice 5 at 700", "attack notice"}));

    world.tick = 5000;
    unit->Hit(projectile, impact, -1, 10, 0, 0, &shieldHit, 1);
    EXPECT_EQ(unit->GetLastAttacker(), enemy);
    // Still 1 after two hits: the allied one did not call OnAttacked.
    EXPECT_EQ(unit->attacked, 1);
    EXPECT_EQ(unit->GetLastHitTick(), 5000u);
    // Two hits of 10 from 100, so friendly fire counts in full.
    EXPECT_EQ(unit->GetHitPoints(), 80);

    // Without the report flag nothing is told or stamped.
    active.log.clear();
    world.tick = 6000;
    unit->Hit(projectile, impact, -1, 0, 0, 0, &shieldHit, 0);
    EXPECT_TRUE(active.log.empty());
    EXPECT_EQ(unit->GetLastHitTick(), 5000u);

    // Buildings hear of it as a talk event; a source without shooter reports only for kinds 9 and 10.
    Probe* building = Make(ClassId::Building);
    building->SetOwner(red.AsOwner());
    // A null shield result is accepted.
    building->Hit(projectile, impact, -1, 0, 0, 0, nullptr, 1);
    EXPECT_TRUE(active.Logged("event 0 p1 at 700"));
    active.log.clear();
    // The building itself is the source and has no entry in the shooter map, so no shooter is
    // found and nothing is logged.
    building->Hit(building, impact, -1, 0, 0, 0, nullptr, 1);
    EXPECT_TRUE(active.log.empty());

    unit->ClearLastAttacker();
    for (CGameObject* object : {static_cast<CGameObject*>(unit), static_cast<CGameObject*>(enemy),
                                static_cast<CGameObject*>(friendly), static_cast<CGameObject*>(building),
                                static_cast<CGameObject*>(projectile), static_cast<CGameObject*>(otherProjectile)})
        object->Release();
}

TEST_F(ActiveObjectTest, ShieldTakesElectricDamageFirst)
{
    // The shield absorbs what it can and the rest goes to the disable counter: 30 against 20
    // leaves shield 0 and counter 10. The shield counts as hit only if it took everything, so 20
    // against 20 gives 1, but 30 against 20 gives 0.
    struct Case {
        int shield;
        int electric;
        int shieldLeft;
        int counter;
        int shieldHit;
    } cases[] = {{20, 30, 0, 10, 0}, {20, 20, 0, 0, 1}, {20, 5, 15, 0, 1}, {0, 5, 0, 5, 0}};
    for (const Case& c : cases) {
        Probe* unit = Make();
        unit->SetShieldState(c.shield > 0, uint16_t(c.shield), 20, 4);
        int shieldHit = -1;
        unit->Hit(nullptr, {}, -1, 0, c.electric, 0, &shieldHit, 1);
        EXPECT_EQ(unit->GetShieldPoints(), c.shieldLeft);
        EXPECT_EQ(unit->GetDisableCounter(), c.counter);
        EXPECT_EQ(shieldHit, c.shieldHit);
        unit->Release();
    }
}

// A projectile's offer goes to the mounts in slot order until one engages it (bit 2).
TEST_F(ActiveObjectTest, IncomingProjectilesAreOfferedToTheMounts)
{
    Probe* unit = Make();
    EXPECT_EQ(unit->OfferIncoming(nullptr, 1), 0) << "nothing mounted";
    auto* first = new FakeMount;
    auto* second = new FakeMount;
    // Slot -1 lets the unit choose, which puts these two in slots 1 and 2 in that order.
    ASSERT_EQ(unit->MountObject(first, -1, 0), 1);
    ASSERT_EQ(unit->MountObject(second, -1, 0), 1);
    // Answers are combined with OR, and a value containing 4 ends the round. 2 then 4 gives 6 with
    // both asked, while 4 then 2 gives 4 and the second is never asked.
    const struct {
        int first, second, answer, secondAsked;
    } cases[] = {{0, 0, 0, 1}, {2, 0, 2, 1}, {2, 4, 6, 1}, {4, 2, 4, 0}, {6, 2, 6, 0}};
    for (const auto& c : cases) {
        first->offerAnswer = c.first;
        second->offerAnswer = c.second;
        second->offers = 0;
        EXPECT_EQ(unit->OfferIncoming(nullptr, 3), c.answer) << c.first << "," << c.second;
        EXPECT_EQ(second->offers, c.secondAsked) << c.first << "," << c.second;
    }
    // An active object enters at its own position and has no exit point of its own.
    SMapPosition out{1, 2, 3};
    // Both values are filled in beforehand, because GetExitPoint has to leave them untouched.
    int heading = 7;
    unit->GetExitPoint(&out, &heading);
    EXPECT_EQ(out.x, 1);
    EXPECT_EQ(heading, 7);
    EXPECT_EQ(unit->DockStep(nullptr, 0, 0), -1);
    unit->Release();
    for (FakeMount* mount : {first, second})
        mount->Release();
}

// A slot holds a bottom mount and one stacked on it. The test follows choice of slot, refusals,
// stacking, removal and the reference counts that go with them.
TEST_F(ActiveObjectTest, MountingSlotsAndStacking)
{
    Probe* unit = Make();
    auto* a = new FakeMount;
    auto* b = new FakeMount;
    auto* c = new FakeMount;
    auto* gun = new FakeMount;
    gun->classId = ClassId::Weapon;

    EXPECT_EQ(unit->MountObject(a, -1, 0), 1); // slot 0 has no mount point: slot 1
    EXPECT_EQ(unit->GetMountedObject(1, 0), a);
    EXPECT_EQ(a->GetCarrier(), unit);
    EXPECT_EQ(unit->MountObject(b, -1, 0), 1);
    EXPECT_EQ(unit->GetMountedObject(2, 0), b);
    EXPECT_EQ(unit->MountObject(c, -1, 0), 0); // no slot left with a mount point
    EXPECT_EQ(unit->MountObject(c, 4, 0), 0);
    EXPECT_EQ(unit->MountObject(c, 1, 0), 0); // occupied
    EXPECT_EQ(unit->MountObject(c, 0, 1), 0); // nothing to stack on
    EXPECT_EQ(unit->GetMountFlags(), 0u);
    // Adding the weapon turns the mount flags from 0 to 1, while the equipment mounts before it
    // left them at 0.
    EXPECT_EQ(unit->MountObject(gun, 1, 1), 1); // stacked on a
    EXPECT_EQ(unit->GetMountFlags(), 1u);
    EXPECT_EQ(unit->GetMountedObject(1, 0), a);

    // Two places per slot: slot 2, bottom place, is 2 * 2 + 0 = 4.
    EXPECT_EQ(unit->FindMountIndex(b), 4);
    EXPECT_EQ(unit->FindMountIndex(c), -1);
    EXPECT_EQ(unit->UnmountObject(b, 1), 0); // not in that slot
    // With -1 the unit searches its slots for the object. With a slot given, as above, a mismatch
    // is refused.
    EXPECT_EQ(unit->UnmountObject(b, -1), 1);
    EXPECT_EQ(b->GetCarrier(), nullptr);
    EXPECT_EQ(unit->GetMountedObject(2, 0), nullptr);
    EXPECT_EQ(unit->UnmountObject(b, -1), 0);
    // Back to the test's own reference, so the unit gave up the one it took when mounting.
    EXPECT_EQ(b->GetRefCount(), 1);

    // Sub-objects never stack; their mount points follow the mounts' on the mesh.
    EXPECT_EQ(unit->MountSubObject(c, 1), 1);
    EXPECT_EQ(unit->MountSubObject(b, 1), 0);
    SMapOffset point;
    unit->GetMountPoint(c, &point);
    EXPECT_EQ(point.x, 1);
    unit->GetMountPoint(a, &point);
    EXPECT_EQ(point.y, 20);
    // Starting values that differ from the expected defaults of centre 0 and width 128.
    int8_t centre = 5;
    uint8_t width = 5;
    unit->GetMountPointAngles(c, &centre, &width);
    EXPECT_EQ(centre, 0);
    EXPECT_EQ(width, 128);

    // The lights are passed on to what is mounted.
    unit->SetLights(0);
    EXPECT_EQ(a->GetLights(), 0);
    EXPECT_EQ(unit->UnmountIndex(-1, 0), 1);
    EXPECT_EQ(a->GetRefCount(), 1);
    unit->Release();
    EXPECT_EQ(c->GetRefCount(), 1); // released with the unit
    EXPECT_EQ(c->GetCarrier(), nullptr);
    for (FakeMount* mount : {a, b, c, gun})
        mount->Release();
}

TEST_F(ActiveObjectTest, HeadingsMuzzlesAndForwarding)
{
    Probe* unit = Make();
    SMapPosition at;
    at.x = 1000;
    at.z = 2048;
    unit->SetPosition(at, {64, 0, 0}, 0);
    const struct {
        // Entry headings go to a multiple of 32, and 15 past one already goes up: 14 gives 0, 15
        // gives 32. 250 wraps past 255 to 0.
        int in;
        int out;
    } headings[] = {{0, 0}, {14, 0}, {15, 32}, {47, 64}, {250, 0}, {96, 96}};
    for (const auto& h : headings) {
        int heading = h.in;
        SMapPosition out;
        unit->GetEntryPoint(&out, &heading);
        EXPECT_EQ(heading, h.out) << h.in;
        EXPECT_EQ(out.x, 1000);
    }
    // Mesh point 0 of the tank plus the height of the first mount's mesh.
    services.meshes["part"]->height = 7;
    // Much larger than the gun's 7, so using the carrier's height by mistake would show in the
    // muzzle height.
    services.meshes["tank"]->height = 100;
    services.AddRecord(0x00020000, "Gun", "part").numbers[4] = 33;
    auto* gun = new FakeMount;
    EXPECT_EQ(gun->InitFromTemplate(0x00020000), 1);
    // The slot is given outright, since an automatic choice would skip slot 0.
    unit->MountObject(gun, 0, 0);
    SMapPosition muzzle;
    int heading = -1;
    unit->GetMuzzlePosition(&muzzle, &heading);
    // The point's offset of 10 is added to x as it stands, without being turned by the heading of
    // 64.
    EXPECT_EQ(muzzle.x, 1010);
    EXPECT_EQ(muzzle.z, 2048 + 5 + 7);
    EXPECT_EQ(heading, 64);
    EXPECT_EQ(unit->GetMuzzleHeight(), 2048 + 12);

    // Index 0 is the gun, 1 is the empty place stacked on it, and -1 and 9 are outside the mounts.
    // The single log line shows that the other three calls are ignored.
    unit->ForwardToMountIndex(0, nullptr, nullptr);
    unit->ForwardToMountIndex(1, nullptr, nullptr); // the mount holds nothing
    unit->ForwardToMountIndex(-1, nullptr, nullptr);
    unit->ForwardToMountIndex(9, nullptr, nullptr);
    EXPECT_EQ(active.log, (std::vector<std::string>{"pair to 33"}));
    unit->Release();
    gun->Release();
}

TEST_F(ActiveObjectTest, ChangeOwnerMovesPresenceAndKeepsOrdersOfAllies)
{
    Probe* unit = Make();
    unit->SetOwner(red.AsOwner());
    SMapPosition at;
    at.x = 1000;
    unit->SetPosition(at, {}, 1); // entering counts the owner's presence in cell 0
    // Presence is kept by cell and player number, so {0, 1} is red in cell 0.
    EXPECT_EQ((world.presence[{0, 1}]), 1);
    // Design number and colour belong to the old owner and have to fall back to -1 and 255 when
    // the owner changes.
    unit->SetDesignNumber(12);
    unit->SetColour(3);
    unit->SetHighFlag(1, 1);
    EXPECT_TRUE(active.Logged("voice 0"));
    CCommand* record = new CCommand(CommandNumber::BeginRecord);
    CCommand* move = new CCommand(7);
    // Recording has to begin first, so that the next command goes into the queue.
    unit->ReceiveCommand(record);
    unit->ReceiveCommand(move);
    ASSERT_EQ(unit->GetQueue().GetCount(), 1);

    unit->ChangeOwner(green.AsOwner()); // allied with red: the orders stay
    EXPECT_EQ(unit->GetOwner(), green.AsOwner());
    EXPECT_EQ(unit->GetQueue().GetCount(), 1);
    EXPECT_EQ((world.presence[{0, 1}]), 0);
    EXPECT_EQ((world.presence[{0, 3}]), 1);
    EXPECT_EQ(unit->GetDesignNumber(), -1);
    EXPECT_EQ(unit->GetColour(), 255);
    EXPECT_TRUE(active.Logged("selected owner changed"));

    unit->ChangeOwner(blue.AsOwner()); // green does not share blue's sight
    // Orders survive only if the old owner's sight mask includes the new one. Green's mask is 0,
    // so the queue and its mode are cleared.
    EXPECT_EQ(unit->GetQueue().GetCount(), 0);
    EXPECT_EQ(unit->GetQueueMode(), 0u);
    EXPECT_EQ((world.presence[{0, 3}]), 0);
    EXPECT_EQ((world.presence[{0, 2}]), 1);
    // The new owner sees the unit at once.
    EXPECT_EQ(unit->GetVisibility() & blue.Bit(), blue.Bit());
    record->Release();
    move->Release();
    unit->Release();
}

TEST_F(ActiveObjectTest, RemovedWorldTakesItsTargetsOutOfTheQueue)
{
    FakePlayer far;
    far.number = 5;
    Probe* unit = Make();
    Probe* nearTarget = Make();
    Probe* farTarget = Make();
    farTarget->SetOwner(far.AsOwner());
    // The address of the player doubles as its world, which is what GetPlayerWorld below returns.
    // It is compared and never used as a real world.
    auto* farWorld = reinterpret_cast<CWorld*>(&far);
    struct PlayerWorlds : FakeWorld {
        CWorld* Of(CWorldPlayer* p) { return reinterpret_cast<CWorld*>(p); }
        CWorld* GetPlayerWorld(CWorldPlayer* p) override { return Of(p); }
    };
    {
        PlayerWorlds worlds; // each fake player lives in a world of its own
        Send(unit, CommandNumber::BeginRecord);
        for (Probe* target : {nearTarget, farTarget, nearTarget, farTarget}) {
            CCommand* command = new CCommand(7);
            command->SetTarget(target);
            unit->ReceiveCommand(command);
            command->Release();
        }
        // A borrowed pointer, valid because the queue keeps its reference. It later proves that
        // the same entry survived.
        CCommand* third = unit->GetQueue()[2];
        Send(unit, CommandNumber::ExecuteRecord);
        // Run up to the third entry.
        for (int i = 0; i < 2; ++i) {
            // Each step runs the current entry and then reports it as done, which takes the
            // position from 0 to 2.
            CCommand* current = unit->GetQueue()[unit->GetQueuePosition()];
            unit->RunCurrentCommand();
            unit->NextQueuedCommand(current, 1);
        }
        ASSERT_EQ(unit->GetQueuePosition(), 2);
        // Entries 1 and 3 aim at the far world and are removed. The current entry moves from index
        // 2 to 1, and the position has to follow it, or the unit would skip an order.
        unit->OnWorldRemoved(farWorld);
        ASSERT_EQ(unit->GetQueue().GetCount(), 2);
        EXPECT_EQ(unit->GetQueuePosition(), 1);
        EXPECT_EQ(unit->GetQueue()[1], third);
        unit->ReleaseLinks(0);
        EXPECT_EQ(unit->GetQueue().GetCount(), 0);
        EXPECT_EQ(unit->GetCurrentCommand(), nullptr);
    }
    for (Probe* object : {unit, nearTarget, farTarget})
        object->Release();
}

TEST_F(ActiveObjectTest, PlatoonRunsTheQueueOfItsMembers)
{
    struct Platoon : CActive {
        int handed = 0;
        // Returns its own count, so the answer of 1 below can be traced to the platoon.
        int NextQueuedCommand(CCommand*, int) override { return ++handed; }
    };
    auto* platoon = new Platoon;
    Probe* unit = Make();
    EXPECT_EQ(unit->SetPlatoon(platoon, 1), 1);
    CCommand* command = new CCommand(7);
    // A unit in a platoon passes the request on and returns the platoon's answer.
    EXPECT_EQ(unit->NextQueuedCommand(command, 0), 1);
    EXPECT_EQ(platoon->handed, 1);
    // Voices reach only an owner with an interface.
    unit->PlayAcknowledge(UnitTalk::Move);
    EXPECT_TRUE(active.log.empty());
    unit->SetOwner(red.AsOwner());
    // Half of the 100 hit points is low enough for the hurt voice.
    unit->SetHitPoints(50);
    unit->PlayAcknowledge(UnitTalk::Move);
    // A kind of -1 plays nothing, so the log still holds one line.
    unit->PlayAcknowledge(-1);
    EXPECT_EQ(active.log, (std::vector<std::string>{"voice 1 hurt"}));
    // A platoon of one does not report its member's loss.
    unit->SetOwner(red.AsOwner());
    unit->OnRemoved(1);
    EXPECT_FALSE(active.Logged("event 8 p1 at 0"));
    // Takes the unit out of its platoon, after which the same removal is reported as a loss.
    unit->OnStage(0);
    EXPECT_EQ(unit->GetPlatoon(), nullptr);
    unit->OnRemoved(1);
    EXPECT_TRUE(active.Logged("event 8 p1 at 0"));
    command->Release();
    unit->Release();
    platoon->Release();
}

// The unit carries a mount, a partly used shield, damage and a queue, so that each of these parts
// has to survive saving.
TEST_F(ActiveObjectTest, SavedFormRoundTrip)
{
    SStreamBlock buffer;
    CActive* unit = MakeSaveable(2);
    unit->SetShieldState(true, 7, 9, 3);
    unit->SetExperienceLevel(0);
    unit->SetColour(4);
    unit->SetStatusByte(17);
    unit->SetGroupByte(3);
    unit->SetMarkTick(99);
    unit->SetAuraExperience(2);
    // The shield's 7 points absorb part of the 30 electric damage and 23 reach the counter, which
    // is above 10 and disables the unit. The 5 points of plain damage leave 95 hit points.
    unit->HitNoSource({}, -1, 5, 30, 0);
    Send(unit, CommandNumber::BeginQuickRecord);
    // Command 7 becomes current at position 0 and 8 waits behind it.
    for (uint16_t number : {7, 8}) {
        CCommand* command = new CCommand(number);
        unit->ReceiveCommand(command);
        command->Release();
    }
    SaveTo(unit, &buffer);
    int32_t error = -1;
    auto* copy = dynamic_cast<CActive*>(LoadFrom(&buffer, &error));
    EXPECT_EQ(error, kStreamGood);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetHitPoints(), 95);
    EXPECT_EQ(copy->GetShieldPoints(), 0);
    EXPECT_EQ(copy->GetDisableCounter(), 23);
    EXPECT_TRUE(copy->HasFlags(ObjectFlag::Disabled));
    EXPECT_EQ(copy->GetColour(), 4);
    EXPECT_EQ(copy->GetStatusByte(), 17);
    EXPECT_EQ(copy->GetGroupByte(), 3);
    EXPECT_EQ(copy->GetMarkTick(), 99u);
    EXPECT_EQ(copy->GetAuraValues(), unit->GetAuraValues());
    EXPECT_EQ(copy->GetQueueMode(), unit->GetQueueMode());
    EXPECT_EQ(copy->GetQueuePosition(), 0);
    ASSERT_EQ(copy->GetQueue().GetCount(), 2);
    EXPECT_EQ(copy->GetQueue()[1]->GetNumber(), 8);
    // The same pointer, not an equal command: loading must restore the sharing between the queue
    // and the current command.
    EXPECT_EQ(copy->GetCurrentCommand(), copy->GetQueue()[0]);
    ASSERT_NE(copy->GetMountedObject(2, 0), nullptr);
    EXPECT_EQ(copy->GetMountedObject(2, 0)->GetClassId(), ClassId::MapObject);
    copy->Release();
    unit->Release();
    // Any reference leaked by saving, loading or releasing would leave a command alive in the
    // pool.
    EXPECT_EQ(CCommand::GetPool().GetLiveCount(), 0);
}

TEST_F(ActiveObjectTest, DamagedQueuesAreRefused)
{
    SStreamBlock buffer;
    CActive* unit = MakeSaveable(-1);
    Send(unit, CommandNumber::BeginRecord); // queue mode 1 marks the place
    // A recognisable last byte, so the tail can be checked before it is changed.
    unit->SetGroupByte(0x5A);
    SaveTo(unit, &buffer);
    unit->Release();
    // The queue: count (0) and grow step (0) after the queue mode, then position -1 and the spare byte.
    auto* bytes = static_cast<uint8_t*>(buffer.data);
    // Four 32-bit values, low byte first, and one byte: mode 1, count 0, grow step 0, position -1,
    // then 0x5A.
    const uint8_t tail[] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x5A};
    ASSERT_GE(buffer.length, int(sizeof tail));
    uint8_t* queue = bytes + buffer.length - sizeof tail;
    // If the saved layout ever changes, the test stops here instead of patching the wrong bytes.
    ASSERT_EQ(std::memcmp(queue, tail, sizeof tail), 0);
    // Offset 4 is the count: first a huge one, then 3 entries with too few bytes behind it. Offset
    // 8 is the grow step, made negative.
    struct Patch {
        int offset;
        uint32_t value;
    } patches[] = {{4, 0x7FFFFFFF}, {4, 3}, {8, 0xFFFFFF00}};
    for (const Patch& patch : patches) {
        // Restores the good bytes, so each pass tests a single damaged value.
        std::memcpy(queue, tail, sizeof tail);
        std::memcpy(queue + patch.offset, &patch.value, 4);
        int32_t error = kStreamGood;
        EXPECT_EQ(LoadFrom(&buffer, &error), nullptr);
        EXPECT_NE(error, kStreamGood);
    }
    // A saved queue position past the queue loads as none.
    std::memcpy(queue, tail, sizeof tail);
    // The queue is empty, so 5 points past its end. Unlike the damage above, this is corrected to
    // -1 and the load succeeds.
    const int32_t position = 5;
    std::memcpy(queue + 12, &position, 4);
    int32_t error = -1;
    CRefPersistent* loaded = LoadFrom(&buffer, &error);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(static_cast<CActive*>(loaded)->GetQueuePosition(), -1);
    loaded->Release();
}

TEST_F(ActiveObjectTest, ObjectsThatHoldThemselvesAreRefused)
{
    SStreamBlock buffer;
    CActive* unit = MakeSaveable(3);
    SaveTo(unit, &buffer);
    unit->Release();
    // No owner, no platoon, mounts 0-2 empty, then mount 3 written in place: id 2, class id 1.
    uint8_t pattern[28] = {};
    // Five empty 32-bit references fill the first 20 bytes, so the mount's id starts at 20 and its
    // class id at 24, low byte first.
    pattern[20] = 2;
    pattern[24] = 1;
    auto* bytes = static_cast<uint8_t*>(buffer.data);
    uint8_t* at = std::search(bytes, bytes + buffer.length, pattern, pattern + sizeof pattern);
    ASSERT_NE(at, bytes + buffer.length);
    // The unit was written first and has id 1, so the reference now leads back to the object still
    // being loaded.
    at[20] = 1; // mount 3 is now the unit itself
    int32_t error = kStreamGood;
    EXPECT_EQ(LoadFrom(&buffer, &error), nullptr);
    // The refusal must carry this particular state, not just any stream error.
    EXPECT_EQ(error, kStreamRefused);
}
