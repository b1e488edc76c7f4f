/*
 * Checks that a unit design survives saving, loading, copying, comparison, reading from a live
 * object and expansion into an entry and back. SaveBytes and LoadBytes carry designs through
 * memory streams, so layout and damage can be checked on plain byte vectors. The fixture fills
 * fake services with a few records and binds fake rules into the program context; expected sums,
 * permissions and shield results trace back to the numbers it enters. The last two cases need no
 * fixture and cover the pair array and the default shield lookup.
 */
#include "objects/designs/unit_design.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/containers/array_stream.h"
#include "core/io/streams/memory_stream.h"
#include "objects/active/active.h"
#include "objects/game_object.h"
#include "support/fuzz.h"
#include "tests/objects/object_fakes.h"

using namespace objtest;

namespace unit_design_test {

namespace {

// References share a table when their upper bits match: 0x10001 and 0x10002 both lie in 0x10000,
// while the gun and the ammo lie in different tables. The type comparison below depends on this.
constexpr int32_t kChassis = 0x10001;
constexpr int32_t kOtherChassis = 0x10002;
constexpr int32_t kGun = 0x20001;
constexpr int32_t kTurret = 0x20002; // takes a second object
constexpr int32_t kAmmo = 0x30001;
constexpr int32_t kShieldTable = 0x40000;

std::vector<uint8_t> SaveBytes(CUnitDesign& design)
{
    void* block = nullptr;
    int length = 0;
    {
        // The inner scope destroys the stream before block and length are read, so the copy below
        // is taken once writing has ended.
        CMemoryStream stream(&block, &length, kStreamWrite);
        EXPECT_EQ(design.Save(&stream), 1);
    }
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length);
    std::free(block);
    return bytes;
}

// Loads the bytes into design; the stream's error state afterwards.
int32_t LoadBytes(std::vector<uint8_t> bytes, CUnitDesign& design)
{
    void* block = bytes.empty() ? nullptr : bytes.data();
    int length = int(bytes.size());
    CMemoryStream stream(&block, &length, kStreamRead);
    // Load returns 1 for damaged data as well, so callers have to look at the returned error state
    // to learn whether the design was read.
    EXPECT_EQ(design.Load(&stream), 1);
    return stream.GetError();
}

void PutWord(std::vector<uint8_t>& bytes, size_t at, int32_t value) { std::memcpy(&bytes[at], &value, 4); }

// A live object whose mounts and class the test sets.
class LiveObject : public CGameObject {
public:
    uint32_t classId = 0x1;
    CGameObject* mounted[4] = {};

    uint32_t GetClassId() const override { return classId; }
    CGameObject* GetMountedObject(int index, int) override
    {
        return index >= 0 && index < 4 ? mounted[index] : nullptr;
    }
};

class FakeRules : public CUnitDesignRules {
public:
    int32_t shield = -1;
    uint32_t unitFlags = 0x55;
    int flagCalls = 0;

    int32_t GetShieldIndex(CGameObject*) override { return shield; }
    // The fixed pair lets a result of Set be recognised as coming from the rules and not from the
    // mounted object's own template.
    void GetCombinedPart(CGameObject*, int32_t* first, int32_t* second) override
    {
        *first = kTurret;
        *second = kAmmo;
    }
    uint32_t ComputeUnitFlags(const CUnitDesign&) override
    {
        ++flagCalls;
        return unitFlags;
    }
};

class UnitDesignTest : public ::testing::Test {
protected:
    FakeServices services;
    FakeWorld world;
    FakeRules rules;

