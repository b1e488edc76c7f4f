/*
 * Implements an editable text box on top of a scroll view. The text lives in m_text, and caret and
 * selection are character indices into it; a selection of 0 to -1 means none, and a caret of -1
 * belongs to a read-only box. Typed and pasted text both go through InsertText, which returns the
 * new caret for the caller to store. UpdateScrolling then derives bar ranges from the measured
 * text and offsets from the bars, and can pull the offsets after the caret. Drawing reads the
 * result through GetDisplayText, GetTextFormat and GetEditSelection, while changes are reported
 * through Notify.
 */
#include "ui/controls/edit_box.h"

#include "ui/ime_view.h"

#include "core/text/code_page.h"
#include "ui/dialog.h"
#include "ui/text/game_font.h"
#include "ui/skin.h"
#include "ui/text/text_markup.h"
#include "ui/text/text_measure.h"
#include "ui/toolkit.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Windows virtual key codes, compared with the low byte of the key word in OnKeyDown.
constexpr uint32_t kVkBack = 0x08;
constexpr uint32_t kVkPageUp = 0x21;
constexpr uint32_t kVkPageDown = 0x22;
constexpr uint32_t kVkEnd = 0x23;
constexpr uint32_t kVkHome = 0x24;
constexpr uint32_t kVkLeft = 0x25;
constexpr uint32_t kVkUp = 0x26;
constexpr uint32_t kVkRight = 0x27;
constexpr uint32_t kVkDown = 0x28;
constexpr uint32_t kVkInsert = 0x2D;
constexpr uint32_t kVkDelete = 0x2E;
// Buttons and modifier keys held during an event, with the values of the Windows MK_ flags.
constexpr uint32_t kHeldLeft = 0x1;
constexpr uint32_t kHeldRight = 0x2;
constexpr uint32_t kHeldShift = 0x4;
constexpr uint32_t kHeldCtrl = 0x8;
constexpr uint32_t kHeldMiddle = 0x10;
// Bits of m_drag, not of the state word: armed once the start point is recorded, dragging once the
// mouse has moved far enough from it.
constexpr uint32_t kDragArmed = 0x40000;
constexpr uint32_t kDragging = 0x80000;
constexpr int32_t kTabSpaces = 8;
// All ten bits of a packed field set, which stands for no caret; real positions therefore end at
// 1022.
constexpr int32_t kPackedNone = 1023;

// Five units scaled to the screen and cut: at a factor of 1.5 the threshold is 7 pixels.
int32_t DragThreshold() { return static_cast<int32_t>(5.0f * Toolkit().GetHorizontalScale()); }

// Positions past the field are pinned, not wrapped: 5000 is packed as 1022.
uint32_t Pack(int32_t value) { return static_cast<uint32_t>(std::clamp(value, 0, kPackedNone - 1)); }

} // namespace

// In an edit box the bit stops UpdateScrolling from setting up horizontal scrolling for wide text,
// and lets a box with kEditKeepCaretX follow the caret without an enabled bar.
void SetStyleFlag(CControl* control, bool on)
{
    if (control != nullptr)
        control->SetStateBits(kViewNeverHorizontal, on);
}

// The bit stops UpdateScrolling from making a vertical bar; one that already exists still gets its
// range.
void SetVerticalStyleFlag(CControl* control, bool on)
{
    if (control != nullptr)
        control->SetStateBits(kViewNeverVertical, on);
}

