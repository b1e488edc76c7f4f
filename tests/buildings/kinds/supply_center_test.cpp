// Supply centers and supply carriers together: the request lists and their order, the wait times,
// the planning of one order, the loading of a carrier within capacity and money, the refunds and
// hand-backs of a carrier that goes, direct supply near the center, and the carrier's route,
// delivery and saved form.

#include "tests/buildings/building_fixture.h"

#include <set>

#include "buildings/building_services.h"
#include "core/io/streams/memory_stream.h"
#include "core/io/saved/object_stream.h"
#include "support/fuzz.h"
#include "platform/x86/guest_handles.h"
#include "script/builtins/native_table.h"
#include "units/unit_services.h"
#include "objects/commands/command.h"
#include "players/player.h"
#include "players/player_services.h"
#include "tests/objects/object_round_trip.h"
#include "units/minelayer/minelayer.h"
#include "units/supply/supply_carrier.h"
#include "weapons/weapon.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/game/world_slots.h"

#include <gtest/gtest.h>

namespace supply_center_test {
namespace {

using namespace buildingtest;

constexpr int32_t kTurret = 0xD0000;
constexpr int32_t kSilo = 0xD0001;
constexpr int32_t kGunRef = 0xE0000;
constexpr int32_t kShell = 0xF0000;
constexpr int32_t kMissile = 0xF0001;
constexpr int32_t kCarrierRef = 0x110000;

// Both constants are plain indices into a record's numbers array. The minelayer tests further down
// use kCost for the mine record too, while the room of a mine sits at another index,
// kMineSupplySize.
constexpr int kSupplySize = 25; // projectile record value: room per piece
constexpr int kCost = 6;        // record value: price per piece

// Money, spending and the technology of the owner: the types listed as available.
class SupplyPlayers : public effecttest::CFakePlayers {
public:
    // Answers the asked type itself while it is listed and -1 otherwise, so a test withdraws a
    // technology by erasing the type from `available` and grants it again by inserting it.
    int32_t FindTypeOfKind(CWorldPlayer*, int32_t ref) override { return available.count(ref) ? ref : -1; }
    // Players not listed in `bits` share bit 1, so the test's own owner needs no entry. A second
    // player has to be given another bit, or the two cannot be told apart.
    uint16_t GetPlayerBit(CWorldPlayer* p) override { return bits.count(p) ? bits[p] : 1; }
    std::set<int32_t> available;
    std::map<CWorldPlayer*, uint16_t> bits;
};

// Holds the records, the player and the carriers that the tests share. The figures in the tests
// follow from the record values set here: a shell takes 2 of room and costs 10, a magazine holds
// 10 rounds and a carrier has room for 40.
class SupplyTest : public BuildingTest {
protected:
    // The base set-up comes first because the body amends the center's record instead of creating
    // one. The player is created before `owner` is read from it.
    void SetUp() override
    {
        BuildingTest::SetUp();
        BindPlayers(true);
        player = CreatePlayerObject(0, 0, 0, 16, 0, 0, nullptr);
        ASSERT_NE(player, nullptr);
        owner = player->GetWorldPlayer(0);
        // Money and technology questions asked through CActiveWorld reach the fake from here on.
        // The binding points at a member of this fixture, which is why TearDown sets it back to
        // null.
        ProgramContext().Bind<CActiveWorld>(&supply);
        supply.available = {kShell, kMissile};
        supply.money = 10000;
        // This is "now" for every request. With the wait of 50 ticks set below, a request from
        // tick 900 has waited 100 and is due for direct supply, while one from tick 990 has waited
        // only 10.
        GameRecord().tickCount = 1000;

        objtest::FakeRecord& center = services.records[kCenter];
        // The range is in tiles: with the center at x = 20, a unit at 22 or 23 is supplied
        // directly and one at 30 needs a carrier.
        center.numbers[BuildingValue::SupplyRange] = 4;
        center.numbers[BuildingValue::DirectSupplyWait] = 50;
        BuildingRecord(kTurret, "Turret", eBuildingInert);
        objtest::FakeRecord& silo = BuildingRecord(kSilo, "Silo", eBuildingSilo);
        silo.numbers[BuildingValue::MissileTemplate] = kMissile;
        objtest::FakeRecord& gun = Record(kGunRef, "Gun", ClassId::Weapon);
        gun.numbers[WeaponValue::DefaultAmmo] = kShell;
        // The rounds missing from a gun are 10 minus its count. A gun with 5 rounds therefore asks
        // for 5, which is 10 of room and 50 of money.
        gun.numbers[WeaponValue::MagazineSize] = 10;
        gun.numbers[WeaponValue::Resupplied] = 1;
        gun.numbers[WeaponValue::FireEffect] = -1;
        objtest::FakeRecord& shell = Record(kShell, "Shell", ClassId::Projectile);
        shell.numbers[AmmoValue::RoundType] = -1;
        shell.numbers[kSupplySize] = 2;
        shell.numbers[kCost] = 10;
        objtest::FakeRecord& missile = Record(kMissile, "Missile", ClassId::Projectile);
        // One missile fits into the carrier's room of 40, and two would not.
        missile.numbers[kSupplySize] = 30;
        missile.numbers[kCost] = 500;
        objtest::FakeRecord& carrier = Record(kCarrierRef, "Carrier", CSupplyCarrier::kClassId);
        carrier.numbers[CarrierValue::Capacity] = 40;
        carrier.numbers[ActiveValue::VoiceSet] = -1;
        carrier.numbers[ActiveValue::ShieldType] = -1;
        for (int terrainClass = 0; terrainClass < 6; ++terrainClass)
            carrier.numbers[UnitValue::Passability0 + terrainClass] = 10;
    }
    // Carriers drop their links and are released while the player and the services still exist.
    // The owner's lists are emptied before the player is removed, since `owner` was obtained from
    // that player. The base tear-down comes last, mirroring SetUp.
    void TearDown() override
    {
        for (CSupplyCarrier* carrier : carriers) {
            carrier->DropObjectLinks();
            carrier->Release();
        }
        ProgramContext().Bind<CActiveWorld>(nullptr);
        owner->ReleaseLists();
        RemovePlayer(nullptr);
        BindBuildingServices(false);
        BindPlayerServices(false);
        ResetGameServices();
        BuildingTest::TearDown();
    }

