/*
 * Drives object creation from templates and from unit designs against the fakes, and checks the
 * result by the exact order of calls in the shared log. The fixture registers a small set of
 * template records and script modules before a test runs. After it, the fixture checks that live
 * objects, mesh references and script references are back where they started, so a leak on a
 * success or failure path fails the test that caused it. Other tests ask only for the class id,
 * armed state and flying state that a design or a live object yields.
 */
#include "objects/system/object_creation.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/objects/system/creation_fakes.h"
#include "tests/objects/object_fakes.h"
#include "objects/system/class_registry.h"

using namespace objtest;
using namespace creationtest;

namespace creationtest {

SCreationLog& Log()
{
    static SCreationLog log;
    return log;
}

// Lower-case digits without prefix or padding, so 0x10002 appears in the expected logs as 10002.
// Eight digits and the terminator fit the buffer.
std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// Reads the kind from byte 15 and the variant from byte 14 only; keys that differ in other bytes
// give the same text.
std::string DescribeScriptKey(const SKey16& key)
{
    return "kind " + std::to_string(key.bytes[15]) + " variant " + std::to_string(key.bytes[14]);
}

} // namespace creationtest

namespace {

// These static objects register the classes before main runs the tests. The ids 0x2300101 and
// 0x4300101 appear in no template record: they are what a 0x300101 chassis becomes with a 0x202 or
// a 0x1002 part.
TClassRegistration<TFakeCreated<0x300101>> s_unit;
TClassRegistration<TFakeCreated<0x2300101>> s_unit23;
TClassRegistration<TFakeCreated<0x4300101>> s_unit43;
TClassRegistration<TFakeCreated<0x10101>> s_building;
TClassRegistration<TFakeCreated<0x102>> s_weapon;
TClassRegistration<TFakeCreated<0x202>> s_part202;
TClassRegistration<TFakeCreated<0x1002>> s_part1002;

// A counted class that is no game object.
struct SystemRecord : CRefPersistent {
    static constexpr CTypeMask kClassId = 0x01000004;
    uint32_t GetClassId() const override { return kClassId; }
};
// Registered so that creation can find the class and must then turn it down for not being a game
// object, a different failure from an id nobody registered.
TClassRegistration<SystemRecord> s_system;

constexpr int32_t kChassis = 0x10000;
constexpr int32_t kFlyingChassis = 0x10001;
constexpr int32_t kBuilding = 0x10002;
constexpr int32_t kGun = 0x20000;   // weapon kind 1
constexpr int32_t kFlare = 0x20001; // weapon kind 5
constexpr int32_t kDecoy = 0x20002; // weapon kind 6
constexpr int32_t kPart202 = 0x20003;
constexpr int32_t kPart1002 = 0x20004;
constexpr int32_t kUnknownClass = 0x30000;
constexpr int32_t kSystemClass = 0x30001;

// An invented address that must not be dereferenced. The fakes ignore the pointer, so it only has
// to differ from null.
CWorldPlayer* const kOwner = reinterpret_cast<CWorldPlayer*>(0x1000);

class ObjectCreationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log is static and outlives a test, so old calls and failure switches have to be
        // cleared here.
        Log() = SCreationLog{};
        services.AddMesh("m");
        services.AddRecord(kChassis, "Chassis", "m", 0x300101);
        // Puts 32 into number 43. Apart from the name, this is the only difference from the plain
        // chassis record, so it alone accounts for the flying result in the class tests.
        services.AddRecord(kFlyingChassis, "Flyer", "m", 0x300101).numbers[43] = 4 << 3;
        services.AddRecord(kBuilding, "Depot", "m", 0x10101);
        // Number 29 holds the weapon kind. The three weapons share class 0x102 and differ in this
        // value, which decides whether they arm a unit.
        services.AddRecord(kGun, "Gun", "m", 0x102).numbers[29] = 1;
        services.AddRecord(kFlare, "Flare", "m", 0x102).numbers[29] = 5;
        services.AddRecord(kDecoy, "Decoy", "m", 0x102).numbers[29] = 6;
        services.AddRecord(kPart202, "Carrier", "m", 0x202);
        services.AddRecord(kPart1002, "Digger", "m", 0x1002);
        services.AddRecord(kUnknownClass, "Odd", "m", 0x7770001);
        services.AddRecord(kSystemClass, "Record", "m", SystemRecord::kClassId);
        // The count covers the whole program, so tests compare with this starting value and not
        // with zero.
        liveBefore = CGameObject::GetLiveObjectCount();
        // Ten modules, both variants of five kinds, so that a default script can be found. The
        // tests here reach kind 0 for an armed ground unit and kind 1 for an unarmed one.
        for (uint8_t kind : {0, 1, 3, 6, 8})
            for (uint8_t variant : {0, 1})
                scripts.Add(MakeUnitScriptKey(kind, variant));
    }
    // Runs while the fakes are still alive, since they are members of the fixture. One mesh
    // reference remains when no object is left, and modules loaded during creation must have been
    // released again.
    void TearDown() override
    {
        EXPECT_EQ(CGameObject::GetLiveObjectCount(), liveBefore);
        EXPECT_EQ(services.meshes["m"]->refs, 1);
        EXPECT_EQ(scripts.TotalRefs(), 0);
    }

    // Fills the slots from 0 up; the first value of a pair is the part, the second the part
    // stacked on it, and -1 means none. The list must not be longer than the design's part array.
    static CUnitDesign Design(int32_t chassis, std::vector<std::pair<int32_t, int32_t>> parts = {})
    {
        CUnitDesign design;
        design.templateRef = chassis;
        for (size_t i = 0; i < parts.size(); ++i) {
            design.parts[i][0] = parts[i].first;
            design.parts[i][1] = parts[i].second;
        }
        return design;
    }

    FakeServices services;
    FakeScripts scripts;
    FakeCreationServices owners;
    int liveBefore = 0;
};

