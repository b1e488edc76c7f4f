// Gates and wall joints: who a gate senses near its passage, the automatic, open and closed modes
// of its tick, the decision after loading, the passage it blocks; wall buildings joining their
// neighbours in line and releasing them when they go.

#include "tests/buildings/building_fixture.h"

#include "players/player.h"
#include "players/player_services.h"
#include "world/game/game_services.h"
#include "world/game/world_slots.h"
#include "world/tiles/tile_planes.h"

#include <gtest/gtest.h>

namespace gate_test {
namespace {

using namespace buildingtest;

constexpr int32_t kGate = 0xD0000;
constexpr int32_t kWall = 0xD0001;
constexpr int32_t kOtherWall = 0xD0002;
constexpr int32_t kCar = 0xE0000;
constexpr int32_t kFlyer = 0xE0001;

// A unit that is seen by everyone.
class Car : public CActive {
public:
    uint32_t GetClassId() const override { return ClassId::Unit; }
    uint16_t IsSeenBy(uint16_t mask) override { return mask; }
};

class GateTest : public BuildingTest {
protected:
    void SetUp() override
    {
        BuildingTest::SetUp();
        BindPlayers(false);
        mine = CreatePlayerObject(0, 0, 0, 16, 0, 0, nullptr)->GetWorldPlayer(0);
        theirs = CreatePlayerObject(1, 1, 0, 16, 0, 0, nullptr)->GetWorldPlayer(0);
        ASSERT_NE(mine, nullptr);
        ASSERT_NE(theirs, nullptr);
        BuildingRecord(kGate, "Gate", eBuildingGate).numbers[BuildingValue::WallGroup] = 1;
        BuildingRecord(kWall, "Wall", eBuildingInert).numbers[BuildingValue::WallGroup] = 1;
        BuildingRecord(kOtherWall, "Fence", eBuildingInert).numbers[BuildingValue::WallGroup] = 2;
        for (objtest::FakeRecord* r :
             {&services.records[kGate], &services.records[kWall], &services.records[kOtherWall]})
            r->numbers[BuildingValue::WallPieceTemplate] = -1;
        Record(kCar, "Car", ClassId::Unit).numbers[43] = 0x08;     // movement class 1
        Record(kFlyer, "Flyer", ClassId::Unit).numbers[43] = 0x18; // movement class 3
        Blob().lengths[0] = 4;                                     // the door: 4 frames
        Blob().lengths[1] = Blob().lengths[2] = 3;                 // the end pieces
        Blob().height = 300;
        // The passage: the tile south of the gate's own tile.
        Blob().slots[32] = SMapOffset{0, 256, 0};
    }
    void TearDown() override
    {
        for (Car* car : cars) {
            car->SetPosition(car->GetPosition(), SDirection{}, 2);
            car->Release();
        }
        mine->ReleaseLists();
        theirs->ReleaseLists();
        RemovePlayer(nullptr);
        BindPlayerServices(false);
        ResetGameServices();
        BuildingTest::TearDown();
    }
    CBuilding* Owned(int32_t ref, int x, int y, int heading = 0, CWorldPlayer* owner = nullptr)
    {
        CBuilding* b = Make(ref);
        b->SetOwner(owner != nullptr ? owner : mine);
        b->SetCellPosition(x, y, 0, heading, 1);
        return b;
    }
    Car* Drive(CWorldPlayer* owner, int fineX, int fineY, int32_t ref = kCar)
    {
        auto* car = new Car;
        EXPECT_EQ(car->InitFromTemplate(ref), 1);
        car->SetFlagBits(ObjectFlag::Alive);
        car->SetOwner(owner);
        car->SetPosition(SMapPosition{uint16_t(fineX), uint16_t(fineY), 0}, SDirection{}, 1);
        cars.push_back(car);
        return car;
    }
    static uint32_t Field(int x, int y) { return TileWord::Occupant(Planes().tileWord[TileIndex(x, y)], 0); }