    // A building of the owner on the tile, alive and working (not listed with the owner, so that
    // the weapons' own calls for supply do not fill the center's lists behind the test's back).
    CBuilding* Owned(int32_t ref, int x, int y)
    {
        // Placing alone is not enough for the supply code: the silo test shows that a building
        // with `working` at 0 is planned as needing nothing, and the serving test clears Placed to
        // make a recipient count as gone.
        CBuilding* b = Place(ref, x, y);
        b->SetOwner(owner);
        b->SetFlagBits(ObjectFlag::Alive | ObjectFlag::Placed);
        b->Data().working = 1;
        return b;
    }
    // A turret with a gun of the given rounds (of 10) in each listed mount slot.
    CBuilding* Turret(int x, int y, std::initializer_list<int> rounds)
    {
        // The list position is the mount slot: {7, 5} puts a gun with 7 rounds in slot 0 and one
        // with 5 in slot 1. That turret lacks 3 + 5 = 8 rounds, so a full order for it takes 16 of
        // room and costs 80.
        CBuilding* b = Owned(kTurret, x, y);
        int slot = 0;
        for (int count : rounds) {
            auto* weapon = new CWeapon;
            EXPECT_EQ(weapon->InitFromTemplate(kGunRef), 1);
            EXPECT_EQ(b->MountObject(weapon, slot++, 0), 1);
            weapon->AfterCreate(-1);
            weapon->LoadAmmo(kShell, 0);
            // The count is set after the ammunition is loaded, so the gun ends with exactly this
            // number whatever the earlier steps put in.
            weapon->SetRoundCount(count);
            // Gives up the reference from `new`. The mount keeps the weapon from here on, and
            // tests reach it through Gun.
            weapon->Release();
        }
        return b;
    }
    // The cast is unchecked, so this may only be asked for a slot that Turret filled.
    CWeapon* Gun(CBuilding* b, int slot) { return static_cast<CWeapon*>(b->GetMountedObject(slot, 0)); }
    // The pointer returned stays the fixture's: TearDown releases it through `carriers`, so a test
    // must not release it itself. The position is the middle of the tile, for example 25 * 256 +
    // 128 for x = 25.
    CSupplyCarrier* NewCarrier(int x, int y)
    {
        auto* carrier = new CSupplyCarrier;
        EXPECT_EQ(carrier->InitFromTemplate(kCarrierRef), 1);
        carrier->SetOwner(owner);
        carrier->SetPosition(SMapPosition{uint16_t(x * 256 + 128), uint16_t(y * 256 + 128), 0}, {}, 0);
        carrier->SetFlagBits(ObjectFlag::Alive | ObjectFlag::Initialised);
        carriers.push_back(carrier);
        return carrier;
    }
    // The carrier docks at the center and is loaded there (the docked state's end).
    void Dock(CSupplyCarrier* carrier, CBuilding* center)
    {
        // The drive to the center is skipped by writing the Docked state directly; the single
        // UpdateState then does the loading and leaves the carrier idle. An ASSERT that fails here
        // leaves only this helper, and the calling test goes on.
        ASSERT_EQ(carrier->SetSupplyCenter(center), 1);
        carrier->SetStateWord(SupplyState::Docked);
        carrier->UpdateState();
        EXPECT_EQ(carrier->GetState(), 0);
        EXPECT_EQ(carrier->GetLoadingCenter(), center);
    }
    // Returns the units in list order, so one comparison checks both who is listed and in which
    // order.
    static std::vector<CGameObject*> Units(CEntryList& list)
    {
        std::vector<CGameObject*> units;
        for (const SSupplyRequest& r : list)
            units.push_back(r.unit);
        return units;
    }

