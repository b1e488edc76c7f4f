// Aircraft and bombers: the air mark of the tile under an aircraft (shared by several aircraft
// over one tile), the rotor, destruction instead of disabling; the bomber's pass, its drop plan
// (also for a record without a speed) and its drops, leaving the world, and the saved form.

#include "units/aircraft/bomber.h"

#include "players/world/air_strikes.h"
#include "tests/objects/object_round_trip.h"
#include "tests/players/players_fixture.h"
#include "tests/support/fuzz.h"
#include "weapons/projectiles/projectile.h"
#include "world/services/object_world_service.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

#include <algorithm>
#include <vector>

namespace aircraft_test {
namespace {

constexpr int32_t kPlane = 0x00070000;
constexpr int32_t kBomber = 0x00070001;
constexpr int32_t kBomb = 0x00060000;

class AircraftTest : public playertest::PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        ProgramContext().Bind<CObjectWorld>(&cells);
        world = EnterWorld(0, 0, 0, 64, 64);
        owner = EnterPlayer(0)->GetWorldPlayer(0);
        ASSERT_NE(owner, nullptr);
        objtest::FakeRecord& plane = services.AddRecord(kPlane, "Plane", "unit", int32_t(ClassId::Aircraft));
        plane.numbers[16] = 100;
        plane.numbers[25] = plane.numbers[27] = -1;
        plane.numbers[StrikeCarrierValue::AircraftFlags] = 1; // a rotor
        objtest::FakeRecord& bomber = services.AddRecord(kBomber, "Bomber", "unit", int32_t(CBomber::kClassId));
        bomber.numbers = plane.numbers;
        bomber.numbers[0] = int32_t(CBomber::kClassId);
        bomber.numbers[StrikeCarrierValue::Speed] = 64;
        bomber.numbers[StrikeCarrierValue::PassLength] = 20;
        objtest::FakeRecord& bomb = services.AddRecord(kBomb, "Bomb", "unit", int32_t(ClassId::Projectile));
        bomb.numbers[23] = 8; // falls
        bomb.numbers[29] = 32;
    }
    void TearDown() override
    {
        for (CAircraft* a : made) {
            if (a->HasFlags(ObjectFlag::Placed))
                a->OnStage(0);
            a->Release();
        }
        ForEachLiveInRect(world->rect, [](CGameObject& object) {
            if (IsKind(object.GetClassId(), ClassId::Projectile))
                object.OnStage(0);
        });
        owner->ReleaseLists();
        ProgramContext().Bind<CObjectWorld>(nullptr);
        PlayersTest::TearDown();
    }
    template <class T>
    T* Make(int32_t ref)
    {
        auto* a = new T;
        EXPECT_EQ(a->InitFromTemplate(ref), 1);
        a->SetFlagBits(ObjectFlag::Alive);
        a->SetOwner(owner);
        made.push_back(a);
        return a;
    }
    static SMapPosition At(int fineX, int fineY, int z = 3000)
    {
        return {uint16_t(fineX), uint16_t(fineY), uint16_t(z)};
    }
    static bool Marked(int x, int y) { return (Planes().flightMask[TileIndex(x, y)] & CAircraft::kAirMark) != 0; }
    int ListedBombs()
    {
        int count = 0;
        ForEachLiveInRect(world->rect, [&](CGameObject& object) {
            count += IsKind(object.GetClassId(), ClassId::Projectile) ? 1 : 0;
        });
        return count;
    }

    CWorldObjectService cells;
    CWorld* world = nullptr;
    CWorldPlayer* owner = nullptr;
    std::vector<CAircraft*> made;
};

