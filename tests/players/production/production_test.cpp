// Unit production: requests, orders paid in instalments, completion into finished units, the
// production index and limit-group limits, cancelling and changing orders, and the delivery of
// finished units.

#include "tests/players/players_fixture.h"

#include "objects/designs/unit_design.h"
#include "objects/designs/unit_script_source.h"
#include "objects/system/class_registry.h"
#include "players/player_object_services.h"
#include "players/production/production_values.h"
#include "players/tech/player_tech.h"
#include "players/type_count_limit.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <random>
#include <string>
#include <utility>

namespace playertest {
namespace {

// Chassis records of the production tests: price 6, time 7, production index, delivery kind and
// movement word 43 (class 3 arrives by itself).
constexpr int32_t kCivilChassis = 0x00060000;
constexpr int32_t kMilitaryChassis = 0x00070000;
constexpr int32_t kGateChassis = 0x00080000;
constexpr int32_t kFlyer = 0x00090000;
constexpr int32_t kWeapon = 0x000A0000;
constexpr uint32_t kMilitaryClass = 0x1300101;
// The class of the units the tests make: a unit class (its movement word counts) that no other
// test registers.
constexpr uint32_t kMadeUnitClass = 0x40300101;

class CMadeUnit : public CGameObject {
public:
    static constexpr uint32_t kClassId = kMadeUnitClass;
    uint32_t GetClassId() const override { return kClassId; }
    int InitFromTemplate(int32_t) override { return 1; }
    int SetOwner(CWorldPlayer*) override { return 1; }
    const CUnitDesign* ApplyDesign(const CUnitDesign* design) override { return design; }
};
TClassRegistration<CMadeUnit> s_madeUnit;

// Every unit script loads (a made unit only needs one to exist).
class CAnyScripts : public CUnitScriptSource {
public:
    CScriptModule* LoadModuleByKey(const SKey16&) override { return reinterpret_cast<CScriptModule*>(this); }
    void ReleaseModule(CScriptModule*) override {}
    bool IsModuleFile(const char*) override { return true; }
};

// Records what the delivery asks of the units and transporters; the gate transporter accepts
// or refuses as told. Placed units are kept, as the world would keep them.
class CDeliveryRecorder : public CPlayerObjectServices {
public:
    int PlaceUnitNear(CGameObject* unit, int x, int y, int heading, int, int, int, CGameObject*) override
    {
        placed.push_back({x, y, heading});
        kept.emplace_back(unit);
        return 1;
    }
    void SendUnitTo(CGameObject*, int x, int y, int layer) override { moves.push_back({x, y, layer}); }
    int DeliverUnitByCarrier(CGameObject*, CGameObject* unit, int, int, int, int, int, CGameObject*) override
    {
        if (acceptCarrier)
            kept.emplace_back(unit);
        ++carrierRequests;
        return acceptCarrier ? 1 : 0;
    }
    void OffsetInsideMap(int x, int y, int, int distance, CWorld*, int* outX, int* outY) override
    {
        *outX = x;
        *outY = y - (distance - shortBy);
    }
    // How much nearer than asked the map edge pushes the start point of a delivery.
    int shortBy = 0;

    std::vector<std::array<int, 3>> placed;
    std::vector<std::array<int, 3>> moves;
    std::vector<TRefPtr<CGameObject>> kept;
    bool acceptCarrier = false;
    int carrierRequests = 0;
};

class ProductionTest : public PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        Chassis(kCivilChassis, int32_t(ClassId::Active), 0, 0x08, 1000, 100);
        Chassis(kMilitaryChassis, int32_t(kMilitaryClass), 1, 0x08, 500, 40);
        Chassis(kGateChassis, int32_t(ClassId::Active), 2, 0x08, 300, 20).numbers[ProductionValue::ProductionWord] |=
            ProductionValue::DeliveryKind.Encode(1);
        Chassis(kFlyer, int32_t(kMadeUnitClass), 3, 0x18, 200, 20);
        services.AddRecord(kWeapon, "Weapon", "unit", 0x102).numbers[ProductionValue::ProductionWord] =
            ProductionValue::UnitWord(0, 0, 0, 5, 0);
        EnterWorld(0, 0, 0, 64, 64);
        EnterWorld(1, 64, 0, 64, 64);
        me = EnterPlayer(1);
        here = me->GetWorldPlayer(0);
        there = me->GetWorldPlayer(1);
        me->money = 100000;
        // Plenty of room per production index unless a test says otherwise.
        for (int32_t index = 0; index < 6; ++index) {
            me->SetUnitsFactoryMax(index, 10);
            me->SetUnitsReadyMax(index, 20);
        }
        ProgramContext().Bind<CPlayerObjectServices>(&delivery);
        ProgramContext().Bind<CUnitScriptSource>(&scripts);
    }
    void TearDown() override
    {
        ProgramContext().Bind<CUnitScriptSource>(nullptr);
        ProgramContext().Bind<CPlayerObjectServices>(nullptr);
        delivery.kept.clear();
        PlayersTest::TearDown();
    }

