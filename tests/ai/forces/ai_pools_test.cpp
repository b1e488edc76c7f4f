// Unit pools and categories: where a unit or a design belongs by its chassis class and what its
// weapons hit, how units come back into the pools when a team is disbanded, and how the world
// player's notices file units.
#include "tests/ai/ai_fixture.h"

#include "objects/designs/unit_design.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace aitest;
using choosertest::Cannon;
using choosertest::Flak;
using choosertest::Tank;
using choosertest::Walker;

// A unit of a given class id without a template (no weapons, a ground unit).
class CClassedUnit : public CActive {
public:
    explicit CClassedUnit(uint32_t classId) : m_classId(classId)
    {
        SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
    }
    uint32_t GetClassId() const override { return m_classId; }

private:
    uint32_t m_classId;
};

class AIPoolsTest : public AITest {
protected:
    void TearDown() override
    {
        for (CClassedUnit* unit : units)
            unit->Release();
        AITest::TearDown();
    }
    CClassedUnit* Unit(uint32_t classId)
    {
        units.push_back(new CClassedUnit(classId));
        return units.back();
    }
    int32_t Register(int32_t chassis, int32_t first, int32_t second, bool flies)
    {
        CUnitDesign design;
        design.templateRef = chassis;
        design.parts[0][0] = first;
        design.parts[1][0] = second;
        // The same build registered again gives the registered design's number.
        int32_t id = -1;
        player->tech->AddDesign(design, &id);
        EXPECT_NE(id, -1);
        CUnitDesign* stored = player->tech->FindDesign(id);
        if (stored != nullptr) {
            stored->flags &= ~4u;
            stored->flags |= flies ? 4u : 0u;
        }
        return id;
    }

    CPlayer* player = nullptr;
    std::vector<CClassedUnit*> units;
};

TEST_F(AIPoolsTest, DesignsFallIntoTheCategoryOfTheirChassisClassAndWeapons)
{
    player = MakePlayer(1);
    CAIPlayer* ai = AI(player);
    ai->AddTemplateValue(K(Tank, 0), 1);
    ai->AddTemplateValue(K(Walker, 0), 4);
    struct SCase {
        int32_t chassis, first, second;
        bool flies;
        int category;
    };
    const SCase cases[] = {
        {K(Tank, 0), K(Cannon, 0), -1, false, 3},             // class 1, ground targets only
        {K(Tank, 0), K(Flak, 0), -1, false, 4},               // air only
        {K(Tank, 0), K(Cannon, 0), K(Flak, 0), false, 5},     // one of each hits both
        {K(Tank, 0), -1, -1, false, 12},                      // unarmed
        {K(Walker, 0), K(Cannon, 0), -1, false, 12},          // class 4
        {K(Tank, 0), K(Cannon, 0), -1, true, 100},            // flying needs no class
        {K(Tank, 0), K(Flak, 0), -1, true, 101},
        {K(Tank, 0), K(Cannon, 0), K(Flak, 0), true, 102},
        {K(Tank, 0), -1, -1, true, 103},
    };
    for (const SCase& c : cases) {
        const int32_t id = Register(c.chassis, c.first, c.second, c.flies);
        EXPECT_EQ(ai->DesignCategory(id), c.category) << c.chassis << " " << c.first << " " << c.second;
    }
    // A chassis without a class, and a class outside 0..4.
    ai->unitTypeClasses.Clear();
    EXPECT_EQ(ai->DesignCategory(Register(K(Tank, 0), K(Cannon, 0), -1, false)), -1);
    ai->AddTemplateValue(K(Tank, 0), 5);
    EXPECT_EQ(ai->DesignCategory(Register(K(Tank, 0), K(Flak, 0), -1, false)), -1);
    EXPECT_EQ(ai->DesignCategory(123456), -1) << "an unknown design number";
    // The design chooser asks the same through its view.
    EXPECT_EQ(ComputerPlayerOf(player->GetWorldPlayer(0))->ClassifyDesign(123456), -1);
}

