// Controls in dialogs: creation in dialog units, events to the root procedure, static texts,
// mnemonics; buttons (press and release, check boxes, radio groups, default button and Enter,
// captions and group boxes); attached hover texts.

#include "tests/ui/text_fixture.h"
#include "ui/text/attached_text.h"
#include "ui/controls/button.h"
#include "ui/controls/control.h"
#include "ui/dialog.h"

#include <gtest/gtest.h>

namespace control_test {

using namespace textfixture;

// A host with a mouse pointer and a 640 x 480 screen.
class CPointerHost : public CRecordingHost {
public:
    // Pointer position in whole pixels, set directly by the hover tests. GetInterfaceCursor
    // reports it in eighths of a pixel, so 210 goes out as 1680.
    int32_t x = 0, y = 0;
    void GetInterfaceCursor(int32_t* x8, int32_t* y8) override
    {
        *x8 = x * 8;
        *y8 = y * 8;
    }
    void GetInterfaceScreenSize(int32_t* w, int32_t* h) override
    {
        *w = 640;
        *h = 480;
    }
};

// A skin of fixed size w x h whose frame part names the skin entries of its pieces (record 2).
TRefPtr<CSkin> PieceSkin(int32_t w, int32_t h, std::vector<int32_t> pieces, int32_t border = 0)
{
    // The data of part 0 is rebuilt from scratch: two zeros, one word with the tag in the high 16
    // bits and the piece count in the low 16, the skin entries, then -1 as the end mark. Pieces
    // {2, 8, 9, 10} give a count of 4 and eight values in all; an empty list leaves out the tag
    // word and gives 0, 0, -1.
    TRefPtr<CSkin> skin = MakeTextSkin(border, 0);
    CSkinPart* part = skin->GetPart(0);
    part->m_data = {0, 0};
    if (!pieces.empty()) {
        part->m_data.push_back(static_cast<int32_t>((uint32_t(kTagButtonPieces) << 16) | uint32_t(pieces.size())));
        part->m_data.insert(part->m_data.end(), pieces.begin(), pieces.end());
    }
    part->m_data.push_back(-1);
    skin->m_fixedWidth = w;
    skin->m_fixedHeight = h;
    return skin;
}

// Each test starts with an open dialog at (100, 50)-(500, 350) and an empty log. The expected
// positions and message lists below rely on both, so changing a rectangle or skin size in SetUp
// shifts numbers throughout the tests.
class ControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the dialog opens, because LoggingProc is already its procedure by then.
        // TearDown resets the pointer, since the log it refers to is a member that dies with the
        // fixture.
        g_log = &log;
        f.toolkit.SetHost(&host);
        f.toolkit.SetSkin(2, MakeTextSkin(0, 0).Get());                    // statics and captions
        f.toolkit.SetSkin(kPushButtonSkin, MakeTextSkin(2, 0).Get());      // push buttons
        f.toolkit.SetSkin(kCheckBoxSkin, PieceSkin(16, 16, {2}).Get());    // a 16-pixel box
        f.toolkit.SetSkin(kRadioButtonSkin, PieceSkin(16, 16, {2}).Get()); // a 16-pixel circle
        // The pieces refer to skin entries 8, 9 and 10, which the next three lines fill. The
        // indices here and there must stay in step.
        f.toolkit.SetSkin(kGroupBoxSkin, PieceSkin(-8, -8, {2, 8, 9, 10}, 4).Get());
        f.toolkit.SetSkin(8, PieceSkin(-2, 4, {}).Get()); // the top edge, 4 high
        f.toolkit.SetSkin(9, PieceSkin(3, 4, {}).Get());  // the left end, 3 wide
        f.toolkit.SetSkin(10, PieceSkin(3, 4, {}).Get()); // the right end
        f.toolkit.SetSkin(CAttachedText::kTooltipSkin, MakeTextSkin(2, 0).Get());
        dialog = TRefPtr<CDialog>::Adopt(new CDialog);
        ASSERT_EQ(dialog->Create(kDialogVisible, {100, 50, 500, 350}, frame.Get()), 1);
        ASSERT_EQ(dialog->Open(&LoggingProc, 0, 0, 0), 1);
        // Drops whatever was logged while the dialog was created and opened, so that tests can
        // compare the whole log.
        log.entries.clear();
    }
    void TearDown() override { g_log = nullptr; }

    // Creates a control in the fixture's dialog. With kStylePopup the rectangle is taken in screen
    // pixels: a button given left 200 lies at 200, not at 300 as an offset from the dialog's left
    // edge would make it. EXPECT_TRUE is used because the ASSERT macros need a function returning
    // void; a failed creation is recorded and the button is still returned.
    TRefPtr<CButton> Button(const char16_t* text, uint32_t style, const SUiRect& rect, int32_t id)
    {
        TRefPtr<CButton> b = TRefPtr<CButton>::Adopt(new CButton);
        EXPECT_TRUE(b->Create(CRefWString(text), style | kStyleVisible | kStylePopup, rect, dialog.Get(), id, nullptr));
        return b;
    }
    void Click(int32_t x, int32_t y)
    {
        f.toolkit.RouteLeftDown(x, y, 1);
        f.toolkit.RouteLeftUp(x, y, 0);
    }
    // Log entries read "message:id:value", and commands are message 0. Searching with rfind from
    // position 0 matches only at the very start, so "0:5:0" is kept while "528:0:..." is not,
    // although it contains "0:" further on.
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> out;
        for (const std::string& e : log.entries)
            if (e.rfind("0:", 0) == 0)
                out.push_back(e);
        return out;
    }

    // Members are destroyed in reverse order, so the dialog and its frame skin are released while
    // the log, the host and the toolkit still exist. Keep the dialog declared last.
    STextFixture f;
    CPointerHost host;
    SMessageLog log;
    TRefPtr<CSkin> frame = MakeSkin(0);
    TRefPtr<CDialog> dialog;
};