    objtest::FakeRecord& Chassis(int32_t ref, int32_t classId, int32_t index, int32_t movement, int32_t price,
                                 int32_t time)
    {
        objtest::FakeRecord& record = services.AddRecord(ref, "Chassis" + std::to_string(ref >> 16), "unit", classId);
        record.numbers[6] = price;
        record.numbers[7] = time;
        record.numbers[16] = 100;
        record.numbers[25] = -1;
        record.numbers[27] = -1;
        record.numbers[43] = movement;
        record.numbers[ProductionValue::ProductionWord] = ProductionValue::UnitWord(0, 0, 0, index, 0);
        return record;
    }
    int32_t Design(int32_t chassis, int32_t weapon = -1)
    {
        CUnitDesign design;
        design.templateRef = chassis;
        design.parts[0][0] = weapon;
        return me->RegisterDesign(design);
    }
    // Ticks of the payment step; each tick's payment (money taken) is appended to `payments` as
    // {tick, amount}.
    void Run(int ticks, std::vector<std::pair<int, int32_t>>* payments = nullptr)
    {
        for (int i = 0; i < ticks; ++i) {
            ++tick;
            const int32_t before = me->money;
            me->PayOrders();
            if (payments != nullptr && me->money != before)
                payments->push_back({tick, before - me->money});
        }
    }
    int32_t Busy(int32_t index) const
    {
        return index < me->unitsFactoryBusy.GetCount() ? me->unitsFactoryBusy[index] : 0;
    }

    CPlayer* me = nullptr;
    CWorldPlayer* here = nullptr;
    CWorldPlayer* there = nullptr;
    CDeliveryRecorder delivery;
    CAnyScripts scripts;
    int tick = 0;
};

