// The settings dialog over the sample interface scheme: the pages of each kind of game, the
// slider conversions and the linked gamma, Cancel putting back what the sliders previewed, OK
// applying the pages, the autosave spin and the pause the dialog makes and lifts.

#include "screens/options/settings_dialog.h"

#include "render/render_state.h"
#include "scene/terrain/terrain_scene.h"
#include "tests/interface/order_path_fixture.h"
#include "tests/screens/options/options_fixture.h"
#include "ui/controls/button.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/tab_control.h"
#include "ui/toolkit.h"
#include "ui/ui_fakes.h"

#include <gtest/gtest.h>

namespace settings_dialog_test {

// Plain arithmetic on slider positions, so this needs no dialog, toolkit or options fixture.
TEST(SettingsScaleTest, SlidersOpenAtTheirValuesAndGammaMovesTogetherWithinItsRange)
{
    EXPECT_EQ(SettingsScale::TunnelLightPosition(0.3f), 30);
    // A gamma position is the value times 25, so 1.0 opens at 25 and position 35 stands for 1.4.
    EXPECT_EQ(SettingsScale::GammaPosition(1.0f), 25);
    EXPECT_EQ(SettingsScale::MouseScrollPosition(1.0f), 100);
    EXPECT_EQ(SettingsScale::KeyboardScrollPosition(1.0f), 4);
    // The value goes to a slider position and back, so it only has to return to within 0.04 of
    // where it started.
    EXPECT_NEAR(SettingsScale::SensitivityOf(SettingsScale::SensitivityPosition(1.0f)), 1.0f, 0.04f);

    int32_t gamma[3] = {50, 95, 30};
    // With the link on, the other two channels move by the same difference, not to the same
    // position. Going from 50 to 60 is +10, so 95 would become 105 and stops at 100, while 30
    // becomes 40.
    SettingsScale::MoveGamma(gamma, 0, 60, true);
    EXPECT_EQ(gamma[0], 60);
    EXPECT_EQ(gamma[1], 100) << "clamped at 100";
    EXPECT_EQ(gamma[2], 40);
    // With the link off only the named channel moves, so the drop from 40 to 5 leaves red at 60.
    SettingsScale::MoveGamma(gamma, 2, 5, false);
    EXPECT_EQ(gamma[0], 60);
    EXPECT_EQ(gamma[2], 5);
    // The second channel drops from 100 to 10, a difference of -90. The third is already at 5 and
    // cannot go lower.
    SettingsScale::MoveGamma(gamma, 1, 10, true);
    EXPECT_EQ(gamma[2], 5) << "clamped at 5";

    // The autosave period steps by one minute and stays within 1 to 20, so a step past either end
    // leaves it unchanged.
    EXPECT_EQ(SettingsScale::StepAutosave(20, true), 20);
    EXPECT_EQ(SettingsScale::StepAutosave(1, false), 1);
    EXPECT_EQ(SettingsScale::StepAutosave(5, true), 6);
}

// Adds a toolkit with a recording renderer and the default interface skin to the live settings of
// OptionsTest, so that the real dialog can be opened and driven by messages.
class SettingsDialogTest : public optionstest::OptionsTest {
protected:
    void SetUp() override
    {
        // The base set-up resets the file system, so it has to run before the data folder is
        // mounted below. The skin is then loaded from that folder.
        OptionsTest::SetUp();
        toolkitScope = std::make_unique<CToolkitScope>(toolkit);
        toolkit.SetRenderer(&renderer);
        FileSystem().MountPattern((std::string(TORVANE_BUILD_DIR) + "/data").c_str(), ">");
        ASSERT_EQ(toolkit.ReloadInterfaceSkins("Interface\\Default.dat"), 1);
        GameRecord().state = eGameSingle;
        state.screenWidth = 640;
        state.screenHeight = 480;
    }
    void TearDown() override
    {
        // A test that stopped at a failed assertion can leave its dialog open. It is ended here
        // while the toolkit, the pacing and the interface state it works with still exist.
        if (CSettingsDialog* dialog = Dialog())
            dialog->EndDialog(-1);
        toolkit.FreeInterfaceStyle();
        toolkitScope.reset();
        OptionsTest::TearDown();
    }
    // Looks the dialog up among the toolkit's windows each time, so no test relies on a kept
    // pointer to learn whether it has closed. A dialog that is still listed but no longer alive
    // counts as gone.
    CSettingsDialog* Dialog()
    {
        for (int32_t i = 0; i < toolkit.GetWindowCount(); ++i)
            if (auto* dialog = dynamic_cast<CSettingsDialog*>(toolkit.GetWindow(i)); dialog != nullptr &&
                                                                                    dialog->IsAlive() != 0)
                return dialog;
        return nullptr;
    }
    CSettingsDialog* Open()
    {
        // An ASSERT cannot be used in a function that returns a value, so callers check the
        // returned pointer for null themselves.
        EXPECT_TRUE(ShowSettingsDialog());
        return Dialog();
    }
    // Gives null when the dialog lacks the page, or when the control is absent or of another type.
    // The dialog itself must not be null.
    template <class T>
    T* Item(CSettingsDialog* dialog, CSettingsDialog::EPage page, int32_t id)
    {
        CTabPage* p = dialog->Page(page);
        return p != nullptr ? dynamic_cast<T*>(p->GetItem(id)) : nullptr;
    }