TEST_F(ControlTest, ControlsInDialogUnitsLandAtScaledPositions)
{
    f.toolkit.SetScale(1.5f, 1.25f);
    TRefPtr<CTextControl> c = TRefPtr<CTextControl>::Adopt(new CTextControl);
    c->CreateText(CRefWString(u"x"), 0, {10, 8, 50, 16}, nullptr, dialog.Get(), 3, 0);
    // The units are scaled per axis and then moved by the dialog's origin: left 10 * 1.5 + 100 =
    // 115, top 8 * 1.25 + 50 = 60, right 50 * 1.5 + 100 = 175, bottom 16 * 1.25 + 50 = 70.
    EXPECT_EQ(c->GetRect(), (SUiRect{115, 60, 175, 70}));
    EXPECT_EQ(dialog->GetItem(3), c.Get());
    // Place flag 16: screen pixels as given.
    TRefPtr<CTextControl> p = TRefPtr<CTextControl>::Adopt(new CTextControl);
    p->CreateText(CRefWString(u"x"), 0, {10, 8, 50, 16}, nullptr, dialog.Get(), 4, kPlacePixels);
    // The scale of 1.5 by 1.25 is still set here, so unchanged numbers show that both the scaling
    // and the dialog's origin are skipped.
    EXPECT_EQ(p->GetRect(), (SUiRect{10, 8, 50, 16}));
}