bool CEditBox::Create(uint32_t style, const SUiRect& rect, CDialog* parent, int32_t id, CSkin* skin)
{
    uint32_t state = ControlStateFromStyle(style);
    if ((style & 0x1) != 0)
        state |= kEditCentred;
    if ((style & 0x2) != 0)
        state |= kEditRight;
    if ((style & 0x4) != 0)
        state |= kEditMultiLine;
    if ((style & 0x20) != 0)
        state |= kEditPassword;
    if ((style & 0x40) != 0)
        state |= kEditKeepCaretY;
    if ((style & 0x80) != 0)
        state |= kEditKeepCaretX;
    if ((style & 0x100) != 0)
        state |= kEditWrap;
    if ((style & 0x800) != 0)
        state |= kEditReadOnly;
    if ((style & 0x2000) != 0)
        state |= kEditDigits;
    if ((style & 0x200000) != 0)
        state |= kViewAlwaysVertical;
    if ((style & 0x100000) != 0)
        state |= kViewAlwaysHorizontal;
    if ((style & kStyleBorder) != 0)
        state |= kEditMarkup;
    if (skin == nullptr)
        skin = Toolkit().GetSkin(kEditBoxSkin);
    // The caret of -1 makes OnKeyDown stop before its editing and movement keys.
    m_caret = (state & kEditReadOnly) != 0 ? -1 : 0;
    m_selStart = 0;
    m_selEnd = -1;
    m_offsetX = m_offsetY = 0;
    m_maxLength = INT32_MAX;
    if (!CScrollView::Create(state, rect, skin, parent, id, (style & kStylePopup) != 0 ? kPlacePixels : 0))
        return false;
    // These bars exist from the start with an empty range; UpdateScrolling fills in the range once
    // there is text to measure.
    if ((m_state & kViewAlwaysVertical) != 0)
        SetVerticalScroll(0, 0);
    if ((m_state & kViewAlwaysHorizontal) != 0)
        SetHorizontalScroll(0, 0);
    // Without a font or a usable letter width the length stays unlimited.
    if ((style & 0x400) != 0) {
        // As many characters as the box shows, counted in the widest letter.
        const CSkin* measure = PieceSkin(skin, 3);
        const CGameFont* font = measure != nullptr ? measure->GetPartFont(0) : nullptr;
        const int32_t advance = font != nullptr ? font->GetAdvance(u'W') : 0;
        if (advance > 0) {
            // Read after the bars were made, so the space they take is not counted. A client 200
            // wide with a 12-pixel letter gives 16 characters; three full rows in a multi-line box
            // make it 48.
            const SUiRect client = GetClientRect();
            int64_t length = std::max(client.Width(), 0) / advance;
            const int32_t lineHeight = LineHeight();
            if ((m_state & kEditMultiLine) != 0 && lineHeight > 0 && client.Height() / lineHeight > 1)
                length *= client.Height() / lineHeight;
            m_maxLength = static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX));
        }
    }
    return true;
}

CGameFont* CEditBox::Font() const { return m_skin != nullptr ? m_skin->GetPartFont(0) : nullptr; }

int32_t CEditBox::LineHeight() const
{
    const CGameFont* font = Font();
    return font != nullptr ? font->GetLineHeight() : 0;
}

// Lines here are separated by '\n' only; rows made by wrapping do not count. In "ab\ncd" index 4
// gives 3.
int32_t CEditBox::LineStart(int32_t index) const
{
    index = std::clamp(index, 0, static_cast<int32_t>(m_text.size()));
    while (index > 0 && m_text[static_cast<size_t>(index - 1)] != u'\n')
        --index;
    return index;
}

// Answers the index of the line's '\n', or the text length on the last line: in "ab\ncd" index 0
// gives 2 and index 3 gives 5.
int32_t CEditBox::LineEnd(int32_t index) const
{
    const int32_t length = static_cast<int32_t>(m_text.size());
    index = std::clamp(index, 0, length);
    while (index < length && m_text[static_cast<size_t>(index)] != u'\n')
        ++index;
    return index;
}

// Stores the range as given, without ordering it, moving the caret or refreshing. DeleteSelection
// and Copy clamp it to the text when they use it.
void CEditBox::SetSelectionRange(int32_t start, int32_t end)
{
    m_selStart = start;
    m_selEnd = end;
}

CRefWString CEditBox::GetDisplayText()
{
    if ((m_state & kEditPassword) == 0)
        return CRefWString(std::u16string_view(m_text));
    // The mask has the same length and the same line breaks as the text, so caret and selection
    // indices fit both.
    std::u16string hidden(m_text.size(), u'*');
    for (size_t i = 0; i < m_text.size(); ++i)
        if (m_text[i] == u'\n')
            hidden[i] = u'\n';
    return CRefWString(std::u16string_view(hidden));
}

uint32_t CEditBox::GetTextFormat()
{
    uint32_t format = (m_state & kEditCentred) != 0 ? 0u : (m_state & kEditRight) != 0 ? eTextRight : eTextLeft;
    // Typed ampersands must show as they are, so mnemonics are always off here.
    format |= eTextTop | eTextNoMnemonic;
    if ((m_state & kEditWrap) != 0)
        format |= eTextWrap;
    if ((m_state & kEditReadOnly) == 0)
        format |= eTextEdit;
    if ((m_state & kEditMarkup) != 0)
        format |= eTextMarkup;
    // The format word has ten bits per offset; the layout reads the full offsets (GetTextScroll).
    const uint32_t x = static_cast<uint32_t>(std::clamp(m_offsetX, 0, 1023));
    const uint32_t y = static_cast<uint32_t>(std::clamp(m_offsetY, 0, 1023));
    // The x offset takes bits 12 to 21 and y bits 22 to 31: offsets 3 and 20 add 0x5003000.
    // UpdateScrolling masks with 0xFFF to measure without them.
    return format | ((x | (y << 10)) << 12);
}

