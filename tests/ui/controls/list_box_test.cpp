// List boxes: sorted insertion, rows kept on screen, the four selection modes by mouse and keys,
// notifications 17, 277, 515, 517 and 520, right-button drag scrolling, the wheel, bars that come
// and go with the content, searches and clamped top indices.

#include "tests/ui/controls_fixture.h"
#include "ui/controls/list_box.h"

#include <string>

namespace list_box_test {

using namespace controlsfixture;

constexpr uint32_t kVkUp = 0x26, kVkDown = 0x28, kVkPageDown = 0x22;
// These match the Win32 flags MK_SHIFT and MK_CONTROL. The tests hand the same mask to clicks and
// to keys.
constexpr uint32_t kShift = 0x4, kCtrl = 0x8;

// A list at (10, 10)-(210, 80): client (12, 12)-(208, 78), five 13-pixel rows and a sixth cut.
class ListBoxTest : public ControlsTest {
protected:
    // Builds the list under test with control id 9, which is why the expected log entries read
    // "message:9:value". The style bits choose sorting, selection mode and bar behaviour. The list
    // lives as long as the returned reference, so each test keeps it in a local.
    TRefPtr<CListBox> List(uint32_t style = 0, int32_t items = 0)
    {
        TRefPtr<CListBox> list = TRefPtr<CListBox>::Adopt(new CListBox);
        EXPECT_TRUE(list->Create(style | kStyleVisible | kStylePopup, {10, 10, 210, 80}, dialog.Get(), 9, nullptr));
        // Passing the current count as the index appends, so item i has the text "item" + i in an
        // unsorted list. The third argument is kept within 0..63.
        for (int32_t i = 0; i < items; ++i)
            list->InsertString(list->GetCount(), Name(i), static_cast<uint8_t>(i & 0x3F));
        // Whatever creation and filling logged is dropped here, so a test's expectations start
        // with its own first action.
        log.entries.clear();
        return list;
    }
    static CRefWString Name(int32_t i)
    {
        const std::string s = "item" + std::to_string(i);
        return ToWideString(s.c_str());
    }
    // The row's centre on screen.
    static int32_t RowY(int32_t row) { return 12 + 13 * row + 6; }
    // Reads the stored text by item index, whether or not the row is on screen. Each UTF-16 unit
    // is cut to one char, so this suits ASCII texts alone.
    std::string Text(CListBox* list, int32_t index)
    {
        CRefWString text;
        list->GetText(index, &text);
        std::string out;
        for (char16_t c : text.View())
            out.push_back(static_cast<char>(c));
        return out;
    }
    // Element 0 is the first row on screen, not item 0: with top index 5 it shows item 5. The
    // element is used unchecked, so at least one row must be shown.
    std::string ShownFirst(CListBox* list)
    {
        std::string out;
        for (char16_t c : list->GetItemElement(0)->GetDisplayText().View())
            out.push_back(static_cast<char>(c));
        return out;
    }
};

// All three insertions ask for index 0, but the sorted style places them by text: a, b, b. The
// third argument tells the equal texts apart, since it comes back above the low byte of the
// element's state: 1 gives 0x101, 3 gives 0x301.
TEST_F(ListBoxTest, SortedListsPutEqualTextsAfterEachOther)
{
    TRefPtr<CListBox> list = List(0x2);
    list->InsertString(0, CRefWString(u"b"), 1);
    list->InsertString(0, CRefWString(u"a"), 2);
    list->InsertString(0, CRefWString(u"b"), 3);
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(Text(list.Get(), 0), "a");
    ASSERT_EQ(list->GetShownCount(), 3);
    EXPECT_EQ(list->GetItemElement(1)->GetState(), (1 << 8) + 1);
    EXPECT_EQ(list->GetItemElement(2)->GetState(), (3 << 8) + 1); // the later b is last
    // The index is still range-checked although sorting decides the place: with three items, 5 and
    // -2 are refused and nothing is added.
    EXPECT_EQ(list->InsertString(5, CRefWString(u"c")), 0);
    EXPECT_EQ(list->InsertString(-2, CRefWString(u"c")), 0);
    EXPECT_EQ(list->DeleteString(3), 0);
}

TEST_F(ListBoxTest, MinusOneAppendsLikeTheCount)
{
    TRefPtr<CListBox> list = List(0, 3);
    // The result is 1 for success, not the new index, which is 3 here.
    EXPECT_EQ(list->InsertString(-1, CRefWString(u"last"), 7), 1);
    ASSERT_EQ(list->GetCount(), 4);
    EXPECT_EQ(Text(list.Get(), 3), "last");
    EXPECT_EQ(Text(list.Get(), 2), "item2");
}

TEST_F(ListBoxTest, InsertingAboveTheTopKeepsTheRowsOnScreen)
{
    TRefPtr<CListBox> list = List(0, 20);
    ASSERT_NE(list->GetVerticalBar(), nullptr);
    list->SetTopIndex(5);
    EXPECT_EQ(ShownFirst(list.Get()), "item5");
    // The top index has to grow with the insertion: item5 moves from index 5 to 6, so a top left
    // at 5 would show item4. The bar's position must move along with it.
    list->InsertString(0, CRefWString(u"new"));
    EXPECT_EQ(list->GetTopIndex(), 6);
    EXPECT_EQ(ShownFirst(list.Get()), "item5");
    EXPECT_EQ(list->GetVerticalBar()->GetPos(), 6);
    // Index 1 now holds item0, because "new" took index 0. Removing it shifts item5 back to index
    // 5.
    list->DeleteString(1); // above the top again
    EXPECT_EQ(list->GetTopIndex(), 5);
    EXPECT_EQ(ShownFirst(list.Get()), "item5");
    list->DeleteString(5); // the first shown row: the next comes up
    EXPECT_EQ(ShownFirst(list.Get()), "item6");
}

TEST_F(ListBoxTest, TopIndicesAreClamped)
{
    TRefPtr<CListBox> list = List(0, 20);
    list->SetTopIndex(1000);
    EXPECT_EQ(list->GetTopIndex(), 15); // the last page stays full: items 15..19
    EXPECT_EQ(list->GetShownCount(), 5);
    list->SetTopIndex(-4);
    EXPECT_EQ(list->GetTopIndex(), 0);
    TRefPtr<CListBox> empty = List();
    // With no items there is no last page to stop at, so the clamp ends at 0 and not at a negative
    // index.
    empty->SetTopIndex(3);
    EXPECT_EQ(empty->GetTopIndex(), 0);
    EXPECT_EQ(empty->GetShownCount(), 0);
}

TEST_F(ListBoxTest, SingleSelectionByMouseAndKeys)
{
    TRefPtr<CListBox> list = List(0, 20);
    Click(50, RowY(1));
    EXPECT_EQ(list->GetCurSel(), 1);
    Click(50, RowY(1)); // unchanged, still reported
    EXPECT_EQ(Messages(kMessageListSelection), (std::vector<std::string>{"17:9:1", "17:9:1"}));
    log.entries.clear();
    // Starting from item 1, the four keys lead to 2, 1, 0 and 0. The last changes nothing and so
    // logs nothing, unlike a repeated click, which reports again.
    Key(list.Get(), kVkDown);
    Key(list.Get(), kVkUp);
    Key(list.Get(), kVkUp);
    Key(list.Get(), kVkUp); // already the first: nothing
    EXPECT_EQ(Messages(), (std::vector<std::string>{"17:9:2", "17:9:1", "17:9:0"}));
    log.entries.clear();
    // Page Down goes from item 0 straight to the last item, 19. The top follows to 20 - 5 = 15,
    // and the selection is reported before the scroll.
    Key(list.Get(), kVkPageDown);
    EXPECT_EQ(list->GetCurSel(), 19);
    EXPECT_EQ(list->GetTopIndex(), 15);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"17:9:19", "277:9:15"}));
    log.entries.clear();
    list->OnKeyDown(13u << 8, 0); // Enter on the selected row: 515 at its centre
    // Item 19 with top 15 is row 4, centred at y = 12 + 52 + 6 = 70. The x of 102 is midway
    // between 12 and 192, the row's width beside a 16-pixel vertical bar.
    EXPECT_EQ(Messages(), std::vector<std::string>{"515:9:" + std::to_string(PackPoint(102, RowY(4)))});
    // Single selection refuses the per-item call, just as multiple selection refuses SetCurSel
    // below. Index 20 is one past the last item.
    EXPECT_EQ(list->SetSel(3, 1), -1);
    EXPECT_EQ(list->SetCurSel(20), -1);
}

