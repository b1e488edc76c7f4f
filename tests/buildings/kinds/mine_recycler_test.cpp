// Mines and recyclers: where a mine finds its resources, how it pays a batch over the delivery
// time, what it still can earn, how it stops when nothing is left; the recycler's instalments.

#include "tests/buildings/building_fixture.h"

#include "world/missions/missions.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

#include <gtest/gtest.h>

#include <numeric>

namespace mine_recycler_test {
namespace {

using namespace buildingtest;

constexpr int32_t kMine = 0x120000;
constexpr int32_t kRecycler = 0x120001;

// A world player that records its talk events.
class TalkingOwner : public CWorldPlayer {
public:
    int PlayTalkEvent(int talk, const SMapPosition*, int) override
    {
        talks.push_back(talk);
        return 1;
    }
    std::vector<int> talks;
};

class MineTest : public BuildingTest {
protected:
    void SetUp() override
    {
        BuildingTest::SetUp();
        objtest::FakeRecord& mine = BuildingRecord(kMine, "Mine", eBuildingMine);
        mine.numbers[BuildingValue::WorkPeriod] = 1000;
        mine.numbers[BuildingValue::DeliveryTime] = 60;
        objtest::FakeRecord& recycler = BuildingRecord(kRecycler, "Recycler", eBuildingRecycler);
        recycler.numbers[BuildingValue::WorkPeriod] = 100;
        std::fill(std::begin(Planes().resources), std::end(Planes().resources), uint8_t(0));
    }
    void TearDown() override
    {
        std::fill(std::begin(Planes().resources), std::end(Planes().resources), uint8_t(0));
        BuildingTest::TearDown();
    }
    static uint8_t& Resources(int x, int y) { return Planes().resources[TileIndex(x, y)]; }
    CBuilding* Mine(int deliveryTime)
    {
        services.records[kMine].numbers[BuildingValue::DeliveryTime] = deliveryTime;
        CBuilding* mine = Place(kMine, 20, 20);
        mine->SetOwner(&owner);
        mine->Data().working = 1;
        return mine;
    }
    // Runs mine ticks until its batches are paid (at most `limit`); the money paid on each tick.
    std::vector<int32_t> PayOut(CBuilding* mine, int limit)
    {
        std::vector<int32_t> paid;
        for (int i = 0; i < limit; ++i) {
            const int32_t before = players.money;
            mine->MineTick();
            paid.push_back(players.money - before);
            if (mine->Data().delivering == 0)
                break;
        }
        return paid;
    }