void CEditBox::GetTextScroll(uint32_t, int32_t* x, int32_t* y)
{
    *x = m_offsetX;
    *y = m_offsetY;
}

SEditSelection CEditBox::GetEditSelection()
{
    SEditSelection out;
    // The caret shows only in a focused, editable box; a selection is reported whether or not the
    // box has the focus.
    const bool showCaret = m_caret >= 0 && (m_state & kEditFocused) != 0 && (m_state & kEditReadOnly) == 0;
    out.caret = showCaret ? m_caret : -1;
    if (HasSelection()) {
        out.start = m_selStart;
        out.end = m_selEnd;
    }
    return out;
}

// Packs caret, start and end into ten bits each, from the low end up. Without a selection start is
// 1022 and end 1021, an impossible order that marks it empty: caret 5 alone gives 0x3FDFF805.
uint32_t CEditBox::GetSelection()
{
    const SEditSelection sel = GetEditSelection();
    const uint32_t caret = sel.caret < 0 ? uint32_t(kPackedNone) : Pack(sel.caret);
    const uint32_t start = HasSelection() ? Pack(sel.start) : 1022u;
    const uint32_t end = HasSelection() ? Pack(sel.end) : 1021u;
    return caret | (start << 10) | (end << 20);
}

// Leaves the caret where the removed text began. Scrolling and redrawing are left to the caller.
void CEditBox::DeleteSelection()
{
    if (!HasSelection())
        return;
    const int32_t length = static_cast<int32_t>(m_text.size());
    const int32_t start = std::clamp(m_selStart, 0, length), end = std::clamp(m_selEnd, start, length);
    m_text.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
    m_caret = start;
    m_selStart = 0;
    m_selEnd = -1;
}

// Replaces the selection and answers the index behind the new text without storing it, so a caller
// that wants the caret to move must assign the result.
int32_t CEditBox::InsertText(std::u16string_view text)
{
    DeleteSelection();
    const bool multiLine = (m_state & kEditMultiLine) != 0;
    // Counted after the selection is gone, so replaced text makes room for its replacement. A full
    // box inserts nothing.
    int64_t room = int64_t(m_maxLength) - int64_t(m_text.size());
    std::u16string inserted;
    for (size_t i = 0; i < text.size() && room > 0; ++i) {
        const char16_t c = text[i];
        // A tab becomes eight spaces whatever its column, cut to the room left: with room for 3 it
        // becomes 3 spaces.
        if (c == u'\t') {
            const int64_t spaces = std::min<int64_t>(room, kTabSpaces);
            inserted.append(static_cast<size_t>(spaces), u' ');
            room -= spaces;
            continue;
        }
        // Other control characters become a space, and so does a line break in a single-line box,
        // so the text keeps one character for each.
        inserted.push_back((c == u'\n' && multiLine) || c >= 32 ? c : u' ');
        --room;
    }
    // A read-only box has caret -1; clamping lets SetText still fill it from the start.
    const int32_t at = std::clamp(m_caret, 0, static_cast<int32_t>(m_text.size()));
    m_text.insert(static_cast<size_t>(at), inserted);
    UpdateScrolling(1);
    return static_cast<int32_t>(std::min<int64_t>(int64_t(at) + int64_t(inserted.size()), INT32_MAX));
}