TEST_F(AircraftTest, TheAirMarkFollowsTheAircraftAndStaysWhileAnotherIsOverTheTile)
{
    CAircraft* first = Make<CAircraft>(kPlane);
    CAircraft* second = Make<CAircraft>(kPlane);
    Planes().flightMask[TileIndex(10, 10)] = 0x0003; // flight levels of units stay untouched
    first->Enter(At(10 * 256 + 20, 10 * 256 + 20), {});
    second->Enter(At(10 * 256 + 200, 10 * 256 + 200), {});
    EXPECT_EQ(Planes().flightMask[TileIndex(10, 10)], 0x8003);

    // Within the tile nothing changes; across its edge the mark moves, but stays for the other.
    first->MoveTo(At(10 * 256 + 250, 10 * 256 + 20), {});
    EXPECT_TRUE(Marked(10, 10));
    first->MoveTo(At(11 * 256 + 4, 10 * 256 + 20), {});
    EXPECT_TRUE(Marked(11, 10));
    EXPECT_TRUE(Marked(10, 10)) << "the second aircraft is still over the tile";
    second->OnStage(0);
    EXPECT_EQ(Planes().flightMask[TileIndex(10, 10)], 0x0003) << "the last one to leave clears it";
    first->OnStage(0);
    EXPECT_FALSE(Marked(11, 10));

    // A loaded aircraft marks its tile again when it is registered.
    first->SetPosition(At(12 * 256, 12 * 256), {}, 1);
    first->RegisterId();
    EXPECT_TRUE(Marked(12, 12));
}

TEST_F(AircraftTest, RotorAndDisabling)
{
    CAircraft* rotor = Make<CAircraft>(kPlane);
    for (int i = 0; i < 12; ++i)
        rotor->SpinRotor(1);
    EXPECT_EQ(rotor->GetRotorAngle(), uint8_t(12 * 22)) << "wraps at 256";
    EXPECT_EQ(static_cast<CGameObject*>(rotor)->GetSpinAngle(), 12 * 22 % 256) << "the angle the drawer turns by";
    rotor->SpinRotor(0);
    EXPECT_EQ(rotor->GetRotorAngle(), 0);
    services.records[kPlane].numbers[StrikeCarrierValue::AircraftFlags] = 2; // a hatch, no rotor
    CAircraft* still = Make<CAircraft>(kPlane);
    still->SpinRotor(1);
    EXPECT_EQ(still->GetRotorAngle(), 0);

    // Disabling destroys the aircraft.
    rotor->Enter(At(20 * 256, 20 * 256), {});
    rotor->SetFlagBits(ObjectFlag::Initialised);
    rotor->Disable();
    EXPECT_LE(rotor->GetHitPoints(), 0);
    EXPECT_FALSE(rotor->HasFlags(ObjectFlag::Disabled));
}

// What the interface and the shadow pass learn of an aircraft: the ground selects, objects are
// picked, the rest does nothing; its shadow falls from the flying height.
TEST_F(AircraftTest, PointerTableAndShadow)
{
    CAircraft* plane = Make<CAircraft>(kPlane);
    int32_t table[CAircraft::kPointerEntries];
    plane->FillPointerTable(table);
    for (int i = 0; i < CAircraft::kPointerEntries; ++i)
        EXPECT_EQ(table[i], i <= 5 ? 0 : i <= 48 ? 2 : 1) << i;
    EXPECT_EQ(plane->GetShadowKind(), 13);
}

TEST_F(AircraftTest, TheBomberPlansItsDropsOnceNearTheTarget)
{
    // Four bombs over a 12-tile carpet at speed 64: every (2048 / 5) / 64 = 6 ticks, the first at once.
    CBomber* bomber = Make<CBomber>(kBomber);
    bomber->Launch(At(10 * 256, 30 * 256, 0), At(40 * 256, 30 * 256, 0), kBomb, 4, 12, -300);
    int32_t velocity[3];
    bomber->GetVelocity(velocity);
    EXPECT_EQ(velocity[0], 64 * 256);
    EXPECT_EQ(velocity[1], 0);
    int ticks = 0;
    while (bomber->GetDropInterval() == -1 && ticks < 1000) {
        ASSERT_EQ(bomber->Tick(0), 1);
        ++ticks;
    }
    EXPECT_EQ(bomber->GetDropInterval(), 6);
    EXPECT_EQ(bomber->GetBombsLeft(), 3) << "the first bomb falls at once";
    EXPECT_EQ(ListedBombs(), 1);
    for (int i = 0; i < 6; ++i)
        bomber->Tick(0);
    EXPECT_EQ(bomber->GetBombsLeft(), 3);
    bomber->Tick(0);
    EXPECT_EQ(bomber->GetBombsLeft(), 2);

    // After its last bomb it flies on and leaves once far enough past the target.
    while (bomber->HasFlags(ObjectFlag::Placed) && ticks < 1000) {
        bomber->Tick(0);
        ++ticks;
    }
    EXPECT_EQ(bomber->GetBombsLeft(), 0);
    EXPECT_EQ(bomber->GetPhase(), CBomber::kLeaving);
    EXPECT_LT(ticks, 1000);

    // A single bomb waits d / speed ticks: it falls near the target.
    CBomber* single = Make<CBomber>(kBomber);
    single->Launch(At(10 * 256, 20 * 256, 0), At(40 * 256, 20 * 256, 0), kBomb, 1, 12, 0);
    while (single->GetDropInterval() == -1)
        single->Tick(0);
    EXPECT_EQ(single->GetDropCountdown(), single->GetDropInterval() - 1) << "counted down in the planning tick";
    EXPECT_EQ(single->GetDropInterval(), 1024 / 64) << "planned 4 tiles before the target";
}

