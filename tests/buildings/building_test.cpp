// The building class: set-up from a template (kind, start values, equipment), the small
// operations, the sight refresh, and the saved form against a golden fixture.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "buildings/building.h"
#include "core/io/streams/memory_stream.h"
#include "objects/equipment.h"
#include "objects_special/targeted_effect.h"
#include "support/fuzz.h"
#include "tests/buildings/building_fixture.h"
#include "tests/objects/object_round_trip.h"

using namespace buildingtest;

namespace {

// The core tests register fake template records, make buildings from them and compare the plain
// fields behind Data() with expected numbers. Make gives a building that is not yet on the map and
// Place one that stands on it, and both are cleaned up by the fixture. A record's numbers have to
// be set before the building is made from it. The save tests further down build one densely linked
// graph, turn it into bytes, load it back and compare it with itself and with a stored file.
class BuildingCoreTest : public BuildingTest {};

TEST_F(BuildingCoreTest, SetUpGivesEachKindItsStartValues)
{
    struct SCase {
        int32_t kind;
        int32_t state;
        int32_t timer;
        int32_t output;
        uint32_t capacity;
        uint32_t charge;
    };
    // The accumulator has a storage size of 3, so it holds 3 x 16384 = 49152 and starts with 3 x
    // 4096 = 12288, a quarter of that. The other kinds must leave both storage fields at 0.
    const SCase cases[] = {
        {eBuildingPowerPlant, 0, 0, 70, 0, 0},
        {eBuildingGenerator, 0, 0, 70, 0, 0},
        {eBuildingAccumulator, 0, 0, 0, 3 * 16384, 3 * 4096},
        {eBuildingSupplyCenter, 0, 40, 0, 0, 0},
        {eBuildingKind8, 9, 0, 0, 0, 0},
        {eBuildingSilo, 10, 0, 0, 0, 0},
        {eBuildingBombingControl, 25, 0, 0, 0, 0},
        {eBuildingGate, 30, 0, 0, 0, 0},
        {eBuildingInert, 0, 0, 0, 0, 0},
    };
    // The reference is raised before use, so the nine cases get the records 0x70001 to 0x70009 and
    // none inherits values from another.
    int32_t ref = 0x70000;
    for (const SCase& c : cases) {
        objtest::FakeRecord& r = BuildingRecord(++ref, "Kind", c.kind);
        // Every record gets an output, a storage size and a missile, whatever its kind. A 0 or -1
        // in the results therefore shows that the kind ignores the value, not that the template
        // lacked it.
        r.numbers[BuildingValue::PowerOutput] = 70;
        r.numbers[BuildingValue::StorageSize] = 3;
        r.numbers[BuildingValue::MissileTemplate] = kRocket;
        const CBuilding* b = Make(ref);
        const SBuildingData& d = b->Data();
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.state, c.state) << c.kind;
        EXPECT_EQ(d.timer, c.timer) << c.kind;
        EXPECT_EQ(d.output, c.output) << c.kind;
        EXPECT_EQ(d.storageCapacity, c.capacity) << c.kind;
        EXPECT_EQ(d.storageCharge, c.charge) << c.kind;
        // Only a silo copies the missile from its template; the other kinds keep -1 although their
        // records name one too.
        EXPECT_EQ(d.missileTemplate, c.kind == eBuildingSilo ? kRocket : -1) << c.kind;
        // What the constructor gives every building.
        EXPECT_EQ(d.serialNumber, -1);
        EXPECT_EQ(d.carrierCapacity, -1);
        EXPECT_EQ(d.switchedOn, 1);
        EXPECT_EQ(d.endCountdown, CBuilding::kNoCountdown);
        // The sight countdown starts full, so a new building waits thirty unforced passes before
        // its first refresh.
        EXPECT_EQ(d.sightCountdown, 30);
    }
}

