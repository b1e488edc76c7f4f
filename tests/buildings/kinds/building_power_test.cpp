// The power network: founding, joining in reach, merging, the balance with its accumulators and
// load shedding, the accumulator's charge, dissolving and reconnecting, and the placement grade.
#include "buildings/building_services.h"
#include "buildings/placement/placement_rules.h"
#include "players/player.h"
#include "players/player_services.h"
#include "tests/buildings/building_fixture.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/game/world_slots.h"

namespace buildingtest::building_power_test {
namespace {

constexpr int32_t kStation = 0x810000;  // power plant: output 100, consumer reach 6, plant reach 8
constexpr int32_t kStore = 0x820000;    // accumulator: 1 x 16384, consumer reach 6
constexpr int32_t kWorkshop = 0x830000; // consumer of 50

// Buildings connect as soon as Stand places them, so the order of the Stand calls in a test
// decides who founds a network, who joins it and the list order that sharing and shedding follow.
class PowerTest : public BuildingTest {
protected:
    void SetUp() override
    {
        BuildingTest::SetUp();
        BindPlayers(true);
        player = CreatePlayerObject(0, 0, 0, 16, 0, 0, nullptr);
        // A fatal assertion leaves SetUp at once and the test body is skipped, so the calls
        // through the pointer below do not run on null.
        ASSERT_NE(player, nullptr);
        owner = player->GetWorldPlayer(0);
        ASSERT_NE(owner, nullptr);
        Kind(kStation, eBuildingPowerPlant).numbers[BuildingValue::PowerOutput] = 100;
        // Kind has to come first for a template: it creates the record that this line then looks
        // up by the same reference and extends.
        services.records[kStation].numbers[BuildingValue::ConsumerReach] = 6;
        services.records[kStation].numbers[BuildingValue::PlantReach] = 8;
        Kind(kStore, eBuildingAccumulator).numbers[BuildingValue::StorageSize] = 1;
        services.records[kStore].numbers[BuildingValue::ConsumerReach] = 6;
        Kind(kWorkshop, eBuildingNone).numbers[BuildingValue::PowerNeed] = 50;
    }
    void TearDown() override
    {
        RemovePlayer(nullptr);
        BindBuildingServices(false);
        BindPlayerServices(false);
        ResetGameServices();
        BuildingTest::TearDown();
    }

    // Returns the stored record by reference, so a caller can set one more number in the same
    // statement.
    objtest::FakeRecord& Kind(int32_t ref, int32_t kind)
    {
        objtest::FakeRecord& r = BuildingRecord(ref, "blob", kind);
        r.numbers[BuildingValue::BuildingFlags] = 0x10;
        r.numbers[BuildingValue::TunnelTexture] = -1;
        r.numbers[BuildingValue::LevelType] = -1;
        r.numbers[BuildingValue::ConversionCopula] = -1;
        return r;
    }
    // A building of the template placed for the owner (it starts operating: it connects).
    CBuilding* Stand(int32_t ref, int x, int y)
    {
        CBuilding* building = Make(ref);
        // Owner and flags are set before the building gets its cell, because the network it joins
        // is looked up among its owner's. Make and SetOwner alone do not connect it, which the
        // placement test relies on.
        building->SetOwner(owner);
        building->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
        building->SetCellPosition(x, y, 0, 0, 1);
        return building;
    }
    // Copies the owner's root list in its own order, so comparisons also check which network is
    // listed first. An owner without a list gives an empty result.
    std::vector<CGameObject*> NetworkRoots()
    {
        std::vector<CGameObject*> roots;
        if (owner->lists[0] != nullptr)
            for (CGameObject* root : *owner->lists[0])
                roots.push_back(root);
        return roots;
    }
    // The rates come back in the order of the arguments and carry no direction; whether a store
    // charges or discharges is told by its state.
    static std::vector<uint32_t> Rates(std::initializer_list<CBuilding*> stores)
    {
        std::vector<uint32_t> rates;
        for (CBuilding* store : stores)
            rates.push_back(store->Data().storageRate);
        return rates;
    }

