/*
 * Tests the map object through its public calls, with the world, meshes and template records
 * replaced by fakes that log what is asked of them. The fixture binds those fakes first and then
 * registers template 0x10000, which a test may adjust before it sets an object up from it. Virtual
 * callbacks are observed through subclasses that write strings to a list, so order and arguments
 * are compared together. Objects made with new end in Release, which the destroy test checks by
 * counting live instances.
 */
#include "objects/map_object.h"

#include <gtest/gtest.h>

#include "core/containers/tables.h"
#include "tests/objects/object_fakes.h"

using namespace objtest;

namespace map_object_test {

namespace {

// Records how a map object was killed and destroyed.
class Victim : public CMapObject {
public:
    // Both overrides record without calling the base, so a killed victim goes no further and can
    // still be inspected on the stack.
    std::vector<std::string> events;
    void OnRemoved(int killed) override { events.push_back("removed " + std::to_string(killed)); }
    void Destroyed(int overkill, uint32_t hitFlags) override
    {
        events.push_back("destroyed " + std::to_string(overkill) + " " + std::to_string(hitFlags));
    }
};

// A remains object: a map object of a chosen class that records its placement.
class Remains : public CMapObject {
public:
    // Decides how the destroy code treats the remains: Passive ones are placed by cell and then
    // hit with the overkill, MapObject ones go to the exact position and are not hit.
    CTypeMask classId = ClassId::MapObject;
    // Returned by SetOwner; 0 refuses the owner, and the remains are then expected to be dropped
    // with nothing logged.
    int acceptOwner = 1;
    std::vector<std::string>* log = nullptr;
    int* alive = nullptr;

    // Both pointers must outlive the object: the destructor still writes through alive, so a
    // missing Release shows up as a count above 0.
    Remains(std::vector<std::string>* l, int* a) : log(l), alive(a) { ++*alive; }
    ~Remains() override { --*alive; }
    uint32_t GetClassId() const override { return classId; }
    int SetOwner(CWorldPlayer*) override { return acceptOwner; }
    void AfterCreate(int32_t value) override { log->push_back("after create " + std::to_string(value)); }
    // Logs only and does not call the base, so placing the remains adds no cell entry to the
    // world's call list.
    int SetCellPosition(int x, int y, int layer, int heading, int flags) override
    {
        log->push_back("cell " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(layer) +
                       " heading " + std::to_string(heading) + " flags " + std::to_string(flags));
        return 1;
    }
    int SetPosition(const SMapPosition& p, const SDirection& d, int flags) override
    {
        log->push_back("position " + std::to_string(p.x) + "," + std::to_string(p.y) + " heading " +
                       std::to_string(d.heading) + " flags " + std::to_string(flags));
        return 1;
    }
    // Returns 0 for not died and takes off no hit points, so the blow cannot start a destruction
    // of the remains themselves.
    int HitNoSource(const SMapPosition&, int, int damage, int, uint32_t flags) override
    {
        log->push_back("hit " + std::to_string(damage) + " flags " + std::to_string(flags));
        return 0;
    }
};

// A made-up address that serves only as a non-null owner and must never be dereferenced; the fakes
// ignore the player they are handed.
CWorldPlayer* const kPlayer = reinterpret_cast<CWorldPlayer*>(uintptr_t(0x7000));

class OwnedMapObject : public CMapObject {
public:
    CWorldPlayer* GetOwner() override { return kPlayer; }
};

// A test's local objects are destroyed before the fixture's members, so both fakes outlive the
// stack objects that may still call them.
class MapObjectTest : public ::testing::Test {
protected:
    FakeServices services;
    FakeWorld world;