// A nonzero argument measures the text again and resets the bar ranges; zero only reads the bars
// and follows the caret, which is enough when the ranges are already up to date.
void CEditBox::UpdateScrolling(int measure)
{
    const bool wrap = (m_state & kEditWrap) != 0;
    const int32_t lineHeight = LineHeight();
    const uint32_t format = GetTextFormat() & 0xFFF;
    if (measure != 0 && ((m_state & kViewAlwaysVertical) != 0 || ((m_state & kViewAlwaysHorizontal) != 0 && !wrap))) {
        // Adding or removing a bar changes the client area, which changes the wrapping and so the
        // measured size. The passes repeat until the area holds still, and the limit of four ends
        // a layout that keeps switching.
        for (int pass = 0; pass < 4; ++pass) {
            const SUiRect client = GetClientRect();
            const STextSize size = MeasureMarkupText(m_text, format, Font(), client.Width());
            if (size.width > client.Width()) {
                if ((m_state & kViewNeverHorizontal) == 0)
                    SetHorizontalScroll(0, size.width - client.Width());
            } else if (GetHorizontalBar() != nullptr && (GetHorizontalBar()->GetStateBits() & kControlDisabled) == 0) {
                SetHorizontalScroll(0, 0);
            }
            if (size.height > client.Height() && lineHeight > 0) {
                // The bar is made with a provisional range first, so that the next step can
                // compute the real one from the client area that remains beside it.
                if (GetVerticalBar() == nullptr && (m_state & kViewNeverVertical) == 0)
                    SetVerticalScroll(0, 1);
                // The vertical range counts lines, rounded so that the end can be reached: text
                // 130 high in a client of 100 with 16-pixel lines gives 30 / 16 + 1 = 2.
                if (GetVerticalBar() != nullptr)
                    SetVerticalScroll(0, (size.height - GetClientRect().Height()) / lineHeight + 1);
            } else if (GetVerticalBar() != nullptr && (GetVerticalBar()->GetStateBits() & kControlDisabled) == 0) {
                SetVerticalScroll(0, 0);
            }
            if (GetClientRect() == client)
                break;
        }
    }
    CScrollBar* hBar = GetHorizontalBar();
    CScrollBar* vBar = GetVerticalBar();
    // The horizontal bar counts pixels and is used directly; the vertical one counts lines and
    // must be multiplied by the line height.
    m_offsetX = hBar != nullptr ? hBar->GetPos() : 0;
    m_offsetY = vBar != nullptr
                    ? static_cast<int32_t>(std::clamp<int64_t>(int64_t(vBar->GetPos()) * lineHeight, 0, INT32_MAX))
                    : 0;
    if ((m_state & (kEditKeepCaretX | kEditKeepCaretY)) == 0)
        return;
    const SUiRect client = GetClientRect();
    SCharPosition position;
    position.index = std::max(m_caret, 0);
    MeasureMarkupText(m_text, format, Font(), client.Width(), &position);
    if (!position.found)
        return;
    const bool hEnabled = hBar != nullptr && (hBar->GetStateBits() & kControlDisabled) == 0;
    // Following the caret needs either an enabled bar or a box that is barred from having one.
    if ((m_state & kEditKeepCaretX) != 0 && (hEnabled || (m_state & kViewNeverHorizontal) != 0)) {
        // Moves no further than needed: in a client 100 wide at offset 0, a character ending at
        // 130 gives offset 30.
        if (position.left < m_offsetX)
            m_offsetX = position.left;
        else if (int64_t(position.right) > int64_t(client.Width()) + m_offsetX)
            m_offsetX = position.right - client.Width();
        if (hBar != nullptr)
            hBar->SetPos(m_offsetX, 1);
    }
    const bool vEnabled = vBar != nullptr && (vBar->GetStateBits() & kControlDisabled) == 0;
    if ((m_state & kEditKeepCaretY) != 0 && (vEnabled || (m_state & kViewNeverVertical) != 0) && lineHeight > 0) {
        const int64_t y = int64_t(position.line) * lineHeight;
        // Counts whole lines only, so a partly visible last line is treated as out of view.
        const int32_t visible = client.Height() / lineHeight;
        if (y < m_offsetY) {
            m_offsetY = static_cast<int32_t>(std::min<int64_t>(y, INT32_MAX));
            if (vBar != nullptr)
                vBar->SetPos(position.line, 1);
        } else if (position.line >= int64_t(m_offsetY / lineHeight) + visible) {
            const int32_t top = std::max(position.line - visible + 1, 0);
            if (vBar != nullptr)
                vBar->SetPos(top, 1);
            m_offsetY = static_cast<int32_t>(std::min<int64_t>(int64_t(top) * lineHeight, INT32_MAX));
        }
    }
}

// Measures from the text's origin, adding up the advances on the caret's line and counting the
// '\n' before it. Scroll offsets do not enter, and without a font the answer is 0, 0.
void CEditBox::GetCaretPoint(int32_t* x, int32_t* y)
{
    *x = 0;
    *y = 0;
    const CGameFont* font = Font();
    if (font == nullptr)
        return;
    const int32_t caret = std::clamp(m_caret, 0, static_cast<int32_t>(m_text.size()));
    int64_t breaks = 0;
    for (int32_t i = 0; i < caret; ++i)
        if (m_text[static_cast<size_t>(i)] == u'\n')
            ++breaks;
    int64_t width = 0;
    // Uses the real characters of m_text, one advance each.
    for (int32_t i = LineStart(caret); i < caret; ++i)
        width += font->GetAdvance(m_text[static_cast<size_t>(i)]);
    *x = static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
    *y = static_cast<int32_t>(
        std::min<int64_t>(breaks * (font->GetLineHeight() + std::abs(int32_t(font->GetShadowY()))), INT32_MAX));
}

