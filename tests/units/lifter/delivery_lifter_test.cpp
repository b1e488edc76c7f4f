// The delivery lifter: where it enters and what it queues for a delivery and a collection, the
// put-down that hands the unit to its owner, the settlement on the way out, the cancellation
// of an errand cut short, the stuck watch with its clean-up of flight levels and the put-down
// when it gives up, the player's delivery through it, and the saved form. Its building errands
// with a stand-in for the buildings: the reservation and the cell markers, the lifting operations
// of the building modes, the put-down of a building and of an extension, and the failures.

#include "tests/units/repairer/repairer_fixture.h"

#include <bit>
#include <string>
#include <vector>

#include "objects/commands/command.h"
#include "objects/commands/command_numbers.h"
#include "platform/x86/guest_handles.h"
#include "players/production/building_order.h"
#include "players/player.h"
#include "players/player_object_services.h"
#include "players/world/computer_players.h"
#include "players/world/world_player.h"
#include "support/fuzz.h"
#include "tests/objects/object_round_trip.h"
#include "units/lifter/delivery_lifter.h"
#include "units/lifter/holding_equipment.h"
#include "units/lifter/lifter_buildings.h"
#include "units/unit_services.h"
#include "world/tiles/tile_planes.h"

#include <gtest/gtest.h>

namespace delivery_lifter_test {
namespace {

using namespace repairertest;

// Template numbers the tests register in SetUp. The units made from them are plain records, so the
// same tank template also serves as a "building" where a test delivers one.
constexpr int32_t kDeliveryRef = 0x70010;
constexpr int32_t kHookRef = 0x80010;
constexpr int32_t kTankRef = 0x90010;
constexpr int32_t kFlyerRef = 0x90011;
// Written into the blob's lengths[1] before the records are set up.
constexpr int kHookFrames = 4;

// Packs a movement word: the class sits above the low three bits and the extra bits are ORed in as
// they are. Movement(4) is 4 << 3 = 32, and Movement(0, MovementWord::Liftable) is the flag alone.
constexpr int32_t Movement(int movementClass, int32_t extra = 0) { return (movementClass << 3) | extra; }

// Declared ahead because the fake keeps a pointer to the fixture, while the fixture's own code
// comes later; CreateForDelivery, which calls into the fixture, is defined after it for the same
// reason.
class DeliveryLifterTest;

// Buildings as the lifter sees them, played by units: a new "building" is a unit made from the
// template, and every step the buildings would take is written to a log.
class FakeBuildings final : public CLifterBuildings {
public:
    explicit FakeBuildings(DeliveryLifterTest* test) : m_test(test) {}
    int IsBuilding(CGameObject*) override { return 1; }
    CGameObject* CreateForDelivery(int32_t templateRef, CWorldPlayer*, int, int, int, CGameObject** site) override;
    // The quarter in the log is the heading in quarter turns: a delivery at heading 64 of 256 is
    // logged with 1. The answer comes from placeAnswer, so a test can turn down every place by
    // setting it to 0.
    int CanPlaceAt(CGameObject*, int x, int y, int layer, int quarter) override
    {
        Log("place test " + Tile(x, y, layer) + " " + std::to_string(quarter));
        return placeAnswer;
    }
    int CanPlaceExtension(CGameObject*, CGameObject*, int x, int y, int layer) override
    {
        Log("extension test " + Tile(x, y, layer));
        return placeAnswer;
    }
    // The call carries no layer, so the logged tile ends in 0 whatever layer the errand uses. The
    // same holds for the carriage and land entries.
    void CancelOrderedExtension(CGameObject*, int x, int y) override { Log("extension dropped " + Tile(x, y, 0)); }
    void SetParent(CGameObject*, CGameObject*) override { Log("parent"); }
    void SetReservedLimit(CGameObject*, int32_t amount) override { Log("limit " + std::to_string(amount)); }
    // Answers without logging, so this question never shows in an expected log. The value comes
    // back through BeginCarriage, as the last number of its entry.
    int GetLandingAltitude(CGameObject*, int, int, int) override { return kAltitude; }
    void BeginCarriage(CGameObject*, int x, int y, int heading, int altitude) override
    {
        Log("carriage " + Tile(x, y, 0) + " " + std::to_string(heading) + " " + std::to_string(altitude));
    }
    void StartFall(CGameObject*, const SMapPosition&, const SDirection&) override { Log("fall"); }
    void CancelCarriage(CGameObject*) override { Log("carriage cancelled"); }
    void Land(CGameObject*, int x, int y, int heading) override
    {
        Log("land " + Tile(x, y, 0) + " " + std::to_string(heading));
    }
    void SpawnLandingDust(CGameObject*, int, int, int, int) override { Log("dust"); }
    void PrepareForLifting(CGameObject*) override { Log("lifted"); }
    int IsMarkedForLifting(CGameObject*) override { return 1; }