TEST_F(BuildingCoreTest, AccumulatorStartsAQuarterThroughAnimationB)
{
    // (n x 25 - 25) / 100 for n frames of animation B: 4 -> 0, 5 -> 1, none (counts as 1) -> 0.
    for (auto [frames, frame] : {std::pair{4, 0}, {5, 1}, {0, 0}, {9, 2}}) {
        // The animation length has to be in place before Make, because the start frame is worked
        // out during set-up. Nine frames give (225 - 25) / 100 = 2, with integer division rounding
        // down.
        Blob().lengths[1] = frames;
        BuildingRecord(0x70001, "Store", eBuildingAccumulator).numbers[BuildingValue::StorageSize] = 1;
        const CBuilding* b = Make(0x70001);
        EXPECT_EQ(b->GetCounterByte(1), frame) << frames;
        // The rate is 10 for a storage size of 1 and does not depend on the number of frames.
        EXPECT_EQ(b->Data().storageRate, 10u);
    }
}

TEST_F(BuildingCoreTest, RefusedTemplateSetsNoBuildingField)
{
    // The template is refused because of its mesh, although the record itself exists. Its kind
    // would give state 9, as in the table above, so a state of 0 proves that nothing was applied
    // before the refusal.
    Record(0x70002, "NoMesh", ClassId::Building).texts[1] = "missing";
    services.records[0x70002].numbers[BuildingValue::Kind] = eBuildingKind8;
    // Created by hand because the failed set-up is the expected result here; the test owns the
    // reference and has to release it.
    auto* b = new CBuilding;
    EXPECT_EQ(b->InitFromTemplate(0x70002), 0);
    EXPECT_EQ(b->Data().kind, 0);
    EXPECT_EQ(b->Data().state, 0);
    b->Release();
}

TEST_F(BuildingCoreTest, EquipmentFillsEverySlotItCanMake)
{
    // Each slot takes two numbers of the record: offset 0 is slot 0, 4 is slot 2 and 6 is slot 3.
    // Slot 1 is not given anything, and the bad reference in slot 2 must not stop slot 3 from
    // being filled.
    objtest::FakeRecord& r = BuildingRecord(0x70003, "Tower", eBuildingInert);
    r.numbers[BuildingValue::Equipment0] = kGun;
    r.numbers[BuildingValue::Equipment0 + 4] = 0x7FFF0; // no such record: skipped
    r.numbers[BuildingValue::Equipment0 + 6] = kGun;
    CBuilding* b = Make(0x70003);
    b->AfterCreate(-1);
    ASSERT_NE(dynamic_cast<CEquipment*>(b->GetMountedObject(0, 0)), nullptr);
    EXPECT_EQ(b->GetMountedObject(0, 0)->GetTemplateRef(), kGun);
    EXPECT_EQ(b->GetMountedObject(1, 0), nullptr);
    EXPECT_EQ(b->GetMountedObject(2, 0), nullptr);
    ASSERT_NE(b->GetMountedObject(3, 0), nullptr);
    // A count of 2 would mean that the reference from making the equipment was never given back,
    // and the equipment would outlive its building.
    EXPECT_EQ(b->GetMountedObject(3, 0)->GetRefCount(), 1) << "the slot holds the only reference";
}

TEST_F(BuildingCoreTest, ApproachPointsAndTopOfPlacedAndCarriedBuildings)
{
    // Approach point i is slot 24 + i, here 100 units from the centre towards +x, +y, -x and -y in
    // turn.
    Blob().slots = {{24, {100, 0, 0}}, {25, {0, 100, 0}}, {26, {-100, 0, 0}}, {27, {0, -100, 0}}};
    Blob().tileHeights[0] = 40;
    CBuilding* b = Place(kPlant, 10, 10);
    // The high byte of x and y is the tile and the low byte the place within it, so 0x0A80 is the
    // centre of tile 10.
    b->Data().topPoint = {0x0A80, 0x0A80, 2100};
    const SMapPosition centre = b->GetPosition();
    SMapPosition out;
    int distance = 0;
    // Equally near slots 24 (+x) and 25 (+y): the lower index answers.
    SMapPosition between = centre;
    // At (+100, +100) both slot 24 and slot 25 are 100 away along a single axis, which makes the
    // tie.
    between.x = uint16_t(between.x + 100);
    between.y = uint16_t(between.y + 100);
    EXPECT_EQ(b->NearestApproachPoint(between, &out, &distance), 0);
    EXPECT_EQ(distance, 100);
    EXPECT_EQ(out.x, centre.x + 100);
    // The point is now at (-90, +100). Slot 25 is 90 away along x alone, while slot 26 differs by
    // 10 and 100, which counts as 100 + 10 / 2 = 105.
    between.x = uint16_t(centre.x - 90);
    EXPECT_EQ(b->NearestApproachPoint(between, &out, &distance), 1) << "25 is nearer than 26 by max + min / 2";
    EXPECT_EQ(b->GetTargetCategory(), 0);
    SMapPosition top;
    b->GetTopPosition(&top);
    EXPECT_EQ(top, b->Data().topPoint);
    // The stored top of 2100 plus the tile height of 40 set above.
    EXPECT_EQ(b->GetTopHeight(), 2140);

    // Changing the kind is enough to turn the building into an air target. Its approach points
    // then all fall on its centre, and its top is measured from its position, so the stored top
    // point no longer counts.
    b->Data().kind = eBuildingCarried;
    EXPECT_EQ(b->GetTargetCategory(), 8);
    EXPECT_EQ(b->IsAircraft(), 1);
    for (int i = 0; i < 4; ++i) {
        b->GetApproachPoint(i, &out);
        EXPECT_EQ(out, centre) << i;
    }
    b->GetTopPosition(&top);
    EXPECT_EQ(top.z, centre.z + 40);
}

