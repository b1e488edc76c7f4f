// Silos and bombing controls: silos fired in turn by their control and within their range, the
// launch, cooling and reload of a silo, the shared charge of bombing controls of one type, the
// strike order and its refusals, a flight that cannot start, and the alert of the players near
// the target.

#include "tests/buildings/building_fixture.h"

#include "buildings/building_services.h"
#include "objects/sight/fog_planes.h"
#include "players/player.h"
#include "players/player_services.h"
#include "players/world/air_strikes.h"
#include "weapons/projectiles/projectile.h"
#include "world/game/game_services.h"
#include "world/game/world_slots.h"

#include <gtest/gtest.h>

#include <vector>

namespace building_strikes_test {
namespace {

using namespace buildingtest;

constexpr int32_t kControl = 0xB0000;
constexpr int32_t kSilo = 0xB0001;
constexpr int32_t kBombing = 0xB0002;
constexpr int32_t kMissile = 0xC0000;

class RecordingStrikes : public IAirStrikeObjects {
public:
    void LaunchFall(int32_t templateRef, const SMapPosition&, const SMapPosition& to, CWorldPlayer*) override
    {
        falls.push_back({templateRef, to});
    }
    std::vector<std::pair<int32_t, SMapPosition>> falls;
};

// The owner's technology: the payload type of a kind, or none.
class PayloadTypes : public CActiveWorld {
public:
    int32_t FindTypeOfKind(CWorldPlayer*, int32_t) override { return payload; }
    int32_t payload = -1;
};

class StrikeBuildingsTest : public BuildingTest {
protected:
    void SetUp() override
    {
        BuildingTest::SetUp();
        BindPlayers(false);
        player = CreatePlayerObject(0, 0, 0, 16, 0, 0, nullptr);
        other = CreatePlayerObject(1, 1, 0, 16, 0, 0, nullptr);
        ASSERT_NE(player, nullptr);
        owner = player->GetWorldPlayer(0);
        ASSERT_NE(owner, nullptr);
        BuildingRecord(kControl, "Control", eBuildingBallisticControl);
        objtest::FakeRecord& silo = BuildingRecord(kSilo, "Silo", eBuildingSilo);
        silo.numbers[BuildingValue::MissileTemplate] = kMissile;
        silo.numbers[BuildingValue::MissileRange] = 10;
        silo.numbers[BuildingValue::LaunchEffect] = -1;
        objtest::FakeRecord& missile = Record(kMissile, "Missile", ClassId::Projectile);
        missile.numbers[ProjectileValue::Type] = 10;
        missile.numbers[ProjectileValue::Fire] = 2;
        missile.numbers[ProjectileValue::HPHit] = 100;
        missile.numbers[ProjectileValue::ELHit] = 8;
        objtest::FakeRecord& bombing = BuildingRecord(kBombing, "Bombing", eBuildingBombingControl);
        bombing.numbers[BuildingValue::MissileTemplate] = kMissile;
        bombing.numbers[BuildingValue::MissileRange] = 12;
        bombing.numbers[BuildingValue::ChargeTime] = 5;
        bombing.numbers[BuildingValue::ReadyNotice] = -1;
        bombing.numbers[BuildingValue::AttackNotice] = 19;
        bombing.numbers[BuildingValue::StrikeCount] = 3;
        previous = ProgramContext().Bind<IAirStrikeObjects>(&strikes);
    }
    void TearDown() override
    {
        ProgramContext().Bind<IAirStrikeObjects>(previous);
        ProgramContext().Bind<CActiveWorld>(nullptr);
        owner->ReleaseLists();
        RemovePlayer(nullptr);
        BindPlayerServices(false);
        ResetGameServices();
        BuildingTest::TearDown();
    }
    // A building of the owner on the tile, listed with it and working.
    CBuilding* Owned(int32_t ref, int x, int y)
    {
        CBuilding* b = Place(ref, x, y);
        b->SetOwner(owner);
        owner->AddBuilding(b, 0);
        b->Data().working = 1;
        return b;
    }

