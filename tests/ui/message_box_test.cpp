#include "controls_fixture.h"
#include "core/text/translation.h"
#include "ui/controls/button.h"
#include "ui/message_box.h"
#include "ui/text/text_measure.h"
#include "world/game/game_services.h"

#include <gtest/gtest.h>

using namespace controlsfixture;

namespace {

// PauseGame also updates paused, so a later IsGamePaused sees the effect of the call, while calls
// keeps the order of the requests.
class CPausingInterface final : public IInterfaceServices {
public:
    bool paused = false;
    std::vector<bool> calls;
    bool IsGamePaused() override { return paused; }
    void PauseGame(bool pause) override
    {
        calls.push_back(pause);
        paused = pause;
    }
};

class MessageBoxTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // Captions are listed in a different order from the button ids: "Yes" is third here but
        // has id 6, and "Abort" is sixth but has id 3.
        LoadTranslation("translateInterfaceStandardButtons", u"OK;Cancel;Yes;No;Retry;Abort;Ignore");
        TRefPtr<CSkin> push = MakeTextSkin(2, 0);
        // ALongMessageWidensTheBox counts on this height: it expects a margin of 20 on either side
        // of the text.
        push->m_fixedHeight = 20;
        f.toolkit.SetSkin(kPushButtonSkin, push.Get());
        previous = GameServices().interface;
        GameServices().interface = &game;
    }
    void TearDown() override
    {
        // game is a member of the fixture and dies with it, so the global pointer must stop
        // referring to it here.
        GameServices().interface = previous;
        Translations().Clear();
        ControlsTest::TearDown();
    }
    // The buttons of a box, left to right, as "id caption" with "*" for the default one.
    static std::vector<std::string> Buttons(CDialog* box)
    {
        std::vector<std::string> out;
        // GetChild returns null past the last child, which ends the loop. Children that are not
        // buttons are skipped by the cast.
        for (int32_t i = 0; CUIElement* child = box->GetChild(i); ++i)
            if (auto* button = dynamic_cast<CButton*>(child)) {
                std::string line = std::to_string(button->GetId()) + " ";
                for (char16_t c : button->GetText().View())
                    line += static_cast<char>(c);
                // The button kind is a field of several bits, so it is masked out and compared as
                // a whole.
                if ((button->GetStateBits() & kButtonKindMask) == kButtonDefault)
                    line += "*";
                out.push_back(line);
            }
        return out;
    }

    CPausingInterface game;
    IInterfaceServices* previous = nullptr;
};

} // namespace

TEST_F(MessageBoxTest, ButtonSetsAndTheDefaultButton)
{
    struct SCase {
        uint32_t type;
        std::vector<std::string> buttons;
    };
    // 0x104 is type 4 plus 0x100: the same Yes and No, with the default moved to the second
    // button. Types 6 and 9 still give a box, but without buttons.
    const SCase cases[] = {
        {0, {"1 OK*"}},
        {1, {"1 OK*", "2 Cancel"}},
        {2, {"3 Abort*", "4 Retry", "5 Ignore"}},
        {3, {"6 Yes*", "7 No", "2 Cancel"}},
        {4, {"6 Yes*", "7 No"}},
        {0x104, {"6 Yes", "7 No*"}},
        {5, {"4 Retry*", "2 Cancel"}},
        {6, {}},
        {7, {"2 Cancel*"}},
        {9, {}},
    };
    for (const SCase& c : cases) {
        CDialog* box = ShowMessageBox(u"Message", c.type);
        ASSERT_NE(box, nullptr) << c.type;
        EXPECT_EQ(Buttons(box), c.buttons) << "type " << c.type;
        // Left to right on one row, inside the box.
        int32_t previousRight = box->GetRect().left;
        for (int32_t i = 0; CUIElement* child = box->GetChild(i); ++i)
            if (dynamic_cast<CButton*>(child) != nullptr) {
                // Strictly greater, so neighbouring buttons may not even touch, and the first
                // stays clear of the box's left edge.
                EXPECT_GT(child->GetRect().left, previousRight);
                EXPECT_LE(child->GetRect().bottom, box->GetRect().bottom);
                previousRight = child->GetRect().right;
            }
        box->EndDialog(0);
    }
}

TEST_F(MessageBoxTest, APressedButtonEndsTheBoxWithItsId)
{
    // Neither -1 nor a button id used here, so the -1 below must have been written by
    // ShowMessageBox. The call returns while the box is still open, so answer has to outlive it.
    int32_t answer = 99;
    CDialog* box = ShowMessageBox(u"Really?", 4, nullptr, &answer);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(answer, -1);
    EXPECT_GE(f.toolkit.FindWindow(box), 0);
    EXPECT_EQ(f.toolkit.GetFocusElement(), box) << "modal";
    CUIElement* no = box->GetItem(kIdNo);
    ASSERT_NE(no, nullptr);
    const SUiRect r = no->GetRect();
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_EQ(answer, kIdNo);
    EXPECT_LT(f.toolkit.FindWindow(box), 0);
}

TEST_F(MessageBoxTest, PausesARunningGameUntilAButtonIsPressed)
{
    CDialog* box = ShowMessageBox(u"Paused", kMessageBoxPause);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(game.paused);
    // Takes the place of a click on OK by handing its id straight to the dialog procedure.
    QuestionDialogProc(box, 0, kIdOk, 0);
    EXPECT_FALSE(game.paused);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(game.calls, (std::vector<bool>{true, false}));
    // A game paused already is left alone, and stays paused.
    game.calls.clear();
    // Set directly rather than through PauseGame, so calls stays empty unless the box itself makes
    // a request.
    game.paused = true;
    box = ShowMessageBox(u"Paused", kMessageBoxPause);
    QuestionDialogProc(box, 0, kIdOk, 0);
    EXPECT_TRUE(game.paused);
    EXPECT_TRUE(game.calls.empty());
}

TEST_F(MessageBoxTest, ALongMessageWidensTheBox)
{
    // B is the button height, 20.
    const CRefWString text(u"A message that is much wider than a single button row would be");
    CDialog* box = ShowMessageBox(text, 0);
    ASSERT_NE(box, nullptr);
    const int32_t textWidth = MeasureMarkupText(text.View(), 0, f.toolkit.GetSkin(2)->GetPartFont(0), -1).width;
    // Makes sure the text, not the button row, decides the width compared next. A text 300 wide
    // would give a box of 340.
    ASSERT_GT(textWidth, 200);
    EXPECT_EQ(box->GetRect().Width(), textWidth + 2 * 20);
    CDialog* narrow = ShowMessageBox(u"Hi", 0);
    EXPECT_LT(narrow->GetRect().Width(), box->GetRect().Width());
    box->EndDialog(0);
    narrow->EndDialog(0);
}
