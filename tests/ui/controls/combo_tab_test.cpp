// Combo boxes (the drop-down button, mouse and keyboard choices, the message sequence of typing,
// lists that open upward near the dialog's bottom, the simple and read-only kinds) and tab
// controls (the -552 question and its veto, inserting, deleting and selecting pages, mnemonics,
// controls inside pages).

#include "tests/ui/controls_fixture.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/tab_control.h"

#include <string>

namespace combo_tab_test {

using namespace controlsfixture;

constexpr uint32_t kVkDown = 0x28;

// A combo box at (100, 100)-(300, 200): edit row 17 pixels high (line 13 and the 2-pixel frame),
// the button (283, 100)-(300, 117), the list below the row.
class ComboBoxTest : public ControlsTest {
protected:
    TRefPtr<CComboBox> Combo(uint32_t kind, SUiRect rect = {100, 100, 300, 200})
    {
        TRefPtr<CComboBox> combo = TRefPtr<CComboBox>::Adopt(new CComboBox);
        EXPECT_TRUE(combo->Create(kind | kStyleVisible | kStylePopup, rect, dialog.Get(), 12, nullptr));
        if (combo->GetList() != nullptr)
            for (const char16_t* text : {u"zero", u"one", u"two"})
                combo->GetList()->InsertString(combo->GetList()->GetCount(), CRefWString(text));
        log.entries.clear();
        return combo;
    }
    static std::u16string EditText(CComboBox* combo) { return std::u16string(combo->GetText().View()); }
};

TEST_F(ComboBoxTest, TheButtonOpensAndClosesTheList)
{
    TRefPtr<CComboBox> combo = Combo(2);
    ASSERT_NE(combo->GetButton(), nullptr);
    EXPECT_EQ(combo->GetButton()->GetRect(), (SUiRect{283, 100, 300, 117}));
    EXPECT_EQ(combo->GetEdit()->GetRect(), (SUiRect{100, 100, 283, 117}));
    EXPECT_EQ(dialog->GetChildCount(), 1); // the parts belong to the combo box
    EXPECT_FALSE(combo->IsListShown());
    Click(290, 108);
    EXPECT_TRUE(combo->IsListShown());
    EXPECT_EQ(combo->GetList()->GetCurSel(), 0);
    EXPECT_EQ(EditText(combo.Get()), u"zero");
    Click(290, 108);
    EXPECT_FALSE(combo->IsListShown());
}

TEST_F(ComboBoxTest, MouseChoicesCloseTheListAndKeyChoicesKeepIt)
{
    TRefPtr<CComboBox> combo = Combo(2);
    Click(290, 108);
    log.entries.clear();
    f.toolkit.RouteKeyDown(kVkDown, 0);
    EXPECT_TRUE(combo->IsListShown());
    EXPECT_EQ(EditText(combo.Get()), u"one");
    EXPECT_EQ(Messages(kMessageComboChange), std::vector<std::string>{"5:12:" + std::to_string(~1)});

    log.entries.clear();
    const SUiRect row = combo->GetList()->GetItemElement(2)->GetRect();
    Click(row.left + 5, row.top + 3);
    EXPECT_FALSE(combo->IsListShown());
    EXPECT_EQ(EditText(combo.Get()), u"two");
    EXPECT_EQ(Messages(kMessageComboChange), std::vector<std::string>{"5:12:2"});
    EXPECT_EQ(dialog->GetFocusedChild(nullptr), nullptr);

    // Enter in an open list closes it.
    Click(290, 108);
    ASSERT_TRUE(combo->IsListShown());
    f.toolkit.RouteKeyDown(13u << 8, 0);
    EXPECT_FALSE(combo->IsListShown());
}

TEST_F(ComboBoxTest, TypingPassesEveryEditMessageOn)
{
    TRefPtr<CComboBox> combo = Combo(2);
    combo->SetFocusedChild(combo->GetEdit(), 0);
    f.toolkit.RouteKeyDown(uint32_t(u'x') << 8, 0);
    EXPECT_EQ(EditText(combo.Get()), u"x");
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"258:12:0", "5:12:0", "1024:12:0", "5:12:0", "768:12:0", "5:12:0"}));
}