// One timeline table of payment cases: the order starts in the first tick (after the payment
// pass), so its first instalment falls in the second; then one every 21st tick.
TEST_F(ProductionTest, OrdersArePaidInInstalmentsOnTheirTimeline)
{
    struct SCase {
        const char* name;
        int32_t price;
        int32_t time;
        int32_t money;
        int ticks;
        std::vector<std::pair<int, int32_t>> payments;
        int completedAt; // the tick the finished unit appears, 0 for none
        int32_t shortAfter;
    };
    const std::vector<SCase> cases = {
        {"time 100, cost 1000", 1000, 100, 100000, 120, {{2, 201}, {23, 201}, {44, 201}, {65, 201}, {86, 196}}, 86, 0},
        {"time 40, cost 100", 100, 40, 100000, 60, {{2, 51}, {23, 49}}, 23, 0},
        {"time 20: all at once", 700, 20, 100000, 30, {{2, 700}}, 2, 0},
        {"no money", 1000, 100, 0, 50, {}, 0, 1},
        {"short of money", 1000, 100, 150, 24, {{2, 150}}, 0, 1},
        {"price 0 needs no reservation", 0, 100, 100000, 5, {}, 2, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        services.records[kCivilChassis].numbers[6] = c.price;
        services.records[kCivilChassis].numbers[7] = c.time;
        const int32_t id = Design(kCivilChassis);
        me->money = c.money;
        me->readyUnits.clear();
        tick = 0;
        me->productionStartCountdown = 0;
        me->EnqueueDesign(id, here);
        std::vector<std::pair<int, int32_t>> payments;
        int completedAt = 0;
        for (int i = 0; i < c.ticks; ++i) {
            Run(1, &payments);
            if (completedAt == 0 && !me->readyUnits.empty())
                completedAt = tick;
        }
        EXPECT_EQ(payments, c.payments);
        EXPECT_EQ(completedAt, c.completedAt);
        if (!me->productionOrders.empty()) {
            const SProductionOrder& order = me->productionOrders[0];
            EXPECT_EQ(order.shortOfMoney, c.shortAfter);
            EXPECT_LE(order.paid, order.price);
            EXPECT_EQ(order.remaining, order.total - order.total * order.paid / order.price);
        }
        // Whatever happened, the money taken is what the orders paid.
        const int32_t spent = std::accumulate(payments.begin(), payments.end(), 0,
                                              [](int32_t sum, const auto& p) { return sum + p.second; });
        EXPECT_EQ(here->statistics.words[5] + here->statistics.words[3], 2 * spent);
        for (SProductionOrder& order : me->productionOrders)
            me->CancelOrder(me->FindQueueSlotOfWorld(order.worldIndex), order);
        me->productionOrders.clear();
        me->productionQueues[0].entries.clear();
        here->statistics.words[5] = here->statistics.words[3] = 0;
        me->RemoveDesign(id);
    }
}

TEST_F(ProductionTest, AnOrderShortOfMoneyGoesOnAtTheNextInstalment)
{
    services.records[kCivilChassis].numbers[7] = 100;
    me->EnqueueDesign(Design(kCivilChassis), here);
    me->money = 900;
    Run(86); // 201 x 4 = 804, then only 96 of the next 201
    ASSERT_EQ(me->productionOrders.size(), 1u);
    EXPECT_EQ(me->productionOrders[0].paid, 900);
    EXPECT_EQ(me->productionOrders[0].remaining, 10);
    EXPECT_EQ(me->productionOrders[0].shortOfMoney, 1);
    me->money = 5000;
    Run(21); // the due instalment and the rest in one step
    EXPECT_TRUE(me->productionOrders.empty());
    EXPECT_EQ(me->money, 4900);
    EXPECT_EQ(me->readyUnits.size(), 1u);
}

TEST_F(ProductionTest, PausedProductionNeitherPaysNorStarts)
{
    me->EnqueueDesign(Design(kCivilChassis), here);
    me->productionPaused = 1;
    Run(30);
    EXPECT_TRUE(me->productionOrders.empty());
    EXPECT_EQ(me->money, 100000);
}

TEST_F(ProductionTest, ProductionIndexAndLimitGroupLimitsHoldRequestsBack)
{
    const int32_t civil = Design(kCivilChassis);
    const int32_t armed = Design(kMilitaryChassis, kWeapon);
    me->SetUnitsFactoryMax(0, 1);
    me->EnqueueDesign(civil, here);
    me->EnqueueDesign(civil, here);
    Run(1);
    EXPECT_EQ(me->productionOrders.size(), 1u);
    EXPECT_EQ(Busy(0), 1);

    // The armed design occupies its chassis' index 1 and its weapon's index 5.
    me->SetUnitsFactoryMax(5, 1);
    me->EnqueueDesign(armed, there);
    me->EnqueueDesign(armed, there);
    Run(6);
    ASSERT_EQ(me->productionOrders.size(), 2u);
    EXPECT_EQ(me->productionOrders[1].factoryIndices, (std::vector<int32_t>{1, 5}));
    EXPECT_EQ(Busy(1), 1);
    EXPECT_EQ(Busy(5), 1);
    EXPECT_EQ(me->militaryUnitsLimit.count, 500);

    // No room in the military group: the request is marked and waits.
    me->SetUnitsFactoryMax(5, 3);
    me->militaryUnitsLimit.limit = 700;
    Run(6);
    EXPECT_EQ(me->productionOrders.size(), 2u);
    EXPECT_EQ(me->productionQueues[1].entries[1].limitBlocked, 1);

    // A kind-pattern count limit that is full.
    me->militaryUnitsLimit.limit = 50000;
    CUnitDesign pattern;
    pattern.templateRef = kMilitaryChassis;
    me->SetTypeCountLimit(pattern, 1);
    me->typeCountLimits[0].count = 1;
    Run(6);
    EXPECT_EQ(me->productionQueues[1].entries[1].countBlocked, 1);
    EXPECT_EQ(me->productionOrders.size(), 2u);

    // Orders plus finished units waiting reach the ready limit.
    me->SetUnitsFactoryMax(0, 5);
    me->SetUnitsReadyMax(0, 1);
    Run(6);
    EXPECT_EQ(me->productionOrders.size(), 2u);
    EXPECT_EQ(me->HasUnitsFactoryRoom(0), 1);
    EXPECT_EQ(me->HasUnitsFactoryRoom(-1), 1);
}

TEST_F(ProductionTest, AFifthRequestRepeatsAndTakingOneBackGivesFourAgain)
{
    const int32_t id = Design(kCivilChassis);
    me->SetUnitsFactoryMax(0, 1);
    for (int i = 0; i < 4; ++i)
        me->EnqueueDesign(id, here);
    Run(1);
    ASSERT_EQ(me->productionOrders.size(), 1u);
    me->EnqueueDesign(id, here);
    auto& entries = me->productionQueues[0].entries;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].repeat, 1);
    EXPECT_EQ(me->CountQueued(id, here), INT32_MAX);
    EXPECT_EQ(me->productionOrders[0].serial, entries[0].serial);

    // A repeating request stays a candidate: orders of it overlap.
    me->SetUnitsFactoryMax(0, 2);
    Run(6);
    ASSERT_EQ(me->productionOrders.size(), 2u);
    me->DequeueDesign(id, here);
    EXPECT_EQ(entries.size(), 4u);
    EXPECT_EQ(me->CountQueued(id, here), 4);
    EXPECT_NE(me->productionOrders[0].serial, me->productionOrders[1].serial);
    for (const SProductionOrder& order : me->productionOrders)
        EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                                [&](const SQueuedProduction& r) { return r.serial == order.serial; }));
}