TEST_F(ObjectCreationTest, TemplateObjectsAreSetUpOwnedAndTold)
{
    CGameObject* object = CreateObjectFromTemplate(kBuilding, kOwner, 1);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClassId(), 0x10101u);
    // The caller gets the one reference and has to release it, or the count in TearDown is off.
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(Log().calls, (std::vector<std::string>{"init 10002", "owner", "after create 10002 -1"}));
    object->Release();

    Log().calls.clear();
    // The bare form stops after set-up: neither an owner nor an after-create call may show in the
    // log.
    object = CreateBareObjectFromTemplate(kGun);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Log().calls, (std::vector<std::string>{"init 20000"}));
    object->Release();

    // Without a world of its own, the objects' world service creates through the same path.
    Log().calls.clear();
    object = ObjectServices::World().CreateObjectFromTemplate(kBuilding, nullptr, 0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Log().calls, (std::vector<std::string>{"init 10002"}));
    object->Release();
}

// Walks the failure points in the order creation meets them, from the missing record to the
// refused owner. The last two have a complete record and class, so an object already exists when
// they fail and has to be destroyed again.
TEST_F(ObjectCreationTest, TemplateCreationFailuresLeaveNothing)
{
    struct SCase {
        const char* what;
        int32_t ref;
        bool failInit;
        bool failOwner;
    } const cases[] = {
        {"no record", 0x7FFF0000, false, false},
        {"class not registered", kUnknownClass, false, false},
        {"class is no game object", kSystemClass, false, false},
        {"set-up fails", kBuilding, true, false},
        {"owner refused", kBuilding, false, true},
    };
    for (const SCase& c : cases) {
        // Clears the failure switches of the previous case, which would otherwise make this one
        // fail for the wrong reason.
        Log() = SCreationLog{};
        if (c.failInit)
            Log().failInit.insert(c.ref);
        Log().failOwner = c.failOwner;
        EXPECT_EQ(CreateObjectFromTemplate(c.ref, kOwner, 1), nullptr) << c.what;
        EXPECT_EQ(CGameObject::GetLiveObjectCount(), liveBefore) << c.what;
    }
}

