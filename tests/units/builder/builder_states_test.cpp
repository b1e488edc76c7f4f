// The builder's work cycle: orders 21 and 22, the states, the facing, the money waits and the
// steps of walls and roads.
#include "players/world/world_player.h"
#include "tests/objects/object_round_trip.h"
#include "tests/units/builder/builder_fixture.h"
#include "units/builder/builder_services.h"

namespace builder_states_test {

using buildertest::BuilderTest;
using buildertest::kRoadTicks;
using buildertest::kSitedWall;

// ComputeFacing takes the exact heading from the builder to the current point (0 up, 64 right, 128
// down, 192 left), subtracts the record's offset, wraps into 0..255 and rounds down to a multiple
// of 32.
TEST_F(BuilderTest, TheFacingPointsAtTheWorkRoundedDownLessTheOffset)
{
    struct SCase {
        int toX, toY, offset, facing;
    };
    // The builder stands on (10, 10); the road's point is the target.
    const SCase cases[] = {
        {12, 11, 0, 64},  // 64 + T[128] = 83, rounded down
        {12, 11, 30, 32}, // 83 - 30 = 53
        {10, 8, 0, 0},    // straight up
        {10, 12, 0, 128}, // straight down
        {8, 10, 0, 192},  // left
        {9, 9, 0, 224},   // 256 - T[256] = 224
        {11, 8, 0, 0},    // T[128] = 19
        {10, 8, 32, 224}, // 0 - 32 wraps
        {13, 13, 0, 96},  // 128 - T[256] = 96
    };
    CBuilderUnit* builder = Make(10, 10);
    for (const SCase& c : cases) {
        // The offset is written after the builder was made, so the expected values hold only if it
        // is read from the record at each call and not copied by InitFromTemplate.
        services.records[buildertest::kBuilder].numbers[BuilderValue::HeadingOffset0 + 1] = c.offset;
        // Setting the kind again has to empty the point list, because the first point is the
        // target; a leftover (12, 11) would decide the facing of each later case.
        builder->SetBuildJobKind(BuildJob::Road);
        ASSERT_EQ(builder->AddBuildPoint(c.toX, c.toY, 0), 1);
        EXPECT_EQ(builder->ComputeFacing(), c.facing) << c.toX << "," << c.toY << " offset " << c.offset;
    }
}

// A builder saved in the middle of its work animation loads with the same frame, which is the
// frame drawn.
TEST_F(BuilderTest, TheAnimationFrameIsSavedWithTheBuilder)
{
    CBuilderUnit* builder = Make(10, 10);
    builder->SetBuildJobKind(BuildJob::Road);
    ASSERT_EQ(builder->AddBuildPoint(11, 10, 0), 1);
    builder->OrderWork();
    // Stops inside the work animation, one step before its end: the pair 2..4 with one frame left
    // gives 4 - 1 = 3. The limit turns a stuck cycle into a failed assertion instead of an endless
    // loop.
    for (int tick = 0; tick < 200 && !(builder->GetState() == BuilderState::Working && builder->GetFramesLeft() == 1);
         ++tick)
        builder->UpdateState();
    ASSERT_EQ(builder->GetState(), BuilderState::Working);
    EXPECT_EQ(builder->GetBuilderFrame(), 3) << "work frames 2..4, one step left";
    auto* loaded = static_cast<CBuilderUnit*>(objecttest::LoadObject(objecttest::SaveObject(builder)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetBuilderFrame(), 3);
    EXPECT_EQ(loaded->GetAnimationValue(), 3) << "the frame drawn";
    // Only the original is advanced; its step to 4 shows that the saved 3 was a frame in
    // mid-animation and not the final one.
    builder->UpdateState();
    EXPECT_EQ(builder->GetBuilderFrame(), 4);
    // The loaded copy was not made by Make, so TearDown does not know it and its reference is
    // given up here.
    loaded->Release();
}

TEST_F(BuilderTest, ARoadTileIsLaidThroughTheWholeCycle)
{
    CBuilderUnit* builder = Make(10, 10);
    builder->SetBuildJobKind(BuildJob::Road);
    ASSERT_EQ(builder->AddBuildPoint(11, 10, 0), 1);
    builder->OrderWork();
    EXPECT_EQ(builder->GetState(), BuilderState::Check);
    std::vector<int32_t> states;
    // The state is noted before each update and only when it differs from the last one noted, so a
    // state lasting many ticks appears once. Idle ends the loop and is therefore not in the list.
    for (int tick = 0; tick < 200 && builder->GetState() != CommandableState::Idle; ++tick) {
        if (states.empty() || states.back() != builder->GetState())
            states.push_back(builder->GetState());
        builder->UpdateState();
    }
    EXPECT_EQ(states, (std::vector<int32_t>{BuilderState::Check, BuilderState::Turning, BuilderState::Begin,
                                            BuilderState::Working, BuilderState::Ending}));
    EXPECT_EQ(builder->GetState(), CommandableState::Idle);
    EXPECT_EQ(TileWordAt(11, 10) & TileWord::kClassMask, 4u);
    EXPECT_EQ(builder->GetStateByte() & BuilderMark::Working, 0);
    // The same tile again: it is a road already, the step fails and the unit goes idle.
    builder->OrderWork();
    // RunUntilIdle counts from 1 and returns -1 when the limit runs out, so a positive result
    // means the builder did come to rest.
    EXPECT_GT(RunUntilIdle(builder), 0);
    // Going idle alone does not tell why; calling the step directly shows that its own answer is
    // Fail.
    EXPECT_EQ(builder->ExecuteBuildStep(), StepResult::Fail);
}

// The point lies four tiles away. With a point on a neighbouring tile the same order enters Check
// at once; here it is dropped, command included, and does not become a route to the point.
TEST_F(BuilderTest, AWorkOrderAwayFromThePointLeavesTheBuilderIdle)
{
    CBuilderUnit* builder = Make(10, 10);
    builder->SetBuildJobKind(BuildJob::Road);
    ASSERT_EQ(builder->AddBuildPoint(14, 10, 0), 1);
    builder->OrderWork();
    EXPECT_EQ(builder->GetState(), CommandableState::Idle);
    EXPECT_EQ(builder->GetOrder().command, 0);
}

TEST_F(BuilderTest, WithoutMoneyTheBuilderWaitsAndTellsTheOwnerEvery21Ticks)
{
    CWorldPlayer* owner = new CWorldPlayer;
    CBuilderUnit* builder = Make(10, 10);
    builder->SetOwner(owner);
    builder->SetBuildJobKind(BuildJob::Wall);
    services.records[buildertest::kBuilder].numbers[BuilderValue::WallPiece] = kSitedWall;
    ASSERT_EQ(builder->AddBuildPoint(11, 10, 0), 1);
    players.money = 0;
    builder->OrderWork();
    int tick = 0;
    while (builder->GetState() != BuilderState::Waiting && tick++ < 100)
        builder->UpdateState();
    ASSERT_EQ(builder->GetState(), BuilderState::Waiting);
    // Entering the wait may already have told the owner, so the list is emptied to count only the
    // 63 ticks that follow: 63 / 21 = 3 messages.
    players.talks.clear();
    for (int i = 0; i < 63; ++i)
        builder->UpdateState();
    EXPECT_EQ(players.talks, (std::vector<int>{1, 1, 1}));
    // With money the next look starts the step: a site for the piece, paid as it rises.
    players.money = 1;
    // The builder looks for money only every 21 ticks, so one full interval is enough for it to
    // notice the change, wherever in the interval it stands.
    for (int i = 0; i < 21 && builder->GetState() == BuilderState::Waiting; ++i)
        builder->UpdateState();
    EXPECT_EQ(builder->GetState(), BuilderState::Working);
    ASSERT_NE(builder->GetSite(), nullptr);
    EXPECT_EQ(builder->GetSite()->GetClassId(), CConstructionSite::kClassId);
    builder->StopRoute();
    // The builder lives on until TearDown, so it must let go of the owner before the test releases
    // its own reference.
    builder->SetOwner(nullptr);
    owner->Release();
}

TEST_F(BuilderTest, AWallPieceWithoutASiteNeedsItsWholeCost)
{
    CBuilderUnit* builder = Make(10, 10);
    builder->SetBuildJobKind(BuildJob::Wall);
    ASSERT_EQ(builder->AddBuildPoint(11, 10, 0), 1);
    // The second point is only planned, but it already shapes the first piece: with a neighbour on
    // one side, the piece at (11, 10) becomes an end piece.
    ASSERT_EQ(builder->AddBuildPoint(12, 10, 0), 1);
    players.money = 99;
    // The cost is 100 and there is no site to spread it over, so 99 is not enough; the step
    // answers Wait and neither places a piece nor takes money.
    EXPECT_EQ(builder->ExecuteBuildStep(), StepResult::Wait);
    EXPECT_EQ(Listed(ClassId::Passive).size(), 0u);
    players.money = 100;
    EXPECT_EQ(builder->ExecuteBuildStep(), StepResult::Started);
    EXPECT_EQ(players.money, 0);
    EXPECT_EQ(players.spent, 100);
    const std::vector<CGameObject*> pieces = Listed(ClassId::Passive);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0]->GetTileX(), 11);
    // An end piece (record 1) turned towards its planned neighbour on the right.
    EXPECT_EQ(pieces[0]->GetTemplateRef(), buildertest::kWall + 1);
    EXPECT_EQ(pieces[0]->GetHeading(), 192);
    // A piece placed without a site is finished: the watching step ends at once.
    EXPECT_EQ(builder->WorkStep(), 0);
    EXPECT_EQ(builder->GetSite(), nullptr);
}