TEST_F(ControlTest, EventsReachTheRootProcedureWithTheControlId)
{
    TRefPtr<CTextControl> c = TRefPtr<CTextControl>::Adopt(new CTextControl);
    c->CreateText(CRefWString(u"x"), 0, {200, 100, 260, 120}, nullptr, dialog.Get(), 42, kPlacePixels);
    f.toolkit.RouteLeftClick(210, 105, 0);
    f.toolkit.RouteRightDown(211, 106, 2);
    // The left click arrives as message 528 and the right press as 516, each with the control's id
    // 42 and the packed screen point. The last argument of the Route calls does not show up in the
    // entries.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"528:42:" + std::to_string(PackPoint(210, 105)),
                                                     "516:42:" + std::to_string(PackPoint(211, 106))}));
    // A static text that is not clickable lets the click through to the dialog.
    TRefPtr<CStaticText> label = TRefPtr<CStaticText>::Adopt(new CStaticText);
    ASSERT_TRUE(label->Create(CRefWString(u"Label"), kStyleVisible | kStylePopup, {300, 100, 360, 120}, dialog.Get(), 7,
                              nullptr));
    EXPECT_EQ(label->ElementFromPoint(310, 105), nullptr);
    log.entries.clear();
    f.toolkit.RouteLeftClick(310, 105, 0);
    // The message is the same 528 as for the clickable control, but with id 0, because the dialog
    // itself took the click.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"528:0:" + std::to_string(PackPoint(310, 105))}));
    // Kinds other than the four text kinds are refused.
    TRefPtr<CStaticText> picture = TRefPtr<CStaticText>::Adopt(new CStaticText);
    EXPECT_FALSE(picture->Create(CRefWString(u""), 14, {0, 0, 10, 10}, dialog.Get(), 8, nullptr));
}

TEST_F(ControlTest, MnemonicCharacters)
{
    // The result is the lower-case form of the character after the first ampersand, or -1 if there
    // is no ampersand or nothing follows it. A doubled ampersand is not skipped: in "a&&b&c" the
    // search ends at the first one and returns the second, never reaching 'c'.
    EXPECT_EQ(FindMnemonicCharacter(CRefWString(u"&Save")), u's');
    EXPECT_EQ(FindMnemonicCharacter(CRefWString(u"Save&")), -1);
    EXPECT_EQ(FindMnemonicCharacter(CRefWString(u"No")), -1);
    EXPECT_EQ(FindMnemonicCharacter(CRefWString(u"a&&b&c")), u'&');
}

TEST_F(ControlTest, PressMoveOffMoveBackAndReleaseIsOneCommand)
{
    TRefPtr<CButton> b = Button(u"Go", 0, {200, 100, 260, 124}, 5);
    f.toolkit.RouteLeftDown(210, 110, 1);
    EXPECT_EQ(b->GetState(), static_cast<int>(kControlPressed));
    // (400, 300) lies far outside the button, yet the button still reacts to this move and the
    // next one, because the press ties the pointer to it until the release.
    f.toolkit.RouteMouseMove(400, 300, 1);
    EXPECT_EQ(b->GetState(), 0) << "moved off, the button springs back";
    f.toolkit.RouteMouseMove(220, 112, 1);
    EXPECT_EQ(b->GetState(), static_cast<int>(kControlPressed));
    f.toolkit.RouteLeftUp(220, 112, 0);
    EXPECT_EQ(b->GetState(), 0);
    // The command is sent by the release over the button, not by the press or by coming back onto
    // it, so the whole sequence logs a single entry.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"0:5:0"}));
    // Released away from it: no command.
    log.entries.clear();
    f.toolkit.RouteLeftDown(210, 110, 1);
    f.toolkit.RouteLeftUp(400, 300, 0);
    EXPECT_TRUE(Commands().empty());
    // Disabled buttons are not hit.
    b->Enable(0);
    Click(210, 110);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ControlTest, CheckBoxesToggleOnlyOnARelease)
{
    TRefPtr<CButton> box = Button(u"Sound", 3, {200, 100, 300, 116}, 6);
    ASSERT_NE(box->GetCaption(), nullptr);
    // The item rectangle is split in two: the 16-pixel skin fixes the box at 200 to 216, and the
    // caption gets the rest after a gap of one pixel, from 217 to 300.
    EXPECT_EQ(box->GetRect(), (SUiRect{200, 100, 216, 116})) << "the box at the left of the item";
    EXPECT_EQ(box->GetCaption()->GetRect(), (SUiRect{217, 100, 300, 116}));
    EXPECT_EQ(box->GetCaption()->GetText().View(), u"Sound");
    // The caption acts for its box: x = 250 is outside the box's own rectangle, but a full click
    // there toggles it. A press that ends elsewhere leaves the check mark alone.
    f.toolkit.RouteLeftDown(250, 108, 1); // on the caption
    f.toolkit.RouteLeftUp(400, 300, 0);
    EXPECT_EQ(box->IsChecked(), 0);
    EXPECT_TRUE(Commands().empty());
    Click(250, 108);
    EXPECT_NE(box->IsChecked(), 0);
    EXPECT_NE(box->GetCaption()->GetStateBits() & kControlChecked, 0u);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"0:6:0"}));
    // A button without an id toggles but tells nobody.
    TRefPtr<CButton> silent = Button(u"Music", 3, {200, 130, 300, 146}, -1);
    log.entries.clear();
    Click(205, 138);
    EXPECT_NE(silent->IsChecked(), 0);
    EXPECT_TRUE(Commands().empty());
    // Text on the left (0x20): the box at the right.
    TRefPtr<CButton> right = Button(u"Left", 3 | kButtonStyleTextLeft, {200, 160, 300, 176}, 9);
    // Mirrored layout: the box takes the last 16 pixels, 300 - 16 = 284, and the caption ends one
    // pixel before it, at 283.
    EXPECT_EQ(right->GetRect(), (SUiRect{284, 160, 300, 176}));
    EXPECT_EQ(right->GetCaption()->GetRect().right, 283);
    // SetChecked marks the box and its caption.
    right->SetChecked(1);
    EXPECT_NE(right->GetCaption()->GetStateBits() & kControlChecked, 0u);
}

