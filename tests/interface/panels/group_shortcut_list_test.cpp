// The group shortcut strip of the bottom panel: how many rows fit, what a row shows of its group,
// the clicks with and without Ctrl and Alt, and the option that makes and removes the strip.
#include "interface/panels/group_shortcut_list.h"
#include "interface/panels/latch_button.h"
#include "tests/interface/panels/panel_fixture.h"

namespace panelfixture {
namespace {

TEST(GroupShortcutRows, TenUnlessFewerFitAndNeverNegative)
{
    struct Case {
        int32_t room, rowWidth, frameWidth, rows;
    };
    // The frame comes off the room, and the rest is divided by the row width and rounded down:
    // (208 - 8) / 20 = 10, but (207 - 8) / 20 = 9. The sign of the width does not matter, so -20
    // gives 92 / 20 = 4. A width of 0 gives the maximum of 10, and room smaller than the frame
    // gives 0.
    for (const Case& c : std::initializer_list<Case>{{1000, 20, 8, 10},
                                                     {208, 20, 8, 10},
                                                     {207, 20, 8, 9},
                                                     {100, -20, 8, 4},
                                                     {5, 20, 8, 0},
                                                     {-50, 20, 8, 0},
                                                     {100, 0, 8, 10}})
        EXPECT_EQ(GroupShortcutRows(c.room, c.rowWidth, c.frameWidth), c.rows)
            << c.room << " " << c.rowWidth << " " << c.frameWidth;
}

// The controller's groups as the test sets them; the clicks are logged.
class CFakeGroups : public IGroupShortcutHost {
public:
    struct SGroup {
        int32_t units = 0;
        bool selected = false;
    };
    // One group for each of the ten rows. The index is not checked below, so the strip must refuse
    // a row such as 11 before it asks for a state.
    std::vector<SGroup> groups = std::vector<SGroup>(10);
    bool ctrl = false, alt = false;
    std::vector<std::string> log;

    bool Exists() override { return true; }
    int32_t GroupCount() override { return int32_t(groups.size()); }
    void GroupState(int32_t g, int32_t* units, bool* selected) override
    {
        *units = groups[g].units;
        *selected = groups[g].selected;
    }
    // The actions leave a verb and a group number in the log and do not change the groups, so a
    // test sets any new state itself.
    void SelectGroup(int32_t g, bool add) override { log.push_back((add ? "add " : "select ") + std::to_string(g)); }
    void DeselectGroup(int32_t g) override { log.push_back("deselect " + std::to_string(g)); }
    void CentreOnGroup(int32_t g) override { log.push_back("centre " + std::to_string(g)); }
    void DissolveGroup(int32_t g) override { log.push_back("dissolve " + std::to_string(g)); }
    void AssignGroup(int32_t g) override { log.push_back("assign " + std::to_string(g)); }
    bool CtrlHeld() override { return ctrl; }
    bool AltHeld() override { return alt; }
};

class GroupShortcutTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // Bound before a test calls MakePanel, so the strip can ask for its groups from the start.
        ProgramContext().Bind<IGroupShortcutHost>(&groups);
    }
    void TearDown() override
    {
        // The base teardown runs while groups is still bound. The binding has to end before this
        // fixture, which owns groups, is destroyed.
        PanelTest::TearDown();
        ProgramContext().Bind<IGroupShortcutHost>(nullptr);
    }
    // Asks the panel each time, because the strip goes away and is made anew when its option
    // changes.
    CGroupShortcutList* Strip() { return panel->GetGroupShortcuts(); }
    bool StripShown()
    {
        // Two flags decide: the visible bit in the style has to be set and the hidden bit in the
        // state word clear.
        return (Strip()->GetStyle() & kDialogVisible) != 0 && (Strip()->GetStateWord() & kDialogHidden) == 0;
    }
    CFakeGroups groups;
};