    SupplyPlayers supply;
    CPlayer* player = nullptr;
    CWorldPlayer* owner = nullptr;
    std::vector<CSupplyCarrier*> carriers;
};

// The four requests arrive as a, b (normal) and c, d (urgent). c goes ahead of the normal ones and
// d behind c, because an urgent request passes normal ones but not earlier urgent ones.
TEST_F(SupplyTest, UrgentRequestsGoFirstAndOthersKeepTheirArrivalOrder)
{
    CBuilding* center = Owned(kCenter, 20, 20);
    CBuilding* a = Turret(30, 20, {5});
    CBuilding* b = Turret(31, 20, {5});
    CBuilding* c = Turret(32, 20, {5});
    CBuilding* d = Turret(33, 20, {5});
    center->FindOrAddAssignedUnit(a, 10, 0);
    center->FindOrAddAssignedUnit(b, 20, 0);
    center->FindOrAddAssignedUnit(c, 30, 1);
    center->FindOrAddAssignedUnit(d, 40, 1);
    EXPECT_EQ(Units(center->SupplyRequests()), (std::vector<CGameObject*>{c, d, a, b}));
    // Listed once: asking again changes nothing and answers the index.
    EXPECT_EQ(center->FindOrAddAssignedUnit(a, 99, 1), 2);
    // The repeated call for a passed tick 99 and urgent 1, yet a keeps tick 10 and its place
    // behind the urgent units: the first request counts.
    EXPECT_EQ(center->SupplyRequests()[2].requestTick, 10);
    EXPECT_TRUE(center->IsAssignedUnit(b));
    // The answer is -1 although b was listed, so the return value cannot be used to tell whether
    // something was removed; IsAssignedUnit tells that.
    EXPECT_EQ(center->RemoveAssignedUnit(b), -1);
    EXPECT_FALSE(center->IsAssignedUnit(b));
    // -1 takes the current tick.
    center->FindOrAddAssignedUnit(b, -1, 0);
    // Having been removed, b is a new request and goes to the end at index 3. Its old tick 20 is
    // forgotten.
    EXPECT_EQ(center->SupplyRequests()[3].requestTick, 1000);
}

// The missile type is erased before the request is made, because the choice between the waiting
// list and the request list is made when the request is added. OnTechnologyChanged then looks at
// the waiting requests again.
TEST_F(SupplyTest, ASiloWhoseMissileIsNotResearchedWaitsUntilTheTechnologyChanges)
{
    CBuilding* center = Owned(kCenter, 20, 20);
    CBuilding* silo = Owned(kSilo, 24, 20);
    supply.available.erase(kMissile);
    center->FindOrAddAssignedUnit(silo, 5, 1);
    EXPECT_EQ(center->SupplyRequests().GetCount(), 0);
    ASSERT_EQ(center->WaitingRequests().GetCount(), 1);
    center->OnTechnologyChanged();
    EXPECT_EQ(center->WaitingRequests().GetCount(), 1) << "still not available";
    supply.available.insert(kMissile);
    center->OnTechnologyChanged();
    EXPECT_EQ(center->WaitingRequests().GetCount(), 0);
    ASSERT_EQ(center->SupplyRequests().GetCount(), 1);
    // Moving to the request list must keep the original tick and the urgent flag, otherwise the
    // silo would lose the time it has already waited.
    EXPECT_EQ(center->SupplyRequests()[0].requestTick, 5);
    EXPECT_EQ(center->SupplyRequests()[0].urgent, 1);
}

TEST_F(SupplyTest, WaitTimeGrowsWithDistanceFromTenTiles)
{
    struct Case {
        int dx; // 1/256 tile east of the center
        int urgent;
        int priorityClass;
        int32_t wait;
    };
    // The expected waits start from 80, or 40 when urgent. From 2560 units (ten tiles) on, 60 is
    // added plus (distance - 2560) * 80 / 62976 in whole numbers. At 5120 that last part is 204800
    // / 62976 = 3, giving 80 + 60 + 3 = 143. Priority class 1 takes 20 off: 140 becomes 120. The
    // pair 2559 and 2560 pins the edge of the step.
    const Case cases[] = {
        {0, 0, 0, 80},          {2559, 0, 0, 80},        {2560, 0, 0, 140}, {5120, 0, 0, 143},
        {5120, 1, 0, 40 + 60 + 2560 * 80 / 62976},       {2560, 0, 1, 120}, {100, 1, 0, 40},
    };
    CBuilding* center = Owned(kCenter, 20, 20);
    for (const Case& c : cases) {
        CBuilding* unit = Turret(30, 30, {5});
        // Turret only takes whole tiles, so the unit is moved afterwards in fine units. It shares
        // the center's y, which makes the distance exactly dx.
        unit->SetPosition(SMapPosition{uint16_t(center->GetPosition().x + c.dx), center->GetPosition().y, 0}, {}, 0);
        SSupplyRequest request;
        request.SetUnit(unit);
        request.urgent = c.urgent;
        request.priorityClass = c.priorityClass;
        EXPECT_EQ(center->GetRequestWaitTime(request), c.wait) << c.dx << " " << c.urgent;
        // A request built on the stack gets its unit set back to null before it goes out of scope;
        // the other tests that build one by hand end the same way.
        request.SetUnit(nullptr);
    }
}

TEST_F(SupplyTest, PlanningFitsWholeWeaponsIntoCapacityAndMoney)
{
    struct Case {
        const char* what;
        std::initializer_list<int> rounds;
        int32_t capacity;
        int32_t money;
        // Mount slots that another carrier already covers. They are given as slot numbers here and
        // stored doubled below, because slot codes are twice the slot: slot 1 has code 2.
        std::initializer_list<int> served;
        // 0 means something is needed but nothing could be planned, 1 nothing is needed, 2 only a
        // part was planned and 3 everything needed was planned.
        int result;
        int32_t size;
        int32_t price;
    };
    // Each missing round takes 2 of room and costs 10.
    const Case cases[] = {
        {"full weapons need nothing", {10, 10}, 40, 1000, {}, 1, 0, 0},
        {"two weapons fit", {7, 5}, 40, 1000, {}, 3, 16, 80},
        {"the second does not fit the room", {7, 0}, 20, 1000, {}, 2, 6, 30},
        {"the first does not fit the money", {0, 9}, 40, 99, {}, 0, 0, 0},
        {"money 0", {5}, 40, 0, {}, 0, 0, 0},
        {"a served slot is skipped", {7, 5}, 40, 1000, {0}, 3, 10, 50},
        {"every hungry slot served", {7}, 40, 1000, {0}, 1, 0, 0},
    };
    CBuilding* center = Owned(kCenter, 20, 20);
    for (const Case& c : cases) {
        CBuilding* unit = Turret(24, 20, c.rounds);
        SSupplyRequest request;
        request.SetUnit(unit);
        request.requestTick = 7;
        for (int code : c.served)
            request.servedSlots.Add(code * 2);
        CSupplyOrder order;
        // Starting from -1 shows that planning writes both results itself, including the zeros
        // when nothing is planned.
        int32_t size = -1, price = -1;
        // With rounds {7, 0} and a room of 20, the first gun takes 3 * 2 = 6; the second needs 20
        // and only 14 are left, so the result is 2 with size 6 and price 30. With {0, 9} and 99 of
        // money, the first gun costs 100 and planning stops there, although the single round for
        // the second gun would cost just 10.
        EXPECT_EQ(center->PlanSupplyOrder(request, c.capacity, c.money, &order, &size, &price), c.result) << c.what;
        EXPECT_EQ(size, c.size) << c.what;
        EXPECT_EQ(price, c.price) << c.what;
        EXPECT_EQ(order.recipient, unit);
        EXPECT_EQ(order.requestTick, 7);
        request.SetUnit(nullptr);
    }
    // An ammunition type the owner does not have is skipped, but the weapon still needs it.
    supply.available.erase(kShell);
    SSupplyRequest request;
    request.SetUnit(Turret(24, 20, {3}));
    CSupplyOrder order;
    int32_t size = 0, price = 0;
    // The answer is 0 and not 1, which would mean that the turret has no need.
    EXPECT_EQ(center->PlanSupplyOrder(request, 40, 1000, &order, &size, &price), 0);
    request.SetUnit(nullptr);
}

TEST_F(SupplyTest, ASiloGetsOneMissileWhenEmptyAndWorking)
{
    CBuilding* center = Owned(kCenter, 20, 20);
    CBuilding* silo = Owned(kSilo, 24, 20);
    SSupplyRequest request;
    request.SetUnit(silo);
    CSupplyOrder order;
    int32_t size = 0, price = 0;
    EXPECT_EQ(center->PlanSupplyOrder(request, 40, 1000, &order, &size, &price), 3);
    ASSERT_EQ(order.items.GetCount(), 1);
    // A missile goes to the silo itself and not to a mounted weapon, so the item has no slot: -1
    // stands in its place.
    EXPECT_EQ(order.items[0].slotCode, -1);
    EXPECT_EQ(order.items[0].supplyType, kMissile);
    EXPECT_EQ(size, 30);
    EXPECT_EQ(price, 500);
    // 29 and 499 are each one below what a missile needs (30 of room, 500 of money), so both calls
    // pin the exact limits.
    EXPECT_EQ(center->PlanSupplyOrder(request, 29, 1000, &order, &size, &price), 0) << "no room";
    EXPECT_EQ(center->PlanSupplyOrder(request, 40, 499, &order, &size, &price), 0) << "no money";
    // A silo that does not work is answered with 1, as if it needed nothing, and not with 0, the
    // answer for a need that cannot be met.
    silo->Data().working = 0;
    EXPECT_EQ(center->PlanSupplyOrder(request, 40, 1000, &order, &size, &price), 1) << "not working";
    request.SetUnit(nullptr);
}

TEST_F(SupplyTest, LoadingPaysForWholeOrdersUntilOneDoesNotFit)
{
    CBuilding* center = Owned(kCenter, 20, 20);
    CBuilding* a = Turret(30, 20, {5});     // 10 room, 50
    CBuilding* b = Turret(31, 20, {0, 0});  // 20 + 20 room: only the first gun fits after a
    CBuilding* c = Turret(32, 20, {0});     // 20 room: more than is left; waits
    CBuilding* high = Turret(33, 20, {5});  // on layer 1: never planned
    // Tiles given to Owned are on layer 0, so the unit is raised by hand. It is added first to
    // show that a request that cannot be planned neither blocks those behind it nor leaves the
    // list.
    high->SetPosition(SMapPosition{high->GetPosition().x, high->GetPosition().y, 1 << kLayerShift}, {}, 0);
    for (CBuilding* unit : {high, a, b, c})
        center->FindOrAddAssignedUnit(unit, 100, 0);
    CSupplyCarrier* carrier = NewCarrier(25, 25);
    // Of the room of 40, a takes 10 and the first gun of b takes 20. The 10 left are too few for
    // b's second gun, which needs 20, so loading ends at 30 with 50 + 100 = 150 paid.
    center->LoadCarrier(carrier);

    EXPECT_EQ(supply.money, 10000 - 50 - 100);
    EXPECT_EQ(supply.spent, 150);
    EXPECT_EQ(carrier->GetLoad(), 30);
    ASSERT_EQ(carrier->Orders().GetCount(), 2);
    EXPECT_EQ(carrier->GetCurrentOrder(), 0);
    // There is one pair of unit and carrier for each order, in loading order: a first, then b.
    ASSERT_EQ(center->ServedPairs().GetCount(), 2);
    EXPECT_EQ(center->ServedPairs()[0].unit, a);
    EXPECT_EQ(center->ServedPairs()[1].carrier, carrier);
    // a is served whole and leaves the list; b keeps its request with slot 0 covered; c waits.
    EXPECT_EQ(Units(center->SupplyRequests()), (std::vector<CGameObject*>{high, b, c}));
    // Index 1 is b, since a has left the list and the raised unit still stands at index 0. The
    // covered slot keeps a later carrier from bringing the same rounds again.
    EXPECT_EQ(center->SupplyRequests()[1].servedSlots.GetCount(), 1);
    EXPECT_EQ(center->SupplyRequests()[1].servedSlots[0], 0);
    // Requests are still open, so the timer is left at 1 and not at the 40 or 80 that
    // SupplyCenterTick sets when it sends nobody.
    EXPECT_EQ(center->Data().timer, 1);
    EXPECT_TRUE(center->IsAssignedUnit(a)) << "a served pair still counts as assigned";
}

TEST_F(SupplyTest, WithoutMoneyNothingIsLoaded)
{
    CBuilding* center = Owned(kCenter, 20, 20);
    center->FindOrAddAssignedUnit(Turret(30, 20, {5}), 100, 0);
    supply.money = 0;
    CSupplyCarrier* carrier = NewCarrier(25, 25);
    center->LoadCarrier(carrier);
    EXPECT_EQ(carrier->Orders().GetCount(), 0);
    // -1 is the index for "no current order"; a carrier that was loaded starts at 0.
    EXPECT_EQ(carrier->GetCurrentOrder(), -1);
    EXPECT_EQ(center->SupplyRequests().GetCount(), 1);
    EXPECT_EQ(supply.money, 0);
}

// A carrier that goes (removed, or taken by another player) with goods on board: each item is paid
// back once and each unit waits again with the tick of its first request.
TEST_F(SupplyTest, ACarrierThatGoesRefundsItsGoodsOnceAndHandsItsUnitsBack)
{
    // Both runs share one fixture, so money is compared with the amount at the start of each run
    // and not with a fixed number.
    for (const bool changesOwner : {false, true}) {
        CBuilding* center = Owned(kCenter, 20, 20);
        CBuilding* a = Turret(30, 20, {5});
        CBuilding* b = Turret(31, 20, {6});
        center->FindOrAddAssignedUnit(a, 100, 0);
        center->FindOrAddAssignedUnit(b, 200, 0);
        CSupplyCarrier* carrier = NewCarrier(25, 25);
        const int32_t before = supply.money;
        Dock(carrier, center);
        // a lacks 5 rounds and b lacks 4, which makes 50 + 40 = 90. Their room of 10 + 8 fits into
        // 40, so both are served whole and leave the request list.
        ASSERT_EQ(supply.money, before - 90);
        ASSERT_EQ(center->SupplyRequests().GetCount(), 0);

        if (changesOwner)
            carrier->ChangeOwner(nullptr);
        else
            carrier->OnStage(0);
        EXPECT_EQ(supply.money, before) << "paid back once";
        // The total spent is only required to be a multiple of one load of 90. The check holds
        // whether or not a refund is also taken off that total.
        EXPECT_EQ(supply.spent % 90, 0);
        EXPECT_EQ(carrier->Orders().GetCount(), 0);
        EXPECT_EQ(carrier->GetSupplyCenter(), nullptr);
        EXPECT_EQ(center->ServedPairs().GetCount(), 0);
        // The order a, b and the ticks 100 and 200 show that the units return with their old
        // requests; new ones would carry the current tick 1000.
        ASSERT_EQ(Units(center->SupplyRequests()), (std::vector<CGameObject*>{a, b}));
        EXPECT_EQ(center->SupplyRequests()[0].requestTick, 100);
        EXPECT_EQ(center->SupplyRequests()[1].requestTick, 200);
        // Nothing more happens when it goes again.
        carrier->OnStage(0);
        // The first departure emptied the orders, so a second one finds nothing left to pay back.
        EXPECT_EQ(supply.money, before);
    }
}

TEST_F(SupplyTest, DirectSupplyRefillsUnitsThatWaitedInRangeAndPaysWhatItCan)
{
    CBuilding* center = Owned(kCenter, 20, 20);
    CBuilding* nearOld = Turret(22, 20, {5});   // in range, waited long enough
    CBuilding* nearNew = Turret(23, 20, {5});   // in range, asked just now
    CBuilding* far = Turret(30, 20, {5});       // out of range
    center->FindOrAddAssignedUnit(nearOld, 900, 0);
    center->FindOrAddAssignedUnit(nearNew, 990, 0);
    center->FindOrAddAssignedUnit(far, 900, 0);
    // The units stand 2, 3 and 10 tiles away and have waited 100, 10 and 100 ticks. Only the first
    // passes both the range of 4 tiles and the wait of 50 ticks, so the count of units supplied is
    // 1.
    EXPECT_EQ(center->SupplyUnitsInRange(), 1);
    EXPECT_EQ(Gun(nearOld, 0)->GetRoundCount(), 10);
    EXPECT_EQ(supply.money, 10000 - 50);
    EXPECT_EQ(Units(center->SupplyRequests()), (std::vector<CGameObject*>{nearNew, far}));
    // The range mark is set for a unit in reach even when its wait is not over. It is what
    // separates units left to direct supply from those that need a carrier.
    EXPECT_EQ(center->SupplyRequests()[0].inRange, 1);
    EXPECT_EQ(center->SupplyRequests()[1].inRange, 0);

    // Money for two rounds of five: two are loaded and paid, and the unit is not done.
    supply.money = 25;
    // This call ignores the wait, so the unit that asked at tick 990 is served now. 25 buys two
    // rounds at 10 each: the gun goes from 5 to 7 rounds and 5 of money is left. False means the
    // unit still lacks something and its request must stay.
    EXPECT_FALSE(center->SupplyUnitDirectly(nearNew));
    EXPECT_EQ(Gun(nearNew, 0)->GetRoundCount(), 7);
    EXPECT_EQ(supply.money, 5);
}

TEST_F(SupplyTest, ACenterWithEveryRequestInRangeSendsNoCarrier)
{
    CBuilding* center = Owned(kCenter, 20, 20);
    center->FindOrAddAssignedUnit(Turret(22, 20, {5}), 999, 0);
    // At 0 the next tick makes its decision about carriers at once instead of counting down.
    center->Data().timer = 0;
    center->SupplyCenterTick();
    EXPECT_EQ(center->Data().timer, 40) << "nothing beyond the direct supply";
    // -1 says that no carrier has been chosen; HasFullLoad answers false as long as this holds.
    EXPECT_EQ(center->Data().carrierCapacity, -1);
    // A request out of range without a free carrier: the center tries again in 80 ticks.
    center->FindOrAddAssignedUnit(Turret(35, 20, {5}), 999, 0);
    center->Data().timer = 0;
    center->SupplyCenterTick();
    EXPECT_EQ(center->Data().timer, 80);
}

TEST_F(SupplyTest, TheDemandTestSumsTheRoomOfRequestsOutOfRange)
{
    CBuilding* center = Owned(kCenter, 20, 20);
    EXPECT_FALSE(center->HasFullLoad()) << "no carrier chosen yet";
    // Set by hand in place of choosing a carrier. The demands are then 20, which is below 30, and
    // 20 + 10 = 30, so reaching the capacity exactly already counts as a full load.
    center->Data().carrierCapacity = 30;
    center->FindOrAddAssignedUnit(Turret(30, 20, {0}), 999, 0); // 20
    EXPECT_FALSE(center->HasFullLoad());
    center->FindOrAddAssignedUnit(Turret(31, 20, {5}), 999, 0); // 10
    EXPECT_TRUE(center->HasFullLoad());
}

TEST_F(SupplyTest, CarriersRouteNearestFirstWithPriorityWorthThreeTiles)
{
    // The recipients stand in one row to the east, at 2, 10 and 20 tiles from the carrier, and are
    // added in a different order so that the sorting shows.
    CSupplyCarrier* carrier = NewCarrier(10, 10);
    CBuilding* far = Turret(30, 10, {5});
    CBuilding* near = Turret(12, 10, {5});
    CBuilding* middle = Turret(20, 10, {5});
    int32_t free = 0;
    for (CBuilding* unit : {far, near, middle}) {
        CSupplyOrder order;
        order.SetRecipient(unit);
        order.items.Add(SSupplyItem{0, kShell, 1});
        EXPECT_EQ(carrier->AddOrder(order, 2, &free), 1);
        // The carrier keeps its own copy of the order: clearing the recipient here leaves the one
        // in the carrier's list in place, as the comparison after StartOrders relies on.
        order.SetRecipient(nullptr);
    }
    carrier->StartOrders();
    auto recipients = [&] {
        std::vector<CGameObject*> out;
        for (const CSupplyOrder& o : carrier->Orders())
            out.push_back(o.recipient);
        return out;
    };
    EXPECT_EQ(recipients(), (std::vector<CGameObject*>{near, middle, far}));
    // A priority step outweighs three tiles: the middle one (8 tiles away) beats the near one (2).
    int32_t capacity = 0;
    carrier->ClearOrders(&capacity);
    // With its orders cleared, the carrier reports its whole room again. The three orders of size
    // 2 added before no longer count.
    EXPECT_EQ(capacity, 40);
    for (CBuilding* unit : {near, middle}) {
        CSupplyOrder order;
        order.SetRecipient(unit);
        order.priority = unit == middle ? 3 : 0;
        carrier->AddOrder(order, 1, &free);
        order.SetRecipient(nullptr);
    }
    carrier->PlanRoute();
    // Seen from the carrier, the middle unit is 10 tiles away and has priority 3. At three tiles a
    // step that counts as 10 - 9 = 1 tile, which beats the 2 tiles of the near unit.
    EXPECT_EQ(carrier->Orders()[0].recipient, middle);
    EXPECT_EQ(carrier->AddOrder(CSupplyOrder{}, 1, &free), 1);
    // An order past the capacity is refused and tells the room left.
    EXPECT_EQ(carrier->AddOrder(CSupplyOrder{}, 38, &free), 0);
    // Three orders of size 1 are on board, so 40 - 3 = 37 is free. The refused order of 38 would
    // have made 41, and its refusal leaves the load as it was.
    EXPECT_EQ(free, 37);
}

TEST_F(SupplyTest, DeliveryFillsWeaponsAndKeepsWhatAFullWeaponCannotTake)
{
    CBuilding* center = Owned(kCenter, 20, 20);
    CBuilding* unit = Turret(24, 20, {7, 2});
    CSupplyCarrier* carrier = NewCarrier(25, 20);
    center->FindOrAddAssignedUnit(unit, 100, 0);
    Dock(carrier, center);
    ASSERT_EQ(carrier->Orders().GetCount(), 1);
    ASSERT_EQ(carrier->Orders()[0].items.GetCount(), 2);
    // Meanwhile the first gun was partly refilled elsewhere: room for three rounds is left of five.
    Gun(unit, 0)->SetRoundCount(7);
    // The center loaded 10 - 7 = 3 rounds for this gun. Raising the item to 5 puts two more on
    // board than the gun can take, which is the surplus this test is about.
    carrier->Orders()[0].items[0].count = 5;
    carrier->DeliverSupplies();
    EXPECT_EQ(Gun(unit, 0)->GetRoundCount(), 10);
    EXPECT_EQ(Gun(unit, 1)->GetRoundCount(), 10);
    // The order stays in the list with its recipient cleared, which marks it as done. The served
    // pair goes with it, so the center may accept new requests from the unit.
    EXPECT_EQ(carrier->Orders()[0].recipient, nullptr);
    EXPECT_EQ(center->ServedPairs().GetCount(), 0);
    // The item for the second gun was used up (8 rounds into a gun with 2) and is removed. Only
    // the item with the surplus remains.
    ASSERT_EQ(carrier->Orders()[0].items.GetCount(), 1);
    EXPECT_EQ(carrier->Orders()[0].items[0].count, 0) << "the rest is given up with the delivery";
    EXPECT_EQ(carrier->NextRecipient(), 0);
    EXPECT_EQ(carrier->GetCurrentOrder(), -1);
}

TEST_F(SupplyTest, ASiloRecipientStartsLoadingItsMissile)
{
    CBuilding* center = Owned(kCenter, 20, 20);
    CBuilding* silo = Owned(kSilo, 24, 20);
    CSupplyCarrier* carrier = NewCarrier(25, 20);
    center->FindOrAddAssignedUnit(silo, 100, 0);
    center->LoadCarrier(carrier);
    ASSERT_EQ(carrier->Orders().GetCount(), 1);
    carrier->DeliverSupplies();
    EXPECT_EQ(silo->GetBuildingState(), 14);
    EXPECT_EQ(silo->Data().timer, 90);
    // The silo took its one missile, so no item is left over as with the gun that was too full.
    EXPECT_EQ(carrier->Orders()[0].items.GetCount(), 0);
}

TEST_F(SupplyTest, SupplyCenterChoiceAndDockQueries)
{
    CBuilding* center = Owned(kCenter, 20, 20);
    CSupplyCarrier* carrier = NewCarrier(25, 26);
    // Without a center the dock is where the carrier stands.
    EXPECT_EQ(carrier->GetDockX(), 25);
    // The dock queries fall back to the carrier's own place, so callers get a usable position even
    // before a center is chosen.
    EXPECT_EQ(carrier->GetDockPosition(), carrier->GetPosition());
    EXPECT_EQ(carrier->GetSupplyCenterTileX(), 25);

    // Another player's center is refused and the old choice stays.
    CWorldPlayer enemy;
    // Without this entry the enemy would share the default bit 1 with the owner, and its center
    // would not be refused.
    supply.bits[&enemy] = 2;
    CBuilding* foreign = Place(kCenter, 40, 40);
    foreign->SetOwner(&enemy);
    EXPECT_EQ(carrier->SetSupplyCenter(foreign), 0);
    EXPECT_EQ(carrier->SetSupplyCenter(Owned(kTurret, 30, 30)), 0) << "not a supply center";
    EXPECT_EQ(carrier->GetSupplyCenter(), nullptr);
    EXPECT_EQ(carrier->SetSupplyCenter(center), 1);
    // Choosing the same center again is accepted as well, so callers need not compare first.
    EXPECT_EQ(carrier->SetSupplyCenter(center), 1);
    EXPECT_EQ(carrier->GetSupplyCenter(), center);
    EXPECT_EQ(carrier->SetSupplyCenter(foreign), 0);
    EXPECT_EQ(carrier->GetSupplyCenter(), center);
    // `enemy` lives on the stack of this test while the building outlives it, so the building must
    // let go of its owner before the function ends.
    foreign->SetOwner(nullptr);
}

TEST_F(SupplyTest, OrderDockWhileLiveOrdersArePendingDoesNothing)
{
    CBuilding* center = Owned(kCenter, 20, 20);
    CSupplyCarrier* carrier = NewCarrier(25, 20);
    center->FindOrAddAssignedUnit(Turret(24, 20, {5}), 100, 0);
    center->LoadCarrier(carrier);
    ASSERT_EQ(carrier->GetCurrentOrder(), 0);
    carrier->SetOrder(SupplyOrder::Dock);
    carrier->ApplyOrder();
    // State, current order and mode are the same as before the command. Only the command itself is
    // used up, so it is not tried again later.
    EXPECT_EQ(carrier->GetState(), 0);
    EXPECT_EQ(carrier->GetCurrentOrder(), 0);
    EXPECT_EQ(carrier->GetMode(), CSupplyCarrier::kModeNone);
    EXPECT_EQ(carrier->GetOrder().command, 0) << "the order is taken";
}

TEST_F(SupplyTest, ALoadedCarrierSavesAndLoadsItsOrders)
{
    CBuilding* center = Owned(kCenter, 20, 20);
    CSupplyCarrier* carrier = NewCarrier(25, 20);
    carrier->SetSupplyCenter(center);
    center->FindOrAddAssignedUnit(Turret(24, 20, {5, 3}), 100, 0);
    center->LoadCarrier(carrier);
    ASSERT_EQ(carrier->Orders().GetCount(), 1);
    // Saving the carrier brings along the objects it refers to, so the loaded copy has a center
    // and a recipient of its own, separate from those of the test.
    const std::vector<uint8_t> bytes = objecttest::SaveObject(carrier);
    auto* copy = dynamic_cast<CSupplyCarrier*>(objecttest::LoadObject(bytes));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(objecttest::SaveObject(copy).size(), bytes.size());
    ASSERT_EQ(copy->Orders().GetCount(), 1);
    EXPECT_EQ(copy->Orders()[0].requestTick, 100);
    ASSERT_EQ(copy->Orders()[0].items.GetCount(), 2);
    // Slot code 2 is mount slot 1. Its gun had 3 rounds, so 7 are on board for it.
    EXPECT_EQ(copy->Orders()[0].items[1].slotCode, 2);
    EXPECT_EQ(copy->Orders()[0].items[1].supplyType, kShell);
    EXPECT_EQ(copy->Orders()[0].items[1].count, 7);
    EXPECT_EQ(copy->GetLoad(), carrier->GetLoad());
    EXPECT_EQ(copy->GetCurrentOrder(), 0);
    ASSERT_NE(copy->GetSupplyCenter(), nullptr);
    // The copy's graph is the test's to take apart.
    CGameObject* copiedCenter = copy->GetSupplyCenter();
    CGameObject* copiedUnit = copy->Orders()[0].recipient;
    // The three copies refer to one another, so dropping the links of one could destroy another
    // before the loop reaches it. The extra reference on each keeps them alive until every link is
    // gone. The last Release of the copy then gives back the reference that came from loading.
    for (CGameObject* object : {static_cast<CGameObject*>(copy), copiedCenter, copiedUnit})
        object->AddRef();
    for (CGameObject* object : {static_cast<CGameObject*>(copy), copiedCenter, copiedUnit})
        object->DropObjectLinks();
    for (CGameObject* object : {static_cast<CGameObject*>(copy), copiedCenter, copiedUnit})
        object->Release();
    copy->Release();
}

} // namespace
} // namespace supply_center_test