TEST_F(ObjectCreationTest, DesignMakesTheObjectInOrder)
{
    CUnitDesign design = Design(kChassis, {{kGun, kFlare}, {-1, kGun}, {kGun, -1}});
    // With -1 and no name of its own the object is given its type name, hence "name Type" at the
    // end of the log. The script test shows that design number 7 without a name leads to no name
    // call.
    design.designNumber = -1;
    design.shieldIndex = 2;
    design.extraPairs.Add({12, 3});

    CGameObject* object = CreateObjectFromDesign(design, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetRefCount(), 1);
    const std::vector<std::string> expected = {
        "init 10000", "after create 10000 -1", "design number -1", "shield 2",
        // slot 0: the gun, then the flare stacked on it; slot 1 has no part, so its second is skipped
        "init 20000", "mount 20000 0 0", "after create 20000 -1", "init 20001", "mount 20001 0 1", "mount 20001 -1 0",
        "after create 20001 -1", "init 20000", "mount 20000 2 0", "after create 20000 -1",
        // armed, on the ground, no owner: the default script of kind 0 and the first variant
        "script kind 0 variant 0", "name Type", "apply design"};
    EXPECT_EQ(Log().calls, expected);
    // Creation must have dropped its own reference to the gun after mounting it, or the count
    // would be 2.
    CGameObject* gun = object->GetMountedObject(0, 0);
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->GetRefCount(), 1); // only the mount holds it
    ASSERT_NE(gun->GetMountedObject(0, 0), nullptr);
    EXPECT_EQ(gun->GetMountedObject(0, 0)->GetTemplateRef(), kFlare);
    // Releasing the host frees the whole chain: its mounts let go of the guns, and the first gun
    // lets go of the flare.
    object->Release();
}

TEST_F(ObjectCreationTest, DesignFailuresReleaseEverythingMadeSoFar)
{
    struct SCase {
        const char* what;
        int32_t chassis;
        std::set<int32_t> failInit;
        std::set<int> failMount;
        bool failOwner;
        bool noDefaultScript;
    } const cases[] = {
        {"no chassis record", 0x7FFF0000, {}, {}, false, false},
        {"chassis class not registered", kUnknownClass, {}, {}, false, false},
        {"chassis set-up", kChassis, {kChassis}, {}, false, false},
        {"owner refused", kChassis, {}, {}, true, false},
        {"part set-up in slot 1", kChassis, {kDecoy}, {}, false, false},
        {"mount of slot 1 refused", kChassis, {}, {1}, false, false},
        {"stacked part set-up", kChassis, {kFlare}, {}, false, false},
        {"no unit script", kChassis, {}, {}, false, true},
    };
    for (const SCase& c : cases) {
        Log() = SCreationLog{};
        Log().failInit = c.failInit;
        Log().failMount = c.failMount;
        Log().failOwner = c.failOwner;
        // The modules are not added again, so this case has to stay last; a later one would find
        // no default script either.
        if (c.noDefaultScript)
            scripts.modules.clear();
        // Slot 0 is complete with gun and flare before slot 1 is tried, so the slot 1 failures
        // have mounted and stacked objects to clean up. The owner is not null because the
        // refused-owner case needs the owner step to run.
        const CUnitDesign design = Design(c.chassis, {{kGun, kFlare}, {kDecoy, -1}});
        EXPECT_EQ(CreateObjectFromDesign(design, kOwner), nullptr) << c.what;
        EXPECT_EQ(CGameObject::GetLiveObjectCount(), liveBefore) << c.what;
        // Repeated inside the loop although TearDown checks it too, so that the message names the
        // case that leaked.
        EXPECT_EQ(services.meshes["m"]->refs, 1) << c.what;
        // Applying the design is the final step of a successful creation, so its absence shows
        // that creation stopped at the failure.
        EXPECT_EQ(std::count(Log().calls.begin(), Log().calls.end(), "apply design"), 0) << c.what;
    }
}

// Parts can change the class of a unit chassis, but a building keeps 0x10101 and stays unarmed
// even with a gun. Weapon kind 1 arms from either place in a pair, so {flare, gun} is armed, while
// {-1, gun} is not because an empty first part hides the second.
TEST_F(ObjectCreationTest, ClassOfADesign)
{
    struct SCase {
        const char* what;
        CUnitDesign design;
        uint32_t classId;
        bool armed;
        bool flying;
    } const cases[] = {
        {"plain chassis", Design(kChassis), 0x300101, false, false},
        {"flying chassis", Design(kFlyingChassis), 0x300101, false, true},
        {"not a unit", Design(kBuilding, {{kGun, -1}}), 0x10101, false, false},
        {"0x1002 part wins over an earlier weapon", Design(kChassis, {{kGun, -1}, {-1, -1}, {kPart1002, -1}}),
         0x4300101, true, false},
        {"0x202 part", Design(kChassis, {{kPart202, -1}}), 0x2300101, false, false},
        {"0x202 part stacked", Design(kFlyingChassis, {{kFlare, kPart202}}), 0x2300101, false, true},
        {"weapon kinds 5 and 6 do not arm", Design(kChassis, {{kFlare, kDecoy}, {kDecoy, kFlare}}), 0x300101, false,
         false},
        {"a stacked weapon arms", Design(kChassis, {{kFlare, kGun}}), 0x300101, true, false},
        {"an empty part hides its stacked one", Design(kChassis, {{-1, kGun}}), 0x300101, false, false},
    };
    for (const SCase& c : cases) {
        // Both start as true so that a false result proves the call wrote it.
        bool armed = true, flying = true;
        EXPECT_EQ(GetTemplateClassKind(c.design, &armed, &flying), c.classId) << c.what;
        EXPECT_EQ(armed, c.armed) << c.what;
        EXPECT_EQ(flying, c.flying) << c.what;
    }
}

