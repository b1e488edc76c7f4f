// Building orders: payment in instalments, the delivery phase holding delivery slots, placement
// tries with refunds, the limit groups and production indices that hold orders back, cancels,
// overlapping orders, orders to move an existing building, and a world player leaving.

#include "tests/players/players_fixture.h"

#include "objects/commands/command_numbers.h"
#include "objects/parameters/parameter_database.h"
#include "objects/system/class_registry.h"
#include "players/production/building_order.h"
#include "players/player_object_services.h"
#include "players/production/production_values.h"
#include "players/race_table.h"
#include "players/world/building_services.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace building_orders_test {
namespace {

using namespace playertest;

constexpr int32_t kPlant = 0x00060000;       // civil, production index 0
constexpr int32_t kTower = 0x00070000;       // military
constexpr int32_t kFree = 0x00080000;        // no limit bits
constexpr int32_t kTransporter = 0x000B0000; // the race's building transporter
constexpr uint32_t kTransporterClass = 0x50000101;

class CTransporter : public CGameObject {
public:
    static constexpr uint32_t kClassId = kTransporterClass;
    uint32_t GetClassId() const override { return kClassId; }
    int InitFromTemplate(int32_t) override { return 1; }
    int SetOwner(CWorldPlayer*) override { return 1; }
};
TClassRegistration<CTransporter> s_transporter;

struct SDelivery {
    int x, y, orientation;
    int32_t templateRef, reserved;
    CGameObject* building;
    int direction, lastTry;
};

// The delivery objects: accept or refuse as told, and record what they were asked. The point 18
// tiles out lies `offset` tiles short of its full distance (the map edge).
class CFakeDelivery : public CPlayerObjectServices, public CPlayerBuildingServices {
public:
    int DeliverBuildingByCarrier(CGameObject*, int x, int y, int, int orientation, int32_t templateRef,
                                 int32_t reserved, CGameObject* building, int direction, int lastTry) override
    {
        asked.push_back({x, y, orientation, templateRef, reserved, building, direction, lastTry});
        return accept ? 1 : 0;
    }
    void OffsetInsideMap(int x, int y, int, int distance, CWorld*, int* outX, int* outY) override
    {
        *outX = x;
        *outY = y - distance + offset * 256;
    }
    // One-tile footprints: two orders overlap when they stand on the same tile.
    void GetOrderFootprint(int32_t, CWorldPlayer*, int, int, int, int32_t footprint[12]) override
    {
        for (int i = 0; i < 12; ++i)
            footprint[i] = 0;
        footprint[0] = 1;
    }
    int FootprintsOverlap(int x1, int y1, uint64_t, uint64_t, int, int, int x2, int y2, uint64_t, uint64_t, int,
                          int) override
    {
        return x1 == x2 && y1 == y2 ? 1 : 0;
    }
    int GetBuildingKind(CGameObject*) override { return kind; }

    std::vector<SDelivery> asked;
    bool accept = true;
    int offset = 0;
    int kind = 2;
};

SParameterRecord RaceRecord()
{
    SParameterRecord record;
    record.name = "RaceTst";
    record.values.resize(45);
    record.values[0].kind = 1;
    record.values[0].text = "Tst";
    for (int link = 0; link < 14; ++link) {
        record.values[size_t(12 + 2 * link)].kind = 1;
        record.values[size_t(13 + 2 * link)].number = -1;
    }
    record.values[13 + 2 * int(ERaceLink::BuildingTransporter)].number = kTransporter;
    return record;
}

class BuildingOrdersTest : public PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        Building(kPlant, 1000, 100, 0x100).numbers[ProductionValue::BuildingProductionIndex] = 1; // index 0
        Building(kTower, 600, 20, 0x200);
        Building(kFree, 400, 20, 0);
        objtest::FakeRecord& transporter =
            services.AddRecord(kTransporter, "Transporter", "", int32_t(kTransporterClass));
        transporter.numbers[ProductionValue::ProductionWord] = ProductionValue::TileTime.Encode(16);
        transporter.numbers[25] = -1;
        transporter.numbers[27] = -1;
        SParameterTable table;
        table.race = 0;
        table.category = 10;
        table.records.push_back(RaceRecord());
        database.GetTables().push_back(table);
        RaceTable().Build(database);
        EnterWorld(0, 0, 0, 64, 64);
        me = EnterPlayer(1);
        me->race = 0;
        me->money = 100000;
        me->SetBuildingsFactoryMax(0, 10);
        here = me->GetWorldPlayer(0);
        ProgramContext().Bind<CPlayerObjectServices>(&delivery);
        ProgramContext().Bind<CPlayerBuildingServices>(&delivery);
    }
    void TearDown() override
    {
        ProgramContext().Bind<CPlayerBuildingServices>(nullptr);
        ProgramContext().Bind<CPlayerObjectServices>(nullptr);
        me->buildingOrders.clear();
        me->buildingPlacements.clear();
        RaceTable().Clear();
        PlayersTest::TearDown();
    }
    objtest::FakeRecord& Building(int32_t ref, int32_t cost, int32_t time, int32_t limitBits)
    {
        objtest::FakeRecord& record = services.AddRecord(ref, "Building" + std::to_string(ref >> 16), "");
        record.numbers[6] = cost;
        record.numbers[7] = time;
        record.numbers[33] = 2;
        record.numbers[35] = limitBits;
        return record;
    }
    void Order(int32_t templateRef, int x, int y, int layer = 0, int quarter = 1)
    {
        CCommand* command = MakeCommand(CommandNumber::BuildingOrder);
        command->m_bytes[0] = uint8_t(x);
        command->m_bytes[1] = uint8_t(y);
        command->m_bytes[2] = uint8_t(layer);
        command->m_bytes[3] = uint8_t(quarter);
        command->m_templateA = templateRef;
        me->OnWorldPlayerCommand(*command, here);
        command->Release();
    }
    void Run(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            me->ProcessBuildingOrders();
    }

    CParameterDatabase database;
    CFakeDelivery delivery;
    CPlayer* me = nullptr;
    CWorldPlayer* here = nullptr;
};