namespace supply_center_test {
namespace {

// Damaged saves of a supply center with its lists and of a loaded carrier with its orders: each
// load ends good or is taken back whole, and no object is left behind.
TEST_F(SupplyTest, DamagedCenterAndCarrierSavesLoadWholeOrNotAtAll)
{
    // Builds one scene and returns its saved bytes. The units get alternating urgency and
    // different ticks, so that the lists hold varied entries.
    auto writeScene = [&](int units) {
        CBuilding* center = Owned(kCenter, 20, 20);
        CSupplyCarrier* carrier = NewCarrier(25, 20);
        for (int i = 0; i < units; ++i)
            center->FindOrAddAssignedUnit(Turret(24 + i, 24, {i % 10, 3}), 100 + i, i % 2);
        Dock(carrier, center);
        // Added after the loading, so that the save certainly contains an open request: with one
        // unit the carrier takes 34 of its 40 room and empties the list.
        center->FindOrAddAssignedUnit(Turret(30, 30, {1}), 500, 1);
        supply.available.erase(kMissile);
        // The missile type is missing just while this request is made, which puts the silo on the
        // waiting list. With it the save covers open, waiting and served requests.
        center->FindOrAddAssignedUnit(Owned(kSilo, 34, 30), 600, 0);
        supply.available.insert(kMissile);
        void* data = nullptr;
        int length = 0;
        {
            // The inner block ends the writer before its buffer is read. Afterwards the bytes are
            // copied and the buffer is returned with std::free, which the test has to do itself.
            CObjectStream writer(std::make_unique<CMemoryStream>(&data, &length, kStreamWrite));
            writer.WriteReference(center).WriteReference(carrier);
            EXPECT_EQ(writer.Detach(), 1);
        }
        testsupport::Bytes bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
        std::free(data);
        return bytes;
    };
    const std::vector<testsupport::Bytes> seeds = {writeScene(1), writeScene(3)};
    // Counted after both scenes are built, because their objects live on until TearDown. Each load
    // must return to this number.
    const int before = CGameObject::GetLiveObjectCount();
    int goodLoads = 0;
    testsupport::FuzzReader(seeds, 1500, [&](const uint8_t* data, size_t size) {
        const objecttest::SRecordedLoad load = objecttest::LoadRecorded(data, size, 2);
        goodLoads += load.good;
        objecttest::ReleaseRecordedLoad(load);
        // An ASSERT inside the lambda leaves only the current round, so the remaining inputs are
        // still tried after a failure.
        ASSERT_EQ(CGameObject::GetLiveObjectCount(), before);
    });
    // Without this check the test would also pass if every input were refused.
    EXPECT_GT(goodLoads, 0);
}

} // namespace
} // namespace supply_center_test

