// The builder's saved form (round trips and damaged streams), its build commands and what ends
// a job.
#include "core/containers/array_stream.h"
#include "players/world/world_player.h"
#include "support/fuzz.h"
#include "support/owned_stream.h"
#include "tests/units/builder/builder_fixture.h"

namespace builder_unit_test {

using buildertest::BuilderTest;
using buildertest::kBareBuilder;
using buildertest::kBuilder;

// A trench job in the middle of its work: points, finished points, cells under way.
void StartTrench(CBuilderUnit* builder)
{
    // The job kind goes in before the points, as in the other tests that add build points.
    builder->SetBuildJobKind(BuildJob::Trench);
    // Four points in a line along y at x = 20. A failed ASSERT here returns from this helper only;
    // the calling test runs on.
    for (int y = 10; y <= 13; ++y)
        ASSERT_EQ(builder->AddBuildPoint(20, y, 0), 1);
    // This step takes up the first point and fills the cell array, so it must come before the
    // first WorkStep.
    ASSERT_EQ(builder->ExecuteBuildStep(), StepResult::Started);
    // Five ticks of the countdown are used up here; the resume test counts on kTrenchTicks - 5
    // being left.
    for (int i = 0; i < 5; ++i)
        builder->WorkStep();
}

TEST_F(BuilderTest, AnEmptyJobLoadsBackEmpty)
{
    CBuilderUnit* builder = Make(5, 5);
    const std::vector<uint8_t> saved = objecttest::SaveObject(builder);
    auto* loaded = static_cast<CBuilderUnit*>(objecttest::LoadObject(saved));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetClassId(), ClassId::BuilderUnit);
    EXPECT_EQ(loaded->GetJobKind(), BuildJob::None);
    EXPECT_EQ(loaded->Points().GetCount(), 0);
    EXPECT_EQ(loaded->Cells().GetCount(), 0);
    // -1 stands for no work under way; 0 would not mean the same, since a countdown can reach it.
    EXPECT_EQ(loaded->GetWorkTicks(), -1);
    // Saving the copy again compares the whole saved form, including fields that no getter above
    // reads.
    EXPECT_TRUE(effecttest::SameSavedForm(objecttest::SaveObject(loaded), saved));
    loaded->Release();
}

TEST_F(BuilderTest, ATrenchSavedMidWayResumesAlike)
{
    CBuilderUnit* builder = Make(19, 11);
    StartTrench(builder);
    // With no cells under way the comparison loop below would pass without comparing anything.
    ASSERT_GT(builder->Cells().GetCount(), 0);
    const std::vector<uint8_t> saved = objecttest::SaveObject(builder);
    auto* loaded = static_cast<CBuilderUnit*>(objecttest::LoadObject(saved));
    ASSERT_NE(loaded, nullptr);
    // Both saved forms must be compared before any further WorkStep, which moves the countdown on.
    EXPECT_TRUE(effecttest::SameSavedForm(objecttest::SaveObject(loaded), saved));
    EXPECT_EQ(loaded->GetWorkTicks(), builder->GetWorkTicks());
    ASSERT_EQ(loaded->Cells().GetCount(), builder->Cells().GetCount());
    for (int32_t i = 0; i < loaded->Cells().GetCount(); ++i)
        EXPECT_EQ(loaded->Cells()[i], builder->Cells()[i]);
    // Both finish on the same tick: the loaded copy's countdown is the original's.
    int originalTicks = 0, loadedTicks = 0;
    // Counts the calls that return non-zero. The last call, which returns 0 and ends the work, is
    // not counted, so n ticks left give a count of n.
    while (builder->WorkStep())
        ++originalTicks;
    while (loaded->WorkStep())
        ++loadedTicks;
    EXPECT_EQ(loadedTicks, originalTicks);
    // Equal counts could both be wrong, so this also pins the number: the full trench time less
    // the five ticks spent in StartTrench.
    EXPECT_EQ(loadedTicks, buildertest::kTrenchTicks - 5);
    loaded->Release();
}