TEST_F(ControlTest, RadioButtonsClearTheirGroupOnly)
{
    TRefPtr<CButton> a = Button(u"A", 9 | 0, {200, 100, 260, 116}, 1);
    // A group runs from a control with the start bit up to the next one that has it, in order of
    // creation. A and B form one group and C begins another, so the click on B clears A but leaves
    // C checked.
    a->SetStateBits(kControlGroupStart, true);
    TRefPtr<CButton> b = Button(u"B", 9, {200, 120, 260, 136}, 2);
    TRefPtr<CButton> c = Button(u"C", 9, {200, 140, 260, 156}, 3);
    c->SetStateBits(kControlGroupStart, true);
    a->SetChecked(1);
    c->SetChecked(1);
    Click(205, 128);
    EXPECT_EQ(a->IsChecked(), 0);
    EXPECT_NE(b->IsChecked(), 0);
    EXPECT_NE(c->IsChecked(), 0);
    // The log was not cleared after the two SetChecked calls, so this also shows that checking
    // from code sends no command.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"0:2:0"}));
    // Clicking the checked one again changes nothing and says nothing.
    Click(205, 128);
    EXPECT_EQ(Commands().size(), 1u);
    // A plain radio button reports every click and leaves the checking to the procedure.
    TRefPtr<CButton> plain = Button(u"P", 4, {200, 180, 260, 196}, 4);
    Click(205, 188);
    Click(205, 188);
    EXPECT_EQ(plain->IsChecked(), 0);
    // One command from B plus one for each of the two clicks on the plain button.
    EXPECT_EQ(Commands().size(), 3u);
}

TEST_F(ControlTest, MnemonicsAndEnterPressTheButton)
{
    TRefPtr<CButton> save = Button(u"&Save", 0, {200, 100, 260, 124}, 11);
    TRefPtr<CButton> ok = Button(u"OK", 1, {200, 130, 260, 154}, 12);
    EXPECT_EQ(save->GetMnemonic(), u's');
    // The keys below are routed through the focus, so the dialog must hold it first.
    f.toolkit.SetFocusElement(dialog.Get(), 0);
    auto key = [&](char16_t c) {
        // The character travels in the second byte of the key word: 'S' (0x53) becomes 0x5300 and
        // Enter (13) becomes 0x0D00.
        const uint32_t word = static_cast<uint32_t>(c) << 8;
        f.toolkit.RouteKeyDown(word, 0);
        f.toolkit.RouteKeyUp(word, 0);
    };
    // The mnemonic is stored as 's', so the capital letter shows that case is ignored. Enter then
    // presses the button created with style 1, even though another button comes before it.
    key(u'S');
    key(13);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"0:11:0", "0:12:0"}));
    // A disabled button refuses its mnemonic.
    save->Enable(0);
    EXPECT_EQ(save->OnMnemonic(u's'), 0);
}

