/*
 * Exercises equipment objects as one link in a chain of carriers, with an active object at the top
 * and mounted objects or sub-objects below. The fixture registers template records and fake
 * services first, because setting up an object from a template reads them. A test then links a
 * carrier, runs AfterCreate to take over the mount geometry, and only afterwards sets headings or
 * turns. Reference counts are checked along the way: a mount place holds a reference, while the
 * link back to the carrier does not. The last two tests save equipment to memory, damage the bytes
 * and check that loading is refused without leaving an object alive.
 */
#include "objects/equipment.h"

#include <gtest/gtest.h>

#include <memory>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/containers/tables.h"
#include "core/io/streams/memory_stream.h"
#include "support/owned_stream.h"
#include "core/io/saved/object_stream.h"
#include "tests/objects/object_fakes.h"
#include "objects/active/active.h"
#include "objects/active/active_services.h"

using namespace objtest;

namespace equipment_test {

namespace {

using testsupport::SStreamBlock;

// A made-up address that gives the owner queries something recognisable to return. The tests only
// compare it, and no player object exists behind it.
CWorldPlayer* const kPlayer = reinterpret_cast<CWorldPlayer*>(uintptr_t(0x7000));

// A carrier on the map: reports a hook offset and an arc for what is mounted on it.
class Bearer : public CActive {
public:
    // Settable because the rest heading depends on the class of the bearer. A test that changes it
    // must do so before AfterCreate runs on the equipment.
    CTypeMask classId = ClassId::Active;
    SMapOffset hook{10, -20, 30};
    int8_t centre = 0;
    // Together with centre 0 this is the free arc: 128 to either side covers the whole circle of
    // 256 headings. Even 127 already counts as limited.
    uint8_t halfWidth = 128;
    uint16_t seen = 0x00F0;
    int colour = 5;

    uint32_t GetClassId() const override { return classId; }
    // The asking object is ignored, so whatever is mounted on this carrier gets the same hook.
    void GetMountPoint(CGameObject*, SMapOffset* out) override { *out = hook; }
    void GetMountPointAngles(CGameObject*, int8_t* c, uint8_t* w) override
    {
        *c = centre;
        *w = halfWidth;
    }
    uint16_t GetSeenMask() override { return seen; }
    int GetColour() override { return colour; }
    CWorldPlayer* GetOwner() override { return kPlayer; }
};

// A mounted object that records what its equipment passes on to it.
class Probe : public CGameObject {
public:
    // Borrowed from the test, which must keep it alive as long as the probe can be called. With
    // null, Note does nothing.
    std::vector<std::string>* log = nullptr;
    int sight = 0;

    void Note(const std::string& what)
    {
        if (log)
            log->push_back(what);
    }
    bool leaveOnWorldRemoved = false;
    // The note is written after the unmount, so it reads a member of this object when the carrier
    // has already dropped its reference. That works only if the caller keeps its own reference for
    // the length of the call, which the forwarding test relies on.
    void OnWorldRemoved(CWorld*) override
    {
        if (leaveOnWorldRemoved && GetCarrier())
            GetCarrier()->UnmountObject(this, -1); // may drop the last reference but one
        Note("world removed");
    }
    int Tick(uint32_t flags) override
    {
        Note("tick " + std::to_string(flags));
        return 1;
    }
    // Returns false on purpose: the gun's own SpawnRemains is still expected to return true, so
    // the mounted object's answer must not decide the result.
    bool SpawnRemains(int damage, uint32_t flags) override
    {
        Note("remains " + std::to_string(damage) + " " + std::to_string(flags));
        return false;
    }
    int GetSightRange() override { return sight; }
    void ReleaseLinks(int stage) override { Note("release links " + std::to_string(stage)); }
};

// Mesh points with an arc: point 0 of the gun's mesh.
class ArcMeshes : public CActiveWorld {
public:
    // Not owned. It is compared by address to recognise the gun's mesh, and the fixture sets it in
    // SetUp.
    IObjectMesh* mesh = nullptr;
    int8_t centre = 0;
    uint8_t halfWidth = 128;

    // The object installs itself in the program context for its own lifetime. The destructor binds
    // null instead of restoring an earlier binding, so two of these must not overlap.
    ArcMeshes() { ProgramContext().Bind<CActiveWorld>(this); }
    ~ArcMeshes() override { ProgramContext().Bind<CActiveWorld>(nullptr); }
    // For another mesh or another point the outputs stay untouched and false is returned, so the
    // caller has to bring its own values for that case.
    bool GetMeshPointAngles(IObjectMesh* which, int point, int8_t* c, uint8_t* w) override
    {
        if (which != mesh || point != 0)
            return false;
        *c = centre;
        *w = halfWidth;
        return true;
    }
};

constexpr int32_t kGunRef = 0x30001;
constexpr int32_t kHullRef = 0x10001;
constexpr int32_t kWreckRef = 0x40001;

class EquipmentTest : public ::testing::Test {
protected:
    FakeServices services;
    FakeWorld world;
    ArcMeshes gunMesh;

