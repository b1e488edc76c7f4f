// The tab button panel: the grid's geometry, the slot controls, scrolling by arrows, wheel and
// drag, the messages of its buttons and the switch to the next tab.
#include "tests/interface/tabs/tab_fixture.h"

#include "interface/interface_host.h"
#include "ui/input.h"

#include <set>

namespace tab_button_panel_test {

using namespace tabfixture;

class TabButtons : public TabTest {};

TEST_F(TabButtons, TheGridTakesItsShapeFromThePageOrTheUser)
{
    // For vertical, rows and columns, -1 leaves the choice to the shape of the page; other values
    // are the user's and win over it.
    struct SCase {
        const char* what;
        SUiRect page;
        int32_t vertical, rows, columns;
        bool horizontal;
        int32_t gotRows, gotColumns, width, height;
    };
    // Neighbouring buttons are 4 apart, so three columns on a width of 400 give (400 - 2 * 4) / 3
    // = 130, rounded down. On a width of 100 they give 30, and the height is then capped at 1.25 *
    // 30 = 37, however tall the page is.
    const SCase cases[] = {
        {"a wide page is horizontal", {0, 0, 300, 100}, -1, -1, -1, true, 1, 2, 125, 100},
        {"a tall page is vertical, one more row for a wide grid", {0, 0, 100, 300}, -1, -1, -1, false, 3, 1, 100, 90},
        {"fixed rows and columns", {0, 0, 400, 300}, 1, 2, 3, false, 2, 3, 130, 137},
        {"never higher than 1.25 times the width", {0, 0, 100, 600}, 1, 2, 3, false, 2, 3, 30, 37},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        pages.push_back(TRefPtr<CTestTabs>::Adopt(new CTestTabs));
        CTestTabs& page = *pages.back();
        page.vertical = c.vertical;
        page.rows = c.rows;
        page.columns = c.columns;
        ASSERT_EQ(page.Create(0x10000001, c.page, nullptr), 1);
        ASSERT_EQ(page.Layout(c.page), 1);
        EXPECT_EQ(page.IsHorizontal(), c.horizontal);
        EXPECT_EQ(page.GetRows(), c.gotRows);
        EXPECT_EQ(page.GetColumns(), c.gotColumns);
        EXPECT_EQ(page.GetVisibleCount(), c.gotRows * c.gotColumns);
        EXPECT_EQ(page.GetButtonWidth(), c.width);
        EXPECT_EQ(page.GetButtonHeight(), c.height);
        // The limit of 1.25 in whole numbers: a height of 37 at width 30 gives 148 against 150,
        // while 38 would give 152 and fail.
        EXPECT_LE(page.GetButtonHeight() * 4, page.GetButtonWidth() * 5);
    }
}

TEST_F(TabButtons, MoreThanTheSlotIdsAllowAreNotMade)
{
    // The grid asks for 20 * 10 = 200 slots, more than there are ids. The rows are cut, not the
    // columns: 12 rows of 10 remain.
    CTestTabs* page = Standalone({0, 0, 500, 600}, [](CTestTabs& p) {
        p.vertical = 1;
        p.rows = 20;
        p.columns = 10;
    });
    EXPECT_LE(page->GetVisibleCount(), kMaxTabSlots);
    EXPECT_EQ(page->GetColumns(), 10);
    EXPECT_EQ(page->GetVisibleCount(), 120) << "whole rows that fit the ids";
    Fill(*page, 300);
    page->Rebuild();
    // Buttons and labels go into one set, because a label's id must not collide with a button's
    // either; messages are told apart by these ids.
    std::set<int32_t> ids;
    for (int32_t s = 0; s < page->GetSlotCount(); ++s)
        for (CControl* c : std::initializer_list<CControl*>{page->GetSlotButton(s), page->GetSlotLabel(s)})
            if (c != nullptr) {
                EXPECT_TRUE(ids.insert(c->GetId()).second) << "id " << c->GetId() << " twice";
            }
    EXPECT_EQ(page->GetSlotCount(), 120);
}

TEST_F(TabButtons, AddedEntriesGetSlotsWhileTheyFitAndRebuildMakesPlaceholders)
{
    CTestTabs* page = Standalone({0, 0, 400, 300}, [](CTestTabs& p) {
        p.vertical = 1;
        p.rows = 2;
        p.columns = 3;
    });
    Fill(*page, 4);
    EXPECT_EQ(page->GetSlotCount(), 4);
    EXPECT_EQ(page->modelRequests.size(), 4u) << "the models of the first page are fetched at once";
    page->Rebuild();
    EXPECT_EQ(page->GetSlotCount(), 4) << "no placeholders while everything fits";
    // The rebuild made the controls anew for entries that already had their models, so the request
    // count has to stay at 1.
    EXPECT_EQ(page->modelRequests[0], 1) << "a model is fetched once";

    page->SaveScrollPosition();
    page->Clear();
    EXPECT_EQ(page->GetSlotCount(), 0);
    Fill(*page, 10);
    // Ten entries share the six slots that fit. Scrolling binds the same slots to other entries
    // instead of making more.
    EXPECT_EQ(page->GetSlotCount(), 6);
    // 10 - 6 = 4 is rounded up to a whole row of three, so 6 is the last position. Entries 6 to 9
    // fill four slots and two stay over.
    page->SetScrollPosition(6);
    EXPECT_EQ(page->GetFirstVisible(), 6);
    page->Rebuild();
    EXPECT_EQ(page->GetSlotCount(), 6);
    EXPECT_EQ(ShownButtons(*page), 4) << "the placeholders after the last entry are hidden";
    // Slot positions: rows filled left to right.
    EXPECT_EQ(page->GetSlotButton(1)->GetRect().left, page->GetSlotButton(0)->GetRect().right + 4);
    // With three columns, slot 3 is the first of the second row.
    EXPECT_EQ(page->GetSlotButton(3)->GetRect().top, page->GetSlotButton(0)->GetRect().bottom + 4);
}

TEST_F(TabButtons, ScrollingKeepsFirstVisibleOnTheStepAndSetsTheArrows)
{
    CTestTabs* page = Standalone({0, 0, 400, 300}, [](CTestTabs& p) {
        p.vertical = 1;
        p.rows = 2;
        p.columns = 3;
    });
    // Seven entries are one more than fit. The last position is 7 - 6 = 1 rounded up to a row of
    // three, so 0 and 3 are the only positions this test can reach.
    Fill(*page, 7);
    page->UpdateScrollArrows();
    EXPECT_FALSE(Enabled(page->GetScrollButton(false)));
    EXPECT_TRUE(Enabled(page->GetScrollButton(true)));
    // The argument chooses the distance: 0 moves by a row, 1 by a page.
    page->ScrollForward(0);
    EXPECT_EQ(page->GetFirstVisible(), 3);
    EXPECT_FALSE(Enabled(page->GetScrollButton(true)));
    EXPECT_TRUE(Enabled(page->GetScrollButton(false)));
    EXPECT_EQ(ShownButtons(*page), 4) << "entries 3 to 6";
    EXPECT_EQ(TextOf(page->GetSlotLabel(0)), u"Entry D") << "slot 0 rebound to entry 3";
    page->ScrollForward(0);
    EXPECT_EQ(page->GetFirstVisible(), 3) << "never past the last page";
    page->ScrollBack(0);
    EXPECT_EQ(page->GetFirstVisible(), 0);
    page->ScrollForward(1);
    EXPECT_EQ(page->GetFirstVisible(), 3) << "a page forward from 0: 7 - 6 rounded up to a row";
    // 5 lies past the last position and is brought back to 3.
    page->SetScrollPosition(5);
    EXPECT_EQ(page->GetFirstVisible(), 3);

    // A refill keeps the position.
    page->SaveScrollPosition();
    page->Clear();
    Fill(*page, 7);
    page->ApplySavedScrollPosition();
    EXPECT_EQ(page->GetFirstVisible(), 3);
    EXPECT_EQ(TextOf(page->GetSlotLabel(0)), u"Entry D");

    // Hidden rather than disabled with the option; reset makes them visible before the rule.
    PanelOptions().onlyRequiredTooltips = 1;
    // The panel stands at its last position, so the forward arrow is the one without use.
    page->UpdateScrollArrows();
    EXPECT_FALSE(Shown(page->GetScrollButton(true)));
    PanelOptions().onlyRequiredTooltips = 0;
    page->ResetScrollArrows();
    EXPECT_TRUE(Shown(page->GetScrollButton(true)));
    EXPECT_FALSE(Enabled(page->GetScrollButton(true)));
}

TEST_F(TabButtons, AnEmptyPanelHasNoUsableArrowsAndIgnoresWheelAndDrag)
{
    CTestTabs* page = Standalone({0, 0, 400, 300});
    page->UpdateScrollArrows();
    EXPECT_FALSE(Enabled(page->GetScrollButton(false)));
    EXPECT_FALSE(Enabled(page->GetScrollButton(true)));
    EXPECT_TRUE(Shown(page->GetScrollButton(true)));
    // The panel reports the wheel as handled even though there is nothing to scroll.
    EXPECT_EQ(page->OnMouseWheel(50, 50, -120, 0), 1);
    EXPECT_EQ(page->GetFirstVisible(), 0);
    for (int y = 50; y < 200; y += 10)
        page->OnMouseMove(50, y, 0x02);
    EXPECT_EQ(page->GetFirstVisible(), 0);
    PanelOptions().onlyRequiredTooltips = 1;
    page->UpdateScrollArrows();
    EXPECT_FALSE(Shown(page->GetScrollButton(false)));
}

TEST_F(TabButtons, ClicksNotifyTheUserAndCheckMarksFollowTheRule)
{
    CTestTabs* page = Standalone({0, 0, 400, 300}, [](CTestTabs& p) {
        p.vertical = 1;
        p.rows = 2;
        p.columns = 3;
        p.checks = true;
        p.toggle = true;
    });
    Fill(*page, 7);
    // After one row forward, slot 0 shows entry 3, so a click on slot 1 means entry 4, and slot 4
    // would be entry 7, past the last one, 6. The messages name slots while the log names entries.
    page->ScrollForward(0);
    EXPECT_EQ(page->OnPanelMessage(0, TabItem::Button0 + 1, 0), 1);
    EXPECT_EQ(page->log.back(), "click 4");
    EXPECT_EQ(page->OnPanelMessage(0, TabItem::Button0 + 4, 0), 0) << "entry 7 does not exist";
    EXPECT_EQ(page->OnPanelMessage(0, TabItem::Button0 - 1, 0), 0);
    page->ScrollBack(0);
    // Back at position 0, entry 4 sits in slot 4. The mark was set through slot 1, which now shows
    // entry 1 and must be unmarked, so marks belong to entries and not to controls.
    EXPECT_NE(page->GetSlotButton(4)->IsChecked(), 0) << "the toggled mark follows the entry back into view";
    EXPECT_EQ(page->GetSlotButton(1)->IsChecked(), 0);

    const SUiRect second = page->GetSlotButton(1)->GetRect();
    // 515 is the left button's double-click message; the point lies just inside slot 1, which
    // shows entry 1 here.
    EXPECT_EQ(page->SendMessage(515, 0, PackPoint(second.left + 3, second.top + 3)), 1);
    EXPECT_EQ(page->log.back(), "double 1");
    const size_t logged = page->log.size();
    EXPECT_EQ(page->OnPanelMessage(515, 0, PackPoint(390, 290)), 0) << "beside the buttons";
    EXPECT_EQ(page->log.size(), logged);
}

TEST_F(TabButtons, ShiftWithAnArrowScrollsAPage)
{
    CInputDevices devices{[] { return 0u; }};
    CInput input{devices, [](const SInputMessage&) {}};
    input.InitInput();
    input.SetInputActive(true);
    // The panel finds the input through the program context. The object is local to this test, so
    // the binding is taken back at the end, before the object goes.
    ProgramContext().Bind<CInput>(&input);
    CTestTabs* page = Standalone({0, 0, 400, 300}, [](CTestTabs& p) {
        p.vertical = 1;
        p.rows = 2;
        p.columns = 1;
    });
    Fill(*page, 9);
    page->OnPanelMessage(0, TabItem::ScrollForward, 0);
    EXPECT_EQ(page->GetFirstVisible(), 1) << "one row";
    // 0x2A is the scan code of the left Shift key. The pushed key takes effect only with the poll
    // that follows.
    devices.PushKey(0x2A, true, 0);
    input.PollInput();
    page->OnPanelMessage(0, TabItem::ScrollForward, 0);
    // A page is two rows of one column, so the position goes from 1 to 3. Shift stays down, so the
    // way back is a page too.
    EXPECT_EQ(page->GetFirstVisible(), 3) << "a whole page";
    page->OnPanelMessage(0, TabItem::ScrollBack, 0);
    EXPECT_EQ(page->GetFirstVisible(), 1);
    ProgramContext().Bind<CInput>(nullptr);
}

TEST_F(TabButtons, DraggingWithTheRightButtonScrollsAndHoldsThePointer)
{
    CTestTabs* page = Standalone({0, 0, 400, 300}, [](CTestTabs& p) {
        p.vertical = 1;
        p.rows = 2;
        p.columns = 3;
    });
    Fill(*page, 12);
    // Vertical: moving up scrolls forward once the moves add up to a third of a button's width.
    EXPECT_EQ(page->OnMouseMove(100, 100, 0x02), -1) << "the drag is pending";
    EXPECT_EQ(page->OnMouseMove(100, 103, 0x02), -1) << "not far enough yet";
    EXPECT_EQ(page->OnMouseMove(100, 110, 0x02), 2) << "dragging: the pointer is held";
    // The pointer is put back to where dragging began, stored in eighths of a pixel.
    EXPECT_EQ(system.cursorY8, 110 * 8);
    // With a button width of 130 this is 43 pixels.
    const int32_t third = page->GetButtonWidth() / 3;
    page->OnMouseMove(100, 110 - third, 0x02);
    EXPECT_EQ(page->GetFirstVisible(), 3);
    // The distance counts from the held position 110 and not from the point reached by the move
    // before, so the same third downwards scrolls back exactly one row.
    page->OnMouseMove(100, 110 + third, 0x02);
    EXPECT_EQ(page->GetFirstVisible(), 0);
    // 517 is the release of the right button. After a drag it must not also count as a right
    // click, which would reach an entry or switch the tab.
    EXPECT_EQ(page->OnPanelMessage(517, 0, PackPoint(100, 110)), 0) << "the release ends the drag";
    // A move without a button clears the drag; the wheel scrolls a row each notch.
    page->OnMouseMove(100, 100, 0);
    EXPECT_EQ(page->OnMouseWheel(100, 100, -120, 0), 1);
    EXPECT_EQ(page->GetFirstVisible(), 3);
    EXPECT_EQ(page->OnMouseWheel(100, 100, 120, 0), 1);
    EXPECT_EQ(page->GetFirstVisible(), 0);
}

TEST_F(TabButtons, ARightClickMaySwitchToTheNextTab)
{
    CTestTabs* first = InTab([](CTestTabs& p) { p.tooltips = true; });
    CTestTabs* second = InTab([](CTestTabs& p) { p.tooltips = true; });
    Fill(*first, 2);
    Fill(*second, 2);
    tabs->SelectPage(0);
    const SUiRect button = first->GetSlotButton(0)->GetRect();
    // The entry is asked first; its answer of 0 passes the click on to the tabs.
    EXPECT_EQ(first->OnPanelMessage(517, 0, PackPoint(button.left + 2, button.top + 2)), 1);
    EXPECT_EQ(first->log.back(), "right 0");
    EXPECT_EQ(tabs->GetCurrent(), 1) << "the entry did not take it: the next tab";
    // 520 is the release of the middle button, which switches as well, even at a point away from
    // the entries.
    EXPECT_EQ(second->OnPanelMessage(520, 0, PackPoint(600, 400)), 1);
    EXPECT_EQ(tabs->GetCurrent(), 0) << "after the last tab the first";
    first->rightAnswer = 1;
    first->OnPanelMessage(517, 0, PackPoint(button.left + 2, button.top + 2));
    EXPECT_EQ(tabs->GetCurrent(), 0) << "an entry that takes the click keeps the tab";
    // With the option off, a click the entry does not take is left unhandled, and the answer is 0
    // instead of 1.
    PanelConsoleVariables().rightListClickSwitchesTab = 0;
    first->rightAnswer = 0;
    EXPECT_EQ(first->OnPanelMessage(517, 0, PackPoint(button.left + 2, button.top + 2)), 0);
    EXPECT_EQ(tabs->GetCurrent(), 0);
}

} // namespace tab_button_panel_test