// The whole way of a bought building: paid in instalments (1000 over 100 ticks: 11 of 91, the
// rest when fewer than 19 ticks remain), the limit reserved and the production index counted
// while it is paid; then the transporter's trip (18 tiles at 16 ticks a tile, 4 tiles short at
// the map edge: 224 ticks) holds a slot; then the hand-over.
TEST_F(BuildingOrdersTest, ABoughtBuildingIsPaidDeliveredAndHandedOver)
{
    delivery.offset = 4;
    here->SetBuildingsTransportDir(2);
    Order(kPlant, 20, 30);
    ASSERT_EQ(me->buildingOrders.size(), 1u);
    const SBuildingOrder& order = me->buildingOrders[0];
    EXPECT_EQ(order.price, 1000);
    EXPECT_EQ(order.instalment, 1000 / 5 + 1);
    EXPECT_EQ(order.statSlot, 4);

    Run(1);
    EXPECT_EQ(me->money, 100000 - 201);
    EXPECT_EQ(me->civilBuildingsLimit.count, 1000) << "reserved when it starts";
    EXPECT_EQ(me->buildingsFactoryBusy[0], 1);
    EXPECT_EQ(here->statistics.words[4], 201);
    EXPECT_EQ(here->statistics.words[3], 201);
    Run(21 * 4);
    EXPECT_EQ(me->money, 100000 - 1000) << "the last instalment takes the rest";
    EXPECT_EQ(me->buildingsFactoryBusy[0], 0) << "the index is free once it is built";
    EXPECT_EQ(me->buildingTransportersBusy, 1);
    EXPECT_EQ(me->buildingOrders[0].delay, (4608 - 14 * 256) / 16);
    EXPECT_TRUE(delivery.asked.empty());

    Run((4608 - 14 * 256) / 16 - 1);
    EXPECT_TRUE(delivery.asked.empty());
    Run(1);
    ASSERT_EQ(delivery.asked.size(), 1u);
    const SDelivery& asked = delivery.asked[0];
    EXPECT_EQ((std::array<int, 5>{asked.x, asked.y, asked.orientation, asked.direction, asked.lastTry}),
              (std::array<int, 5>{20, 30, 64, 64, 0}));
    EXPECT_EQ(asked.templateRef, kPlant);
    EXPECT_EQ(asked.reserved, 1000);
    EXPECT_EQ(asked.building, nullptr);
    EXPECT_TRUE(me->buildingOrders.empty());
    EXPECT_EQ(me->buildingTransportersBusy, 1) << "the transporter's own slot";
    EXPECT_EQ(me->civilBuildingsLimit.count, 1000) << "the building counts now";
    ASSERT_EQ(me->buildingPlacements.size(), 1u);

    // The transporter reports back: the placement record goes.
    me->OnBuildingPlaced(1, 20, 31, 0, 64, kPlant, nullptr);
    EXPECT_EQ(me->buildingPlacements.size(), 1u) << "another tile is another record";
    me->OnBuildingPlaced(1, 20, 30, 0, 64, kPlant, nullptr);
    EXPECT_TRUE(me->buildingPlacements.empty());
}