// When one order of a repeating request completes, the request goes to the back of the queue
// with a new serial, and the orders of it still running go with it: taking the request back
// then cancels them too.
TEST_F(ProductionTest, TheOrdersOfARepeatingRequestStayWithItWhenOneCompletes)
{
    const int32_t id = Design(kCivilChassis);
    me->money = 100000;
    me->SetUnitsFactoryMax(0, 1);
    for (int i = 0; i < 5; ++i)
        me->EnqueueDesign(id, here);
    auto& entries = me->productionQueues[0].entries;
    ASSERT_EQ(entries.size(), 1u);
    Run(1);
    me->SetUnitsFactoryMax(0, 2);
    Run(6);
    ASSERT_EQ(me->productionOrders.size(), 2u);
    // The first order completes: the request gets its new serial.
    const int32_t first = entries[0].serial;
    for (int t = 0; t < 2000 && entries[0].serial == first; ++t)
        Run(1);
    ASSERT_NE(entries[0].serial, first);
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_FALSE(me->productionOrders.empty());
    for (const SProductionOrder& order : me->productionOrders)
        EXPECT_EQ(order.serial, entries[0].serial) << "the running order follows its request";
    const size_t running = me->productionOrders.size();
    me->DequeueDesign(id, here);
    EXPECT_EQ(me->productionOrders.size(), running) << "taking one back leaves four explicit requests";
    while (me->CountQueued(id, here) > 0)
        me->DequeueDesign(id, here);
    EXPECT_TRUE(me->productionOrders.empty()) << "no order is left without its request";
}

TEST_F(ProductionTest, TakingARequestBackCancelsItsOrderWithARefund)
{
    const int32_t id = Design(kMilitaryChassis);
    me->EnqueueDesign(id, here);
    Run(2);
    ASSERT_EQ(me->productionOrders.size(), 1u);
    EXPECT_EQ(me->money, 100000 - 500 / 2 - 1);
    me->DequeueDesign(id, here);
    EXPECT_TRUE(me->productionOrders.empty());
    EXPECT_TRUE(me->productionQueues[0].entries.empty());
    EXPECT_EQ(me->money, 100000);
    EXPECT_EQ(me->militaryUnitsLimit.count, 0);
    EXPECT_EQ(Busy(1), 0);
    EXPECT_EQ(here->statistics.words[5], 0);
    EXPECT_EQ(here->statistics.words[3], 0);
}

TEST_F(ProductionTest, ChangedAndRemovedDesignsChangeOrCancelTheirOrders)
{
    const int32_t id = Design(kCivilChassis);
    me->EnqueueDesign(id, here);
    me->EnqueueDesign(id, there);
    Run(23); // two instalments of 1000 / 5 + 1 = 201 each
    ASSERT_EQ(me->productionOrders.size(), 2u);
    ASSERT_EQ(me->productionOrders[0].paid, 402);

    // Cheaper than what was paid, and longer.
    CUnitDesign cheaper = *me->tech->FindDesign(id);
    services.records[kCivilChassis].numbers[6] = 300;
    services.records[kCivilChassis].numbers[7] = 400;
    me->UpdateDesign(cheaper);
    for (const SProductionOrder& order : me->productionOrders) {
        EXPECT_EQ(order.price, 300);
        EXPECT_EQ(order.paid, 300);
        EXPECT_EQ(order.total, 400);
        EXPECT_EQ(order.remaining, 360); // 60 left + 300 more ticks
        EXPECT_EQ(order.reserved, 300);
    }
    EXPECT_EQ(me->money, 100000 - 600);
    EXPECT_EQ(me->civilUnitsLimit.count, 600);

    // Removed: every request and order of it in both worlds goes, refunded.
    me->RemoveDesign(id);
    EXPECT_TRUE(me->productionOrders.empty());
    EXPECT_TRUE(me->productionQueues[0].entries.empty());
    EXPECT_TRUE(me->productionQueues[1].entries.empty());
    EXPECT_EQ(me->money, 100000);
    EXPECT_EQ(me->civilUnitsLimit.count, 0);
    EXPECT_EQ(Busy(0), 0);
}