    void SetUp() override
    {
        services.AddMesh("m");
        // Price at value 6, time at value 7.
        FakeRecord& chassis = services.AddRecord(kChassis, "tank", "m");
        chassis.numbers[6] = 100;
        chassis.numbers[7] = 10;
        chassis.numbers[27] = kShieldTable;
        // The permission of place i is number 29 + i, so leaving numbers 30 and 32 unset bars
        // places 1 and 3.
        chassis.numbers[29] = 1; // places 0 and 2 permitted
        chassis.numbers[31] = 3;
        services.AddRecord(kOtherChassis, "hover", "m").numbers[27] = -1;
        FakeRecord& gun = services.AddRecord(kGun, "gun", "m");
        gun.numbers[6] = 20;
        gun.numbers[7] = 2;
        FakeRecord& turret = services.AddRecord(kTurret, "turret", "m");
        turret.numbers[6] = 30;
        turret.numbers[7] = 3;
        turret.numbers[19] = 1;
        FakeRecord& ammo = services.AddRecord(kAmmo, "ammo", "m");
        ammo.numbers[6] = 5;
        ammo.numbers[7] = 1;
        // The reference is the table from the chassis's number 27 with the shield index in the low
        // bits, 0x40000 | 2. A shield's price is its number 0, not number 6.
        services.AddRecord(kShieldTable | 2, "shield", "").numbers[0] = 1000;
        ProgramContext().Bind<CUnitDesignRules>(&rules);
    }
    // The context holds a bare pointer to a fixture member, so it must be unbound before rules is
    // destroyed.
    void TearDown() override { ProgramContext().Bind<CUnitDesignRules>(nullptr); }

    static CUnitDesign Sample()
    {
        CUnitDesign design;
        design.designNumber = 3;
        design.relatedDesign = 1;
        design.templateRef = kChassis;
        design.flags = 0x12;
        // Time 17 and price 160 differ from the record sums without shield, 16 and 155, so a load
        // that recalculated them would be noticed.
        design.time = 17;
        design.price = 160;
        design.shieldIndex = 2;
        design.identifier[0] = 0xAB;
        design.identifier[15] = 0xCD;
        design.parts[0][0] = kGun;
        design.parts[2][0] = kTurret;
        design.parts[2][1] = kAmmo;
        design.name = u"Raider";
        design.extraPairs.Add({7, 8});
        return design;
    }
};

} // namespace

TEST_F(UnitDesignTest, EmptyDesignStreamsInTheFixedLayout)
{
    CUnitDesign design;
    const std::vector<uint8_t> bytes = SaveBytes(design);
    // numbers, template name, four words, identifier, eight part names, name count, pair count
    // and grow step.
    ASSERT_EQ(bytes.size(), size_t(4 + 4 + 4 + 16 + 16 + 8 * 4 + 4 + 8));
    // The template and all eight parts are -1 and are saved as names of length 0, four zero bytes
    // each. Apart from the three words of -1, the 88 bytes are therefore zero.
    std::vector<uint8_t> expected(bytes.size(), 0);
    PutWord(expected, 0, -1);
    PutWord(expected, 4, -1);
    PutWord(expected, 24, -1); // shield index after template, flags, time, price
    EXPECT_EQ(bytes, expected);

    // Loading into a filled design shows that old parts, pairs and name are replaced, not merged.
    // Equals ignores the name and the design numbers, so those are checked separately.
    CUnitDesign loaded = Sample();
    EXPECT_EQ(LoadBytes(bytes, loaded), kStreamGood);
    EXPECT_EQ(loaded.Equals(design), 1);
    EXPECT_EQ(loaded.name.GetLength(), 0);
    EXPECT_EQ(loaded.designNumber, -1);
}

