// Bridge jobs of the builder: planning from a line, the bank works, the pieces one by one, the
// far bank's end works; continuing a standing bridge; the line and point methods of the script
// and their built-ins.
#include "platform/x86/guest_handles.h"
#include "script/builtins/builtin_table.h"
#include "script/builtins/native_table.h"
#include "tests/support/fuzz.h"
#include "tests/units/builder/bridge_fixture.h"
#include "units/builder/immediate_lines.h"
#include "units/unit_services.h"

namespace bridge_jobs_test {

using namespace bridgetest;

// Runs the builder's work until the step is over (at most `limit` ticks).
void WorkOut(CBuilderUnit* builder, int limit = 500)
{
    for (int tick = 0; tick < limit && builder->WorkStep(); ++tick) {
    }
}

TEST_F(BridgeTest, ANarrowBridgeJobRunsFromTheBankWorksThroughThePiecesToTheEndWorks)
{
    struct SCase {
        int fromX, toX, builderX;
        int startX, landingX;
        int bankX; // the tile behind the start the builder shapes the bank from
        int endHeading;
    };
    const SCase cases[] = {
        {kLakeLeft - 1, 34, 20, kLakeLeft - 1, kLakeRight, kLakeLeft - 2, 64},
        {kLakeRight, 18, 33, kLakeRight, kLakeLeft - 1, kLakeRight + 1, 192},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.fromX);
        Lake();
        CBuilderUnit* builder = BridgeBuilder(c.builderX, 20);
        EXPECT_EQ(builder->SetBuildJobKind(BuildJob::NarrowBridge), BuildJob::NarrowBridge);
        ASSERT_EQ(builder->AddBuildLine(c.fromX, 20, 0, c.toX, 20, 0), 1);
        CBuilderUnit::SBridgeWork w = builder->GetBridgeWork();
        EXPECT_EQ(w.bankWorks, 1);
        EXPECT_EQ(w.pointIndex, 0);
        EXPECT_EQ(w.deckHeight, kLand);
        EXPECT_EQ(builder->Points().GetCount(), 8);
        EXPECT_EQ(std::abs(builder->GetWorkX() - c.bankX) + std::abs(builder->GetWorkY() - 20), 1)
            << "the builder stands next to the tile behind the start";
        EXPECT_EQ(w.workCells, 2) << "the two land-side corners of the start (the bed lies below the deck)";
        EXPECT_EQ(builder->Cells().GetCount(), 4) << "and those of the far end";
        EXPECT_EQ(builder->GetBuildPointX(), builder->GetWorkX());
        EXPECT_EQ(builder->HasBuildPoints(), 1);
        EXPECT_EQ(builder->IsLastBuildPoint(), 0);

        // A rock under the middle of the lake reaches up to the deck: the piece laid over it
        // lowers it below the deck.
        Ground(27, 20) = uint16_t(kLand);
        // Bank works, then each piece from the start to the landing.
        EXPECT_EQ(builder->ExecuteBuildStep(), StepResult::Started);
        WorkOut(builder);
        int pieces = 0;
        while (builder->NextBuildPoint()) {
            w = builder->GetBridgeWork();
            if (w.endWorks != 0)
                break;
            const SBuildPoint p = builder->Points()[w.pointIndex];
            EXPECT_EQ(builder->GetBuildPointX(), p.x);
            builder->FindWorkPoint();
            if (pieces > 0) {
                EXPECT_EQ(std::abs(builder->GetWorkX() - p.x), 1) << "standing on the piece before it";
            }
            ASSERT_EQ(builder->ExecuteBuildStep(), StepResult::Started) << pieces;
            WorkOut(builder);
            EXPECT_TRUE(IsBridgeTile(p.x, p.y));
            ++pieces;
        }
        EXPECT_EQ(pieces, 8);
        EXPECT_EQ(int(Ground(27, 20)), kLand - 20) << "the ground gave way to the deck";
        EXPECT_EQ(int(Ground(28, 21)), kBed) << "ground below the deck stays";
        w = builder->GetBridgeWork();
        ASSERT_EQ(w.endWorks, 1);
        EXPECT_EQ(w.heading, c.endHeading);
        EXPECT_EQ(builder->IsLastBuildPoint(), 1);
        EXPECT_EQ(builder->GetBuildPointZ(), 0);
        EXPECT_EQ(builder->ExecuteBuildStep(), StepResult::Started);
        WorkOut(builder);
        EXPECT_EQ(builder->NextBuildPoint(), 0) << "the job is over";
        EXPECT_EQ(builder->HasBuildPoints(), 0);
        const int farCorner = c.landingX + (c.landingX > c.startX ? 1 : 0);
        EXPECT_EQ(Planes().terrainKind[TileIndex(farCorner, 20)] & 7, 3) << "the far bank was worked";
        EXPECT_EQ(builder->GetJobKind(), BuildJob::NarrowBridge);
    }
}

