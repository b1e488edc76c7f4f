// The design chooser's data: research costs (cycles, other races, disabled researches, shared
// prerequisites), the candidate lists with their figures, the ammunition question, the rebuild at
// the tick, the player's hooks, and the saved form inside a saved player.

#include "tests/players/tech/design_chooser_fixture.h"
#include "tests/objects/object_round_trip.h"

#include "players/tech/computer_player_view.h"

#include <gtest/gtest.h>

namespace choosertest {
namespace {

constexpr int32_t kTime = 1200; // every research takes one minute

TEST_F(ChooserTest, ResearchCostsFollowPrerequisitesRacesAndDisabledResearch)
{
    me->tech->completedResearch.Insert(Basics);
    me->tech->disabledResearch.Insert(Locked);
    struct Case {
        int32_t research;
        int32_t cost;
        int32_t time;
    } cases[] = {
        {Basics, 0, 0},                              // done
        {Alien, CDesignChooser::kUnreachable, 0},    // another race
        {Locked, CDesignChooser::kUnreachable, 0},   // disabled
        {Behind, CDesignChooser::kUnreachable, kTime}, // a disabled prerequisite
        {Optics, 200, kTime},                        // its prerequisite is done
        {Shared, 40, kTime},
        // A prerequisite shared by two branches is counted in each; every prerequisite adds its
        // own time and the research's time once more.
        {Top, 7 + (5 + 40) + (6 + 40), kTime + 2 * (3 * kTime + kTime)},
        {Self, CDesignChooser::kUnreachable, kTime}, // needs itself
        {-1, CDesignChooser::kUnreachable, 0},
        {999, CDesignChooser::kUnreachable, 0},
    };
    for (const Case& c : cases) {
        int32_t time = 5;
        EXPECT_EQ(chooser->ResearchCost(c.research, &time), c.cost) << c.research;
        EXPECT_EQ(time, 5 + c.time) << c.research;
    }
}

TEST_F(ChooserTest, APrerequisiteCycleEndsAsUnreachable)
{
    int32_t time = 0;
    const int32_t cost = chooser->ResearchCost(CycleA, &time);
    // CycleB's way back to CycleA is cut: CycleA 100 + CycleB 100 + the cut 65536.
    EXPECT_EQ(cost, 100 + 100 + CDesignChooser::kUnreachable);
    // Within a rebuild the costs come from the memo and are the same.
    chooser->RebuildCandidates();
    int32_t again = 0;
    EXPECT_EQ(chooser->ResearchCost(CycleA, &again), cost);
    EXPECT_EQ(again, time);
}

TEST_F(ChooserTest, TypeCostsWeighEveryVersionUpToTheKeyByItsResearchCount)
{
    int32_t time = 0;
    EXPECT_EQ(chooser->TypeResearchCost(K(Tank, 0), &time), 0);
    EXPECT_EQ(time, 0);
    // TankMk2 needs Optics (200) after Basics (100).
    EXPECT_EQ(chooser->TypeResearchCost(K(Tank, 1), &time), 300);
    EXPECT_EQ(time, 3 * kTime);
    me->tech->completedResearch.Insert(Basics);
    EXPECT_EQ(chooser->TypeResearchCost(K(Tank, 1), &time), 200);
    EXPECT_EQ(chooser->TypeResearchCost(K(999, 0), &time), 0) << "no such table";
}

TEST_F(ChooserTest, CandidatesListEveryVersionOfTheRaceWithTheirFigures)
{
    chooser->RebuildCandidates();
    auto keys = [](const auto& list) {
        std::vector<int32_t> out;
        for (const auto& c : list)
            out.push_back(c.key);
        return out;
    };
    // Race 0 gives only ammunition and shields; race 2 nothing.
    EXPECT_EQ(keys(chooser->chassisCandidates),
              (std::vector<int32_t>{K(Tank, 0), K(Tank, 1), K(Walker, 0), K(Builder, 0), K(Carrier, 0), K(Layer, 0)}));
    EXPECT_EQ(keys(chooser->weaponCandidates), (std::vector<int32_t>{K(Cannon, 0), K(Flak, 0)}));
    EXPECT_EQ(keys(chooser->ammunitionCandidates), (std::vector<int32_t>{K(Shell, 0), K(Shell, 1)}));
    EXPECT_EQ(keys(chooser->abilityCandidates), (std::vector<int32_t>{K(Scanner, 0)}));
    EXPECT_EQ(keys(chooser->equipmentCandidates), (std::vector<int32_t>{K(Repair, 0)}));
    EXPECT_EQ(keys(chooser->buildingCandidates), (std::vector<int32_t>{K(Depot, 0)}));
    EXPECT_EQ(keys(chooser->shieldCandidates), (std::vector<int32_t>{K(Shields, 0)}));

    const SChassisCandidate& tank2 = chooser->chassisCandidates[1];
    EXPECT_EQ(tank2.cost, 300);
    EXPECT_EQ(tank2.time, 3 * kTime);
    EXPECT_EQ(tank2.kindBits, 2) << "movement class 1";
    EXPECT_EQ(tank2.mountCount, 1);
    EXPECT_EQ(tank2.mountMask0, 3);
    EXPECT_EQ(tank2.hitPoints, 1500);
    EXPECT_EQ(tank2.armour, 20);
    EXPECT_EQ(chooser->chassisCandidates[2].mountCount, 2);
    // Builders, carriers and mine layers by their class; a mine layer without mounts is still one.
    EXPECT_EQ(chooser->chassisCandidates[3].kindBits, 2 | 0x200);
    EXPECT_EQ(chooser->chassisCandidates[4].kindBits, 2 | 0x800);
    EXPECT_EQ(chooser->chassisCandidates[5].kindBits, 2 | 0x100);

    const SWeaponCandidate& flak = chooser->weaponCandidates[1];
    EXPECT_EQ(flak.shotsPer1000, 400);
    EXPECT_EQ(flak.sustainedPer1000, 400);
    EXPECT_EQ(flak.magazineTicks, 20);
    EXPECT_EQ(flak.weaponKind, 1);
    EXPECT_EQ(flak.damage, 6);
    EXPECT_EQ(flak.mountMask, 3);
    const SAmmunitionCandidate& shell2 = chooser->ammunitionCandidates[1];
    EXPECT_EQ(shell2.type, 1);
    EXPECT_EQ(shell2.damage, 65);
    EXPECT_EQ(shell2.fire, 9);
    EXPECT_EQ(shell2.cost, 300);
    EXPECT_EQ(chooser->abilityCandidates[0].abilityBits, 4);
    EXPECT_EQ(chooser->equipmentCandidates[0].mountMask, 3);

    // Only ammunition that needs no research counts for a weapon's damage.
    EXPECT_EQ(chooser->BestAmmunitionDamage(1, K(Shell, 0)), 45);
    EXPECT_EQ(chooser->BestAmmunitionDamage(2, K(Shell, 0)), 0) << "another weapon kind";
    me->tech->completedResearch.Insert(Basics);
    me->tech->completedResearch.Insert(Optics);
    chooser->RebuildCandidates();
    EXPECT_EQ(chooser->BestAmmunitionDamage(1, K(Shell, 0)), 65);
}

TEST(WeaponRates, ShotsSustainedShotsAndMagazineTicksByFireMode)
{
    struct Case {
        int32_t mode, barrels, interval, magazine, reload, hold;
        uint32_t shots, sustained, ticks;
    } cases[] = {
        {0, 1, 9, 4, 20, 0, 100, 50, 40},  // one barrel: the reload is longer than the interval
        {0, 1, 19, 4, 5, 0, 50, 50, 80},   // the interval is longer
        {1, 2, 4, 8, 0, 0, 400, 400, 20},  // all barrels at once
        {2, 2, 4, 8, 0, 0, 200, 200, 10},  // half of them
        {0, 1, 9, 4, 20, 1, 100, 0, 40},   // holding its fire: no sustained rate
        {3, 2, 4, 8, 0, 0, 0, 0, 0},       // unknown mode
        {1, 0, 4, 8, 0, 0, 0, 0, 0},       // no barrels: no fault
        {0, 1, -1, 4, 0, 0, 0, 0, 0},      // an interval that wraps to a zero divisor
    };
    for (const Case& c : cases) {
        SParameterRecord weapon = WeaponRecord("W", {{35, c.mode}, {26, c.barrels}, {36, c.interval},
                                                     {39, c.magazine}, {38, c.reload}, {37, c.hold}});
        const SWeaponRates rates = ComputeWeaponRates(weapon);
        EXPECT_EQ(rates.shotsPer1000, c.shots) << c.mode << " " << c.interval;
        EXPECT_EQ(rates.sustainedPer1000, c.sustained) << c.mode << " " << c.interval;
        EXPECT_EQ(rates.magazineTicks, c.ticks) << c.mode << " " << c.interval;
    }
}

TEST_F(ChooserTest, TheTickRebuildsOnlyWhenAskedTo)
{
    EXPECT_EQ(chooser->chooserFlags & CDesignChooser::kRebuildFlag, 1) << "a new chooser builds its lists";
    me->Tick(0);
    EXPECT_EQ(chooser->chooserFlags, 0);
    EXPECT_FALSE(chooser->chassisCandidates.empty());
    chooser->chassisCandidates.clear();
    me->Tick(0);
    EXPECT_TRUE(chooser->chassisCandidates.empty()) << "no second rebuild without the flag";
}

TEST_F(ChooserTest, ThePlayerClearsSlotsOfRemovedDesignsAndAsksTheChooserAboutAlliances)
{
    CUnitDesign design;
    design.templateRef = K(Tank, 0);
    const int32_t id = me->RegisterDesign(design);
    chooser->slots[3] = id;
    chooser->slots[17] = id;
    chooser->slots[4] = id + 1;
    me->RemoveDesign(id);
    EXPECT_EQ(chooser->slots[3], -1);
    EXPECT_EQ(chooser->slots[17], -1);
    EXPECT_EQ(chooser->slots[4], id + 1);

    CPlayer* human = EnterPlayer(2);
    human->playerType = 1;
    EXPECT_EQ(human->AcceptsAllianceWith(1), 1) << "a computer player is always welcome";
    EXPECT_EQ(me->AcceptsAllianceWith(2), 0) << "no computer player of mine accepts";
    FakeComputer* computer = Steer(here);
    EXPECT_EQ(me->AcceptsAllianceWith(2), 0);
    computer->accepts = 1;
    EXPECT_EQ(me->AcceptsAllianceWith(2), 1);
}

// The saved player carries its chooser: slots, lists, variants, plan and roles by name; a
// loaded chooser keeps its lists and its flags decide whether the next tick rebuilds.
TEST_F(ChooserTest, TheChooserTravelsWithItsSavedPlayer)
{
    CPlayer* me = SavedPlayer();
    CDesignChooser* chooser = me->GetDesignChooser();
    chooser->RebuildCandidates();
    chooser->chooserFlags = 0;
    chooser->slots[5] = 7;
    chooser->SetVariantCount(2);
    chooser->AddResearchToVariant(1, Optics);
    chooser->SetVariantGroup(1, 3);
    chooser->researchPlan = {Plan1, Plan2, -1};
    chooser->variantGroup = 2;
    chooser->SetResearchRole("Answer", 8);
    chooser->planResearch = Plan1;
    chooser->roleResearch = Answer;
    const std::vector<uint8_t> saved = objecttest::SaveObject(me);

    auto* loaded = dynamic_cast<CPlayer*>(objecttest::LoadObject(saved));
    ASSERT_NE(loaded, nullptr);
    CDesignChooser* back = loaded->GetDesignChooser();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetOwner(), loaded);
    EXPECT_EQ(back->slots[5], 7);
    EXPECT_EQ(back->chassisCandidates.size(), chooser->chassisCandidates.size());
    EXPECT_EQ(back->weaponCandidates[1].shotsPer1000, 400);
    EXPECT_EQ(back->chassisCandidates[1].key, K(Tank, 1));
    ASSERT_TRUE(back->variants);
    ASSERT_EQ(back->variants->size(), 2u);
    EXPECT_EQ((*back->variants)[1]->GetGroup(), 3);
    EXPECT_EQ((*back->variants)[1]->GetResearches().GetCount(), 1);
    EXPECT_EQ(back->researchPlan, (std::vector<int32_t>{Plan1, Plan2, -1}));
    EXPECT_EQ(back->variantGroup, 2);
    EXPECT_EQ(back->GetResearchRole(Answer), 8);
    EXPECT_EQ(back->planResearch, Plan1);
    EXPECT_EQ(back->roleResearch, Answer);
    EXPECT_EQ(objecttest::SaveObject(loaded), saved) << "saving again gives the same bytes";
    back->chassisCandidates.clear();
    loaded->Tick(0);
    EXPECT_TRUE(back->chassisCandidates.empty()) << "the saved flags asked for no rebuild";
    back->chooserFlags = CDesignChooser::kRebuildFlag;
    loaded->Tick(0);
    EXPECT_FALSE(back->chassisCandidates.empty());
    loaded->Release();
    me->Release();
}

} // namespace
} // namespace choosertest