    void SetUp() override
    {
        services.AddMesh("hull");
        gunMesh.mesh = &services.AddMesh("gun");
        FakeRecord& gun = services.AddRecord(kGunRef, "Gun", "gun", ClassId::Equipment);
        // 0x104 is 260, and its low byte is 4. That 4 is the step size behind the expected
        // headings in the turning tables.
        gun.numbers[EquipmentValue::TurnSpeed] = 0x104; // only the low byte counts
        gun.numbers[EquipmentValue::PitchSpeed] = 3;
        gun.numbers[EquipmentValue::SightRange] = 700;
        services.AddRecord(kHullRef, "Hull", "hull", ClassId::Active);
    }

    // The caller owns the one reference that comes with the new object and must release it. EXPECT
    // is used because the fatal ASSERT macros cannot appear in a function that returns a value.
    CEquipment* NewEquipment()
    {
        auto* equipment = new CEquipment;
        EXPECT_EQ(equipment->InitFromTemplate(kGunRef), 1);
        return equipment;
    }
    Bearer* NewBearer()
    {
        auto* bearer = new Bearer;
        EXPECT_EQ(bearer->InitFromTemplate(kHullRef), 1);
        return bearer;
    }
    // A gun mounted on a new bearer that gives it the arc, turned to `heading`.
    CEquipment* GunOnArc(Bearer** unit, int8_t centre, uint8_t halfWidth, uint8_t heading)
    {
        *unit = NewBearer();
        (*unit)->centre = centre;
        (*unit)->halfWidth = halfWidth;
        CEquipment* gun = NewEquipment();
        // Only the link is set here, so neither object holds the other and the test releases both.
        // The gun goes first, while the carrier it points to still exists.
        gun->SetCarrier(*unit);
        // Must come between the other two calls: it reads the arc from the carrier set before it,
        // and it turns the gun to its rest heading, which would overwrite a heading set earlier.
        gun->AfterCreate(-1);
        gun->SetRelativeHeading(heading);
        return gun;
    }
    Probe* NewProbe(std::vector<std::string>* log = nullptr)
    {
        auto* probe = new Probe;
        probe->log = log;
        // Template -1 succeeds without a record, so a probe needs no mesh and nothing registered
        // in the services.
        EXPECT_EQ(probe->InitFromTemplate(-1), 1);
        return probe;
    }
};

} // namespace

TEST_F(EquipmentTest, TemplateSetUpTakesTurnAndPitchSpeed)
{
    CEquipment* gun = NewEquipment();
    EXPECT_EQ(gun->GetClassId(), 2u);
    EXPECT_EQ(gun->GetTurnSpeed(), 4);
    EXPECT_EQ(gun->GetPitchSpeed(), 3);
    // No record has this reference, so set-up reports 0. The gun can still be released normally
    // after the failed second set-up.
    EXPECT_EQ(gun->InitFromTemplate(0x7777), 0);
    gun->Release();
}

TEST_F(EquipmentTest, MountingReplacesAndKeepsExistingCarriers)
{
    CEquipment* gun = NewEquipment();
    Probe* first = NewProbe();
    Probe* second = NewProbe();
    CEquipment* elsewhere = NewEquipment();

    // The two numbers do not select separate places. This object goes in with 3 and 1, yet
    // mounting another with 0 and 0 below replaces it.
    EXPECT_EQ(gun->MountObject(first, 3, 1), 1);
    EXPECT_EQ(first->GetCarrier(), gun);
    // One reference belongs to the test and one to the gun.
    EXPECT_EQ(first->GetRefCount(), 2);

    // Replacing: the old object loses the reference but keeps its carrier link.
    second->SetCarrier(elsewhere);
    EXPECT_EQ(gun->MountObject(second, 0, 0), 1);
    EXPECT_EQ(gun->GetMountedObject(0, 0), second);
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(first->GetCarrier(), gun);
    EXPECT_EQ(second->GetCarrier(), elsewhere) << "an existing carrier is not changed";

    // Mounting the same object again keeps it.
    EXPECT_EQ(gun->MountObject(second, 0, 0), 1);
    // Still two: mounting the object that is already there must not add another reference, nor
    // drop the last one on the way.
    EXPECT_EQ(second->GetRefCount(), 2);

    // Unmounting another object than the mounted one leaves the mounted one in place.
    EXPECT_EQ(gun->UnmountObject(first, -1), 0);
    EXPECT_EQ(gun->GetMountedObject(0, 0), second);
    EXPECT_EQ(gun->UnmountObject(second, -1), 1);
    EXPECT_EQ(gun->GetMountedObject(0, 0), nullptr);
    // The unmount clears a carrier link only if it points to the gun. This one named another
    // object from the start and survives.
    EXPECT_EQ(second->GetCarrier(), elsewhere);
    // An empty mount place gives 0 here, whereas emptying an already empty sub-object place gives
    // 1 in the next test.
    EXPECT_EQ(gun->UnmountIndex(0, 0), 0);

    // The replaced object still points to the gun, which is released first below. Clearing the
    // link keeps its own teardown from asking a destroyed carrier to unmount it. For the same
    // reason the second object is released before the carrier it names.
    first->SetCarrier(nullptr);
    for (CGameObject* object : {static_cast<CGameObject*>(gun), static_cast<CGameObject*>(first),
                                static_cast<CGameObject*>(second), static_cast<CGameObject*>(elsewhere)})
        object->Release();
}

TEST_F(EquipmentTest, SubObjectPlaces)
{
    CEquipment* gun = NewEquipment();
    Probe* rounds[5];
    for (Probe*& round : rounds)
        round = NewProbe();

    struct Step {
        const char* what;
        // Receives the gun and the array of rounds as arguments, since a lambda must capture
        // nothing to convert to a plain function pointer.
        int (*op)(CEquipment*, Probe**);
        int result;
        const char* places; // which rounds sit in places 0..3 afterwards ('-' empty)
    };
    // The steps share one gun, so each starts from the places the previous one left and their
    // order matters. Index -1 has three meanings: the first free place when mounting, a search for
    // the object when unmounting it, and all places in UnmountSubIndex. A place outside 0 to 3 is
    // refused with 0.
    const Step steps[] = {
        {"first free place", [](CEquipment* g, Probe** r) { return g->MountSubObject(r[0], -1); }, 1, "0---"},
        {"place 2", [](CEquipment* g, Probe** r) { return g->MountSubObject(r[2], 2); }, 1, "0-2-"},
        {"occupied place is not replaced", [](CEquipment* g, Probe** r) { return g->MountSubObject(r[1], 2); }, 0,
         "0-2-"},
        {"index 4", [](CEquipment* g, Probe** r) { return g->MountSubObject(r[1], 4); }, 0, "0-2-"},
        {"index -2", [](CEquipment* g, Probe** r) { return g->MountSubObject(r[1], -2); }, 0, "0-2-"},
        {"fill", [](CEquipment* g, Probe** r) { return g->MountSubObject(r[1], -1) + g->MountSubObject(r[3], -1); }, 2,
         "0123"},
        {"full", [](CEquipment* g, Probe** r) { return g->MountSubObject(r[4], -1); }, 0, "0123"},
        {"look up place 2", [](CEquipment* g, Probe** r) { return g->UnmountSubObject(r[2], -1); }, 1, "01-3"},
        {"not held", [](CEquipment* g, Probe** r) { return g->UnmountSubObject(r[4], -1); }, 0, "01-3"},
        {"wrong place", [](CEquipment* g, Probe** r) { return g->UnmountSubObject(r[1], 0); }, 0, "01-3"},
        {"index 4 unmount", [](CEquipment* g, Probe** r) { return g->UnmountSubObject(r[1], 4); }, 0, "01-3"},
        {"empty place", [](CEquipment* g, Probe**) { return g->UnmountSubIndex(2); }, 1, "01-3"},
        {"place 0", [](CEquipment* g, Probe**) { return g->UnmountSubIndex(0); }, 1, "-1-3"},
        {"out of range", [](CEquipment* g, Probe**) { return g->UnmountSubIndex(7); }, 0, "-1-3"},
        {"all", [](CEquipment* g, Probe**) { return g->UnmountSubIndex(-1); }, 1, "----"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.op(gun, rounds), step.result);
        for (int place = 0; place < 4; ++place) {
            const char want = step.places[place];
            // A digit names the round by its index, so '2' gives rounds[2] and '-' expects an
            // empty place.
            CGameObject* expected = want == '-' ? nullptr : rounds[want - '0'];
            EXPECT_EQ(gun->GetSubObject(place), expected) << "place " << place;
        }
        // All five rounds are checked after each step, including those the step did not name. A
        // refused mount that still took a reference, or an unmount that left the carrier link
        // behind, shows up at once.
        for (int i = 0; i < 5; ++i) {
            const bool held = std::string(step.places).find(char('0' + i)) != std::string::npos;
            EXPECT_EQ(rounds[i]->GetRefCount(), held ? 2 : 1) << "round " << i;
            EXPECT_EQ(rounds[i]->GetCarrier(), held ? gun : nullptr) << "round " << i;
        }
    }
    EXPECT_EQ(gun->GetSubObject(4), nullptr);
    // Unlike the mount calls, a lookup gives -1 no special meaning: it is out of range and yields
    // null.
    EXPECT_EQ(gun->GetSubObject(-1), nullptr);

    // Template set-up and uninitialisation empty every place.
    gun->MountSubObject(rounds[0], 1);
    // Setting up the same gun a second time must give back what it held, so the round is down to
    // the test's own reference afterwards.
    ASSERT_EQ(gun->InitFromTemplate(kGunRef), 1);
    EXPECT_EQ(gun->GetSubObject(1), nullptr);
    EXPECT_EQ(rounds[0]->GetRefCount(), 1);
    gun->MountSubObject(rounds[1], 0);
    gun->MountObject(rounds[2], 0, 0);
    // Empties the mount place as well as the sub-object places and clears the carrier links, which
    // lets the rounds be released after the gun.
    gun->Uninitialise();
    EXPECT_EQ(gun->GetSubObject(0), nullptr);
    EXPECT_EQ(gun->GetMountedObject(0, 0), nullptr);
    EXPECT_EQ(rounds[1]->GetCarrier(), nullptr);
    EXPECT_EQ(rounds[2]->GetRefCount(), 1);
    gun->Release();
    for (Probe* round : rounds)
        round->Release();
}

// Both objects sit at index 0, one in the mount place and one in a sub-object place. The request
// to let go of the round must therefore be matched by object and not by index alone.
TEST_F(EquipmentTest, SubObjectThatUninitialisesDoesNotCostTheMountedObject)
{
    CEquipment* gun = NewEquipment();
    Probe* mounted = NewProbe();
    Probe* round = NewProbe();
    gun->MountObject(mounted, 0, 0);
    gun->MountSubObject(round, 0);
    round->Uninitialise(); // asks its carrier to unmount it
    EXPECT_EQ(gun->GetMountedObject(0, 0), mounted);
    gun->Release();
    mounted->Release();
    round->Release();
}

TEST_F(EquipmentTest, BearerOfNestedEquipmentIsTheFirstActiveObjectUpTheChain)
{
    Bearer* unit = NewBearer();
    CEquipment* outer = NewEquipment();
    CEquipment* inner = NewEquipment();
    unit->SetPosition({0x1000, 0x2000, 0}, {64, 0, 0}, 0);
    // The unit only carries the outer equipment, while the inner one is mounted and so is held by
    // the outer. AfterCreate then runs from the top of the chain downwards.
    outer->SetCarrier(unit);
    outer->AfterCreate(-1);
    outer->MountObject(inner, 0, 0);
    inner->AfterCreate(-1);

    EXPECT_EQ(outer->GetBearer(), unit);
    EXPECT_EQ(inner->GetBearer(), unit);
    EXPECT_EQ(inner->GetSeenMask(), 0x00F0);
    EXPECT_EQ(inner->GetColour(), 5);
    EXPECT_EQ(inner->GetBearerOwner(), kPlayer);

    // Headings up the chain.
    outer->SetRelativeHeading(16);
    inner->SetRelativeHeading(8);
    // The sum runs over the whole chain, 64 + 16 + 8 = 88. The carriers' heading leaves out the
    // object's own 8 and gives 80. The variant with an argument puts 200 in place of the bearer's
    // 64 and gives 216. The heading on the bearer leaves out the 64 and gives 24.
    EXPECT_EQ(inner->GetAbsoluteHeading(), 64 + 16 + 8);
    EXPECT_EQ(inner->GetCarriersHeading(), 64 + 16);
    EXPECT_EQ(inner->GetCarriersHeadingWith(200), uint8_t(200 + 16));
    EXPECT_EQ(inner->GetHeadingOnBearer(), 16 + 8);
    EXPECT_EQ(outer->GetHeadingOnBearer(), 16);

    // Without an active object up the chain the direct carrier bears the equipment.
    CEquipment* loose = NewEquipment();
    CEquipment* onLoose = NewEquipment();
    loose->MountObject(onLoose, 0, 0);
    onLoose->AfterCreate(-1);
    EXPECT_EQ(onLoose->GetBearer(), loose);
    // With no carrier at all the owner is null and the colour 0, so these queries must cope with
    // an equipment that stands alone.
    EXPECT_EQ(loose->GetBearerOwner(), nullptr);
    EXPECT_EQ(loose->GetColour(), 0);

    // The test's own reference keeps the inner equipment alive here, so its cleared carrier link
    // can still be examined.
    outer->Release(); // still held by nobody else: uninitialising lets go of the inner one
    EXPECT_EQ(inner->GetCarrier(), nullptr);
    inner->Release();
    loose->Release();
    onLoose->Release();
    unit->Release();
}

TEST_F(EquipmentTest, AttachmentGeometryAndRestHeading)
{
    struct Case {
        CTypeMask bearerClass;
        int8_t centre;
        uint8_t halfWidth;
        bool free;
        int8_t rest;
    };
    // On an active bearer the rest heading is 0 as long as the arc reaches it, otherwise the
    // centre. Centre -40 with half-width 40 just touches 0 and rests there, while 39 falls one
    // step short and rests at -40. Rotation is free only at half-width 128, whatever the centre or
    // class.
    const Case cases[] = {
        {ClassId::Active, 0, 128, true, 0},       {ClassId::Active, 40, 127, false, 0}, // a limited arc of 254 steps
        {ClassId::Active, 40, 30, false, 40}, // the centre lies outside the half-width
        {ClassId::Active, -40, 39, false, -40},   {ClassId::Active, -40, 40, false, 0},
        {ClassId::Building, 20, 90, false, 20}, // buildings rest at the centre
        {ClassId::Building, -64, 128, true, -64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.centre) << "/" << int(c.halfWidth));
        Bearer* unit = NewBearer();
        unit->classId = c.bearerClass;
        unit->centre = c.centre;
        unit->halfWidth = c.halfWidth;
        CEquipment* gun = NewEquipment();
        // Heading and pitch limits get values that differ from the expected ones, so the checks
        // below prove that AfterCreate resets them.
        gun->SetRelativeHeading(99);
        gun->SetPitchLimits(10, -10);
        // Does not fit in 16 bits. The equipment keeps the hook offset narrowed, so -40000 comes
        // back as 25536.
        unit->hook = {300, -40000, 5};
        gun->SetCarrier(unit);
        gun->AfterCreate(-1);
        EXPECT_EQ(gun->HasFreeRotation(), c.free);
        EXPECT_EQ(gun->GetArcCentre(), c.centre);
        EXPECT_EQ(gun->GetArcHalfWidth(), c.halfWidth);
        EXPECT_EQ(gun->GetRestHeading(), c.rest);
        // Headings are unsigned bytes while the rest heading is signed: a rest of -40 is heading
        // 216.
        EXPECT_EQ(gun->GetDirection().heading, uint8_t(c.rest));
        EXPECT_EQ(gun->GetHighestPitch(), 0);
        EXPECT_EQ(gun->GetLowestPitch(), 0);
        const SMapOffset hook = gun->GetHookOffset();
        EXPECT_EQ(hook.x, 300);
        EXPECT_EQ(hook.y, int16_t(-40000));
        EXPECT_EQ(hook.z, 5);
        gun->Release();
        unit->Release();
    }
}