TEST_F(BuildingCoreTest, SightRefreshesEveryThirtyFirstPassUnlessForced)
{
    CBuilding* b = Place(kPlant, 10, 10);
    auto* owner = new CWorldPlayer;
    b->SetOwner(owner);
    // The qualified call runs the base class's version directly and clears the mask without going
    // through any override in the building.
    b->CMapObject::SetSeenMask(0);
    // Without force: 30 passes only count down; the 31st refreshes and starts again at 30.
    for (int pass = 1; pass <= 30; ++pass) {
        b->BeginSightPass(0);
        ASSERT_EQ(b->GetVisibility(), 0) << pass;
    }
    EXPECT_EQ(b->Data().sightCountdown, 0);
    b->BeginSightPass(0);
    EXPECT_EQ(b->GetVisibility(), 0x0005) << "the owner's two sight masks";
    EXPECT_EQ(b->Data().sightCountdown, 30);
    b->BeginSightPass(0);
    EXPECT_EQ(b->Data().sightCountdown, 29);
    // The refresh found a mask of 0 and kept that as the previous one. Had the counting pass moved
    // the masks on as well, the previous mask would now be 5.
    EXPECT_EQ(b->GetPrevSeenMask(), 0) << "the pass that counts down keeps the masks";
    EXPECT_EQ(b->GetVisibility(), 0x0005);
    b->CMapObject::SetSeenMask(0);
    // The countdown stands at 29 here, so only the force argument can cause this refresh. A forced
    // refresh also starts the countdown again at 30.
    b->BeginSightPass(1);
    EXPECT_EQ(b->GetVisibility(), 0x0005) << "forced: at once";
    EXPECT_EQ(b->Data().sightCountdown, 30);
    // The building must let go of the owner before the test gives up its own reference.
    b->SetOwner(nullptr);
    owner->Release();
}

TEST_F(BuildingCoreTest, AurasLeaveDetectionAndTheFirstMarkOutButGiveTheirBonuses)
{
    CBuilding* b = Place(kPlant, 10, 10);
    // A building ignores being hidden and ignores the blockable effect mark, so both masks stay 0
    // after these two calls.
    b->MarkHidden(0xFFFE);
    b->SetAuraBlockableEffect();
    EXPECT_EQ(b->GetHiddenMask(), 0);
    EXPECT_EQ(b->GetAuraFlags(), 0);
    // These two do take effect, and the second adds its bit to the first instead of replacing it.
    b->SetAuraExperience(3);
    b->SetAuraBlock();
    EXPECT_EQ(b->GetAuraFlags(), AuraFlag::Experience | AuraFlag::BlocksEffect);
}

