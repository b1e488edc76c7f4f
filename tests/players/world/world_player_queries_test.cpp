// The small settings and queries of a world player: the disabled-command set, recycle percents,
// the income of recycling (carriers and their loads too, values past 32 bits) and the start area
// of a world that does not begin at the tile space's origin.

#include "tests/players/players_fixture.h"

#include "players/player_object_services.h"
#include "players/world/building_services.h"
#include "world/world.h"

#include <gtest/gtest.h>

#include <vector>

namespace world_player_queries_test {
namespace {

using namespace playertest;

// An object with hit points of its own that counts in the unit limits; with a carrier class it
// carries `load`.
class CWorth : public RecordingActive {
public:
    uint32_t GetClassId() const override { return classId; }
    int CountsTowardLimits() override { return 1; }
    int GetHitPoints() override { return hitPoints; }
    int GetMaxHitPoints() override { return maxHitPoints; }
    uint32_t classId = uint32_t(ClassId::Active) | 0x300000;
    int hitPoints = 100;
    int maxHitPoints = 100;
    CGameObject* load = nullptr;
};

class CFakeObjects : public CPlayerObjectServices, public CPlayerBuildingServices {
public:
    CGameObject* GetCarriedObject(CGameObject* carrier) override { return static_cast<CWorth*>(carrier)->load; }
    void ReleaseCarriedObject(CGameObject* carrier) override { released.push_back(carrier); }
    int GetBuildingKind(CGameObject* object) override { return object == building ? 7 : -1; }
    CGameObject* GetPartObject(CGameObject* object) override { return object == copula ? part : nullptr; }
    CGameObject* building = nullptr;
    CGameObject* copula = nullptr;
    CGameObject* part = nullptr;
    std::vector<CGameObject*> released;
};

class WorldPlayerQueriesTest : public PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        world = EnterWorld(1, 128, 64, 64, 64);
        me = EnterPlayer(0)->GetWorldPlayer(1);
        ASSERT_NE(me, nullptr);
        ProgramContext().Bind<CPlayerObjectServices>(&objects);
        ProgramContext().Bind<CPlayerBuildingServices>(&objects);
    }
    void TearDown() override
    {
        ProgramContext().Bind<CPlayerBuildingServices>(nullptr);
        ProgramContext().Bind<CPlayerObjectServices>(nullptr);
        PlayersTest::TearDown();
    }
    CWorth* Worth(int32_t price, int percent)
    {
        services.records[kUnitTemplate].numbers[6] = price;
        CWorth* object = MakeObject<CWorth>(me);
        object->SetStatusByte(uint8_t(percent));
        return object;
    }

    CFakeObjects objects;
    CWorld* world = nullptr;
    CWorldPlayer* me = nullptr;
};

TEST_F(WorldPlayerQueriesTest, DisabledCommandsStaySortedAndUnique)
{
    EXPECT_EQ(me->IsCommandEnabled(310), 0);
    EXPECT_EQ(me->IsCommandDisabled(325), 1);
    me->EnableCommand(310, 1);
    EXPECT_EQ(me->IsCommandEnabled(310), 1);
    me->EnableCommand(310, 1); // absent: nothing
    me->EnableCommand(-7, 0);
    me->EnableCommand(400, 0);
    me->EnableCommand(5, 0);
    me->EnableCommand(5, 0); // present: nothing
    std::vector<int32_t> set(me->disabledCommands.begin(), me->disabledCommands.end());
    std::vector<int32_t> expected = {-7, 5};
    for (int32_t n = 311; n <= 325; ++n)
        expected.push_back(n);
    expected.push_back(400);
    EXPECT_EQ(set, expected);
    EXPECT_EQ(me->IsCommandDisabled(-7), 1);
}

TEST_F(WorldPlayerQueriesTest, RecyclePercentsByKind)
{
    me->SetDefaultUnitsRecyclePercent(70);
    me->SetBuildingTypeRecyclePercent(-1, 300);
    for (int kind = 0; kind < CWorldPlayer::kBuildingKinds; ++kind)
        EXPECT_EQ(me->GetBuildingTypeRecyclePercent(kind), 44) << kind;
    EXPECT_EQ(me->GetDefaultUnitsRecyclePercent(), 70);
    me->SetBuildingTypeRecyclePercent(18, 9);
    me->SetBuildingTypeRecyclePercent(19, 9);
    EXPECT_EQ(me->GetBuildingTypeRecyclePercent(18), 9);
    EXPECT_EQ(me->GetBuildingTypeRecyclePercent(19), 0);
    EXPECT_EQ(me->GetBuildingTypeRecyclePercent(-1), 0);
}

