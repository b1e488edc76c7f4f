/*
 * Tests how an active object gains experience, shields, better mounts and a better template, and
 * what its owner pays for them. Fake services hold the records and meshes, the fake player holds
 * the money and the best reference per kind, and the fake active world holds the weapon data and a
 * text log of side effects. A typical test builds a unit from a record, triggers a change, then
 * compares money, state and log; clearing the log first limits the comparison to the next calls.
 * The experience table belongs to the class, not to a unit, so the fixture loads it before a test
 * and empties it afterwards. Objects are reference counted, and the tests release what they
 * create.
 */
#include <gtest/gtest.h>

#include "objects/active/active.h"
#include "tests/objects/active/active_fakes.h"

using namespace objtest;

namespace active_experience_test {

namespace {

// The upper 16 bits of a reference are its kind and the lower ones the variant. kGun >> 16 and
// kBetterGun >> 16 are both 7, so one entry of the player's best array covers both.
constexpr int32_t kTank = 0x00010000;
constexpr int32_t kBetterTank = 0x00010001;
constexpr int32_t kShields = 0x00050000;
constexpr int32_t kGun = 0x00070000;
constexpr int32_t kBetterGun = 0x00070001;
constexpr int32_t kAmmo = 0x00080000;
constexpr int32_t kBetterAmmo = 0x00080002;
const ExperienceTable kEmptyTable = {};

// An active object of a chosen class with a chosen conversion template.
class Probe : public CActive {
public:
    // Read on each GetClassId call, so a test can turn a live unit into another class.
    CTypeMask classId = ClassId::Unit;
    // While this is -1 an upgrade swaps the mount at once; with 99 it is handed to a re-equipment
    // object instead.
    int32_t conversion = -1;
    uint32_t GetClassId() const override { return classId; }
    int32_t GetExchangeTemplate(int) override { return conversion; }
};

// Supplies the records, three players and object factories. Red owns the units that act, blue is
// its enemy, and green is not.
class ActiveExperienceTest : public ::testing::Test {
protected:
    FakeServices services;
    FakeWorld world;
    FakeActiveWorld active;
    FakePlayer red, blue, green;

    void SetUp() override
    {
        services.AddMesh("tank");
        services.AddMesh("big tank");
        services.AddMesh("part");
        FakeRecord& tank = services.AddRecord(kTank, "Tank", "tank", int32_t(ClassId::Unit));
        // Base hit points: the experience bonus is a percentage on top of this value.
        tank.numbers[16] = 100;
        tank.numbers[25] = -1;
        // The first shield record; shield type n is the record kShields + n. The next number is
        // the highest type this template may carry.
        tank.numbers[27] = kShields;
        tank.numbers[28] = 3;
        tank.numbers[30] = 1; // only slot 1 takes a mount
        FakeRecord& better = services.AddRecord(kBetterTank, "BigTank", "big tank", int32_t(ClassId::Unit));
        // The whole record is copied first and the hit points are changed afterwards, or the copy
        // would overwrite them. The tank reference is used after a second AddRecord, so adding a
        // record must not invalidate references to earlier ones.
        better.numbers = tank.numbers;
        better.numbers[16] = 200;
        const int32_t shieldPrices[] = {0, 100, 250, 400};
        for (int i = 0; i < 4; ++i) {
            FakeRecord& shield = services.AddRecord(kShields + i, "Shield", "");
            // Number 0 is the full price and number 1 the shield points, so type 2 costs 250 and
            // gives 20 points. The recharge delay is expected to be 4, the low byte of 0x104.
            shield.numbers = {{0, shieldPrices[i]}, {1, 10 * i}, {2, 0x104}};
        }
        // Number 6 of a part's record is its price.
        for (auto [ref, price] : {std::pair{kGun, 100}, {kBetterGun, 300}, {kAmmo, 40}, {kBetterAmmo, 60}})
            services.AddRecord(ref, "Part", "part", int32_t(ClassId::Weapon)).numbers[6] = price;
        red.number = 1;
        blue.number = 2;
        green.number = 3;
        red.sight[0] = red.Bit() | green.Bit();
        red.enemies = blue.Bit();
        red.money = 1000;

        ExperienceTable table = {};
        for (int level = 0; level < kExperienceLevels; ++level) {
            // Thresholds are ten points apart, so the expected levels are easy to work out: 25
            // points lie between 20 and 30 and give level 2.
            table[level][0] = 10 * level; // points
            table[level][2] = 10 * level; // hit-point bonus %
            table[level][5] = level / 4;  // sight bonus
            table[level][6] = 100 + level;
        }
        CActive::LoadExperienceTable(table, true);
    }
    // The table outlives the fixture. Without this reset, later tests in the same program would
    // still see its bonuses.
    void TearDown() override { CActive::LoadExperienceTable(kEmptyTable, false); }