// A refused hand-over is tried again every 20 ticks, five times, then once more as the last try;
// after that the order is refunded and everything it held given back.
TEST_F(BuildingOrdersTest, RefusedPlacementsAreRetriedThenRefunded)
{
    delivery.accept = false;
    Order(kTower, 5, 5);
    Run(1);
    EXPECT_EQ(me->money, 100000 - 600) << "time 20: paid at once";
    std::vector<int> triesAt;
    for (int tick = 2; tick <= 200 && !me->buildingOrders.empty(); ++tick) {
        const size_t before = delivery.asked.size();
        Run(1);
        if (delivery.asked.size() != before)
            triesAt.push_back(tick);
    }
    // Delivered from the full distance there is no delivery phase: the first try was in tick 1.
    EXPECT_EQ(triesAt, (std::vector<int>{22, 43, 64, 85, 106}));
    ASSERT_EQ(delivery.asked.size(), 6u);
    EXPECT_EQ(delivery.asked[5].lastTry, 1);
    EXPECT_EQ(delivery.asked[4].lastTry, 0);
    EXPECT_TRUE(me->buildingOrders.empty());
    EXPECT_EQ(me->money, 100000);
    EXPECT_EQ(me->militaryBuildingsLimit.count, 0);
    EXPECT_EQ(here->statistics.words[4], 0);
    EXPECT_EQ(here->statistics.words[3], 0);
    EXPECT_EQ(me->buildingTransportersBusy, 0);
}

// What holds an order back before it starts: its limit group, its production index and the
// delivery slots of the transporters already on their way.
TEST_F(BuildingOrdersTest, LimitsIndicesAndSlotsHoldOrdersBack)
{
    me->civilBuildingsLimit.limit = 500;
    me->militaryBuildingsLimit.limit = 0;
    Order(kPlant, 1, 1);
    Order(kFree, 3, 3);
    Run(1);
    EXPECT_EQ(me->buildingOrders[0].started, 0);
    EXPECT_EQ(me->buildingOrders[0].limitBlocked, 1);
    EXPECT_EQ(me->buildingOrders[1].started, 1) << "no limit bits: never held by a group";
    EXPECT_EQ(me->buildingOrders[1].reserved, 0);

    me->civilBuildingsLimit.limit = 50000;
    me->SetBuildingsFactoryMax(0, 1);
    me->buildingsFactoryBusy[0] = 1;
    Run(1);
    EXPECT_EQ(me->buildingOrders[0].started, 0) << "the index is full";
    EXPECT_EQ(me->buildingOrders[0].limitBlocked, 0);
    me->buildingsFactoryBusy[0] = 0;
    Run(1);
    EXPECT_EQ(me->buildingOrders[0].started, 1);

    // Six transporters on their way: a paid order waits before its delivery phase.
    me->buildingOrders.clear();
    me->buildingTransportersBusy = 6;
    delivery.offset = 4;
    Order(kFree, 9, 9);
    Run(3);
    ASSERT_EQ(me->buildingOrders.size(), 1u);
    EXPECT_EQ(me->buildingOrders[0].slotsHeld, 0);
    EXPECT_EQ(me->buildingOrders[0].needsTransport, 1);
    me->buildingTransportersBusy = 5;
    Run(1);
    ASSERT_EQ(me->buildingOrders.size(), 1u);
    EXPECT_EQ(me->buildingOrders[0].slotsHeld, 1);
    EXPECT_EQ(me->buildingTransportersBusy, 6);
}

// Command 348 takes the newest order of the template back and refunds it; orders on the tunnel
// layer are ignored; a human player's order on the tile of another of its orders is dropped.
TEST_F(BuildingOrdersTest, CancelsLayersAndOverlaps)
{
    Order(kPlant, 1, 1);
    Order(kPlant, 2, 2);
    Order(kPlant, 3, 3, 1);
    ASSERT_EQ(me->buildingOrders.size(), 2u);
    Run(1);
    EXPECT_EQ(me->money, 100000 - 2 * 201);
    me->CancelBuildingOrder(0, kPlant);
    ASSERT_EQ(me->buildingOrders.size(), 1u);
    EXPECT_EQ(me->buildingOrders[0].command->m_bytes[0], 1) << "the newest went";
    EXPECT_EQ(me->money, 100000 - 201);
    EXPECT_EQ(me->civilBuildingsLimit.count, 1000);
    EXPECT_EQ(me->buildingsFactoryBusy[0], 1);
    me->CancelBuildingOrder(1, kPlant); // no world player there
    EXPECT_EQ(me->buildingOrders.size(), 1u);

    Order(kFree, 1, 1);
    EXPECT_EQ(me->buildingOrders.size(), 2u) << "a computer player may overlap its orders";
    me->playerType = 1;
    Order(kFree, 1, 1);
    Order(kFree, 1, 1, 2);
    Order(kFree, 1, 2);
    EXPECT_EQ(me->buildingOrders.size(), 4u);
}