TEST_F(ControlTest, GroupBoxesHaveATitleAndEdgePieces)
{
    TRefPtr<CButton> empty = Button(u"", 7, {200, 100, 400, 200}, 20);
    ASSERT_EQ(empty->GetCaption(), nullptr);
    int pieces = 0;
    // GetFramePiece returns null past the last piece, which ends the count.
    while (empty->GetFramePiece(pieces) != nullptr)
        ++pieces;
    EXPECT_EQ(pieces, 3) << "two ends and one edge across the top";
    // The edge fills the space between the two ends, each 3 wide: 200 + 3 = 203 to 400 - 3 = 397.
    // Its height of 4 comes from its own skin.
    EXPECT_EQ(empty->GetFramePiece(2)->GetRect(), (SUiRect{203, 100, 397, 104}));
    // The inside of a group box is not hit, so it does not take clicks meant for controls placed
    // within it.
    EXPECT_FALSE(empty->HitTest(300, 150));

    TRefPtr<CButton> titled = Button(u"Sound", 7, {200, 250, 400, 350}, 21);
    ASSERT_NE(titled->GetCaption(), nullptr);
    const SUiRect title = titled->GetCaption()->GetRect();
    EXPECT_EQ(title.top, 250);
    // The title keeps the top of the item and the frame moves down by half the title's height plus
    // 4. A title 13 high would put the frame at 250 + 6 + 4 = 260.
    EXPECT_EQ(titled->GetRect().top, 250 + title.Height() / 2 + 4);
    // The title interrupts the top edge: piece 2 ends where the title begins and piece 3 goes on
    // where it ends.
    EXPECT_EQ(titled->GetFramePiece(2)->GetRect().right, title.left);
    EXPECT_EQ(titled->GetFramePiece(3)->GetRect().left, title.right);
}

TEST_F(ControlTest, TooltipShowsOnTheSecondHoveredFrameAndStaysOnScreen)
{
    TRefPtr<CButton> b = Button(u"Go", 0, {200, 100, 260, 124}, 5);
    TRefPtr<CAttachedText> tip = TRefPtr<CAttachedText>::Adopt(new CAttachedText(f.toolkit));
    ASSERT_EQ(tip->Attach(CRefWString(u"Starts the game"), b.Get()), 1);
    EXPECT_EQ(b->GetAttached(), tip.Get());
    host.x = 210;
    host.y = 110;
    // The text polls the host's pointer on each timer call instead of waiting for mouse messages.
    // The first call over the owner only notes the hover, leaving state -1 (not shown); the second
    // one shows the text, state 0.
    tip->OnTimer(1);
    EXPECT_EQ(tip->GetState(), -1);
    host.x = 215; // moving on the button does not matter
    tip->OnTimer(2);
    ASSERT_EQ(tip->GetState(), 0);
    // The text is placed from the pointer's position at the moment of showing, 215 rather than the
    // earlier 210, and 24 pixels below it.
    EXPECT_EQ(tip->GetRect().left, 215);
    EXPECT_EQ(tip->GetRect().top, 110 + 24);
    host.x = 400;
    tip->OnTimer(3);
    EXPECT_EQ(tip->GetState(), -1);

    // Near the bottom and right edges: above the pointer, ending at the screen's right edge.
    TRefPtr<CDialog> bottom = TRefPtr<CDialog>::Adopt(new CDialog);
    ASSERT_EQ(bottom->Create(kDialogVisible, {500, 400, 640, 480}, frame.Get()), 1);
    ASSERT_EQ(bottom->Open(&LoggingProc, 0, 0, 0), 1);
    TRefPtr<CButton> corner = TRefPtr<CButton>::Adopt(new CButton);
    ASSERT_TRUE(corner->Create(CRefWString(u"Go"), kStyleVisible | kStylePopup, {600, 460, 640, 480}, bottom.Get(), 6,
                               nullptr));
    TRefPtr<CAttachedText> edge = TRefPtr<CAttachedText>::Adopt(new CAttachedText(f.toolkit));
    ASSERT_EQ(edge->Attach(CRefWString(u"A long hover text"), corner.Get()), 1);
    host.x = 630;
    host.y = 470;
    edge->OnTimer(10);
    edge->OnTimer(11);
    ASSERT_EQ(edge->GetState(), 0);
    // Below the pointer the text would start at 470 + 24 = 494, past the screen height of 480, so
    // its bottom goes to the pointer's y instead. Starting at x = 630 it would run over the right
    // side, so it is moved left to end at 640.
    EXPECT_EQ(edge->GetRect().right, 640);
    EXPECT_EQ(edge->GetRect().bottom, 470);

    // Hiding the control hides a shown text; showing it again only lifts the suppression.
    b->ShowControl(0);
    EXPECT_NE(tip->GetStateBits() & CAttachedText::kSwitchedOff, 0u);
    EXPECT_EQ(corner->ShowControl(0), 1);
    EXPECT_EQ(edge->GetState(), -1);
    corner->ShowControl(1);
    EXPECT_EQ(edge->GetStateBits() & CAttachedText::kSwitchedOff, 0u);
    // The text stays hidden after the control returns, as showing it again is left to the hover
    // timer.
    EXPECT_NE(edge->GetStateBits() & CAttachedText::kHidden, 0u);
}