    // Returns a unit whose reference the calling test must release. The class is set before the
    // template is loaded, so a GetClassId call during loading already sees it. A null owner leaves
    // the unit ownerless.
    Probe* Make(FakePlayer* owner = nullptr, CTypeMask classId = ClassId::Unit)
    {
        auto* object = new Probe;
        object->classId = classId;
        EXPECT_EQ(object->InitFromTemplate(kTank), 1);
        if (owner)
            object->SetOwner(owner->AsOwner());
        return object;
    }
    // A mounted part made from a template; weapons when the record says so.
    FakeMount* Part(int32_t ref)
    {
        auto* part = new FakeMount;
        part->classId = ClassId::Weapon;
        EXPECT_EQ(part->InitFromTemplate(ref), 1);
        return part;
    }
};

} // namespace

TEST_F(ActiveExperienceTest, EnemiesGiveExperienceAndEveryVictimIsCounted)
{
    Probe* unit = Make(&red);
    Probe* enemy = Make(&blue);
    Probe* ally = Make(&green);
    Probe* ownerless = Make();
    Probe* depot = Make(&blue, ClassId::Building);
    services.records[kTank].numbers[4] = 9; // depots are not counted
    unit->SetHitPoints(50);

    // Each enemy kill is worth one point here, so nine kills stay just below the threshold of 10.
    for (int kill = 1; kill <= 9; ++kill)
        unit->AddExperience(enemy);
    EXPECT_EQ(unit->GetExperiencePoints(), 9);
    EXPECT_EQ(unit->GetExperienceLevel(), 0);
    unit->AddExperience(enemy); // the tenth point reaches level 1
    EXPECT_EQ(unit->GetExperienceLevel(), 1);
    // Level 1 adds 10% to the base of 100. Current hit points grow in the same ratio: 50 of 100
    // become 55 of 110.
    EXPECT_EQ(unit->GetMaxHitPoints(), 110);
    EXPECT_EQ(unit->GetHitPoints(), 55);

    active.log.clear();
    unit->AddExperience(ally);
    unit->AddExperience(ownerless);
    unit->AddExperience(depot);
    EXPECT_EQ(unit->GetExperiencePoints(), 11); // only the depot was an enemy
    EXPECT_EQ(active.log, (std::vector<std::string>{"kill 19"}));

    // Setting a level also sets the points to that level's threshold, 8 * 10. Kills at the top
    // level still add points, but the level stays.
    unit->SetExperienceLevel(8);
    EXPECT_EQ(unit->GetExperiencePoints(), 80);
    unit->AddExperience(enemy);
    EXPECT_EQ(unit->GetExperiencePoints(), 81);
    EXPECT_EQ(unit->GetExperienceLevel(), 8);

    // Points read back from a level file bring the level they reach.
    const std::pair<int, int> pointsToLevel[] = {{0, 0}, {9, 0}, {10, 1}, {25, 2}, {80, 8}, {70000, 8}, {-4, 0}};
    // Points are clamped to 16 bits before they are stored: 70000 becomes 65535 and -4 becomes 0.
    for (const auto& [points, level] : pointsToLevel) {
        unit->SetExperiencePoints(points);
        EXPECT_EQ(unit->GetExperienceLevel(), level) << points;
        EXPECT_EQ(unit->GetExperiencePoints(), std::clamp(points, 0, 0xFFFF)) << points;
    }

    // Level 6 plus an aura of 3 would be 9, beyond the last row. Capped at 8, column 6 gives 100 +
    // 8 and the sight bonus is 8 / 4 = 2.
    unit->SetExperienceLevel(6);
    unit->SetAuraExperience(3);
    EXPECT_EQ(unit->GetExperienceLevel(), 8); // the aura's boost is capped
    EXPECT_EQ(unit->GetTypeValue(6), 108);
    EXPECT_EQ(unit->GetSightRange(), 2);
    EXPECT_EQ(unit->GetTypeValue(7), 0); // no such column

    // The parameter database hands its table over through its hook.
    CParameterDatabase::ExperienceHook hook = &CActive::LoadExperienceTable;
    // The assignment above compiles only while both signatures match. The unit looks its values up
    // in the shared table when asked, so the emptied table shows at once.
    hook(kEmptyTable, false);
    EXPECT_EQ(unit->GetTypeValue(6), 0);
    for (Probe* object : {unit, enemy, ally, ownerless, depot})
        object->Release();
}

TEST_F(ActiveExperienceTest, ShieldPurchases)
{
    Probe* unit = Make(&red);
    // The first shield costs its full price, 1000 - 100 = 900, and comes fully charged with 10
    // points.
    unit->BuyShield(1);
    EXPECT_EQ(red.money, 900);
    EXPECT_TRUE(unit->HasShield());
    EXPECT_EQ(unit->GetShieldPoints(), 10);
    EXPECT_EQ(unit->GetShieldRechargeDelay(), 4);
    EXPECT_EQ(unit->GetUpgradeSpending(), 100u);
    EXPECT_EQ(active.log, (std::vector<std::string>{"other spending 100", "upgrade", "notice 3"}));

    active.log.clear();
    unit->BuyShield(1); // the shield it has: free, still an upgrade
    EXPECT_EQ(red.money, 900);
    EXPECT_EQ(active.log, (std::vector<std::string>{"other spending 0", "upgrade", "notice 3"}));

    active.log.clear();
    red.money = 250;
    // Only the difference to the present shield is charged, yet 300 still exceeds 250. A refusal
    // must leave money and shield as they were, and the log must show no spending.
    unit->BuyShield(3); // 400 - 100 is more than the money
    EXPECT_EQ(red.money, 250);
    EXPECT_EQ(unit->GetShieldType(), 1);
    EXPECT_EQ(active.log, (std::vector<std::string>{"talk 1 p1", "notice 0"}));

    // The player's best shield is now type 2 while the unit has type 1, so it counts as outdated
    // until the next step up is bought.
    red.best[kShields >> 16] = kShields + 2;
    EXPECT_EQ(unit->IsShieldBelowTechnology(), 1);
    unit->BuyNextShield(); // 250 - 100
    EXPECT_EQ(unit->GetShieldType(), 2);
    EXPECT_EQ(red.money, 100);
    EXPECT_EQ(unit->IsShieldBelowTechnology(), 0);

    // The limit of 3 comes from number 28 of the tank record, and type 3 holds 10 * 3 points.
    unit->SetShieldLimited(9); // capped at the template's highest shield
    EXPECT_EQ(unit->GetShieldType(), 3);
    EXPECT_EQ(unit->GetMaxShieldPoints(), 30);
    unit->SetShieldLimited(1); // never lowers
    EXPECT_EQ(unit->GetShieldType(), 3);

    // -1 removes the shield: type and points are reset together.
    unit->BuyShield(-1);
    EXPECT_FALSE(unit->HasShield());
    EXPECT_EQ(unit->GetShieldType(), -1);
    EXPECT_EQ(unit->GetShieldPoints(), 0);
    unit->BuyShield(7); // no such record: nothing happens
    EXPECT_FALSE(unit->HasShield());

    // Starts with 5 of 30 points. The first restore fills the shield and reports a change; the
    // second finds nothing to do and returns 0.
    unit->SetShieldState(true, 5, 30, 4);
    unit->SetShieldCountdown(2);
    EXPECT_EQ(unit->RestoreShield(), 1);
    EXPECT_EQ(unit->GetShieldPoints(), 30);
    EXPECT_EQ(unit->RestoreShield(), 0);
    unit->Release();
}

TEST_F(ActiveExperienceTest, UpgradesPayHalfPriceAndKeepTheRounds)
{
    Probe* unit = Make(&red);
    FakeMount* gun = Part(kGun);
    FakeMount* ammo = Part(kAmmo);
    ASSERT_EQ(unit->MountObject(gun, 1, 0), 1);
    ASSERT_EQ(unit->MountSubObject(ammo, 1), 1);
    // The last two values are the rounds, 7, and the fire mode, 2; both must pass to the
    // replacement gun.
    active.weapons[gun] = {1, 0, 0, 0, 7, 2};
    EXPECT_EQ(unit->CanUpgradeMounts(), 0);
    red.best[kGun >> 16] = kBetterGun;
    EXPECT_EQ(unit->CanUpgradeMounts(), 1);
    EXPECT_EQ(unit->IsWeaponBelowTechnology(gun), 1);
    EXPECT_EQ(unit->IsWeaponBelowTechnology(ammo), 0);

    // One below the price of 150, to pin the limit: the gun stays, nothing is paid, and only the
    // talk message is logged. The next attempt has exactly 150 and succeeds.
    red.money = 149; // half of 300 is 150
    unit->UpgradeMounts();
    EXPECT_EQ(unit->GetMountedObject(1, 0), gun);
    EXPECT_EQ(red.money, 149);
    EXPECT_EQ(active.log, (std::vector<std::string>{"talk 1 p1"}));

    FakeMount* newGun = Part(kBetterGun);
    // The upgrade takes over this extra reference, while the test still needs its own for the
    // release at the end.
    newGun->AddRef(); // the creation hands one reference over
    world.creations[kBetterGun] = newGun;
    red.money = 150;
    active.log.clear();
    unit->UpgradeMounts();
    EXPECT_EQ(unit->GetMountedObject(1, 0), newGun);
    EXPECT_EQ(newGun->GetCarrier(), unit);
    EXPECT_EQ(red.money, 0);
    EXPECT_EQ(active.weapons[newGun].rounds, 7);
    EXPECT_EQ(active.weapons[newGun].fireMode, 2);
    EXPECT_EQ(unit->GetSubObject(1), ammo); // the old ammunition fits the new gun
    EXPECT_TRUE(unit->HasFlags(ObjectFlag::ReEquipped));
    EXPECT_EQ(active.log, (std::vector<std::string>{"other spending 150", "upgrade total 150", "upgrade", "notice 2"}));
    // The unit has dropped its reference to the old gun, which leaves only the test's own.
    EXPECT_EQ(gun->GetRefCount(), 1);
    EXPECT_EQ(gun->GetCarrier(), nullptr);

    // With a conversion template the change is left to a re-equipment object.
    red.best[kBetterGun >> 16] = kBetterGun + 1;
    // Half of 20 is 10, exactly the money set below.
    services.AddRecord(kBetterGun + 1, "Best", "part", int32_t(ClassId::Weapon)).numbers[6] = 20;
    unit->conversion = 99;
    active.log.clear();
    red.money = 10;
    unit->UpgradeMounts();
    EXPECT_EQ(active.log, (std::vector<std::string>{"other spending 10", "upgrade total 10",
                                                    "re-equipment 99 mode 1 slot 1", "upgrade", "notice 2"}));
    unit->Release();
    for (FakeMount* part : {gun, ammo, newGun})
        part->Release();
}

TEST_F(ActiveExperienceTest, ReEquipping)
{
    Probe* unit = Make(&red);
    FakeMount* gun = Part(kGun);
    unit->MountObject(gun, 1, 0);
    FakeMount* newGun = Part(kBetterGun);
    FakeMount* newAmmo = Part(kBetterAmmo);
    for (FakeMount* made : {newGun, newAmmo})
        made->AddRef(); // each creation hands one reference over
    world.creations[kBetterGun] = newGun;
    world.creations[kBetterAmmo] = newAmmo;

    // An invalid slot must be turned down before anything is charged, so the money stays at 1000.
    unit->ReEquip(3, 0, kBetterGun, kBetterAmmo); // slot 0 has no mount point
    EXPECT_EQ(red.money, 1000);
    // The gun costs half of 300 but the ammunition its full 60, so 1000 - 210 leaves 790.
    unit->ReEquip(3, 1, kBetterGun, kBetterAmmo); // same gun type in mode bit 0: 150 + 60
    EXPECT_EQ(red.money, 790);
    EXPECT_EQ(unit->GetUpgradeSpending(), 210u);
    EXPECT_EQ(unit->GetMountedObject(1, 0), newGun);
    EXPECT_EQ(unit->GetSubObject(1), newAmmo);
    EXPECT_TRUE(active.Logged("notice 2"));
    EXPECT_FALSE(active.Logged("special state"));

    // A slot that is being re-equipped is left alone.
    auto* reEquipment = new FakeMount;
    // The class alone marks the slot as being re-equipped. The request below must then neither
    // charge the player nor displace this object.
    reEquipment->classId = ClassId::ReEquipment;
    unit->UnmountIndex(1, 0);
    unit->MountObject(reEquipment, 1, 0);
    EXPECT_EQ(unit->IsReEquipping(), 1);
    unit->ReEquip(1, 1, kGun, -1);
    EXPECT_EQ(red.money, 790);
    EXPECT_EQ(unit->GetMountedObject(1, 0), reEquipment);

    // Mode 0 only unmounts; special units refresh their state.
    unit->classId = 0x2300101;
    unit->UnmountIndex(1, 0);
    unit->MountObject(gun, 1, 0);
    unit->ReEquip(0, 1, -1, -1);
    EXPECT_EQ(unit->GetMountedObject(1, 0), nullptr);
    EXPECT_EQ(unit->GetSubObject(1), nullptr);
    EXPECT_TRUE(active.Logged("special state"));
    unit->Release();
    for (FakeMount* part : {gun, newGun, newAmmo, reEquipment})
        part->Release();
}

TEST_F(ActiveExperienceTest, TemplateUpgradeScalesHitPoints)
{
    Probe* unit = Make(&red);
    // Half of the maximum, so the ratio can be checked after the upgrade: 50 of 100 must become
    // 100 of 200.
    unit->SetHitPoints(50);
    unit->UpgradeTemplate(); // nothing better offered
    EXPECT_EQ(unit->GetTemplateRef(), kTank);

    red.best[kTank >> 16] = kBetterTank;
    // Number 0 of a record is its class. The better tank is offered but has another class than the
    // unit, so the template must stay.
    services.records[kBetterTank].numbers[0] = int32_t(ClassId::Building);
    unit->UpgradeTemplate(); // another class: refused
    EXPECT_EQ(unit->GetTemplateRef(), kTank);

    services.records[kBetterTank].numbers[0] = int32_t(ClassId::Unit);
    unit->UpgradeTemplate();
    EXPECT_EQ(unit->GetTemplateRef(), kBetterTank);
    EXPECT_EQ(unit->GetMaxHitPoints(), 200);
    EXPECT_EQ(unit->GetHitPoints(), 100);
    EXPECT_EQ(unit->GetMesh(), services.meshes["big tank"].get());
    // The new record names no second mesh: the old one stays.
    EXPECT_EQ(unit->GetSecondMesh(), services.meshes["tank"].get());
    EXPECT_EQ(services.meshes["tank"]->refs, 2);
    unit->Release();
}

TEST_F(ActiveExperienceTest, WeaponQueries)
{
    Probe* unit = Make(&red);
    // Without any weapon the sums are -1, which keeps "no weapon" apart from weapons that add up
    // to 0.
    EXPECT_EQ(unit->GetWeaponDamageSum(), -1);
    EXPECT_EQ(unit->GetWeaponElectricSum(), -1);
    EXPECT_EQ(unit->HasNonPassiveWeapon(), 0);
    FakeMount* gun = Part(kGun);
    FakeMount* pod = Part(kAmmo);
    auto* plate = new FakeMount; // not a weapon: never counted
    // Opens slot 2 for a mount, as number 30 does for slot 1.
    services.records[kTank].numbers[31] = 1;
    unit->MountObject(gun, 1, 0);
    unit->MountObject(plate, 2, 0);
    unit->MountSubObject(pod, 2);
    // The values are kind, damage, electric damage and range, then rounds and fire mode.
    active.weapons[gun] = {5, 10, 0, 600, 0, 0};
    active.weapons[pod] = {7, 4, 3, 300, 0, 0};
    // Large values on purpose: if the plate were counted, the sums and the range below would be
    // far off.
    active.weapons[plate] = {1, 1000, 1000, 10000, 0, 0};
    // Gun and pod give 10 + 4 damage and 0 + 3 electric damage. The pod counts although it hangs
    // on a plate that is no weapon itself.
    EXPECT_EQ(unit->GetWeaponDamageSum(), 14);
    EXPECT_EQ(unit->GetWeaponElectricSum(), 3);
    // The gun's 600 is the longest range and comes back in a coarser unit as 2.
    EXPECT_EQ(unit->GetLongestWeaponRange(), 2);
    EXPECT_EQ(unit->HasFireAtWillWeapon(), 1);
    EXPECT_EQ(unit->HasNonPassiveWeapon(), 1);
    // Only the pod's kind 7 was non-passive. With kind 6 on the pod and 5 on the gun, no such
    // weapon is left.
    active.weapons[pod].kind = 6;
    EXPECT_EQ(unit->HasNonPassiveWeapon(), 0);
    EXPECT_EQ(unit->HasRegisteredWeaponMount(), 1); // initialised weapons carry flag bit 0

    unit->SetHitPoints(40);
    // Both RefillToMaximum and ClearDamage return 1 only if they changed something, so the
    // repeated call returns 0.
    EXPECT_EQ(unit->RefillToMaximum(), 1);
    EXPECT_EQ(unit->RefillToMaximum(), 0);
    unit->HitNoSource({}, -1, 0, 5, 0);
    EXPECT_EQ(unit->ClearDamage(), 1);
    EXPECT_EQ(unit->GetDisableCounter(), 0);
    EXPECT_EQ(unit->ClearDamage(), 0);
    unit->Release();
    for (FakeMount* part : {gun, pod, plate})
        part->Release();
}

} // namespace active_experience_test