    CPlayer* player = nullptr;
    CWorldPlayer* owner = nullptr;
};

using RootList = std::vector<CGameObject*>;

TEST_F(PowerTest, PlantsFoundNetworksAndAPlantInReachOfBothMergesThem)
{
    CBuilding* west = Stand(kStation, 10, 20);
    CBuilding* east = Stand(kStation, 26, 20); // 16 tiles away: out of plant reach
    EXPECT_EQ(NetworkRoots(), (RootList{west, east}));
    CBuilding* shop = Stand(kWorkshop, 28, 20);
    // The workshop is 2 tiles from the east plant and 18 from the west one, against a consumer
    // reach of 6.
    EXPECT_EQ(shop->GetSupplier(), east);
    // In reach of both: joins the first listed and takes the second in.
    CBuilding* middle = Stand(kStation, 18, 20);
    // The middle plant stands 8 tiles from both, exactly the plant reach, so the limit itself
    // still counts as in reach.
    EXPECT_EQ(NetworkRoots(), (RootList{west}));
    EXPECT_EQ(middle->GetSupplier(), west);
    EXPECT_EQ(east->GetSupplier(), west);
    EXPECT_EQ(east->Data().isNetworkRoot, 0);
    EXPECT_EQ(shop->GetSupplier(), west) << "the merged network's consumers move along";
    EXPECT_FALSE(east->NetworkProducers() || east->NetworkConsumers());
    // Three plants of 100 each; the merged root takes over the production of the network it
    // absorbed.
    EXPECT_EQ(west->Data().networkProduction, 300);
    EXPECT_EQ(west->Data().networkDemand, 50);
    // Asked of a consumer, this gives the whole network's 300, without taking off the 50 already
    // in use.
    EXPECT_EQ(shop->GetAvailablePower(), 300);
    // Three plants but a count of 2: the root is not listed among its own producers.
    EXPECT_EQ(west->NetworkProducers()->GetCount(), 2);
    EXPECT_TRUE(shop->IsOn());
}

// Reach: a consumer through an accumulator's own consumer reach; a plant only through plants.
TEST_F(PowerTest, ConsumersAreReachedThroughAccumulatorsAndPlantsOnlyThroughPlants)
{
    CBuilding* root = Stand(kStation, 10, 10);
    CBuilding* store = Stand(kStore, 16, 10); // 6 tiles: in consumer reach of the root
    EXPECT_EQ(store->GetSupplier(), root);
    CBuilding* shop = Stand(kWorkshop, 21, 10);
    EXPECT_EQ(shop->GetSupplier(), root) << "11 tiles from the root, 5 from the accumulator";
    CBuilding* far = Stand(kWorkshop, 40, 10);
    EXPECT_EQ(far->GetSupplier(), nullptr);
    EXPECT_EQ(far->Data().awaitingPower, 1);
    EXPECT_EQ(far->Data().powerRetryCountdown, 80);
    EXPECT_FALSE(far->IsOn());
    // Distance is the larger offset plus half the smaller: 11 + 2 / 2 = 12 from the root, beyond
    // the plant reach of 8. The accumulator at 5 + 2 / 2 = 6 does not act as a bridge for a plant,
    // so this one founds its own network.
    CBuilding* plant = Stand(kStation, 21, 12); // 12 from the root, 6 from the accumulator
    EXPECT_EQ(plant->GetSupplier(), nullptr);
    EXPECT_EQ(NetworkRoots(), (RootList{root, plant}));
}

// Deficit: usable accumulators share the cover in list order (the first takes the remainder).
TEST_F(PowerTest, AccumulatorsShareTheDeficitAndAFullOneIsNotCharged)
{
    CBuilding* root = Stand(kStation, 10, 10);
    CBuilding* a = Stand(kStore, 11, 10);
    CBuilding* b = Stand(kStore, 12, 10);
    // Surplus 100 charges both.
    EXPECT_EQ(root->Data().storageIntake, 100);
    EXPECT_EQ(Rates({a, b}), (std::vector<uint32_t>{50, 50}));
    EXPECT_EQ(a->Data().state, BuildingState::AccumulatorCharging);
    for (int i = 0; i < 3; ++i)
        Stand(kWorkshop, 10 + i, 12);
    EXPECT_EQ(root->Data().networkDemand, 150) << "the accumulators' charge lets the third one in";
    // Demand 150 less production 100 leaves 50 for the stores, 25 each. No tick has run yet, so
    // the charge they draw on was there from the start.
    EXPECT_EQ(root->Data().storageCover, 50);
    EXPECT_EQ(root->Data().storageIntake, 0);
    EXPECT_EQ(Rates({a, b}), (std::vector<uint32_t>{25, 25}));
    EXPECT_EQ(b->Data().state, BuildingState::AccumulatorDischarging);
    CBuilding* c = Stand(kStore, 13, 10);
    // 50 / 3 is 16 with 2 left over, and the first store takes both: 18, 16, 16.
    EXPECT_EQ(Rates({a, b, c}), (std::vector<uint32_t>{18, 16, 16}));
    // Production 100 plus the 50 the stores cover.
    EXPECT_EQ(root->GetAvailablePower(), 150);

    // Exactly 1 % is not usable unless the store already discharges.
    const uint32_t onePercent = (c->Data().storageCapacity + 99) / 100; // x 100 / capacity = 1
    c->Data().storageCharge = onePercent;
    root->Rebalance();
    EXPECT_EQ(c->Data().state, BuildingState::AccumulatorDischarging) << "already discharging";
    // Same charge, but the store no longer counts as discharging, so it is passed over and the
    // other two carry 25 each.
    c->Data().state = BuildingState::Idle;
    root->Rebalance();
    EXPECT_EQ(c->Data().state, BuildingState::Idle);
    EXPECT_EQ(Rates({a, b, c}), (std::vector<uint32_t>{25, 25, 0}));
}

TEST_F(PowerTest, WithoutStoredPowerConsumersAreSwitchedOffInListOrderWithRisingCountdowns)
{
    CBuilding* root = Stand(kStation, 10, 10);
    CBuilding* shops[3];
    for (int i = 0; i < 2; ++i)
        shops[i] = Stand(kWorkshop, 11 + i, 10);
    // In reach at 3 tiles, yet refused: 150 would be needed from 100 with no store to cover the
    // rest. The wait is the same 80 as for a building out of reach.
    shops[2] = Stand(kWorkshop, 13, 10);
    EXPECT_EQ(shops[2]->GetSupplier(), nullptr) << "none can supply a third";
    EXPECT_EQ(shops[2]->Data().powerRetryCountdown, 80);
    // Joining directly skips the supply check, and the balance is restored within the call by
    // shedding one consumer: 150 - 50 = 100.
    root->JoinNetwork(shops[2]); // forced in: 150 against 100
    EXPECT_EQ(shops[0]->GetSupplier(), nullptr) << "the first in list order goes";
    EXPECT_EQ(shops[0]->Data().powerRetryCountdown, 40);
    EXPECT_EQ(root->Data().networkDemand, 100);
    shops[0]->Data().awaitingPower = 0;
    // Rebalance works from this stored total and does not add up the plants again, so 20 stands
    // and cannot feed even one workshop of 50.
    root->Data().networkProduction = 20;
    root->Rebalance();
    EXPECT_EQ(root->Data().networkDemand, 0);
    EXPECT_EQ(shops[1]->Data().powerRetryCountdown, 40);
    // The countdown rises by one for each consumer shed in the same pass and starts again at 40 in
    // the next, so the two do not retry on the same tick.
    EXPECT_EQ(shops[2]->Data().powerRetryCountdown, 41);
    for (CBuilding* shop : {shops[1], shops[2]}) {
        EXPECT_FALSE(shop->IsOn());
        EXPECT_EQ(shop->Data().awaitingPower, 1);
    }
    EXPECT_FALSE(root->NetworkConsumers()) << "the emptied array goes";
}

TEST_F(PowerTest, AccumulatorChargeStopsAtCapacityAndNeverWrapsBelowZero)
{
    CBuilding* root = Stand(kStation, 10, 10);
    CBuilding* store = Stand(kStore, 11, 10);
    SBuildingData& s = store->Data();
    // The single store takes the whole surplus of 100.
    ASSERT_EQ(s.storageRate, 100u);
    const uint32_t capacity = s.storageCapacity;
    s.storageCharge = capacity - 50;
    store->AccumulatorTick();
    // The tick adds the full rate: capacity - 50 + 100. The next tick cuts the charge back to the
    // capacity, idles the store and ends the network's intake.
    EXPECT_EQ(s.storageCharge, capacity + 50) << "kept above the capacity for one tick";
    store->AccumulatorTick();
    EXPECT_EQ(s.storageCharge, capacity);
    EXPECT_EQ(s.state, BuildingState::Idle);
    EXPECT_EQ(root->Data().storageIntake, 0);

    for (int i = 0; i < 3; ++i)
        Stand(kWorkshop, 10 + i, 12);
    ASSERT_EQ(s.state, BuildingState::AccumulatorDischarging);
    ASSERT_EQ(s.storageRate, 50u);
    // 30 is less than the rate of 50; a plain unsigned subtraction would wrap to a huge charge.
    s.storageCharge = 30;
    store->AccumulatorTick();
    EXPECT_EQ(s.storageCharge, 0u) << "a rate above the charge empties the store";
    EXPECT_EQ(s.state, BuildingState::Idle);
    // Emptying the store rebalances the network in the same tick: without its cover of 50, demand
    // has to fall from 150 to 100.
    EXPECT_EQ(root->Data().networkDemand, 100) << "the empty store sheds a consumer";
    store->AccumulatorTick();
    EXPECT_EQ(s.storageCharge, 0u);
}

TEST_F(PowerTest, TheDisplayFrameFollowsTheChargeEvery41stTick)
{
    // Five frames, 0 to 4: half a charge shows frame 2, and one unit short of full shows frame 4.
    Blob().lengths[1] = 5; // animation B
    Stand(kStation, 10, 10);
    CBuilding* store = Stand(kStore, 11, 10);
    SBuildingData& s = store->Data();
    s.storageRate = 0;
    s.storageCharge = s.storageCapacity / 2;
    store->AccumulatorTick();
    EXPECT_EQ(store->GetCounterByte(1), 2);
    s.storageCharge = s.storageCapacity;
    s.storageRate = 0;
    // The first tick set the frame, so these 40 leave it alone although the charge is nearly full.
    // The charge is put back before each tick to hold it just below the capacity.
    for (int i = 0; i < 40; ++i) {
        s.storageCharge = s.storageCapacity - 1;
        store->AccumulatorTick();
    }
    EXPECT_EQ(store->GetCounterByte(1), 2);
    store->AccumulatorTick();
    EXPECT_EQ(store->GetCounterByte(1), 4);
    // Setting the percentage refreshes the frame at once, without waiting for the next 41st tick.
    store->SetStorageChargePercent(50);
    EXPECT_EQ(s.storageCharge, s.storageCapacity / 2);
    EXPECT_EQ(store->GetCounterByte(1), 2);
}

TEST_F(PowerTest, DissolvedNetworksReconnectWhereTheyCanAndWaitOtherwise)
{
    CBuilding* root = Stand(kStation, 10, 10);
    // 7 tiles from the root, within the plant reach of 8, so it joins instead of founding a
    // network.
    CBuilding* plant = Stand(kStation, 17, 10);
    CBuilding* near = Stand(kWorkshop, 20, 10); // reached only through the second plant
    CBuilding* far1 = Stand(kWorkshop, 5, 10);  // reached only through the root
    CBuilding* far2 = Stand(kWorkshop, 5, 11);
    ASSERT_EQ(plant->GetSupplier(), root);
    ASSERT_EQ(near->GetSupplier(), root);
    root->SwitchOff();
    EXPECT_EQ(NetworkRoots(), (RootList{plant})) << "the plant founds its own network";
    EXPECT_EQ(plant->Data().isNetworkRoot, 1);
    EXPECT_EQ(near->GetSupplier(), plant);
    EXPECT_TRUE(near->IsOn());
    for (CBuilding* b : {far1, far2}) {
        EXPECT_EQ(b->GetSupplier(), nullptr);
        EXPECT_FALSE(b->IsOn());
        EXPECT_EQ(b->Data().awaitingPower, 1);
    }
    // Consumers left without a supplier by a dissolved network retry after a few ticks, one tick
    // apart, far sooner than the 40 of a shed consumer.
    EXPECT_EQ(far1->Data().powerRetryCountdown, 2);
    EXPECT_EQ(far2->Data().powerRetryCountdown, 3);
    EXPECT_FALSE(root->IsOn());
    EXPECT_EQ(root->Data().isNetworkRoot, 0);
    EXPECT_EQ(plant->GetPowerNeeded(), 50) << "waiting buildings out of reach do not count";
    // The root comes back: it joins the plant's network; the far consumers retry on their own.
    root->SwitchOn();
    // The returning plant does not get its root role back: it joins the network now in reach.
    EXPECT_EQ(root->GetSupplier(), plant);
    // Three ticks outlast the countdown of 2. The plant is 12 tiles from this workshop, so the
    // connection runs through the old root, 5 tiles away.
    for (int i = 0; i < 3; ++i)
        far1->Tick(0);
    EXPECT_EQ(far1->GetSupplier(), plant);
    EXPECT_EQ(far1->Data().awaitingPower, 0);
}

TEST_F(PowerTest, PlacementGradesFollowTheNetworksInReach)
{
    // These two are made but not placed, so they belong to no network and add nothing to the
    // supply being graded.
    CBuilding* shop = Make(kWorkshop);
    shop->SetOwner(owner);
    CBuilding* station = Make(kStation);
    station->SetOwner(owner);
    const SMapPosition site{30, 30, 0};
    EXPECT_EQ(station->CheckPower(site, 0), kPlacementPowered) << "the first plant founds a network";
    // Founding is open to plants only; a consumer with no network in reach gets this grade even
    // when the owner has none at all.
    EXPECT_EQ(shop->CheckPower(site, 50), kPlacementNoNetwork);
    Stand(kStation, 30, 32);
    EXPECT_EQ(shop->CheckPower(site, 50), kPlacementPowered);
    // The plant is 2 tiles away, so reach is not the obstacle: 150 exceeds its 100.
    EXPECT_EQ(shop->CheckPower(site, 150), kPlacementNoSupply);
    // The offset of 20 and 18 makes 20 + 9 = 29 tiles, far beyond the plant reach of 8.
    EXPECT_EQ(station->CheckPower(SMapPosition{50, 50, 0}, 0), kPlacementNoNetwork)
        << "a second network must be in reach of the first";
}

} // namespace
} // namespace buildingtest::building_power_test