TEST_F(EquipmentTest, MountPointAddsOwnOffsetAndArcComesFromTheMesh)
{
    services.meshes["gun"]->slots[0] = {1, 2, 3};
    gunMesh.centre = -10;
    gunMesh.halfWidth = 50;
    Bearer* unit = NewBearer();
    CEquipment* gun = NewEquipment();
    gun->SetCarrier(unit);
    SMapOffset point;
    // The bearer's hook and the gun's own mesh slot are added: 10 + 1, -20 + 2 and 30 + 3.
    // AfterCreate has not been called on the gun, so the result must not depend on it.
    gun->GetMountPoint(nullptr, &point);
    EXPECT_EQ(point.x, 11);
    EXPECT_EQ(point.y, -18);
    EXPECT_EQ(point.z, 33);
    int8_t centre = 0;
    uint8_t halfWidth = 0;
    // The bearer offers centre 0 and half-width 128, so -10 and 50 can only have come from the
    // gun's mesh.
    gun->GetMountPointAngles(nullptr, &centre, &halfWidth);
    EXPECT_EQ(centre, -10);
    EXPECT_EQ(halfWidth, 50);

    // An equipment on this one takes its arc from this one's mesh.
    CEquipment* sight = NewEquipment();
    gun->MountObject(sight, 0, 0);
    sight->AfterCreate(-1);
    EXPECT_EQ(sight->GetArcCentre(), -10);
    EXPECT_EQ(sight->GetArcHalfWidth(), 50);
    // The centre is 10 away from 0 and the half-width is 50, so heading 0 lies inside the arc and
    // is kept as rest.
    EXPECT_EQ(sight->GetRestHeading(), 0);
    gun->Release();
    sight->Release();
    unit->Release();
}