TEST_F(ListBoxTest, MultipleSelectionTogglesEachClickedItem)
{
    TRefPtr<CListBox> list = List(0x8, 6);
    Click(50, RowY(1));
    Click(50, RowY(3));
    Click(50, RowY(1));
    EXPECT_FALSE(list->IsSelected(1));
    EXPECT_TRUE(list->IsSelected(3));
    EXPECT_TRUE(list->GetItemElement(3)->IsShownSelected());
    EXPECT_FALSE(list->GetItemElement(1)->IsShownSelected());
    EXPECT_EQ(Messages(kMessageListSelection), (std::vector<std::string>{"17:9:1", "17:9:3", "17:9:1"}));
    EXPECT_EQ(list->SetCurSel(2), -1);
    EXPECT_EQ(list->SetSel(4, 1), 1);
    EXPECT_TRUE(list->GetItemElement(4)->IsShownSelected());
    EXPECT_EQ(list->SetSel(6, 1), -1);
}

TEST_F(ListBoxTest, ExtendedSelectionWithShiftAndCtrl)
{
    TRefPtr<CListBox> list = List(0x800, 8);
    Click(50, RowY(0)); // the anchor
    log.entries.clear();
    // The range runs from the anchor, item 0, to the clicked item. Item 0 was selected already, so
    // just 1, 2 and 3 are reported, and GetCurSel keeps returning the anchor.
    Click(50, RowY(3), kShift);
    for (int32_t i = 0; i <= 3; ++i)
        EXPECT_TRUE(list->IsSelected(i)) << i;
    EXPECT_EQ(list->GetCurSel(), 0);
    EXPECT_EQ(Messages(kMessageListSelection), (std::vector<std::string>{"17:9:1", "17:9:2", "17:9:3"}));
    log.entries.clear();
    // Item 1 stays selected and is not reported; the messages name the items whose state changed,
    // including those that lost their selection.
    Click(50, RowY(1), kShift); // back up: 2 and 3 are dropped, the anchor's own state stays
    EXPECT_TRUE(list->IsSelected(0));
    EXPECT_TRUE(list->IsSelected(1));
    EXPECT_FALSE(list->IsSelected(2));
    EXPECT_FALSE(list->IsSelected(3));
    EXPECT_EQ(Messages(kMessageListSelection), (std::vector<std::string>{"17:9:2", "17:9:3"}));

    Click(50, RowY(4), kCtrl); // Ctrl adds and moves the anchor
    EXPECT_TRUE(list->IsSelected(0));
    EXPECT_TRUE(list->IsSelected(4));
    EXPECT_EQ(list->GetCurSel(), 4);
    Click(50, RowY(2)); // a plain click leaves only that item
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(list->IsSelected(i), i == 2) << i;

    log.entries.clear();
    Key(list.Get(), kVkDown, kShift); // anchor 2: item 3 becomes the anchor and toggles
    EXPECT_EQ(list->GetCurSel(), 3);
    EXPECT_TRUE(list->IsSelected(3));
    EXPECT_TRUE(list->IsSelected(2));
    Key(list.Get(), kVkDown); // without Shift a single selection moves
    EXPECT_FALSE(list->IsSelected(3));
    EXPECT_TRUE(list->IsSelected(4));
    EXPECT_TRUE(Messages(kMessageListSelection).empty()); // the keys report nothing here
}

