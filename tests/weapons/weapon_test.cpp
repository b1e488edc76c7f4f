/*
 * Takes a real weapon on a faked carrier through its whole working life: set-up from a record,
 * ammunition, aiming, the fire cycle, the search for enemies and saving. The fixture keeps the
 * records, players and land that all tests share; a test adjusts the gun record and the player's
 * best ammunition, mounts a weapon, gives it an order and ticks it by hand. Results are read from
 * the weapon's getters and from the list of notices the carrier collects. Most record values and
 * the best ammunition have to be set before mounting, since the weapon takes them over then.
 */
#include "weapons/weapon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "objects/active/active.h"
#include "support/fuzz.h"
#include "tests/objects/active/active_fakes.h"
#include "tests/objects/object_fakes.h"
#include "tests/objects/object_round_trip.h"
#include "weapons/weapon_carrier.h"
#include "weapons/weapon_services.h"
#include "tests/world/world_fixture.h"
#include "world/world.h"
#include "world/world_list.h"

using namespace objtest;

namespace weapon_test {
namespace {

// The upper 16 bits of a reference pick the table: kShell >> 16 is 3, the index under which a
// player's best shell is kept. The other two projectiles share it.
constexpr int32_t kGun = 0x20000;
constexpr int32_t kShell = 0x30000;
constexpr int32_t kBetterShell = 0x30001;
constexpr int32_t kRocket = 0x30002; // shows its rounds
constexpr int32_t kRound = 0x50000;
constexpr int32_t kHull = 0x10000;

// A carrier that logs the notices its weapons send and offers one enemy to the search.
class Carrier : public CActive, public IWeaponCarrier {
public:
    // Can be changed because the save tests store the carrier as a plain active object.
    CTypeMask classId = ClassId::Unit;
    CWorldPlayer* owner = nullptr;
    // Set by the test and not held by a reference here; the object must live as long as the
    // carrier may be asked.
    CGameObject* nearest = nullptr;
    std::vector<std::string> notices;
    // Handed back from OnCandidateFound; a value other than 0 makes the weapon refuse the
    // candidate.
    int veto = 0;

    uint32_t GetClassId() const override { return classId; }
    CWorldPlayer* GetOwner() override { return owner; }
    void GetMountPoint(CGameObject*, SMapOffset* out) override { *out = {0, 0, 100}; }
    // 128 steps to either side cover the whole circle of 256, so this mount puts no limit on
    // turning.
    void GetMountPointAngles(CGameObject*, int8_t* c, uint8_t* w) override
    {
        *c = 0;
        *w = 128;
    }
    // Like the real search, hands over a reference of its own.
    CGameObject* FindNearestEnemy(uint32_t, int) override
    {
        if (nearest != nullptr)
            nearest->AddRef();
        return nearest;
    }

    void OnHalfEmpty(CGameObject*) override { notices.push_back("half empty"); }
    void OnOutOfAmmunition(CGameObject*) override { notices.push_back("out of ammunition"); }
    int OnCandidateFound(CGameObject*, CGameObject*) override
    {
        notices.push_back("candidate");
        return veto;
    }
    // The reason becomes part of the text, so a test that compares notices checks it as well.
    void OnEngagementEnded(CGameObject*, int reason) override { notices.push_back("ended " + std::to_string(reason)); }
    void RequestResupply(CGameObject*) override { notices.push_back("resupply"); }
    void OnWeaponsIdle() override { notices.push_back("idle"); }
    void OnWeaponsEngaged() override { notices.push_back("engaged"); }
};

// A target standing on the map.
class Target : public CActive {
public:
    CWorldPlayer* owner = nullptr;
    CWorldPlayer* GetOwner() override { return owner; }
};

// A world that makes plain game objects for the shown rounds.
class RoundWorld : public FakeWorld {
public:
    CGameObject* CreateObjectFromTemplate(int32_t ref, CWorldPlayer*, int) override
    {
        calls.push_back("create " + std::to_string(ref));
        // Any other reference is logged and gives no object, so a weapon that shows the wrong type
        // ends up with empty slots.
        if (ref != kRound)
            return nullptr;
        auto* round = new CGameObject;
        round->InitFromTemplate(ref);
        return round;
    }
};

// The third coordinate holds the layer from bit 13 up and the height in the 13 bits below it, so
// the height must stay under 8192. Layer 1 at height 2600 is 8192 + 2600 = 10792.
SMapPosition At(int x, int y, int height = 2048, int layer = 0)
{
    return {uint16_t(x), uint16_t(y), uint16_t(layer << 13 | height)};
}

class WeaponTest : public worldtest::WorldTest {
protected:
    FakeServices services;
    RoundWorld world;
    FakeActiveWorld activePlayers;
    FakePlayer red;
    FakePlayer blue;
    // Carriers and targets of the test, one reference each, given back in TearDown. Weapons are
    // not listed, because their carrier keeps them.
    std::vector<CGameObject*> owned;
    CWorld* land = nullptr;

