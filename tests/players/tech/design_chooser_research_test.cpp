// Research planning of computer players: the choice of a variant by group among the computer
// players before, the plan followed step by step, research roles, holding back the owner's
// research until the enemy has what its role asks for, and answering the enemy's research.

#include "tests/players/tech/design_chooser_fixture.h"

#include <gtest/gtest.h>

namespace choosertest {
namespace {

// Shared helpers for tests that offer research variants to a chooser and then look at what the
// player's research queue holds.
class ResearchPlanTest : public ChooserTest {
protected:
    // Four variants; variant i has the group groups[i] and researches Plan1 + i.
    static void OfferVariants(CDesignChooser& c, std::vector<int32_t> groups)
    {
        // The count comes first because groups and researches are set by index, and adding to an
        // index without a variant returns 0.
        c.SetVariantCount(int32_t(groups.size()));
        for (size_t i = 0; i < groups.size(); ++i) {
            c.SetVariantGroup(int32_t(i), groups[i]);
            // The research wraps after three: variant 3 gets Plan1 again, like variant 0, so only
            // the group tells those two apart.
            c.AddResearchToVariant(int32_t(i), Plan1 + int32_t(i) % 3);
        }
    }
    // Gives nullptr when the research is not queued. The pointer goes into the player's queue, so
    // look it up again after a change instead of keeping it.
    const SResearchEntry* Entry(CPlayer* player, int32_t research)
    {
        const int position = player->FindResearch(research);
        return position >= 0 ? &player->GetResearchQueue()[size_t(position)] : nullptr;
    }
};

TEST_F(ResearchPlanTest, ComputerPlayersTakeTheGroupsFewerOfThoseBeforeThemTook)
{
    CPlayer* players[] = {MakeRacePlayer(2, 1), MakeRacePlayer(5, 1), MakeRacePlayer(7, 1)};
    Seed(31);
    // Variant i has group i here, so this one number gives both the expected group and the
    // expected plan: 0, then 1 since 0 is used, then 2.
    int expected = 0;
    for (CPlayer* player : players) {
        CDesignChooser& c = *player->GetDesignChooser();
        OfferVariants(c, {0, 1, 2, 3});
        c.ChooseVariant();
        EXPECT_EQ(c.variantGroup, expected) << player->playerIndex;
        EXPECT_EQ(c.researchPlan, (std::vector<int32_t>{Plan1 + expected % 3})) << player->playerIndex;
        EXPECT_FALSE(c.variants) << "the variants are discarded once one is taken";
        ++expected;
    }
    // The draws do not affect the choice but still move the seed, so dropping them would shift
    // every later draw.
    EXPECT_EQ(SeedNow(), SeedAfter(3)) << "one unused draw per choice";
}

TEST_F(ResearchPlanTest, TheVariantFoundIsTakenWhateverItsPlaceInTheList)
{
    // Variant 0 has group 3: it is the first of a least used group and is the one taken.
    OfferVariants(*chooser, {3, 2, 1, 0});
    chooser->ChooseVariant();
    // Variants 0 and 3 both hold Plan1, so this check, not the plan, shows that list position 0
    // won the tie.
    EXPECT_EQ(chooser->variantGroup, 3);
    EXPECT_EQ(chooser->researchPlan, (std::vector<int32_t>{Plan1}));
}

TEST_F(ResearchPlanTest, AnEmptyVariantIsNeverTakenAndIsTriedAgainLater)
{
    chooser->SetVariantCount(2);
    chooser->SetVariantGroup(0, 0);
    chooser->SetVariantGroup(1, 1);
    chooser->AddResearchToVariant(1, Plan2);
    // Variant 0 comes first among equally unused groups but is empty. The choice then ends without
    // falling back to variant 1, and the variants are kept for another try.
    chooser->NextResearch();
    EXPECT_EQ(chooser->variantGroup, CDesignChooser::kNoGroup);
    ASSERT_TRUE(chooser->variants);
    EXPECT_EQ(me->GetResearchQueue().size(), 0u);
    EXPECT_EQ(chooser->AddResearchToVariant(0, Plan1), 1);
    EXPECT_EQ(chooser->AddResearchToVariant(0, Plan1), 0) << "already in the list";
    EXPECT_EQ(chooser->AddResearchToVariant(2, Plan1), 0) << "no such variant";
    // With a research in variant 0 the same call now takes it and goes on to start its first plan
    // step.
    chooser->NextResearch();
    EXPECT_EQ(chooser->variantGroup, 0);
    EXPECT_EQ(chooser->planResearch, Plan1);
}

TEST_F(ResearchPlanTest, ThePlanSkipsWhatCannotBeQueuedAndMovesOnAfterEachResearch)
{
    me->tech->disabledResearch.Insert(Locked);
    chooser->variantGroup = 1;
    chooser->researchPlan = {Plan3, Plan1, Plan2};
    chooser->NextResearch();
    EXPECT_EQ(chooser->planResearch, Plan1) << "Plan3 waits behind a disabled research";
    ASSERT_NE(Entry(me, Plan1), nullptr);
    // Starting a research leaves it in the plan; it is removed only on completion.
    EXPECT_EQ(chooser->researchPlan, (std::vector<int32_t>{Plan3, Plan1, Plan2}));
    chooser->NextResearch();
    EXPECT_EQ(me->GetResearchQueue().size(), 1u) << "nothing more while a research runs";

    // Completion alone drives the next step: Plan1 leaves the plan, Plan3 is passed over again and
    // Plan2 is queued, with no NextResearch call here.
    me->GrantResearch(Plan1);
    EXPECT_EQ(chooser->researchPlan, (std::vector<int32_t>{Plan3, Plan2}));
    EXPECT_EQ(chooser->planResearch, Plan2);
    EXPECT_NE(Entry(me, Plan2), nullptr);
    me->GrantResearch(Plan2);
    EXPECT_EQ(chooser->planResearch, -1) << "only the blocked research is left";
    chooser->researchPlan.clear();
    // Any value other than -1 would do; it shows that picking from an empty plan resets the role
    // research too.
    chooser->roleResearch = 4;
    chooser->PickFromPlan();
    EXPECT_EQ(chooser->planResearch, -1);
    EXPECT_EQ(chooser->roleResearch, -1);
}

TEST_F(ResearchPlanTest, RolesKeepTheFirstGivenAndAreFoundByTheOwnersRace)
{
    // Alien gets role 8 before Answer, so the search for a race 1 owner has to pass over an
    // earlier match.
    chooser->SetResearchRole("Alien", 8);
    chooser->SetResearchRole("Answer", 8);
    chooser->SetResearchRole("Answer", 9);
    chooser->SetResearchRole("NoSuchResearch", 5);
    EXPECT_EQ(chooser->GetResearchRole(Answer), 8);
    // An unknown name is stored under research -1, which keeps its role but is never returned as a
    // find.
    EXPECT_EQ(chooser->GetResearchRole(-1), 5);
    EXPECT_EQ(chooser->GetResearchRole(Plan1), -1);
    EXPECT_EQ(chooser->FindResearchOfRole(8), Answer) << "Alien is of race 2";
    CPlayer* alien = MakeRacePlayer(3, 2);
    // The roles still come from this chooser; the second argument only supplies the owner whose
    // race must match.
    EXPECT_EQ(chooser->FindResearchOfRole(8, *alien->GetDesignChooser()), Alien);
    EXPECT_EQ(chooser->FindResearchOfRole(5), -1) << "not a research of the table";
    EXPECT_EQ(CDesignChooser::IsResearchOfOwnerRace(Basics, *chooser), 0) << "race 0 is not race 1";
}

TEST_F(ResearchPlanTest, TheRole8ResearchIsQueuedOrReleased)
{
    // A leftover value, to show that the call clears it when no research has the role.
    chooser->roleResearch = 3;
    chooser->StartRole8Research();
    EXPECT_EQ(chooser->roleResearch, -1) << "no research has role 8";
    chooser->SetResearchRole("Answer", 8);
    me->AddResearchWithPrerequisites(Plan1, nullptr);
    me->AddResearchWithPrerequisites(Answer, nullptr);
    me->ToggleResearchPause(Answer);
    ASSERT_EQ(chooser->IsResearchHeld(Answer), 1);
    chooser->StartRole8Research();
    EXPECT_EQ(chooser->IsResearchHeld(Answer), 0);
    EXPECT_EQ(chooser->roleResearch, Answer);
    me->GrantResearch(Answer);
    // Reset by hand so that the check below shows a completed research is not claimed again.
    chooser->roleResearch = -1;
    chooser->StartRole8Research();
    EXPECT_EQ(chooser->roleResearch, -1) << "already done: nothing happens";
}

// Sets up the rule pair used below: Answer (role 8) is the owner's reply to the enemy's Threat
// (role 2). The enemy is reached through the steering computer player.
class RoleRulesTest : public ResearchPlanTest {
protected:
    void SetUp() override
    {
        ResearchPlanTest::SetUp();
        enemy = MakeRacePlayer(2, 1);
        computer = Steer(here);
        computer->enemy = enemy->GetWorldPlayer(0);
        chooser->SetResearchRole("Answer", 8);
        chooser->SetResearchRole("Threat", 2);
    }
    CPlayer* enemy = nullptr;
    FakeComputer* computer = nullptr;
};

TEST_F(RoleRulesTest, ARoleResearchWaitsUntilTheEnemyHasWhatItAnswers)
{
    // Queued through the player, not the chooser, so neither planResearch nor roleResearch names
    // it and it may be held.
    me->AddResearchWithPrerequisites(Answer, nullptr);
    ASSERT_EQ(Entry(me, Answer)->state, SResearchEntry::kResearching);
    chooser->MirrorEnemyResearch();
    EXPECT_EQ(Entry(me, Answer)->state, SResearchEntry::kHeld) << "the enemy has no role-2 research";

    // Once the enemy has it, the owner's research goes on (and is not held again).
    me->ToggleResearchPause(Answer);
    enemy->GrantResearch(Threat);
    chooser->MirrorEnemyResearch();
    EXPECT_EQ(Entry(me, Answer)->state, SResearchEntry::kResearching);
    // A research the chooser started itself is never held.
    enemy->tech->completedResearch.Remove(Threat);
    // With Threat taken from the enemy again, the condition for holding is back, and only this
    // mark keeps Answer running.
    chooser->planResearch = Answer;
    chooser->MirrorEnemyResearch();
    EXPECT_EQ(Entry(me, Answer)->state, SResearchEntry::kResearching);
}

TEST_F(RoleRulesTest, TheEnemysRunningResearchIsAnswered)
{
    // Threat is only being researched here, not completed; that is already enough for Answer to be
    // queued.
    enemy->AddResearchWithPrerequisites(Threat, nullptr);
    chooser->MirrorEnemyResearch();
    ASSERT_NE(Entry(me, Answer), nullptr);
    EXPECT_EQ(chooser->roleResearch, -1) << "answering does not mark the research as the chooser's";
    me->ToggleResearchPause(Answer);
    chooser->MirrorEnemyResearch();
    EXPECT_EQ(chooser->IsResearchHeld(Answer), 0) << "a held answer is released";
    // Threat is still running, so without this line the next call would release Answer as before.
    computer->enemy = nullptr;
    me->ToggleResearchPause(Answer);
    chooser->MirrorEnemyResearch();
    EXPECT_EQ(chooser->IsResearchHeld(Answer), 1) << "no enemy: nothing happens";
}

// The completed role-2 research is looked for among the enemy's completed researches, so the
// rule also works between players of different races.
TEST_F(RoleRulesTest, AnEnemysCompletedThreatIsAnsweredWhateverItResearchesNow)
{
    enemy->GrantResearch(Threat);
    enemy->AddResearchWithPrerequisites(Plan1, nullptr);
    // Makes sure the owner lacks Threat, so the reply can only come from the enemy's completed
    // set.
    ASSERT_FALSE(me->tech->completedResearch.Contains(Threat));
    chooser->MirrorEnemyResearch();
    EXPECT_NE(Entry(me, Answer), nullptr);
    // Unlike the reply to a running Threat, the reply to a completed one is marked as the
    // chooser's own.
    EXPECT_EQ(chooser->roleResearch, Answer);
}

} // namespace
} // namespace choosertest