// Without a selection the clipboard keeps what it had.
void CEditBox::Copy()
{
    if (!HasSelection())
        return;
    const int32_t length = static_cast<int32_t>(m_text.size());
    const int32_t start = std::clamp(m_selStart, 0, length), end = std::clamp(m_selEnd, start, length);
    std::u16string out;
    out.reserve(static_cast<size_t>(end - start) + 16);
    for (int32_t i = start; i < end; ++i) {
        const char16_t c = m_text[static_cast<size_t>(i)];
        // The text stores bare '\n', while Windows clipboard text ends its lines with "\r\n".
        if (c == u'\n')
            out.push_back(u'\r');
        out.push_back(c);
    }
    Toolkit().System().SetClipboardText(out);
}

void CEditBox::Paste()
{
    std::u16string clip;
    std::u16string text;
    if (Toolkit().System().GetClipboardText(&clip)) {
        text.reserve(clip.size());
        // Undoes the pairs that Copy writes: "a\r\nb" becomes "a\nb". Left in, each '\r' would be
        // turned into a space by InsertText.
        for (char16_t c : clip)
            if (c != u'\r')
                text.push_back(c);
    }
    m_caret = InsertText(text);
    // InsertText scrolled while the caret was still at its old place; this second call follows the
    // new one.
    UpdateScrolling(1);
    Refresh();
}

// Page Up and Page Down go to the ends of the whole text, Home and End to those of the line. A key
// that cannot move the caret leaves the selection as it is, even without Shift.
void CEditBox::MoveCaretByKey(uint32_t vk, uint32_t flags)
{
    const int32_t length = static_cast<int32_t>(m_text.size());
    const int32_t old = std::clamp(m_caret, 0, length);
    int32_t caret = old;
    switch (vk) {
    case kVkPageUp:
        caret = 0;
        break;
    case kVkPageDown:
        caret = length;
        break;
    case kVkHome:
        caret = LineStart(old);
        break;
    case kVkEnd:
        caret = LineEnd(old);
        break;
    case kVkLeft:
        caret = std::max(old - 1, 0);
        break;
    case kVkRight:
        caret = std::min(old + 1, length);
        break;
    case kVkUp:
    case kVkDown: {
        // Up and Down keep the column but stop at the end of a shorter line: in "abcd\nef", Down
        // from index 4 aims at 9 and lands on 7.
        const int32_t start = LineStart(old), column = old - start;
        if (vk == kVkUp) {
            if (start == 0)
                return;
            const int32_t previous = LineStart(start - 1);
            caret = std::min(previous + column, start - 1);
        } else {
            const int32_t end = LineEnd(old);
            if (end >= length)
                return;
            caret = std::min(end + 1 + column, LineEnd(end + 1));
        }
        break;
    }
    default:
        return;
    }
    if (caret == old)
        return;
    m_caret = caret;
    if ((flags & kHeldShift) == 0) {
        m_selStart = 0;
        m_selEnd = -1;
        return;
    }
    // With Shift held, the end of the selection that sat at the old caret moves and the other
    // stays as anchor. From 2 to 5 with the caret at 5, Shift+Left gives 2 to 4; with the caret at
    // 2, Shift+Right gives 3 to 5.
    if (!HasSelection()) {
        m_selStart = std::min(old, caret);
        m_selEnd = std::max(old, caret);
    } else if (m_selStart == old) {
        m_selStart = caret;
    } else {
        m_selEnd = caret;
    }
    // Ends that meet become the usual empty selection. Ends that cross are swapped: from 4 to 6
    // with the caret at 6, a jump to 0 gives 0 to 4.
    if (m_selStart == m_selEnd) {
        m_selStart = 0;
        m_selEnd = -1;
    } else if (m_selEnd < m_selStart) {
        std::swap(m_selStart, m_selEnd);
    }
}

