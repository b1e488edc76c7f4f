// Edit boxes: typing through the character filter, digits only, password display, the length
// limit, Tab and Enter, navigation with Shift selection, Delete, Backspace, clipboard copy, cut
// and paste with CR LF line ends, read-only boxes and the change messages; caret and selection
// quads and the character under a point, also past the first thousand characters; a fuzz test of
// pasted clipboard texts and keys.

#include "tests/ui/controls_fixture.h"
#include "tests/support/fuzz.h"
#include "ui/controls/edit_box.h"

#include <string>

namespace edit_box_test {

using namespace controlsfixture;

constexpr uint32_t kVkBack = 0x08, kVkEnd = 0x23, kVkHome = 0x24, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27,
                   kVkDown = 0x28, kVkInsert = 0x2D, kVkDelete = 0x2E;
constexpr uint32_t kShift = 0x4, kCtrl = 0x8;
constexpr uint32_t kMultiLine = 0x4, kPassword = 0x20, kReadOnly = 0x800, kDigits = 0x2000;

// A box at (10, 100)-(310, 150): client (12, 102)-(308, 148), three lines of 13 pixels.
class EditBoxTest : public ControlsTest {
protected:
    TRefPtr<CEditBox> Box(uint32_t style = 0, const char16_t* text = nullptr)
    {
        TRefPtr<CEditBox> box = TRefPtr<CEditBox>::Adopt(new CEditBox);
        EXPECT_TRUE(box->Create(style | kStyleVisible | kStylePopup, {10, 100, 310, 150}, dialog.Get(), 3, nullptr));
        if (text != nullptr)
            box->SetText(CRefWString(text));
        log.entries.clear();
        return box;
    }
    void TypeText(CEditBox* box, const char16_t* text)
    {
        for (const char16_t* c = text; *c != 0; ++c)
            Type(box, *c);
    }
    static std::u16string Shown(CEditBox* box) { return std::u16string(box->GetDisplayText().View()); }
};

TEST_F(EditBoxTest, TypingGoesThroughTheFilters)
{
    TRefPtr<CEditBox> digits = Box(kDigits);
    TypeText(digits.Get(), u"12a3");
    EXPECT_EQ(digits->Text(), u"123");
    EXPECT_EQ(digits->GetCaret(), 3);

    TRefPtr<CEditBox> box = Box();
    Type(box.Get(), u'x');
    EXPECT_EQ(Messages(), (std::vector<std::string>{"258:3:120", "1024:3:0", "768:3:0"}));
    log.answerOther = 0; // the procedure refuses characters and keys
    log.entries.clear();
    Type(box.Get(), u'y');
    EXPECT_EQ(Key(box.Get(), kVkLeft), 0);
    EXPECT_EQ(box->Text(), u"x");
    EXPECT_EQ(box->GetCaret(), 1);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"258:3:121", "262:3:37"}));

    // Characters beyond the code page's ASCII arrive converted.
    log.answerOther = 1;
    Type(box.Get(), char16_t(0xE9));
    EXPECT_EQ(box->Text().back(), u'\u00E9');
}

TEST_F(EditBoxTest, TheLengthLimitTakesWhatFits)
{
    TRefPtr<CEditBox> box = Box(0, u"abcd");
    box->SetMaxLength(5);
    box->SetCaret(4);
    Type(box.Get(), u'e');
    Type(box.Get(), u'f');
    EXPECT_EQ(box->Text(), u"abcde");

    TRefPtr<CEditBox> other = Box(0, u"abcd");
    other->SetMaxLength(5);
    other->SetCaret(2);
    system.SetClipboardText(u"xyz");
    Key(other.Get(), kVkInsert, kShift);
    EXPECT_EQ(other->Text(), u"abxcd");
    EXPECT_EQ(other->GetCaret(), 3);

    TRefPtr<CEditBox> tabs = Box(0, u"abcde");
    tabs->SetMaxLength(8);
    tabs->SetCaret(5);
    Type(tabs.Get(), u'\t');
    EXPECT_EQ(tabs->Text(), u"abcde   ");
    // Control characters become spaces; a single-line box keeps no line feed.
    TRefPtr<CEditBox> line = Box();
    line->SetText(CRefWString(u"a\nb\x01"));
    EXPECT_EQ(line->Text(), u"a b ");
}