TEST_F(BuildingCoreTest, SlotEffectsFollowTheVisibilityOnceMade)
{
    Record(0x70004, "Smoke", ClassId::TargetedEffect);
    CBuilding* b = Place(kPlant, 10, 10);
    auto* effect = new CTargetedEffect;
    ASSERT_EQ(effect->InitFromTemplate(0x70004), 1);
    b->SetSlotEffect(1, effect);
    // The slot holds a reference of its own, so the effect stays alive after this release and the
    // pointer can still be used below.
    effect->Release();
    effect->SetSeenMask(0);
    b->MarkSeen(0x0002);
    EXPECT_EQ(effect->GetVisibility(), 0) << "nothing is handed on before the effects were made";
    b->Data().slotEffectsMade = 1;
    // The building kept bit 0x0002 from the earlier call, so the effect receives the whole mask,
    // 0x0002 | 0x0008 = 0x000A, and not just the new bit.
    b->MarkSeen(0x0008);
    EXPECT_EQ(effect->GetVisibility(), 0x000A);
    EXPECT_EQ(b->Data().effectsVisibleTo, 0x000A);
    // The flag was forced by hand, so it is put back before the slot is emptied, which drops the
    // last reference to the effect.
    b->Data().slotEffectsMade = 0;
    b->SetSlotEffect(1, nullptr);
}

// --- the saved form -------------------------------------------------------------------------------

class BuildingSaveTest : public BuildingTest {
protected:
    // Unlike Make, this leaves the reference with the caller, who has to release it.
    static CBuilding* New(int32_t ref)
    {
        auto* building = new CBuilding;
        EXPECT_EQ(building->InitFromTemplate(ref), 1);
        return building;
    }
    // A supply center with a partner, two extensions, a network of producers, a docked unit, a
    // request with served slots, a served pair, ordered tiles and every plain value distinct.
    CBuilding* MakeGraph()
    {
        // Only the first is the fixture's: the others are held by the graph alone, as a loaded
        // copy's are, so that both save the same reference counts.
        CBuilding* a = Make(kCenter);
        CBuilding* b = New(kPlant);
        CBuilding* c = New(kPlant);
        CBuilding* d = New(kPlant);
        a->SetPartner(b);
        b->SetPartner(a);
        // The same building is partner, linked building and supplier at once. Loading must resolve
        // all three to one object instead of making copies.
        a->SetLinkedBuilding(b);
        a->SetSupplier(b);
        a->SetPendingExtension(c);
        for (CBuilding* extension : {c, d}) {
            a->Extensions().Add(extension);
            extension->SetParent(a);
        }
        // The producers get an array while the consumers stay without one, so that the saved form
        // contains both a present and an absent optional array.
        a->NetworkProducers() = std::make_unique<CObjectRefArray>();
        a->NetworkProducers()->Add(c);
        a->OrderedExtensionTiles().Add({3, 4, 0});
        a->OrderedExtensionTiles().Add({5, 6, 0});
        // One request with a grow step of 3; the step is saved too and is checked after loading.
        a->SupplyRequests().SetSize(1, 3, 0);
        SSupplyRequest& request = a->SupplyRequests()[0];
        request.SetUnit(c);
        request.urgent = 1;
        request.priorityClass = 2;
        request.requestTick = 77;
        request.inRange = 1;
        request.servedSlots.Add(2);
        request.servedSlots.Add(5);
        a->ServedPairs().Append(d, b);
        auto* tank = new CActive;
        EXPECT_EQ(tank->InitFromTemplate(kTank), 1);
        a->SetDockedUnit(tank);
        // The links made above now hold these objects, so the references from creating them can
        // go. Releasing earlier would have freed an object before something in the graph held it.
        for (CGameObject* object : std::initializer_list<CGameObject*>{tank, b, c, d})
            object->Release();
        SBuildingData& v = a->Data();
        int32_t next = 100;
        // The 25 fields get 100 to 124 in list order, so two fields swapped in the saved form
        // change the bytes. The order of this list is part of the golden file: moving an entry
        // changes the values that are saved.
        for (int32_t* field : {&v.serialNumber,
                               &v.powerRetryCountdown,
                               &v.state,
                               &v.output,
                               &v.networkProduction,
                               &v.networkDemand,
                               &v.storageCover,
                               &v.storageIntake,
                               &v.timer,
                               &v.instalmentCountdown,
                               &v.instalment,
                               &v.paid,
                               &v.paymentTotal,
                               &v.batchesPending,
                               &v.batchCountdown,
                               &v.siteHeading,
                               &v.buildTime,
                               &v.levelAltitude,
                               &v.levelStep,
                               &v.carrierCapacity,
                               &v.dockJob,
                               &v.reservedLimit,
                               &v.commandWord,
                               &v.levelRect[0],
                               &v.levelRect[3]})
            *field = next++;
        v.working = v.awaitingPower = v.moneyShort = v.delivering = v.targetSet = v.levelGround = v.carrierFlag = 1;
        v.isNetworkRoot = v.slotEffectsMade = 1;
        v.endFlags = EndFlag::Selling;
        v.endCountdown = 99;
        v.effectsVisibleTo = 0x1234;
        v.sightCountdown = 7;
        v.extensionsOnOrder = 2;
        // This needs more than 16 bits, so a field cut to 16 bits would be saved as 0 and be
        // noticed.
        v.storageCapacity = 0x10000;
        v.storageRate = 12;
        v.storageCharge = 0x8000;
        v.reservedWord = 0xCAFEF00D;
        v.missileTemplate = kRocket;
        v.gateMode = 2;
        v.reservedHeading = 64;
        v.animationRequests = 3;
        v.topPoint = {0x1180, 0x1280, 2100};
        v.destination = {1, 2, 3};
        v.extractionTile = {4, 5, 0};
        v.target = {6, 7, 8};
        v.sitePosition = {9, 10, 11};
        v.reservedTile = {12, 13, 0};
        return a;
    }
};

