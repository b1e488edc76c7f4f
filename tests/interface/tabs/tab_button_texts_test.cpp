// The tab button panel's tooltips, entry texts and overlay bars.
#include "tests/interface/tabs/tab_fixture.h"

namespace tab_button_texts_test {

using namespace tabfixture;

// Adds one helper to TabTest: the grid most of these tests share. Tooltip texts, labels, tooltip
// switching and overlay bars are each read back through the page's slots, while texts and bars are
// stored per entry.
class TabTexts : public TabTest {
protected:
    // Two rows of three columns give slots 0 to 5, so a page of nine entries leaves 6 to 8 out of
    // view. Being static, it converts to the plain function pointer Standalone takes, and
    // captureless lambdas can call it.
    static void Grid(CTestTabs& p)
    {
        p.vertical = 1;
        p.rows = 2;
        p.columns = 3;
    }
};

TEST_F(TabTexts, WithoutTooltipsTheNamesStandOnTheButtons)
{
    CTestTabs* page = Standalone({0, 0, 400, 300}, &Grid);
    Fill(*page, 3);
    EXPECT_EQ(page->GetTooltipCount(), 0);
    EXPECT_EQ(TextOf(page->GetSlotLabel(2)), u"Entry C");
    // The page's own WantsTooltips still answers false, so this program-wide option alone turns
    // the tooltips on. It takes effect at Rebuild, which keeps the entries, and TearDown puts the
    // old value back.
    PanelOptions().showDescriptionsAsTooltips = 1;
    page->Rebuild();
    EXPECT_EQ(page->GetTooltipCount(), 3);
    EXPECT_EQ(page->GetSlotLabel(2), nullptr) << "the name went into the tooltip";
    EXPECT_EQ(std::u16string(page->GetTooltip(2)->GetText().View()), u"Entry C");
}

TEST_F(TabTexts, DetailAndExtraTextsJoinTheTooltipByLineFeeds)
{
    CTestTabs* page = Standalone({0, 0, 400, 300}, [](CTestTabs& p) {
        Grid(p);
        p.tooltips = true;
        p.second = true;
        p.detail = true;
        p.detailInTooltip = true;
        p.extra = true;
        p.extraInTooltip = true;
    });
    page->AddEntry(CRefWString(u"<0xFFFF0000>Tank<*>"), CRefWString(u"A tank"), CRefWString(u"300"), CRefWString(u"x2"),
                   CRefWString(), -1, -1, -1, 0);
    // With the name and the extra text empty, the detail text is the sole part, so neither a
    // leading nor a trailing line feed may appear.
    page->AddEntry(CRefWString(), CRefWString(), CRefWString(u"50"), CRefWString(), CRefWString(), -1, -1, -1, 0);
    // The second text, "A tank", decides the tooltip's type but is not part of what GetText
    // returns.
    auto* first = dynamic_cast<CTwoStageTooltip*>(page->GetTooltip(0));
    ASSERT_NE(first, nullptr) << "a second text makes a two-stage tooltip";
    EXPECT_EQ(std::u16string(first->GetText().View()), u"Tank\n[300]\nx2") << "markup stripped";
    EXPECT_EQ(std::u16string(page->GetTooltip(1)->GetText().View()), u"[50]") << "no line feed before the first text";
    EXPECT_EQ(page->GetSlotDetail(0), nullptr) << "the detail text is in the tooltip, not on the button";

    // An extra text that goes into the tooltip makes the slot's tooltip again.
    page->SetEntryExtraText(0, CRefWString(u"x3"));
    // The tooltip is fetched anew here: the pointer in first belongs to the one that was replaced
    // and must not be used any more.
    EXPECT_EQ(std::u16string(page->GetTooltip(0)->GetText().View()), u"Tank\n[300]\nx3");
}

TEST_F(TabTexts, LabelsOfEntriesOutOfViewChangeWhenTheyScrollIn)
{
    CTestTabs* page = Standalone({0, 0, 400, 300}, [](CTestTabs& p) {
        Grid(p);
        p.tooltips = true;
        p.label = true;
    });
    // Entries 0 to 5 fill the six slots and entry 7 starts out of view.
    Fill(*page, 9);
    EXPECT_EQ(TextOf(page->GetSlotLabel(0)), u"") << "with tooltips the name goes there; the label is empty";
    page->SetEntryLabel(0, CRefWString(u"3 built"));
    EXPECT_EQ(TextOf(page->GetSlotLabel(0)), u"3 built");
    page->SetEntryLabel(7, CRefWString(u"queued"));
    for (int32_t s = 0; s < page->GetSlotCount(); ++s)
        EXPECT_NE(TextOf(page->GetSlotLabel(s)), u"queued") << "entry 7 is not shown";
    // One step scrolls by a row of three entries, so entry 7 lands in slot 7 - 3 = 4.
    page->ScrollForward(0);
    EXPECT_EQ(TextOf(page->GetSlotLabel(4)), u"queued");
    page->SetEntryLabel(40, CRefWString(u"nothing")); // beyond the entries: ignored
}

TEST_F(TabTexts, OnlyTheShownPagesTooltipsMayAppear)
{
    CTestTabs* first = InTab([](CTestTabs& p) { p.tooltips = true; });
    Fill(*first, 2);
    CTestTabs* second = InTab([](CTestTabs& p) { p.tooltips = true; });
    Fill(*second, 2);
    // Reads the state bit and not the visibility: a tooltip that is not switched off may still be
    // off the screen.
    const auto off = [](CAttachedText* t) { return (t->GetStateBits() & CAttachedText::kSwitchedOff) != 0; };
    EXPECT_TRUE(off(first->GetTooltip(0))) << "the second page became current when it was inserted";
    EXPECT_FALSE(off(second->GetTooltip(0)));
    // The second page is the last one, so selecting the next tab wraps round to page 0.
    second->SelectNextTab();
    EXPECT_EQ(tabs->GetCurrent(), 0);
    EXPECT_FALSE(off(first->GetTooltip(1)));
    EXPECT_TRUE(off(second->GetTooltip(1)));
}

TEST_F(TabTexts, OverlayBarsFollowTheirEntriesAndLiftTheBottomTexts)
{
    CTestTabs* page = Standalone({0, 0, 400, 300}, [](CTestTabs& p) {
        Grid(p);
        p.overlays = true;
        p.detail = true;
        p.extra = true;
    });
    Fill(*page, 9);
    // Taken before any bar exists, as the mark the texts must rise above and later return to.
    const int32_t bottom = page->GetSlotDetail(1)->GetRect().bottom;
    // The second call for the slot must update the bar already there: it reports 80 and not 50.
    page->ShowOverlayBar(1, 200, 50);
    page->ShowOverlayBar(1, 200, 80);
    ASSERT_NE(page->GetSlotOverlayBar(1), nullptr) << "one bar after two";
    EXPECT_EQ(page->GetSlotOverlayBar(1)->GetPos(), 80);
    EXPECT_LT(page->GetSlotDetail(1)->GetRect().bottom, bottom) << "the detail text moved above the bar";
    EXPECT_EQ(TextOf(page->GetSlotDetail(1)), u"d");
    EXPECT_LT(page->GetSlotExtra(1)->GetRect().bottom, bottom);
    page->HideOverlayBar(1);
    EXPECT_EQ(page->GetSlotOverlayBar(1), nullptr);
    EXPECT_EQ(page->GetSlotDetail(1)->GetRect().bottom, bottom) << "back at the bottom";

    // An entry out of view keeps its values and shows its bar when it scrolls in.
    page->SetOverlayShown(7, true);
    page->SetOverlayRange(7, 10, 4);
    page->SetOverlayValue(7, 6);
    // Slot 1 is covered too, which shows that the bar hidden above has not come back.
    for (int32_t s = 0; s < page->GetSlotCount(); ++s)
        EXPECT_EQ(page->GetSlotOverlayBar(s), nullptr);
    page->ScrollForward(0);
    ASSERT_NE(page->GetSlotOverlayBar(4), nullptr);
    // The value set last counts, even though the entry had no slot when it was set.
    EXPECT_EQ(page->GetSlotOverlayBar(4)->GetPos(), 6);
    page->SetOverlayValue(7, 9);
    EXPECT_EQ(page->GetSlotOverlayBar(4)->GetPos(), 9) << "a bar in view follows its value";
    // Slot 4 holds entry 4 again. The bar went with entry 7, so a bar belongs to the entry and not
    // to the slot.
    page->ScrollBack(0);
    EXPECT_EQ(page->GetSlotOverlayBar(4), nullptr) << "entry 4 shows none";
    page->ShowOverlayBar(9, 1, 1); // slots out of range are ignored
    // There is no entry 99; this call and the one before pass if they return without harm.
    page->SetOverlayValue(99, 1);
}

} // namespace tab_button_texts_test