TEST_F(UnitDesignTest, SavedDesignLoadsByRecordNames)
{
    CUnitDesign design = Sample();
    std::vector<uint8_t> bytes = SaveBytes(design);
    // The template is saved by name: "tank" after the two numbers.
    EXPECT_EQ(bytes[8], 4);
    EXPECT_EQ(std::memcmp(&bytes[12], "tank", 4), 0);

    CUnitDesign loaded;
    EXPECT_EQ(LoadBytes(bytes, loaded), kStreamGood);
    EXPECT_EQ(loaded.Equals(design), 1);
    EXPECT_EQ(loaded.designNumber, 3);
    EXPECT_EQ(loaded.relatedDesign, 1);
    EXPECT_EQ(loaded.flags, 0x12u);
    EXPECT_EQ(loaded.time, 17u);
    EXPECT_EQ(loaded.price, 160u);
    EXPECT_TRUE(loaded.name == u"Raider");

    // Records that are gone from the database load as none; the rest of the stream still reads.
    services.records.erase(kTurret);
    services.records.erase(kAmmo);
    CUnitDesign partial;
    // The stream still carries the names of both erased records; each lookup that finds nothing
    // gives -1 without setting the stream's error.
    EXPECT_EQ(LoadBytes(bytes, partial), kStreamGood);
    EXPECT_EQ(partial.templateRef, kChassis);
    EXPECT_EQ(partial.parts[0][0], kGun);
    EXPECT_EQ(partial.parts[2][0], -1);
    EXPECT_EQ(partial.parts[2][1], -1);
    EXPECT_TRUE(partial.name == u"Raider");
    ASSERT_EQ(partial.extraPairs.GetCount(), 1);
    EXPECT_EQ(partial.extraPairs[0], (SDesignPair{7, 8}));
}

