// The save dialog over a saves folder: a question is answered in the dialog's answer slot and
// polled on the timer, No leaves everything as it was, a save over a file that cannot be written
// says so in a message box and keeps the dialog open, a deleted save leaves the list and its
// companion goes with it, and Esc first only clears the selection.

#include "screens/saves/save_load_dialog.h"

#include "core/text/translation.h"
#include "interface/interface_state.h"
#include "tests/screens/saves/save_fixture.h"
#include "tests/ui/controls_fixture.h"
#include "ui/controls/button.h"
#include "ui/controls/list_box.h"
#include "ui/message_box.h"
#include "ui/toolkit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace save_load_dialog_test {

using namespace controlsfixture;
using screenstest::CSaveFiles;

constexpr uint32_t kCommand = 0;
constexpr uint32_t kTimer = 275;
constexpr uint32_t kEscape = 27;
constexpr int32_t kYes = 6, kNo = 7;

class SaveDialogTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // Over a game of mode 0 (the screen code's index): its saves are those the dialog lists.
        m_screenCode = InterfaceState().screenCode;
        InterfaceState().screenCode = 0;
        LoadTranslation("translateInterfaceStandardButtons", u"OK;Cancel;Yes;No;Retry;Abort;Ignore");
        TRefPtr<CSkin> push = MakeTextSkin(2, 0);
        push->m_fixedHeight = 20;
        f.toolkit.SetSkin(kPushButtonSkin, push.Get());
        CSaveFiles::Write(CSaveFiles::Name(0, 0), u"Harbour", 10);
        CSaveFiles::Write(CSaveFiles::Name(0, 1), u"Ridge", 20);
        CSaveFiles::WriteBytes(CSaveFiles::Name(0, 100001), "companion");
    }
    void TearDown() override
    {
        if (save && save->IsAlive())
            save->EndDialog(-1);
        save = TRefPtr<CSaveLoadDialog>();
        Translations().Clear();
        InterfaceState().screenCode = m_screenCode;
        ControlsTest::TearDown();
    }
    CSaveLoadDialog& Open()
    {
        save = ShowSaveLoadDialog(0, -1, nullptr);
        EXPECT_TRUE(save);
        return *save;
    }
    void Select(int32_t line) { save->CurrentList()->SetCurSel(line); }
    void Type(const char16_t* text) { save->SetItemTextString(SaveLoadItem::Description, CRefWString(text)); }
    // The boxes open over the dialog (question and error boxes).
    int32_t Boxes()
    {
        int32_t count = 0;
        for (int32_t i = 0; i < f.toolkit.GetWindowCount(); ++i) {
            auto* window = dynamic_cast<CDialog*>(f.toolkit.GetWindow(i));
            count += window != nullptr && window != save.Get() && window != dialog.Get() && window->IsAlive() ? 1 : 0;
        }
        return count;
    }
    void Timer() { SaveLoadDialogProc(save.Get(), kTimer, 0, 0); }
    bool Exists(const char* path) const { return std::filesystem::exists(files.dir.Path() / path); }

    CSaveFiles files;
    TRefPtr<CSaveLoadDialog> save;
    uint32_t m_screenCode = 0;
};

