// The research tree dialog as the player uses it, on the designer's test toolkit and technology
// (race 1: Optics opens Armour and Hidden; Engines stands alone; Plating needs two ordinary
// researches and Alien is another race's, so neither shows): the grid and its scrolling, the
// cells of queued, started and paused researches, clicks that become research orders, a drag
// that does not cancel, the tooltip texts and the pause of a local game.

#include "tests/screens/designer/designer_fixture.h"

#include "interface/controller/options/interface_options.h"
#include "objects/parameters/research_record.h"
#include "screens/research/research_tree_dialog.h"
#include "screens/research/research_tree_screen.h"
#include "screens/research/research_tooltip.h"

namespace researchdialogtest {
namespace {

using designertest::DesignerTest;
using designertest::Texts;
using techtest::Armour;
using techtest::Engines;
using techtest::Hidden;
using techtest::Optics;

TEST(ResearchGrid, CellsFitTheAreaAndScrollsStayWithinTheGrid)
{
    // Buttons are 60 wide and high. Columns step by 60 + 15 = 75, so 600 holds 8 of them; rows
    // step by 80, so 320 holds 4.
    const SResearchGrid grid = ComputeResearchGrid({0, 0, 600, 320});
    EXPECT_EQ(grid.cell, 60);
    EXPECT_EQ(grid.visibleColumns, 8) << "columns C + C/4 apart";
    EXPECT_EQ(grid.visibleRows, 4);
    // Column 1, row 2 of an area that starts at (10, 20). Half of each gap stands before the
    // button (15 / 2 = 7 across, 20 / 2 = 10 down), so left is 92 and top 190, and right and
    // bottom lie 60 further.
    EXPECT_EQ(ResearchCellRect({10, 20, 610, 340}, 60, 1, 2), (SUiRect{10 + 75 + 7, 20 + 160 + 10, 152, 250}));

    const struct {
        int32_t scroll, delta, total, visible, expected;
    } cases[] = {
        {0, 1, 10, 4, 1},  {5, 4, 10, 4, 6}, // a page right stops at total - visible
        {2, -4, 10, 4, 0},                   // and left at 0
        {0, 4, 3, 4, 0},                     // everything fits: never below 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClampResearchScroll(c.scroll, c.delta, c.total, c.visible), c.expected)
            << c.scroll << " + " << c.delta << " of " << c.total;
}

// The number of seconds picks the format: both parts, whole minutes only, or less than a minute. A
// tooltip grows and shrinks by whole lines, so counting lines is enough to see which parts are
// present.
TEST(ResearchTexts, TimesAndTooltipLinesFollowTheNodesState)
{
    // Without a translation table the keys stand for their texts.
    const struct {
        int32_t seconds;
        const char16_t* expected;
    } times[] = {
        {90, u"translateResearchTreeTimeFormatMinSec"},
        {120, u"translateResearchTreeTimeFormatMin"},
        {59, u"translateResearchTreeTimeFormatSec"},
    };
    // The time goes in as ticks with the rate of 20 a second, so 90 seconds are 1800 ticks.
    for (const auto& t : times)
        EXPECT_EQ(FormatResearchTime(t.seconds * 20, 20).View(), t.expected) << t.seconds;

    SResearchRecord record;
    record.name = "Optics";
    SResearchTooltipContext context;
    // The context keeps only the address, so the record has to outlive every call of the lambda
    // below.
    context.record = &record;
    // Counts line breaks plus one, so a text without a break is one line; an empty text would
    // count as one too.
    const auto lines = [&](const SResearchFigures& f) {
        SResearchNode node;
        node.figures = f;
        const CRefWString text = FormatResearchTooltip(node, false, context);
        return 1 + static_cast<int>(std::count(text.View().begin(), text.View().end(), u'\n'));
    };
    SResearchFigures done;
    done.done = true;
    SResearchFigures queued;
    // State 1 with number -1 is what the tree gives a paused entry. Its status line makes it one
    // longer than the default figures, which stand for a research outside the queue.
    queued.state = 1;
    queued.queueNumber = -1;
    EXPECT_EQ(lines(done), 1);
    EXPECT_EQ(lines(queued), 5) << "name, cost, time, status, hint";
    EXPECT_EQ(lines(SResearchFigures{}), 4);
}

// Clicks only send orders: the player's queue changes in RunOrders and the cells follow in Update,
// so a test that reads the cells after a click needs both, in that order.
class ResearchDialogTest : public DesignerTest {
protected:
    // The base comes first because the toolkit and the text table used here belong to it. A
    // missing skin is fatal and keeps the test body from running.
    void SetUp() override
    {
        DesignerTest::SetUp();
        Texts()["translateResearchStatusLabelPaused"] = u"Paused";
        Texts()["translateResearchStatusLabelWaiting"] = u"Waiting";
        for (int32_t n : {37, 39, 41, 42, 43, 44, 45})
            ASSERT_NE(f.toolkit.GetSkin(n), nullptr);
        SetPauseInResearchDialog(0);
    }
    // The dialog has to end before the base takes its surroundings down. The pause option is not a
    // member of the fixture, so it is put back for the next test.
    void TearDown() override
    {
        CloseTree();
        SetPauseInResearchDialog(0);
        DesignerTest::TearDown();
    }

    // The panels hold the screen after the local reference goes, and the fixture keeps its own
    // reference to the dialog. Answers null when no screen was made, so callers assert on the
    // result.
    ResearchTreeDialog* OpenTree()
    {
        TRefPtr<IScreenDialog> screen = TRefPtr<IScreenDialog>::Adopt(CreateResearchTreeScreen());
        EXPECT_TRUE(screen);
        TestAccess::Panels(*controller).openDialog = screen;
        tree = screen ? static_cast<CResearchTreeScreen*>(screen.Get())->Dialog() : nullptr;
        return tree.Get();
    }
    // Does nothing harmful when called twice or after Esc: a dialog that has already ended is only
    // released.
    void CloseTree()
    {
        if (tree && tree->IsAlive() != 0)
            tree->EndDialog(-1);
        tree = TRefPtr<ResearchTreeDialog>();
    }
    // Answers -1 for a research without a node. Press adds the cell to the first button's id, so
    // only pass it a research that is in the tree.
    int32_t CellOf(int32_t research)
    {
        const SResearchNode* node = tree->Tree().Find(research);
        return node != nullptr ? tree->CellOf(*node) : -1;
    }
    // A missing label gives "-", which keeps it apart from a label that exists but is empty.
    static std::u16string TextOf(CStaticText* label) { return label ? std::u16string(label->GetText().View()) : u"-"; }
    // Reads the player and not the dialog, so it shows what the orders did, in queue order.
    std::vector<int32_t> Queued() const
    {
        std::vector<int32_t> out;
        for (const SResearchEntry& e : player->GetResearchQueue())
            out.push_back(e.research);
        return out;
    }
    void Press(int32_t cell) { tree->HandleMessage(0, ResearchItem::Node0 + cell, 0); }

    TRefPtr<ResearchTreeDialog> tree;
};

TEST_F(ResearchDialogTest, TheTreeOfThePlayersRaceFillsTheGridAndTheArrowsShowWhatCanScroll)
{
    ASSERT_NE(OpenTree(), nullptr);
    EXPECT_EQ(tree->Tree().TotalColumns(), 2);
    EXPECT_EQ(tree->Tree().TotalRows(), 3);
    EXPECT_EQ(CellOf(Optics), 0);
    EXPECT_EQ(CellOf(Armour), 1) << "the first child beside its parent";
    // Cells are numbered row by row over the visible columns: Hidden is on row 1, column 1, and
    // Engines on row 2, column 0.
    EXPECT_EQ(CellOf(Hidden), tree->Grid().visibleColumns + 1);
    EXPECT_EQ(CellOf(Engines), 2 * tree->Grid().visibleColumns);
    EXPECT_EQ(tree->Tree().Find(techtest::Plating), nullptr);
    EXPECT_EQ(tree->Tree().Find(techtest::Alien), nullptr);
    EXPECT_GT(tree->ConnectorCount(), 0);
    // Three rows and two columns fit: no arrow can scroll, so each is shown disabled.
    for (int32_t id : {ResearchItem::ScrollLeft, ResearchItem::ScrollRight, ResearchItem::ScrollUp,
                       ResearchItem::ScrollDown}) {
        auto* arrow = dynamic_cast<CControl*>(tree->GetItem(id));
        ASSERT_NE(arrow, nullptr) << id;
        EXPECT_TRUE(Shown(arrow)) << id;
        EXPECT_NE(arrow->GetStateBits() & kControlDisabled, 0u) << id;
    }
    CloseTree();
    EXPECT_EQ(FullScreenDialogOpen(), 0);

    // Set while no dialog is open, so that the next one is built with it.
    PanelOptions().onlyRequiredTooltips = 1;
    ASSERT_NE(OpenTree(), nullptr);
    EXPECT_FALSE(Shown(tree->GetItem(ResearchItem::ScrollRight))) << "hidden instead of disabled";
}

TEST_F(ResearchDialogTest, QueuedStartedAndPausedResearchShowTheirNumberBarAndStatus)
{
    ASSERT_NE(OpenTree(), nullptr);
    // The order of the clicks is the order of the queue: Engines gets number 1 and Optics number
    // 2.
    Press(CellOf(Engines));
    Press(CellOf(Optics));
    RunOrders();
    ASSERT_EQ(Queued(), (std::vector<int32_t>{Engines, Optics}));
    // Refers into the player's queue, so it must not be used once an order may have changed the
    // queue; after the second click the entry is looked up again.
    SResearchEntry& optics = player->researchQueue[1];
    optics.totalTicks = optics.ticksLeft = 1200; // not started: waits with its number
    tree->Update();
    const int32_t cell = CellOf(Optics);
    EXPECT_EQ(TextOf(tree->CellQueueLabel(cell)), u"2");
    EXPECT_TRUE(Shown(tree->CellQueueLabel(cell)));
    EXPECT_EQ(tree->CellProgress(cell), nullptr);
    const SUiRect low = tree->CellQueueLabel(cell)->GetRect();

    // Started: a bar, and the labels move up above it.
    optics.ticksLeft = 600;
    tree->Update();
    ASSERT_NE(tree->CellProgress(cell), nullptr);
    // 600 of 1200 ticks have passed, which is 50 percent.
    EXPECT_EQ(tree->CellProgress(cell)->GetPos(), 50);
    EXPECT_LT(tree->CellQueueLabel(cell)->GetRect().bottom, low.bottom);
    // Optics has used half its time but still stands behind Engines, so the bar and the waiting
    // status show together.
    EXPECT_EQ(TextOf(tree->CellStatusLabel(cell)), u"Waiting");

    // Clicking it again pauses it: no number, the paused status.
    Press(cell);
    RunOrders();
    tree->Update();
    // Pausing keeps the entry in the queue and only changes its state.
    EXPECT_EQ(player->researchQueue[size_t(player->FindResearch(Optics))].state, SResearchEntry::kHeld);
    EXPECT_EQ(TextOf(tree->CellQueueLabel(cell)), u"");
    EXPECT_EQ(TextOf(tree->CellStatusLabel(cell)), u"Paused");
}

TEST_F(ResearchDialogTest, ARightClickCancelsButTheReleaseThatEndsADragDoesNot)
{
    ASSERT_NE(OpenTree(), nullptr);
    Press(CellOf(Optics));
    RunOrders();
    ASSERT_EQ(Queued(), (std::vector<int32_t>{Optics}));
    const SUiRect rect = tree->CellButton(CellOf(Optics))->GetRect();
    const int32_t x = rect.left + 5, y = rect.top + 5;
    // Mouse messages carry the position in one number, y in the upper 16 bits and x in the lower.
    const int32_t point = y << 16 | x;

    // Pressed and dragged far with the right button, then released over the button.
    tree->OnMouseMove(x, y, 0x2);
    tree->OnMouseMove(x + 30, y, 0x2);
    tree->OnMouseMove(x + 60, y, 0x2);
    // The release comes at the point where the press began, so only the moves before it can tell
    // it from a click.
    tree->HandleMessage(517, 0, point);
    RunOrders();
    EXPECT_EQ(Queued(), (std::vector<int32_t>{Optics})) << "a drag sends no order";

    // The same message once more, now without a drag before it: the first release ended the drag,
    // so this one cancels.
    tree->HandleMessage(517, 0, point);
    RunOrders();
    EXPECT_TRUE(Queued().empty());
}

TEST_F(ResearchDialogTest, OpeningPausesALocalGameWhenTheOptionAsksAndClosingResumesOnlyWhatItPaused)
{
    const struct {
        const char* what;
        // In both rows the state after closing equals the state before opening; the second row
        // fails if closing resumes a pause the dialog did not make.
        bool pausedBefore, pausedWhileOpen, pausedAfter;
    } rows[] = {
        {"running", false, true, false},
        {"already paused", true, true, true},
    };
    SetPauseInResearchDialog(1);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        pacing.paused = row.pausedBefore;
        ASSERT_NE(OpenTree(), nullptr);
        EXPECT_EQ(pacing.paused, row.pausedWhileOpen);
        EXPECT_EQ(FullScreenDialogOpen(), 1);
        tree->HandleMessage(257, 0, 27); // Esc
        EXPECT_EQ(tree->IsAlive(), 0);
        EXPECT_EQ(pacing.paused, row.pausedAfter);
        EXPECT_EQ(FullScreenDialogOpen(), 0);
        // Esc has already ended the dialog, so dropping the reference is enough before the next
        // row opens another.
        tree = TRefPtr<ResearchTreeDialog>();
    }
}

} // namespace
} // namespace researchdialogtest