TEST_F(ListBoxTest, AListWithoutSelectionTakesNoChoice)
{
    TRefPtr<CListBox> list = List(0x4000, 4);
    // The press is routed without a release, as the press alone must already report nothing.
    f.toolkit.RouteLeftDown(50, RowY(1), 1);
    EXPECT_TRUE(Messages(kMessageListSelection).empty());
    EXPECT_EQ(list->OnKeyDown(kVkDown, 0), 0); // no anchor
}

TEST_F(ListBoxTest, RightDragScrollsAndAShortOneIsARelease)
{
    TRefPtr<CListBox> list = List(0, 20);
    f.toolkit.RouteRightDown(50, 40, 2);
    f.toolkit.RouteMouseMove(50, 40, 2);
    // The larger distance plus half the smaller gives 3 + 2 / 2 = 4, so this still counts as a
    // click and the release reports 517 at its own point.
    f.toolkit.RouteMouseMove(52, 43, 2); // 3 + 1: below the 5 pixels
    f.toolkit.RouteRightUp(52, 43, 0);
    EXPECT_EQ(list->GetTopIndex(), 0);
    EXPECT_EQ(Messages(517), std::vector<std::string>{"517:9:" + std::to_string(PackPoint(52, 43))});
    EXPECT_EQ(dialog->GetFocusedChild(nullptr), nullptr);

    log.entries.clear();
    f.toolkit.RouteRightDown(50, 40, 2);
    f.toolkit.RouteMouseMove(50, 40, 2);
    EXPECT_EQ(f.toolkit.RouteMouseMove(50, 30, 2), 2);
    f.toolkit.RouteMouseMove(50, 30, 2); // held above the start: one more row per move
    EXPECT_EQ(list->GetTopIndex(), 2);
    // The cursor is put back at the press point (50, 40), held in eighths of a pixel. Each move is
    // thus measured from the start again, which lets a drag go on without running out of screen.
    EXPECT_EQ(system.cursorX8, 50 * 8);
    EXPECT_EQ(system.cursorY8, 40 * 8);
    // Below the start the rows scroll the other way, from top 2 to 1. Having scrolled, the release
    // no longer sends 517.
    f.toolkit.RouteMouseMove(50, 60, 2);
    EXPECT_EQ(list->GetTopIndex(), 1);
    f.toolkit.RouteRightUp(50, 60, 0);
    EXPECT_TRUE(Messages(517).empty());
    EXPECT_EQ(Messages(kMessageListTop), (std::vector<std::string>{"277:9:1", "277:9:2", "277:9:1"}));
    EXPECT_EQ(list->GetVerticalBar()->GetPos(), 1);
}