TEST_F(ComboBoxTest, NearTheBottomTheListOpensUpward)
{
    TRefPtr<CComboBox> low = Combo(2, {100, 400, 300, 500});
    ASSERT_NE(low->GetList(), nullptr);
    // Moved up by its height (83) and a line (13).
    EXPECT_EQ(low->GetList()->GetRect(), (SUiRect{100, 321, 300, 404}));
    EXPECT_EQ(low->GetRect().top, 321);
    EXPECT_EQ(low->GetRect().bottom, 417);
    TRefPtr<CComboBox> high = Combo(2);
    EXPECT_EQ(high->GetList()->GetRect().top, 117);
}

// A list opened upward over a box made after it lies on top: it is drawn last and takes the
// click on the row that covers the other box.
TEST_F(ComboBoxTest, AnOpenedListLiesOverTheBoxesBesideIt)
{
    TRefPtr<CComboBox> low = Combo(2, {100, 400, 300, 500});
    TRefPtr<CComboBox> above = Combo(2, {100, 380, 300, 397});
    Click(290, 408);
    ASSERT_TRUE(low->IsListShown());
    EXPECT_EQ(dialog->GetChild(dialog->GetChildCount() - 1), low.Get());
    EXPECT_EQ(dialog->ElementFromPoint(150, 390), low->GetList());
    EXPECT_EQ(low->GetButton()->GetRect(), (SUiRect{283, 400, 300, 417})) << "the box itself stays";
}

TEST_F(ComboBoxTest, SimpleAndReadOnlyKinds)
{
    TRefPtr<CComboBox> simple = Combo(1);
    EXPECT_EQ(simple->GetButton(), nullptr);
    EXPECT_TRUE(simple->IsListShown());
    EXPECT_EQ(simple->GetChild(1), simple->GetList());
    EXPECT_EQ(simple->SetCurSel(2), 2);
    EXPECT_EQ(EditText(simple.Get()), u"two");

    TRefPtr<CComboBox> fixed = Combo(3);
    EXPECT_NE(fixed->GetEdit()->GetStateBits() & kEditReadOnly, 0u);
    Click(150, 108); // a click in the read-only edit opens the list
    EXPECT_TRUE(fixed->IsListShown());
    fixed->Enable(0);
    EXPECT_FALSE(fixed->IsListShown());
    EXPECT_FALSE(fixed->HitTest(150, 108));

    // No room below the edit row: no list.
    TRefPtr<CComboBox> flat = Combo(2, {100, 300, 300, 320});
    EXPECT_EQ(flat->GetList(), nullptr);
    Click(290, 308);
    EXPECT_EQ(flat->GetChild(2), nullptr);
}

// A tab control at (50, 50)-(350, 250): the tab row (20 high) from y 50, the body below it.
class TabControlTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        f.toolkit.SetHost(&f.host);
        f.toolkit.Sounds().resize(8);
        tabs = TRefPtr<CTabControl>::Adopt(new CTabControl);
        ASSERT_TRUE(tabs->Create(kStyleVisible | kStylePopup, {50, 50, 350, 250}, dialog.Get(), 40, nullptr));
    }
    TRefPtr<CTabPage> Page(const char16_t* title)
    {
        TRefPtr<CTabPage> page = TRefPtr<CTabPage>::Adopt(new CTabPage);
        EXPECT_EQ(page->Create(kDialogPixels, {0, 0, 100, 100}, nullptr), 1);
        page->m_title = CRefWString(title);
        return page;
    }
    void Add(int32_t index, const char16_t* title)
    {
        pages.push_back(Page(title));
        const CRefWString name(title);
        ASSERT_EQ(tabs->InsertPage(index, pages.back().Get(), &name, nullptr), 1);
    }
    SUiRect TabRect(int32_t i) { return tabs->GetTab(i)->GetRect(); }
    void PressTab(int32_t i)
    {
        const SUiRect r = TabRect(i);
        Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    bool Shown(CTabPage* page) { return (page->GetStateWord() & kDialogHidden) == 0; }

    TRefPtr<CTabControl> tabs;
    std::vector<TRefPtr<CTabPage>> pages;
};