TEST_F(GroupShortcutTest, RowsFollowTheGroupsAndCtrlShowsTheEmptyOnes)
{
    MakePanel();
    ASSERT_NE(Strip(), nullptr);
    EXPECT_EQ(Strip()->GetRowCount(), 10);
    EXPECT_FALSE(StripShown()) << "no group holds units";

    // Row numbers are group numbers: group 2 appears in row 2, and the empty groups before it
    // leave their rows hidden.
    groups.groups[2] = {5, true};
    panel->UpdateSelectionPanel();
    EXPECT_TRUE(StripShown());
    EXPECT_TRUE(Strip()->IsRowShown(2));
    EXPECT_FALSE(Strip()->IsRowShown(0));
    EXPECT_EQ(Strip()->GetRowUnits(2), 5);
    CLatchButton* button = Strip()->GetRowButton(2);
    EXPECT_NE(button->IsChecked(), 0) << "the whole group is selected";
    // A checked latch button takes the press and stays checked.
    const SUiRect r = button->GetRect();
    EXPECT_EQ(button->OnLeftDown(r.left + 1, r.top + 1, 1), 1);
    EXPECT_NE(button->IsChecked(), 0);

    // Ctrl held: every row shows, the empty ones disabled; a click on one assigns the selection.
    groups.ctrl = true;
    // The strip looks at Ctrl when it handles this message, so a pressed or released key shows in
    // the rows after it.
    GroupShortcutListProc(Strip(), 275, 0, 0);
    EXPECT_TRUE(Strip()->IsRowShown(0));
    EXPECT_FALSE(Enabled(Strip()->GetRowButton(0)));
    EXPECT_TRUE(Enabled(Strip()->GetRowButton(2)));
    // Calls the click handler directly; it assigns the selection although the row's button is
    // disabled.
    Strip()->OnRowClicked(0, false);
    EXPECT_EQ(groups.log, (std::vector<std::string>{"assign 0"}));

    groups.ctrl = false;
    GroupShortcutListProc(Strip(), 275, 0, 0);
    EXPECT_FALSE(Strip()->IsRowShown(0));
    groups.groups[2] = {};
    panel->UpdateSelectionPanel();
    EXPECT_FALSE(StripShown()) << "the last group emptied";
}

TEST_F(GroupShortcutTest, ClicksWithTheModifierKeys)
{
    // The group has units, so Ctrl with a left click means add here; on an empty row the same
    // click would assign.
    groups.groups[1] = {3, false};
    MakePanel();
    struct Case {
        bool right, ctrl, alt;
        const char* logged;
    };
    for (const Case& c : std::initializer_list<Case>{{false, false, false, "select 1"},
                                                     {false, true, false, "add 1"},
                                                     {false, false, true, "deselect 1"},
                                                     {true, false, false, "centre 1"},
                                                     {true, false, true, "dissolve 1"}}) {
        groups.log.clear();
        groups.ctrl = c.ctrl;
        groups.alt = c.alt;
        Strip()->OnRowClicked(1, c.right);
        EXPECT_EQ(groups.log, (std::vector<std::string>{c.logged}));
    }
    groups.log.clear();
    // Row 4 is empty and both modifiers are off: the last case of the loop left Alt set, but a
    // click on an empty row needs Ctrl to act.
    Strip()->OnRowClicked(4, true);
    Strip()->OnRowClicked(4, false);
    Strip()->OnRowClicked(11, false);
    EXPECT_TRUE(groups.log.empty()) << "empty rows without Ctrl and rows past the strip do nothing";
}

TEST_F(GroupShortcutTest, TheOptionMakesAndRemovesTheStripAtTheNextFrame)
{
    MakePanel();
    ASSERT_NE(Strip(), nullptr);
    // Changing the option does nothing by itself; the following update compares it and removes or
    // creates the strip.
    PanelOptions().showGroupsDialog = 0;
    panel->UpdateSelectionPanel();
    EXPECT_EQ(Strip(), nullptr);
    PanelOptions().showGroupsDialog = 1;
    panel->UpdateSelectionPanel();
    EXPECT_NE(Strip(), nullptr);
}

} // namespace
} // namespace panelfixture