int CEditBox::OnKeyDown(uint32_t key, uint32_t flags)
{
    // Handlers called through Notify may release the box, and members are still used after they
    // return.
    TRefPtr<CUIElement> held(this);
    CImeView* ime = m_owner != nullptr ? m_owner->GetImeView() : nullptr;
    // The input method sees the key first, and a key it takes never reaches the text.
    if (ime != nullptr && ime->GetTarget() == this && ime->FilterKey(key, flags))
        return 1;
    // Its destructor runs on every return below, so the input method view follows the caret
    // whichever branch ends the call. The target is checked again because a handler may have
    // changed it.
    struct SFollow {
        CImeView* view;
        CEditBox* box;
        ~SFollow()
        {
            if (view != nullptr && view->GetTarget() == box)
                view->FollowCaret();
        }
    } follow{ime, this};
    // The branches below do not report what they changed; comparing with these copies at the end
    // decides whether to scroll, redraw and notify.
    const int32_t oldCaret = m_caret, oldStart = m_selStart, oldEnd = m_selEnd;
    const std::u16string oldText = m_text;
    // The key word carries the virtual key in its low byte and the typed character in the 16 bits
    // above it. Tab, Enter and characters 32 to 255 are text; the rest is handled by virtual key.
    const uint32_t character = (key >> 8) & 0xFFFF;
    const uint32_t vk = key & 0xFF;
    if (character == 9 || character == 13 || (character >= 32 && character <= 255)) {
        if (!IsEditable())
            return 0;
        const char16_t c = CodePageCharToWide(static_cast<uint8_t>(character));
        // A refused character still answers 1, so it counts as handled.
        if ((m_state & kEditDigits) != 0 && (c < u'0' || c > u'9'))
            return 1;
        // The handler can veto the character by answering 0; the key is then used up without
        // changing the text.
        if (Notify(kMessageEditCharacter, c) == 0)
            return 1;
        if (c == u'\r') {
            // Enter in a single-line box is only reported, never inserted.
            if ((m_state & kEditMultiLine) == 0) {
                Notify(kMessageEditEnter, 1);
                return 1;
            }
            m_caret = InsertText(u"\n");
        } else {
            const char16_t one[1] = {c};
            m_caret = InsertText(std::u16string_view(one, 1));
        }
    } else {
        // A veto here answers 0, unlike one on a character, so the key counts as not handled.
        if (Notify(kMessageEditKey, static_cast<int32_t>(vk)) == 0)
            return 0;
        if (m_caret < 0)
            return 1;
        // The handler may have shortened the text, so length and caret are taken anew after the
        // call.
        const int32_t length = static_cast<int32_t>(m_text.size());
        m_caret = std::min(m_caret, length);
        if (vk == kVkDelete) {
            // Shift+Delete cuts, so the copy must come before the selection is removed; it also
            // works in a box that cannot be edited as long as there is a caret.
            if ((flags & kHeldShift) != 0)
                Copy();
            if (IsEditable()) {
                if (!HasSelection()) {
                    if (m_caret < length)
                        m_text.erase(static_cast<size_t>(m_caret), 1);
                    UpdateScrolling(1);
                } else {
                    DeleteSelection();
                    UpdateScrolling(1);
                    Refresh();
                }
            }
        } else if (vk == kVkInsert) {
            // Ctrl+Insert copies and Shift+Insert pastes.
            if ((flags & kHeldCtrl) != 0)
                Copy();
            if ((flags & kHeldShift) != 0 && IsEditable()) {
                DeleteSelection();
                Paste();
            }
        } else if (vk == kVkBack) {
            if (m_caret > 0 && IsEditable()) {
                if (HasSelection()) {
                    DeleteSelection();
                    UpdateScrolling(1);
                    Refresh();
                } else {
                    m_text.erase(static_cast<size_t>(m_caret - 1), 1);
                    --m_caret;
                    UpdateScrolling(1);
                }
            }
        } else {
            MoveCaretByKey(vk, flags);
        }
    }
    const bool textChanged = m_text != oldText;
    if (textChanged || m_caret != oldCaret || m_selStart != oldStart || m_selEnd != oldEnd) {
        // The edits above already measured the text; what remains is to follow the caret's final
        // position.
        if (textChanged || m_caret != oldCaret)
            UpdateScrolling(0);
        // Listeners hear of the change twice, before and after the redraw is requested.
        Notify(kMessageEditChanging, 0);
        Refresh();
        Notify(kMessageEditChanged, 0);
    }
    return 1;
}

// The edit's own messages leave through this virtual method, which lets CComboEdit answer to its
// combo box instead of the root dialog.
int CEditBox::Notify(uint32_t message, int32_t lparam) { return SendToRoot(message, lparam); }

CRefWString CEditBox::GetText() { return CRefWString(std::u16string_view(m_text)); }

int CEditBox::SetText(const CRefWString& text)
{
    m_text.clear();
    m_selStart = 0;
    m_selEnd = -1;
    m_caret = (m_state & kEditReadOnly) != 0 ? -1 : 0;
    // The result is dropped on purpose of position: the caret stays at the start, or at -1 in a
    // read-only box. The new text passes the same length limit and character replacement as typed
    // text.
    InsertText(text.View());
    Refresh();
    return 1;
}