// A wall stays out of a building's area (the buildings answer which tiles lie in one), also on
// free tiles there; a road may pass.
TEST_F(BuilderTest, NoWallIsLaidInABuildingsArea)
{
    struct CArea : CBuilderBuildings {
        int IsTileInBuildingArea(int x, int y, int layer) override { return x == 11 && y == 10 && layer == 0; }
    } area;
    // The area object lives on the stack, so the binding must be taken back before the test
    // returns.
    ProgramContext().Bind<CBuilderBuildings>(&area);
    CBuilderUnit* builder = Make(10, 10);
    builder->SetBuildJobKind(BuildJob::Wall);
    EXPECT_EQ(builder->AddBuildPoint(11, 10, 0), 0);
    ASSERT_EQ(builder->AddBuildPoint(12, 10, 0), 1);
    EXPECT_EQ(builder->IsJobTileUsable(BuildJob::Wall, 11, 10, 0, 1, 1), 0);
    EXPECT_EQ(builder->IsJobTileUsable(BuildJob::Road, 11, 10, 0, 1, 1), 1);
    // The tile just below the area is usable, so the refusal covers the area's own tiles and not
    // their neighbours.
    EXPECT_EQ(builder->IsJobTileUsable(BuildJob::Wall, 11, 11, 0, 1, 1), 1);
    ProgramContext().Bind<CBuilderBuildings>(nullptr);
}