TEST_F(EditBoxTest, EnterEndsASingleLineAndBreaksAMultiLine)
{
    TRefPtr<CEditBox> single = Box(0, u"ab");
    Type(single.Get(), u'\r');
    EXPECT_EQ(single->Text(), u"ab");
    EXPECT_EQ(Messages(), (std::vector<std::string>{"258:3:13", "1281:3:1"}));
    TRefPtr<CEditBox> multi = Box(kMultiLine, u"ab");
    multi->SetCaret(1);
    Type(multi.Get(), u'\r');
    EXPECT_EQ(multi->Text(), u"a\nb");
    EXPECT_EQ(multi->GetCaret(), 2);
}

TEST_F(EditBoxTest, NavigationWithShiftSelects)
{
    TRefPtr<CEditBox> box = Box(kMultiLine, u"a long first line\nshort\nthird");
    box->SetCaret(2);
    Key(box.Get(), kVkRight, kShift);
    Key(box.Get(), kVkRight, kShift);
    Key(box.Get(), kVkRight, kShift);
    EXPECT_EQ(box->GetSelectionStart(), 2);
    EXPECT_EQ(box->GetSelectionEnd(), 5);
    Key(box.Get(), kVkLeft, kShift);
    EXPECT_EQ(box->GetSelectionEnd(), 4);
    Key(box.Get(), kVkLeft, kShift);
    Key(box.Get(), kVkLeft, kShift);
    EXPECT_FALSE(box->HasSelection()); // equal ends clear it
    Key(box.Get(), kVkLeft, kShift);   // and the other way round
    EXPECT_EQ(box->GetSelectionStart(), 1);
    EXPECT_EQ(box->GetSelectionEnd(), 2);
    Key(box.Get(), kVkRight);
    EXPECT_FALSE(box->HasSelection());

    // Up and Down keep the column or stop at a shorter line's end.
    box->SetCaret(26); // "third": column 2
    Key(box.Get(), kVkUp);
    EXPECT_EQ(box->GetCaret(), 20);
    box->SetCaret(12); // column 12 of the first line
    Key(box.Get(), kVkDown);
    EXPECT_EQ(box->GetCaret(), 23); // the end of "short"
    Key(box.Get(), kVkDown);
    EXPECT_EQ(box->GetCaret(), 29);
    Key(box.Get(), kVkDown); // the last line: nothing
    EXPECT_EQ(box->GetCaret(), 29);
    Key(box.Get(), kVkHome);
    EXPECT_EQ(box->GetCaret(), 24);
    box->SetCaret(3);
    Key(box.Get(), kVkEnd);
    EXPECT_EQ(box->GetCaret(), 17);
    box->SetCaret(0);
    Key(box.Get(), kVkUp);
    EXPECT_EQ(box->GetCaret(), 0);
}

TEST_F(EditBoxTest, DeleteBackspaceAndTheClipboard)
{
    TRefPtr<CEditBox> box = Box(kMultiLine, u"one\ntwo");
    box->SetCaret(1);
    Key(box.Get(), kVkDelete);
    EXPECT_EQ(box->Text(), u"oe\ntwo");
    Key(box.Get(), kVkBack);
    EXPECT_EQ(box->Text(), u"e\ntwo");
    EXPECT_EQ(box->GetCaret(), 0);
    Key(box.Get(), kVkBack); // at the start: nothing
    EXPECT_EQ(box->Text(), u"e\ntwo");

    box->SetSelectionRange(0, 4);
    Key(box.Get(), kVkInsert, kCtrl); // copy
    EXPECT_EQ(system.clipboard, u"e\r\ntw");
    EXPECT_EQ(box->Text(), u"e\ntwo");
    Key(box.Get(), kVkDelete, kShift); // cut
    EXPECT_EQ(box->Text(), u"o");
    EXPECT_EQ(box->GetCaret(), 0);
    box->SetCaret(1);
    Key(box.Get(), kVkInsert, kShift); // paste: CR LF becomes LF
    EXPECT_EQ(box->Text(), u"oe\ntw");
    EXPECT_EQ(box->GetCaret(), 5);

    // Backspace over a selection removes it.
    box->SetCaret(3);
    box->SetSelectionRange(1, 3);
    Key(box.Get(), kVkBack);
    EXPECT_EQ(box->Text(), u"otw");
    EXPECT_EQ(box->GetCaret(), 1);

    // A clipboard without text pastes nothing but still replaces the selection.
    system.hasText = false;
    box->SetSelectionRange(0, 1);
    Key(box.Get(), kVkInsert, kShift);
    EXPECT_EQ(box->Text(), u"tw");
}