TEST_F(ProductionTest, LosingTheGateDropsGateProductionWithoutRefund)
{
    me->EnqueueDesign(Design(kGateChassis), here);
    Run(2); // time 20: paid and finished at the first instalment
    ASSERT_EQ(me->readyUnits.size(), 1u);
    services.records[kGateChassis].numbers[7] = 100;
    CUnitDesign slow;
    slow.templateRef = kGateChassis;
    slow.shieldIndex = 0;
    const int32_t gated = me->RegisterDesign(slow);
    const int32_t civil = Design(kCivilChassis);
    me->EnqueueDesign(gated, here);
    me->EnqueueDesign(civil, here);
    Run(6);
    ASSERT_EQ(me->productionOrders.size(), 2u);
    ASSERT_GT(me->productionOrders[0].paid, 0);
    const int32_t money = me->money;
    me->CancelFirstGateProduction(here);
    EXPECT_TRUE(me->readyUnits.empty());
    ASSERT_EQ(me->productionOrders.size(), 1u);
    EXPECT_EQ(me->productionOrders[0].designId, civil);
    ASSERT_EQ(me->productionQueues[0].entries.size(), 1u);
    EXPECT_EQ(me->productionQueues[0].entries[0].designId, civil);
    EXPECT_EQ(me->money, money);
    EXPECT_EQ(me->civilUnitsLimit.count, 1000);
    EXPECT_EQ(me->unitsReadyCount[2], 0);
    EXPECT_EQ(Busy(2), 0);
}

TEST_F(ProductionTest, AWorldPlayerLeavingTakesItsOrdersAndQueue)
{
    const int32_t id = Design(kCivilChassis);
    me->EnqueueDesign(id, here);
    me->EnqueueDesign(id, there);
    Run(1);
    me->OnWorldRemoved(GetWorldSlot(1), 0);
    ASSERT_EQ(me->productionOrders.size(), 1u);
    EXPECT_EQ(me->productionOrders[0].worldIndex, 0);
    EXPECT_EQ(me->civilUnitsLimit.count, 1000);
    EXPECT_EQ(Busy(0), 1);
}

// Units that arrive by themselves wait for an arrival building, then start 18 tiles out and
// drive to it; gate units need one of the six delivery slots.
TEST_F(ProductionTest, FinishedUnitsAreDeliveredThroughTheirBuilding)
{
    const int32_t flyer = Design(kFlyer);
    me->EnqueueDesign(flyer, here);
    Run(10);
    ASSERT_EQ(me->readyUnits.size(), 1u);
    EXPECT_EQ(me->readyUnits[0].mode, SReadyUnit::kArrivesItself);
    EXPECT_EQ(me->unitsReadyCount[3], 1);

    CActive* airport = MakeObject(here);
    airport->AssignPosition({uint16_t(20 * 256 + 12), uint16_t(40 * 256), 0});
    here->activeProductionAirport = airport;
    airport->AddRef();
    Run(1);
    ASSERT_EQ(delivery.placed.size(), 1u);
    EXPECT_EQ(delivery.placed[0], (std::array<int, 3>{20, 22, 128}));
    EXPECT_EQ(delivery.moves[0], (std::array<int, 3>{20, 40, 0}));
    EXPECT_TRUE(me->readyUnits.empty());
    EXPECT_EQ(me->unitsReadyCount[3], 0);

    // Six gate deliveries hold every slot: a seventh waits unclaimed.
    const int32_t gated = Design(kGateChassis);
    CActive* gate = MakeObject(here);
    here->activeGate = gate;
    gate->AddRef();
    me->unitTransportersBusy = 6;
    me->EnqueueDesign(gated, here);
    Run(8);
    ASSERT_EQ(me->readyUnits.size(), 1u);
    EXPECT_EQ(me->readyUnits[0].gateClaimed, 0);
    EXPECT_EQ(delivery.carrierRequests, 0);
}

