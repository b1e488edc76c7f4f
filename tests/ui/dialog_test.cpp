// Dialogs: the procedure's messages in order, slide transitions, capture, keys and item texts.

#include "ui/dialog.h"
#include "ui/input.h"
#include "ui_fakes.h"

#include <gtest/gtest.h>

namespace {

class DialogTest : public ::testing::Test {
protected:
    // The log is a member of the test, and g_log is how LoggingProc reaches it. TearDown clears
    // the pointer before the member is destroyed.
    void SetUp() override { g_log = &log; }
    void TearDown() override { g_log = nullptr; }

    // Creates the dialog without opening it: it enters the window list through Open, which the
    // tests call themselves.
    TRefPtr<CDialog> MakeDialog(uint32_t style, const SUiRect& rect, CSkin* skin)
    {
        TRefPtr<CDialog> d = TRefPtr<CDialog>::Adopt(new CDialog);
        EXPECT_EQ(d->Create(style, rect, skin), 1);
        return d;
    }
    // One timer tick for the open windows; a sliding dialog moves on by one phase for each call.
    void Frame() { f.toolkit.SendTimerToTopWindows(); }

    SToolkitFixture f;
    SMessageLog log;
    // Has a 4-pixel frame, so a dialog asked for at (0, 0)-(300, 300) gets the rectangle (-4,
    // -4)-(304, 304).
    TRefPtr<CSkin> plain = MakeSkin(4);
};

TEST_F(DialogTest, OpenAndEndSendOpeningFinishedAndEndedInOrder)
{
    TRefPtr<CDialog> d = MakeDialog(kDialogVisible, {100, 100, 200, 200}, plain.Get());
    EXPECT_EQ(d->GetRect(), (SUiRect{96, 96, 204, 204})) << "the skin frame lies around the requested rectangle";
    ASSERT_EQ(d->Open(&LoggingProc, 7, 0, 0), 1);
    Frame();
    EXPECT_EQ(d->EndDialog(3), 1);
    // Entries read message:wparam:lparam. The 7 given to Open arrives as the lparam of message 1,
    // and the result 3 given to EndDialog as that of message 2.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"1:0:7", "20:0:0", "2:0:3"}));
    EXPECT_EQ(f.toolkit.GetWindowCount(), 0);
    // The test's own reference keeps the object valid for this call after the window list has let
    // it go.
    EXPECT_EQ(d->EndDialog(4), 0) << "a dialog that is no longer alive";
}

TEST_F(DialogTest, RefusedOrUncreatedDialogsStayOutOfTheWindowList)
{
    log.answerOpen = 0;
    TRefPtr<CDialog> refused = MakeDialog(kDialogVisible, {0, 0, 50, 50}, plain.Get());
    // Opened as modal, so the focus check below also shows that a refused dialog does not keep the
    // focus. The result 2 is shared with the dialog that was not created.
    EXPECT_EQ(refused->Open(&LoggingProc, 0, 1, 0), 2);
    TRefPtr<CDialog> uncreated = TRefPtr<CDialog>::Adopt(new CDialog);
    EXPECT_EQ(uncreated->Open(&LoggingProc, 0, 0, 0), 2);
    EXPECT_EQ(f.toolkit.GetWindowCount(), 0);
    EXPECT_EQ(f.toolkit.GetFocusElement(), nullptr);
}

TEST_F(DialogTest, SlideRecordRunsItsPhasesAndEndsAfterTheSlideOut)
{
    // The five values after the 4 are percentages of the way from the hidden to the shown
    // position. Over the 200 pixels from -100 to 100 they give -100 + 0, 60, 120, 170 and 200,
    // that is -100, -40, 20, 70 and 100.
    TRefPtr<CSkin> sliding = MakeSkin(0, 100, 100, {4, 0, 30, 60, 85, 100});
    TRefPtr<CDialog> d = MakeDialog(kDialogSlideStyle | kDialogVisible, {100, 100, 200, 200}, sliding.Get());
    // The left edge is nearest (the top side belongs to the interface): hidden at -100.
    EXPECT_EQ(d->GetHiddenPosition(), -100);
    EXPECT_EQ(d->GetShownPosition(), 100);
    ASSERT_EQ(d->Open(&LoggingProc, 0, 0, 0), 1);

    // The first sample is taken before any frame, so five frames give six entries. Phases 3 to 7
    // stand for the five percentages; the last frame leaves the position alone and just sets the
    // phase to 0, the state of rest.
    std::vector<int32_t> phases{d->GetPhase()}, lefts{d->GetRect().left};
    for (int i = 0; i < 5; ++i) {
        Frame();
        phases.push_back(d->GetPhase());
        lefts.push_back(d->GetRect().left);
    }
    EXPECT_EQ(phases, (std::vector<int32_t>{3, 4, 5, 6, 7, 0}));
    EXPECT_EQ(lefts, (std::vector<int32_t>{-100, -40, 20, 70, 100, 100}));
    EXPECT_EQ(log.messages(), (std::vector<uint32_t>{1, 20}));

    // The 0 means "not ended yet": the dialog stays in the window list, and frames have to go on
    // for it to finish.
    EXPECT_EQ(d->EndDialog(9), 0) << "a visible sliding dialog first slides out";
    phases = {d->GetPhase()};
    for (int i = 0; i < 5; ++i) {
        Frame();
        phases.push_back(d->GetPhase());
    }
    // The way out starts at phase 5 and counts down; it rests at 0 as the way in does, so the
    // phase alone does not tell shown from hidden.
    EXPECT_EQ(phases, (std::vector<int32_t>{5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(d->GetRect().left, -100);
    EXPECT_EQ(log.entries.back(), "2:0:9") << "ended with the first result once off screen";
    EXPECT_EQ(f.toolkit.GetWindowCount(), 0);
}

TEST_F(DialogTest, WithoutSlideRecordEachFrameCoversATenthOfTheRestAndAtLeastOnePixel)
{
    TRefPtr<CSkin> frameless = MakeSkin(0, 50, 50);
    TRefPtr<CDialog> d = MakeDialog(0, {0, 0, 50, 50}, frameless.Get());
    // Slides from 0 to 95 without percentages to follow.
    d->SetSlide(0, 95, 0);
    d->ShowWindow(1);
    ASSERT_EQ(d->Open(&LoggingProc, 0, 0, 0), 1);
    std::vector<int32_t> steps;
    int32_t last = d->GetRect().left;
    // The limit of 60 ends the loop even if the slide were never to come to rest.
    for (int i = 0; i < 60 && d->GetPhase() != 0; ++i) {
        Frame();
        steps.push_back(d->GetRect().left - last);
        last = d->GetRect().left;
    }
    // Guards the begin() + 4 below.
    ASSERT_GE(steps.size(), 4u);
    // A tenth of the rest is 9.5, then 8.5 of 85, 7.6 of 76 and 6.8 of 68, which come out as 10,
    // 9, 8 and 7. Without the minimum of one pixel the slide could stall just before its target.
    EXPECT_EQ((std::vector<int32_t>(steps.begin(), steps.begin() + 4)), (std::vector<int32_t>{10, 9, 8, 7}));
    EXPECT_EQ(d->GetRect().left, 95);
    EXPECT_EQ(d->GetPhase(), 0);
    EXPECT_EQ(log.messages().back(), 20u);
}

TEST_F(DialogTest, ModalDialogTakesEveryClickAndKeepsItsCaptureOnUnhandledKeys)
{
    TRefPtr<CDialog> d = MakeDialog(kDialogVisible, {100, 100, 200, 200}, plain.Get());
    ASSERT_EQ(d->Open(&LoggingProc, 0, 1, 0), 1);
    EXPECT_EQ(f.toolkit.GetFocusElement(), d.Get());
    // The point lies outside the dialog, which covers (96, 96)-(204, 204), yet the dialog gets the
    // press as message 513 with the packed point as lparam.
    f.toolkit.RouteLeftDown(10, 20, kInputLeft);
    EXPECT_EQ(log.entries.back(), "513:0:" + std::to_string(PackPoint(10, 20)));
    // A result of 0 means that nobody used the key; focus and capture must outlast it.
    EXPECT_EQ(f.toolkit.RouteKeyDown('X', 0), 0);
    EXPECT_EQ(f.toolkit.GetFocusElement(), d.Get());
    EXPECT_EQ(f.toolkit.GetCapture(), 1);
}

TEST_F(DialogTest, AltKeysGoToMnemonicsEvenWhenAControlHasTheFocus)
{
    TRefPtr<CDialog> d = MakeDialog(kDialogVisible, {0, 0, 300, 300}, plain.Get());
    TRefPtr<CTestChild> child = MakeChild({10, 10, 50, 30}, 5);
    child->mnemonic = u'o';
    d->AddChild(child.Get());
    ASSERT_EQ(d->Open(&LoggingProc, 0, 0, 0), 1);
    d->SetFocusedChild(child.Get(), 0);
    EXPECT_EQ(child->focusGained, 1);

    // The low byte holds the virtual key and the next one the character. The plain key goes to the
    // focused child as "key79", 79 being 'O'; with Alt the same key arrives as a mnemonic and not
    // as a second key event. The child's 'o' matches although the key is a capital.
    f.toolkit.RouteKeyDown('O' | ('O' << 8), 0);
    f.toolkit.RouteKeyDown('O' | ('O' << 8) | kKeyAlt, 0);
    EXPECT_EQ(child->events, (std::vector<std::string>{"key79", "mnemonic"}));
}

TEST_F(DialogTest, ButtonReleaseOutsideControlsDropsTheFocusedChildOnlyWhenNoButtonIsHeld)
{
    TRefPtr<CDialog> d = MakeDialog(kDialogVisible, {0, 0, 300, 300}, plain.Get());
    TRefPtr<CTestChild> child = MakeChild({10, 10, 50, 30}, 5);
    d->AddChild(child.Get());
    ASSERT_EQ(d->Open(&LoggingProc, 0, 0, 0), 1);
    d->SetFocusedChild(child.Get(), 0);
    // The point is outside the child, but the right button is still down, so the focus stays until
    // the release with no button left.
    d->OnLeftUp(200, 200, kInputRight);
    EXPECT_EQ(d->GetFocusedChild(nullptr), child.Get());
    d->OnLeftUp(200, 200, 0);
    EXPECT_EQ(d->GetFocusedChild(nullptr), nullptr);
    // After gaining the focus this count is 1, as the test above shows, so 0 means that the child
    // was told of the loss.
    EXPECT_EQ(child->focusGained, 0);
}

TEST_F(DialogTest, ChildrenAreAddedOnceAndUnknownOnesAreNotRemoved)
{
    TRefPtr<CDialog> d = MakeDialog(0, {0, 0, 300, 300}, plain.Get());
    TRefPtr<CTestChild> child = MakeChild({10, 10, 50, 30}, 5);
    TRefPtr<CTestChild> stranger = MakeChild({10, 10, 50, 30}, 6);
    EXPECT_EQ(d->AddChild(child.Get()), 1);
    EXPECT_EQ(d->AddChild(child.Get()), 0);
    // Removing a stranger reports success as well, so the result does not tell whether anything
    // was removed.
    EXPECT_EQ(d->RemoveChild(stranger.Get()), 1);
    EXPECT_EQ(d->GetChildCount(), 1);
    // One reference is the test's own. Releasing a child that was not added would take that one
    // away.
    EXPECT_EQ(stranger->GetRefCount(), 1);
    EXPECT_EQ(d->RemoveChild(child.Get()), 1);
    EXPECT_EQ(d->GetChildCount(), 0);
    EXPECT_EQ(child->GetRefCount(), 1);
}

TEST_F(DialogTest, ItemTextToBufferNeverWritesPastTheBuffer)
{
    TRefPtr<CDialog> d = MakeDialog(0, {0, 0, 300, 300}, plain.Get());
    TRefPtr<CTestChild> child = MakeChild({10, 10, 50, 30}, 5);
    d->AddChild(child.Get());
    d->SetItemTextA(5, "Torvane");
    // Filled with a mark so that a write past the given size shows.
    char buffer[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
    // A size of 4 leaves room for three letters and the terminator; the result counts the letters
    // alone.
    EXPECT_EQ(d->GetItemTextToBuffer(5, buffer, 4), 3);
    EXPECT_STREQ(buffer, "Tor");
    EXPECT_EQ(buffer[4], '#');
    EXPECT_EQ(d->GetItemTextToBuffer(6, buffer, 8), 0) << "a missing item reads as empty";
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(d->GetItemTextToBuffer(5, buffer, 0), 0);
    EXPECT_EQ(buffer[0], '\0');
}

TEST_F(DialogTest, CoveringDialogSuspendsTheViewsWhileShown)
{
    f.host.worldShown = true;
    TRefPtr<CDialog> d = MakeDialog(kDialogVisible, {0, 0, 100, 100}, plain.Get());
    ASSERT_EQ(d->Open(&LoggingProc, 0, 0, 1), 1);
    d->EndDialog(0);
    // Exactly one suspension on opening and one release on ending; a missing release would leave
    // the views stopped.
    EXPECT_EQ(f.host.suspensions, (std::vector<bool>{true, false}));
}

TEST_F(DialogTest, OffsetMovesTheDialogItsChildrenAndTheirQuads)
{
    TRefPtr<CDialog> d = MakeDialog(0, {0, 0, 300, 300}, plain.Get());
    TRefPtr<CTestChild> child = MakeChild({10, 10, 50, 30}, 5);
    CDrawBlock* block = child->GetFirstBlock();
    ASSERT_NE(block, nullptr);
    block->m_textQuads.SetSize(1);
    block->m_textQuads[0] = new CDrawPart(SUiRect{12, 12, 20, 28});
    d->AddChild(child.Get());
    d->OffsetBy(5, -3);
    // The frame rectangle (-4, -4)-(304, 304) moved by (5, -3).
    EXPECT_EQ(d->GetRect(), (SUiRect{1, -7, 309, 301}));
    EXPECT_EQ(child->GetRect(), (SUiRect{15, 7, 55, 27}));
    EXPECT_EQ(block->m_textQuads[0]->m_rect, (SUiRect{17, 9, 25, 25}));
    // The visible span is kept apart from the rectangle and has to move with it: 12 - 3 = 9. Left
    // behind, it would cut the text at the old height.
    EXPECT_EQ(block->m_textQuads[0]->m_visibleTop, 9);
}

} // namespace