TEST_F(BuilderTest, AWallPieceWithASiteStartsOnAnyMoney)
{
    services.records[buildertest::kBuilder].numbers[BuilderValue::WallPiece] = kSitedWall;
    CBuilderUnit* builder = Make(10, 10);
    builder->SetBuildJobKind(BuildJob::Wall);
    ASSERT_EQ(builder->AddBuildPoint(11, 10, 0), 1);
    players.money = 1;
    EXPECT_EQ(builder->ExecuteBuildStep(), StepResult::Started);
    // Starting takes nothing, although the piece costs 100: the payment is spread over the
    // building of the site.
    EXPECT_EQ(players.money, 1);
    // The step goes on while the site stands unfinished, unlike a piece placed without one, where
    // the first WorkStep already returns 0.
    EXPECT_EQ(builder->WorkStep(), 1);
}

TEST_F(BuilderTest, AMoveOrderWhileWorkingEndsTheWorkFirst)
{
    CBuilderUnit* builder = Make(10, 10);
    builder->SetBuildJobKind(BuildJob::Road);
    ASSERT_EQ(builder->AddBuildPoint(11, 10, 0), 1);
    builder->OrderWork();
    for (int tick = 0; tick < 100 && builder->GetState() != BuilderState::Working; ++tick)
        builder->UpdateState();
    ASSERT_EQ(builder->GetState(), BuilderState::Working);
    builder->SetOrderArgs(UnitOrder::MoveTo, 3, 3, 0);
    // The move is not carried out yet: the order stays stored while the builder first plays its
    // end animation.
    EXPECT_EQ(builder->ApplyOrder(), 0);
    EXPECT_EQ(builder->GetState(), BuilderState::Ending);
    EXPECT_EQ(builder->GetOrder().command, UnitOrder::MoveTo);
    EXPECT_EQ(builder->GetFrameStep(), -1); // the end animation runs from 4 back to 0
}