// Asks the same questions of a finished object, where the answer has to come from what is mounted
// and no longer from the design. In the first unit only the gun stacked on the flare can arm it,
// since a flare does not.
TEST_F(ObjectCreationTest, ClassOfALiveObject)
{
    CGameObject* unit = CreateObjectFromDesign(Design(kFlyingChassis, {{kFlare, kGun}}), nullptr);
    ASSERT_NE(unit, nullptr);
    bool armed = false, flying = false;
    EXPECT_EQ(GetObjectClassKind(unit, &armed, &flying), 0x300101u);
    EXPECT_TRUE(armed);
    EXPECT_TRUE(flying);
    unit->Release();

    unit = CreateObjectFromDesign(Design(kChassis, {{kDecoy, -1}}), nullptr);
    ASSERT_NE(unit, nullptr);
    // Both flags are still true from the first unit, so the false results below show that they are
    // written again.
    EXPECT_EQ(GetObjectClassKind(unit, &armed, &flying), 0x300101u);
    EXPECT_FALSE(armed);
    EXPECT_FALSE(flying);
    unit->Release();
    EXPECT_EQ(GetObjectClassKind(nullptr, &armed, &flying), 0u);
}

TEST_F(ObjectCreationTest, UnitScriptAndNameOfADesign)
{
    // Kind 42 is not among the modules of SetUp, so this key is found only because the test adds
    // it below.
    const SKey16 own = MakeUnitScriptKey(42, 0);
    // No module is added for this key; the last case expects creation to fall back to the default
    // script and still use the design's own name.
    SKey16 missing{};
    missing.bytes[0] = 9;
    struct SCase {
        const char* what;
        SKey16 identifier;
        CWorldPlayer* owner;
        int playerType;
        int32_t designNumber;
        const char16_t* name;
        // For an unarmed ground chassis the default is kind 1. Its variant is 0 without an owner
        // or with an owner of type 1, and 1 with an owner of type 2.
        std::vector<std::string> tail; // the log from the script on
    } const cases[] = {
        {"default, no owner", {}, nullptr, 0, -1, u"", {"script kind 1 variant 0", "name Type", "apply design"}},
        {"default, owner of type 1", {}, kOwner, 1, -1, u"", {"script kind 1 variant 0", "name Type", "apply design"}},
        {"default, owner of type 2", {}, kOwner, 2, 7, u"", {"script kind 1 variant 1", "apply design"}},
        {"own script and name", own, nullptr, 0, 7, u"Rex", {"script kind 42 variant 0", "name Rex", "apply design"}},
        {"own script missing", missing, kOwner, 2, -1, u"Rex", {"script kind 1 variant 1", "name Rex", "apply design"}},
    };
    scripts.Add(own);
    for (const SCase& c : cases) {
        Log() = SCreationLog{};
        owners.playerType = c.playerType;
        CUnitDesign design = Design(kChassis);
        std::memcpy(design.identifier, c.identifier.bytes, 16);
        design.designNumber = c.designNumber;
        design.name = c.name;
        CGameObject* object = CreateObjectFromDesign(design, c.owner);
        ASSERT_NE(object, nullptr) << c.what;
        // Looks for the first entry that starts with "script". If there is none, the compared
        // range is empty and the expectation fails with the case's name.
        auto script = std::find_if(Log().calls.begin(), Log().calls.end(),
                                   [](const std::string& s) { return s.rfind("script", 0) == 0; });
        EXPECT_EQ(std::vector<std::string>(script, Log().calls.end()), c.tail) << c.what;
        object->Release();
    }
    // Buildings are not commandable: no script is asked for.
    scripts.requested.clear();
    CGameObject* depot = CreateObjectFromDesign(Design(kBuilding), nullptr);
    ASSERT_NE(depot, nullptr);
    // Checks the requested keys and not the log, since a load that found nothing would leave no
    // script line.
    EXPECT_TRUE(scripts.requested.empty());
    depot->Release();
}

} // namespace