TEST_F(EditBoxTest, PasswordsShowStarsAndKeepLineFeeds)
{
    TRefPtr<CEditBox> box = Box(kPassword | kMultiLine, u"ab\nc");
    EXPECT_EQ(Shown(box.Get()), u"**\n*");
    EXPECT_EQ(box->GetText(), CRefWString(u"ab\nc"));
}

TEST_F(EditBoxTest, ReadOnlyBoxesIgnoreEditingAndShowNoCaret)
{
    TRefPtr<CEditBox> box = Box(kReadOnly | kMultiLine, u"fixed\ntext");
    EXPECT_EQ(box->GetCaret(), -1);
    EXPECT_EQ(Type(box.Get(), u'x'), 0);
    for (uint32_t vk : {kVkDelete, kVkBack, kVkLeft, kVkRight, kVkDown})
        Key(box.Get(), vk);
    Key(box.Get(), kVkInsert, kShift);
    EXPECT_EQ(box->Text(), u"fixed\ntext");
    EXPECT_EQ(box->GetCaret(), -1);
    EXPECT_EQ(box->GetSelection() & 0x3FF, 1023u);
    EXPECT_TRUE(Messages(kMessageEditChanging).empty());
}

// The edit layout of a box with focus: the caret, the selection and the character under a point.
TEST_F(EditBoxTest, CaretSelectionAndCharacterUnderAPoint)
{
    TRefPtr<CEditBox> box = Box(kMultiLine, u"abc\ndefg");
    Click(13, 103); // focus; a press left of the first glyph puts the caret at 0
    ASSERT_EQ(box->GetCaret(), 0);
    CDrawBlock* block = box->GetFirstBlock();
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->m_editLines.size(), 2u);
    const CDrawPartArray& quads = block->m_textQuads;
    ASSERT_NE(block->m_caret, nullptr);
    EXPECT_EQ(block->m_caret->m_rect.left, quads[0]->m_rect.left);

    // The caret at the line break is drawn at the break on that line.
    box->SetCaret(3);
    box->Refresh();
    block = box->GetFirstBlock();
    ASSERT_NE(block->m_caret, nullptr);
    EXPECT_EQ(block->m_caret->m_rect.left, block->m_textQuads[3]->m_rect.left);
    EXPECT_EQ(block->m_caret->m_rect.top, block->m_editTopY);

    // Characters under points: left of a line, on a glyph, right of a line, below the text.
    const SUiRect& e = block->m_textQuads[5]->m_rect; // 'e' on the second line
    EXPECT_EQ(box->CharFromPoint(e.left + 1, e.top + 1), 5);
    EXPECT_EQ(box->CharFromPoint(12, e.top + 1), 4);
    EXPECT_EQ(box->CharFromPoint(300, block->m_editTopY + 1), 3);
    EXPECT_EQ(box->CharFromPoint(100, block->m_editTopY + 3 * 13), -1);
    EXPECT_EQ(box->CharFromPoint(400, 400), -1);

    // A click on a glyph moves the caret there.
    Click(e.left + 1, e.top + 1);
    EXPECT_EQ(box->GetCaret(), 5);

    // A selection from 1 to 6 covers the rest of line one and the start of line two.
    box->SetSelectionRange(1, 6);
    box->Refresh();
    block = box->GetFirstBlock();
    ASSERT_EQ(block->m_selectionQuads.GetCount(), 2);
    EXPECT_EQ(block->m_selectionQuads[0]->m_rect.left, block->m_textQuads[1]->m_rect.left);
    EXPECT_EQ(block->m_selectionQuads[0]->m_rect.right, block->m_textQuads[3]->m_rect.left);
    EXPECT_EQ(block->m_selectionQuads[1]->m_rect.left, block->m_textQuads[4]->m_rect.left);
    EXPECT_EQ(block->m_selectionQuads[1]->m_rect.right, block->m_textQuads[6]->m_rect.left);
    EXPECT_EQ(box->GetSelection() >> 10, (6u << 10) | 1u);

    // Losing the focus hides the caret.
    dialog->SetFocusedChild(nullptr, 0);
    EXPECT_EQ(box->GetFirstBlock()->m_caret, nullptr);
    EXPECT_EQ(box->GetSelection() & 0x3FF, 1023u);
}