// Every part of a pair is rated on its own: a weapon in the second place of a pair whose first
// place is empty counts.
TEST_F(AIPoolsTest, EachPartOfAPairIsRatedOnItsOwn)
{
    player = MakePlayer(1);
    CAIPlayer* ai = AI(player);
    CUnitDesign design;
    design.templateRef = K(Tank, 0);
    design.parts[2][1] = K(Cannon, 0);
    const CAIPlayer::SDesignFigures f = ai->RateDesign(design);
    EXPECT_EQ(f.hitsGround, 1);
    EXPECT_EQ(f.hitsAir, 0);
    EXPECT_GT(f.damage, 0);
    EXPECT_EQ(f.hitPoints, 1000);
    EXPECT_EQ(f.armour, 20);
    design.parts[2][0] = K(Flak, 0);
    const CAIPlayer::SDesignFigures g = ai->RateDesign(design);
    EXPECT_EQ(g.hitsGround, 1);
    EXPECT_EQ(g.hitsAir, 1);
}

TEST_F(AIPoolsTest, ConvertersGoToTheirTeamsKindOfPoolAndOthersByCategory)
{
    player = MakePlayer(1);
    CAIPlayer* ai = AI(player);
    CAIObjectList units;
    for (CClassedUnit* unit : {Unit(CAIPlayer::kConverterClass), Unit(ClassId::Unit)}) {
        unit->AddRef();
        units.Append(SAIObjectEntry{unit});
    }
    EXPECT_EQ(ai->AddToUnitPools(units, 0), 2);
    EXPECT_EQ(ai->groundPools[12].Count(), 2) << "a converter and an unarmed unit";
    EXPECT_EQ(ai->AddToUnitPools(units, 1), 2);
    EXPECT_EQ(ai->airPools[3].Count(), 1) << "the converter of an air team";
}

// The transporter clean-up drops the transporters that are no longer alive and keeps the others
// in the order they joined.
TEST_F(AIPoolsTest, CleaningTheTransportersKeepsTheirOrder)
{
    player = MakePlayer(1);
    CAIPlayer* ai = AI(player);
    std::vector<CClassedUnit*> transporters;
    for (int i = 0; i < 4; ++i) {
        transporters.push_back(Unit(CAIPlayer::kTransporterClass));
        transporters.back()->AddRef();
        ai->class4300101Units.Append(SAIObjectEntry{transporters.back()});
    }
    transporters[1]->ClearFlagBits(ObjectFlag::Alive);
    ai->CleanTransporters();
    ASSERT_EQ(ai->class4300101Units.Count(), 3);
    for (int i : {0, 1, 2})
        EXPECT_EQ(ai->class4300101Units[i].object, transporters[size_t(i < 1 ? 0 : i + 1)]) << i;
}

TEST_F(AIPoolsTest, DisbandingPutsTheMembersBackAndTakesTheTeamOut)
{
    player = MakePlayer(1);
    CAIPlayer* ai = AI(player);
    auto makeTeam = [&](int32_t mode, int32_t kind, bool listed) {
        auto* team = new CAITeam;
        team->mode = mode;
        team->taskKind = kind;
        CClassedUnit* member = Unit(CAIPlayer::kConverterClass);
        member->AddRef();
        team->members.Append(SAIMember{member, {}});
        if (listed) {
            team->AddRef();
            ai->teamLists[mode == 1 ? kind + 3 : kind].Append(SAITeamEntry{team});
        }
        return team;
    };

    CAITeam* stray = makeTeam(0, 0, false);
    EXPECT_EQ(ai->DisbandTeam(stray), -1);
    EXPECT_EQ(static_cast<CActive*>(stray->members[0].unit)->GetActiveFlag(), 0);
    EXPECT_EQ(ai->groundPools[12].Count(), 0);
    EXPECT_EQ(stray->members.Count(), 1);
    stray->Release();

    CAITeam* a = makeTeam(1, 2, true);
    CAITeam* b = makeTeam(1, 2, true);
    CAITeam* c = makeTeam(1, 2, true);
    EXPECT_EQ(ai->DisbandTeam(a), 0);
    ASSERT_EQ(ai->teamLists[5].Count(), 2);
    EXPECT_EQ(ai->teamLists[5][0].team, c) << "the last team moves into the gap";
    EXPECT_EQ(ai->teamLists[5][1].team, b);
    EXPECT_EQ(ai->airPools[3].Count(), 1);
    EXPECT_EQ(a->m_refCount, 1) << "only the test's reference is left";
    for (CAITeam* team : {a, b, c})
        team->Release();
}