    TalkingOwner owner;
};

TEST_F(MineTest, TheFirstTileWithResourcesIsFoundColumnByColumnWithinThreeTiles)
{
    CBuilding* mine = Mine(60);
    SMapPosition tile;
    EXPECT_FALSE(mine->FindResourceTileNear(&tile));
    Resources(16, 20) = 9; // four tiles away
    Resources(23, 17) = 9;
    EXPECT_FALSE(mine->FindResourceTileNear(&tile) && tile.x == 16);
    Resources(19, 23) = 9;
    Resources(19, 22) = 9;
    ASSERT_TRUE(mine->FindResourceTileNear(&tile));
    EXPECT_EQ(tile.x, 19);
    EXPECT_EQ(tile.y, 22) << "the column from the top";
    // 17 units around: three batches of 250.
    std::fill(std::begin(Planes().resources), std::end(Planes().resources), uint8_t(0));
    Resources(18, 18) = 10;
    Resources(22, 23) = 7;
    mine->Data().state = BuildingState::MineWorking; // it found nothing when it was placed
    EXPECT_EQ(mine->GetResourceAround(20, 20), 17);
    EXPECT_EQ(mine->GetMoneyLeft(), 750);
    mine->Data().state = BuildingState::MineExhausted;
    EXPECT_EQ(mine->GetMoneyLeft(), 0);
}

TEST_F(MineTest, ABatchIsPaidInInstalmentsOverTheDeliveryTime)
{
    struct Case {
        int deliveryTime;
        int32_t instalment;
        int instalmentTicks;
        int32_t last;
    };
    // 250 / 60 = 4 for 60 ticks (240), the remaining 10 on the 61st; 250 / 300 = 0, at least 1:
    // 1 a tick until 250 are paid, then nothing until the batch ends.
    for (const Case& c : {Case{60, 4, 60, 10}, Case{300, 1, 250, 0}}) {
        Resources(21, 21) = 100;
        CBuilding* mine = Mine(c.deliveryTime);
        mine->StartMining();
        ASSERT_EQ(mine->GetBuildingState(), BuildingState::MineWorking);
        mine->Data().timer = 1;
        players.money = 0;
        mine->MineTick();
        EXPECT_EQ(Resources(21, 21), 92);
        EXPECT_EQ(mine->Data().delivering, 1);
        const std::vector<int32_t> paid = PayOut(mine, 400);
        EXPECT_EQ(std::accumulate(paid.begin(), paid.end(), 0), 250) << c.deliveryTime;
        EXPECT_EQ(int(paid.size()), c.deliveryTime + 1);
        EXPECT_EQ(std::count(paid.begin(), paid.end(), c.instalment), c.instalmentTicks);
        EXPECT_EQ(paid.back(), c.last);
        EXPECT_EQ(owner.statistics.words[1], owner.statistics.words[0]) << "counted as mining income";
    }
}

TEST_F(MineTest, AMineStopsWhenNothingIsLeftButPaysWhatItMined)
{
    Resources(21, 21) = 5;
    CBuilding* mine = Mine(60);
    mine->StartMining();
    mine->Data().timer = 1;
    mine->MineTick();
    EXPECT_EQ(Resources(21, 21), 0) << "five units taken for a full batch";
    EXPECT_EQ(mine->GetBuildingState(), BuildingState::MineExhausted);
    EXPECT_EQ(owner.talks, (std::vector<int>{12}));
    EXPECT_EQ(mine->Data().switchedOn, 1) << "the batch is still paid";
    players.money = 0;
    PayOut(mine, 100);
    EXPECT_EQ(players.money, 250);
    EXPECT_EQ(mine->Data().switchedOn, 0);

    // A mine without resources in reach stops as it starts.
    CBuilding* empty = Mine(60);
    empty->StartMining();
    EXPECT_EQ(empty->GetBuildingState(), BuildingState::MineExhausted);
    EXPECT_EQ(empty->Data().switchedOn, 0);
}

// The game's mining settings decide how much an extraction takes and what a batch pays, and
// what the mines take leaves the world's resource total.
TEST_F(MineTest, TheGamesMiningSettingsAndTheWorldsResourcesFollowEveryExtraction)
{
    int32_t* tuning = GameTuningValues();
    const int32_t kept[2] = {tuning[TuningValue::ResourceUnitsPerStep], tuning[TuningValue::MoneyPerStep]};
    tuning[TuningValue::ResourceUnitsPerStep] = 5;
    tuning[TuningValue::MoneyPerStep] = 100;
    Resources(21, 21) = 12;
    world->levelInfo.totalResources = 12;
    CBuilding* mine = Mine(10);
    mine->StartMining();
    EXPECT_EQ(mine->GetMoneyLeft(), 300) << "12 units: three extractions of 5 at 100";
    mine->Data().timer = 1;
    players.money = 0;
    mine->MineTick();
    EXPECT_EQ(Resources(21, 21), 7);
    EXPECT_EQ(world->levelInfo.totalResources, 7);
    PayOut(mine, 100);
    EXPECT_EQ(players.money, 100);
    mine->Data().timer = 1;
    mine->MineTick();
    mine->Data().timer = 1;
    mine->MineTick();
    EXPECT_EQ(Resources(21, 21), 0);
    EXPECT_EQ(world->levelInfo.totalResources, 0);
    EXPECT_EQ(mine->GetBuildingState(), BuildingState::MineExhausted);
    tuning[TuningValue::ResourceUnitsPerStep] = kept[0];
    tuning[TuningValue::MoneyPerStep] = kept[1];
}

TEST_F(MineTest, ARecyclerPaysItsValueBackEveryTwentyTicksAndTheRestAtTheEnd)
{
    CBuilding* recycler = Place(kRecycler, 20, 20);
    recycler->SetOwner(&owner);
    SBuildingData& d = recycler->Data();
    // The valuing step's figures for a value of 1000 over a work period of 100: 1000 / 5 + 1.
    d.state = 1;
    d.timer = 100;
    d.paymentTotal = 1000;
    d.instalment = 201;
    d.paid = 0;
    d.instalmentCountdown = 0;
    players.money = 0;
    std::vector<int32_t> payments;
    for (int i = 0; i < 200 && d.state == 1; ++i) {
        const int32_t before = players.money;
        recycler->RecyclerTick();
        if (players.money != before)
            payments.push_back(players.money - before);
    }
    EXPECT_EQ(payments, (std::vector<int32_t>{201, 201, 201, 201, 196}));
    EXPECT_EQ(d.state, 0);
    EXPECT_EQ(owner.statistics.words[2], 1000) << "counted as returned income";
}

} // namespace
} // namespace mine_recycler_test