namespace supply_center_test {
namespace {

// The carrier's built-ins forward to its operations: a null receiver answers 0; the dock and the
// supply center follow the carrier's choice; the recipient is alerted only within three tiles.
TEST_F(SupplyTest, TheCarrierBuiltinsForwardToTheCarrier)
{
    // Built-ins take and return 32-bit words, so objects travel as handles from this table. A null
    // object is passed as 0.
    CGuestHandles handles;
    BindUnitServices(&handles);
    auto handle = [&](CGameObject* object) {
        return object != nullptr ? handles.HandleOf(static_cast<CRefPersistent*>(object)) : 0u;
    };
    // The receiver is the first word and the arguments follow. The list is then brought to the
    // length the descriptor states: missing arguments become 0 and surplus ones are cut, which is
    // why the loop over all indices below can pass the same {1} everywhere.
    auto call = [&](int index, CGameObject* receiver, std::vector<uint32_t> args = {}) {
        std::vector<uint32_t> words{handle(receiver)};
        words.insert(words.end(), args.begin(), args.end());
        words.resize(size_t(GetBuiltinDescriptor(index).WordCount()), 0);
        SBuiltinCall c{index, words};
        return int32_t(CallBuiltin(c));
    };
    for (int index = 252; index <= 274; ++index)
        EXPECT_EQ(call(index, nullptr, {1}), 0) << "a null receiver: " << index;

    CBuilding* center = Owned(kCenter, 20, 20);
    CSupplyCarrier* carrier = NewCarrier(27, 26);
    EXPECT_EQ(call(267, carrier), 27) << "the dock is where the carrier stands";
    EXPECT_EQ(call(266, carrier), 26);
    // Handle 0 stands for no center and is refused with 0, unlike the real center in the next
    // call.
    EXPECT_EQ(call(269, carrier, {0}), 0);
    EXPECT_EQ(call(269, carrier, {handle(center)}), 1);
    EXPECT_EQ(uint32_t(call(268, carrier)), handle(center));
    EXPECT_EQ(call(264, carrier), center->Data().destination.x);
    EXPECT_EQ(call(270, carrier), 0) << "no orders";
    EXPECT_EQ(call(259, carrier), 0);
    EXPECT_EQ(call(261, carrier), 0);

    // Orders: the recipient is current; it is lost once it dies.
    CBuilding* unit = Turret(30, 26, {5});
    center->FindOrAddAssignedUnit(unit, 100, 0);
    Dock(carrier, center);
    EXPECT_EQ(call(270, carrier), 1);
    EXPECT_EQ(uint32_t(call(261, carrier)), handle(unit));
    EXPECT_EQ(call(260, carrier), 1);
    const int placeX = call(257, carrier);
    EXPECT_EQ(placeX, carrier->ServicePlace().TileX());
    EXPECT_EQ(call(256, carrier), carrier->ServicePlace().TileY());

    // The order built-ins set the pending order (a waiting carrier keeps it for later).
    carrier->SetStateWord(CommandableState::Waiting);
    call(274, carrier);
    EXPECT_EQ(carrier->GetOrder().command, SupplyOrder::Dock);
    call(273, carrier);
    EXPECT_EQ(carrier->GetOrder().command, SupplyOrder::Serve);
    // Back to idle, so that the calls below do not see a waiting carrier.
    carrier->SetStateWord(CommandableState::Idle);

    // Clearing the flag plays the unit's death. The order is still in the list, so the loss is
    // noticed by looking at the recipient: 259 turns from 0 to 1 and 260 from 1 to 0.
    unit->ClearFlagBits(ObjectFlag::Alive);
    EXPECT_EQ(call(259, carrier), 1);
    EXPECT_EQ(call(260, carrier), 0);
    EXPECT_EQ(call(258, carrier), 0) << "no further recipient";
    // The handle table is local to this test, so the services must stop using it before it goes
    // out of scope.
    BindUnitServices(nullptr);
}

} // namespace
} // namespace supply_center_test

