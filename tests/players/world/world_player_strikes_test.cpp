// Air strikes of a world player: what the payment takes and when it is refused, where timed drops
// fall and from where they start, and how carriers are loaded and placed in their V.

#include "tests/players/players_fixture.h"

#include "core/containers/tables.h"
#include "players/world/air_strikes.h"
#include "world/tiles/heading.h"
#include "world/world.h"

#include <string>
#include <vector>

namespace world_player_strikes_test {
namespace {

constexpr int32_t kBombTemplate = 0x00060000;  // falls from carriers (kind 8)
constexpr int32_t kShellTemplate = 0x00060001; // falls as a timed drop
constexpr int32_t kCarrierTemplate = 0x00070000;
constexpr int32_t kNotACarrier = 0x00070001;

struct SFall {
    int32_t templateRef;
    SMapPosition from, to;
};
struct SCarrierLaunch {
    SMapPosition spawn, drop;
    int load, spacing, offset;
};

class RecordingStrikes : public IAirStrikeObjects {
public:
    void LaunchFall(int32_t templateRef, const SMapPosition& from, const SMapPosition& to, CWorldPlayer*) override
    {
        falls.push_back({templateRef, from, to});
    }
    int LaunchCarrier(CGameObject*, const SMapPosition& spawn, const SMapPosition& drop, int32_t, int load, int spacing,
                      int offset) override
    {
        carriers.push_back({spawn, drop, load, spacing, offset});
        return 1;
    }
    std::vector<SFall> falls;
    std::vector<SCarrierLaunch> carriers;
};

// Hands out a new plain object for every carrier, except the ones it is told to fail.
class CarrierFactory : public CObjectWorld {
public:
    CGameObject* CreateObjectFromTemplate(int32_t, CWorldPlayer*, int) override
    {
        return created++ == failAt ? nullptr : new CGameObject();
    }
    int created = 0;
    int failAt = -1;
};

class WorldPlayerStrikesTest : public playertest::PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        world = EnterWorld(0, 0, 0, 64, 64);
        world->margin = 4;
        me = EnterPlayer(0)->GetWorldPlayer(0);
        ASSERT_NE(me, nullptr);
        services.AddRecord(kBombTemplate, "Bomb", "").numbers[23] = 8;
        objtest::FakeRecord& shell = services.AddRecord(kShellTemplate, "Shell", "");
        shell.numbers[23] = 2;
        shell.numbers[6] = 100; // price
        objtest::FakeRecord& carrier = services.AddRecord(kCarrierTemplate, "Bomber", "", int32_t(kCarrierClassId));
        carrier.numbers[StrikeCarrierValue::Capacity] = 3;
        carrier.numbers[StrikeCarrierValue::ApproachDistance] = 10;
        services.AddRecord(kNotACarrier, "Truck", "", int32_t(ClassId::Active)).numbers[StrikeCarrierValue::Capacity] = 3;
        previous = ProgramContext().Bind<IAirStrikeObjects>(&strikes);
        ProgramContext().Bind<CObjectWorld>(&factory);
    }
    void TearDown() override
    {
        ProgramContext().Bind<CObjectWorld>(nullptr);
        ProgramContext().Bind<IAirStrikeObjects>(previous);
        me->ReleaseLists();
        PlayersTest::TearDown();
    }
    static SMapPosition Tile(int x, int y) { return {uint16_t(x * 256), uint16_t(y * 256), 0}; }

    CWorld* world = nullptr;
    CWorldPlayer* me = nullptr;
    RecordingStrikes strikes;
    CarrierFactory factory;
    IAirStrikeObjects* previous = nullptr;
};