    void SetUp() override
    {
        WorldTest::SetUp();
        // A flat 64 x 64-tile land (ground at 2048) for the line-of-fire marches.
        land = new CWorld();
        ASSERT_EQ(land->NewLand(64, 64, 0, 0), 1);
        SetWorldSlot(0, land);
        SetCurrentWorld(land);
        // The number is set before the bits are asked for, so that each player's enemy mask names
        // the other.
        blue.number = 1;
        red.enemies = blue.Bit();
        blue.enemies = red.Bit();
        FakeMesh& gunMesh = services.AddMesh("gun");
        gunMesh.slots[0] = {0, -100, 40};
        services.AddMesh("hull").height = 200;
        services.AddRecord(kHull, "Hull", "hull", ClassId::Unit);
        services.AddRecord(kRound, "Round", "", ClassId::Passive);
        FakeRecord& gun = services.AddRecord(kGun, "Gun", "gun", ClassId::Weapon);
        gun.numbers[WeaponValue::ScanRange] = 8;
        gun.numbers[EquipmentValue::TurnSpeed] = 8;
        gun.numbers[EquipmentValue::PitchSpeed] = 4;
        gun.numbers[WeaponValue::TraverseTolerance] = 4;
        gun.numbers[WeaponValue::ElevationTolerance] = 12;
        gun.numbers[WeaponValue::BarrelCount] = 1;
        gun.numbers[WeaponValue::DefaultAmmo] = kShell;
        gun.numbers[WeaponValue::Kind] = 1;
        gun.numbers[WeaponValue::TargetClasses] = 1;
        // The shell's Fire value of 4 is added to this, which gives ten tiles, or 2560 units.
        gun.numbers[WeaponValue::Range] = 6;
        // A salvo takes this reload plus the shell's Duration of 20, so the cycle behind the
        // damage figure is 40 ticks.
        gun.numbers[WeaponValue::ReloadTime] = 20;
        gun.numbers[WeaponValue::RegenInterval] = 30;
        gun.numbers[WeaponValue::MagazineSize] = 10;
        gun.numbers[WeaponValue::FireEffect] = -1;
        gun.numbers[WeaponValue::PitchLimit] = 40;
        for (int32_t ref : {kShell, kBetterShell, kRocket}) {
            FakeRecord& shell = services.AddRecord(ref,
                                                   ref == kShell    ? "Shell"
                                                   : ref == kRocket ? "Rocket"
                                                                    : "Shell2",
                                                   "", ClassId::Projectile);
            // The rocket alone names a round type; for the shells, -1 means that nothing is shown
            // on the weapon.
            shell.numbers[AmmoValue::RoundType] = ref == kRocket ? kRound : -1;
            shell.numbers[AmmoValue::Duration] = 20;
            shell.numbers[AmmoValue::Fire] = 4;
            shell.numbers[AmmoValue::HPHit] = ref == kBetterShell ? 90 : 60;
        }
    }
    void TearDown() override
    {
        // Carriers, weapons and targets refer to each other, so the links are cut before the
        // reference is given up. All this happens while the land still exists; the land is taken
        // out of the current world and its slot before it is deleted.
        for (CGameObject* object : owned) {
            object->ReleaseLinks(0);
            object->Release();
        }
        SetCurrentWorld(nullptr);
        SetWorldSlot(0, nullptr);
        delete land;
        WorldTest::TearDown();
    }

    // A reference to the shared record itself. Changes reach weapons mounted later, and some
    // values, such as the tolerances, are also seen by weapons that are already mounted.
    FakeRecord& Gun() { return services.records[kGun]; }

