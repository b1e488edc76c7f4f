// The console variables of the panels: their start values, their registration and what the
// console writes into them.
#include "interface/panels/panel_console_variables.h"

#include "core/console/console.h"
#include "core/console/console_entry.h"

#include <gtest/gtest.h>

namespace panel_console_variables_test {

// Checks the start values of the panel settings, then registers them with a local console, runs
// console lines and reads the results back. PanelConsoleVariables() gives access to one shared
// struct, so the fixture copies it before each test and writes the copy back afterwards. A new
// test that registers or writes variables needs this fixture, or its values carry over into later
// tests.
class PanelConsoleVariablesTest : public ::testing::Test {
protected:
    void SetUp() override { saved = PanelConsoleVariables(); }
    void TearDown() override { PanelConsoleVariables() = saved; }
    SPanelConsoleVariables saved;
};

TEST_F(PanelConsoleVariablesTest, StartValues)
{
    const SPanelConsoleVariables fresh;
    EXPECT_EQ(fresh.animUseConsole, 0);
    EXPECT_FLOAT_EQ(fresh.animView.x, 0.5f);
    EXPECT_FLOAT_EQ(fresh.animView.y, 0.4f);
    EXPECT_FLOAT_EQ(fresh.animView.z, 1.5f);
    EXPECT_FLOAT_EQ(fresh.animView.alpha, 0.0f);
    EXPECT_FLOAT_EQ(fresh.animView.beta, 1.0f);
    EXPECT_FLOAT_EQ(fresh.animSpeedAlpha, 0.125f);
    EXPECT_FLOAT_EQ(fresh.animSpeedBeta + fresh.animSpeedPhi, 0.0f);
    EXPECT_EQ(fresh.rightListClickSwitchesTab, 1);
    EXPECT_EQ(fresh.showShortcutsInToolTips, 1);
    EXPECT_EQ(fresh.showSelGroupList, 0);
    EXPECT_EQ(fresh.showResearchTreeDialogFirst, 0);
    EXPECT_EQ(fresh.oldUpgradeAllShieldsButton, 0);
}

TEST_F(PanelConsoleVariablesTest, TheConsoleWritesTheValuesAndTheSwitchCommand)
{
    CConsole console;
    EXPECT_EQ(RegisterAnimButtonVariables(console), 9);
    // This result is a success flag, 1 or 0, while the call above returns the number of names it
    // registered.
    EXPECT_EQ(RegisterInterfacePanelVariables(console), 1);
    EXPECT_EQ(PanelConsoleVariables().allRegistered, 1);
    console.ExecuteLine("animbutton.useconsole 1", 0);
    console.ExecuteLine("animbutton.z 3.25", 0);
    console.ExecuteLine("interface.ShowSelGroupList 1", 0);
    // This switch starts at 1, so writing 0 shows a change; the flag above starts at 0 and is
    // therefore set to 1.
    console.ExecuteLine("interface.UseRightListClickToSwitchNextTab 0", 0);
    EXPECT_EQ(PanelConsoleVariables().animUseConsole, 1);
    EXPECT_FLOAT_EQ(PanelConsoleVariables().animView.z, 3.25f);
    EXPECT_EQ(PanelConsoleVariables().showSelGroupList, 1);
    EXPECT_EQ(PanelConsoleVariables().rightListClickSwitchesTab, 0);
}

TEST_F(PanelConsoleVariablesTest, ATakenNameStopsTheFlagsButNotTheOtherViewValues)
{
    CConsole console;
    int32_t other = 0;
    // A name already there, ignoring case, in the middle of each table.
    ASSERT_NE(CConsoleEntry().MakeIntVariable(&other, "INTERFACE.showbuildingnumbers").Register(console), 0);
    ASSERT_NE(CConsoleEntry().MakeIntVariable(&other, "AnimButton.Z").Register(console), 0);
    const int before = console.GetEntryCount();
    EXPECT_EQ(RegisterInterfacePanelVariables(console), 0);
    EXPECT_EQ(PanelConsoleVariables().allRegistered, 0);
    // Nothing is rolled back: entries registered before the refusal stay in the console although
    // allRegistered is 0.
    EXPECT_EQ(console.GetEntryCount(), before + 7) << "the seven entries before the taken one";
    EXPECT_LT(console.FindEntry("interface.ShowSelGroupList"), 0) << "the later ones are not tried";
    // Nine names less the taken one give 8. The result is kept per name, so slot 3 (z) is 0 while
    // slot 4 is already 1 again.
    EXPECT_EQ(RegisterAnimButtonVariables(console), 8);
    EXPECT_EQ(PanelConsoleVariables().animRegistered[3], 0);
    EXPECT_EQ(PanelConsoleVariables().animRegistered[4], 1);
    // The name now belongs to the entry bound to other, so the view's z is out of the console's
    // reach.
    console.ExecuteLine("animbutton.z 9", 0);
    EXPECT_FLOAT_EQ(PanelConsoleVariables().animView.z, 1.5f) << "the refused one keeps its start value";
}

} // namespace panel_console_variables_test