TEST_F(ControlTest, ACoveredOwnerShowsNoTooltip)
{
    TRefPtr<CButton> b = Button(u"Go", 0, {200, 100, 260, 124}, 5);
    TRefPtr<CAttachedText> tip = TRefPtr<CAttachedText>::Adopt(new CAttachedText(f.toolkit));
    ASSERT_EQ(tip->Attach(CRefWString(u"Hidden"), b.Get()), 1);
    TRefPtr<CDialog> cover = TRefPtr<CDialog>::Adopt(new CDialog);
    // Opened later, this dialog lies above the first one and covers the point (210, 110), although
    // the pointer is still within the button's rectangle.
    ASSERT_EQ(cover->Create(kDialogVisible, {150, 80, 300, 200}, frame.Get()), 1);
    ASSERT_EQ(cover->Open(&LoggingProc, 0, 0, 0), 1);
    host.x = 210;
    host.y = 110;
    // Four timer calls, twice as many as an uncovered owner needs.
    for (uint32_t frame = 1; frame < 5; ++frame)
        tip->OnTimer(frame);
    EXPECT_EQ(tip->GetState(), -1);
}

TEST_F(ControlTest, LayingATooltipOutAgainLeavesNoGhost)
{
    TRefPtr<CButton> b = Button(u"Go", 0, {200, 100, 260, 124}, 5);
    TRefPtr<CAttachedText> tip = TRefPtr<CAttachedText>::Adopt(new CAttachedText(f.toolkit));
    ASSERT_EQ(tip->Attach(CRefWString(u"One"), b.Get()), 1);
    host.x = 210;
    host.y = 110;
    tip->OnTimer(1);
    tip->OnTimer(2);
    ASSERT_EQ(tip->GetState(), 0);
    // Attaching again while the text is on screen must take its old window entry out. A leftover
    // entry would make the count below 2.
    ASSERT_EQ(tip->Attach(CRefWString(u"Two"), b.Get()), 1);
    int entries = 0;
    for (int32_t i = 0; i < f.toolkit.GetWindowCount(); ++i)
        entries += f.toolkit.GetWindow(i) == tip.Get() ? 1 : 0;
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(tip->GetState(), -1) << "laid out again, it waits for the next rest";
    // Destroying the control takes the text off the screen for good.
    b->Destroy();
    EXPECT_LT(f.toolkit.FindWindow(tip.Get()), 0);
    // Emptied so that only rectangles drawn after the destruction are examined.
    f.renderer.rects.clear();
    f.toolkit.DrawTopWindows();
    for (const SDrawnRect& r : f.renderer.rects)
        EXPECT_FALSE(r.left >= 200 && r.top >= 100 && r.left < 300 && r.top < 160);
}

} // namespace control_test