TEST_F(EquipmentTest, TurnTowardTable)
{
    struct Case {
        const char* what;
        uint8_t halfWidth;
        int8_t centre;
        uint8_t heading;
        // Passed to TurnToward separately from the gun's own heading. The two are equal in each
        // row of this table.
        int current;
        int wanted;
        // 1 means the wanted heading was no more than one step away, not that it was reached. With
        // half-width 20, going from 18 to 22 gives 1 although the gun stops at the edge, 20.
        int result;
        uint8_t after;
    };
    // Turn speed 4 throughout.
    const Case cases[] = {
        {"free: exactly one step away", 128, 0, 10, 10, 14, 1, 14},
        {"free: within a step", 128, 0, 10, 10, 8, 1, 8},
        {"free: a step to the right", 128, 0, 10, 10, 40, 0, 14},
        {"free: a step to the left", 128, 0, 10, 10, 240, 0, 6},
        {"free: across zero", 128, 0, 2, 2, 250, 0, 254},
        {"free: half a turn away steps up", 128, 0, 0, 0, 128, 0, 4},
        {"limited: reaches within the arc", 127, 0, 10, 10, 13, 1, 13},
        {"limited: the last step is clamped", 20, 0, 18, 18, 22, 1, 20},
        {"limited: a step inside", 20, 0, 0, 0, 100, 0, 4},
        {"limited: a step is clamped", 20, 0, 18, 18, 100, 0, 20},
        // Wanted lies behind, the short way round crosses the forbidden side: go through the middle.
        {"limited: through the middle, right side", 100, 0, 90, 90, 166, 0, 86},
        {"limited: through the middle, left side", 100, 0, 166, 166, 90, 0, 170},
        {"limited: arc around a centre", 20, 64, 80, 80, 100, 0, 84},
        // Half-width 128 turns freely through heading 128; 127 forbids it and turns the long way.
        {"free: through the back", 128, 0, 124, 124, 130, 0, 128},
        {"limited: 127 goes round", 127, 0, 124, 124, 130, 0, 120},
        {"limited: 127 reaches its edge", 127, 0, 124, 124, 127, 1, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bearer* unit = nullptr;
        CEquipment* gun = GunOnArc(&unit, c.centre, c.halfWidth, c.heading);
        // A fresh gun and bearer for each row keep the heading left by one case out of the next.
        EXPECT_EQ(gun->TurnToward(c.current, c.wanted), c.result);
        EXPECT_EQ(gun->GetDirection().heading, c.after);
        gun->Release();
        unit->Release();
    }
}

TEST_F(EquipmentTest, TurnToRestTable)
{
    struct Case {
        const char* what;
        uint8_t halfWidth;
        int8_t centre;
        uint8_t speed;
        uint8_t heading;
        std::vector<std::pair<int, uint8_t>> steps; // result and heading after each call
    };
    // Freely turning equipment snaps to rest only from less than a step away: at distance 4 with
    // speed 4 it moves to 0 but reports 0, and the next call reports 1. A limited arc accepts
    // exactly one step and reports 1 at once. Speed 0 gives 1 only when the gun is already at
    // rest.
    const Case cases[] = {
        {"free: one step to go takes a plain step first", 128, 0, 4, 4, {{0, 0}, {1, 0}}},
        {"free: less than a step", 128, 0, 4, 3, {{1, 0}}},
        {"free: from the left", 128, 0, 4, 250, {{0, 254}, {1, 0}}},
        {"free: at rest without turn speed", 128, 0, 0, 0, {{1, 0}}},
        {"free: cannot turn", 128, 0, 0, 5, {{0, 5}}},
        {"limited: one step to go", 100, 0, 4, 4, {{1, 0}}},
        {"limited: steps back", 100, 0, 4, 20, {{0, 16}, {0, 12}}},
        // Rest at the centre 40 (outside the half-width): back through the middle of the arc.
        {"limited: rest outside the half-width", 30, 40, 4, 60, {{0, 56}}},
        {"limited: other side of the centre", 30, 40, 4, 20, {{0, 24}}},
        // Rest 0 in the arc -50..150: from 140 the short way to rest would cross the forbidden side.
        {"limited: back through the middle", 100, 50, 4, 140, {{0, 136}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must be changed before GunOnArc creates the gun, because the turn speed is taken from
        // the record during template set-up.
        services.records[kGunRef].numbers[EquipmentValue::TurnSpeed] = c.speed;
        Bearer* unit = nullptr;
        CEquipment* gun = GunOnArc(&unit, c.centre, c.halfWidth, c.heading);
        // The calls run in sequence on one gun, each starting from the heading the previous call
        // left.
        for (const auto& [result, heading] : c.steps) {
            EXPECT_EQ(gun->TurnToRest(), result);
            EXPECT_EQ(gun->GetDirection().heading, heading);
        }
        gun->Release();
        unit->Release();
    }
}

TEST_F(EquipmentTest, CallsAreForwardedToTheMountedObject)
{
    std::vector<std::string> log;
    CEquipment* gun = NewEquipment();
    Probe* mounted = NewProbe(&log);
    Probe* round = NewProbe(&log);
    EXPECT_EQ(gun->GetSightRange(), 700);
    mounted->sight = 900;
    gun->MountObject(mounted, 0, 0);
    gun->MountSubObject(round, 1);
    // With something mounted its 900 is reported, where the gun alone gave the 700 of its
    // template.
    EXPECT_EQ(gun->GetSightRange(), 900);
    EXPECT_EQ(gun->Tick(7), 1);
    gun->ReleaseLinks(2);
    gun->OnWorldRemoved(nullptr);
    // Both probes write to this one log, so the number of entries shows who was called. The link
    // release reaches the mounted object and the sub-object, while the tick and the world removal
    // arrive once.
    EXPECT_EQ(log, (std::vector<std::string>{"tick 7", "release links 2", "release links 2", "world removed"}));

    // An object that was already uninitialised while mounted is not called into.
    log.clear();
    mounted->Uninitialise();
    gun->MountObject(mounted, 0, 0); // it let go of the carrier; mount it again, uninitialised
    gun->OnWorldRemoved(nullptr);
    EXPECT_TRUE(log.empty());

    // An object that leaves its equipment during the call stays whole until the call returns.
    Probe* leaving = NewProbe(&log);
    leaving->leaveOnWorldRemoved = true;
    gun->MountObject(leaving, 0, 0);
    leaving->Release(); // the gun holds the only reference
    // Taken after the test has given up its reference, so the drop by one below can only be the
    // leaving object being destroyed once the call is over.
    const int live = CGameObject::GetLiveObjectCount();
    gun->OnWorldRemoved(nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"world removed"});
    EXPECT_EQ(gun->GetMountedObject(0, 0), nullptr);
    EXPECT_EQ(CGameObject::GetLiveObjectCount(), live - 1);
    gun->Release();
    mounted->Release();
    round->Release();
}

TEST_F(EquipmentTest, RemainsArePlacedWhereTheEquipmentIs)
{
    // Remains of a chosen class.
    class Wreck : public CMapObject {
    public:
        // The record says Passive in both rounds, so a difference in placement can only come from
        // the class the created object reports.
        CTypeMask classId = ClassId::MapObject;
        uint32_t GetClassId() const override { return classId; }
    };
    services.AddRecord(kWreckRef, "Wreck", "hull", ClassId::Passive);
    services.records[kGunRef].numbers[TemplateValue::Remains] = kWreckRef;

    struct Case {
        CTypeMask remainsClass;
        SMapPosition position;
        uint8_t heading;
    };
    // The bearer's x 0x1280 plus the hook 0x150 gives 0x13D0, with y 0x2340. Passive remains move
    // to the middle of that 0x100-wide tile, 0x1380 and 0x2380, and the low 100 is dropped from
    // the height. Others keep the exact point and add the bearer's heading: 64 + 8 = 72.
    const Case cases[] = {
        // Passive remains stand on the tile grid with the equipment's own heading.
        {ClassId::Passive, {0x1380, 0x2380, 0x2000}, 8},
        // Anything else at the exact world position with the world heading.
        {ClassId::MapObject, {0x13D0, 0x2340, 0x2000 | 100}, 64 + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remainsClass);
        std::vector<std::string> log;
        Bearer* unit = NewBearer();
        unit->SetPosition({0x1280, 0x2340, 0x2000 | 100}, {64, 0, 0}, 0);
        unit->hook = {0x150, 0, 0};
        CEquipment* gun = NewEquipment();
        gun->SetCarrier(unit);
        gun->AfterCreate(-1);
        gun->SetRelativeHeading(8);
        Probe* mounted = NewProbe(&log);
        gun->MountObject(mounted, 0, 0);

        auto* remains = new Wreck;
        remains->classId = c.remainsClass;
        ASSERT_EQ(remains->InitFromTemplate(kWreckRef), 1);
        remains->AddRef(); // the test's own look at it
        // The fake world hands out this object when remains with that reference are created.
        // Spawning gives up the creation reference, and the test's extra one keeps the object
        // alive for the checks below.
        world.creations[kWreckRef] = remains;

        EXPECT_TRUE(gun->SpawnRemains(50, 3));
        EXPECT_EQ(remains->GetRefCount(), 1) << "the creation reference is dropped";
        EXPECT_EQ(remains->GetSeenMask(), 0x00F0);
        EXPECT_EQ(remains->GetPosition(), c.position);
        EXPECT_EQ(remains->GetDirection().heading, c.heading);
        // The mounted object is told to leave remains too, but with zeros in place of the 50 and 3
        // given to the gun.
        EXPECT_EQ(log, std::vector<std::string>{"remains 0 0"});

        remains->Release();
        gun->Release();
        mounted->Release();
        unit->Release();
    }
}

TEST_F(EquipmentTest, StreamRoundTripAndDamagedStreams)
{
    SStreamBlock block;

    Bearer* unit = NewBearer();
    unit->centre = -30;
    unit->halfWidth = 20;
    unit->hook = {-5, 6, 7};
    CEquipment* gun = NewEquipment();
    CEquipment* sight = NewEquipment();
    CEquipment* round = NewEquipment();
    ASSERT_EQ(unit->MountObject(gun, 0, 0), 1); // the unit holds its gun, and carries it
    gun->AfterCreate(-1);
    gun->MountObject(sight, 0, 0);
    gun->MountSubObject(round, 3);
    gun->SetPitchLimits(12, -7);
    gun->SetRelativeHeading(200);
    sight->Release(); // held by the gun alone from here on
    round->Release();
    {
        // The gun's carrier (the unit) is written inside the gun's own part; the gun links to
        // it without holding it, so the unit's holder (here the test) saves it too, and the
        // unit's mount place holds the gun again.
        CObjectStream writer(std::make_unique<CMemoryStream>(&block.data, &block.length, kStreamWrite));
        // The unit is reached twice, inside the gun's part and again as a reference of its own.
        // Loading must turn both into the same object, which is checked by comparing the carrier
        // with the second reference.
        writer.WriteReference(gun).WriteReference(unit);
        ASSERT_EQ(writer.Detach(), 1);
    }
    gun->Release();
    // The unit's mount place held the gun until now, so with this release the originals are gone
    // before the copy is loaded.
    unit->Release();

    CRefPersistent* loaded = nullptr;
    CRefPersistent* loadedHolder = nullptr;
    {
        CObjectStream reader(std::make_unique<CMemoryStream>(&block.data, &block.length, kStreamRead));
        reader.ReadReference(&loaded).ReadReference(&loadedHolder);
        ASSERT_TRUE(reader.IsGood());
        EXPECT_EQ(reader.EndLoad(), 1);
    }
    auto* copy = dynamic_cast<CEquipment*>(loaded);
    ASSERT_NE(copy, nullptr);
    CGameObject* loadedUnit = copy->GetCarrier();
    ASSERT_NE(loadedUnit, nullptr);
    EXPECT_EQ(loadedUnit, loadedHolder);
    EXPECT_EQ(copy->GetBearer(), loadedUnit);
    ASSERT_NE(copy->GetMountedObject(0, 0), nullptr);
    EXPECT_EQ(copy->GetMountedObject(0, 0)->GetCarrier(), copy);
    ASSERT_NE(copy->GetSubObject(3), nullptr);
    EXPECT_EQ(copy->GetSubObject(3)->GetClassId(), 2u);
    EXPECT_EQ(copy->GetSubObject(0), nullptr);
    EXPECT_EQ(copy->GetTurnSpeed(), 4);
    EXPECT_EQ(copy->GetPitchSpeed(), 3);
    EXPECT_EQ(copy->GetArcCentre(), -30);
    // The rest heading follows the arc again: the centre is 30 away from 0 and the half-width is
    // only 20, so rest is the centre.
    EXPECT_EQ(copy->GetRestHeading(), -30);
    EXPECT_EQ(copy->GetArcHalfWidth(), 20);
    EXPECT_FALSE(copy->HasFreeRotation());
    EXPECT_EQ(copy->GetHighestPitch(), 12);
    EXPECT_EQ(copy->GetLowestPitch(), -7);
    EXPECT_EQ(copy->GetHookOffset().x, -5);
    EXPECT_EQ(copy->GetHookOffset().y, 6);
    EXPECT_EQ(copy->GetHookOffset().z, 7);
    EXPECT_EQ(copy->GetDirection().heading, 200);
    EXPECT_EQ(copy->GetMountedObject(0, 0)->GetRefCount(), 1) << "only the mount place holds it";
    // Drops only the reference from loading. The unit's mount place still holds the gun, so the
    // unit must go last and takes the gun with it.
    copy->Release();
    loadedUnit->Release();

    // A stream that ends inside the hook offset is refused and leaves nothing behind.
    std::free(block.data);
    block.data = nullptr;
    block.length = 0;
    CEquipment* bare = NewEquipment();
    {
        CObjectStream writer(std::make_unique<CMemoryStream>(&block.data, &block.length, kStreamWrite));
        writer.WriteReference(bare);
        ASSERT_EQ(writer.Detach(), 1);
    }
    bare->Release();
    const int before = CGameObject::GetLiveObjectCount();
    // Only the length shrinks. The final value read then finds one byte too few.
    block.length -= 1;
    {
        CObjectStream reader(std::make_unique<CMemoryStream>(&block.data, &block.length, kStreamRead));
        CRefPersistent* partial = nullptr;
        reader.ReadReference(&partial);
        EXPECT_EQ(partial, nullptr);
        EXPECT_EQ(reader.GetError(), kStreamRefused);
    }
    // Counted after the reader is gone, so references it may have kept while loading are out of
    // the picture.
    EXPECT_EQ(CGameObject::GetLiveObjectCount(), before);
}

// A damaged save whose mount place, sub-object place or bearer names the equipment itself is
// refused: loading it must neither keep a self-holding object nor release it from its own
// destructor, whether the rest of the stream is whole or cut.
TEST_F(EquipmentTest, SavedReferenceToItselfIsRefused)
{
    SStreamBlock block;
    CEquipment* bare = NewEquipment();
    {
        CObjectStream writer(std::make_unique<CMemoryStream>(&block.data, &block.length, kStreamWrite));
        writer.WriteReference(bare);
        ASSERT_EQ(writer.Detach(), 1);
    }
    bare->Release();
    // A whole copy of the saved bytes, so that each case damages one link only and does not build
    // on the damage before it.
    const std::vector<uint8_t> saved(static_cast<uint8_t*>(block.data),
                                     static_cast<uint8_t*>(block.data) + block.length);
    // The saved tail: mounted, four sub-objects, bearer (4-byte ids), then 17 bytes of values.
    constexpr int kTail = 17;
    const struct {
        const char* place;
        // Counted back from the end, since the links come before the values. The six ids take 24
        // bytes, so the mounted object's id starts at 17 + 24 = 41. Sub-object 2 is followed by
        // sub-object 3 and the bearer, which puts it at 17 + 12 = 29, and the bearer starts at 21.
        int fromEnd;
        bool cut;
    } cases[] = {
        {"mounted", kTail + 24, false},     {"mounted", kTail + 24, true}, {"sub-object 2", kTail + 12, false},
        {"sub-object 2", kTail + 12, true}, {"bearer", kTail + 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.place) + (c.cut ? " cut" : " whole"));
        std::vector<uint8_t> damaged = saved;
        damaged[damaged.size() - c.fromEnd] = 1; // the equipment's own id in the stream
        // The block keeps its full allocation, which matches the size of the copy. A cut is made
        // only by telling the reader a shorter length.
        std::memcpy(block.data, damaged.data(), damaged.size());
        block.length = int(damaged.size()) - (c.cut ? 1 : 0);
        const int before = CGameObject::GetLiveObjectCount();
        {
            CObjectStream reader(std::make_unique<CMemoryStream>(&block.data, &block.length, kStreamRead));
            CRefPersistent* loaded = nullptr;
            reader.ReadReference(&loaded);
            EXPECT_EQ(loaded, nullptr);
            EXPECT_EQ(reader.GetError(), kStreamRefused);
            // The expectations above do not stop the test, so an object that was loaded after all
            // is released here and does not disturb the following cases.
            if (loaded)
                loaded->Release();
        }
        EXPECT_EQ(CGameObject::GetLiveObjectCount(), before);
    }
}

} // namespace equipment_test