TEST_F(BridgeTest, ABridgeJobOnAStandingBridgeSkipsTheBankAndTheBuiltPieces)
{
    ASSERT_EQ(EditorPlaceNarrowBridge(kLakeLeft - 1, 20, 0, 34, 20, 0, kBridge), 1);
    CBuilderUnit* builder = BridgeBuilder(20, 22);
    builder->SetBuildJobKind(BuildJob::NarrowBridge);
    ASSERT_EQ(builder->AddBuildLine(kLakeLeft - 1, 20, 0, 34, 20, 0), 1);
    const CBuilderUnit::SBridgeWork w = builder->GetBridgeWork();
    EXPECT_EQ(w.bankWorks, 0);
    ASSERT_EQ(w.pointIndex, 8) << "the eight standing pieces are skipped";
    EXPECT_EQ(builder->Points()[8].x, kLakeRight + 1);
    EXPECT_EQ(builder->GetWorkX(), kLakeRight) << "the builder stands on the last standing piece";
    EXPECT_EQ(builder->GetWorkY(), 20);
}

TEST_F(BridgeTest, BridgeJobsThatCannotStartOrEnd)
{
    CBuilderUnit* builder = BridgeBuilder(20, 20);
    // The start refused: nothing is planned.
    builder->SetBuildJobKind(BuildJob::NarrowBridge);
    EXPECT_EQ(builder->AddBuildLine(kLakeLeft - 3, 20, 0, 34, 20, 0), 0);
    EXPECT_EQ(builder->HasBuildPoints(), 0);
    EXPECT_EQ(builder->AddBuildLine(kLakeLeft - 1, 20, 1, 34, 20, 0), 0) << "the tunnel layer";
    // No bridge piece in the template: no job.
    CBuilderUnit* bare = Make(20, 24, kBareBuilder);
    bare->SetBuildJobKind(BuildJob::NarrowBridge);
    EXPECT_EQ(bare->AddBuildLine(kLakeLeft - 1, 20, 0, 34, 20, 0), 0);

    // A line that ends in the water has no landing: no far end, no end works.
    ASSERT_EQ(builder->AddBuildLine(kLakeLeft - 1, 20, 0, kLakeLeft + 3, 20, 0), 1);
    EXPECT_EQ(builder->GetBridgeWork().endCode, 255);
    EXPECT_EQ(builder->AddBuildLine(kLakeLeft - 1, 20, 0, kLakeLeft + 3, 20, 0), 0) << "only from an empty list";
    EXPECT_EQ(builder->ExecuteBuildStep(), StepResult::Started);
    WorkOut(builder);
    int pieces = 0;
    while (builder->NextBuildPoint()) {
        ASSERT_EQ(builder->GetBridgeWork().endWorks, 0);
        ASSERT_EQ(builder->ExecuteBuildStep(), StepResult::Started);
        WorkOut(builder);
        ++pieces;
    }
    EXPECT_EQ(pieces, 5);
    EXPECT_EQ(builder->HasBuildPoints(), 0);
}

TEST_F(BridgeTest, APieceWhosePredecessorWasNotBuiltIsWorkedFromItsOwnTile)
{
    CBuilderUnit* builder = BridgeBuilder(20, 20);
    builder->SetBuildJobKind(BuildJob::NarrowBridge);
    ASSERT_EQ(builder->AddBuildLine(kLakeLeft - 1, 20, 0, 34, 20, 0), 1);
    ASSERT_EQ(builder->NextBuildPoint(), 1); // the bank works end without being done
    ASSERT_EQ(builder->NextBuildPoint(), 1); // the first piece is passed over
    ASSERT_EQ(builder->GetBridgeWork().pointIndex, 1);
    int x = 0, y = 0;
    EXPECT_EQ(builder->FindBridgeWorkPoint(1, &x, &y), 0);
    builder->FindWorkPoint();
    EXPECT_EQ(builder->GetWorkX(), kLakeLeft);
    EXPECT_EQ(builder->GetWorkY(), 20);
    EXPECT_EQ(builder->GetWorkLayer(), 0);
}