// A unit that flies in by itself from a start point that the map edge pushed in waits for the
// distance it saves, at its own speed of 256 / its tile time per tick (the tick that finishes it
// already counts); without a tile time it does not wait.
TEST_F(ProductionTest, ADeliveryWaitsForTheWayInSavedAtTheUnitsTileTime)
{
    CActive* airport = MakeObject(here);
    airport->AssignPosition({uint16_t(20 * 256 + 128), uint16_t(40 * 256 + 128), 0});
    here->activeProductionAirport = airport;
    airport->AddRef();
    delivery.shortBy = 3200;
    services.records[kFlyer].numbers[ProductionValue::ProductionWord] = ProductionValue::UnitWord(0, 0, 0, 3, 8);
    me->EnqueueDesign(Design(kFlyer), here);
    for (int tick = 0; tick < 20 && me->readyUnits.empty(); ++tick)
        Run(1);
    ASSERT_EQ(me->readyUnits.size(), 1u);
    EXPECT_EQ(me->readyUnits[0].mode, SReadyUnit::kArrivesItself);
    EXPECT_EQ(me->readyUnits[0].factoryIndex, 3);
    EXPECT_EQ(me->readyUnits[0].delay, 3200 / (256 / 8) - 1);
    EXPECT_TRUE(delivery.placed.empty());

    me->readyUnits.clear();
    services.records[kFlyer].numbers[ProductionValue::ProductionWord] = ProductionValue::UnitWord(0, 0, 0, 3, 0);
    me->EnqueueDesign(Design(kFlyer), here);
    for (int tick = 0; tick < 20 && delivery.placed.empty(); ++tick)
        Run(1);
    EXPECT_EQ(delivery.placed.size(), 1u) << "placed in the tick that finished it";
    EXPECT_TRUE(me->readyUnits.empty());
}

// A gate transporter that refuses its unit: the unit was paid in full, so its price goes back to
// the money with its slot and limit weight instead of being lost.
TEST_F(ProductionTest, ARefusedGateDeliveryRefundsThePaidUnit)
{
    CActive* gate = MakeObject(here);
    here->activeGate = gate;
    gate->AddRef();
    me->EnqueueDesign(Design(kGateChassis), here);
    Run(1);
    ASSERT_EQ(me->productionOrders.size(), 1u);
    // Paid and finished in the next tick; the delivery, refused, gives the price back.
    Run(1);
    EXPECT_TRUE(me->productionOrders.empty());
    EXPECT_TRUE(me->readyUnits.empty());
    EXPECT_EQ(me->money, 100000);
    EXPECT_EQ(me->unitTransportersBusy, 0);
    EXPECT_EQ(me->civilUnitsLimit.count, 0);
    EXPECT_EQ(me->unitsReadyCount[2], 0);
    EXPECT_EQ(here->statistics.words[5], 0);
    EXPECT_EQ(here->statistics.words[3], 0);
}

// The script path: a unit that does not fit its limit group is refused before anything is made
// or counted.
TEST_F(ProductionTest, CreateUnitTransportedHonoursTheReservation)
{
    CUnitDesign design;
    design.templateRef = kFlyer;
    CUnitDesign pattern;
    pattern.templateRef = kFlyer;
    me->SetTypeCountLimit(pattern, 10);
    me->civilUnitsLimit.limit = 100;
    EXPECT_EQ(me->CreateUnitTransported(design, 10, 10, 0, 0, here), nullptr);
    EXPECT_EQ(me->civilUnitsLimit.count, 0);
    EXPECT_EQ(me->typeCountLimits[0].count, 0);
    EXPECT_TRUE(delivery.placed.empty());

    me->civilUnitsLimit.limit = 1000;
    EXPECT_NE(me->CreateUnitTransported(design, 10, 10, 0, 0, here), nullptr);
    EXPECT_EQ(me->civilUnitsLimit.count, 200);
    EXPECT_EQ(me->typeCountLimits[0].count, 1);
    EXPECT_EQ(delivery.placed.size(), 1u);
    EXPECT_EQ(me->CreateUnitTransported(design, 10, 10, 1, 0, here), nullptr);
}

TEST_F(ProductionTest, DelayedActionsRunAfterTheirCountdown)
{
    me->unitTransportersBusy = 3;
    SDelayedPlayerAction action;
    action.kind = SDelayedPlayerAction::kReleaseUnitSlots;
    action.countdown = 80;
    action.amount = 2;
    me->delayedActions.push_back(action);
    for (int i = 0; i < 80; ++i)
        me->RunDelayedActions();
    EXPECT_EQ(me->unitTransportersBusy, 3);
    me->RunDelayedActions();
    EXPECT_EQ(me->unitTransportersBusy, 1);
    EXPECT_TRUE(me->delayedActions.empty());
}