// Percent x value x hit points is worked out in 64 bits: 200 % of 2,000,000 at 30,000 of
// 30,000 hit points passes 32 bits on the way.
TEST_F(WorldPlayerQueriesTest, AddIncomeCreditsTheRecyclingValue)
{
    struct SCase {
        const char* name;
        int32_t price;
        int percent;
        int hitPoints, maxHitPoints;
        int32_t income;
    } cases[] = {
        {"half hit points", 1000, 50, 50, 100, 250},
        {"no maximum: hit points ignored", 1000, 50, 3, 0, 500},
        {"the owner's default for units", 1000, 255, 100, 100, 300},
        {"past 32 bits", 2000000, 200, 30000, 30000, 4000000},
        {"truncated toward zero", 99, 33, 1, 3, 10},
    };
    me->SetDefaultUnitsRecyclePercent(30);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CWorth* object = Worth(c.price, c.percent);
        object->hitPoints = c.hitPoints;
        object->maxHitPoints = c.maxHitPoints;
        me->GetOwner()->money = 5;
        me->statistics.words[0] = me->statistics.words[2] = 0;
        me->AddIncome(object);
        EXPECT_EQ(me->GetOwner()->money, 5 + c.income);
        EXPECT_EQ(me->statistics.words[0], c.income);
        EXPECT_EQ(me->statistics.words[2], c.income);
    }

    // A building's default is its kind's percent; a carrier's load is credited after it.
    me->SetBuildingTypeRecyclePercent(7, 10);
    CWorth* building = Worth(1000, 255);
    objects.building = building;
    CWorth* carrier = Worth(2000, 50);
    carrier->classId = 0x4300101;
    carrier->load = building;
    me->GetOwner()->money = 0;
    me->AddIncome(carrier);
    EXPECT_EQ(me->GetOwner()->money, 1000 + 200) << "both of the template's price 2000";
    // A carrier whose load is itself is credited once.
    carrier->load = carrier;
    me->GetOwner()->money = 0;
    me->AddIncome(carrier);
    EXPECT_EQ(me->GetOwner()->money, 1000);
}

// A carrier that carries a packed building (a linked unit): the carrier hears that its load is
// gone, and the packed building (or the part a copula holds) is worth its own percent of its
// price, scaled by the linked unit's hit points, to the linked unit's owner.
TEST_F(WorldPlayerQueriesTest, AddIncomeCreditsAPackedBuildingToItsUnitsOwner)
{
    constexpr int32_t kBuilding = 0x00050002, kPart = 0x00050003;
    for (int32_t ref : {kBuilding, kPart}) {
        objtest::FakeRecord& r = services.AddRecord(ref, "Packed", "unit", int32_t(ClassId::Active));
        r.numbers[16] = 100;
        r.numbers[25] = -1;
        r.numbers[27] = -1;
    }
    services.records[kBuilding].numbers[6] = 1000;
    services.records[kPart].numbers[6] = 800;
    auto made = [&](int32_t ref, int percent) {
        auto* object = new CWorth;
        EXPECT_EQ(object->InitFromTemplate(ref), 1);
        object->SetStatusByte(uint8_t(percent));
        return object;
    };
    CWorldPlayer* other = EnterPlayer(1)->GetWorldPlayer(1);
    ASSERT_NE(other, nullptr);
    CWorth* packed = made(kBuilding, 40);
    CWorth* part = made(kPart, 25);
    CWorth* unit = Worth(0, 50);
    unit->classId = ClassId::LinkedUnit;
    unit->SetOwner(other);
    unit->hitPoints = 50;
    unit->load = packed;
    CWorth* carrier = Worth(2000, 50);
    carrier->classId = 0x4300101;
    carrier->load = unit;
    struct SCase {
        const char* what;
        int32_t kind;
        int32_t income;
    };
    const SCase cases[] = {
        {"a packed building", 4, 40 * 1000 * 50 / 100 / 100},
        {"a copula holding its part", 12, 25 * 800 * 50 / 100 / 100},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        services.records[kBuilding].numbers[33] = c.kind;
        objects.copula = packed;
        objects.part = part;
        objects.released.clear();
        me->GetOwner()->money = 0;
        other->GetOwner()->money = 0;
        other->statistics.words[0] = other->statistics.words[2] = 0;
        me->AddIncome(carrier);
        EXPECT_EQ(me->GetOwner()->money, 1000) << "the carrier itself";
        EXPECT_EQ(objects.released, std::vector<CGameObject*>{carrier}) << "told that its load is gone";
        EXPECT_EQ(other->GetOwner()->money, c.income);
        EXPECT_EQ(other->statistics.words[0], c.income);
        EXPECT_EQ(other->statistics.words[2], c.income);
    }
    packed->Release();
    part->Release();
}

// Start points are kept relative to their world's corner; the tiles asked about are tiles of the
// shared tile space, so the world's corner is added before the distance is taken.
TEST_F(WorldPlayerQueriesTest, StartAreaOfAWorldAwayFromTheOrigin)
{
    me->GetOwner()->playerType = 1;
    world->levelInfo.SetPlayerStart(me->playerIndex, 10, 20);
    me->startAreaRadius = 5;
    EXPECT_EQ(me->IsInStartArea(138, 84), 1);
    EXPECT_EQ(me->IsInStartArea(141, 88), 1) << "3-4-5: on the circle";
    EXPECT_EQ(me->IsInStartArea(142, 88), 0);
    EXPECT_EQ(me->IsInStartArea(10, 20), 0) << "the start point without the world's corner";
}

} // namespace
} // namespace world_player_queries_test
