// The selection panel's command buttons: which entries become buttons, the fixed group, paging,
// the text buttons that stand in for unusable pictures, tooltips and refreshes in place.
#include "tests/interface/panels/panel_fixture.h"

namespace command_buttons_test {

using namespace panelfixture;

// The panel builds its buttons when something is selected, so a test fills the controller's list
// first and selects afterwards. A later change to an entry shows after a refresh, an update or
// another selection.
class CommandButtons : public PanelTest {
protected:
    // The command numbers of the buttons, in button order.
    std::vector<int32_t> ButtonCommands()
    {
        // Goes through GetButtonRow because a button's index need not be its row: after one
        // PageForward in the paging test, button 2 stands for row 4.
        std::vector<int32_t> out;
        for (int32_t n = 0; n < panel->GetButtonCount(); ++n)
            out.push_back(controller.list[panel->GetButtonRow(n)].command);
        return out;
    }
    void SelectUnit()
    {
        unit = Make(ClassId::Unit);
        Select({unit});
    }
    CPanelObject* unit = nullptr;
};

TEST_F(CommandButtons, ExcludedHiddenAndAdvancedEntriesGetNoButton)
{
    MakePanel();
    // Seven of these numbers are refused for the command itself: they get the same usable picture
    // as 5 and are added in the same way.
    for (int32_t command : {31, 34, 33, 30, 29, 32, 0, 5})
        AddEntry(command, kPicture);
    AddEntry(7, kPicture).stateA = 1;      // hidden
    AddEntry(10, kPicture).optionBit2 = 1; // advanced
    SelectUnit();
    EXPECT_EQ(ButtonCommands(), std::vector<int32_t>{5});
    controller.advanced = true;
    // Another object is selected so that the buttons are built with the new setting. Command 7
    // still gets none, because stateA hides it whether or not advanced commands are on.
    Select({Make(ClassId::Unit)});
    EXPECT_EQ(ButtonCommands(), (std::vector<int32_t>{5, 10}));
}

TEST_F(CommandButtons, AnUnusableSkinBecomesATextButtonAtTheEndOfTheGrid)
{
    MakePanel();
    AddEntry(5, kPicture);
    AddEntry(7, 250, u"Move"); // beyond the skin table
    AddEntry(10, kPicture + 1);
    SelectUnit();
    // The list was filled as 5, 7, 10. The entry with the unusable skin goes behind the pictures,
    // and the list itself is reordered, so a row noted before the selection can be wrong
    // afterwards.
    ASSERT_EQ(ButtonCommands(), (std::vector<int32_t>{5, 10, 7}));
    EXPECT_EQ(controller.list[2].command, 7) << "the entry moved to the end of the list";
    // The skin 250 is overwritten in the entry with -1, the value that other tests pass for an
    // entry without a picture.
    EXPECT_EQ(controller.list[2].valueData, -1);
    EXPECT_EQ(panel->GetButtonSkin(2), -1);
    EXPECT_EQ(Text(panel->GetButton(2)), u"Move");
    // Picture buttons are 24 pixels square with a gap of 2: the second starts at 430 + 2 = 432,
    // and the next column at 90 + 2 = 92.
    EXPECT_EQ(panel->GetButton(0)->GetRect(), (SUiRect{66, 406, 90, 430}));
    EXPECT_EQ(panel->GetButton(1)->GetRect(), (SUiRect{66, 432, 90, 456}));
    EXPECT_EQ(panel->GetButton(2)->GetRect().left, 92) << "a new column after the last picture";
    EXPECT_EQ(panel->GetButton(2)->GetRect().Width(), panel->GetTextButtonWidth());
    EXPECT_EQ(panel->GetButton(2)->GetRect().Height(), 20);
}

TEST_F(CommandButtons, TheFixedGroupStaysOnEveryPageBehindItsSeparator)
{
    MakePanel();
    // hasValueList is what puts an entry into the fixed group.
    for (int i = 0; i < 2; ++i)
        AddEntry(300 + i, kPicture).hasValueList = 1;
    for (int i = 0; i < 30; ++i)
        AddEntry(100 + i, kPicture + 1);
    SelectUnit();
    EXPECT_EQ(panel->GetFixedCount(), 2);
    EXPECT_FALSE(panel->HasNoFixedGroup());
    // The fixed buttons use 2 of the 24 places, which leaves 22 for the other 30 entries. The last
    // row shown is then 2 + 22 - 1 = 23.
    ASSERT_EQ(panel->GetButtonCount(), 2 + 22);
    // By the column step alone this button would start at 92; the separator moves it 4 pixels
    // further.
    EXPECT_EQ(panel->GetButton(2)->GetRect().left, 96) << "behind the separator";
    EXPECT_EQ(panel->GetLastShown(), 23);
    EXPECT_TRUE(Enabled(panel->GetPageButton(true)));
    EXPECT_FALSE(Enabled(panel->GetPageButton(false))) << "nothing before the first page";
    EXPECT_TRUE(Shown(panel->GetPageButton(false))) << "kept visible, disabled";

    panel->SelectionPanelCommand(0, PanelItem::PageForward, 0);
    // The position counts the fixed entries too: it starts at 2, and a column of two buttons
    // brings it to 4, while button 0 keeps row 0.
    EXPECT_EQ(panel->GetPagePosition(), 4) << "one column of the grid";
    EXPECT_EQ(panel->GetButtonRow(0), 0);
    EXPECT_EQ(panel->GetButtonRow(2), 4);
    EXPECT_TRUE(Enabled(panel->GetPageButton(false)));
    // Takes more steps than the entries need, so the position has to stop by itself with the last
    // entry still on a button.
    for (int i = 0; i < 10; ++i)
        panel->PageForward();
    EXPECT_EQ(panel->GetLastShown(), panel->GetShownCount() - 1);
    EXPECT_FALSE(Enabled(panel->GetPageButton(true)));
    for (int i = 0; i < 20; ++i)
        panel->PageBack();
    EXPECT_EQ(panel->GetPagePosition(), 2) << "paging back stops at the first pageable entry";

    PanelOptions().onlyRequiredTooltips = 1;
    panel->UpdateSelectionPanel();
    EXPECT_FALSE(Shown(panel->GetPageButton(false))) << "an unusable page button is hidden";
    EXPECT_TRUE(Shown(panel->GetPageButton(true)));
}

TEST_F(CommandButtons, FixedEntriesThatFillTheGridPageAwayLikeTheOthers)
{
    MakePanel();
    for (int i = 0; i < 30; ++i)
        AddEntry(100 + i, kPicture);
    for (int32_t row = 0; row < controller.list.GetCount(); ++row)
        controller.list[row].hasValueList = 1;
    SelectUnit();
    // Thirty fixed entries exceed the 24 places. Kept in place they would leave no room for
    // paging, so the group is given up and the position starts at 0.
    EXPECT_TRUE(panel->HasNoFixedGroup());
    EXPECT_EQ(panel->GetPagePosition(), 0);
    EXPECT_EQ(panel->GetButtonRow(0), 0);
    EXPECT_EQ(panel->GetButtonCount(), 24) << "no separator, no kept place";
    panel->PageForward();
    EXPECT_GT(panel->GetPagePosition(), 0);
    // One step back more than forward, so the position has to stop at 0.
    panel->PageBack();
    panel->PageBack();
    EXPECT_EQ(panel->GetPagePosition(), 0);
}

TEST_F(CommandButtons, ASecondStateWithoutItsLabelShowsTheDefaultUntilTheFirstRefresh)
{
    MakePanel();
    CCommandListEntry& entry = AddEntry(5, -1, u"Power on");
    // textsDiffer gives the entry a second state, whose label comes from optionCaption. That is
    // still empty, so the button never shows "Power on".
    entry.textsDiffer = 1;
    SelectUnit();
    ASSERT_EQ(panel->GetButtonCount(), 1);
    EXPECT_EQ(Text(panel->GetButton(0)), u"Group command");
    panel->RefreshCommandButtons();
    EXPECT_EQ(Text(panel->GetButton(0)), u"");
    controller.list[0].optionCaption = CRefWString(u"Power off");
    panel->RefreshCommandButton(0);
    EXPECT_EQ(Text(panel->GetButton(0)), u"Power off");
}

TEST_F(CommandButtons, ARefreshCreatesAgainOnlyTheButtonWhoseSkinChanged)
{
    MakePanel();
    AddEntry(5, kPicture);
    AddEntry(7, kPicture + 1);
    SelectUnit();
    CButton* first = panel->GetButton(0);
    CButton* second = panel->GetButton(1);
    // Writes counts changes to controls, so an equal count shows that the refresh found nothing
    // different and left the buttons alone.
    const uint64_t before = Writes();
    panel->RefreshCommandButtons();
    EXPECT_EQ(Writes(), before) << "nothing changed";
    controller.list[1].textsDiffer = 1;
    // In the second state the skin comes from titleData. A different skin means a new button with
    // the old one's index and id; the pointer in second then serves for comparison and nothing
    // else.
    controller.list[1].titleData = kPicture + 2;
    panel->RefreshCommandButtons();
    EXPECT_EQ(panel->GetButton(0), first);
    EXPECT_NE(panel->GetButton(1), second);
    EXPECT_EQ(panel->GetButtonSkin(1), kPicture + 2);
    EXPECT_EQ(panel->GetButton(1)->GetId(), PanelItem::CommandButton0 + 1);
    ASSERT_NE(panel->GetButtonTooltip(1), nullptr) << "the new button has its tooltip";
}

TEST_F(CommandButtons, TooltipsWrapTheDescriptionAndNameTheBoundKey)
{
    MakePanel();
    AddEntry(5, kPicture, u"Stop", u"Stops");
    AddEntry(7, kPicture, u"Move", u"");
    shortcuts.texts[5] = u"Key S";
    SelectUnit();
    EXPECT_EQ(std::u16string(panel->GetButtonTooltipText(0).View()), u"Stops\nKey S");
    ASSERT_NE(panel->GetButtonTooltip(0), nullptr);
    EXPECT_EQ(panel->GetButtonTooltip(1), nullptr) << "no description, no tooltip";

    // The tooltip texts are made along with the buttons, so another object is selected after each
    // switch.
    PanelConsoleVariables().showShortcutsInToolTips = 0;
    Select({Make(ClassId::Unit)});
    EXPECT_EQ(std::u16string(panel->GetButtonTooltipText(0).View()), u"Stops");
    PanelConsoleVariables().showShortcutsInToolTips = 1;
    // The variable is on again, so the missing key is due to stateB alone.
    controller.list[0].stateB = 0;
    Select({Make(ClassId::Unit)});
    EXPECT_EQ(std::u16string(panel->GetButtonTooltipText(0).View()), u"Stops") << "the entry may not name its key";

    // A long description breaks at twice the text button's width.
    controller.list[0].valueHint = CRefWString(std::u16string(60, u'a') + u" " + std::u16string(60, u'b'));
    Select({Make(ClassId::Unit)});
    EXPECT_NE(std::u16string(panel->GetButtonTooltipText(0).View()).find(u'\n'), std::u16string::npos);

    // This option takes effect at the next update, with the same object still selected.
    PanelOptions().showCommandTooltips = 0;
    panel->UpdateSelectionPanel();
    EXPECT_EQ(panel->GetButtonTooltip(0), nullptr) << "no tooltips without the option";
}

TEST_F(CommandButtons, TextButtonsPageByTheirRows)
{
    MakePanel();
    for (int i = 0; i < 12; ++i)
        AddEntry(100 + i, -1, u"Text");
    SelectUnit();
    // The number that fits depends on the text button's width, so the test asks for no exact
    // value, just for fewer than 12, which makes paging possible.
    const int32_t perPage = panel->GetButtonCount();
    ASSERT_GT(perPage, 0);
    ASSERT_LT(perPage, 12);
    EXPECT_EQ(panel->GetButton(1)->GetRect().top, panel->GetButton(0)->GetRect().bottom + 2) << "two rows a column";
    panel->PageForward();
    EXPECT_EQ(panel->GetPagePosition(), 2) << "a step of the text rows";
    panel->PageBack();
    EXPECT_EQ(panel->GetPagePosition(), 0);
}

} // namespace command_buttons_test