TEST_F(TabControlTest, PagesAreInsertedShownAndDeleted)
{
    EXPECT_EQ(tabs->GetRect().top, 66);
    Add(0, u"One");
    Add(1, u"Two");
    EXPECT_EQ(TabRect(0).top, 50);
    EXPECT_EQ(TabRect(0).bottom, 70);
    EXPECT_EQ(TabRect(0).left, 54);
    EXPECT_EQ(TabRect(1).left, TabRect(0).right);
    EXPECT_EQ(pages[0]->GetRect().left, 54); // the page sits at the client's top-left
    EXPECT_EQ(pages[0]->GetRect().top, 70);
    EXPECT_EQ(tabs->GetCurrent(), 1);
    EXPECT_FALSE(Shown(pages[0].Get()));
    EXPECT_TRUE(Shown(pages[1].Get()));
    EXPECT_EQ(tabs->GetTab(1)->GetState(), 1);

    const int32_t first = TabRect(0).left, second = TabRect(1).left;
    Add(0, u"Zero"); // both tabs move right; the new page shows
    const int32_t width = TabRect(0).Width();
    EXPECT_EQ(TabRect(1).left, first + width);
    EXPECT_EQ(TabRect(2).left, second + width);
    EXPECT_EQ(tabs->GetCurrent(), 0);
    EXPECT_TRUE(Shown(pages[2].Get()));
    EXPECT_FALSE(Shown(pages[1].Get()));
    EXPECT_EQ(tabs->GetChild(0), tabs->GetTab(0));
    EXPECT_EQ(tabs->GetChild(1), pages[2].Get());
    EXPECT_EQ(tabs->GetChild(6), nullptr);

    // Deleting the current first page shows the one that was second.
    ASSERT_EQ(tabs->DeletePage(0), 1);
    EXPECT_EQ(tabs->GetCurrent(), 0);
    EXPECT_EQ(tabs->GetPage(0), pages[0].Get());
    EXPECT_TRUE(Shown(pages[0].Get()));
    EXPECT_EQ(TabRect(0).left, first);
    // Deleting a page before the current one keeps the current page.
    tabs->SelectPage(1);
    ASSERT_EQ(tabs->DeletePage(0), 1);
    EXPECT_EQ(tabs->GetCurrent(), 0);
    EXPECT_EQ(tabs->GetPage(0), pages[1].Get());
    EXPECT_TRUE(Shown(pages[1].Get()));
    EXPECT_EQ(tabs->DeletePage(1), 0);
    EXPECT_EQ(tabs->InsertPage(3, Page(u"x").Get(), nullptr, nullptr), 0);
    ASSERT_EQ(tabs->DeletePage(0), 1);
    EXPECT_EQ(tabs->GetCurrent(), -1);
}

TEST_F(TabControlTest, ATitledPageTakesAnEmptyTabWhenTheSchemeHasNoTabSkin)
{
    f.toolkit.SetSkin(8, nullptr);
    TRefPtr<CTabControl> bare = TRefPtr<CTabControl>::Adopt(new CTabControl);
    ASSERT_TRUE(bare->Create(kStyleVisible | kStylePopup, {50, 50, 350, 250}, dialog.Get(), 41, nullptr));
    TRefPtr<CTabPage> page = Page(u"Titled");
    const CRefWString title(u"Titled");
    ASSERT_EQ(bare->InsertPage(0, page.Get(), &title, nullptr), 1);
    EXPECT_EQ(bare->GetTab(0)->GetRect().Width(), 0);
}