int CEditBox::OnLeftDown(int32_t x, int32_t y, uint32_t buttons)
{
    // An inner element that holds the focus gets the press first, and the box keeps its caret.
    if (CUIElement* inner = GetFocusedInner()) {
        TRefPtr<CUIElement> held(inner);
        return inner->OnLeftDown(x, y, buttons);
    }
    TRefPtr<CUIElement> held(this);
    // Done before the read-only test, so a read-only or disabled box also asks for the focus and
    // the capture, though it gets no caret.
    if (CUIElement* owner = GetParentDialog())
        owner->SetFocusedChild(this, 1);
    if ((m_state & (kEditReadOnly | kControlDisabled)) != 0)
        return 0;
    const int32_t index = CharFromPoint(x, y);
    if (index < 0)
        return 0;
    m_caret = index;
    Refresh();
    return 1;
}

// A click counts only while the box is still its parent's focused child.
int CEditBox::OnLeftClick(int32_t x, int32_t y, uint32_t)
{
    CUIElement* owner = GetParentDialog();
    if (owner == nullptr || owner->GetFocusedChild(nullptr) != this)
        return 0;
    return Notify(528, PackPointWord(x, y)) != 0 ? 1 : 0;
}

// Moves by delta steps within the bar's range. For scrolling text the bar counts pixels, so a step
// is one line height; otherwise it counts lines and a step is 1.
int32_t CEditBox::BarStep(int32_t position, int32_t delta)
{
    const CScrollBar* bar = GetVerticalBar();
    if (bar == nullptr)
        return position;
    const int32_t step = IsScrollingText() != 0 ? std::max(LineHeight(), 1) : 1;
    return static_cast<int32_t>(
        std::clamp<int64_t>(int64_t(position) + int64_t(delta) * step, bar->GetMinimum(), bar->GetMaximum()));
}

// The caller must have checked that there is a vertical bar. The first call records the start
// point and takes the capture; false is answered until the drag has begun.
bool CEditBox::DragScroll(int32_t x, int32_t y)
{
    const int32_t threshold = DragThreshold();
    if ((m_drag & kDragArmed) == 0) {
        m_dragX = x;
        m_dragY = y;
        m_drag |= kDragArmed;
        if (CUIElement* owner = GetParentDialog())
            owner->SetFocusedChild(this, 1);
    }
    if ((m_drag & kDragging) == 0) {
        const int32_t ax = std::abs(x - m_dragX), ay = std::abs(y - m_dragY);
        // Estimates the distance without a square root, as the longer side plus half the shorter:
        // 4 across and 3 down give 4 + 1 = 5, which reaches a threshold of 5.
        if (std::max(ax, ay) + std::min(ax, ay) / 2 < threshold)
            return false;
        m_drag |= kDragging;
    }
    if (std::abs(y - m_dragY) >= threshold) {
        CScrollBar* bar = GetVerticalBar();
        // Moving above the start point scrolls toward the end of the text, one step for each move
        // that passes the threshold.
        const int32_t position = BarStep(bar->GetPos(), y < m_dragY ? 1 : -1);
        if (position != bar->GetPos()) {
            OnVScroll(position, 1);
            bar->SetPos(position, 1);
        }
    }
    // The cursor is sent back to the start point after each step, so every move is measured from
    // there and the drag is not stopped by the screen edge.
    Toolkit().System().SetInputCursor(m_dragX * 8, m_dragY * 8);
    return true;
}

int CEditBox::OnMouseMove(int32_t x, int32_t y, uint32_t buttons)
{
    // Dragging with the right or middle button scrolls a multi-line box that has a vertical bar,
    // provided it is focused, disabled or showing scrolling text.
    if ((m_state & kEditMultiLine) != 0 && (buttons & (kHeldRight | kHeldMiddle)) != 0 && GetVerticalBar() != nullptr &&
        ((m_state & (kEditFocused | kControlDisabled)) != 0 || IsScrollingText() != 0)) {
        TRefPtr<CUIElement> held(this);
        return DragScroll(x, y) ? 2 : -1;
    }
    // Any other move ends the drag, so the next one records a new start point.
    m_drag = 0;
    return CScrollView::OnMouseMove(x, y, buttons);
}

int CEditBox::OnMouseWheel(int32_t, int32_t, int32_t delta, uint32_t)
{
    CScrollBar* bar = GetVerticalBar();
    if ((m_state & kEditMultiLine) == 0 || bar == nullptr)
        return 0;
    // Only the sign of the wheel delta counts: one step per event, toward the start for a positive
    // delta.
    const int32_t position = BarStep(bar->GetPos(), delta >= 1 ? -1 : 1);
    OnVScroll(position, 1);
    bar->SetPos(position, 1);
    return 1;
}