    CToolkit toolkit;
    std::unique_ptr<CToolkitScope> toolkitScope;
    CRecordingRenderer renderer;
};

TEST_F(SettingsDialogTest, TheEditorHasThreePagesAGameFourAndANetworkGameFive)
{
    for (const auto& [gameState, pages] : {std::pair{eGameEditor, 3}, {eGameSingle, 4}, {eGameNetwork, 5}}) {
        GameRecord().state = gameState;
        CSettingsDialog* dialog = Open();
        ASSERT_NE(dialog, nullptr) << gameState;
        ASSERT_NE(dialog->Tabs(), nullptr);
        EXPECT_EQ(dialog->Tabs()->GetPageCount(), pages) << gameState;
        // Each round closes its dialog, so the next Open cannot find the one from the previous
        // kind of game.
        dialog->SendMessage(0, SettingsItem::Cancel, 0);
        EXPECT_EQ(Dialog(), nullptr);
    }
}

TEST_F(SettingsDialogTest, CancelPutsBackTheLinkedGammaAndTheRunningGameResumes)
{
    // The fixture saved the render state beforehand and puts it back in TearDown, so these writes
    // do not reach other tests.
    RenderState().gammaSupported = 1;
    RenderState().gammaRed = RenderState().gammaGreen = RenderState().gammaBlue = 1.0f;
    CSettingsDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->PausedGame());
    EXPECT_EQ(dialog->WorkingGamma()[1], 25);
    // Red by +10 with the link checked: all three move, and the next timer previews them.
    dialog->SendMessage(276, SettingsItem::GammaRed, 35);
    EXPECT_EQ(dialog->WorkingGamma()[1], 35);
    EXPECT_EQ(dialog->WorkingGamma()[2], 35);
    dialog->SendMessage(275, 0, 0);
    // Green was never moved itself: the link took it from 25 to 35, and 35 / 25 = 1.4.
    EXPECT_FLOAT_EQ(RenderState().gammaGreen, 1.4f);
    // No timer message is sent between this move and Cancel, so the tunnel light must end at 0.3
    // without one.
    dialog->SendMessage(276, SettingsItem::TunnelLight, 80);
    dialog->SendMessage(0, SettingsItem::Cancel, 0);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_FLOAT_EQ(RenderState().gammaRed, 1.0f);
    EXPECT_FLOAT_EQ(RenderState().gammaGreen, 1.0f);
    EXPECT_NEAR(TerrainScene().environment.tunnelAmbient.red, 0.3f, 0.001f);
}

TEST_F(SettingsDialogTest, OkAppliesThePagesAndTheSpinStepsOnlyOnTheGeneralPage)
{
    pacing.rate = 20;
    // One below the top, so the three upward clicks further down give 20, 20 and 20.
    AutoSaveSettings().minutes = 19;
    CSettingsDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    auto* speed = Item<CTrackBar>(dialog, CSettingsDialog::General, SettingsItem::GameSpeed);
    auto* spin = Item<CControl>(dialog, CSettingsDialog::General, SettingsItem::AutosaveSpin);
    ASSERT_NE(speed, nullptr);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(speed->GetPos(), 20);
    speed->SetPos(35);
    const SUiRect at = spin->GetRect();
    // The two click points lie one unit inside the top and bottom edges. A height above 2 keeps
    // them apart, with the upper one stepping up and the lower one down.
    ASSERT_GT(at.Height(), 2) << at.left << "," << at.top << "," << at.right << "," << at.bottom;
    const int32_t upper = PackPoint(at.left + 1, at.top + 1);
    const int32_t lower = PackPoint(at.left + 1, at.bottom - 1);
    for (int i = 0; i < 3; ++i)
        dialog->SendMessage(514, SettingsItem::AutosaveSpin, upper);
    EXPECT_EQ(dialog->Block().autosavePeriod, 20) << "the spin stops at 20";
    dialog->Tabs()->SelectPage(1);
    // The same message is sent again once the first page is back. It then steps 20 to 19, which
    // shows that the page shown made the difference and not the click point.
    dialog->SendMessage(514, SettingsItem::AutosaveSpin, lower);
    EXPECT_EQ(dialog->Block().autosavePeriod, 20) << "ignored while another page is shown";
    dialog->Tabs()->SelectPage(0);
    dialog->SendMessage(514, SettingsItem::AutosaveSpin, lower);
    EXPECT_EQ(dialog->Block().autosavePeriod, 19);
    dialog->SendMessage(0, SettingsItem::Ok, 0);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(pacing.rate, 35u);
    EXPECT_EQ(AutoSaveSettings().minutes, 19);
}

TEST_F(SettingsDialogTest, AGamePausedBeforeTheDialogStaysPaused)
{
    ordertest::CFakePacing paused;
    paused.paused = true;
    // Must be in place before the dialog opens, since opening is when it finds the game already
    // paused.
    GameServices().pacing = &paused;
    CSettingsDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // The dialog lifts only a pause it made itself, so it has to remember that this one was not
    // its own.
    EXPECT_FALSE(dialog->PausedGame());
    dialog->SendMessage(0, SettingsItem::Cancel, 0);
    EXPECT_TRUE(paused.paused);
    // The fake lives on this function's stack, so the service pointer is moved off it before the
    // body ends and TearDown runs.
    GameServices().pacing = &pacing;
}

} // namespace settings_dialog_test
