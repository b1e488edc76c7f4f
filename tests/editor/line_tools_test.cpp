// Bridge and tunnel lines: the line clicks of tools 7 and 9 go through the placement cursor and
// build with the builder's immediate lines; the tunnel piece comes from the variant set.
#include "tests/editor/level_editor_fixture.h"

#include <vector>

namespace {

using editortest::CFakeEditorHost;
using editortest::EditorTest;

// A cursor whose lines are always valid and finish at the first click.
class CLineCursor final : public IPlacementCursor {
public:
    int TakeClick(int32_t x, int32_t y, int32_t level) override
    {
        // Kept so that a test can read which level the editor passed; the list is never cleared
        // here, so the newest click is at the back.
        clicks.push_back({x, y, level});
        return 1;
    }
    int32_t Check(int32_t, int32_t, int32_t, uint32_t) override { return 1; }
    SMapPosition GetPoint(int end) const override
    {
        // Both ends are fixed whatever was clicked: a line along x from 10 to 18 at y 12, on level
        // 1.
        return end == 0 ? SMapPosition{10, 12, 1} : SMapPosition{18, 12, 1};
    }
    struct SClick {
        int32_t x, y, level;
    };
    std::vector<SClick> clicks;
};

// Builds nothing: each call is stored with its kind (0 bridge, 1 linked bridge, 2 tunnel, 3 wide
// tunnel) and answers 1, so a test can tell which method the editor chose and with which ends.
class CRecordingLines final : public IEditorLineBuilder {
public:
    int BuildBridge(int x1, int y1, int x2, int y2, int32_t templateRef) override
    {
        calls.push_back({0, x1, y1, x2, y2, templateRef});
        return 1;
    }
    int BuildLinkedBridge(int x1, int y1, int x2, int y2, int32_t templateRef) override
    {
        calls.push_back({1, x1, y1, x2, y2, templateRef});
        return 1;
    }
    int DigTunnel(int x1, int y1, int x2, int y2, int piece) override
    {
        calls.push_back({2, x1, y1, x2, y2, piece});
        return 1;
    }
    int DigWideTunnel(int x1, int y1, int x2, int y2, int piece) override
    {
        calls.push_back({3, x1, y1, x2, y2, piece});
        return 1;
    }
    struct SCall {
        // For kinds 0 and 1 value holds the template reference, for 2 and 3 the tunnel piece.
        int kind, x1, y1, x2, y2, value;
    };
    std::vector<SCall> calls;
};

class LineToolsTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        world.RebuildGrids(CWorld::kRebuildFull | CWorld::kRebuildQuiet, 0);
        SetCurrentWorld(&world);
        // The editor takes over host and cursor, so their plain pointers are fetched before the
        // moves; they are valid only while the editor lives.
        auto fakeHost = std::make_unique<CFakeEditorHost>();
        host = fakeHost.get();
        auto fakeCursor = std::make_unique<CLineCursor>();
        cursor = fakeCursor.get();
        editor = std::make_unique<CLevelEditor>(std::move(fakeHost), std::move(fakeCursor));
        editor->SetLineBuilder(&lines);
        // A fixed state makes the editor's random choices start alike in each test.
        RandomStates().state[RandomStream::Editor] = 1;
    }
    void TearDown() override
    {
        editor.reset();
        ResetEditorState();
        SetCurrentWorld(nullptr);
        EditorTest::TearDown();
    }
    // Tool 9 in line mode on the tunnel level, the brush over a cell inside the margin.
    void StartTunnelLine(int size)
    {
        host->tunnels = true;
        editor->tunnelSize = size;
        editor->SelectTool(EditorTool::kTunnels);
        // Line mode arrives as a posted message, so the queue is processed before the brush moves.
        PostEditorMessage(423, EditorFlag::kLineMode);
        editor->ProcessEditorMessages();
        editor->ToolState().MoveBrush(12, 12, EditorTool::kTunnels);
        ASSERT_TRUE(editor->ToolState().IsPlacementValid());
    }

    CFakeEditorHost* host = nullptr;
    CLineCursor* cursor = nullptr;
    CRecordingLines lines;
    std::unique_ptr<CLevelEditor> editor;
};

TEST_F(LineToolsTest, TunnelClickDigsWithAPieceOfTheVariantSet)
{
    editor->tunnelKind = 2;
    // One bit for each variant: 0x0C is 4 + 8, bits 2 and 3.
    editor->tunnelVariants = 0x0C; // variants 2 and 3
    for (const int size : {1, 2}) {
        lines.calls.clear();
        StartTunnelLine(size);
        editor->OnGroundClick(12, 12);
        ASSERT_EQ(lines.calls.size(), 1u) << size;
        const CRecordingLines::SCall& dig = lines.calls[0];
        EXPECT_EQ(dig.kind, size <= 1 ? 2 : 3);
        // The ends come from the cursor's GetPoint, not from the click at 12.
        EXPECT_EQ(dig.x1, 10);
        EXPECT_EQ(dig.x2, 18);
        // Either variant may be drawn, so the piece is 34 or 35.
        EXPECT_TRUE(dig.value == 2 + 32 || dig.value == 3 + 32) << dig.value;
        EXPECT_EQ(editor->modified, 1);
        ASSERT_FALSE(cursor->clicks.empty());
        EXPECT_EQ(cursor->clicks.back().level, 1) << "the tunnel level's click";
        // Leaves the tunnel tool, so that the next size selects it afresh.
        editor->SelectTool(EditorTool::kView);
    }
}

TEST_F(LineToolsTest, TunnelClickWithoutVariantsDigsNothing)
{
    editor->tunnelVariants = 0;
    StartTunnelLine(1);
    editor->OnGroundClick(12, 12);
    EXPECT_TRUE(lines.calls.empty());
    EXPECT_EQ(editor->modified, 0);
}

TEST_F(LineToolsTest, SurfaceClickDoesNotDigATunnel)
{
    StartTunnelLine(1);
    // Only the level changes after the setup, so the missing call is due to that alone.
    host->tunnels = false;
    editor->OnGroundClick(12, 12);
    EXPECT_TRUE(lines.calls.empty());
}

} // namespace