    CPlayer* player = nullptr;
    CPlayer* other = nullptr;
    CWorldPlayer* owner = nullptr;
    RecordingStrikes strikes;
    IAirStrikeObjects* previous = nullptr;
};

TEST_F(StrikeBuildingsTest, TheControlFiresItsSilosInTurnWithinTheirRange)
{
    CBuilding* control = Owned(kControl, 20, 20);
    CBuilding* silos[3];
    for (int i = 0; i < 3; ++i) {
        silos[i] = Owned(kSilo, 22 + i, 20);
        silos[i]->SetParent(control);
        control->Extensions().Add(silos[i]);
    }
    // Range 10 + the missile's 2: twelve tiles, larger + smaller / 2 (dx 10, dy 4 is 12).
    EXPECT_EQ(silos[0]->GetStrikeRange(), 12);
    control->SuperAttack(32, 24, 0);
    EXPECT_EQ(silos[0]->Data().targetSet, 1);
    EXPECT_EQ(silos[0]->Data().target.x, 32 * 256 + 128);
    control->SuperAttack(24, 20, 0);
    control->SuperAttack(24, 20, 0);
    EXPECT_EQ(silos[1]->Data().targetSet, 1);
    EXPECT_EQ(silos[2]->Data().targetSet, 1);
    EXPECT_EQ(control->Extensions()[0], silos[0]) << "three attacks: the first silo is in front again";

    // One tile beyond: nothing changes. A silo ordered itself moves to the end of its control's list.
    silos[0]->Data().targetSet = 0;
    control->SuperAttack(36, 20, 0);
    EXPECT_EQ(silos[0]->Data().targetSet, 0);
    EXPECT_EQ(control->Extensions()[0], silos[0]);
    silos[1]->SuperAttack(25, 21, 0);
    EXPECT_EQ(control->Extensions()[2], silos[1]);

    // The damages shown: the missile's own without a bonus.
    EXPECT_EQ(silos[0]->GetDamage(), 100);
    EXPECT_EQ(silos[0]->GetElectricDamage(), 8);
}

TEST_F(StrikeBuildingsTest, ALoadedSiloLaunchesCoolsClosesAndWaitsForItsNextMissile)
{
    for (const int frames : {10, 1}) {
        Blob().lengths[0] = frames;
        CBuilding* silo = Owned(kSilo, 20, 20);
        EXPECT_EQ(silo->GetBuildingState(), BuildingState::SiloEmpty);
        silo->SiloTakeTarget(25, 20);
        silo->SiloTick();
        EXPECT_EQ(silo->GetBuildingState(), BuildingState::SiloEmpty) << "an empty silo keeps its target";
        EXPECT_EQ(silo->Data().targetSet, 1);
        silo->Data().state = BuildingState::SiloReady;
        silo->SiloTick();
        ASSERT_EQ(silo->GetBuildingState(), 11);
        ASSERT_NE(silo->GetMissile(), nullptr);
        int ticks = 0;
        while (silo->GetMissile() != nullptr && ticks < 20) {
            silo->SiloTick();
            ++ticks;
        }
        EXPECT_EQ(ticks, frames == 10 ? 5 : 1) << "let go at half the frames: " << frames;
        EXPECT_EQ(silo->Data().targetSet, 0);
        EXPECT_EQ(silo->GetBuildingState(), 12);
        for (int i = 0; i < 40; ++i)
            silo->SiloTick();
        EXPECT_EQ(silo->GetBuildingState(), 13) << "cooled down after 40 ticks";
        for (int i = 0; i < 20 && silo->GetBuildingState() == 13; ++i)
            silo->SiloTick();
        EXPECT_EQ(silo->GetBuildingState(), BuildingState::SiloEmpty);
        EXPECT_EQ(silo->GetCounterByte(0), 0);
    }
}

TEST_F(StrikeBuildingsTest, BombingControlsOfATypeChargeTogetherAndOneStrikeRestartsThemAll)
{
    CBuilding* first = Owned(kBombing, 20, 20);
    CBuilding* second = Owned(kBombing, 30, 20);
    for (int tick = 0; tick < 3; ++tick) {
        second->BombingControlTick(); // waits for the first
        first->BombingControlTick();
    }
    EXPECT_EQ(first->Data().timer, 3);
    EXPECT_EQ(second->Data().timer, 3) << "the second shows the first one's charge";
    EXPECT_EQ(first->GetChargePercent(), 60);
    for (int tick = 0; tick < 2; ++tick)
        first->BombingControlTick();
    EXPECT_EQ(first->IsStrikeReady(), 1);
    EXPECT_EQ(second->IsStrikeReady(), 1);
    EXPECT_EQ(first->GetProgressValue(), 5);

    // A height byte or a target out of range is refused; dx 10, dy 4 (12 tiles) is within range.
    first->StartAirStrike(30, 24, 1);
    first->StartAirStrike(33, 20, 0);
    EXPECT_EQ(first->GetBuildingState(), 26);
    first->StartAirStrike(30, 24, 0);
    EXPECT_EQ(first->GetBuildingState(), 27);
    EXPECT_EQ(second->GetBuildingState(), BuildingState::BombingCharging);
    EXPECT_EQ(second->Data().timer, 0);
    // A control in flight is not touched by the other's strike.
    second->Data().state = 26;
    second->StartAirStrike(30, 24, 0);
    EXPECT_EQ(first->GetBuildingState(), 27);
}

TEST_F(StrikeBuildingsTest, AFlightThatCannotStartKeepsTheChargeAndAStartedOneIsPaid)
{
    PayloadTypes types;
    ProgramContext().Bind<CActiveWorld>(&types);
    CBuilding* bombing = Owned(kBombing, 20, 20);
    CBuilding* twin = Owned(kBombing, 40, 40);
    bombing->Data().state = 26;
    bombing->Data().timer = 5;
    bombing->StartAirStrike(25, 20, 0);
    ASSERT_EQ(bombing->GetBuildingState(), 27);
    bombing->BombingControlTick(); // the flight animation stands at its last frame: the launch
    EXPECT_EQ(bombing->GetBuildingState(), 26) << "no payload type: ready again";
    EXPECT_EQ(bombing->Data().timer, 5);
    EXPECT_EQ(twin->GetBuildingState(), 26);
    EXPECT_TRUE(strikes.falls.empty());

    // With a payload the strike goes out, paid from the owner's money.
    types.payload = kMissile;
    services.records[kMissile].numbers[6] = 10;
    player->money = 1000;
    owner->GetWorld()->margin = 2;
    bombing->StartAirStrike(25, 20, 0);
    bombing->BombingControlTick();
    EXPECT_EQ(bombing->GetBuildingState(), BuildingState::BombingCharging);
    EXPECT_EQ(player->money, 1000 - 30);
    ASSERT_EQ(owner->pendingDrops.GetCount(), 3);
    while (owner->pendingDrops.GetCount() > 0)
        owner->Tick(0);
    EXPECT_EQ(strikes.falls.size(), 3u);
}

} // namespace
} // namespace building_strikes_test