TEST_F(BridgeTest, LineJobsTakeTracedLinesWithoutTheirUnusableStart)
{
    CBuilderUnit* builder = Make(10, 30);
    builder->SetBuildJobKind(BuildJob::Road);
    for (int x = 10; x < 13; ++x)
        TileWordAt(x, 10) = TileWord::kClassRock;
    EXPECT_EQ(builder->AddBuildLine(10, 10, 0, 15, 10, 1), 0) << "the tunnel layer";
    EXPECT_EQ(builder->AddBuildLine(10, 10, 0, 99, 10, 0), 0) << "outside the world";
    ASSERT_EQ(builder->AddBuildLine(10, 10, 0, 15, 10, 0), 1);
    ASSERT_GT(builder->Points().GetCount(), 0);
    EXPECT_EQ(builder->Points()[0].flag, 1);
    EXPECT_EQ(builder->GetBuildPointX(), builder->Points()[0].x);
    const int32_t before = builder->Points().GetCount();
    // A further line is appended whole, flags included.
    ASSERT_EQ(builder->AddBuildLine(10, 12, 0, 12, 12, 0), 1);
    EXPECT_GT(builder->Points().GetCount(), before);
    SBuildPoint current;
    EXPECT_EQ(builder->GetCurrentPoint(&current), 1);
    EXPECT_EQ(current, builder->Points()[0]);
    CBuildPointArray rest;
    EXPECT_EQ(builder->CopyRemainingPoints(rest), 1);
    EXPECT_EQ(rest.GetCount(), builder->Points().GetCount());

    // All unusable: nothing is kept.
    builder->SetBuildJobKind(BuildJob::Wall);
    EXPECT_EQ(builder->AddBuildLine(10, 10, 0, 12, 10, 0), 0);
    EXPECT_EQ(builder->HasBuildPoints(), 0);
    EXPECT_EQ(builder->GetBuildPointX(), 10) << "the own tile without points";
    EXPECT_EQ(builder->GetCurrentPoint(&current), 0);
    EXPECT_EQ(builder->IsSiteReady(), 1);
}

TEST_F(BridgeTest, TheBuilderBuiltinsCallTheJobMethods)
{
    CGuestHandles handles;
    BindUnitServices(&handles);
    CBuilderUnit* builder = BridgeBuilder(20, 20);
    auto call = [&](int index, CGameObject* receiver, std::vector<uint32_t> args = {}) {
        std::vector<uint32_t> words{receiver != nullptr ? handles.HandleOf(static_cast<CRefPersistent*>(receiver)) : 0};
        words.insert(words.end(), args.begin(), args.end());
        words.resize(size_t(GetBuiltinDescriptor(index).WordCount()), 0);
        SBuiltinCall c{index, words};
        return int32_t(CallBuiltin(c));
    };
    for (int index = 278; index <= 298; ++index)
        EXPECT_EQ(call(index, nullptr, {1, 2, 3, 4, 5, 6}), 0) << "a null receiver: " << index;
    EXPECT_EQ(call(294, builder, {6}), 6);
    EXPECT_EQ(call(287, builder, {uint32_t(kLakeLeft - 1), 20, 0, 34, 20, 0}), 1);
    EXPECT_EQ(call(280, builder), 1);
    EXPECT_EQ(call(283, builder), builder->GetWorkX());
    EXPECT_EQ(call(282, builder), 20);
    EXPECT_EQ(call(281, builder), 0);
    EXPECT_EQ(call(278, builder), 0);
    EXPECT_EQ(call(279, builder), 1);
    EXPECT_EQ(call(283, builder), kLakeLeft - 1) << "the first piece";
    EXPECT_EQ(call(284, builder), -1);
    EXPECT_EQ(call(293, builder), 6) << "the kind stays";
    EXPECT_EQ(call(280, builder), 0);

    // Scripts pass any words: a run of calls decoded from mutated bytes (built-in, then six
    // argument words of which the low byte is taken signed, so coordinates fall in, around and
    // far outside the world) must neither crash nor leave the job inconsistent.
    auto callsOf = [](std::initializer_list<std::vector<int8_t>> calls) {
        testsupport::Bytes bytes;
        for (const auto& c : calls)
            for (int8_t b : c)
                bytes.push_back(uint8_t(b));
        return bytes;
    };
    const std::vector<testsupport::Bytes> seeds = {
        callsOf({{294 - 278, 6}, {287 - 278, 23, 20, 0, 34, 20, 0}, {279 - 278}, {279 - 278}, {283 - 278}}),
        callsOf({{294 - 278, 5}, {287 - 278, 23, 19, 0, 34, 20, 0}, {290 - 278}, {279 - 278}, {278 - 278}}),
        callsOf({{294 - 278, 7}, {287 - 278, 10, 10, 0, -20, 90, 0}, {286 - 278, 3, 4, 0}, {279 - 278}}),
    };
    testsupport::FuzzReader(seeds, 400, [&](const uint8_t* data, size_t size) {
        builder->SetBuildJobKind(0);
        size_t at = 0;
        while (at < size) {
            const int index = 278 + data[at++] % 21;
            if (index == 297 || index == 298)
                continue; // orders would start the state machine: not what is tested here
            std::vector<uint32_t> args;
            for (int i = 0; i < 6; ++i)
                args.push_back(uint32_t(int32_t(int8_t(at < size ? data[at++] : 0))));
            call(index, builder, args);
            // The point to work on always lies in the world.
            const STileRect inside{0, 0, 64, 64};
            ASSERT_TRUE(inside.Contains(builder->GetBuildPointX(), builder->GetBuildPointY())) << index;
        }
        WorkOut(builder, 50);
    });
    BindUnitServices(nullptr);
}

} // namespace bridge_jobs_test