    static constexpr int kAltitude = 300;
    // Shared by the place test and the extension test; 1 accepts, 0 refuses.
    int placeAnswer = 1;
    // Entries stay in call order and the tests compare the whole list, so an extra, missing or
    // swapped step fails them. Tests clear it to look at one phase alone.
    std::vector<std::string> log;

private:
    static std::string Tile(int x, int y, int layer)
    {
        return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(layer);
    }
    void Log(std::string entry) { log.push_back(std::move(entry)); }
    DeliveryLifterTest* m_test;
};

// A computer player that notes the sites it is told failed.
class FakeComputer final : public CRefPersistent, public IComputerPlayerEvents {
public:
    int Tick(uint32_t) override { return 0; }
    void OnUnitAdded(CGameObject*, CGameObject*) override {}
    void OnUnitRemoved(CGameObject*) override {}
    void OnBuildingAdded(CGameObject*, int) override {}
    void OnBuildingRemoved(CGameObject*) override {}
    void ForgetWorldObjects(CWorld*) override {}
    void AttachScriptModule(CScriptModule*) override {}
    // Keeps the place, heading and template, in that order, and drops the last object. A failed
    // tank "building" at (20, 30) with heading 64 is noted as {20, 30, 0, 64, kTankRef}.
    void OnSiteFailed(int x, int y, int layer, int heading, int32_t templateRef, CGameObject*) override
    {
        failed.push_back({x, y, layer, heading, int(templateRef)});
    }
    std::vector<std::vector<int>> failed;
};

// Builds lifters and loads outside the normal creation path and drives them by hand. Everything
// made here goes into the made list, which Tick uses for updates and TearDown for emptying the
// hooks.
class DeliveryLifterTest : public SidesTest {
protected:
    // The base set-up runs before this one touches the blob, the records or the players. The
    // lifter and the flyer get movement class 4, the tank class 0 with the liftable bit, which
    // makes it the usual load.
    void SetUp() override
    {
        SidesTest::SetUp();
        Blob().lengths[1] = kHookFrames;
        UnitRecord(kDeliveryRef, "DeliveryLifter", CDeliveryLifter::kClassId, Movement(4));
        UnitRecord(kTankRef, "Tank", ClassId::Unit, Movement(0, MovementWord::Liftable)).numbers[6] = 400;
        UnitRecord(kFlyerRef, "Flyer", ClassId::Unit, Movement(4));
        objtest::FakeRecord& hook = Record(kHookRef, "Hook", CHoldingEquipment::kClassId);
        hook.numbers[EquipmentValue::TurnSpeed] = 255;
        hook.numbers[HoldingValue::Flags] = HoldingFlag::AnimateLowering | HoldingFlag::AnimateAll;
        players[0]->maxUnitTransporters = 6;
    }
    // Empties the hooks while lifters and loads are all still there, then lets the base class tear
    // down. TakeHeld hands the hook's reference to the caller, so it has to be released here; the
    // cast skips the plain units in the list.
    void TearDown() override
    {
        for (CUnit* unit : made)
            if (auto* lifter = dynamic_cast<CLifterUnit*>(unit); lifter != nullptr && lifter->GetHolder() != nullptr)
                if (CGameObject* load = lifter->GetHolder()->TakeHeld())
                    load->Release();
        SidesTest::TearDown();
    }

    // A delivery lifter with its hook, not yet in the world (as the player code makes it).
    CDeliveryLifter* MakeDeliveryLifter()
    {
        // Since the lifter does not come from the world's own creation, the steps that path would
        // do are done by hand: template, owner, state flags, hook. Without the Alive flag Tick
        // would pass it over.
        auto* lifter = new CDeliveryLifter;
        EXPECT_EQ(lifter->InitFromTemplate(kDeliveryRef), 1);
        lifter->SetOwner(own);
        lifter->SetFlagBits(ObjectFlag::Alive | ObjectFlag::Initialised);
        auto* hook = new CHoldingEquipment;
        EXPECT_EQ(hook->InitFromTemplate(kHookRef), 1);
        EXPECT_EQ(lifter->MountObject(hook, 0, 0), 1);
        hook->AfterCreate(-1);
        // Gives up the reference from new; the lifter keeps the mounted hook, which later calls
        // reach through GetHolder.
        hook->Release();
        // Has to follow the mounting, because it looks for the hook among the equipment already on
        // the lifter.
        lifter->FindHoldingEquipment();
        made.push_back(lifter);
        return lifter;
    }
public:
    // A unit made for delivery: owned, alive, not on the map.
    CUnit* NewUnit(int32_t ref = kTankRef)
    {
        // Public, unlike the other helpers, because the fake buildings call it to make their
        // "building". The unit has no place on the map until a test or a put-down gives it one.
        auto* unit = new CUnit;
        EXPECT_EQ(unit->InitFromTemplate(ref), 1);
        unit->SetOwner(own);
        unit->SetFlagBits(ObjectFlag::Alive | ObjectFlag::Initialised);
        made.push_back(unit);
        return unit;
    }
protected:
    // Goes by index and reads the size anew each round, so an update that makes another unit and
    // appends to the list does not break the loop. Units that have died are skipped but stay in
    // the list.
    void Tick()
    {
        for (size_t i = 0; i < made.size(); ++i)
            if (made[i]->HasFlags(ObjectFlag::Alive))
                made[i]->UpdateState();
    }
    // Returns the number of ticks it took, from 1 up to the limit, or -1 if the lifter never came
    // to rest. The state is tested after the tick, so even a lifter that is already idle gets one
    // update.
    int RunToIdle(CLifterUnit* l, int limit = 300)
    {
        for (int tick = 1; tick <= limit; ++tick) {
            Tick();
            if (l->GetState() == CommandableState::Idle)
                return tick;
        }
        return -1;
    }
    // The numbers of the commands the lifter holds, running one first.
    static std::vector<int> Commands(CDeliveryLifter* l)
    {
        // The running command is added by itself only when the queue is empty. With a filled queue
        // the queue alone is listed, so a running command that is still in it does not appear
        // twice.
        std::vector<int> numbers;
        if (CCommand* running = l->GetCurrentCommand(); running != nullptr && l->GetQueue().GetCount() == 0)
            numbers.push_back(running->GetNumber());
        for (int32_t i = 0; i < l->GetQueue().GetCount(); ++i)
            numbers.push_back(l->GetQueue()[i]->GetNumber());
        return numbers;
    }
    // Moves the lifter over a tile in the air, as its script would fly it there.
    static void FlyTo(CDeliveryLifter* l, int x, int y) { ASSERT_EQ(l->FindPlaceNear(x, y, l->GetHeading(), 0, 0, 2, nullptr), 1); }
    // A delivery of a new tank to (x, y), by default (20, 30), from the north.
    CDeliveryLifter* Delivery(CUnit** tankOut, CGameObject* building = nullptr, int x = 20, int y = 30)
    {
        // The heading and the direction are separate: 64 is how the unit shall stand at its
        // destination, 0 is the side the lifter comes in from. The start must succeed, as every
        // caller builds on a running errand.
        CDeliveryLifter* l = MakeDeliveryLifter();
        CUnit* tank = NewUnit();
        SUnitDeliveryRecord record;
        record.x = x;
        record.y = y;
        record.heading = 64;
        record.unit = tank;
        record.direction = 0;
        record.building = building;
        EXPECT_EQ(l->StartUnitDelivery(record), 1);
        *tankOut = tank;
        return l;
    }
};

// The place and the owner passed in are ignored, since NewUnit gives each unit to the fixture's
// own side. The result carries two references, one for the fixture's list and one for the caller,
// and there is never a site object.
CGameObject* FakeBuildings::CreateForDelivery(int32_t templateRef, CWorldPlayer*, int, int, int, CGameObject** site)
{
    *site = nullptr;
    Log("made");
    CUnit* made = m_test->NewUnit(templateRef);
    made->AddRef(); // the caller's reference
    return made;
}

// A building errand run by the lifter alone, with the buildings played by the fake.
class DeliveryLifterBuildingTest : public DeliveryLifterTest {
protected:
    // The fake is bound before any lifter is made, so each building errand of these tests reaches
    // it through the program context.
    void SetUp() override
    {
        DeliveryLifterTest::SetUp();
        ProgramContext().Bind<CLifterBuildings>(&buildings);
        computer = new FakeComputer;
        own->aiPlayer = computer; // the world player holds it
    }
    void TearDown() override
    {
        // Unbound before the base tear-down, so nothing that happens while the hooks are emptied
        // and the units go away is sent to the fake, which is a member of this fixture.
        ProgramContext().Bind<CLifterBuildings>(nullptr);
        DeliveryLifterTest::TearDown();
    }
    // A new building for (20, 30) at heading 64, from the north.
    CDeliveryLifter* BuildingDelivery(int report = 1)
    {
        // The start's answer goes into result instead of being checked here, because some tests
        // want the refusal and still need the lifter to inspect. The 250 comes back in the log as
        // "limit 250".
        CDeliveryLifter* l = MakeDeliveryLifter();
        result = l->StartBuildingDelivery(20, 30, 0, 64, kTankRef, 250, nullptr, 0, report);
        return l;
    }
    // The player waits for the report of a command order at (20, 30), heading 64.
    void AwaitPlacement()
    {
        // The bytes describe the same placement as BuildingDelivery: x 20, y 30, and 1 for heading
        // 64, which is one quarter turn. With the same template and owner, the order fits the
        // errand and can be settled by it.
        SBuildingOrder record;
        auto* command = new CCommand(CommandNumber::BuildingOrder);
        command->m_bytes[0] = 20;
        command->m_bytes[1] = 30;
        command->m_bytes[3] = 1;
        command->m_templateA = kTankRef;
        record.command = command; // the record's reference
        record.worldPlayer = own;
        players[0]->buildingPlacements.push_back(record);
    }

