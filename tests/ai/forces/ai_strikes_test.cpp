// The carrier strike of the computer player: without a ready special-weapon building its carrier
// of a kind-4 weapon goes for the enemy's first building of the kinds it prefers, else for the
// first enemy building that none of its own objects guards, and it leaves that one alone when an
// enemy building of kind 8 protects it.
#include "tests/ai/ai_fixture.h"

#include "buildings/building.h"
#include "objects/commands/command.h"
#include "players/world/world_player.h"

#include <gtest/gtest.h>

#include <vector>

namespace ai_strikes_test {
namespace {

using namespace aitest;

// A weapon of kind 4 after the tables of the computer players' file.
constexpr int32_t kRocket = K(AlienHq + 1, 0);

SParameterFile StrikeFile()
{
    SParameterFile f = AIFile();
    f.tables.push_back(partest::Table(3, 2, {choosertest::WeaponRecord("Rocket", {{ChooserValue::WeaponKind, 4}})}));
    return f;
}

class CRocket : public CActive {
public:
    uint32_t GetClassId() const override { return CAIPlayer::kWeaponClass; }
};

// A unit with the rocket in its first mount and rounds left; it keeps the commands it is given.
class CRocketCarrier : public CActive {
public:
    CRocketCarrier()
    {
        m_rocket.InitFromTemplate(kRocket);
        SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
    }
    uint32_t GetClassId() const override { return ClassId::Unit; }
    CGameObject* GetMountedObject(int index, int) override { return index == 0 ? &m_rocket : nullptr; }
    uint16_t CountAmmunition() override { return 1; }
    int ExecuteCommand(CCommand* command) override
    {
        commands.push_back({command->GetNumber(), command->GetTarget()});
        return 1;
    }

    struct SGiven {
        uint16_t number;
        CGameObject* target;
    };
    std::vector<SGiven> commands;

private:
    CRocket m_rocket;
};

class AIStrikesTest : public AITest {
protected:
    void SetUp() override
    {
        AITest::SetUp();
        techtest::LoadProgramDatabase(StrikeFile());
        me = MakePlayer(1);
        enemy = MakePlayer(2, 1);
        ai = AI(me);
        ai->features |= 0x80000 | AIFeature::HasEnemy;
        ai->enemyPlayer = 2;
        carrier = new CRocketCarrier;
        carrier->AddRef();
        ai->groundPools[12].Append(SAIObjectEntry{carrier});
    }
    void TearDown() override
    {
        ai->groundPools[12].Clear();
        carrier->Release();
        for (CBuilding* b : buildings)
            b->Release();
        AITest::TearDown();
    }
    // An enemy building of the kind at tile (x, y), last in the enemy's building list.
    CBuilding* EnemyBuilding(int32_t kind, int x, int y)
    {
        auto* b = new CBuilding;
        b->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
        b->Data().kind = kind;
        b->SetPosition(SMapPosition{uint16_t(x << 8 | 0x80), uint16_t(y << 8 | 0x80), 0}, SDirection{}, 0);
        CObjectRefArray** list = enemy->GetWorldPlayer(0)->GetBuildingList();
        if (*list == nullptr)
            *list = new CObjectRefArray;
        (*list)->Add(b);
        buildings.push_back(b);
        return b;
    }
    // The target of the attack order the carrier got, or null when it got none.
    CGameObject* Attacked() const
    {
        for (const CRocketCarrier::SGiven& given : carrier->commands)
            if (given.number == 10)
                return given.target;
        return nullptr;
    }

    CPlayer* me = nullptr;
    CPlayer* enemy = nullptr;
    CAIPlayer* ai = nullptr;
    CRocketCarrier* carrier = nullptr;
    std::vector<CBuilding*> buildings;
};

TEST_F(AIStrikesTest, TheCarrierTakesThePreferredKindsFirstAndSkipsDeadOnes)
{
    EnemyBuilding(0, 10, 10);
    CBuilding* deadMine = EnemyBuilding(4, 20, 10);
    deadMine->SetFlagBits(ObjectFlag::Disabled);
    CBuilding* mine = EnemyBuilding(4, 30, 10);
    ai->OrderSuperAttacks();
    ASSERT_FALSE(carrier->commands.empty());
    EXPECT_EQ(carrier->commands[0].number, 5) << "the carrier stops first";
    EXPECT_EQ(Attacked(), mine);
}

// With no building of the preferred kinds, the first unguarded enemy building is the target; when
// a kind-8 building within 12 tiles protects it, no order goes out, even though a later
// unguarded building lies in the open.
TEST_F(AIStrikesTest, AProtectedFirstUnguardedBuildingMeansNoAttack)
{
    CBuilding* first = EnemyBuilding(0, 10, 10);
    CBuilding* bunker = EnemyBuilding(8, 20, 10);
    EnemyBuilding(0, 50, 50);
    ai->OrderSuperAttacks();
    EXPECT_EQ(Attacked(), nullptr);

    carrier->commands.clear();
    bunker->SetPosition(SMapPosition{uint16_t(23 << 8 | 0x80), uint16_t(10 << 8 | 0x80), 0}, SDirection{}, 0);
    ai->OrderSuperAttacks();
    EXPECT_EQ(Attacked(), first) << "13 tiles from the bunker it is in the open";
}

} // namespace
} // namespace ai_strikes_test