TEST_F(AIPoolsTest, NoticesFileUnitsAfterTheRescanAndRemovalsTakeThemOut)
{
    player = MakePlayer(1);
    CWorldPlayer* owner = player->GetWorldPlayer(0);
    CAIPlayer* ai = AI(player);
    CClassedUnit* builder = Unit(CAIPlayer::kBuilderClass);
    CClassedUnit* carrier = Unit(CAIPlayer::kCarrierClass);
    CClassedUnit* plain = Unit(ClassId::Unit);
    owner->AddUnit(builder, 0, nullptr);
    EXPECT_EQ(ai->builderUnits.Count(), 0) << "a rescan is pending: units wait for it";
    owner->AddUnit(carrier, 0, nullptr);
    RunTicks(player, 11, 11);
    EXPECT_EQ(ai->builderUnits.Count(), 1);
    EXPECT_EQ(ai->class700101Units.Count(), 1);
    EXPECT_EQ(carrier->GetActiveFlag(), 0) << "switch 0x8000 clears the active flag of units taken in";

    // A pending unit from a factory is crossed off when a unit arrives from it.
    CClassedUnit* factory = Unit(ClassId::Building);
    factory->AddRef();
    ai->pendingUnits.Append(SAIPendingUnit{factory, 6, 1, 0, nullptr, -1});
    owner->AddUnit(plain, 0, factory);
    EXPECT_EQ(ai->pendingUnits.Count(), 0);
    EXPECT_EQ(ai->groundPools[12].Count(), 1);

    // A unit a team holds leaves the team and no pool.
    auto* team = new CAITeam;
    plain->AddRef();
    team->members.Append(SAIMember{plain, {}});
    ai->teamLists[0].Append(SAITeamEntry{team});
    owner->RemoveUnit(plain, 0);
    EXPECT_EQ(team->members.Count(), 0);
    EXPECT_EQ(ai->groundPools[12].Count(), 1);
    owner->RemoveUnit(builder, 0);
    EXPECT_EQ(ai->builderUnits.Count(), 0);

    // A builder's plans go with it.
    builder->AddRef();
    ai->plannedBuildings.Append(SAISite{builder, SAIPoint{1, 2, 0}, 0, 0x80000, -1});
    ai->plannedBuildings.Append(SAISite{nullptr, SAIPoint{3, 4, 0}, 0, 0x80000, -1});
    ai->OnUnitRemoved(builder);
    ASSERT_EQ(ai->plannedBuildings.Count(), 1);
    EXPECT_EQ(ai->plannedBuildings[0].tile.x, 3);
    ai->DropPlannedBuildingAt(3, 4);
    EXPECT_EQ(ai->plannedBuildings.Count(), 0);
}

TEST_F(AIPoolsTest, APersonsComputerPlayerKeepsOnlyUnitsFromSources)
{
    player = MakePlayer(0, 1);
    CWorldPlayer* owner = player->GetWorldPlayer(0);
    CAIPlayer* ai = AI(player);
    RunTicks(player, 1, 1);
    CClassedUnit* source = Unit(ClassId::Building);
    CClassedUnit* made = Unit(ClassId::Unit);
    owner->AddUnit(Unit(ClassId::Unit), 0, nullptr);
    owner->AddUnit(made, 0, source);
    ASSERT_EQ(ai->unitsFromSources.Count(), 1);
    EXPECT_EQ(ai->groundPools[12].Count(), 0);
    owner->RemoveUnit(made, 0);
    EXPECT_EQ(ai->unitsFromSources.Count(), 0);
}

} // namespace