TEST_F(BuilderTest, ACellArrayKeepsItsGrowStepWhenTheStreamSaysMinusOne)
{
    CCellWorkArray cells;
    // An empty array with a grow step of 7, a value the load can be seen to keep or overwrite.
    cells.SetSize(0, 7, 1);
    std::string bytes;
    auto put = [&](auto value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
    // The saved array is a 32-bit element count, a 32-bit grow step, then the elements: here four
    // single bytes and three 32-bit integers for one cell.
    put(uint32_t(1));
    put(int32_t(-1));
    // The fourth byte is read as signed: 0xFE comes back as -2.
    for (uint8_t b : {uint8_t(3), uint8_t(4), uint8_t(1), uint8_t(0xFE)})
        put(b);
    for (int32_t v : {-100, -6, 1900})
        put(v);
    auto stream = testsupport::MakeOwnedStream(bytes);
    ASSERT_EQ(cells.Load(stream.get()), 1);
    EXPECT_EQ(cells.GetGrowStep(), 7);
    ASSERT_EQ(cells.GetCount(), 1);
    EXPECT_EQ(cells[0], (SCellWork{3, 4, 1, -2, -100, -6, 1900}));
}

// A grow step no array of the program ever had (a few damaged bytes would ask for gigabytes at
// the next growth) refuses the saved array before it takes it.
TEST_F(BuilderTest, TheBuildersArraysRefuseAStoredGrowStepPastTheCap)
{
    struct SCase {
        int32_t growStep;
        int loaded;
    };
    // The cases sit on both sides of each limit: the cap itself loads and cap + 1 does not; -1
    // loads as "keep your own step" while -2 is refused.
    const SCase cases[] = {{-1, 1},         {64, 1}, {kMaxStoredGrowStep, 1}, {kMaxStoredGrowStep + 1, 0},
                           {0x7FFFFFFF, 0}, {-2, 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.growStep);
        std::string bytes;
        auto put = [&](auto value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
        // A count of zero means no element data follows, so the same bytes suit both array types
        // and the grow step alone decides the result.
        put(uint32_t(0));
        put(c.growStep);
        CCellWorkArray cells;
        auto cellStream = testsupport::MakeOwnedStream(bytes);
        EXPECT_EQ(cells.Load(cellStream.get()), c.loaded);
        CBuildPointArray points;
        auto pointStream = testsupport::MakeOwnedStream(bytes);
        EXPECT_EQ(points.Load(pointStream.get()), c.loaded);
        if (c.loaded == 0) {
            EXPECT_EQ(cellStream->GetError(), kStreamRefused);
            // A fresh array has grow step 0; finding it unchanged shows the check comes before the
            // assignment.
            EXPECT_EQ(points.GetGrowStep(), 0) << "the array never took it";
        }
    }
}

TEST_F(BuilderTest, DamagedSavesNeverCrashTheLoad)
{
    CBuilderUnit* builder = Make(19, 11);
    StartTrench(builder);
    // Bridge work is filled in as well, so the seed holds non-zero bridge fields next to the
    // trench job.
    builder->SetBridgeWork(CBuilderUnit::SBridgeWork{1, 0, 3, 1, {1, 2, 3, 4}, 2, 5, 2100, 64, 1, 2});
    const std::vector<uint8_t> seed = objecttest::SaveObject(builder);
    // Two seeds: a builder with work under way and an idle one.
    testsupport::FuzzReader({seed, objecttest::SaveObject(Make(30, 30))}, 1500, [&](const uint8_t* data, size_t size) {
        objecttest::SRecordedLoad load = objecttest::LoadRecorded(data, size, 2);
        // Damaged bytes may yield objects of other classes; the cast passes over those, and over
        // null entries.
        for (CRefPersistent* object : load.read)
            if (auto* loaded = dynamic_cast<CBuilderUnit*>(object)) {
                // Whatever was read, the work of one tick stays inside its arrays.
                loaded->IsAtWorkPlace(20, 20, 0);
                loaded->RefreshWorkTerrain();
                loaded->WorkStep();
            }
        objecttest::ReleaseRecordedLoad(load);
    });
}

TEST_F(BuilderTest, TheTemplateEnablesTheBuildCommands)
{
    CBuilderUnit* full = Make(5, 5);
    CBuilderUnit* bare = Make(7, 5, kBareBuilder);
    for (int command = 29; command <= 34; ++command) {
        const bool bridge = command >= 33;
        EXPECT_EQ(full->IsCommandEnabled(command), bridge ? 0 : 1) << command;
        EXPECT_EQ(bare->IsCommandEnabled(command), 0) << command;
    }
    // The unit already exists when its record changes, so the answers below show that the template
    // is consulted at each call, not remembered from creation.
    services.records[kBuilder].numbers[BuilderValue::RoadTicks] = 0;
    services.records[kBuilder].numbers[BuilderValue::BridgePiece] = buildertest::kWall;
    // Command 32 needs a non-zero RoadTicks, while 33 and 34 need a bridge piece in the template.
    EXPECT_EQ(full->IsCommandEnabled(32), 0);
    EXPECT_EQ(full->IsCommandEnabled(33), 1);
    EXPECT_EQ(full->IsCommandEnabled(34), 1);
}

TEST_F(BuilderTest, StopRouteClearsTheJobButLeavesTheCells)
{
    CBuilderUnit* builder = Make(19, 11);
    StartTrench(builder);
    const int32_t cells = builder->Cells().GetCount();
    builder->StopRoute();
    EXPECT_EQ(builder->GetJobKind(), BuildJob::None);
    EXPECT_EQ(builder->Points().GetCount(), 0);
    EXPECT_EQ(builder->GetPointIndex(), -1);
    EXPECT_EQ(builder->GetWorkTicks(), -1);
    // Cells outlive the job here, so a non-empty cell array does not prove that a job is running;
    // the job kind does.
    EXPECT_EQ(builder->Cells().GetCount(), cells);
}

TEST_F(BuilderTest, OnlyAnAlliedNewOwnerKeepsTheJob)
{
    // The builder's owner counts player 3 (bit 0x0004) as its ally.
    struct SAllies : effecttest::CFakePlayers {
        uint16_t GetAllyMask(CWorldPlayer*) override { return 0x0004; }
        // Tested against the mask 0x0004, the ally's bit matches (0x0004 & 0x0004) and the other
        // player's does not (0x0008 & 0x0004 = 0). Any other player, the owner included, gets
        // 0x0001.
        uint16_t GetPlayerBit(CWorldPlayer* p) override { return p == ally ? 0x0004 : p == other ? 0x0008 : 0x0001; }
        CWorldPlayer* ally = nullptr;
        CWorldPlayer* other = nullptr;
    } allies;
    CWorldPlayer* owner = new CWorldPlayer;
    CWorldPlayer* ally = new CWorldPlayer;
    CWorldPlayer* other = new CWorldPlayer;
    allies.ally = ally;
    allies.other = other;
    // The context now refers to a local object, so the fixture's players must be bound again
    // before this test returns.
    ProgramContext().Bind<CActiveWorld>(&allies);
    CBuilderUnit* builder = Make(19, 11);
    builder->SetOwner(owner);
    StartTrench(builder);
    builder->ChangeOwner(ally);
    EXPECT_EQ(builder->GetJobKind(), BuildJob::Trench);
    // This change starts from the ally's ownership, but the fake returns the same mask for every
    // player, so the job is dropped.
    builder->ChangeOwner(other);
    EXPECT_EQ(builder->GetJobKind(), BuildJob::None);
    // The builder lets go of its owner before the players are released below, so it is not left
    // pointing at one of them.
    builder->SetOwner(nullptr);
    ProgramContext().Bind<CActiveWorld>(&players);
    for (CWorldPlayer* player : {owner, ally, other})
        player->Release();
}

} // namespace builder_unit_test