TEST_F(TabControlTest, SelectPageClampsItsIndex)
{
    EXPECT_EQ(tabs->SelectPage(2), -1); // no pages: nothing to show
    Add(0, u"A");
    Add(1, u"B");
    Add(2, u"C");
    EXPECT_EQ(tabs->SelectPage(10), 2);
    EXPECT_EQ(tabs->GetCurrent(), 2);
    EXPECT_EQ(tabs->SelectPage(-3), 2);
    EXPECT_EQ(tabs->GetCurrent(), 0);
    EXPECT_TRUE(Shown(pages[0].Get()));
    EXPECT_FALSE(Shown(pages[2].Get()));
    EXPECT_TRUE(Messages().empty()); // no question, no sound
    EXPECT_TRUE(f.host.sounds.empty());
}

TEST_F(TabControlTest, TheProcedureMayVetoASwitch)
{
    Add(0, u"&Alpha");
    Add(1, u"&Beta");
    log.answerOther = 0;
    PressTab(0);
    EXPECT_EQ(tabs->GetCurrent(), 1);
    EXPECT_EQ(Messages(kMessageTabChanging), std::vector<std::string>{std::to_string(kMessageTabChanging) + ":40:0"});
    log.entries.clear();
    log.answerOther = 1;
    PressTab(1); // the current tab: asked, no sound
    EXPECT_EQ(Messages(kMessageTabChanging), std::vector<std::string>{std::to_string(kMessageTabChanging) + ":40:1"});
    EXPECT_TRUE(f.host.sounds.empty());
    PressTab(0);
    EXPECT_EQ(tabs->GetCurrent(), 0);
    EXPECT_EQ(f.host.sounds, std::vector<int32_t>{7});

    // A mnemonic asks the same question.
    log.entries.clear();
    EXPECT_EQ(tabs->OnMnemonic(u'B'), 1);
    EXPECT_EQ(tabs->GetCurrent(), 1);
    EXPECT_EQ(Messages(kMessageTabChanging), std::vector<std::string>{std::to_string(kMessageTabChanging) + ":40:1"});
    log.answerOther = 0;
    tabs->OnMnemonic(u'a');
    EXPECT_EQ(tabs->GetCurrent(), 1);
}

TEST_F(TabControlTest, ControlsInAPageTalkToTheOuterDialog)
{
    Add(0, u"Page");
    f.toolkit.SetSkin(kPushButtonSkin, MakeTextSkin(2, 0).Get());
    TRefPtr<CButton> button = TRefPtr<CButton>::Adopt(new CButton);
    ASSERT_TRUE(button->Create(CRefWString(u"Go"), kStyleVisible | kStylePopup, {60, 80, 120, 100}, pages[0].Get(), 77,
                               nullptr));
    EXPECT_EQ(tabs->FindItem(77), button.Get());
    EXPECT_EQ(dialog->GetItem(77), button.Get());
    log.entries.clear();
    f.toolkit.RouteLeftDown(70, 90, 1);
    int capture = 0;
    EXPECT_EQ(dialog->GetFocusedChild(&capture), tabs.Get());
    EXPECT_NE(capture, 0);
    EXPECT_EQ(pages[0]->GetFocusedChild(nullptr), button.Get());
    f.toolkit.RouteLeftUp(70, 90, 0);
    EXPECT_EQ(Messages(0), std::vector<std::string>{"0:77:0"});
    EXPECT_EQ(dialog->GetFocusedChild(nullptr), nullptr);
    EXPECT_EQ(pages[0]->SendMessage(1234, 5, 6), 1);
    EXPECT_EQ(Messages(1234), std::vector<std::string>{"1234:5:6"});
}

} // namespace combo_tab_test