TEST_F(WorldPlayerStrikesTest, ThePaymentCutsTheCountToTheMoneyAndIsTakenOnlyAfterEveryTest)
{
    objtest::FakeRecord& bomb = services.records[kBombTemplate];
    const struct {
        const char* what;
        int32_t money;
        uint32_t price;
        int count;
        bool carried; // bombs from carriers, else timed shells
        int32_t carrier;
        int expectedResult;
        int expectedCount; // drops queued or payload loaded
        int32_t expectedMoney;
    } cases[] = {
        {"enough money", 1000, 100, 5, false, -1, 1, 5, 500},
        {"cut to what 250 pays", 250, 100, 5, false, -1, 1, 2, 50},
        {"nothing paid", 50, 100, 5, false, -1, 0, 0, 50},
        {"free", 0, 0, 5, false, -1, 1, 5, 0},
        // 5 x 10^9 wraps in 32 bits to less than the money; in 64 bits only 2 are paid.
        {"a price x count past 2^31", 2100000000, 1000000000, 5, false, -1, 1, 2, 100000000},
        {"carriers are paid too", 1000, 100, 7, true, kCarrierTemplate, 1, 7, 300},
        {"no carrier: nothing paid", 1000, 100, 7, true, -1, 0, 0, 1000},
        {"not a carrier: nothing paid", 1000, 100, 7, true, kNotACarrier, 0, 0, 1000},
    };
    for (const auto& c : cases) {
        me->pendingDrops.RemoveAll();
        strikes.carriers.clear();
        me->statistics.words[3] = me->statistics.words[11] = 0;
        me->GetOwner()->money = c.money;
        services.records[kShellTemplate].numbers[6] = int32_t(c.price);
        bomb.numbers[6] = int32_t(c.price);
        const int result =
            c.carried ? me->BombingAttackFrom(Tile(10, 30), Tile(30, 30), c.carrier, kBombTemplate, c.count, 2, 0, 1)
                      : me->DropObjectsAt(Tile(10, 30), Tile(30, 30), kShellTemplate, c.count, 0, 0, 1);
        EXPECT_EQ(result, c.expectedResult) << c.what;
        int queued = me->pendingDrops.GetCount();
        for (const SCarrierLaunch& launch : strikes.carriers)
            queued += launch.load;
        EXPECT_EQ(queued, c.expectedCount) << c.what;
        EXPECT_EQ(me->GetOwner()->money, c.expectedMoney) << c.what;
        EXPECT_EQ(me->statistics.words[3], c.money - c.expectedMoney) << c.what;
        EXPECT_EQ(me->statistics.words[11], c.money - c.expectedMoney) << c.what;
    }

    // A carrier template that carries nothing fails before the money is touched.
    services.records[kCarrierTemplate].numbers[StrikeCarrierValue::Capacity] = 0;
    me->GetOwner()->money = 1000;
    EXPECT_EQ(me->BombingAttackFrom(Tile(10, 30), Tile(30, 30), kCarrierTemplate, kBombTemplate, 7, 2, 0, 1), 0);
    EXPECT_EQ(me->GetOwner()->money, 1000);
}

TEST_F(WorldPlayerStrikesTest, TimedDropsFallAroundTheTargetFromAboveAndBehindIt)
{
    // Scatter 0 and no delay: every drop on the target tile, due at the next tick, heading +x.
    ASSERT_EQ(me->DropObjectsAt(Tile(10, 30), Tile(30, 30), kShellTemplate, 4, 0, 0, 0), 1);
    ASSERT_EQ(me->pendingDrops.GetCount(), 4);
    for (const SPendingDrop& drop : me->pendingDrops) {
        EXPECT_EQ(drop.ticksLeft, 0);
        EXPECT_EQ(drop.direction, 64);
        EXPECT_EQ(uint16_t(drop.target.x), 30 * 256);
        EXPECT_EQ(uint16_t(drop.target.y), 30 * 256);
        EXPECT_EQ(drop.templateRef, kShellTemplate);
    }
    // Delays up to the longest, points up to the scatter radius away, inside the margin.
    me->pendingDrops.RemoveAll();
    ASSERT_EQ(me->DropObjectsAt(Tile(30, 50), Tile(5, 5), kShellTemplate, 40, 6, 9, 0), 1);
    for (const SPendingDrop& drop : me->pendingDrops) {
        EXPECT_LE(drop.ticksLeft, 9);
        EXPECT_EQ(drop.direction, AngleOf(-25 * 256, -45 * 256));
        const int x = uint16_t(drop.target.x) >> 8, y = uint16_t(drop.target.y) >> 8;
        EXPECT_TRUE(x >= 4 && x <= 11 && y >= 4 && y <= 11) << x << "," << y;
    }
    // Refusals: no count, a negative radius or delay, a target in the margin strip, no payload.
    me->pendingDrops.RemoveAll();
    EXPECT_EQ(me->DropObjectsAt(Tile(10, 30), Tile(30, 30), kShellTemplate, 0, 0, 0, 0), 0);
    EXPECT_EQ(me->DropObjectsAt(Tile(10, 30), Tile(30, 30), kShellTemplate, 1, -1, 0, 0), 0);
    EXPECT_EQ(me->DropObjectsAt(Tile(10, 30), Tile(30, 30), kShellTemplate, 1, 0, -1, 0), 0);
    EXPECT_EQ(me->MakeBombingAttackWithCarrier(3, 30, -1, kShellTemplate, 1, 0, 0, 0), 0);
    EXPECT_EQ(me->MakeBombingAttackWithCarrier(30, 60, -1, kShellTemplate, 1, 0, 0, 0), 0);
    EXPECT_EQ(me->MakeBombingAttack(30, 30, -1, 1, 0, 0, 0), 0);
    EXPECT_EQ(me->pendingDrops.GetCount(), 0);

    // A due drop falls from 4096 above its point, run back along its heading by 4096 / tan 44.
    me->LaunchDrop(SPendingDrop{0, 64, {int16_t(30 * 256), int16_t(30 * 256), 0}, kShellTemplate});
    // Near the world's left edge the start is kept one tile inside.
    me->LaunchDrop(SPendingDrop{0, 64, {int16_t(5 * 256), int16_t(30 * 256), 0}, kShellTemplate});
    ASSERT_EQ(strikes.falls.size(), 2u);
    const int run = int(4096.0f / TanTable[44]);
    EXPECT_EQ(strikes.falls[0].from.x, 30 * 256 - run);
    EXPECT_EQ(strikes.falls[0].from.y, 30 * 256);
    EXPECT_EQ(strikes.falls[0].from.z, 4096);
    EXPECT_EQ(strikes.falls[0].to.x, 30 * 256);
    EXPECT_EQ(strikes.falls[1].from.x, 1 * 256);
}

