// The brush on the map: its rectangles, the mark fields it writes, its cursor numbers and the
// footprint test.
#include "tests/editor/level_editor_fixture.h"

namespace {

using editortest::LevelEditorTest;

class ToolStateTest : public LevelEditorTest {
protected:
    CEditorToolState& Tool() { return editor->ToolState(); }
    // The cells carrying mark `mark` in the layer's field.
    static int CountMarks(int layer, uint32_t mark)
    {
        int n = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                n += Mark(x, y, layer) == mark;
        return n;
    }
};

TEST_F(ToolStateTest, SquareBrushOfEvenSizeReachesFurtherRightAndDown)
{
    Tool().SelectTool(2, 4, 4);
    Tool().MoveBrush(10, 10, 2);
    EXPECT_EQ(Tool().GetBrushRect(), (STileRect{9, 9, 13, 13}));
    EXPECT_EQ(CountMarks(0, 1), 16);
    EXPECT_EQ(Mark(9, 9, 0), 1u);
    EXPECT_EQ(Mark(12, 12, 0), 1u);
    EXPECT_EQ(Mark(13, 12, 0), 0u);
    // Moving on erases the old marks.
    Tool().MoveBrush(20, 20, 2);
    EXPECT_EQ(Mark(9, 9, 0), 0u);
    EXPECT_EQ(CountMarks(0, 1), 16);
}

TEST_F(ToolStateTest, FollowCursorMovesOnlyOnAChangeOrARefresh)
{
    Tool().SelectTool(8, 0, 1);
    host->cellX = 5;
    host->cellY = 6;
    EXPECT_EQ(Tool().FollowCursor(8), 1);
    Planes().tileWord[TileIndex(5, 6)] &= ~(0x3Fu << 20);
    EXPECT_EQ(Tool().FollowCursor(8), 0);
    EXPECT_EQ(Mark(5, 6, 0), 0u) << "not redrawn";
    Tool().RequestRefresh();
    EXPECT_EQ(Tool().FollowCursor(8), 1);
    EXPECT_EQ(Mark(5, 6, 0), 1u);
    // A refresh moves the brush even to a cell off the map, which marks nothing.
    host->cellX = -1;
    Tool().RequestRefresh();
    EXPECT_EQ(Tool().FollowCursor(8), 1);
    EXPECT_TRUE(Tool().IsOutsideMap());
    EXPECT_EQ(CountMarks(0, 1), 0);
}

TEST_F(ToolStateTest, ScatterBrushNeverMarksTheOuterRing)
{
    for (const int tool : {6, 2}) {
        Tool().SelectTool(tool, 0, 3);
        for (const auto& cell : {std::pair{0, 0}, std::pair{31, 31}, std::pair{0, 31}}) {
            Tool().MoveBrush(cell.first, cell.second, tool);
            const bool ring = Mark(cell.first, cell.second, 0) != 0;
            EXPECT_EQ(ring, tool != 6) << tool << " at " << cell.first << "," << cell.second;
        }
        Tool().EraseMarks();
    }
}

TEST_F(ToolStateTest, MarksGoIntoTheFieldOfTheViewedLevel)
{
    Planes().tileWord[TileIndex(12, 12)] |= TileWord::kTunnel;
    Tool().ShowTunnels(true);
    EXPECT_EQ(Mark(12, 12, 0), 3u);
    host->tunnels = true;
    Tool().SelectTool(10, 0, 0);
    Tool().MoveBrush(7, 7, 10);
    EXPECT_EQ(Mark(7, 7, 1), 1u);
    EXPECT_EQ(Mark(7, 7, 0), 0u);
    // Back on the surface the tunnel tiles keep their surface mark while shown.
    host->tunnels = false;
    Tool().RefreshAfterViewLayerChange(9);
    EXPECT_EQ(Mark(12, 12, 0), 3u);
    Tool().ShowTunnels(false);
    EXPECT_EQ(Mark(12, 12, 0), 0u);
}

TEST_F(ToolStateTest, AltitudeBrushMarksTheShapedMask)
{
    editor->altitudeBrushSize = 2;
    editor->SelectTool(1);
    Tool().MoveBrush(10, 10, 1);
    // Size 2 has one element inside its radius: (1, 1) of the brush rectangle from (10, 10).
    EXPECT_EQ(Tool().GetBrushRect(), (STileRect{10, 10, 12, 12}));
    EXPECT_EQ(CountMarks(0, 1), 1);
    EXPECT_EQ(Mark(11, 11, 0), 1u);
}

TEST_F(ToolStateTest, BridgeLineMarksTheTilesWhereTheGamesBridgeEndsFit)
{
    // Land around a strip of shallow water over x = 14..17; a fixed bridge (no record: not
    // floating) ends on land with water ahead and land behind.
    for (int y = 2; y < 30; ++y)
        for (int x = 14; x < 18; ++x)
            SetClass(x, y, TileWord::kClassShallow);
    // Units on the far shore.
    for (const int y : {12, 20, 22})
        SetClass(18, y, TileWord::WithOccupant(TileWord::kClassFree, 0, 3));
    Tool().SetObjectTemplate(0x60000);
    struct SCase {
        int size, x, y;
        uint32_t mark;
    };
    const SCase cases[] = {
        {1, 13, 10, ToolMark::kBridgeJoin}, // the near shore, towards the water
        {1, 18, 10, ToolMark::kBridgeJoin}, // the far shore
        {1, 15, 10, 0},                     // on the water
        {1, 10, 10, 0},                     // inland
        {1, 18, 12, 0},                     // the unit holds the tile
        // Two tiles wide: a neighbour across the bridge must fit too. (18, 11) lies beside the
        // unit's tile but has (18, 10) on its other side.
        {2, 13, 10, ToolMark::kBridgeJoin},
        {2, 18, 11, ToolMark::kBridgeJoin},
        {1, 18, 21, ToolMark::kBridgeJoin},
        {2, 18, 21, 0}, // units on both sides
    };
    for (const SCase& c : cases) {
        Tool().SelectTool(7, 0, c.size);
        Tool().SetLineMode(true, 7, c.size);
        Tool().MoveBrush(c.x, c.y, 7);
        // The join marks are written where the brush was when it moves on.
        Tool().MoveBrush(2, 28, 7);
        EXPECT_EQ(Mark(c.x, c.y, 0), c.mark) << c.size << " at " << c.x << "," << c.y;
        Tool().SetLineMode(false, 7, c.size);
        Tool().EraseMarks();
    }
    // Without a template nothing is marked.
    Tool().SetObjectTemplate(-1);
    Tool().SelectTool(7, 0, 1);
    Tool().SetLineMode(true, 7, 1);
    Tool().MoveBrush(13, 10, 7);
    Tool().MoveBrush(2, 28, 7);
    EXPECT_EQ(Mark(13, 10, 0), 0u);
}

TEST_F(ToolStateTest, CursorNumbersByToolAndKind)
{
    struct Case {
        int tool, kind;
        int32_t slot0, slot1;
    };
    const Case cases[] = {
        {2, 0, 33, 0}, {2, 1, 28, 0}, {0, 4, 32, 0},  {2, 5, 34, 0},  {2, 6, 35, 0},   {2, 7, 33, 0},
        {1, 0, 37, 0}, {1, 8, 45, 0}, {1, 10, 47, 0}, {1, 9, 0, 0},   {3, 0, 57, 60},  {4, 0, 57, 57},
        {7, 0, 25, 26}, {8, 0, 55, 0}, {9, 0, 14, 13}, {10, 0, 54, 0}, {11, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Tool().ResetCursors();
        EXPECT_EQ(Tool().SetToolCursor(c.tool, c.kind), c.slot0) << c.tool << " " << c.kind;
        EXPECT_EQ(Tool().CursorSlot(1), c.slot1) << c.tool << " " << c.kind;
    }
    EXPECT_EQ(Tool().CursorSlot(2), 0);
    Tool().SetToolCursor(9, 0);
    EXPECT_EQ(Tool().CursorSlot(2), 61);
}

TEST_F(ToolStateTest, RotationWrapsBothWays)
{
    Tool().RotateLeft();
    EXPECT_EQ(Tool().Rotation(), 3);
    Tool().RotateRight();
    EXPECT_EQ(Tool().Rotation(), 0);
}

TEST_F(ToolStateTest, EmptyFootprintTestsNothing)
{
    Tool().SetObjectTemplate(-1);
    Tool().SelectTool(5, 0, 0);
    Tool().MoveBrush(10, 10, 5);
    EXPECT_EQ(Tool().TestFootprint(0), 1);
    EXPECT_EQ(CountMarks(0, 11), 0);
    EXPECT_TRUE(Tool().IsPlacementValid());
}

TEST_F(ToolStateTest, FreeTileTestSeesOccupantsAndTheMargin)
{
    EXPECT_EQ(Tool().IsTileFreeForObject(10, 10, 0), 1);
    Planes().tileWord[TileIndex(10, 10)] = TileWord::WithOccupant(Planes().tileWord[TileIndex(10, 10)], 0, 1);
    EXPECT_EQ(Tool().IsTileFreeForObject(10, 10, 0), 0);
    EXPECT_EQ(Tool().IsTileFreeForObject(10, 10, 1), 1) << "the other layer's field is its own";
    // Margin 2 of the 32-tile world: cells 0..2 and 29..31 lie in it.
    struct Case {
        int x, y, inMargin;
    };
    for (const Case& c : {Case{2, 10, 1}, Case{3, 10, 0}, Case{28, 28, 0}, Case{29, 5, 1}, Case{5, 29, 1}})
        EXPECT_EQ(Tool().IsInMargin(c.x, c.y), c.inMargin) << c.x << "," << c.y;
}

} // namespace