namespace command_buttons_test {

// A host whose pointer the test places.
class CPointerHost : public CRecordingHost {
public:
    // In whole pixels; the interface wants eighths of a pixel, hence the factor 8 below.
    int32_t x = 0, y = 0;
    void GetInterfaceCursor(int32_t* x8, int32_t* y8) override
    {
        *x8 = x * 8;
        *y8 = y * 8;
    }
    void GetInterfaceScreenSize(int32_t* width, int32_t* height) override
    {
        *width = 640;
        *height = 480;
    }
};

TEST_F(CommandButtons, ATooltipShowsWhileThePointerRestsOnItsButton)
{
    CPointerHost pointer;
    f.toolkit.SetHost(&pointer);
    MakePanel();
    // The timer is sent to the top windows, so the panel must be one of them for its tooltip to be
    // reached.
    f.toolkit.AppendWindow(panel.Get());
    AddEntry(5, kPicture, u"Stop", u"Stops");
    SelectUnit();
    ASSERT_NE(panel->GetButtonTooltip(0), nullptr);
    const SUiRect r = panel->GetButton(0)->GetRect();
    pointer.x = r.left + 5;
    pointer.y = r.top + 5;
    // The counter moves on before each timer; four frames with the pointer at rest are enough for
    // the tooltip.
    for (uint32_t frame = 1; frame < 5; ++frame) {
        f.toolkit.SetFrameCounter(frame);
        f.toolkit.SendTimerToTopWindows();
    }
    EXPECT_EQ(panel->GetButtonTooltip(0)->GetState(), 0) << "shown";
    // The toolkit belongs to the fixture and outlives the local pointer host, so the fixture's own
    // host goes back in.
    f.toolkit.SetHost(&f.host);
}

} // namespace command_buttons_test