    void SetUp() override
    {
        // The destruction effect starts at this slot: the offset takes it from the object's
        // 3200,5120 to 3216,5112 in the destroy test.
        services.AddMesh("body").slots[45] = {16, -8, 0};
        FakeRecord& record = services.AddRecord(0x10000, "tank", "body", ClassId::MapObject);
        // The bit above the low half shows that it is masked off: the tests expect 200, not 65736.
        record.numbers[16] = 0x10000 | 200; // maximum hit points in the low 16 bits
        record.numbers[18] = 25;            // armour percent
    }
};

} // namespace

TEST_F(MapObjectTest, TemplateSetUpGivesHitPointsVisibilityAndNeverLitFlag)
{
    // Bit 0x40 of value 21 is what IsNeverLit is expected to report.
    services.records[0x10000].numbers[21] = 0x40;
    CMapObject object;
    ASSERT_EQ(object.InitFromTemplate(0x10000), 1);
    EXPECT_EQ(object.GetHitPoints(), 200);
    EXPECT_EQ(object.GetMaxHitPoints(), 200);
    EXPECT_EQ(object.GetSeenMask(), 0xFFFF);
    EXPECT_EQ(object.GetSingleTile(), 1u);
    EXPECT_TRUE(object.IsNeverLit());
    // An initialised object is its own host; after Uninitialise the getter gives null.
    EXPECT_EQ(object.GetHostObject(), &object);
    object.Uninitialise();
    EXPECT_EQ(object.GetHostObject(), nullptr);

    CMapObject missing;
    // No record exists under 0x30000, so the set-up reports 0 and the maximum stays at 0.
    EXPECT_EQ(missing.InitFromTemplate(0x30000), 0);
    EXPECT_EQ(missing.GetMaxHitPoints(), 0);
}

TEST_F(MapObjectTest, SetCellPositionPlacesAtTheTileCentre)
{
    CMapObject object;
    EXPECT_EQ(object.SetCellPosition(3, 5, 1, 64, 1), 1);
    // A tile is 256 units wide and the object goes to its middle: 3 * 256 + 128 = 896 and 5 * 256
    // + 128 = 1408. Layer 1 becomes 8192 (0x2000) in z.
    EXPECT_EQ(object.GetPosition(), (SMapPosition{896, 1408, 8192}));
    EXPECT_EQ(object.GetHeading(), 64);
    EXPECT_EQ(object.GetLayer(), 1);
    EXPECT_TRUE(object.HasFlags(ObjectFlag::Placed));
    EXPECT_LT(object.GetVariant(), 4);
    EXPECT_EQ(world.calls, (std::vector<std::string>{"add to cell", "register id"}));

    // Leaving and entering within one cell keeps a single-tile object where it is listed.
    world.calls.clear();
    object.SetSingleTile(1);
    // Bit 1 of the flags leaves the old cell and bit 0 enters the new one, so 3 is a move. 900 /
    // 256 is still column 3, hence no world calls, while 2000 / 256 gives column 7, and the object
    // leaves before it enters.
    object.SetPosition({900, 1410, 8192}, {}, 3);
    EXPECT_TRUE(world.calls.empty());
    object.SetPosition({2000, 1410, 8192}, {}, 3);
    EXPECT_EQ(world.calls, (std::vector<std::string>{"remove from cell", "add to cell"}));
    // Leaving without entering again takes the Placed flag away.
    object.SetPosition(object.GetPosition(), {}, 2);
    EXPECT_FALSE(object.HasFlags(ObjectFlag::Placed));
}

TEST_F(MapObjectTest, HitAppliesArmourAndCapsOverkill)
{
    // Each row is one hit on a fresh victim; an empty event list means that neither callback ran.
    struct Case {
        int hitPoints;
        int damage;
        uint32_t flags;
        bool placed;
        int died;
        int hitPointsAfter;
        std::vector<std::string> events;
    };
    // Armour of 25 % lets 75 % of the damage through. In the fifth row 40 becomes 30, which is 20
    // more than the 10 points left, so the overkill is 20. In the sixth, 70000 - 10 = 69990 is cut
    // to 65535. The healing row ends at 210, so the template's maximum of 200 is no cap there.
    const std::vector<Case> cases = {
        {200, 40, 0, true, 0, 170, {}},  // 25 % armour: 30
        {200, 41, 0, true, 0, 170, {}},  // 30.75 rounds toward 0
        {200, 40, 1, true, 0, 160, {}},  // hit flag 0 ignores armour
        {200, -10, 1, true, 0, 210, {}}, // negative damage heals
        {10, 40, 0, true, 1, 0, {"removed 1", "destroyed 20 0"}},
        {10, 70000, 1, true, 1, 0, {"removed 1", "destroyed 65535 1"}},
        {10, 40, 0, false, 1, 0, {}}, // not placed in a world: dies without being killed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        Victim victim;
        ASSERT_EQ(victim.InitFromTemplate(0x10000), 1);
        victim.SetHitPoints(c.hitPoints);
        // Setting the bit directly avoids the world's cell and id calls; this flag alone decides
        // here whether a death reaches the callbacks.
        if (c.placed)
            victim.SetFlagBits(ObjectFlag::Placed);
        // Starts non-zero to prove that Hit writes 0 through the pointer in each row, healing and
        // death included.
        int shield = 7;
        EXPECT_EQ(victim.Hit(nullptr, {}, -1, c.damage, 0, c.flags, &shield, 1), c.died);
        EXPECT_EQ(shield, 0);
        EXPECT_EQ(victim.GetHitPoints(), c.hitPointsAfter);
        EXPECT_EQ(victim.events, c.events);
        victim.Uninitialise();
    }
}

TEST_F(MapObjectTest, DamageEffectBelowHalfAtMostEveryHundredTicks)
{
    // Replaces the -1 that AddRecord stores here, so the object has a damage effect to launch.
    services.records[0x10000].numbers[11] = 0x10005;
    CMapObject object;
    ASSERT_EQ(object.InitFromTemplate(0x10000), 1);
    // Hit flag 1 bypasses the armour, so the hit points run 100, 90, 80, 70 over the four hits.
    world.tick = 50;
    object.HitNoSource({}, 2, 100, 0, 1); // 100 left: not below half
    world.tick = 150;
    object.HitNoSource({}, 2, 10, 0, 1); // 90: below half, 150 ticks since notice 0
    world.tick = 250;
    object.HitNoSource({}, -1, 10, 0, 1); // only 100 ticks later: no effect
    // This is 101 ticks after the notice at 150: the gap has to be more than 100, not equal to it.
    world.tick = 251;
    object.HitNoSource({}, -1, 10, 0, 1);
    EXPECT_EQ(world.calls, (std::vector<std::string>{"damage effect 2", "damage effect -1"}));
    // The silent hit at 250 cannot have moved the notice tick, or the one at 251 would have come 1
    // tick later and been silent too.
    EXPECT_EQ(object.GetDamageNoticeTick(), 251u);
    object.Uninitialise();
}

TEST_F(MapObjectTest, DestroyedSpawnsEffectAndRemains)
{
    // std::map keeps references to its elements valid when others are inserted, so this one
    // survives the AddRecord calls below.
    FakeRecord& record = services.records[0x10000];
    record.numbers[13] = 0x10001; // destruction effect
    record.numbers[15] = 0x10002; // remains
    services.AddRecord(0x10001, "boom", "", ClassId::AnimatedEffect);
    services.AddRecord(0x10002, "wreck", "");

    struct Case {
        CTypeMask effectClass;
        CTypeMask remainsClass;
        int acceptOwner;
        bool noRemainsFlag;
        std::vector<std::string> worldCalls;
        std::vector<std::string> remainsLog;
    };
    // World calls come in a fixed order: id withdrawn, effect, remains. 65537 and 65538 are
    // 0x10001 and 0x10002 in decimal. Cell 12,20 is 3200 / 256 = 12.5 rounded down and 5120 / 256
    // = 20. In the third row the remains are created but refuse their owner; in the last they are
    // not asked for at all.
    const std::vector<Case> cases = {
        {ClassId::AnimatedEffect,
         ClassId::Passive,
         1,
         false,
         {"unregister id", "animated 65537 at 3216,5112 heading 32 seen 65535", "create 65538"},
         {"after create -1", "cell 12,20,0 heading 32 flags 1", "hit 30 flags 2"}},
        {ClassId::MapEffect,
         ClassId::MapObject,
         1,
         false,
         {"unregister id", "spawn 65537 at 3216,5112 heading 32", "create 65538"},
         {"after create -1", "position 3200,5120 heading 32 flags 1"}},
        {ClassId::MapEffect,
         ClassId::MapObject,
         0,
         false,
         {"unregister id", "spawn 65537 at 3216,5112 heading 32", "create 65538"},
         {}},
        {ClassId::MapEffect, ClassId::MapObject, 1, true, {"unregister id", "spawn 65537 at 3216,5112 heading 32"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remainsLog.size());
        // Value 0 holds the record's class, which chooses between an animated effect and a spawn
        // sequence.
        services.records[0x10001].numbers[0] = int32_t(c.effectClass);
        std::vector<std::string> log;
        int alive = 0;
        auto* remains = new Remains(&log, &alive);
        remains->classId = c.remainsClass;
        remains->acceptOwner = c.acceptOwner;
        // The table now holds the remains' only reference, which passes to whoever asks the world
        // for this template.
        world.creations[0x10002] = remains;
        world.calls.clear();

        auto* object = new OwnedMapObject;
        ASSERT_EQ(object->InitFromTemplate(0x10000), 1);
        // Flags 0 neither enters nor leaves a cell, so the call list still begins with the destroy
        // chain.
        object->SetPosition({3200, 5120, 0}, {32, 0, 0}, 0);
        if (c.noRemainsFlag)
            object->SetFlagBits(ObjectFlag::NoRemains);
        // In the first row the 30 and the 2 come back in the remains' log as the blow passed on to
        // them.
        object->Destroyed(30, 2);
        EXPECT_FALSE(object->HasFlags(ObjectFlag::Alive));
        EXPECT_EQ(world.calls, c.worldCalls);
        EXPECT_EQ(log, c.remainsLog);
        object->Release();
        // The remains were released by the destroy chain (or never taken).
        for (auto& [ref, pending] : world.creations)
            pending->Release();
        world.creations.clear();
        EXPECT_EQ(alive, 0);
    }
}

TEST_F(MapObjectTest, MapEffectLivesItsTicksAndStaysOutOfTileLookups)
{
    auto* effect = new CMapEffect;
    EXPECT_EQ(effect->GetVariant(), 41 % 4); // drawn at construction
    EXPECT_EQ(effect->IsTileObject(), 0);
    EXPECT_EQ(effect->IsMapPresent(), 0);
    EXPECT_EQ(effect->GetKind(), 0);
    // Set by hand, as this effect was not set up from a template; the tick that ends its life has
    // to clear it.
    effect->SetFlagBits(ObjectFlag::Alive);
    EXPECT_EQ(effect->SetLife(2), 1);
    EXPECT_EQ(effect->IsWithinLife(), 1);
    EXPECT_EQ(effect->Tick(0), 1);
    EXPECT_EQ(effect->GetRemainingLife(), 1);
    EXPECT_EQ(effect->GetTotalLife(), 2);
    EXPECT_TRUE(effect->HasFlags(ObjectFlag::Alive));
    // The tick that takes the remaining life from 1 to 0 is the one that returns 0.
    EXPECT_EQ(effect->Tick(0), 0);
    EXPECT_FALSE(effect->HasFlags(ObjectFlag::Alive));
    EXPECT_EQ(effect->Tick(0), 1); // no life left to count
    effect->Release();

    CMapObject plain;
    EXPECT_EQ(plain.IsTileObject(), 1);
    EXPECT_EQ(plain.IsMapPresent(), 1);
}

TEST_F(MapObjectTest, PassMarkHandsTheObjectOutOncePerPass)
{
    CMapObject object;
    EXPECT_EQ(object.TakePassMark(0), nullptr); // not initialised
    ASSERT_EQ(object.InitFromTemplate(0x10000), 1);
    // The object is handed out when its stamp for this pass differs from the world's counter,
    // which starts at 1, and it then takes on that value.
    EXPECT_EQ(object.TakePassMark(0), &object);
    EXPECT_EQ(object.TakePassMark(0), nullptr); // reached again through another cell
    EXPECT_EQ(object.TakePassMark(1), &object); // the other pass keeps its own stamp
    // Raising the counter makes the old stamp stale, so nothing on the object needs a reset
    // between passes.
    world.passes[0] = 2;
    EXPECT_EQ(object.TakePassMark(0), &object);
    object.Uninitialise();
}

// The defaults of a plain map object: it is entered and left at its own position and heading,
// docks nothing, has its top twice its mesh's height above its z, and no defender answers.
TEST_F(MapObjectTest, EntryExitDockAndTopDefaults)
{
    // Relies on the mesh added in SetUp; for an unknown name operator[] would insert an empty
    // pointer.
    services.meshes["body"]->height = 40;
    CMapObject object;
    ASSERT_EQ(object.InitFromTemplate(0x10000), 1);
    object.AssignPosition({0x0A80, 0x0B80, 0x2000 | 300});
    object.SetPosition(object.GetPosition(), {96, 0, 0}, 0);
    SMapPosition entry, exit;
    // Start at -1 so that an output left unwritten would fail the checks below.
    int entryHeading = -1, exitHeading = -1;
    object.GetEntryPoint(&entry, &entryHeading);
    object.GetExitPoint(&exit, &exitHeading);
    for (const SMapPosition& p : {entry, exit}) {
        EXPECT_EQ(p.x, 0x0A80);
        EXPECT_EQ(p.y, 0x0B80);
        EXPECT_EQ(p.z, 0x2000 | 300);
    }
    EXPECT_EQ(entryHeading, 96);
    EXPECT_EQ(exitHeading, 96);
    EXPECT_EQ(object.DockStep(nullptr, 0, 0), -1);
    // The z is 8192 + 300 = 8492, and twice the height of 40 brings the top to 8572.
    EXPECT_EQ(object.GetTopHeight(), (0x2000 | 300) + 80) << "layer bits included";
    EXPECT_EQ(object.OfferIncoming(nullptr, 3), 0);
    object.Uninitialise();
}

TEST_F(MapObjectTest, PassageEntrancesOfThePlainMapObjectAreNone)
{
    CMapObject passage;
    auto* a = new CGameObject;
    auto* b = new CGameObject;
    CGameObjectRefArray entrances;
    entrances.Add(a); // the array holds its own references
    entrances.Add(b);
    EXPECT_EQ(a->GetRefCount(), 2);
    // The array comes in filled: the call has to empty it, which drops the array's references and
    // leaves the test's own one on each object.
    passage.CollectPassageEntrances(entrances);
    EXPECT_EQ(entrances.GetCount(), 0);
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_EQ(passage.GetPassageExit(), nullptr);
    a->Release();
    b->Release();
}

} // namespace map_object_test