    // Only the pointer is stored, so handing over this during construction is harmless; it is
    // first used when a test starts a delivery.
    FakeBuildings buildings{this};
    FakeComputer* computer = nullptr;
    // Starts at -1, which is neither of the answers 0 and 1 the tests expect, so a check before
    // any start would fail.
    int result = -1;
};

// Follows the start of a building errand only: nothing is flown or put down. It checks the order
// of the calls to the buildings, then how the lifter answers in the building's stead while it is
// on the way.
TEST_F(DeliveryLifterBuildingTest, ANewBuildingIsReservedAtItsPlaceAndTheLifterStandsForItInThoseCells)
{
    CDeliveryLifter* l = BuildingDelivery();
    ASSERT_EQ(result, 1);
    EXPECT_EQ(l->GetDeliveryMode(), DeliveryMode::DeliverBuilding);
    CGameObject* load = l->GetCarriedObject();
    ASSERT_NE(load, nullptr);
    EXPECT_TRUE(load->HasFlags(LiftFlag::Carried));
    // The place is tested after the building exists but before its limit is set and it is taken
    // into carriage. The carriage entry ends in 300, the altitude the fake gave.
    EXPECT_EQ(buildings.log, (std::vector<std::string>{"made", "place test 20,30,0 1", "limit 250", "carriage 20,30,0 64 300"}));
    EXPECT_EQ(Commands(l), (std::vector<int>{42, CommandNumber::MoveToSpecialDestination}));
    EXPECT_EQ(l->GetDropHeight(), FakeBuildings::kAltitude);

    // The markers: the drop tile's cell first; the lifter answers for itself in those cells only.
    ASSERT_EQ(l->AreMarkersPresent(), 1);
    ASSERT_NE(l->GetMarker(0), nullptr);
    EXPECT_EQ(l->GetMarker(0)->GetCarrier(), l);
    EXPECT_EQ(l->GetMarker(0)->GetPosition().TileX(), 20);
    // The marker stands at the first tile of its cell, not on the drop tile. Cells are four tiles
    // wide here: 30 / 4 is 7 and 7 * 4 is 28, while x = 20 is already 5 * 4. That makes it cell
    // (5, 7), the one asked for below.
    EXPECT_EQ(l->GetMarker(0)->GetPosition().TileY(), 28);
    SMapPosition at;
    EXPECT_EQ(l->GetPositionInCell(&at, 5, 7), 1);
    EXPECT_EQ(at, l->GetMarker(0)->GetPosition());
    // No marker stands in cell (0, 0), so the lifter gives no position there.
    EXPECT_EQ(l->GetPositionInCell(&at, 0, 0), 0);
    EXPECT_EQ(l->CountsAsTileOccupant(1), 1);
    EXPECT_EQ(l->CountsAsTileOccupant(0), 0);

    // The lifting operations answer for the drop tile and the destination only.
    struct SCase {
        int x, y;
        int putDown, freeForLoad, foundPlace;
    };
    // The two refused tiles, (21, 30) and (20, 31), lie in the same cell as the destination. They
    // show that these answers go by the exact tile and not by the cell of the marker.
    for (const SCase& c : {SCase{20, 30, 1, 1, 1}, SCase{21, 30, 0, 0, 0}, SCase{20, 31, 0, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(l->CanPutDownAt(c.x, c.y, 0), c.putDown);
        EXPECT_EQ(l->IsTileFreeForLoad(c.x, c.y, 0, 1, 1), c.freeForLoad);
        // The found place is shared state that outlives the call. It is blanked in each round so
        // that the check below cannot pass on the value left by the round before.
        FoundPutDownPlace() = {};
        EXPECT_EQ(l->FindPutDownPlace(c.x, c.y, 0, 4), c.foundPlace);
        EXPECT_EQ(FoundPutDownPlace(), (STilePlace{20, 30, 0})) << "the destination, found or not";
    }
    // In the building modes this call must leave the lifter unreserved; a second reservation for
    // the same ground would get in the way of the building's own.
    l->SetTileReservation(20, 30, 0, 1);
    EXPECT_EQ(l->IsReserved(), 0) << "the building reserves its own footprint";
    CHoldingEquipment* hook = l->GetHolder();
    // The lift height is the landing altitude plus the hook's carry height minus its hold height,
    // cut to sixteen bits as the stored value is. A plain int sum could differ when the result
    // wraps.
    EXPECT_EQ(l->GetLiftHeight(20, 30, 0, load),
              int(uint16_t(FakeBuildings::kAltitude + hook->GetCarryHeight() - hook->GetHoldHeight())));
    // Headings run from 0 to 255, so the hook's offset is added and the sum is wrapped: with an
    // offset of 200, 64 + 200 = 264 would become 8.
    EXPECT_EQ(l->GetLiftHeading(20, 30, 0, load), (64 + hook->GetHeadingOffset()) & 0xFF);
}

// Calls the put-down directly, without flight or lifting states, so the log holds the steps of the
// hand-over alone. The waiting order has to be there before it, or there would be nothing to
// settle.
TEST_F(DeliveryLifterBuildingTest, ThePutDownSettlesTheOrderAndLandsTheBuildingAtItsDestination)
{
    AwaitPlacement();
    CDeliveryLifter* l = BuildingDelivery();
    ASSERT_EQ(result, 1);
    // Keeps the building alive for the checks after the hook has let go of it.
    TRefPtr<CGameObject> load(l->GetCarriedObject());
    buildings.log.clear();
    l->PutDownCarried(0);
    EXPECT_EQ(l->GetCarriedObject(), nullptr);
    EXPECT_FALSE(load->HasFlags(LiftFlag::Carried));
    EXPECT_EQ(l->AreMarkersPresent(), 0);
    EXPECT_EQ(l->GetMarker(0), nullptr);
    // The dust comes before the landing, and the landing uses the destination and heading of the
    // errand, not the lifter's own position, which was never moved there.
    EXPECT_EQ(buildings.log, (std::vector<std::string>{"dust", "land 20,30,0 64"}));
    EXPECT_TRUE(players[0]->buildingPlacements.empty()) << "the order is settled";
    EXPECT_TRUE(computer->failed.empty());

    // Its way out ends over the entry tile: the building slot is given back, nothing else.
    players[0]->buildingTransportersBusy = 1;
    l->OnSpecialDestinationReached();
    EXPECT_FALSE(l->HasFlags(ObjectFlag::Alive));
    EXPECT_EQ(players[0]->buildingTransportersBusy, 0);
    // The errand already succeeded at the put-down, so leaving the world must not settle it a
    // second time as a failure.
    EXPECT_TRUE(computer->failed.empty());
}

// A parent object turns the errand into an extension delivery. The same start call then asks a
// different placement test and the put-down gains two steps ahead of the landing.
TEST_F(DeliveryLifterBuildingTest, AnExtensionIsTestedByItsParentAndJoinsItWhenSetDown)
{
    CUnit* parent = Place<CUnit>(kTankRef, own, 24, 30);
    CDeliveryLifter* l = MakeDeliveryLifter();
    ASSERT_EQ(l->StartBuildingDelivery(20, 30, 0, 64, kTankRef, 0, parent, 0, 1), 1);
    EXPECT_EQ(l->GetDeliveryMode(), DeliveryMode::DeliverExtension);
    EXPECT_EQ(l->GetTargetObject(), parent);
    // Guards the index below: entry 0 is "made", and the placement test is expected right after
    // it.
    ASSERT_GE(buildings.log.size(), 2u);
    EXPECT_EQ(buildings.log[1], "extension test 20,30,0");
    buildings.log.clear();
    l->PutDownCarried(0);
    // The building is tied to its parent and the ordered extension is dropped before it lands. The
    // order of the entries is part of the check.
    EXPECT_EQ(buildings.log, (std::vector<std::string>{"parent", "extension dropped 20,30,0", "dust", "land 20,30,0 64"}));
    EXPECT_EQ(l->GetTargetObject(), nullptr);

    // A place the parent refuses on the last try: the parent drops the ordered extension.
    buildings.placeAnswer = 0;
    buildings.log.clear();
    // A fresh lifter is used, since the first one has already done its errand. The parent is the
    // same, so the refusal comes from placeAnswer alone.
    CDeliveryLifter* refused = MakeDeliveryLifter();
    EXPECT_EQ(refused->StartBuildingDelivery(20, 30, 0, 64, kTankRef, 0, parent, 0, 1), 0);
    EXPECT_EQ(buildings.log.back(), "extension dropped 20,30,0");
    EXPECT_EQ(computer->failed, (std::vector<std::vector<int>>{{20, 30, 0, 64, int(kTankRef)}}));
    // A refused start must not leave the parent linked to the lifter.
    EXPECT_EQ(refused->GetTargetObject(), nullptr);
}

// The loss happens between start and put-down, when the order, the carriage, the markers and the
// player's slot are all still open. Each of them has to be closed by the lifter's end.
TEST_F(DeliveryLifterBuildingTest, ALifterLostWithItsBuildingSettlesTheOrderAsFailedOnce)
{
    AwaitPlacement();
    CDeliveryLifter* l = BuildingDelivery();
    ASSERT_EQ(result, 1);
    TRefPtr<CGameObject> load(l->GetCarriedObject());
    buildings.log.clear();
    players[0]->buildingTransportersBusy = 1;
    // A hit strong enough to kill at once, so the lifter ends through its ordinary destruction and
    // not through a call made for the test.
    l->HitNoSource(l->GetPosition(), 0, 0x7FFF, 0, 1);
    EXPECT_FALSE(l->HasFlags(ObjectFlag::Alive));
    EXPECT_EQ(l->GetCarriedObject(), nullptr);
    EXPECT_EQ(l->AreMarkersPresent(), 0);
    // Only the carriage is cancelled: no dust and no landing, because the building never reached
    // the ground.
    EXPECT_EQ(buildings.log, (std::vector<std::string>{"carriage cancelled"}));
    EXPECT_TRUE(players[0]->buildingPlacements.empty()) << "settled as failed";
    // Comparing the whole list also proves the count: a second report of the same failure would
    // add an entry and break the match.
    EXPECT_EQ(computer->failed, (std::vector<std::vector<int>>{{20, 30, 0, 64, int(kTankRef)}}));
    EXPECT_EQ(players[0]->buildingTransportersBusy, 0);
}

// The report argument tells whether this is the last try. With 0 the start fails silently so that
// another place can be tried; with 1 the computer player hears of it.
TEST_F(DeliveryLifterBuildingTest, APlaceThatDoesNotTakeTheBuildingIsToldToTheComputerPlayerOnlyOnTheLastTry)
{
    buildings.placeAnswer = 0;
    for (int report : {0, 1}) {
        SCOPED_TRACE(report);
        // The computer player is shared by both rounds, so the list is emptied to count each round
        // alone: no entry for report 0, one for report 1.
        computer->failed.clear();
        CDeliveryLifter* l = BuildingDelivery(report);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(l->GetDeliveryMode(), DeliveryMode::Unset);
        EXPECT_EQ(l->GetCarriedObject(), nullptr);
        EXPECT_EQ(l->AreMarkersPresent(), 0);
        // The refusal leaves the lifter off the map, with no errand, load or markers, so nothing
        // of the failed try stays behind.
        EXPECT_FALSE(l->HasFlags(ObjectFlag::Placed));
        EXPECT_EQ(computer->failed.size(), size_t(report));
    }
    // Nothing to deliver: no building and no template. Nothing is made, tested or told.
    buildings.log.clear();
    computer->failed.clear();
    CDeliveryLifter* l = MakeDeliveryLifter();
    EXPECT_EQ(l->StartBuildingDelivery(20, 30, 0, 64, -1, 0, nullptr, 0, 1), 0);
    EXPECT_EQ(l->GetDeliveryMode(), DeliveryMode::Unset);
    EXPECT_EQ(l->GetQueue().GetCount(), 0);
    EXPECT_TRUE(buildings.log.empty());
    EXPECT_TRUE(computer->failed.empty());
    // Let go without an errand, it settles nothing and frees no slot.
    players[0]->buildingTransportersBusy = 1;
    l->OnStage(0);
    // The slot count was set by hand to 1 and must stay there: a lifter that never started an
    // errand holds no slot, and giving one back would take it from another lifter.
    EXPECT_EQ(players[0]->buildingTransportersBusy, 1);
    EXPECT_TRUE(computer->failed.empty());
}

// Checks the state right after the start, before any tick: where the lifter stands, what hangs in
// its hook and which commands wait.
TEST_F(DeliveryLifterTest, ADeliveryEntersEighteenTilesOutWithTheUnitInItsHookAndQueuesItsErrand)
{
    CUnit* tank = nullptr;
    CDeliveryLifter* l = Delivery(&tank);
    EXPECT_EQ(l->GetDeliveryMode(), DeliveryMode::DeliverUnit);
    EXPECT_EQ(l->GetCarriedObject(), tank);
    EXPECT_TRUE(tank->HasFlags(LiftFlag::Carried));
    // Direction 0 points to smaller y here: the entry tile lies 18 tiles from the destination.
    const STilePlace entry = l->GetEntryTile();
    const int dx = entry.x - 20, dy = entry.y - 30;
    // Compares squares to avoid a root: for an entry straight to the north dx is 0 and dy is -18,
    // which gives 324.
    EXPECT_EQ(dx * dx + dy * dy, 18 * 18) << entry.x << "," << entry.y;
    // The entry tile is the aim, not the exact spot; the lifter may be placed up to four tiles off
    // on either axis.
    EXPECT_LE(std::abs(l->GetTileX() - entry.x), 4);
    EXPECT_LE(std::abs(l->GetTileY() - entry.y), 4);
    // The entry lies at smaller y and the destination at larger y, so the lifter has to look half
    // a turn, 128 of 256, away from heading 0.
    EXPECT_EQ(l->GetHeading(), 128) << "it faces the destination";
    EXPECT_EQ(tank->GetPosition(), l->GetPosition());
    EXPECT_EQ(Commands(l), (std::vector<int>{42, CommandNumber::MoveToSpecialDestination}));
    int32_t length = 0, entryDistance = 0;
    l->GetErrandLength(&length, &entryDistance);
    // Distances count 256 to the tile, so 18 tiles are 18 << 8 = 4608.
    EXPECT_EQ(length, 18 << 8);
    EXPECT_EQ(entryDistance, CDeliveryLifter::kEntryDistance);
    EXPECT_EQ(l->CountsTowardLimits(), 0);
}

// Runs the lifting states for real, from the order to put down until the lifter is idle, and then
// ends the errand by hand in place of the flight back.
TEST_F(DeliveryLifterTest, TheDeliveredUnitJoinsItsOwnerAndTheErrandEndsOverTheEntryTile)
{
    CUnit* tank = nullptr;
    CDeliveryLifter* l = Delivery(&tank);
    // The errand is started without the player code that would count it, so the busy slot is
    // entered by hand. Only then can the test see it being given back.
    players[0]->unitTransportersBusy = 1;
    FlyTo(l, 20, 30);
    l->OrderLift(LifterOrder::PutDown, 20, 30, 0);
    ASSERT_EQ(l->GetState(), LifterState::Start);
    ASSERT_GT(RunToIdle(l), 0);
    EXPECT_EQ(l->GetCarriedObject(), nullptr);
    EXPECT_EQ(tank->GetTileX(), 20);
    EXPECT_EQ(tank->GetTileY(), 30);
    EXPECT_TRUE(tank->HasFlags(LiftFlag::InUnitList));
    CObjectRefArray* units = *own->GetUnitList();
    // The owner's list may not exist before the first unit joins, so it is checked before it is
    // searched.
    ASSERT_NE(units, nullptr);
    EXPECT_GE(units->IndexOf(tank), 0);

    // Back over the entry tile the lifter leaves the world and frees the player's slot.
    l->OnSpecialDestinationReached();
    EXPECT_FALSE(l->HasFlags(ObjectFlag::Alive));
    EXPECT_TRUE(tank->HasFlags(ObjectFlag::Alive));
    EXPECT_EQ(players[0]->unitTransportersBusy, 0);
}

// The lifter leaves the world with the unit still in its hook, so one call has to settle the slot
// and take the load down as well.
TEST_F(DeliveryLifterTest, ALifterLostOnItsWayInFreesTheSlotAndTheUnitsCounts)
{
    CUnit* tank = nullptr;
    CDeliveryLifter* l = Delivery(&tank);
    players[0]->unitTransportersBusy = 1;
    l->OnStage(0);
    EXPECT_EQ(players[0]->unitTransportersBusy, 0);
    EXPECT_FALSE(tank->HasFlags(ObjectFlag::Alive)) << "the unit goes down with its lifter";
    // Settling again (the lifter is gone) changes nothing more.
    l->OnStage(0);
    // The count stays at 0 and does not fall to -1: the first settlement ends the errand, so a
    // repeated call finds nothing to give back.
    EXPECT_EQ(players[0]->unitTransportersBusy, 0);
}

// The tank is first made a full member of its owner, placed and in the unit list, because the end
// of the collection has to undo exactly that.
TEST_F(DeliveryLifterTest, ACollectedUnitIsPaidForAndLeavesTheGame)
{
    CUnit* tank = Place<CUnit>(kTankRef, own, 25, 25);
    tank->SetFlagBits(ObjectFlag::Placed);
    own->AddUnit(tank, 5, nullptr);
    tank->SetFlagBits(LiftFlag::InUnitList);
    CDeliveryLifter* l = MakeDeliveryLifter();
    ASSERT_EQ(l->StartUnitCollection(tank, 64), 1);
    EXPECT_EQ(l->GetDeliveryMode(), DeliveryMode::CollectUnit);
    EXPECT_EQ(l->GetDestinationX(), 25);
    EXPECT_EQ(l->GetDestinationY(), 25);
    // As in a delivery, the lift order is followed by the way out, but its first command also has
    // a target: the unit to fetch, not just a tile.
    ASSERT_EQ(Commands(l), (std::vector<int>{40, CommandNumber::MoveToSpecialDestination}));
    ASSERT_NE(l->GetQueue()[0]->GetTarget(), nullptr);
    EXPECT_EQ(l->GetQueue()[0]->GetTarget(), tank);

    FlyTo(l, 25, 25);
    l->OrderLift(LifterOrder::PickUp, 25, 25, 0);
    ASSERT_GT(RunToIdle(l), 0);
    ASSERT_EQ(l->GetCarriedObject(), tank);
    // Read after the pick-up, so the gain measured below comes from leaving the world and not from
    // lifting the unit.
    const int32_t money = players[0]->money;
    l->OnSpecialDestinationReached();
    EXPECT_GT(players[0]->money, money) << "the recycling value is paid";
    EXPECT_FALSE(tank->HasFlags(ObjectFlag::Alive));
    EXPECT_FALSE(tank->HasFlags(LiftFlag::InUnitList));
    CObjectRefArray* units = *own->GetUnitList();
    // A missing list counts as well as one without the tank, since the owner may have no list once
    // no unit is left in it.
    EXPECT_TRUE(units == nullptr || units->IndexOf(tank) < 0) << "it left its owner's unit list";
    EXPECT_FALSE(l->HasFlags(ObjectFlag::Alive));
}

// The errand is started for the own unit first, so the lifter answers as a collecting one. Then
// the refusals are tried one by one: no object, a foreign unit, and finally the very unit it came
// for, once it is off the map.
TEST_F(DeliveryLifterTest, CollectingTakesOnlyOwnUnitsOnTheGround)
{
    CDeliveryLifter* l = MakeDeliveryLifter();
    CUnit* mine = Place<CUnit>(kTankRef, own, 25, 25);
    CUnit* theirs = Place<CUnit>(kTankRef, foe, 26, 25);
    l->StartUnitCollection(mine, 64);
    EXPECT_EQ(l->AcceptsLoad(nullptr), 0);
    EXPECT_EQ(l->AcceptsLoad(theirs), 0);
    mine->ClearFlagBits(ObjectFlag::Placed);
    EXPECT_EQ(l->AcceptsLoad(mine), 0) << "a unit off the cell lists";
}

// The lifter keeps its old owner and loses all hit points instead of changing sides, so the new
// owner gets neither lifter nor load.
TEST_F(DeliveryLifterTest, AChangeOfOwnerDestroysTheLifter)
{
    CUnit* tank = nullptr;
    CDeliveryLifter* l = Delivery(&tank);
    l->ChangeOwner(foe);
    EXPECT_EQ(l->GetOwner(), own);
    EXPECT_EQ(l->GetHitPoints(), 0);
}

// The counter grows by one for each update spent aligning. One update starts the action at 0,
// kGiveUpTicks - 1 more bring it to one below the limit, and the next makes the lifter give up.
TEST_F(DeliveryLifterTest, TheStuckWatchGivesUpAfterTwelveHundredTicksOfAligning)
{
    CUnit* tank = nullptr;
    CDeliveryLifter* l = Delivery(&tank);
    FlyTo(l, 20, 30);
    l->OrderLift(LifterOrder::PutDown, 20, 30, 0);
    l->UpdateState();
    EXPECT_EQ(l->GetStuckCounter(), 0) << "starting an action resets the watch";
    // Held in the align state as a lifter that cannot come down would be.
    for (int tick = 1; tick < CDeliveryLifter::kGiveUpTicks; ++tick) {
        // The state is forced back before each update, because the lifter would otherwise go on to
        // the next lifting state and the watch would not reach its limit.
        l->SetMoveState(LifterState::Align);
        l->UpdateState();
    }
    EXPECT_EQ(l->GetStuckCounter(), CDeliveryLifter::kGiveUpTicks - 1);
    l->SetMoveState(LifterState::Align);
    l->UpdateState();
    EXPECT_EQ(l->GetState(), CommandableState::Idle);
}

// A lifter whose stuck watch gives up while it carries the unit puts the unit down, delivered to
// its owner: under the lifter when the tile takes it (its own destination, whose reservation the
// give-up releases, or any other tile), else on the nearest free tile; then it flies out.
TEST_F(DeliveryLifterTest, GivingUpPutsTheCarriedUnitDownUnderTheLifterOrOnTheNearestFreeTile)
{
    struct SCase {
        const char* what;
        int row;      // the destination is (20, row)
        int overX;    // the lifter hangs over (overX, row) when the watch gives up
        bool blocked; // another unit stands on that tile
    };
    // Each case has its own row, four tiles from the next, so the units put down or placed by an
    // earlier case do not stand in the way of a later one.
    const SCase cases[] = {{"over its destination", 30, 20, false},
                           {"over another free tile", 34, 24, false},
                           {"over a tile another unit stands on", 38, 24, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Placed before the delivery starts, so the tile is taken when the lifter looks for
        // ground.
        if (c.blocked)
            Place<CUnit>(kTankRef, foe, c.overX, c.row);
        CUnit* tank = nullptr;
        CDeliveryLifter* l = Delivery(&tank, nullptr, 20, c.row);
        FlyTo(l, 20, c.row);
        l->OrderLift(LifterOrder::PutDown, 20, c.row, 0);
        l->UpdateState();
        ASSERT_EQ(l->GetState(), LifterState::Align);
        // Brings the watch to one tick below its limit, as in the test before; the update after
        // the move is the one that gives up.
        for (int tick = 1; tick < CDeliveryLifter::kGiveUpTicks; ++tick) {
            l->SetMoveState(LifterState::Align);
            l->UpdateState();
        }
        // Where the lifter hangs on the tick the watch gives up.
        FlyTo(l, c.overX, c.row);
        // Moving the lifter is not enough: it must still count as aligning for this last tick to
        // trip the watch.
        l->SetMoveState(LifterState::Align);
        l->UpdateState();
        ASSERT_EQ(l->GetState(), CommandableState::Idle);
        EXPECT_EQ(l->GetCarriedObject(), nullptr) << "the unit is not kept in the hook";
        EXPECT_TRUE(tank->HasFlags(ObjectFlag::Alive));
        EXPECT_FALSE(tank->HasFlags(LiftFlag::Carried));
        EXPECT_EQ(tank->GetOwner(), own);
        EXPECT_TRUE(tank->HasFlags(LiftFlag::InUnitList)) << "it joined its owner";
        const int x = tank->GetTileX();
        const int y = tank->GetTileY();
        if (c.blocked) {
            // Both tiles are folded into one number to compare them at once: (24, 38) becomes
            // 24038. The factor of 1000 keeps x and y apart as long as y stays below it.
            EXPECT_NE(x * 1000 + y, c.overX * 1000 + c.row) << "not on the other unit";
            // The larger of the two axis distances is 1 for the eight tiles around the blocked
            // one, so a diagonal neighbour is fine too.
            EXPECT_EQ(std::max(std::abs(x - c.overX), std::abs(y - c.row)), 1) << "on a tile next to it";
        } else {
            EXPECT_EQ(x, c.overX);
            EXPECT_EQ(y, c.row);
        }
        // The unit must also be entered in the tile plane and stand at ground height; the right
        // coordinates alone would not show that it was really set down.
        EXPECT_NE(TileWord::Occupant(Planes().tileWord[TileIndex(x, y)], 0), TileMark::Free) << "it stands there";
        EXPECT_EQ(tank->GetPosition().Height(), tank->GetStandHeight(tank->GetPosition(), tank->GetHeading()));
    }
}

// Flight levels are bits in a mask for each tile. The test puts a real flyer under the lifter,
// marks all lower levels as taken, and expects the clean-up to leave just the levels that one of
// them holds.
TEST_F(DeliveryLifterTest, StaleFlightLevelsBelowTheLifterAreClearedUnlessAUnitHoldsThem)
{
    CDeliveryLifter* l = MakeDeliveryLifter();
    FlyTo(l, 12, 12);
    // The lowest level the lifter holds, found by asking upwards from 0; it stays -1 when the
    // lifter holds none, which the check below catches.
    int lowest = -1;
    for (int level = 0; level < kFlightLevels && lowest < 0; ++level)
        if (l->HoldsLevel(level) != 0)
            lowest = level;
    ASSERT_GT(lowest, 2) << "the lifter flies high enough to have levels below it";
    // Every other tile around is full, so the flying unit takes a level of the lifter's tile.
    std::vector<uint16_t> saved;
    // Fills the 80 tiles around (12, 12) in the 9 by 9 block and keeps their old masks. The
    // restoring loop must walk in the same order, since the masks are saved without their tiles.
    for (int y = 8; y <= 16; ++y)
        for (int x = 8; x <= 16; ++x)
            if (x != 12 || y != 12) {
                saved.push_back(Planes().flightMask[TileIndex(x, y)]);
                Planes().flightMask[TileIndex(x, y)] = 0x7FFF;
            }
    CUnit* flyer = NewUnit(kFlyerRef);
    ASSERT_EQ(flyer->FindPlaceNear(12, 12, 0, 0, 0, 2, nullptr), 1);
    size_t next = 0;
    for (int y = 8; y <= 16; ++y)
        for (int x = 8; x <= 16; ++x)
            if (x != 12 || y != 12)
                Planes().flightMask[TileIndex(x, y)] = saved[next++];
    ASSERT_EQ(flyer->GetTileX(), 12);
    ASSERT_EQ(flyer->GetTileY(), 12);
    bool flyerBelow = false;
    for (int level = 0; level < lowest; ++level)
        flyerBelow = flyerBelow || flyer->HoldsLevel(level) != 0;
    ASSERT_TRUE(flyerBelow) << "the flying unit holds levels under the lifter";
    // A reference into the plane, so the checks after the clean-up read the changed mask and not a
    // copy.
    uint16_t& mask = Planes().flightMask[TileIndex(12, 12)];
    // Sets all bits below the lifter's lowest level: with a lowest level of 5, (1 << 5) - 1 is 31,
    // the bits 0 to 4. Those the flyer does not hold are now stale.
    mask = uint16_t(mask | ((1u << lowest) - 1));
    l->ClearStaleAltitudeSlots();
    for (int level = 0; level < lowest; ++level) {
        SCOPED_TRACE(level);
        // A bit below the lifter may be set only where the flyer holds the level. This fails both
        // for a stale bit that was kept and for a held one that was cleared.
        EXPECT_EQ((mask >> level & 1) != 0, flyer->HoldsLevel(level) != 0);
    }
    EXPECT_NE(mask >> lowest & 1, 0) << "the lifter's own levels stay";
}

TEST_F(DeliveryLifterTest, ALoadWidensTheLiftersBandOfFlightLevelsUntilItIsTakenOut)
{
    CDeliveryLifter* l = MakeDeliveryLifter();
    FlyTo(l, 12, 12);
    uint16_t& mask = Planes().flightMask[TileIndex(12, 12)];
    // A copy taken before the load is hung in, while mask stays a live view of the tile. The last
    // check compares the two to see that the band is exactly as before.
    const uint16_t empty = mask;
    CUnit* tank = NewUnit();
    l->HoldObject(tank);
    EXPECT_EQ(l->GetLevelRadius(), 3);
    // The wider band must contain the whole old one; the next check then shows that levels were
    // added and not just moved.
    EXPECT_EQ(mask & empty, empty);
    EXPECT_GT(std::popcount(unsigned(mask)), std::popcount(unsigned(empty))) << "the band grows";
    ASSERT_EQ(l->UnholdObject(), tank);
    // Taking the load out hands its reference to the caller. The tank lives on through the
    // reference that belongs to the fixture's list.
    tank->Release();
    EXPECT_EQ(l->GetLevelRadius(), 1);
    EXPECT_EQ(mask, empty) << "and shrinks back";
}

// Goes through the services the player code calls, not through the lifter's own methods. It needs
// these services bound, and shows that they refuse an object that is no delivery lifter.
TEST_F(DeliveryLifterTest, ThePlayersDeliveriesGoThroughTheLifter)
{
    CGuestHandles handles;
    BindUnitServices(&handles);
    CDeliveryLifter* l = MakeDeliveryLifter();
    CUnit* tank = NewUnit();
    CPlayerObjectServices& objects = PlayerObjectServices::Get();
    EXPECT_EQ(objects.DeliverUnitByCarrier(tank, tank, 20, 30, 0, 64, 0, nullptr), 0) << "not a lifter";
    EXPECT_EQ(objects.DeliverUnitByCarrier(l, tank, 20, 30, 0, 64, 0, nullptr), 1);
    EXPECT_EQ(l->GetCarriedObject(), tank);
    EXPECT_EQ(l->GetDestinationHeading(), 64);
    int32_t remaining = 0, span = 0;
    objects.TransporterDistances(l, &remaining, &span);
    EXPECT_EQ(span, 18 << 8);
    // The player gets both numbers for an errand on its way: the full length, 18 tiles, and the
    // distance the lifter reports to its entry tile.
    EXPECT_EQ(remaining, l->GetDistanceToEntry());
    // A second lifter, because the first one is busy with its delivery.
    CDeliveryLifter* collector = MakeDeliveryLifter();
    CUnit* parked = Place<CUnit>(kTankRef, own, 40, 40);
    EXPECT_EQ(objects.FetchUnitByCarrier(collector, parked, 0), 1);
    EXPECT_EQ(collector->GetDeliveryMode(), DeliveryMode::CollectUnit);
    // The building transporter: a new building of the template, brought to its place.
    FakeBuildings buildings(this);
    ProgramContext().Bind<CLifterBuildings>(&buildings);
    CDeliveryLifter* carrier = MakeDeliveryLifter();
    EXPECT_EQ(objects.DeliverBuildingByCarrier(tank, 20, 30, 0, 64, kTankRef, 0, nullptr, 0, 1), 0) << "not a lifter";
    EXPECT_EQ(objects.DeliverBuildingByCarrier(carrier, 20, 30, 0, 64, kTankRef, 0, nullptr, 0, 1), 1);
    EXPECT_EQ(carrier->GetDeliveryMode(), DeliveryMode::DeliverBuilding);
    EXPECT_NE(carrier->GetCarriedObject(), nullptr);
    // Both services point to objects local to this test, so they are unbound before those go out
    // of scope and before the fixture is torn down.
    ProgramContext().Bind<CLifterBuildings>(nullptr);
    BindUnitServices(nullptr);
}

// First a plain round trip of one errand, then damaged input built from three kinds of errand. A
// load that is reported as good must satisfy the same limits as a lifter made by play.
TEST_F(DeliveryLifterTest, SavedDeliveryLiftersKeepTheirErrandAndLoadWholeOrNotAtAll)
{
    CUnit* tank = nullptr;
    CDeliveryLifter* l = Delivery(&tank);
    const std::vector<uint8_t> bytes = objecttest::SaveObject(l);
    CRefPersistent* loaded = objecttest::LoadObject(bytes);
    auto* copy = dynamic_cast<CDeliveryLifter*>(loaded);
    ASSERT_NE(copy, nullptr);
    // Saving the copy again has to give the same length, which shows that no part of the errand
    // was lost or added on the way.
    EXPECT_EQ(objecttest::SaveObject(copy).size(), bytes.size());
    EXPECT_EQ(copy->GetDeliveryMode(), DeliveryMode::DeliverUnit);
    EXPECT_EQ(copy->GetEntryTile(), l->GetEntryTile());
    EXPECT_EQ(copy->GetDestinationX(), 20);
    EXPECT_EQ(copy->GetDestinationHeading(), 64);
    ASSERT_NE(copy->GetCarriedObject(), nullptr);
    // The copy is not in the fixture's list, so TearDown would not empty its hook. The load is
    // taken out and the links are dropped before the last reference goes.
    if (CGameObject* load = copy->GetHolder()->TakeHeld())
        load->Release();
    copy->DropObjectLinks();
    loaded->Release();

    CUnit* parked = Place<CUnit>(kTankRef, own, 40, 40);
    CDeliveryLifter* collector = MakeDeliveryLifter();
    collector->StartUnitCollection(parked, 0);
    // A building errand with its markers standing and a target object.
    CDeliveryLifter* builder = MakeDeliveryLifter();
    CUnit* parent = Place<CUnit>(kTankRef, own, 44, 40);
    FakeBuildings buildings(this);
    ProgramContext().Bind<CLifterBuildings>(&buildings);
    // Report is 0 and the parent makes this an extension errand, so the saved form includes the
    // markers, the target and a load. The fake is needed only for the start and is unbound right
    // after.
    ASSERT_EQ(builder->StartBuildingDelivery(42, 42, 0, 128, kTankRef, 0, parent, 0, 0), 1);
    ProgramContext().Bind<CLifterBuildings>(nullptr);
    ASSERT_EQ(builder->AreMarkersPresent(), 1);
    // One seed each for a unit delivery, a collection and a building errand, so the altered bytes
    // reach the saved fields of all three.
    const std::vector<testsupport::Bytes> seeds = {bytes, objecttest::SaveObject(collector),
                                                   objecttest::SaveObject(builder)};
    int goodLoads = 0;
    testsupport::FuzzReader(seeds, 1500, [&](const uint8_t* data, size_t size) {
        // Gives back every object it read along with the verdict, so the round can examine the
        // lifters and then release them all, whether the load was good or not.
        const objecttest::SRecordedLoad load = objecttest::LoadRecorded(data, size, 1);
        goodLoads += load.good;
        for (CRefPersistent* object : load.read)
            if (auto* lifter = dynamic_cast<CDeliveryLifter*>(object); lifter != nullptr && load.good) {
                // Relies on Unset being the lowest mode and CollectBuilding the highest. Only good
                // loads are held to these ranges; a refused one may have left an object half read.
                EXPECT_GE(lifter->GetDeliveryMode(), DeliveryMode::Unset);
                EXPECT_LE(lifter->GetDeliveryMode(), DeliveryMode::CollectBuilding);
                EXPECT_GE(lifter->GetStuckCounter(), 0);
                EXPECT_LE(lifter->GetStuckCounter(), CDeliveryLifter::kGiveUpTicks);
                EXPECT_TRUE(lifter->AreMarkersPresent() == 0 || lifter->AreMarkersPresent() == 1);
            }
        objecttest::ReleaseRecordedLoad(load);
    });
    // Without this the test would pass even if every altered input were refused and none of the
    // limits above had been checked.
    EXPECT_GT(goodLoads, 0);
}

} // namespace
} // namespace delivery_lifter_test
