// The placement cursor's saved block: a half-finished line, the switches, the power discs and the
// order-mark groups read back as they were written; a block with a position off the grid, a
// layer other than 0 or 1 or an unknown kind or state refuses the stream and leaves the cursor
// idle without marks; damaged blocks never crash the reader.
#include "interface/placement/placement_cursor.h"
#include "interface/placement/placement_host.h"
#include "interface/placement/placement_objects.h"

#include "core/io/saved/object_stream.h"
#include "core/io/streams/memory_stream.h"
#include "support/fuzz.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace placement_cursor_save_test {
namespace {

using testsupport::Bytes;

// The cursor's block written through an object stream.
Bytes SaveCursor(CPlacementCursor& cursor)
{
    void* data = nullptr;
    int length = 0;
    {
        CObjectStream stream(std::make_unique<CMemoryStream>(&data, &length, kStreamWrite));
        EXPECT_EQ(cursor.Save(stream), 1);
        stream.Detach();
    }
    const auto* p = static_cast<const uint8_t*>(data);
    Bytes bytes(p, p + length);
    std::free(data);
    return bytes;
}

// Reads the block into the cursor: the result of Load and whether the stream stayed good.
std::pair<int, bool> LoadCursor(CPlacementCursor& cursor, const Bytes& bytes)
{
    void* data = std::malloc(bytes.size() + 1);
    if (!bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    int length = static_cast<int>(bytes.size());
    int result = 0;
    bool good = false;
    {
        CObjectStream stream(std::make_unique<CMemoryStream>(&data, &length, kStreamRead));
        result = cursor.Load(stream);
        good = stream.IsGood();
        stream.Detach();
    }
    std::free(data);
    return {result, good};
}

// A cursor half way through a line, with a power disc, only the build orders shown and one
// group of two marks.
void Prepare(CPlacementCursor& cursor)
{
    cursor.StartLinePlacement(uint8_t(kLayerModeBoth), int32_t(29));
    cursor.OnClick(10, 12, 0);
    cursor.CheckPlacement(14, 12, 0, 1, -1);
    cursor.ToggleAllOrders();
    auto group = std::make_unique<SOrderMarkGroup>();
    group->kind = eOrderGroupUnit;
    group->queuePosition = 2;
    group->queueLength = 5;
    SOrderMark point;
    point.kind = eOrderMarkPoint;
    point.state = 2;
    point.validMark = 10;
    point.point = STilePosition{30, 31, 1};
    group->marks.push_back(std::move(point));
    SOrderMark line;
    line.kind = eOrderMarkLine;
    line.state = 1;
    line.cells.Add(SMapPosition{5, 6, 1});
    line.cells.Add(SMapPosition{6, 6, 0});
    group->marks.push_back(std::move(line));
    cursor.OrderGroups().push_back(std::move(group));
}

TEST(PlacementCursorSave, AHalfFinishedLineAndTheOrderMarksReadBack)
{
    CPlacementCursor saved;
    Prepare(saved);
    ASSERT_EQ(saved.GetState(), ePlacementLineSecond);
    const Bytes bytes = SaveCursor(saved);

    CPlacementCursor loaded;
    EXPECT_EQ(LoadCursor(loaded, bytes), (std::pair<int, bool>{1, true}));
    EXPECT_EQ(loaded.GetKind(), ePlacementLine);
    EXPECT_EQ(loaded.GetState(), ePlacementLineSecond);
    STilePosition a, b;
    loaded.GetLineEnds(&a, &b);
    EXPECT_EQ(a, (STilePosition{10, 12, 0}));
    EXPECT_EQ(b, (STilePosition{14, 12, 0}));
    EXPECT_EQ(loaded.GetCells().GetCount(), saved.GetCells().GetCount());
    EXPECT_FALSE(loaded.AreAllOrdersShown());
    ASSERT_EQ(loaded.OrderGroups().size(), 1u);
    const SOrderMarkGroup& group = *loaded.OrderGroups()[0];
    EXPECT_EQ(group.queuePosition, 2);
    EXPECT_EQ(group.queueLength, 5);
    ASSERT_EQ(group.marks.size(), 2u);
    EXPECT_EQ(group.marks[0].point, (STilePosition{30, 31, 1}));
    EXPECT_EQ(group.marks[1].cells.GetCount(), 2);
    EXPECT_EQ(SaveCursor(loaded), bytes) << "written again the same";

    // No groups: the count 0 and the grow step; loading it empties the groups.
    CPlacementCursor empty;
    const Bytes none = SaveCursor(empty);
    EXPECT_EQ(LoadCursor(loaded, none).first, 1);
    EXPECT_TRUE(loaded.OrderGroups().empty());
}

// The offsets of the fields the damage goes into: the kind byte is the fifth, the state byte
// follows the world player's reference and the pending flag.
TEST(PlacementCursorSave, ADamagedBlockLeavesTheCursorIdleWithoutMarks)
{
    CPlacementCursor saved;
    Prepare(saved);
    const Bytes good = SaveCursor(saved);
    constexpr size_t kKind = 4;
    constexpr size_t kState = 4 + 1 + 1 + 4 + 4 + 1 + 4 + 4 + 4 + 4;
    constexpr size_t kFirstCellX = kState + 1 + 8;
    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
    };
    for (const Case& c : std::initializer_list<Case>{{"an unknown kind", kKind, 99},
                                                     {"a state the kind does not have", kState, 6},
                                                     {"an unknown state", kState, 40},
                                                     {"a cell off the grid", kFirstCellX + 1, 0x02}}) {
        Bytes damaged = good;
        damaged[c.offset] = c.value;
        CPlacementCursor loaded;
        const auto [result, streamGood] = LoadCursor(loaded, damaged);
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_FALSE(streamGood) << c.what;
        EXPECT_EQ(loaded.GetState(), ePlacementIdle) << c.what;
        EXPECT_TRUE(loaded.OrderGroups().empty()) << c.what;
        EXPECT_EQ(loaded.GetCells().GetCount(), 0) << c.what;
    }

    // A mark on the tunnel level's layer 2 is refused as well.
    CPlacementCursor layered;
    Prepare(layered);
    layered.OrderGroups()[0]->marks[0].point.layer = 2;
    CPlacementCursor loaded;
    EXPECT_EQ(LoadCursor(loaded, SaveCursor(layered)).first, 0);
    EXPECT_TRUE(loaded.OrderGroups().empty());
}

TEST(PlacementCursorSaveFuzz, DamagedBlocksNeverCrashTheReader)
{
    CPlacementCursor saved;
    Prepare(saved);
    CPlacementCursor idle;
    std::vector<Bytes> seeds{SaveCursor(saved), SaveCursor(idle)};
    int read = 0;
    testsupport::FuzzReader(seeds, 3000, [&](const uint8_t* data, size_t size) {
        CPlacementCursor cursor;
        read += LoadCursor(cursor, Bytes(data, data + size)).first;
        // Whatever was accepted is a state the cursor can draw.
        EXPECT_LT(cursor.GetKind(), kPlacementKinds);
        EXPECT_LT(cursor.GetState(), kPlacementStates);
    });
    EXPECT_GT(read, 0);
}

} // namespace
} // namespace placement_cursor_save_test