TEST_F(SaveDialogTest, AnOverwriteWaitsForItsAnswerAndAFailedSaveKeepsTheDialogOpen)
{
    CSaveLoadDialog& d = Open();
    ASSERT_NE(d.CurrentList(), nullptr);
    ASSERT_EQ(d.CurrentList()->GetCount(), 2);
    Select(1);
    SaveLoadDialogProc(&d, kMessageListSelection, SaveLoadItem::List, 0);
    CRefWString typed;
    d.GetItemText(SaveLoadItem::Description, &typed);
    EXPECT_EQ(std::u16string(typed.View()), u"Ridge") << "the selected save's description is offered";

    // Save over the selected save: a question first, which the timer polls.
    SaveLoadDialogProc(&d, kCommand, SaveLoadItem::Save, 0);
    EXPECT_EQ(d.pending, CSaveLoadDialog::eOverwrite);
    EXPECT_EQ(Boxes(), 1);
    Timer();
    EXPECT_EQ(d.pending, CSaveLoadDialog::eOverwrite) << "no answer yet";
    SaveLoadAnswer() = kNo;
    Timer();
    EXPECT_EQ(d.pending, CSaveLoadDialog::eNoQuestion);
    EXPECT_TRUE(d.IsAlive());

    // Yes, but the folder cannot be written (a file stands where the saves folder is): the
    // player is told, and the dialog stays to try again or cancel.
    std::filesystem::remove_all(files.dir.Path() / "Saves");
    testsupport::WriteTextFile((files.dir.Path() / "Saves").string(), "not a folder");
    SaveLoadDialogProc(&d, kCommand, SaveLoadItem::Save, 0);
    const int32_t before = Boxes();
    SaveLoadAnswer() = kYes;
    Timer();
    EXPECT_TRUE(d.IsAlive());
    EXPECT_EQ(d.cancelled, 1);
    EXPECT_EQ(Boxes(), before + 1) << "the error box";

    // A new save (no selection) that fails keeps the dialog open too.
    Select(-1);
    Type(u"Lakes");
    SaveLoadDialogProc(&d, kCommand, SaveLoadItem::Save, 0);
    EXPECT_TRUE(d.IsAlive());
    EXPECT_EQ(Boxes(), before + 2);
}

TEST_F(SaveDialogTest, DeleteAsksAndTakesTheSaveWithItsCompanion)
{
    CSaveLoadDialog& d = Open();
    const CRefWString offered = d.defaultDescription;
    Select(1);
    SaveLoadDialogProc(&d, kMessageListSelection, SaveLoadItem::List, 0);
    SaveLoadDialogProc(&d, kCommand, SaveLoadItem::Delete, 0);
    EXPECT_EQ(d.pending, CSaveLoadDialog::eDelete);
    SaveLoadAnswer() = kYes;
    Timer();
    EXPECT_FALSE(Exists("Saves/Mode0/000001.sav"));
    EXPECT_FALSE(Exists("Saves/Mode0/100001.sav"));
    EXPECT_TRUE(Exists("Saves/Mode0/000000.sav"));
    EXPECT_EQ(d.CurrentList()->GetCount(), 1);
    ASSERT_EQ(d.CurrentEntry()->descriptions.size(), 1u);
    EXPECT_EQ(std::u16string(d.CurrentEntry()->descriptions[0].View()), u"Harbour");
    CRefWString typed;
    d.GetItemText(SaveLoadItem::Description, &typed);
    EXPECT_EQ(typed, offered) << "the deleted save's description gives way to the default one";

    // Esc with a selected line only clears the selection; the next one closes the dialog. The
    // keys come as the toolkit routes them, through the list that has the focus.
    Select(0);
    d.CurrentList()->TakeFocus(0);
    d.OnKeyUp(kEscape, 0);
    EXPECT_TRUE(d.IsAlive());
    EXPECT_EQ(d.CurrentList()->GetCurSel(), -1);
    d.OnKeyUp(kEscape, 0);
    EXPECT_FALSE(d.IsAlive());
}

TEST_F(SaveDialogTest, TheMainMenusLoadDialogShowsTheSkirmishTabWithItsNewestSaveSelected)
{
    save = ShowSaveLoadDialog(1, 1, nullptr);
    ASSERT_TRUE(save);
    EXPECT_EQ(save->mode, CSaveLoadDialog::eLoadWithTabs);
    CListBox* list = save->CurrentList();
    ASSERT_NE(list, nullptr) << "the tab's list";
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetCurSel(), 1) << "the newest save";
    ASSERT_NE(save->CurrentEntry(), nullptr);
    EXPECT_EQ(save->CurrentEntry()->mode, 0);
    EXPECT_TRUE(Exists("Saves/Mode0/_files_.txt")) << "a load list writes its index";
}

} // namespace save_load_dialog_test