// Generated queues of random designs in both worlds, random money and random cancels: the
// invariants of the orders hold on every tick, and once everything is cancelled every count is
// back where it started and no money was lost.
TEST_F(ProductionTest, GeneratedQueuesKeepTheirInvariants)
{
    const int32_t designs[] = {Design(kCivilChassis), Design(kMilitaryChassis, kWeapon), Design(kFlyer)};
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        me->money = int32_t(random() % 3000);
        const int32_t start = me->money;
        int32_t delivered = 0;
        for (int step = 0; step < 300; ++step) {
            CWorldPlayer* worldPlayer = random() % 2 ? here : there;
            const int32_t id = designs[random() % 3];
            switch (random() % 8) {
            case 0:
            case 1:
                me->EnqueueDesign(id, worldPlayer);
                break;
            case 2:
                me->DequeueDesign(id, worldPlayer);
                break;
            default:
                break;
            }
            const size_t ready = me->readyUnits.size();
            Run(1);
            for (size_t i = ready; i < me->readyUnits.size(); ++i)
                delivered += int32_t(me->readyUnits[i].design.price);
            std::vector<int32_t> busy(8, 0);
            for (const SProductionOrder& order : me->productionOrders) {
                ASSERT_GE(order.paid, 0);
                ASSERT_LE(order.paid, order.price);
                ASSERT_EQ(order.remaining, order.total - order.total * order.paid / order.price);
                for (int32_t index : order.factoryIndices)
                    ++busy[size_t(index)];
            }
            for (int32_t index = 0; index < 8; ++index)
                ASSERT_EQ(Busy(index), busy[size_t(index)]);
            // Every order belongs to a request of its world's queue.
            for (const SProductionOrder& order : me->productionOrders) {
                const int slot = me->FindQueueSlotOfWorld(order.worldIndex);
                ASSERT_GE(slot, 0);
                const auto& entries = me->productionQueues[size_t(slot)].entries;
                ASSERT_TRUE(std::any_of(entries.begin(), entries.end(),
                                        [&](const SQueuedProduction& r) { return r.serial == order.serial; }));
            }
            ASSERT_GE(me->money, 0);
        }
        for (const int32_t id : designs)
            for (CWorldPlayer* worldPlayer : {here, there})
                while (me->CountQueued(id, worldPlayer) > 0)
                    me->DequeueDesign(id, worldPlayer);
        // Taking every request back cancelled every order.
        EXPECT_TRUE(me->productionOrders.empty());
        EXPECT_EQ(me->money + delivered, start);
        for (int32_t index = 0; index < 8; ++index)
            EXPECT_EQ(Busy(index), 0);
        int32_t waiting = 0;
        for (const SReadyUnit& record : me->readyUnits)
            waiting += int32_t(record.design.price);
        EXPECT_EQ(me->civilUnitsLimit.count + me->militaryUnitsLimit.count, waiting);
        me->readyUnits.clear();
        me->civilUnitsLimit.count = me->militaryUnitsLimit.count = 0;
        for (int32_t& count : me->unitsReadyCount)
            count = 0;
    }
}

// An interface that writes down the notices it hears.
class NoticeRecorder : public IGameInterface {
public:
    void OnDesignAdded(int32_t id) override { Log("added " + std::to_string(id)); }
    void OnDesignChanged(int32_t id, int32_t number, int32_t how) override
    {
        Log("changed " + std::to_string(id) + " " + std::to_string(number) + " " + std::to_string(how));
    }
    void OnResearchBuildingsChanged() override { Log("research buildings"); }
    void OnObjectNotice(CGameObject*, int32_t value) override { Log("object " + std::to_string(value)); }
    void OnCombatNotice() override { Log("hit"); }
    void OnStoreBuildingValue(CGameObject*, int32_t value) override { Log("store " + std::to_string(value)); }
    void OnProductionCounts(int32_t a, int32_t b) override
    {
        Log("counts " + std::to_string(a) + " " + std::to_string(b));
    }
    void Log(const std::string& notice) { notices.push_back(notice); }
    // What was heard since the last call.
    std::vector<std::string> Take() { return std::exchange(notices, {}); }
    std::vector<std::string> notices;
};

