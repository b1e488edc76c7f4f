// The builder's terrain work: the trench profile and its progress, levelling, the way out of a
// tile that became too steep and the work-place tests.
#include "tests/units/builder/builder_fixture.h"

namespace builder_work_test {

using buildertest::BuilderTest;

struct SCellPlace {
    int x, y, role;
    bool operator==(const SCellPlace&) const = default;
};

std::vector<SCellPlace> CellsOf(CBuilderUnit* builder)
{
    std::vector<SCellPlace> out;
    for (int32_t i = 0; i < builder->Cells().GetCount(); ++i)
        out.push_back({builder->Cells()[i].x, builder->Cells()[i].y, builder->Cells()[i].role});
    return out;
}

TEST_F(BuilderTest, TheTrenchProfileFollowsTheLine)
{
    struct SCase {
        const char* what;
        std::vector<SBuildPoint> points;
        SJobMark last;
        std::vector<SCellPlace> cells;
    };
    const SCase cases[] = {
        {"start of a trench along y",
         {{20, 20, 1}, {20, 21, 1}},
         {},
         {{20, 20, 1}, {21, 20, 3}, {22, 20, 5}, {19, 20, 5}}},
        {"start of a trench along x",
         {{20, 20, 1}, {21, 20, 1}},
         {},
         {{20, 20, 1}, {20, 21, 3}, {20, 22, 5}, {20, 19, 5}}},
        {"continuing along y, turning towards x + 1",
         {{20, 20, 1}, {21, 20, 1}},
         {20, 19, 1},
         {{20, 20, 0}, {19, 20, 4}}},
        {"continuing along y, turning towards x - 1",
         {{20, 20, 1}, {19, 20, 1}},
         {20, 19, 1},
         {{20, 20, 0}, {21, 20, 2}, {22, 20, 4}}},
        {"continuing straight along y",
         {{20, 20, 1}, {20, 21, 1}},
         {20, 19, 1},
         {{20, 20, 0}, {21, 20, 2}, {19, 20, 4}, {22, 20, 4}}},
        {"end of a trench", {{20, 20, 1}}, {20, 19, 1}, {{20, 20, 1}, {21, 20, 3}, {19, 20, 5}, {22, 20, 5}}},
        {"a single point at the right edge of the map", {{63, 20, 1}}, {}, {{63, 20, 1}, {62, 20, 5}}},
    };
    CBuilderUnit* builder = Make(10, 10);
    for (const SCase& c : cases) {
        builder->SetBuildJobKind(BuildJob::Trench);
        for (const SBuildPoint& p : c.points)
            builder->Points().Add(p);
        builder->LastPoint() = c.last;
        builder->BuildTrenchCells();
        EXPECT_EQ(CellsOf(builder), c.cells) << c.what;
    }
}

TEST_F(BuilderTest, ATrenchCellMovesStepByStepAndFinishesAtOnce)
{
    CBuilderUnit* builder = Make(10, 10);
    builder->SetBuildJobKind(BuildJob::Trench);
    builder->Points().Add({20, 20, 1});
    builder->SetWorkTicks(40);
    builder->Cells().Add(SCellWork{20, 20, 1, 0, 0, 0, 0});
    builder->SetTrenchTargets();
    ASSERT_EQ(builder->Cells().GetCount(), 1);
    // One cell alone: its mean is its own altitude, so a centre cell goes 80 down in 40 ticks.
    EXPECT_EQ(builder->Cells()[0].total, -80);
    EXPECT_EQ(builder->Cells()[0].step, -2);
    builder->Cells()[0].total = -100;
    for (int tick = 0; tick < 40; ++tick)
        EXPECT_EQ(builder->WorkStep(), 1);
    EXPECT_EQ(Ground(20, 20), kFlatGround - 80);
    EXPECT_EQ(builder->WorkStep(), 0);
    EXPECT_EQ(Ground(20, 20), kFlatGround - 100);
    EXPECT_EQ(builder->Cells().GetCount(), 0);
    EXPECT_EQ(builder->GetWorkTicks(), -1);
}

TEST_F(BuilderTest, AFastTrenchStepStaysInTheByteAndKeepsItsSign)
{
    CBuilderUnit* builder = Make(10, 10);
    builder->SetBuildJobKind(BuildJob::Trench);
    builder->Points().Add({20, 20, 1});
    builder->SetWorkTicks(1);
    // A centre cell of a continuing trench goes 160 down in a single tick: more than a byte holds.
    builder->Cells().Add(SCellWork{20, 20, 0, 0, 0, 0, 0});
    builder->SetTrenchTargets();
    ASSERT_EQ(builder->Cells().GetCount(), 1);
    EXPECT_EQ(builder->Cells()[0].total, -160);
    EXPECT_EQ(builder->Cells()[0].step, -127);
    // The tick's change of 127 is more than one write may make; the end writes what is left.
    EXPECT_EQ(builder->WorkStep(), 1);
    EXPECT_EQ(Ground(20, 20), kFlatGround);
    EXPECT_EQ(builder->WorkStep(), 0);
    EXPECT_EQ(Ground(20, 20), kFlatGround - 33);
}

TEST_F(BuilderTest, TrenchCellsOnRoadsHeldCornersOrWaterAreLeftOut)
{
    CBuilderUnit* builder = Make(10, 10);
    builder->SetBuildJobKind(BuildJob::Trench);
    ASSERT_EQ(builder->AddBuildPoint(20, 20, 0), 1);
    // Every corner of the profile touches a road: nothing is dug and the step fails.
    for (int y = 18; y <= 22; ++y)
        for (int x = 17; x <= 24; ++x)
            TileWordAt(x, y) = (TileWordAt(x, y) & ~TileWord::kClassMask) | 4u;
    EXPECT_EQ(builder->ExecuteBuildStep(), StepResult::Fail);
    for (int y = 18; y <= 22; ++y)
        for (int x = 17; x <= 24; ++x)
            TileWordAt(x, y) &= ~TileWord::kClassMask;
    // A corner held by a building and a corner under water drop out; the others stay.
    TileWordAt(22, 19) = TileWord::WithOccupant(TileWordAt(22, 19), 0, 4);
    Planes().waterHeight[TileIndex(19, 20)] = kFlatGround + 10;
    ASSERT_EQ(builder->ExecuteBuildStep(), StepResult::Started);
    EXPECT_EQ(CellsOf(builder), (std::vector<SCellPlace>{{20, 20, 1}, {21, 20, 3}}));
    // The dug tiles are marked in their terrain byte.
    EXPECT_EQ(Planes().terrainKind[TileIndex(20, 20)] & 7, 3);
}

TEST_F(BuilderTest, LevellingMovesMarkedTilesTowardsTheirMean)
{
    CBuilderUnit* builder = Make(10, 10);
    builder->SetBuildJobKind(BuildJob::FlatTerrain);
    ASSERT_EQ(builder->AddBuildPoint(30, 30, 0), 1);
    // Flat ground: nothing to level, the check fails.
    EXPECT_EQ(builder->CheckBuildJob(), 0);
    Ground(30, 30) = kFlatGround + 100;
    Ground(31, 31) = kFlatGround + 60;
    ASSERT_EQ(builder->CheckBuildJob(), 1);
    EXPECT_EQ(builder->GetLevelMask(), 0b1001u);
    EXPECT_EQ(builder->GetLevelHeight(), kFlatGround + 80);
    // Deviation 40, rate 64: 10 ticks; the largest difference from the 4 x 4 mean over them.
    EXPECT_EQ(builder->GetWorkTicks(), 10);
    ASSERT_EQ(builder->ExecuteBuildStep(), StepResult::Started);
    while (builder->WorkStep())
        ;
    EXPECT_EQ(Ground(30, 30), kFlatGround + 80);
    EXPECT_EQ(Ground(31, 31), kFlatGround + 80);
    EXPECT_EQ(Ground(31, 30), kFlatGround);
}

TEST_F(BuilderTest, LevellingNeverWritesAChangeOf64OrMore)
{
    CBuilderUnit* builder = Make(10, 10);
    builder->SetBuildJobKind(BuildJob::FlatTerrain);
    ASSERT_EQ(builder->AddBuildPoint(30, 30, 0), 1);
    Ground(30, 30) = kFlatGround + 300;
    builder->SetLevelPlan(0b0001, kFlatGround, 70);
    builder->SetWorkTicks(3);
    while (builder->WorkStep())
        ;
    EXPECT_EQ(Ground(30, 30), kFlatGround + 300);
}

TEST_F(BuilderTest, ASlowLevellingTakesAtLeastOneTick)
{
    services.records[buildertest::kBuilder].numbers[BuilderValue::LevellingRate] = 1;
    CBuilderUnit* builder = Make(10, 10);
    builder->SetBuildJobKind(BuildJob::FlatTerrain);
    ASSERT_EQ(builder->AddBuildPoint(30, 30, 0), 1);
    Ground(30, 30) = kFlatGround + 100;
    ASSERT_EQ(builder->CheckBuildJob(), 1);
    EXPECT_EQ(builder->GetWorkTicks(), 1);
    EXPECT_GE(builder->GetLevelStep(), 1);
}

TEST_F(BuilderTest, ABuilderOnATileThatBecameBlockedGetsOneWayOut)
{
    CBuilderUnit* builder = Make(10, 10);
    const uint32_t joins = TileWord::kJoins;
    auto setKind = [](int x, int y, uint32_t kind) {
        TileWordAt(x, y) = (TileWordAt(x, y) & ~(TileWord::kClassMask | TileWord::kJoins)) | kind;
    };
    for (int y = 9; y <= 11; ++y)
        for (int x = 9; x <= 11; ++x)
            setKind(x, y, 0);
    // A usable own tile: nothing changes.
    builder->FreeOwnTile();
    EXPECT_EQ(TileWordAt(10, 10) & joins, 0u);
    // Own tile and the tile to the right rock: the way right opens (bit e1 of the right tile).
    setKind(10, 10, 11);
    setKind(11, 10, 11);
    builder->FreeOwnTile();
    EXPECT_EQ(TileWordAt(11, 10) & joins, TileWord::kJoinLeft);
    EXPECT_EQ(TileWordAt(10, 10) & joins, 0u);
    // Once open, nothing more is set.
    builder->FreeOwnTile();
    EXPECT_EQ(TileWordAt(11, 10) & joins, TileWord::kJoinLeft);
    // The first blocked neighbour in the order N, NE, E ... decides.
    setKind(11, 10, 0);
    setKind(10, 9, 11);
    builder->FreeOwnTile();
    EXPECT_EQ(TileWordAt(10, 10) & joins, TileWord::kJoinUp);
}

TEST_F(BuilderTest, TheWorkPlaceDependsOnTheJob)
{
    CBuilderUnit* builder = Make(10, 10);
    struct SCase {
        int kind, x, y, at;
    };
    const SCase cases[] = {
        {BuildJob::Wall, 21, 20, 1},   {BuildJob::Wall, 21, 21, 0},   {BuildJob::Wall, 20, 20, 0},
        {BuildJob::Trench, 22, 22, 1}, {BuildJob::Trench, 20, 20, 0}, {BuildJob::Trench, 23, 20, 0},
        {BuildJob::Road, 21, 21, 1},   {BuildJob::Road, 22, 20, 0},   {BuildJob::FlatTerrain, 19, 19, 1},
    };
    for (const SCase& c : cases) {
        builder->SetBuildJobKind(c.kind);
        builder->Points().Add({20, 20, 1});
        EXPECT_EQ(builder->IsAtWorkPlace(c.x, c.y, 0), c.at) << c.kind << ": " << c.x << "," << c.y;
    }
    // A trench whose finished point is known accepts that point's tile too.
    builder->SetBuildJobKind(BuildJob::Trench);
    builder->Points().Add({20, 20, 1});
    builder->PrevPoint() = SJobMark{30, 30, 1};
    EXPECT_EQ(builder->IsAtWorkPlace(30, 30, 0), 1);
}

TEST_F(BuilderTest, TheTrenchWorkPointLiesBesideTheFirstPoint)
{
    CBuilderUnit* builder = Make(10, 10);
    builder->SetBuildJobKind(BuildJob::Trench);
    ASSERT_EQ(builder->AddBuildPoint(20, 20, 0), 1);
    ASSERT_EQ(builder->AddBuildPoint(20, 21, 0), 1);
    // The tile away from the second point.
    builder->FindWorkPoint();
    EXPECT_EQ(builder->GetWorkX(), 20);
    EXPECT_EQ(builder->GetWorkY(), 19);
    EXPECT_EQ(builder->Cells().GetCount(), 0);
    // A wall stands on one of the four sides of its point, the nearest to the builder.
    builder->SetBuildJobKind(BuildJob::Wall);
    ASSERT_EQ(builder->AddBuildPoint(12, 20, 0), 1);
    builder->FindWorkPoint();
    EXPECT_EQ(builder->GetWorkX(), 12);
    EXPECT_EQ(builder->GetWorkY(), 19);
}

} // namespace builder_work_test