// Any element in edit mode: the packed selection word of the element.
class CSelectionElement : public CTextElement {
public:
    uint32_t selection = 0;
    uint32_t GetSelection() override { return selection; }
};

TEST_F(EditBoxTest, PackedSelectionWords)
{
    TRefPtr<CSkin> skin = MakeTextSkin(0, 0);
    SetRecords(skin.Get(), 0, {{1, {16}}});
    TRefPtr<CSelectionElement> e = TRefPtr<CSelectionElement>::Adopt(new CSelectionElement);
    e->text = CRefWString(u"abc\ndefgh\nij");
    e->format = eTextLeft | eTextTop | eTextEdit;
    e->Place({0, 0, 300, 100}, skin.Get());
    struct SCase {
        uint32_t word;
        int quads;
        const char* what;
    };
    const uint32_t none = 1023u;
    const SCase cases[] = {
        {none | (1022u << 10) | (1021u << 20), 0, "start 1022, end 1021: nothing"},
        {none | (5u << 10) | (1023u << 20), 2, "from 5 to the end of its line and every line after"},
        {none | (1023u << 10) | (2u << 20), 1, "from the start of every line up to 2"},
        {none | (1023u << 10) | (1023u << 20), 3, "every line whole"},
        {none | (4u << 10) | (3u << 20), 0, "reversed ends: nothing"},
    };
    for (const SCase& c : cases) {
        e->selection = c.word;
        e->Refresh();
        const CDrawBlock* block = e->GetFirstBlock();
        EXPECT_EQ(block->m_selectionQuads.GetCount(), c.quads) << c.what;
        EXPECT_EQ(block->m_caret, nullptr) << c.what;
    }
    e->selection = none | (5u << 10) | (1023u << 20);
    e->Refresh();
    const CDrawBlock* block = e->GetFirstBlock();
    EXPECT_EQ(block->m_selectionQuads[0]->m_rect.left, block->m_textQuads[5]->m_rect.left);
    EXPECT_EQ(block->m_selectionQuads[1]->m_rect.left, block->m_textQuads[10]->m_rect.left);

    // A line whose first glyph is cut on the left shows no caret at its first index.
    e->format = eTextLeft | eTextTop | eTextEdit | (3u << 12); // scrolled 3 pixels right
    e->selection = 0u | (1022u << 10) | (1021u << 20);
    e->Refresh();
    EXPECT_FALSE(e->GetFirstBlock()->m_editLines[0].firstUnclipped);
    EXPECT_EQ(e->GetFirstBlock()->m_caret, nullptr);
    e->selection = 1u | (1022u << 10) | (1021u << 20);
    e->Refresh();
    EXPECT_NE(e->GetFirstBlock()->m_caret, nullptr);
}

TEST_F(EditBoxTest, CaretSelectionAndOffsetsPastAThousandCharacters)
{
    std::u16string text;
    for (int line = 0; line < 60; ++line)
        text += std::u16string(40, u'a') + u"\n";
    TRefPtr<CEditBox> box = TRefPtr<CEditBox>::Adopt(new CEditBox);
    ASSERT_TRUE(box->Create(kMultiLine | kStyleVisible | kStylePopup, {0, 0, 300, 900}, dialog.Get(), 4, nullptr));
    box->SetText(CRefWString(std::u16string_view(text)));
    dialog->SetFocusedChild(box.Get(), 0);
    box->SetCaret(41 * 50 + 7); // 2057
    box->SetSelectionRange(41 * 40, 41 * 40 + 10);
    box->Refresh();
    const CDrawBlock* block = box->GetFirstBlock();
    ASSERT_NE(block->m_caret, nullptr);
    EXPECT_EQ(block->m_caret->m_rect.left, block->m_textQuads[2057]->m_rect.left);
    EXPECT_EQ(block->m_caret->m_rect.top, block->m_editTopY + 50 * 13);
    ASSERT_EQ(block->m_selectionQuads.GetCount(), 1);
    EXPECT_EQ(block->m_selectionQuads[0]->m_rect.top, block->m_textQuads[41 * 40]->m_rect.top);
    const SUiRect& q = block->m_textQuads[2057]->m_rect;
    EXPECT_EQ(box->CharFromPoint(q.left + 1, q.top + 1), 2057);

    // A vertical offset beyond ten bits moves the text by all of it.
    const int32_t top = block->m_editTopY;
    box->OnVScroll(100, 1);
    EXPECT_EQ(box->GetOffsetY(), 1300);
    EXPECT_EQ(box->GetFirstBlock()->m_editTopY, top - 1300);
}