TEST_F(WorldPlayerStrikesTest, CarriersShareTheLoadAndFlyInAVBehindTheTarget)
{
    // 7 bombs, 3 a carrier: 3 carriers loaded 3, 3 and 1. Spacing 2 gives 128, raised to 384.
    ASSERT_EQ(me->BombingAttackFrom(Tile(10, 30), Tile(30, 30), kCarrierTemplate, kBombTemplate, 7, 2, 0, 0), 1);
    ASSERT_EQ(strikes.carriers.size(), 3u);
    const int loads[] = {3, 3, 1};
    const int lateral[] = {0, 384, -384};
    const int behind[] = {0, 384, 384};
    for (int v = 0; v < 3; ++v) {
        const SCarrierLaunch& c = strikes.carriers[size_t(v)];
        EXPECT_EQ(c.load, loads[v]) << v;
        EXPECT_EQ(c.offset, behind[v]) << v;
        // Heading +x: the V opens toward -x; the drop point keeps no longitudinal term in y.
        EXPECT_EQ(c.drop.x, 30 * 256 - behind[v]) << v;
        EXPECT_EQ(c.drop.y, 30 * 256 + lateral[v]) << v;
        EXPECT_EQ(c.spawn.x, 30 * 256 - behind[v] - 10 * 256) << v;
        EXPECT_EQ(c.spawn.y, 30 * 256 + lateral[v]) << v;
        EXPECT_EQ(c.spawn.z, 1792 + c.drop.z) << v;
    }
    // No payload count still sends one empty carrier; a far approach spawns at the world's edge.
    strikes.carriers.clear();
    ASSERT_EQ(me->BombingAttackFrom(Tile(62, 30), Tile(58, 30), kCarrierTemplate, kBombTemplate, 0, 0, 0, 0), 1);
    ASSERT_EQ(strikes.carriers.size(), 1u);
    EXPECT_EQ(strikes.carriers[0].load, 0);
    EXPECT_EQ(strikes.carriers[0].spawn.x, 63 * 256) << "heading -x: spawned 10 tiles east, clamped";

    // A carrier that cannot be made gives the price of its load back.
    strikes.carriers.clear();
    services.records[kBombTemplate].numbers[6] = 10;
    me->GetOwner()->money = 1000;
    factory.created = 0;
    factory.failAt = 1;
    ASSERT_EQ(me->BombingAttackFrom(Tile(10, 30), Tile(30, 30), kCarrierTemplate, kBombTemplate, 7, 2, 0, 1), 1);
    EXPECT_EQ(strikes.carriers.size(), 2u);
    EXPECT_EQ(me->GetOwner()->money, 1000 - 40);
}

} // namespace
} // namespace world_player_strikes_test