int CEditBox::OnRightDown(int32_t x, int32_t y, uint32_t buttons)
{
    if ((m_state & kEditMultiLine) == 0)
        return CControl::OnRightDown(x, y, buttons);
    // Takes the capture at the press, so the moves that may become a drag reach this box; a
    // single-line box forwards the press to the root dialog instead.
    if (CUIElement* owner = GetParentDialog())
        owner->SetFocusedChild(this, 1);
    return 1;
}

int CEditBox::OnMiddleDown(int32_t x, int32_t y, uint32_t buttons)
{
    if ((m_state & kEditMultiLine) == 0)
        return CControl::OnMiddleDown(x, y, buttons);
    return OnRightDown(x, y, buttons);
}

int CEditBox::ReleaseButton(int32_t x, int32_t y, uint32_t buttons, uint32_t message)
{
    TRefPtr<CUIElement> held(this);
    // Read before the reset below, since it decides whether the release is reported.
    const bool dragged = (m_drag & kDragging) != 0;
    m_drag = 0;
    // With the left button still held, focus and capture stay with the box.
    if ((buttons & kHeldLeft) == 0)
        if (CUIElement* owner = GetParentDialog())
            owner->SetFocusedChild(nullptr, 0);
    // A release that ends a drag is not passed on, so the dialog does not take it for a click.
    if (!dragged)
        Notify(message, PackPointWord(x, y));
    return 1;
}

int CEditBox::OnRightUp(int32_t x, int32_t y, uint32_t buttons)
{
    if ((m_state & kEditMultiLine) == 0)
        return CControl::OnRightUp(x, y, buttons);
    return ReleaseButton(x, y, buttons, 517);
}

int CEditBox::OnMiddleUp(int32_t x, int32_t y, uint32_t buttons)
{
    if ((m_state & kEditMultiLine) == 0)
        return CControl::OnMiddleUp(x, y, buttons);
    return ReleaseButton(x, y, buttons, 520);
}

int CEditBox::OnFocus(int gained)
{
    if (gained == 0)
        m_drag = 0;
    CScrollView::OnFocus(gained);
    // A disabled box leaves its focused bit and the input method view alone.
    if ((m_state & kControlDisabled) != 0)
        return 1;
    if (gained != 0)
        m_state |= kEditFocused;
    else
        m_state &= ~kEditFocused;
    // The dialog's IME view follows the focus.
    if (CImeView* ime = m_owner != nullptr ? m_owner->GetImeView() : nullptr) {
        // On losing the focus the view is detached only if it still serves this box; another box
        // may have attached itself in the meantime.
        if (gained != 0)
            ime->Attach(this);
        else if (ime->GetTarget() == this)
            ime->Detach();
    }
    Refresh();
    return 1;
}

void CEditBox::SetFocusedChild(CUIElement* child, int capture)
{
    if (child != GetFocusedInner()) {
        ForgetInner();
        if (child != nullptr)
            CScrollView::SetFocusedChild(child, capture);
    }
    CUIElement* owner = GetParentDialog();
    if (owner == nullptr)
        return;
    // When the inner element lets go, an editable box keeps the focus for typing, while a
    // read-only one hands it back entirely.
    if ((m_state & kEditReadOnly) == 0 || child != nullptr)
        owner->SetFocusedChild(this, capture);
    else
        owner->SetFocusedChild(nullptr, 0);
}

int CEditBox::Enable(int enable)
{
    if (enable == 0 && (m_state & kEditFocused) != 0 && GetFocusedInner() != nullptr) {
        // Held because ForgetInner may drop the last reference; the element is told of the loss
        // before it is forgotten.
        TRefPtr<CUIElement> inner(GetFocusedInner());
        inner->OnFocus(0);
        ForgetInner();
    }
    return CControl::Enable(enable);
}

int CEditBox::OnVScroll(int32_t position, int)
{
    // Scrolling text takes the position as pixels and moves up by it, with its lines marked for a
    // new layout. Otherwise the position is a line number: 3 with 16-pixel lines gives an offset
    // of 48.
    if (IsScrollingText() != 0) {
        m_textOffset = -position;
        m_linesDirty = 1;
        return 1;
    }
    m_offsetY = static_cast<int32_t>(std::clamp<int64_t>(int64_t(position) * LineHeight(), 0, INT32_MAX));
    Refresh();
    return 1;
}

// Sets pixels directly and leaves the bar alone, so the next UpdateScrolling replaces the value
// with the one from the bar.
void CEditBox::SetOffsetY(int32_t pixels)
{
    m_offsetY = std::max(pixels, 0);
    Refresh();
}

int CEditBox::OnHScroll(int32_t position, int)
{
    // The horizontal bar already counts pixels, so its position is the offset, kept from going
    // below 0.
    m_offsetX = std::max(position, 0);
    Refresh();
    return 1;
}