namespace supply_center_test {
namespace {

// Order 20 beside the recipient: the carrier turns to it, unfolds, waits out the unloading and
// hands the goods over, then folds and ends idle. A recipient that drives away meanwhile gets
// nothing: the carrier folds up without delivering, and the goods stay on board to be paid back.
TEST_F(SupplyTest, ServingBesideTheRecipientHandsTheGoodsOverUnlessItLeaves)
{
    for (const bool leaves : {false, true}) {
        CBuilding* center = Owned(kCenter, 20, 20);
        CBuilding* unit = Turret(24, 30, {4});
        CSupplyCarrier* carrier = NewCarrier(25, 30);
        ASSERT_EQ(carrier->SetCellPosition(25, 30, 0, 0, 1), 1) << "on the map, where it can turn";
        center->FindOrAddAssignedUnit(unit, 100, 0);
        Dock(carrier, center);
        int height = 0;
        ASSERT_EQ(carrier->IsAtRecipient(&height), 1) << "beside it";
        carrier->SetOrder(SupplyOrder::Serve);
        // The idle carrier starts on the order as soon as it is set, whereas the waiting one in
        // the built-in test only stored it.
        EXPECT_EQ(carrier->GetState(), SupplyState::Approach);
        EXPECT_EQ(carrier->IsServing(), 1);
        bool sawUnload = false;
        // The limit makes a carrier that never becomes idle fail the checks below instead of
        // running for ever.
        for (int tick = 0; tick < 200 && carrier->GetState() != 0; ++tick) {
            carrier->UpdateState();
            // Unloading is over by the time the loop ends, so it has to be noted while it happens.
            sawUnload = sawUnload || carrier->GetState() == SupplyState::Unload;
            if (leaves && carrier->GetState() == SupplyState::Unload)
                unit->ClearFlagBits(ObjectFlag::Placed);
        }
        EXPECT_TRUE(sawUnload);
        EXPECT_EQ(carrier->GetState(), 0);
        EXPECT_EQ(carrier->GetMode(), CSupplyCarrier::kModeServing) << "the mode stays until the next order";
        EXPECT_EQ(Gun(unit, 0)->GetRoundCount(), leaves ? 4 : 10);
        EXPECT_EQ(carrier->Orders()[0].recipient, leaves ? unit : nullptr);
        // The goods are still on board for this unit, so its pair has to stay until they are
        // delivered or paid back.
        EXPECT_EQ(center->ServedPairs().GetCount(), leaves ? 1 : 0);
        unit->SetFlagBits(ObjectFlag::Placed);
        carrier->OnStage(1);
    }
}

} // namespace
} // namespace supply_center_test