TEST_F(ListBoxTest, WheelMiddleReleaseAndDoubleClick)
{
    TRefPtr<CListBox> list = List(0, 7);
    f.toolkit.RouteMouseWheel(50, 40, -120, 0);
    f.toolkit.RouteMouseWheel(50, 40, -120, 0);
    // Seven items in five rows allow tops 0 to 2, so the third notch changes nothing and adds no
    // 277.
    f.toolkit.RouteMouseWheel(50, 40, -120, 0); // the last page is full at top 2
    EXPECT_EQ(list->GetTopIndex(), 2);
    f.toolkit.RouteMouseWheel(50, 40, 120, 0);
    EXPECT_EQ(list->GetTopIndex(), 1);
    EXPECT_EQ(Messages(kMessageListTop), (std::vector<std::string>{"277:9:1", "277:9:2", "277:9:1"}));

    log.entries.clear();
    f.toolkit.RouteMiddleDown(50, 40, 0x10);
    f.toolkit.RouteMiddleUp(50, 40, 0);
    f.toolkit.RouteLeftDoubleClick(60, RowY(2), 0);
    f.toolkit.RouteLeftDoubleClick(60, 79, 0); // under the last whole row, on the cut one
    EXPECT_EQ(Messages(520), std::vector<std::string>{"520:9:" + std::to_string(PackPoint(50, 40))});
    EXPECT_EQ(Messages(kMessageListActivate).size(), 1u);
}