TEST_F(UnitDesignTest, DamagedStreamsAreRefusedWithoutCrashing)
{
    CUnitDesign design = Sample();
    const std::vector<uint8_t> good = SaveBytes(design);
    const size_t pairCount = good.size() - 8 - 8;   // count, grow step, one pair
    const size_t nameCount = pairCount - 6 * 2 - 4; // "Raider" before it
    // These two checks guard the offset arithmetic: after a layout change the cases below would
    // otherwise patch some other field.
    ASSERT_EQ(good[nameCount], 6);
    ASSERT_EQ(good[pairCount], 1);

    struct Case {
        const char* what;
        size_t at;
        int32_t word;
        size_t cut; // bytes kept (0 = all)
    };
    // An offset or cut of 0 means that step is skipped. Cutting at size - 4 loses the second word
    // of the one pair; cutting at nameCount + 6 keeps the count of 6 but just one of the six
    // 16-bit characters.
    const Case cases[] = {
        {"huge name", nameCount, 0x7FFFFFFF, 0},          {"negative name", nameCount, -5, 0},
        {"negative pair count", pairCount, -1, 0},        {"pair count past the end", pairCount, 1000000, 0},
        {"huge grow step", pairCount + 4, 0x40000000, 0}, {"grow step below -1", pairCount + 4, -2, 0},
        {"cut inside the pairs", 0, 0, good.size() - 4},  {"cut inside the name", 0, 0, nameCount + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        if (c.at)
            PutWord(bytes, c.at, c.word);
        if (c.cut)
            bytes.resize(c.cut);
        CUnitDesign loaded;
        EXPECT_NE(LoadBytes(bytes, loaded), kStreamGood);
    }
    // A failure inside the pair list is kStreamRefused.
    std::vector<uint8_t> cut = good;
    cut.resize(good.size() - 4);
    CUnitDesign loaded;
    EXPECT_EQ(LoadBytes(cut, loaded), kStreamRefused);
    EXPECT_EQ(loaded.extraPairs.GetCount(), 0);
}

// Damaged designs load whole or are refused, down to the name and the pairs.
TEST_F(UnitDesignTest, DamagedDesignsNeverCrashTheReader)
{
    CUnitDesign design = Sample();
    design.extraPairs.Add({9, 10});
    CUnitDesign bare;
    int good = 0;
    // One seed has parts, a name and two pairs, the other is empty. Each altered input must either
    // set the stream's error or give a design within the stored limits.
    testsupport::FuzzReader({SaveBytes(design), SaveBytes(bare)}, 2000, [&](const uint8_t* data, size_t size) {
        CUnitDesign loaded;
        if (LoadBytes(std::vector<uint8_t>(data, data + size), loaded) != kStreamGood)
            return;
        ++good;
        EXPECT_LE(loaded.extraPairs.GetGrowStep(), kMaxStoredGrowStep);
        EXPECT_LE(loaded.name.GetLength(), CUnitDesign::kMaxNameLength);
    });
    // If no input were accepted, the limits above would never have been checked and the case would
    // pass on nothing.
    EXPECT_GT(good, 0);
}

TEST_F(UnitDesignTest, ComparisonsTellBuildsAndTypesApart)
{
    const CUnitDesign base = Sample();
    struct Case {
        const char* what;
        void (*change)(CUnitDesign&);
        // The comparisons get looser from left to right, so in each row a 1 is followed by 1s.
        // Equals includes the extra pairs, SameBuild leaves them out, and SameTypes also ignores
        // shield and identifier and needs just matching tables.
        int equals, sameBuild, sameTypes;
    };
    // Replacing 0x10001 by 0x10002 stays in table 0x10000, so the types still match; kGun in place
    // of kAmmo moves from 0x30000 to 0x20000, so they do not. A dropped part becomes -1, which
    // also counts as another type.
    const Case cases[] = {
        {"copy", [](CUnitDesign&) {}, 1, 1, 1},
        {"numbers, price and name",
         [](CUnitDesign& d) {
             d.designNumber = 9;
             d.price = 1;
             d.name = u"x";
             d.flags = 0;
         },
         1, 1, 1},
        {"extra pair value", [](CUnitDesign& d) { d.extraPairs[0].second = 9; }, 0, 1, 1},
        {"extra pair count",
         [](CUnitDesign& d) {
             d.extraPairs.Add({7, 8});
         },
         0, 1, 1},
        {"other chassis of the same table", [](CUnitDesign& d) { d.templateRef = kOtherChassis; }, 0, 0, 1},
        {"second of another table", [](CUnitDesign& d) { d.parts[2][1] = kGun; }, 0, 0, 0},
        {"shield", [](CUnitDesign& d) { d.shieldIndex = -1; }, 0, 0, 1},
        {"identifier", [](CUnitDesign& d) { d.identifier[7] = 1; }, 0, 0, 1},
        {"part dropped", [](CUnitDesign& d) { d.parts[0][0] = -1; }, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUnitDesign other(base);
        c.change(other);
        EXPECT_EQ(base.Equals(other), c.equals);
        EXPECT_EQ(base.SameBuild(other), c.sameBuild);
        EXPECT_EQ(base.SameTypes(other), c.sameTypes);
    }
}

TEST_F(UnitDesignTest, CopiesAreIndependent)
{
    CUnitDesign original = Sample();
    CUnitDesign copy;
    copy = original;
    copy.extraPairs[0].first = 1;
    copy.name += u'!';
    EXPECT_EQ(original.extraPairs[0].first, 7);
    EXPECT_TRUE(original.name == u"Raider");
    // An assignment that emptied the target before reading the source would lose the pair here.
    const CUnitDesign& same = copy;
    copy = same; // self-assignment keeps the pairs
    EXPECT_EQ(copy.extraPairs.GetCount(), 1);
}

TEST_F(UnitDesignTest, SetTakesTheDesignOfALiveObject)
{
    LiveObject chassis, gun, turret, ammo, combined;
    ASSERT_EQ(chassis.InitFromTemplate(kChassis), 1);
    ASSERT_EQ(gun.InitFromTemplate(kGun), 1);
    ASSERT_EQ(turret.InitFromTemplate(kTurret), 1);
    ASSERT_EQ(ammo.InitFromTemplate(kAmmo), 1);
    // The ammo hangs on the turret, not on the chassis, so Set has to look one level further down
    // for a place's second object.
    turret.mounted[0] = &ammo;
    // This class makes Set ask the rules for the pair of references; the object is not initialised
    // from a template, so it has none to offer.
    combined.classId = 0x1802;
    chassis.mounted[0] = &gun;
    chassis.mounted[1] = &turret;
    chassis.mounted[3] = &combined;
    rules.shield = 2;

    CUnitDesign design;
    // Set with an object keeps the name and the extra pairs, but resets the design number to -1
    // and the identifier to zero.
    design.name = u"kept";
    design.extraPairs.Add({1, 1});
    design.identifier[3] = 9;
    design.designNumber = 5;
    design.Set(&chassis);
    EXPECT_EQ(design.templateRef, kChassis);
    EXPECT_EQ(design.shieldIndex, 2);
    const int32_t parts[4][2] = {{kGun, -1}, {kTurret, kAmmo}, {-1, -1}, {kTurret, kAmmo}};
    EXPECT_EQ(std::memcmp(design.parts, parts, sizeof parts), 0);
    // chassis + gun + two turrets + two ammo, plus the shield's price.
    EXPECT_EQ(design.time, 10u + 2 + 2 * 3 + 2 * 1);
    // The total is 1190. The shield's 1000 goes into the price alone; the time above stays at 20.
    EXPECT_EQ(design.price, 100u + 20 + 2 * 30 + 2 * 5 + 1000);
    EXPECT_EQ(design.flags, 0u); // not a unit chassis
    EXPECT_EQ(design.designNumber, -1);
    EXPECT_EQ(design.identifier[3], 0);
    EXPECT_TRUE(design.name == u"kept");
    EXPECT_EQ(design.extraPairs.GetCount(), 1);

    // A missing shield record adds nothing; a unit chassis gets its flags from the rules.
    rules.shield = 7;
    chassis.classId = 0x300101;
    design.Set(&chassis);
    EXPECT_EQ(design.price, 100u + 20 + 2 * 30 + 2 * 5);
    EXPECT_EQ(design.flags, 0x55u);

    // Without rules there is no shield; null resets to the empty design.
    ProgramContext().Bind<CUnitDesignRules>(nullptr);
    // With no rules bound, the combined object at mount 3 cannot be split, so its place stays
    // empty.
    CUnitDesign fresh(&chassis);
    EXPECT_EQ(fresh.shieldIndex, -1);
    EXPECT_EQ(fresh.parts[3][0], -1);
    EXPECT_EQ(fresh.name.GetLength(), 0);
    // Unlike a call with an object, null also clears the name and the extra pairs.
    design.Set(nullptr);
    EXPECT_EQ(design.Equals(CUnitDesign()), 1);
    EXPECT_EQ(design.price, 0u);
    EXPECT_EQ(design.name.GetLength(), 0);
}

TEST_F(UnitDesignTest, EntryExpandsPlacesFromTheRecords)
{
    CUnitDesign design = Sample();
    design.parts[1][0] = kGun;  // place 1 is not permitted by the chassis
    design.parts[0][1] = kAmmo; // a gun takes no second object
    CUnitDesignEntry entry(design);
    EXPECT_EQ(entry.templateRef, kChassis);
    EXPECT_EQ(entry.shieldIndex, 2);
    EXPECT_EQ(entry.value, 0);
    EXPECT_TRUE(entry.name == u"Raider");

    struct Expected {
        uint32_t flags;
        int32_t permission, part, secondWord, second;
    };
    // Unsuitable choices are kept and only the flags tell them apart: place 0 holds the ammo
    // without SecondChosen because a gun takes none, and place 1 holds the gun without Permitted.
    const Expected expected[4] = {
        {DesignPlace::Permitted | DesignPlace::PartChosen, 1, kGun, 0, kAmmo},
        {DesignPlace::PartChosen, 0, kGun, 0, -1},
        {DesignPlace::Permitted | DesignPlace::PartChosen | DesignPlace::TakesSecond | DesignPlace::SecondChosen, 3,
         kTurret, 1, kAmmo},
        {0, 0, -1, 0, -1},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entry.places[i].flags, expected[i].flags);
        EXPECT_EQ(entry.places[i].permission, expected[i].permission);
        EXPECT_EQ(entry.places[i].part, expected[i].part);
        EXPECT_EQ(entry.places[i].secondWord, expected[i].secondWord);
        EXPECT_EQ(entry.places[i].second, expected[i].second);
    }

    // Back to a design: the build survives, the numbers do not.
    EXPECT_EQ(design.EqualsEntry(entry), 1);
    CUnitDesign back(entry);
    // This holds only because the entry kept the unsuitable ammo and gun; dropping them while
    // expanding would make the designs differ.
    EXPECT_EQ(back.Equals(design), 1);
    EXPECT_EQ(back.designNumber, -1);
    EXPECT_EQ(back.price, 0u);
    entry.extraPairs.Add({2, 0});
    EXPECT_EQ(design.EqualsEntry(entry), 0);

    // A turret without its second object: bit 2 only.
    design.parts[2][1] = -1;
    entry.SetFromDesign(design);
    EXPECT_EQ(entry.places[2].flags, DesignPlace::Permitted | DesignPlace::PartChosen | DesignPlace::TakesSecond);

    // No chassis: every place is empty, whatever the pairs say.
    design.templateRef = -1;
    entry.value = 4;
    entry.SetFromDesign(design);
    for (const SDesignPlace& place : entry.places) {
        EXPECT_EQ(place.flags, 0u);
        EXPECT_EQ(place.part, -1);
        EXPECT_EQ(place.second, -1);
    }
    EXPECT_EQ(entry.value, 0);
}

TEST(PairArrayTest, GrowingFillsNewPairsWithTwoZero)
{
    CPairArray pairs;
    pairs.SetSize(3, -1, 1);
    ASSERT_EQ(pairs.GetCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pairs[i], (SDesignPair{2, 0}));
    // Changed before growing to 40, to show that existing pairs are carried over and just the
    // added ones become {2, 0}.
    pairs[0] = {5, 5};
    pairs.SetSize(40, 0, 1);
    EXPECT_EQ(pairs[0], (SDesignPair{5, 5}));
    EXPECT_EQ(pairs[39], (SDesignPair{2, 0}));
    // The first word decides: 1 is below 2, although 9 is above 0.
    EXPECT_EQ(pairs.GetLess()(SDesignPair{1, 9}, SDesignPair{2, 0}), 1);
    pairs.Clear();
    EXPECT_EQ(pairs.GetCount(), 0);
    EXPECT_EQ(pairs.GetData(), nullptr);
}

TEST(UnitDesignRulesDefault, ShieldIndexIsTheActiveObjectsShieldType)
{
    FakeServices services;
    services.AddMesh("hull");
    FakeRecord& record = services.AddRecord(0x10001, "Walker", "hull", ClassId::Active);
    record.numbers[ActiveValue::ShieldType] = 0x90000;
    // Both objects come from the same record, so the different answers below depend on the
    // object's class and state, not on the record's shield type.
    auto* walker = new CActive;
    ASSERT_EQ(walker->InitFromTemplate(0x10001), 1);
    auto* plain = new CMapObject;
    ASSERT_EQ(plain->InitFromTemplate(0x10001), 1);
    CUnitDesignRules& rules = UnitDesignRules::Get();
    // The record names a shield type, but the object has no shield index until SetShield is
    // called.
    EXPECT_EQ(rules.GetShieldIndex(walker), -1);
    walker->SetShield(2);
    EXPECT_EQ(rules.GetShieldIndex(walker), 2);
    EXPECT_EQ(rules.GetShieldIndex(plain), -1);
    EXPECT_EQ(rules.GetShieldIndex(nullptr), -1);
    walker->Release();
    plain->Release();
}

} // namespace unit_design_test