std::filesystem::path GoldenPath()
{
    // The path starts from the source directory fixed at build time, so the test does not depend
    // on the directory it is run from.
    return std::filesystem::path(TORVANE_SOURCE_DIR) / "tests/buildings/data/saved_building.bin";
}

// The golden fixture: the saved form of MakeGraph's building, byte for byte. After a deliberate
// change of the saved form, run this test once with TORVANE_WRITE_FIXTURES=1 in the environment
// to write the file anew, and check the difference in.
TEST_F(BuildingSaveTest, SavedFormMatchesTheGoldenFixture)
{
    const std::vector<uint8_t> bytes = objecttest::SaveObject(MakeGraph());
    // Only a value that begins with 1 writes the file; an unset variable or a 0 leaves it alone.
    // The comparison below runs in either case, and the writing stream is closed at the end of
    // this block before the file is opened for reading.
    if (const char* write = std::getenv("TORVANE_WRITE_FIXTURES"); write != nullptr && write[0] == '1') {
        std::filesystem::create_directories(GoldenPath().parent_path());
        std::ofstream out(GoldenPath(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::ifstream in(GoldenPath(), std::ios::binary);
    ASSERT_TRUE(in.good()) << GoldenPath();
    const std::vector<uint8_t> golden{std::istreambuf_iterator<char>(in), {}};
    // The lengths must agree before the loop, which uses the same index for both arrays.
    ASSERT_EQ(bytes.size(), golden.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], golden[i]) << "byte " << i;
}

TEST_F(BuildingSaveTest, LoadedBuildingSavesTheSameBytesAndHoldsItsLinks)
{
    const std::vector<uint8_t> bytes = objecttest::SaveObject(MakeGraph());
    CBuilding* copy = dynamic_cast<CBuilding*>(objecttest::LoadObject(bytes));
    ASSERT_NE(copy, nullptr);
    // Saved again before anything touches the copy, so a difference can only come from the loading
    // or the saving.
    const std::vector<uint8_t> again = objecttest::SaveObject(copy);
    ASSERT_EQ(again.size(), bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(again[i], bytes[i]) << "byte " << i;
    EXPECT_EQ(copy->Data().missileTemplate, kRocket);
    EXPECT_EQ(copy->Data().reservedWord, 0xCAFEF00Du);
    ASSERT_EQ(copy->Extensions().GetCount(), 2);
    // The way back from the extension must lead to this very copy, which shows that the circular
    // links were joined up again.
    EXPECT_EQ(CBuilding::From(copy->Extensions()[0])->GetParent(), copy);
    EXPECT_EQ(copy->GetPartner()->GetPartner(), copy);
    EXPECT_EQ(copy->GetLinkedBuilding(), copy->GetPartner());
    ASSERT_TRUE(copy->NetworkProducers());
    EXPECT_EQ((*copy->NetworkProducers())[0], copy->Extensions()[0]);
    EXPECT_FALSE(copy->NetworkConsumers());
    EXPECT_EQ(copy->SupplyRequests()[0].servedSlots[1], 5);
    EXPECT_EQ(copy->SupplyRequests().GetGrowStep(), 3);
    EXPECT_EQ(copy->ServedPairs()[0].carrier, copy->GetPartner());
    EXPECT_EQ(copy->OrderedExtensionTiles()[1].y, 6);
    // The loaded graph is the test's to take apart.
    std::vector<CBuilding*> graph = {copy, copy->GetPartner(), CBuilding::From(copy->Extensions()[0]),
                                     CBuilding::From(copy->Extensions()[1])};
    // The graph is circular: partners hold each other, as do a parent and its extensions. Each
    // building gets an extra reference first, so that none is freed while the links of the others
    // are being dropped. Only then are the extra references released.
    for (CBuilding* b : graph)
        b->AddRef();
    for (CBuilding* b : graph)
        b->DropObjectLinks();
    for (CBuilding* b : graph)
        b->Release();
    // This gives back the reference that came from loading, apart from the extra one released in
    // the loop.
    copy->Release();
}

// Damaged saves of the building graph: every load ends good or is taken back whole (nothing freed
// twice or used after it was freed, no game object left behind), and the mutations reach the
// containers and references deep in the record.
TEST_F(BuildingSaveTest, DamagedSavesLoadWholeOrNotAtAll)
{
    const std::vector<testsupport::Bytes> seeds = {objecttest::SaveObject(MakeGraph())};
    // Counted after the seed graph was made, because its objects stay alive for the whole test and
    // belong to the baseline.
    const int before = CGameObject::GetLiveObjectCount();
    int goodLoads = 0;
    testsupport::FuzzReader(seeds, 3000, [&](const uint8_t* data, size_t size) {
        const objecttest::SRecordedLoad load = objecttest::LoadRecorded(data, size, 1);
        goodLoads += load.good;
        objecttest::ReleaseRecordedLoad(load);
        // A failed assertion here leaves only the lambda, not the test, so the remaining inputs
        // are still tried.
        ASSERT_EQ(CGameObject::GetLiveObjectCount(), before);
    });
    // If every input were refused, the count of live objects would hold without proving much about
    // loading.
    EXPECT_GT(goodLoads, 0);
}

// The containers' stream forms on their own.
TEST(BuildingLists, EmptyArraysAndKeptGrowSteps)
{
    void* data = nullptr;
    int length = 0;
    {
        // The inner block ends the life of the writing stream before the buffer is measured and
        // read.
        CMemoryStream out(&data, &length, kStreamWrite);
        CObjectRefArray empty;
        empty.SetSize(0, 6, 1);
        SaveRefArray(out, empty);
        std::unique_ptr<CObjectRefArray> none;
        SaveOptionalRefArray(out, none);
        // The position array is written by hand as a count of 1 and a grow step of -1, followed by
        // three 16-bit coordinates.
        const int32_t keepStep[2] = {1, -1};
        out.Write(keepStep, sizeof keepStep);
        const uint16_t position[3] = {7, 8, 9};
        out.Write(position, sizeof position);
    }
    // The sum is 23 bytes. No tag separates the parts, so they have to be read in exactly the
    // order they were written.
    ASSERT_EQ(length, 8 + 1 + 8 + 6) << "two integers, one presence byte";
    CMemoryStream in(&data, &length, kStreamRead);
    CObjectRefArray loaded;
    EXPECT_EQ(LoadRefArray(in, loaded, nullptr), 1);
    EXPECT_EQ(loaded.GetCount(), 0);
    EXPECT_EQ(loaded.GetGrowStep(), 6);
    // The slot starts with an array in it, so the absent form has to clear it actively.
    auto slot = std::make_unique<CObjectRefArray>();
    EXPECT_EQ(LoadOptionalRefArray(in, slot, nullptr), 1);
    EXPECT_FALSE(slot) << "an absent array empties the slot";
    CPositionArray positions(5);
    EXPECT_EQ(LoadPositionArray(in, positions), 1);
    EXPECT_EQ(positions.GetGrowStep(), 5) << "a grow step of -1 keeps the array's own";
    ASSERT_EQ(positions.GetCount(), 1);
    EXPECT_EQ(positions[0], (SMapPosition{7, 8, 9}));
    // The stream allocated the buffer but leaves it to the caller, who frees it once the reading
    // is done.
    std::free(data);
}

} // namespace
