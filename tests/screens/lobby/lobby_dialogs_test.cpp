// The login screen's two modes and what it keeps in the profile (the password as typed, not as
// the stars its box shows), the characters its name field refuses; the user dialog shows another
// user's record read-only.
#include "core/text/code_page.h"
#include "players/profiles/profiles.h"
#include "tests/screens/lobby/lobby_fixture.h"
#include "ui/controls/button.h"
#include "ui/controls/edit_box.h"
#include "ui/toolkit.h"

#include <gtest/gtest.h>

namespace lobby_dialogs_test {
namespace {

using namespace lobbytest;
using lobbyui::Text;

constexpr int32_t kLoginScreen = 0xFF0B;

class LobbyDialogsTest : public LobbyScreensTest {
protected:
    void SetUp() override
    {
        LobbyScreensTest::SetUp();
        host.openScreens = true;
        // The skins of buttons, check boxes and radio buttons.
        for (int32_t skin : {kPushButtonSkin, kCheckBoxSkin, kRadioButtonSkin})
            f.toolkit.SetSkin(skin, controlsfixture::MakeTextSkin(0, 0).Get());
    }
    void TearDown() override
    {
        CurrentProfile().accountName = CRefString();
        CurrentProfile().accountPassword = CRefString();
        LobbyScreensTest::TearDown();
    }
    CDialog* Login()
    {
        host.ShowScreen(kLoginScreen);
        return host.screen.Get();
    }
    bool Shown(CDialog* d, int32_t id)
    {
        auto* control = dynamic_cast<CControl*>(d->GetItem(id));
        return control != nullptr && (control->GetStateBits() & kControlHidden) == 0;
    }
    bool Checked(CDialog* d, int32_t id)
    {
        auto* button = dynamic_cast<CButton*>(d->GetItem(id));
        return button != nullptr && button->IsChecked() != 0;
    }
    // The newest dialog the toolkit shows.
    CDialog* TopDialog() { return dynamic_cast<CDialog*>(Toolkit().GetWindow(Toolkit().GetWindowCount() - 1)); }
};

TEST_F(LobbyDialogsTest, TheLoginScreenOpensInTheModeOfTheProfile)
{
    CDialog* d = Login();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(Checked(d, 1381)) << "no stored name: a new account";
    EXPECT_TRUE(Shown(d, 1243));
    EXPECT_EQ(screens.ActiveDialog(), d);
    // The retyped password differs: nothing is sent, name and password are emptied.
    d->SetItemText(1380, u"Ann");
    d->SetItemText(1242, u"one");
    d->SetItemText(1243, u"two");
    d->SendMessage(0, 12393, 0);
    EXPECT_EQ(Text(d, 1380), u"");
    EXPECT_TRUE(CurrentProfile().accountName.IsEmpty());
    // An existing account: the name as typed is kept, the Login button waits for the answer.
    d->SendMessage(0, 1382, 0);
    EXPECT_FALSE(Shown(d, 1243));
    d->SetItemText(1380, u"  Ann ");
    d->SetItemText(1242, u"secret");
    d->SendMessage(0, 12393, 0);
    EXPECT_EQ(CurrentProfile().accountName, "  Ann ");
    EXPECT_NE(dynamic_cast<CControl*>(d->GetItem(12393))->GetStateBits() & kControlDisabled, 0u);
    // Opened again with the stored name: existing-account mode, the password empty.
    d = Login();
    EXPECT_TRUE(Checked(d, 1382));
    EXPECT_EQ(Text(d, 1380), u"  Ann ");
    EXPECT_EQ(Text(d, 1242), u"");
    EXPECT_FALSE(Shown(d, 1405));
}

TEST_F(LobbyDialogsTest, TheNameRefusesQuotesAndMarkupThePasswordTakesThem)
{
    CDialog* d = Login();
    ASSERT_NE(d, nullptr);
    for (char16_t c : {u'"', u'<'}) {
        EXPECT_EQ(LoginScreenProc(d, kMessageEditCharacter, 1380, c), 0);
        EXPECT_EQ(LoginScreenProc(d, kMessageEditCharacter, 1242, c), 1);
    }
    EXPECT_EQ(LoginScreenProc(d, kMessageEditCharacter, 1380, u'a'), 1);
}

TEST_F(LobbyDialogsTest, OnlyTheOwnRecordCanBeEdited)
{
    Client().ParseReply(u"/whois \"Zed\" 0 0 \"#Main\" \"a@b\" 12 \"Town\" 30 1 \"me\" 0", 0);
    CDialog* other = TopDialog();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Text(other, 1380), u"Zed");
    EXPECT_FALSE(Shown(other, 1418)) << "no Update button for another user";
    auto* email = dynamic_cast<CEditBox*>(other->GetItem(1405));
    ASSERT_NE(email, nullptr);
    EXPECT_NE(email->GetStateBits() & kEditReadOnly, 0u);
    EXPECT_EQ(Text(other, 1400), Translate("translateBNNoStatistic")) << "no ladders";
    other->SendMessage(0, 1417, 0);
}

} // namespace
} // namespace lobby_dialogs_test