TEST_F(EditBoxTest, AlwaysShownBarsFollowTheTextAndTheCaret)
{
    TRefPtr<CEditBox> box = Box(kMultiLine | 0x40 | 0x200000);
    ASSERT_NE(box->GetVerticalBar(), nullptr);
    EXPECT_NE(box->GetVerticalBar()->GetStateBits() & kControlDisabled, 0u);
    for (int i = 0; i < 6; ++i)
        TypeText(box.Get(), u"line\r");
    CScrollBar* bar = box->GetVerticalBar();
    EXPECT_EQ(bar->GetStateBits() & kControlDisabled, 0u);
    // Six lines (the text ends with a break) in a box of three: the last three are shown.
    EXPECT_EQ(bar->GetMaximum(), 3);
    EXPECT_EQ(bar->GetPos(), 3);
    EXPECT_EQ(box->GetOffsetY(), 3 * 13);
    f.toolkit.RouteMouseWheel(100, 120, 120, 0);
    EXPECT_EQ(bar->GetPos(), 2);
    EXPECT_EQ(box->GetOffsetY(), 2 * 13);
    Key(box.Get(), 0x21); // Page Up: the caret to the start, the view follows
    EXPECT_EQ(box->GetCaret(), 0);
    EXPECT_EQ(bar->GetPos(), 0);
}

// Pasted clipboard texts come from outside: any UTF-16 text, with keys before and after it,
// leaves the box within its limit, its caret inside the text, its selection empty or inside the
// text, no carriage return in it and a display text of its length.
TEST_F(EditBoxTest, FuzzedPastesKeepTheBoxConsistent)
{
    const uint32_t keys[] = {kVkBack, kVkEnd, kVkHome, kVkLeft, kVkUp, kVkRight, kVkDown, kVkDelete, 0x21, 0x22};
    auto seed = [](std::u16string_view text) {
        testsupport::Bytes bytes = {3, 7, 1, 9};
        for (char16_t c : text) {
            bytes.push_back(static_cast<uint8_t>(c & 0xFF));
            bytes.push_back(static_cast<uint8_t>(c >> 8));
        }
        return bytes;
    };
    const std::vector<testsupport::Bytes> seeds = {seed(u"one\r\ntwo\r\n\tthree"), seed(u"12\u00e9\u4e2d\x01\n\n"),
                                                   seed(std::u16string(120, u'w'))};
    for (uint32_t style : {0u, kMultiLine, kMultiLine | 0x40 | 0x80 | 0x200000 | 0x100000, kPassword | kDigits}) {
        TRefPtr<CEditBox> box = Box(style, u"start\ntext");
        box->SetMaxLength(300);
        dialog->SetFocusedChild(box.Get(), 0);
        testsupport::FuzzReader(seeds, 300, [&](const uint8_t* data, size_t size) {
            if (size < 4)
                return;
            std::u16string clip;
            for (size_t i = 4; i + 1 < size; i += 2)
                clip.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
            system.SetClipboardText(clip);
            Key(box.Get(), keys[data[0] % std::size(keys)], (data[1] & 1) != 0 ? kShift : 0);
            Key(box.Get(), kVkInsert, kShift | ((data[1] & 2) != 0 ? kCtrl : 0));
            Type(box.Get(), static_cast<char16_t>(data[2]));
            Key(box.Get(), keys[data[3] % std::size(keys)], (data[3] & 0x80) != 0 ? kShift : 0);
            if ((data[1] & 4) != 0)
                Key(box.Get(), kVkDelete, kShift);
            const int32_t length = static_cast<int32_t>(box->Text().size());
            ASSERT_LE(length, 300);
            ASSERT_GE(box->GetCaret(), 0);
            ASSERT_LE(box->GetCaret(), length);
            if (box->HasSelection()) {
                ASSERT_GE(box->GetSelectionStart(), 0);
                ASSERT_LE(box->GetSelectionEnd(), length);
            }
            ASSERT_EQ(box->Text().find(u'\r'), std::u16string::npos);
            ASSERT_EQ(box->GetDisplayText().GetLength(), length);
        });
    }
}

} // namespace edit_box_test