namespace supply_center_test {
namespace {

constexpr int32_t kMineLayerRef = 0x110001;
constexpr int32_t kMineRef = 0x120000;
constexpr int kMineSupplySize = 23; // mine record value: room per mine

// Adds minelayers to the supply scene. Their mines have a room and a price different from the
// shells (3 and 20), so a mix-up of the two records would show in the sums.
class MineSupplyTest : public SupplyTest {
protected:
    void SetUp() override
    {
        SupplyTest::SetUp();
        objtest::FakeRecord& layer = Record(kMineLayerRef, "Minelayer", CMineLayer::kClassId);
        layer.numbers[MineLayerValue::MineTemplate] = kMineRef;
        layer.numbers[MineLayerValue::MineCapacity] = 6;
        layer.numbers[MineLayerValue::LayingEffect] = -1;
        layer.numbers[ActiveValue::VoiceSet] = -1;
        layer.numbers[ActiveValue::ShieldType] = -1;
        objtest::FakeRecord& mine = Record(kMineRef, "Mine", ClassId::Mine);
        mine.numbers[kMineSupplySize] = 3;
        mine.numbers[kCost] = 20;
    }
    // The minelayers belong to the owner that the base tear-down takes apart, so they are released
    // before it runs.
    void TearDown() override
    {
        for (CMineLayer* layer : layers) {
            layer->DropObjectLinks();
            layer->Release();
        }
        SupplyTest::TearDown();
    }
    // A minelayer of the owner beside the center with `left` of its six mines.
    CMineLayer* Layer(int x, int y, int32_t left)
    {
        auto* layer = new CMineLayer;
        EXPECT_EQ(layer->InitFromTemplate(kMineLayerRef), 1);
        layer->SetOwner(owner);
        layer->SetPosition(SMapPosition{uint16_t(x * 256 + 128), uint16_t(y * 256 + 128), 0}, {}, 0);
        layer->SetFlagBits(ObjectFlag::Alive | ObjectFlag::Initialised | ObjectFlag::Placed);
        // The stock holds 6, so a minelayer made with `left` = 2 lacks 4 mines: 12 of room and 80
        // of money.
        layer->SetMineCount(left);
        layers.push_back(layer);
        return layer;
    }
    std::vector<CMineLayer*> layers;
};

TEST_F(MineSupplyTest, AMinelayerShortOfMinesIsPlannedLoadedAndRefilledByACarrier)
{
    CBuilding* center = Owned(kCenter, 20, 20);
    CMineLayer* layer = Layer(30, 20, 2);
    CSupplyCarrier* carrier = NewCarrier(25, 20);
    center->FindOrAddAssignedUnit(layer, 100, 0);
    center->LoadCarrier(carrier);
    ASSERT_EQ(carrier->Orders().GetCount(), 1);
    ASSERT_EQ(carrier->Orders()[0].items.GetCount(), 1);
    const SSupplyItem item = carrier->Orders()[0].items[0];
    EXPECT_EQ(item.slotCode, -1);
    // The mine type was never put into `available`, so an order for it shows that the technology
    // list is not asked.
    EXPECT_EQ(item.supplyType, kMineRef) << "the minelayer's own mines, without a technology test";
    EXPECT_EQ(item.count, 4);
    EXPECT_EQ(supply.money, 10000 - 4 * 20);
    EXPECT_EQ(center->SupplyRequests().GetCount(), 0) << "a complete order ends the request";

    // Two mines were laid from elsewhere meanwhile: only the room of the stock is filled.
    layer->SetMineCount(3);
    // With 3 mines in stock there is room for 3 of the 4 on board, which brings it to 6 and leaves
    // one over.
    carrier->DeliverSupplies();
    EXPECT_EQ(layer->GetMinesLeft(), 6);
    ASSERT_EQ(carrier->Orders()[0].items.GetCount(), 1);
    EXPECT_EQ(carrier->Orders()[0].items[0].count, 0) << "what did not fit is given up with the delivery";
}

TEST_F(MineSupplyTest, PlanningAMinelayerStopsAtRoomAndMoney)
{
    struct Case {
        const char* what;
        int32_t capacity;
        int32_t money;
        int result;
    };
    // Four mines missing: 12 of room, 80 of money.
    const Case cases[] = {
        {"fits", 40, 1000, 3},
        {"too little room", 11, 1000, 0},
        {"too little money", 40, 79, 0},
    };
    CBuilding* center = Owned(kCenter, 20, 20);
    CMineLayer* layer = Layer(30, 20, 2);
    for (const Case& c : cases) {
        SSupplyRequest request;
        request.SetUnit(layer);
        CSupplyOrder order;
        int32_t size = 0, price = 0;
        // A minelayer's need is planned whole or not at all: with 11 of room three mines would
        // fit, and 79 of money would buy three, yet both answers are 0. This differs from direct
        // supply, which fills up as far as the money goes.
        EXPECT_EQ(center->PlanSupplyOrder(request, c.capacity, c.money, &order, &size, &price), c.result) << c.what;
        if (c.result == 3) {
            EXPECT_EQ(size, 12);
            EXPECT_EQ(price, 80);
        }
        order.SetRecipient(nullptr);
        request.SetUnit(nullptr);
    }
    layer->SetMineCount(6);
    SSupplyRequest full;
    full.SetUnit(layer);
    CSupplyOrder order;
    int32_t size = 0, price = 0;
    EXPECT_EQ(center->PlanSupplyOrder(full, 40, 1000, &order, &size, &price), 1) << "a full stock needs nothing";
    order.SetRecipient(nullptr);
    full.SetUnit(nullptr);
}

TEST_F(MineSupplyTest, DirectSupplyRefillsAMinelayerAsFarAsTheMoneyGoes)
{
    CBuilding* center = Owned(kCenter, 20, 20);
    CMineLayer* layer = Layer(22, 20, 1);
    supply.money = 70; // three of the five missing mines
    // Five mines are missing and 70 / 20 = 3 can be paid, so the stock rises from 1 to 4 and 10 is
    // left. The answer is false until a later call brings the last two mines for 40.
    EXPECT_FALSE(center->SupplyUnitDirectly(layer));
    EXPECT_EQ(layer->GetMinesLeft(), 4);
    EXPECT_EQ(supply.money, 10);
    supply.money = 1000;
    EXPECT_TRUE(center->SupplyUnitDirectly(layer));
    EXPECT_EQ(layer->GetMinesLeft(), 6);
    EXPECT_EQ(supply.money, 1000 - 40);
}

} // namespace
} // namespace supply_center_test