// Designs that scripts add and remove, and the player's own design commands: the orders of a
// removed design go with a refund, and every world player's interface hears of each change.
TEST_F(ProductionTest, DesignsAddedAndRemovedByScriptsReachOrdersAndEveryInterface)
{
    NoticeRecorder hereInterface, thereInterface;
    here->SetInterface(&hereInterface);
    there->SetInterface(&thereInterface);
    using Notices = std::vector<std::string>;

    CUnitDesign civil;
    civil.templateRef = kCivilChassis;
    CUnitDesign military;
    military.templateRef = kMilitaryChassis;
    const int32_t waiting = me->AddDesignFromScript(military); // the player lacks its chassis
    EXPECT_NE(me->tech->FindPendingDesign(waiting), nullptr);
    EXPECT_TRUE(hereInterface.Take().empty());
    me->tech->chassisTypes.Insert(kCivilChassis);
    const int32_t id = me->AddDesignFromScript(civil);
    ASSERT_NE(me->tech->FindDesign(id), nullptr);
    const Notices added{"added " + std::to_string(id)};
    EXPECT_EQ(hereInterface.Take(), added);
    EXPECT_EQ(thereInterface.Take(), added);
    EXPECT_EQ(me->AddDesignFromScript(civil), id); // the same design again: its id, no notice
    EXPECT_TRUE(hereInterface.Take().empty());

    me->EnqueueDesign(id, here);
    me->EnqueueDesign(id, there);
    Run(23);
    ASSERT_EQ(me->productionOrders.size(), 2u);
    EXPECT_EQ(me->DeleteDesign(id), 1);
    EXPECT_TRUE(me->productionOrders.empty());
    EXPECT_TRUE(me->productionQueues[0].entries.empty());
    EXPECT_EQ(me->money, 100000);
    const Notices removed{"changed " + std::to_string(id) + " -1 0"};
    EXPECT_EQ(hereInterface.Take(), removed);
    EXPECT_EQ(thereInterface.Take(), removed);
    EXPECT_EQ(me->DeleteDesign(id), 0); // gone already: nothing happens
    EXPECT_TRUE(hereInterface.Take().empty());
    // A design still waiting for its types goes too, so it cannot be registered when they come.
    EXPECT_EQ(me->DeleteDesign(waiting), 1);
    EXPECT_EQ(me->tech->FindPendingDesign(waiting), nullptr);
    EXPECT_EQ(hereInterface.Take(), Notices{"changed " + std::to_string(waiting) + " -1 0"});

    // Removed by its build: a copy of the design with another id finds it.
    const int32_t first = Design(kMilitaryChassis);
    const int32_t second = Design(kCivilChassis);
    hereInterface.Take();
    me->MoveDesignAfter(first, second);
    EXPECT_EQ(hereInterface.Take(),
              (Notices{"changed " + std::to_string(first) + " " + std::to_string(second) + " 3"}));
    me->EnqueueDesign(second, here);
    Run(6);
    ASSERT_EQ(me->productionOrders.size(), 1u);
    CUnitDesign like = *me->tech->FindDesign(second);
    like.designNumber = 999;
    EXPECT_EQ(me->RemoveDesignLike(like), 1);
    EXPECT_EQ(me->tech->FindDesign(second), nullptr);
    EXPECT_TRUE(me->productionOrders.empty());
    EXPECT_EQ(hereInterface.Take(), (Notices{"changed " + std::to_string(second) + " -1 0"}));
    EXPECT_EQ(me->RemoveDesignLike(like), 0);

    // A world player without an interface hears nothing; the other still does.
    there->SetInterface(nullptr);
    thereInterface.Take();
    me->RemoveDesign(first);
    EXPECT_EQ(hereInterface.Take(), (Notices{"changed " + std::to_string(first) + " -1 0"}));
    EXPECT_TRUE(thereInterface.Take().empty());
    here->SetInterface(nullptr);
}

// What objects and the player's research buildings report reaches the interface of the world
// player concerned, through the services the program binds.
TEST_F(ProductionTest, ObjectNoticesHitsAndResearchBuildingsReachTheInterface)
{
    NoticeRecorder hereInterface;
    here->SetInterface(&hereInterface);
    RecordingActive* unit = MakeObject(here);
    RecordingActive* lab = MakeObject(here);
    ActiveServices::Get().NotifyInterface(here, unit, 3);
    ActiveServices::Get().RefreshAttackNotice(here);
    ActiveServices::Get().NotifyInterface(there, unit, 2); // no interface there
    me->AddResearchBuilding(lab);
    me->AddResearchBuilding(lab); // listed already: no change
    me->RemoveResearchBuilding(lab);
    here->NotifyStoreBuilding(lab, 40);
    here->NotifyPlayerEvent(5, 1);
    EXPECT_EQ(hereInterface.Take(), (std::vector<std::string>{"object 3", "hit", "research buildings",
                                                              "research buildings", "store 40", "counts 5 1"}));
    here->SetInterface(nullptr);
}

} // namespace
} // namespace playertest