// An order to move an existing building costs nothing and counts no production index; one
// whose building dies goes; a moved building the transporter could not place is ordered again,
// but not a third time.
TEST_F(BuildingOrdersTest, MovedBuildingsAreRetriedTwice)
{
    CActive* building = MakeObject(here);
    building->SetPosition(SMapPosition{uint16_t(12 << 8 | 0x80), uint16_t(14 << 8 | 0x80), 0}, SDirection{128, 0, 0},
                          0);
    me->buildingsFactoryBusy.Add(1); // another order's count
    me->OrderBuildingMove(building);
    Run(1);
    ASSERT_EQ(delivery.asked.size(), 1u);
    EXPECT_EQ(delivery.asked[0].building, building);
    EXPECT_EQ(delivery.asked[0].templateRef, -1);
    EXPECT_EQ((std::array<int, 3>{delivery.asked[0].x, delivery.asked[0].y, delivery.asked[0].orientation}),
              (std::array<int, 3>{12, 14, 128}));
    EXPECT_EQ(me->money, 100000);
    ASSERT_EQ(me->buildingPlacements.size(), 1u);

    for (int32_t retry = 1; retry <= 2; ++retry) {
        me->OnBuildingPlaced(0, 0, 0, 0, 0, -1, building);
        ASSERT_EQ(me->buildingOrders.size(), 1u) << retry;
        EXPECT_EQ(me->buildingOrders[0].retryCount, retry);
        EXPECT_EQ(me->buildingOrders[0].remaining, 100) << "an ordered-again building waits";
        Run(2);
        EXPECT_TRUE(me->buildingOrders.empty());
        EXPECT_EQ(me->buildingsFactoryBusy[0], 1) << "a moved building counts no index";
    }
    me->OnBuildingPlaced(0, 0, 0, 0, 0, -1, building);
    EXPECT_TRUE(me->buildingOrders.empty()) << "the third failure is final";
    EXPECT_TRUE(me->buildingPlacements.empty());

    // A slow transporter: the delivery phase of a moved building ends too.
    delivery.offset = 4;
    me->OrderBuildingMove(building);
    Run(1 + (4608 - 14 * 256) / 16);
    EXPECT_TRUE(me->buildingOrders.empty());
    EXPECT_EQ(me->buildingTransportersBusy, 4) << "each hand-over holds its slot until the transporter reports";

    delivery.accept = false;
    me->OrderBuildingMove(building);
    building->ClearFlagBits(ObjectFlag::Alive);
    Run(1);
    EXPECT_TRUE(me->buildingOrders.empty());
    building->SetFlagBits(ObjectFlag::Alive);
}

// A world player that leaves takes its orders with it, without refund, giving back what they
// held; scripts' direct deliveries reserve and release as they are accepted or refused.
TEST_F(BuildingOrdersTest, DefeatDropsOrdersAndDirectDeliveriesReserve)
{
    Order(kPlant, 1, 1);
    Run(1);
    here->Defeat();
    EXPECT_TRUE(me->buildingOrders.empty());
    EXPECT_EQ(me->money, 100000 - 201);
    EXPECT_EQ(me->civilBuildingsLimit.count, 0);
    EXPECT_EQ(me->buildingsFactoryBusy[0], 0);

    EXPECT_EQ(here->OrderBuilding(kTower, 4, 4, 1, 0, -1), 0) << "not on the tunnel layer";
    here->SetUnitsTransportDir(3);
    EXPECT_EQ(here->OrderBuilding(kTower, 4, 4, 0, 192, -1), 1);
    ASSERT_EQ(delivery.asked.size(), 1u);
    EXPECT_EQ(delivery.asked[0].direction, 96);
    EXPECT_EQ(delivery.asked[0].reserved, 600);
    EXPECT_EQ(delivery.asked[0].lastTry, 1);
    EXPECT_EQ(me->buildingTransportersBusy, 1);
    delivery.accept = false;
    EXPECT_EQ(here->OrderBuilding(kTower, 4, 4, 0, 192, 0), 0);
    EXPECT_EQ(me->militaryBuildingsLimit.count, 600) << "the refused one's reservation went back";
}

} // namespace
} // namespace building_orders_test