TEST_F(ListBoxTest, BarsFollowTheContent)
{
    TRefPtr<CListBox> list = List(0, 5);
    EXPECT_EQ(list->GetVerticalBar(), nullptr); // five rows fit
    list->InsertString(5, CRefWString(u"sixth"));
    ASSERT_NE(list->GetVerticalBar(), nullptr);
    EXPECT_EQ(list->GetVerticalBar()->GetMaximum(), list->MaxTop());
    // This seventh item is too wide, so both bars are needed and the corner between them appears.
    // Deleting it leaves six rows, which still need the vertical bar; one more deletion leaves
    // five, which fit.
    list->InsertString(0, CRefWString(u"a much longer item that is wider than the list box can show"));
    ASSERT_NE(list->GetHorizontalBar(), nullptr);
    ASSERT_NE(list->GetCorner(), nullptr);
    list->DeleteString(0);
    EXPECT_EQ(list->GetHorizontalBar(), nullptr);
    list->DeleteString(0);
    EXPECT_EQ(list->GetVerticalBar(), nullptr);

    // Style 0x1000 keeps the vertical bar even when the rows fit, but disabled. Thirteen items
    // enable it, and emptying the list disables it again instead of removing it.
    TRefPtr<CListBox> always = List(0x1000, 3);
    ASSERT_NE(always->GetVerticalBar(), nullptr);
    EXPECT_NE(always->GetVerticalBar()->GetStateBits() & kControlDisabled, 0u);
    for (int32_t i = 0; i < 10; ++i)
        always->InsertString(0, Name(i));
    EXPECT_EQ(always->GetVerticalBar()->GetStateBits() & kControlDisabled, 0u);
    always->ResetContent();
    ASSERT_NE(always->GetVerticalBar(), nullptr);
    EXPECT_NE(always->GetVerticalBar()->GetStateBits() & kControlDisabled, 0u);
    EXPECT_EQ(always->GetCount(), 0);
}

TEST_F(ListBoxTest, DeletionMovesTheSelection)
{
    TRefPtr<CListBox> list = List(0, 10);
    list->SetCurSel(4);
    // The selection follows its item: removing index 1 moves it from 4 to 3. Deleting the selected
    // item itself leaves -1, not a neighbour.
    list->DeleteString(1);
    EXPECT_EQ(list->GetCurSel(), 3);
    list->DeleteString(3);
    EXPECT_EQ(list->GetCurSel(), -1);
    list->InsertString(0, CRefWString(u"x"));
    list->SetCurSel(0);
    list->InsertString(0, CRefWString(u"y"));
    EXPECT_EQ(list->GetCurSel(), 1);
}

TEST_F(ListBoxTest, ExactSearchWrapsAndIgnoresCase)
{
    TRefPtr<CListBox> list = List(0, 4);
    list->InsertString(4, CRefWString(u"ITEM1"));
    EXPECT_EQ(list->FindStringExact(-1, CRefWString(u"Item1")), 1);
    // The search begins after the given index, so a start at 1 passes 2 and 3 and finds ITEM1 at
    // 4. A start of -1 begins at the first item, while -2 is refused.
    EXPECT_EQ(list->FindStringExact(1, CRefWString(u"item1")), 4);
    EXPECT_EQ(list->FindStringExact(3, CRefWString(u"item1")), 4);
    EXPECT_EQ(list->FindStringExact(2, CRefWString(u"item2")), 2); // the start item comes last
    EXPECT_EQ(list->FindStringExact(4, CRefWString(u"item1")), -1);
    EXPECT_EQ(list->FindStringExact(-2, CRefWString(u"item1")), -1);
    EXPECT_EQ(list->FindStringExact(-1, CRefWString(u"none")), -1);
}

TEST_F(ListBoxTest, DraggingTheBarScrollsTheRows)
{
    TRefPtr<CListBox> list = List(0, 20);
    CScrollBar* bar = list->GetVerticalBar();
    ASSERT_NE(bar, nullptr);
    // Taken as a copy before the drag, because the thumb moves while the later points are still
    // worked out from its old place.
    const SUiRect thumb = bar->GetThumb()->GetRect();
    f.toolkit.RouteLeftDown(thumb.left + 2, thumb.top + 2, 1);
    // y = 200 is far below the list's bottom edge at 80, so the position stops at the maximum, 15.
    // The move and the release together yield a single 277.
    f.toolkit.RouteMouseMove(thumb.left + 2, 200, 1);
    f.toolkit.RouteLeftUp(thumb.left + 2, 200, 0);
    EXPECT_EQ(list->GetTopIndex(), 15);
    EXPECT_EQ(ShownFirst(list.Get()), "item15");
    EXPECT_EQ(Messages(kMessageListTop), std::vector<std::string>{"277:9:15"});
}

} // namespace list_box_test