    // The default place, 0x2080, is the middle of tile 32 on both axes, and the carrier faces
    // heading 0. The pointer is borrowed: the fixture gives up the reference.
    Carrier* NewCarrier(FakePlayer& player, SMapPosition at = At(0x2080, 0x2080))
    {
        auto* carrier = new Carrier;
        carrier->InitFromTemplate(kHull);
        carrier->owner = player.AsOwner();
        carrier->SetPosition(at, {}, 0);
        carrier->SetFlagBits(ObjectFlag::Alive | ObjectFlag::Placed);
        owned.push_back(carrier);
        return carrier;
    }
    Target* NewTarget(SMapPosition at, FakePlayer& player)
    {
        auto* target = new Target;
        target->InitFromTemplate(kHull);
        target->owner = player.AsOwner();
        target->SetPosition(at, {}, 0);
        target->SetFlagBits(ObjectFlag::Alive | ObjectFlag::Placed);
        owned.push_back(target);
        return target;
    }
    // A weapon of the gun record mounted in slot 0 of the carrier.
    CWeapon* Mount(Carrier* carrier)
    {
        // AfterCreate comes after the mount because the choice of ammunition depends on the
        // carrier's owner. The carrier then keeps the weapon, so the local reference is released
        // and the pointer is good as long as the weapon stays mounted.
        auto* weapon = new CWeapon;
        EXPECT_EQ(weapon->InitFromTemplate(kGun), 1);
        EXPECT_EQ(carrier->MountObject(weapon, 0, 0), 1);
        weapon->AfterCreate(-1);
        weapon->Release();
        return weapon;
    }
    // Ticks the weapon alone; the carrier is not ticked, so it neither moves nor turns.
    void Run(CWeapon* weapon, int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            weapon->Tick(0);
    }
};

// --- set-up, ammunition and figures ------------------------------------------------------------------------

TEST_F(WeaponTest, SetUpDerivesSalvoSizeAndFlagsFromTheRecord)
{
    struct Case {
        int kind, launcher, salvoMode, barrels, classes;
        int roundsPerSalvo;
        uint16_t flags;
    };
    // Salvo mode 1 fires all barrels, mode 2 half of them rounded down and mode 0 one: 4 barrels
    // give 4 or 2, and 3 barrels in mode 2 give 1. The last input is a mask, bit 0 for ground
    // targets and bit 1 for air targets.
    const Case cases[] = {
        {1, 0, 1, 4, 1, 4, WeaponFlag::Traverses | WeaponFlag::Elevates | WeaponFlag::GroundTargets},
        {3, 2, 2, 3, 3, 1, WeaponFlag::Traverses | WeaponFlag::GroundTargets | WeaponFlag::AirTargets},
        {2, 1, 2, 4, 2, 2, WeaponFlag::AnimatedLauncher | WeaponFlag::Traverses | WeaponFlag::AirTargets},
        {5, 0, 0, 2, 0, 1, WeaponFlag::Kind5},
        {6, 0, 0, 2, 0, 1, WeaponFlag::Kind6},
        {8, 0, 0, 2, 1, 1, WeaponFlag::GroundTargets},
    };
    for (const Case& c : cases) {
        Gun().numbers[WeaponValue::Kind] = c.kind;
        Gun().numbers[WeaponValue::LauncherMode] = c.launcher;
        Gun().numbers[WeaponValue::SalvoMode] = c.salvoMode;
        Gun().numbers[WeaponValue::BarrelCount] = c.barrels;
        Gun().numbers[WeaponValue::TargetClasses] = c.classes;
        CWeapon weapon;
        ASSERT_EQ(weapon.InitFromTemplate(kGun), 1);
        EXPECT_EQ(weapon.GetRoundsPerSalvo(), c.roundsPerSalvo) << "kind " << c.kind;
        // The default shell does damage, no electric damage.
        EXPECT_EQ(weapon.GetFlagWord(), c.flags | WeaponFlag::HasDamage) << "kind " << c.kind;
    }
}

TEST_F(WeaponTest, MountingTakesTheBestAmmunitionOrWaitsForSome)
{
    Carrier* carrier = NewCarrier(red);
    // The player has no best ammunition yet, so the weapon knows its default type but gets no
    // rounds and has to wait.
    CWeapon* waiting = Mount(carrier);
    EXPECT_EQ(waiting->GetAmmoType(), kShell);
    EXPECT_EQ(waiting->GetRoundCount(), 0);
    EXPECT_EQ(waiting->GetFireState(), FireState::WaitingForAmmo);
    EXPECT_EQ(waiting->GetMountIndex(), 0);
    EXPECT_EQ(waiting->GetPitch(), 0);
    EXPECT_EQ(waiting->GetHighestPitch(), 40);
    EXPECT_EQ(waiting->GetLowestPitch(), 0);

    // The entry is looked up by the table number, 3, and replaces the default shell when the next
    // weapon is mounted.
    red.best[kShell >> 16] = kBetterShell;
    Carrier* other = NewCarrier(red);
    CWeapon* armed = Mount(other);
    EXPECT_EQ(armed->GetAmmoType(), kBetterShell);
    EXPECT_EQ(armed->GetRoundCount(), 10);
    EXPECT_EQ(armed->GetFireState(), FireState::Idle);
    EXPECT_EQ(armed->GetReloadCountdown(), 20);

    // Flag bit 0 turns the pitch limit downward.
    Gun().numbers[WeaponValue::Flags] = 1;
    // The range of 0 to 40 becomes -40 to 0; the weapons mounted earlier are not looked at again.
    CWeapon* lowered = Mount(NewCarrier(red));
    EXPECT_EQ(lowered->GetHighestPitch(), 0);
    EXPECT_EQ(lowered->GetLowestPitch(), -40);
}

TEST_F(WeaponTest, ShownRoundsAreCappedAtFourWhileRegenerationFillsTheMagazine)
{
    Gun().numbers[WeaponValue::MagazineSize] = 8;
    Gun().numbers[WeaponValue::RegenInterval] = 2;
    Carrier* carrier = NewCarrier(red);
    CWeapon* weapon = Mount(carrier);
    // Eight rounds are offered and the magazine would hold them, but a round type that is shown
    // has four slots, so loading stops at 4.
    weapon->LoadAmmo(kRocket, 8);
    EXPECT_EQ(weapon->GetRoundType(), kRound);
    EXPECT_EQ(weapon->GetRoundCount(), 4);
    int shown = 0;
    for (int slot = 0; slot < 4; ++slot)
        shown += weapon->GetSubObject(slot) != nullptr ? 1 : 0;
    EXPECT_EQ(shown, 4);
    // With a round every 2 ticks, 40 ticks are far more than the four missing rounds need, so this
    // also shows that the count stops at the magazine size.
    Run(weapon, 40);
    EXPECT_EQ(weapon->GetRoundCount(), 8);
    EXPECT_EQ(weapon->CountAmmunition(), 8);
    EXPECT_EQ(weapon->CountMaxAmmunition(), 8);

    // Ammunition without rounds takes the shown ones away.
    weapon->LoadAmmo(kShell, 0);
    // Changing to a type without shown rounds has to empty the slots as well as the type, or the
    // old rockets would stay on the weapon.
    EXPECT_EQ(weapon->GetRoundType(), -1);
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(weapon->GetSubObject(slot), nullptr);
}

TEST_F(WeaponTest, EmptyingAResuppliedWeaponAsksForSupplyAndTakesItsRoundsAway)
{
    Gun().numbers[WeaponValue::Resupplied] = 1;
    // Salvo mode 1 with two barrels uses two rounds a salvo, so the magazine of 4 holds two
    // salvos.
    Gun().numbers[WeaponValue::SalvoMode] = 1;
    Gun().numbers[WeaponValue::BarrelCount] = 2;
    Gun().numbers[WeaponValue::MagazineSize] = 4;
    Carrier* carrier = NewCarrier(red);
    CWeapon* weapon = Mount(carrier);
    weapon->LoadAmmo(kRocket, 4);
    // Mounting and loading may have sent notices of their own; the comparison below is to cover
    // the emptying alone.
    carrier->notices.clear();
    weapon->SetRoundCount(2);
    EXPECT_EQ(carrier->notices, (std::vector<std::string>{"half empty"}));
    weapon->SetRoundCount(0);
    // The order counts: the carrier hears that the weapon is empty before it is asked for supply.
    EXPECT_EQ(carrier->notices, (std::vector<std::string>{"half empty", "out of ammunition", "resupply"}));
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(weapon->GetSubObject(slot), nullptr);
}

TEST_F(WeaponTest, FiguresFollowTheAmmunitionAndTheCarrierBonuses)
{
    red.best[kShell >> 16] = kShell;
    CWeapon* weapon = Mount(NewCarrier(red));
    // Gun range and shell range add up in tiles, and a tile is 256 units.
    EXPECT_EQ(weapon->GetRange(), (6 + 4) * 256);
    EXPECT_EQ(weapon->GetBaseRange(), 6);
    EXPECT_EQ(weapon->GetScanRange(), 8);
    // 60 damage a salvo, a salvo every 20 + 20 ticks: 30 per 20 ticks.
    EXPECT_EQ(weapon->GetDamage(), 30);
    EXPECT_EQ(weapon->GetElectricDamage(), 0);
    EXPECT_EQ(weapon->GetKind(), 0);

    // A resupplied one-round magazine reports per salvo.
    Gun().numbers[WeaponValue::Resupplied] = 1;
    Gun().numbers[WeaponValue::MagazineSize] = 1;
    CWeapon* single = Mount(NewCarrier(red));
    EXPECT_EQ(single->GetDamage(), 60);

    // Experience: damage bonus 50 %, range bonus 2 tiles, scan bonus 3 at every level.
    ExperienceTable table{};
    // Every level gets the same bonuses, so the result does not depend on the level the carrier
    // has.
    for (auto& row : table) {
        row[3] = 50;
        row[5] = 3;
        row[6] = 2;
    }
    // The table belongs to the class and not to one carrier, so the weapon mounted above sees it
    // at once. For the same reason an empty table is put back afterwards; the bonuses would
    // otherwise reach other tests.
    CActive::LoadExperienceTable(table, true);
    EXPECT_EQ(weapon->GetRange(), (2 + 6 + 4) * 256);
    EXPECT_EQ(weapon->GetScanRange(), 11);
    // 30 and half of it again. This weapon was mounted before the record was changed to a
    // one-round magazine and still reports by its reload cycle, not per salvo.
    EXPECT_EQ(weapon->GetDamage(), 45);
    ExperienceTable none{};
    CActive::LoadExperienceTable(none, true);

    // Point defence and weapons without ammunition have no damage figure; kind 3 without
    // ammunition reports kind 2.
    Gun().numbers[WeaponValue::Kind] = 3;
    Gun().numbers[WeaponValue::DefaultAmmo] = -1;
    // The blue player has no best ammunition and the record now has no default, so nothing can be
    // loaded.
    CWeapon* empty = Mount(NewCarrier(blue));
    EXPECT_EQ(empty->GetDamage(), -1);
    EXPECT_EQ(empty->GetKind(), 2);
}

// --- aiming and firing solutions --------------------------------------------------------------------------

TEST_F(WeaponTest, FiringSolutionCodes)
{
    red.best[kShell >> 16] = kShell;
    Carrier* carrier = NewCarrier(red, At(0x2080, 0x2080));
    CWeapon* weapon = Mount(carrier);
    // Set after mounting, and still in force below: 200 units are less than this one tile and
    // count as too near.
    Gun().numbers[WeaponValue::MinRange] = 1;
    // The firing point is handed in, so the height of 2600 does not depend on the mount, and the
    // height differences below can be read straight from the table.
    const SMapPosition origin = At(0x2080, 0x2080, 2600);
    struct Case {
        const char* what;
        SMapPosition point;
        uint8_t code;
    };
    // Elevation angles seen 512 units away: 52 steps up is 12 over the upper limit 40 (the
    // tolerance), 53 one more; -12 and -13 likewise under the lower limit 0.
    const Case cases[] = {
        {"another layer", At(0x2080, 0x2280, 2600, 1), Solution::TooFar},
        {"too far", At(0x2080, 0x2080 + 10 * 256 + 1, 2600), Solution::TooFar},
        {"at the range", At(0x2080, 0x2080 + 10 * 256, 2600), Solution::CanFire},
        {"too near", At(0x2080, 0x2080 + 200, 2600), Solution::TooNear},
        {"over the upper limit by the tolerance", At(0x2080, 0x2080 + 512, 2600 + 1599), Solution::CanFire},
        {"over the upper limit beyond it", At(0x2080, 0x2080 + 512, 2600 + 1748), Solution::OutsideElevation},
        {"under the lower limit by the tolerance", At(0x2080, 0x2080 + 512, 2600 - 150), Solution::CanFire},
        {"under the lower limit beyond it", At(0x2080, 0x2080 + 512, 2600 - 164), Solution::OutsideElevation},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(weapon->EvaluateSolution(nullptr, c.point, c.point, origin, 0), c.code) << c.what;
        // The same inputs again come from the cache with the same code.
        const uint64_t hits = CWeapon::s_solutionCacheHits;
        EXPECT_EQ(weapon->EvaluateSolution(nullptr, c.point, c.point, origin, 0), c.code) << c.what;
        EXPECT_EQ(CWeapon::s_solutionCacheHits, hits + 1) << c.what;
    }
}

// A carrier whose mount allows an arc of +-32 around the front.
class ArcCarrier : public Carrier {
public:
    void GetMountPointAngles(CGameObject*, int8_t* c, uint8_t* w) override
    {
        *c = 0;
        *w = 32;
    }
};

TEST_F(WeaponTest, LimitedArcRefusesBeyondItsToleranceAndAimsAtTheEdge)
{
    red.best[kShell >> 16] = kShell;
    Gun().numbers[EquipmentValue::TurnSpeed] = 4;
    // Built by hand because NewCarrier makes the plain carrier with the full circle. It joins the
    // owned list, so TearDown frees it like the others.
    auto* carrier = new ArcCarrier;
    carrier->InitFromTemplate(kHull);
    carrier->owner = red.AsOwner();
    carrier->SetPosition(At(0x2080, 0x2080), {}, 0);
    owned.push_back(carrier);
    CWeapon* turret = Mount(carrier);
    const SMapPosition origin = At(0x2080, 0x2080);
    // Turns a heading into a point 1200 units away, with 0 toward -y and 64 toward +x. The
    // distance is well within range and the height equals the origin's, so just the traverse can
    // decide the result.
    auto pointAt = [&](int angle) {
        const double a = angle * 2 * 3.14159265358979 / 256;
        return At(0x2080 + int(1200 * std::sin(a)), 0x2080 - int(1200 * std::cos(a)));
    };
    // 3 beyond the edge is within the tolerance 4; 6 is not.
    EXPECT_EQ(turret->EvaluateSolution(nullptr, pointAt(35), pointAt(35), origin, 0), Solution::CanFire);
    EXPECT_EQ(turret->EvaluateSolution(nullptr, pointAt(38), pointAt(38), origin, 0), Solution::OutsideTraverse);
    // The arc is symmetrical, so the same 6 steps too many on the other side are refused as well.
    EXPECT_EQ(turret->EvaluateSolution(nullptr, pointAt(-38), pointAt(-38), origin, 0), Solution::OutsideTraverse);
    // Aiming 5 past the edge stops there; it counts as aimed only when the tolerance x 6 / 5
    // covers 5 (4 gives 4, 5 gives 6).
    bool aimed = false;
    // Twelve turns of 4 steps would cover 48, more than the 32 to the edge, so the turret has
    // surely reached its stop when the last result is kept.
    for (int i = 0; i < 12; ++i)
        aimed = turret->TurnYawToward(turret->GetAbsoluteHeading(), 37);
    EXPECT_FALSE(aimed);
    EXPECT_EQ(turret->GetAbsoluteHeading(), 32);
    // The mounted turret reads the new tolerance from the record without being mounted again. It
    // stays at 32, and the same position now counts as aimed.
    Gun().numbers[WeaponValue::TraverseTolerance] = 5;
    EXPECT_TRUE(turret->TurnYawToward(turret->GetAbsoluteHeading(), 37));
    EXPECT_EQ(turret->GetAbsoluteHeading(), 32);
}

TEST_F(WeaponTest, AimingStepsTowardTheTargetAndReturnsToRest)
{
    red.best[kShell >> 16] = kShell;
    Carrier* carrier = NewCarrier(red, At(0x2080, 0x2080));
    CWeapon* weapon = Mount(carrier);
    // A point due east (heading 64), 30 steps up.
    const SMapPosition target = At(0x2080 + 2000, 0x2080, 100 + 2048 + 1155);
    int steps = 0;
    // Counts the calls that report "not there yet"; the limit of 50 keeps a weapon that does not
    // settle from hanging the test.
    while (!weapon->AimAt(target) && steps < 50)
        ++steps;
    EXPECT_EQ(steps, 7); // seven steps of 8, then the last 8 within reach
    EXPECT_EQ(weapon->GetAbsoluteHeading(), 64);
    // A rise of 1155 over 2000 is about 30 degrees, or some 21 of the 256 steps. At 4 steps a call
    // the pitch is done after about six calls, so the turn of 64 decides how long the aiming
    // takes.
    EXPECT_GT(weapon->GetPitch(), 20);
    steps = 0;
    while (!weapon->ReturnToRest() && steps < 50)
        ++steps;
    // The way back is the same 64 steps at 8 a call, which is why fewer than ten calls must do.
    EXPECT_EQ(weapon->GetAbsoluteHeading(), 0);
    EXPECT_EQ(weapon->GetPitch(), 0);
    EXPECT_LT(steps, 10);
}

// --- the fire cycle ------------------------------------------------------------------------------------------

TEST_F(WeaponTest, AnAttackOrderTurnsEngagesEveryElevenTicksAndFires)
{
    red.best[kShell >> 16] = kShell;
    Carrier* carrier = NewCarrier(red, At(0x2080, 0x2080));
    CWeapon* weapon = Mount(carrier);
    Target* enemy = NewTarget(At(0x2080 + 1500, 0x2080), blue);

    // Orders that are ignored: its own carrier, nothing.
    weapon->AttackObject(carrier, -1, -1);
    weapon->AttackObject(nullptr, -1, -1);
    EXPECT_EQ(weapon->GetTarget(), nullptr);

    weapon->AttackObject(enemy, -1, -1);
    EXPECT_EQ(weapon->GetTarget(), enemy);
    EXPECT_EQ(weapon->GetFireState(), FireState::Turning);
    EXPECT_EQ(carrier->notices, (std::vector<std::string>{"engaged"}));
    int ticks = 0;
    // The quarter turn takes about 8 ticks at 8 steps each; the limit is there so that a stuck
    // weapon fails the next check instead of looping.
    while (weapon->GetFireState() == FireState::Turning && ticks < 40) {
        weapon->Tick(0);
        ++ticks;
    }
    EXPECT_EQ(weapon->GetFireState(), FireState::Engaging);
    EXPECT_TRUE(weapon->IsReady());
    // Shots: one when the reload allows, then one every 11-tick check after the 20-tick reload.
    std::vector<int> shotTicks;
    int rounds = weapon->GetRoundCount();
    for (int t = 0; t < 80; ++t) {
        weapon->Tick(0);
        // A shot shows as a drop from the tick before. Comparing with the starting count would not
        // do, because regeneration adds rounds in between.
        if (weapon->GetRoundCount() < rounds)
            shotTicks.push_back(t);
        rounds = weapon->GetRoundCount();
    }
    ASSERT_GE(shotTicks.size(), 3u);
    // The gap has to be a multiple of 11 and at least the reload of 20, so 22 ticks is the
    // shortest that fits.
    EXPECT_EQ((shotTicks[1] - shotTicks[0]) % 11, 0);
    EXPECT_GE(shotTicks[1] - shotTicks[0], 20);
    EXPECT_EQ(shotTicks[2] - shotTicks[1], shotTicks[1] - shotTicks[0]);

    // Repeating the order only restarts the time-out; clearing drops the target into the linger.
    weapon->AttackObject(enemy, -1, -1);
    // The weapon keeps its state and target when the same order comes again; just this counter
    // starts over.
    EXPECT_EQ(weapon->GetCounter(), 0);
    weapon->ClearTarget();
    EXPECT_EQ(weapon->GetFireState(), FireState::TargetLost);
    // The weapon stays aimed for a while after losing its target and turns back only when that
    // time is over, here within 41 ticks.
    Run(weapon, 41);
    EXPECT_EQ(weapon->GetFireState(), FireState::Returning);
}

TEST_F(WeaponTest, ATargetThatDiesEndsTheEngagement)
{
    red.best[kShell >> 16] = kShell;
    Carrier* carrier = NewCarrier(red, At(0x2080, 0x2080));
    CWeapon* weapon = Mount(carrier);
    // Straight ahead at heading 0, so the weapon hardly has to turn and is engaging after the
    // first 12 ticks.
    Target* enemy = NewTarget(At(0x2080, 0x2080 - 1500), blue);
    weapon->AttackObject(enemy, -1, -1);
    Run(weapon, 12);
    // The object itself stays, held by the fixture; the weapon has to notice the missing flag by
    // itself.
    enemy->ClearFlagBits(ObjectFlag::Alive);
    carrier->notices.clear();
    // Twelve ticks include at least one of the checks made every eleven, which is where the loss
    // of the target shows.
    Run(weapon, 12);
    EXPECT_EQ(weapon->GetTarget(), nullptr);
    EXPECT_EQ(weapon->GetFireState(), FireState::TargetLost);
    EXPECT_EQ(carrier->notices, (std::vector<std::string>{"ended 0", "idle"}));
}

TEST_F(WeaponTest, WaitingWeaponEngagesWhenAmmunitionArrives)
{
    Gun().numbers[WeaponValue::Resupplied] = 1;
    Carrier* carrier = NewCarrier(red, At(0x2080, 0x2080));
    CWeapon* weapon = Mount(carrier);
    Target* enemy = NewTarget(At(0x2080, 0x2080 - 1500), blue);
    // The order is kept although there is nothing to fire, and loading ammunition is what sets it
    // going.
    weapon->AttackObject(enemy, -1, -1);
    EXPECT_EQ(weapon->GetFireState(), FireState::WaitingForAmmo);
    weapon->LoadAmmo(kShell, 5);
    EXPECT_EQ(weapon->GetFireState(), FireState::Turning);
    EXPECT_EQ(weapon->GetRoundCount(), 5);

    // Without a target the ammunition sends it to idle.
    CWeapon* idle = Mount(NewCarrier(red));
    idle->LoadAmmo(kShell, 5);
    // Loading looks for a waiting target first; with none the weapon has nothing to turn toward.
    EXPECT_EQ(idle->GetFireState(), FireState::Idle);
}

TEST_F(WeaponTest, FireAtWillSearchesEveryFortyOneTicksAndTakesAFireableEnemy)
{
    red.best[kShell >> 16] = kShell;
    Carrier* carrier = NewCarrier(red, At(0x2080, 0x2080));
    CWeapon* weapon = Mount(carrier);
    Target* enemy = NewTarget(At(0x2080 - 1200, 0x2080), blue);
    carrier->nearest = enemy;
    // The carrier refuses at first, so the search repeats and its rhythm can be counted.
    carrier->veto = 1;
    // Taken before the search starts, so that every reference the weapon takes and gives back is
    // measured against it.
    const int32_t refs = enemy->GetRefCount();
    weapon->SetFireMode(1);
    EXPECT_EQ(weapon->GetFireState(), FireState::Searching);
    int asked = 0;
    // 123 is three times 41, so exactly three searches fit. Notices are read and cleared in each
    // tick, so that none is counted twice.
    for (int t = 0; t < 123; ++t) {
        weapon->Tick(0);
        for (const std::string& n : carrier->notices)
            asked += n == "candidate";
        carrier->notices.clear();
    }
    EXPECT_EQ(asked, 3); // after 40 ticks, then every 41
    EXPECT_EQ(weapon->GetTarget(), nullptr);
    // A refused candidate is not kept (a kept one would never be freed once destroyed).
    EXPECT_EQ(enemy->GetRefCount(), refs);
    carrier->veto = 0;
    // One more full interval holds one search, and with the refusal lifted the enemy 1200 units
    // away is taken.
    Run(weapon, 41);
    EXPECT_EQ(weapon->GetTarget(), enemy);
    EXPECT_EQ(weapon->GetSalvoCount(), -1);
    // Drops what the weapon holds while it is still mounted; the weapon object itself is freed
    // with its carrier.
    weapon->Uninitialise();
    EXPECT_EQ(enemy->GetRefCount(), refs) << "only the target and the cached solution held it";
}

// --- the saved form ------------------------------------------------------------------------------------------

TEST_F(WeaponTest, SavedMidEngagementContinuesExactly)
{
    red.best[kShell >> 16] = kShell;
    Carrier* carrier = NewCarrier(red, At(0x2080, 0x2080));
    // The class id decides what the loader builds, and the test's Carrier is not a class it could
    // make.
    carrier->classId = ClassId::Active; // saved and loaded as a plain active object
    CWeapon* weapon = Mount(carrier);
    // South-east, at heading 96, so the turn takes about 12 ticks and the 27 ticks below end in
    // the middle of the engagement.
    Target* enemy = NewTarget(At(0x2080 + 900, 0x2080 + 900), blue);
    weapon->AttackObject(enemy, 5, -1);
    Run(weapon, 27);
    ASSERT_NE(weapon->GetTarget(), nullptr);

    // Saved from its carrier, as a saved game reaches it.
    const std::vector<uint8_t> bytes = objecttest::SaveObject(carrier);
    const objecttest::SRecordedLoad load = objecttest::LoadRecorded(bytes.data(), bytes.size(), 1);
    ASSERT_TRUE(load.good);
    // The carrier was the object saved, so it is the first one read. The copy's weapon is then
    // reached through its mount, not through the list.
    auto* loadedCarrier = dynamic_cast<CActive*>(load.read.empty() ? nullptr : load.read[0]);
    ASSERT_NE(loadedCarrier, nullptr);
    auto* copy = dynamic_cast<CWeapon*>(loadedCarrier->GetMountedObject(0, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetFireState(), weapon->GetFireState());
    EXPECT_EQ(copy->GetTimer(), weapon->GetTimer());
    EXPECT_EQ(copy->GetCounter(), weapon->GetCounter());
    // One round goes with each salvo, and 27 ticks are fewer than the 30 of RegenInterval, so the
    // rounds missing from 10 are the salvos fired out of the 5 ordered.
    EXPECT_EQ(copy->GetSalvoCount(), 5 - (10 - weapon->GetRoundCount()));
    EXPECT_EQ(copy->GetTargetPoint(), weapon->GetTargetPoint());
    EXPECT_EQ(copy->GetCachedSolution(), weapon->GetCachedSolution());
    EXPECT_EQ(copy->GetPitch(), weapon->GetPitch());
    // The original carrier stands at heading 0, so its weapon's absolute heading is also the
    // heading relative to the carrier; the copy is compared on that basis.
    EXPECT_EQ(copy->GetAbsoluteHeading() - copy->GetCarriersHeading(), weapon->GetAbsoluteHeading());
    EXPECT_EQ(copy->IsReady(), weapon->IsReady());
    EXPECT_EQ(copy->GetReloadCountdown(), weapon->GetReloadCountdown());
    ASSERT_NE(copy->GetTarget(), nullptr);
    // The copy has a loaded target of its own, so the positions are compared and not the pointers.
    EXPECT_EQ(copy->GetTarget()->GetPosition(), enemy->GetPosition());
    // Both go on alike until the next shot (which the copy's ownerless target would end).
    for (int i = 0; i < 8; ++i) {
        weapon->Tick(0);
        copy->Tick(0);
        EXPECT_EQ(copy->GetFireState(), weapon->GetFireState());
        EXPECT_EQ(copy->GetTimer(), weapon->GetTimer());
        EXPECT_EQ(copy->GetRoundCount(), weapon->GetRoundCount());
    }
    // Frees the loaded carrier together with all that was read with it; copy must not be used
    // after this.
    objecttest::ReleaseRecordedLoad(load);
}

TEST_F(WeaponTest, DamagedSavesAreRefusedOrReadWithoutHarm)
{
    red.best[kShell >> 16] = kShell;
    Carrier* carrier = NewCarrier(red, At(0x2080, 0x2080));
    carrier->classId = ClassId::Active;
    CWeapon* weapon = Mount(carrier);
    weapon->AttackObject(NewTarget(At(0x2080 + 900, 0x2080), blue), -1, -1);
    Run(weapon, 30);
    const std::vector<uint8_t> seed = objecttest::SaveObject(carrier);
    // The carrier, weapon and target of the seed are alive here and stay so throughout, so they
    // are part of the number each round must return to.
    const int before = CGameObject::GetLiveObjectCount();
    testsupport::FuzzReader({seed}, 1500, [&](const uint8_t* bytes, size_t size) {
        const objecttest::SRecordedLoad load = objecttest::LoadRecorded(bytes, size, 1);
        // A refused or empty load gives a null carrier, which skips the questions but not the
        // release and the count below.
        auto* loadedCarrier = load.good && !load.read.empty() ? dynamic_cast<CActive*>(load.read[0]) : nullptr;
        if (loadedCarrier != nullptr)
            if (auto* loaded = dynamic_cast<CWeapon*>(loadedCarrier->GetMountedObject(0, 0))) {
                // The counts a salvo steps through stay usable whatever the stream said.
                EXPECT_GE(loaded->GetBarrelIndex(), 0);
                // The results do not matter. The calls just have to return, since both figures are
                // worked out from numbers that a damaged stream may have supplied.
                loaded->GetDamage();
                loaded->GetRange();
            }
        objecttest::ReleaseRecordedLoad(load);
        ASSERT_EQ(CGameObject::GetLiveObjectCount(), before);
    });
}

} // namespace
} // namespace weapon_test

namespace weapon_test {
namespace {

// The program's active-object service answers the weapon questions from the weapon itself.
TEST_F(WeaponTest, ProgramServiceAnswersFromTheWeapon)
{
    red.best[kShell >> 16] = kShell;
    Gun().numbers[WeaponValue::Resupplied] = 1;
    CWeapon* weapon = Mount(NewCarrier(red));
    CWeaponActiveWorld service;
    // The technology question goes to the players' service, which knows no player here.
    EXPECT_EQ(service.GetWeaponKind(weapon), 0);
    EXPECT_EQ(service.GetWeaponRange(weapon), 10 * 256);
    // The record is resupplied but its magazine holds ten, so the figure is per 20 ticks and not
    // the 60 of a whole salvo.
    EXPECT_EQ(service.GetWeaponDamage(weapon), 30);
    EXPECT_EQ(service.GetRoundCount(weapon), 10);
    service.SetRoundCount(weapon, 3);
    EXPECT_TRUE(service.WeaponNeedsAmmo(weapon));
    // The first reload fills the magazine from 3 to 10 and says so; the second finds it full,
    // changes nothing and answers false.
    EXPECT_TRUE(service.ReloadWeapon(weapon));
    EXPECT_EQ(weapon->GetRoundCount(), 10);
    EXPECT_FALSE(service.ReloadWeapon(weapon));
    service.SetFireMode(weapon, 1);
    EXPECT_EQ(service.GetFireMode(weapon), 1);
    // A mode out of range is dropped and leaves the mode set before, rather than being cut to the
    // nearest one.
    service.SetFireMode(weapon, 7); // only 0 and 1 pass
    EXPECT_EQ(service.GetFireMode(weapon), 1);
    // Anything that is not a weapon gets the answer "none".
    Target* other = NewTarget(At(0, 0), blue);
    EXPECT_EQ(service.GetWeaponRange(other), 0);
    EXPECT_FALSE(service.ReloadWeapon(other));
}

} // namespace
} // namespace weapon_test