TEST_F(BuilderTest, ANewWorkOrderDuringTheWorkEndsItAndTestsAgain)
{
    CBuilderUnit* builder = Make(10, 10);
    builder->SetBuildJobKind(BuildJob::Road);
    ASSERT_EQ(builder->AddBuildPoint(11, 10, 0), 1);
    builder->OrderWork();
    for (int tick = 0; tick < 100 && builder->GetState() != BuilderState::Working; ++tick)
        builder->UpdateState();
    // The order waits for the end of the running work animation, which applies it.
    builder->OrderWork();
    EXPECT_EQ(builder->GetState(), BuilderState::Working);
    // The work animation covers only frames 2 to 4, so ten ticks are enough to reach its end.
    for (int tick = 0; tick < 10 && builder->GetState() == BuilderState::Working; ++tick)
        builder->UpdateState();
    EXPECT_EQ(builder->GetState(), BuilderState::EndingNext);
    for (int tick = 0; tick < 10 && builder->GetState() == BuilderState::EndingNext; ++tick)
        builder->UpdateState();
    // EndingNext leads back to Check, where the new order is tested like a first one; plain Ending
    // leads to Idle.
    EXPECT_EQ(builder->GetState(), BuilderState::Check);
}

TEST_F(BuilderTest, CancellingWithoutClearingLeavesTheEndingStatesAlone)
{
    CBuilderUnit* builder = Make(10, 10);
    builder->SetBuildJobKind(BuildJob::Road);
    ASSERT_EQ(builder->AddBuildPoint(11, 10, 0), 1);
    // The states are forced with SetStateWord, since only the answer of CancelBuildWork matters
    // here. An argument of 0 in a state that is already ending changes neither state nor job kind.
    for (int32_t state : {BuilderState::TurningCancelled, BuilderState::Ending}) {
        builder->SetStateWord(state);
        EXPECT_EQ(builder->CancelBuildWork(0), 0);
        EXPECT_EQ(builder->GetState(), state);
        EXPECT_EQ(builder->GetJobKind(), BuildJob::Road);
    }
    builder->SetStateWord(BuilderState::Check);
    // With 1 the job kind is cleared as well, and the running check is marked as cancelled instead
    // of being cut off to Idle.
    EXPECT_EQ(builder->CancelBuildWork(1), -1);
    EXPECT_EQ(builder->GetState(), BuilderState::CheckCancelled);
    EXPECT_EQ(builder->GetJobKind(), BuildJob::None);
    builder->SetStateWord(CommandableState::Idle);
}

TEST_F(BuilderTest, ARoadStepCountsDownItsTicks)
{
    CBuilderUnit* builder = Make(10, 10);
    builder->SetBuildJobKind(BuildJob::Road);
    ASSERT_EQ(builder->AddBuildPoint(11, 11, 0), 1);
    ASSERT_EQ(builder->ExecuteBuildStep(), StepResult::Started);
    int ticks = 0;
    // Only calls that return nonzero are counted, so the loop makes 31 calls for 30 ticks; the
    // last one finds the work done and leaves the counter at -1.
    while (builder->WorkStep())
        ++ticks;
    EXPECT_EQ(ticks, kRoadTicks);
    EXPECT_EQ(builder->GetWorkTicks(), -1);
}

} // namespace builder_states_test