TEST_F(AircraftTest, ABomberWithoutSpeedOrDistanceStillFlies)
{
    // A record without a speed must not divide by 0 when the drops are planned.
    services.records[kBomber].numbers[StrikeCarrierValue::Speed] = 0;
    CBomber* stuck = Make<CBomber>(kBomber);
    stuck->Launch(At(30 * 256, 30 * 256, 0), At(30 * 256, 30 * 256, 0), kBomb, 4, 3, 0);
    EXPECT_EQ(stuck->Tick(0), 1);
    EXPECT_EQ(stuck->GetDropInterval(), (2 * 768 / 3) / 5);
    stuck->Tick(0);
    EXPECT_LT(stuck->GetBombsLeft(), 4);

    // Start on the target: it flies diagonally at speed / 2 a tick along each axis.
    services.records[kBomber].numbers[StrikeCarrierValue::Speed] = 64;
    services.records[kBomber].numbers[StrikeCarrierValue::PassLength] = 255;
    CBomber* diagonal = Make<CBomber>(kBomber);
    diagonal->Launch(At(30 * 256, 30 * 256, 0), At(30 * 256, 30 * 256, 0), kBomb, 0, 0, 0);
    int32_t velocity[3];
    diagonal->GetVelocity(velocity);
    EXPECT_EQ(velocity[0], 64 * 128);
    EXPECT_EQ(velocity[1], 64 * 128);
    EXPECT_EQ(diagonal->GetSpread(), 256);
    // It leaves the map when it flies out of the world.
    int ticks = 0;
    while (diagonal->Tick(0) != 0 && ticks < 400)
        ++ticks;
    EXPECT_FALSE(diagonal->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(ticks, (64 - 30) * 256 / 32 - 1);
}

TEST_F(AircraftTest, TheBombersSavedFormRoundTripsAndDamagedSavesAreRefused)
{
    CBomber* bomber = Make<CBomber>(kBomber);
    bomber->Launch(At(10 * 256, 30 * 256, 0), At(40 * 256, 30 * 256, 0), kBomb, 4, 12, 300);
    bomber->Tick(0);
    bomber->SetOwner(nullptr);
    const std::vector<uint8_t> bytes = objecttest::SaveObject(bomber);
    auto* loaded = dynamic_cast<CBomber*>(objecttest::LoadObject(bytes));
    ASSERT_NE(loaded, nullptr);
    std::vector<uint8_t> again = objecttest::SaveObject(loaded);
    ASSERT_EQ(again.size(), bytes.size());
    std::copy(bytes.begin() + 12, bytes.begin() + 16, again.begin() + 12); // the reference count
    EXPECT_EQ(again, bytes);
    EXPECT_EQ(loaded->GetBombsLeft(), 4);
    EXPECT_EQ(loaded->GetSpread(), 12 * 256);
    loaded->Release();

    const int before = CGameObject::GetLiveObjectCount();
    int good = 0;
    testsupport::FuzzReader({bytes}, 1000, [&](const uint8_t* data, size_t size) {
        const objecttest::SRecordedLoad load = objecttest::LoadRecorded(data, size, 2);
        good += load.good;
        objecttest::ReleaseRecordedLoad(load);
        ASSERT_EQ(CGameObject::GetLiveObjectCount(), before);
    });
    EXPECT_GT(good, 0);
}

} // namespace
} // namespace aircraft_test