    CWorldPlayer* mine = nullptr;
    CWorldPlayer* theirs = nullptr;
    std::vector<Car*> cars;
};

TEST_F(GateTest, AnEnemyNearThePassageOutweighsFriendsAndOnlyGroundUnitsCount)
{
    CBuilding* gate = Owned(kGate, 20, 20);
    // The passage point is the centre of tile (20, 21): 20 * 256 + 128, 21 * 256 + 128.
    const int px = 20 * 256 + 128, py = 21 * 256 + 128;
    EXPECT_EQ(gate->SenseGateUnits(), -1);
    Drive(mine, px + 1344, py);
    EXPECT_EQ(gate->SenseGateUnits(), -1) << "a friend 5.25 tiles away is too far";
    Drive(mine, px + 300, py);
    EXPECT_EQ(gate->SenseGateUnits(), 30);
    Drive(theirs, px - 1344, py, kFlyer);
    EXPECT_EQ(gate->SenseGateUnits(), 30) << "an aircraft never counts";
    Drive(theirs, px - 1344, py);
    EXPECT_EQ(gate->SenseGateUnits(), 32) << "an enemy at 5.25 tiles closes, friends nearer or not";
}

// The gate looks at the cells of its passage points widened by five tiles: an enemy just inside
// its closing reach but in a cell beyond that margin is not seen.
TEST_F(GateTest, TheCellsAGateLooksAtReachFiveTilesBeyondItsPassage)
{
    // A passage point at x = 20 * 256 + 128 + 600 = 5848: widened by 1280 it reaches cell 6
    // (to x 7167); an enemy 1400 east stands in cell 7.
    Blob().slots[32] = SMapOffset{600, 256, 0};
    CBuilding* gate = Owned(kGate, 20, 20);
    const int px = 20 * 256 + 128 + 600, py = 21 * 256 + 128;
    Drive(theirs, px + 1400, py);
    EXPECT_EQ(gate->SenseGateUnits(), -1) << "beyond the cells looked at";
    Drive(theirs, px - 1400, py);
    EXPECT_EQ(gate->SenseGateUnits(), 32) << "the same distance west lies inside them";
}

TEST_F(GateTest, TheModesOpenAndCloseTheDoorAndItsPassage)
{
    CBuilding* gate = Owned(kGate, 20, 20);
    gate->Data().working = 1;
    auto tickUntil = [&](int state) {
        for (int i = 0; i < 40 && gate->GetBuildingState() != state; ++i)
            gate->GateTick();
        return gate->GetBuildingState();
    };
    // Mode 2 closes once the passage is free; the door runs to its last frame.
    gate->Data().gateMode = 2;
    Planes().tileWord[TileIndex(20, 21)] = TileWord::WithOccupant(Planes().tileWord[TileIndex(20, 21)], 0, 1);
    for (int i = 0; i < 5; ++i)
        gate->GateTick();
    EXPECT_EQ(gate->GetBuildingState(), BuildingState::GateOpen) << "something stands in the passage";
    Planes().tileWord[TileIndex(20, 21)] = TileWord::WithOccupant(Planes().tileWord[TileIndex(20, 21)], 0, 0);
    EXPECT_EQ(tickUntil(32), 32);
    EXPECT_EQ(gate->GetCounterByte(0), 3);
    EXPECT_EQ(Field(20, 21), 3u) << "a closed gate blocks its passage";
    EXPECT_TRUE(gate->CoversTile(20, 21, 0));

    // Mode 1 opens and stays open.
    gate->Data().gateMode = 1;
    EXPECT_EQ(tickUntil(30), 30);
    EXPECT_EQ(Field(20, 21), 0u);
    EXPECT_FALSE(gate->CoversTile(20, 21, 0));
    for (int i = 0; i < 20; ++i)
        gate->GateTick();
    EXPECT_EQ(gate->GetBuildingState(), 30);

    // Automatic: an enemy closes it; opening again for a friend, it turns back from the frame it
    // reached when the enemy comes back (a long door, so that the sensing finds it half open).
    Blob().lengths[0] = 40;
    gate->Data().gateMode = 0;
    Car* enemy = Drive(theirs, 20 * 256 + 128, 23 * 256);
    for (int i = 0; i < 100 && gate->GetBuildingState() != 32; ++i)
        gate->GateTick();
    EXPECT_EQ(gate->GetBuildingState(), 32);
    EXPECT_EQ(gate->GetCounterByte(0), 39);
    enemy->SetPosition(enemy->GetPosition(), SDirection{}, 2);
    Drive(mine, 21 * 256, 23 * 256);
    EXPECT_EQ(tickUntil(33), 33);
    enemy->SetPosition(SMapPosition{uint16_t(20 * 256 + 128), uint16_t(23 * 256), 0}, SDirection{}, 1);
    int before = -1;
    for (int i = 0; i < 20 && gate->GetBuildingState() == 33; ++i) {
        before = gate->GetCounterByte(0);
        gate->GateTick();
    }
    EXPECT_EQ(gate->GetBuildingState(), 31);
    EXPECT_EQ(gate->GetCounterByte(0), before) << "closing starts from the frame it reached";
    EXPECT_GT(before, 0);
    EXPECT_LT(before, 39);
}

TEST_F(GateTest, AfterLoadingAnAutomaticGateClosesUnlessFriendsAreNearOrThePassageIsTaken)
{
    CBuilding* gate = Owned(kGate, 20, 20);
    Planes().tileWord[TileIndex(20, 21)] = TileWord::WithOccupant(Planes().tileWord[TileIndex(20, 21)], 0, 1);
    gate->UpdateAutoGate();
    EXPECT_EQ(gate->GetBuildingState(), 30) << "a unit stands in the passage";
    Planes().tileWord[TileIndex(20, 21)] = TileWord::WithOccupant(Planes().tileWord[TileIndex(20, 21)], 0, 0);
    gate->UpdateAutoGate();
    EXPECT_EQ(gate->GetBuildingState(), 32);
    EXPECT_EQ(gate->GetCounterByte(0), 3);
    EXPECT_EQ(Field(20, 21), 3u);
    Drive(mine, 20 * 256 + 128, 23 * 256);
    gate->UpdateAutoGate();
    EXPECT_EQ(gate->GetBuildingState(), 30);
    EXPECT_EQ(gate->GetCounterByte(0), 0);
    EXPECT_EQ(Field(20, 21), 0u);
}

TEST_F(GateTest, WallBuildingsInLineJoinTheirNeighboursAndReleaseThemWhenTheyGo)
{
    // Along x at heading 0: the wall at (20, 20) meets the next one at (21, 20) with its end A.
    CBuilding* first = Owned(kWall, 20, 20);
    first->UpdateWallJoints(1);
    CBuilding* second = Owned(kWall, 21, 20);
    CBuilding* stranger = Owned(kWall, 19, 20, 0, theirs);
    CBuilding* fence = Owned(kOtherWall, 21, 21);
    second->UpdateWallJoints(1);
    EXPECT_EQ(first->GetCounterByte(2), 2) << "the first one's end piece 2 joined";
    EXPECT_EQ(second->GetCounterByte(1), 2) << "the second one's own end piece 1 joined";
    EXPECT_EQ(second->GetCounterByte(2), 0);
    first->UpdateWallJoints(1);
    EXPECT_EQ(first->GetCounterByte(1), 0) << "another owner's wall does not join";
    (void)stranger;
    (void)fence;

    // The second one goes: the first one's end piece closes step by step; the second's stays.
    second->OnStage(0);
    EXPECT_EQ(first->Data().animationRequests, 0x20);
    first->StepAnimationRequests();
    first->StepAnimationRequests();
    EXPECT_EQ(first->GetCounterByte(2), 0);
    first->StepAnimationRequests();
    EXPECT_EQ(first->Data().animationRequests, 0);
    EXPECT_EQ(second->GetCounterByte(1), 2);
}

} // namespace
} // namespace gate_test
