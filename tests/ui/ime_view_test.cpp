/*
 * These tests drive the input method view of a dialog that holds one edit box. The fixture creates
 * the view first, then the box, and focuses the box, which makes it the view's target and switches
 * the platform's text input on. Composition reports, dispatched directly or queued in the input
 * devices and polled, change the view's composition line; a result report goes into the box's text
 * and hides the line. While a composition is shown, typed keys do not reach the box.
 */
#include "controls_fixture.h"
#include "ui/controls/edit_box.h"
#include "ui/ime_view.h"
#include "ui/input.h"

#include <gtest/gtest.h>

using namespace controlsfixture;

namespace {

// Records the text input switches the IME asks the platform for.
class CImeSystem final : public CTestSystem {
public:
    void SetTextInput(bool on, const SUiRect&) override { switches.push_back(on); }
    std::vector<bool> switches;
};

class ImeViewTest : public ControlsTest {
protected:
    void SetUp() override
    {
        // The base class comes first because the dialog used here is its own. The recording system
        // has to be in place before the box takes the focus, or the first switch to true would be
        // missed.
        ControlsTest::SetUp();
        f.toolkit.SetSystem(&imeSystem);
        CreateImeView(dialog.Get());
        edit = TRefPtr<CEditBox>::Adopt(new CEditBox);
        ASSERT_TRUE(edit->Create(kStyleVisible | kStylePopup, {20, 20, 220, 40}, dialog.Get(), 50, nullptr));
        edit->TakeFocus(0);
        view = dialog->GetImeView();
    }
    void TearDown() override
    {
        // The focus is dropped while the recorder is still installed. The base fixture's system
        // then goes back in, since imeSystem is destroyed before the members of the base class.
        dialog->SetFocusedChild(nullptr, 0);
        f.toolkit.SetSystem(&system);
        ControlsTest::TearDown();
    }
    std::u16string Text() const { return edit->Text(); }

    CImeSystem imeSystem;
    TRefPtr<CEditBox> edit;
    CImeView* view = nullptr;
};

} // namespace

TEST_F(ImeViewTest, FollowsTheFocusOfItsEditBoxes)
{
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetTarget(), edit.Get());
    EXPECT_EQ(f.toolkit.Ime().activeView, view);
    // Comparing the whole list shows that taking the focus asks for text input once, not
    // repeatedly.
    EXPECT_EQ(imeSystem.switches, std::vector<bool>{true});
    dialog->SetFocusedChild(nullptr, 0);
    EXPECT_EQ(view->GetTarget(), nullptr);
    EXPECT_EQ(f.toolkit.Ime().activeView, nullptr);
    EXPECT_EQ(imeSystem.switches.back(), false);
}

TEST_F(ImeViewTest, WithoutACompositionTypingReachesTheBox)
{
    Type(edit.Get(), u'a');
    Type(edit.Get(), u'b');
    EXPECT_EQ(Text(), u"ab");
    EXPECT_EQ(view->GetCompositionLine()->GetState(), -1) << "nothing shown";
}

TEST_F(ImeViewTest, ACompositionShowsItsClauseAndItsResultGoesIntoTheBox)
{
    Type(edit.Get(), u'x');
    // The numbers are the start and length of the clause being converted. A length of 0 marks no
    // clause, so the text stays in one colour; 2 and 3 below pick "hon" out of "nihongo".
    DispatchImeComposition(u"nihon", 0, 0);
    EXPECT_NE(view->GetCompositionLine()->GetState(), -1);
    EXPECT_EQ(std::u16string(view->GetCompositionLine()->GetText().View()), u"<0xFFFFFFFF>nihon<*>");
    // The clause being converted in yellow, the rest in white.
    DispatchImeComposition(u"nihongo", 2, 3);
    EXPECT_EQ(std::u16string(view->GetCompositionLine()->GetText().View()),
              u"<0xFFFFFFFF>ni<0xFFFFFF00>hon<0xFFFFFFFF>go");
    // Keys belong to the composition; the line stays inside the box.
    Type(edit.Get(), u'q');
    EXPECT_EQ(Text(), u"x");
    const SUiRect line = view->GetCompositionLine()->GetRect();
    const SUiRect client = edit->GetClientRect();
    EXPECT_GE(line.left, client.left);
    EXPECT_GE(line.top, client.top);
    // The result goes in at the caret; the Enter that confirmed it does not.
    DispatchImeResult(u"NIHONGO");
    EXPECT_EQ(Text(), u"xNIHONGO");
    EXPECT_EQ(view->GetCompositionLine()->GetState(), -1);
    // The key word has the virtual key in its low byte and the typed character in the next. The
    // box reports the key as handled yet sends no enter message, and the '!' after it shows that
    // normal typing is back.
    EXPECT_EQ(edit->OnKeyDown(0x0D | (13u << 8), 0), 1);
    Type(edit.Get(), u'!');
    EXPECT_EQ(Text(), u"xNIHONGO!");
    EXPECT_TRUE(Messages(kMessageEditEnter).empty());
}

TEST_F(ImeViewTest, TheInputStepHandsTheMethodsReportsToTheFocusedBox)
{
    CInputDevices devices([] { return 0u; });
    // The message callback drops everything, so the reports must reach the view from within
    // PollInput and not through the messages it sends.
    CInput input(devices, [](const SInputMessage&) {});
    input.SetInputActive(true);
    devices.PushImeComposition(u"ka", 0, 0);
    input.PollInput();
    EXPECT_NE(view->GetCompositionLine()->GetState(), -1);
    // The result and the empty composition that follows it are taken in one poll and in that
    // order, so the text is inserted once and the line ends up hidden.
    devices.PushImeResult(u"KA");
    devices.PushImeComposition(u"", 0, 0);
    input.PollInput();
    EXPECT_EQ(Text(), u"KA");
    EXPECT_EQ(view->GetCompositionLine()->GetState(), -1);
}
