/*
 * Shows what the system's input method is composing beside the caret of an edit box, and types the
 * finished text into that box. Attach makes one view the active one in the toolkit's shared
 * SImeState and Detach clears that state again, so at most one view receives reports. The dispatch
 * functions at the end pass each report to the active view, which stores it in the shared state
 * and redraws its line from there. Closing a composition also arms a flag that makes FilterKey
 * take the next Enter. The views do not count references to their edit box, so Detach has to come
 * before the box goes away.
 */
#include "ui/ime_view.h"

#include "ui/controls/control.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/list_box.h"
#include "ui/dialog.h"
#include "ui/skin.h"
#include "ui/text/game_font.h"
#include "ui/text/text_measure.h"
#include "ui/toolkit.h"

#include <algorithm>

namespace {

// Pixel-rectangle controls that start hidden.
constexpr uint32_t kImeElementStyle = 0x80800000;
constexpr char16_t kWhite[] = u"<0xFFFFFFFF>";
constexpr char16_t kYellow[] = u"<0xFFFFFF00>";
constexpr char16_t kPlainEnd[] = u"<*>";
// Key words carry the character in bits 8-23.
constexpr uint32_t kReturnCharacter = 13;

// The size of the skin table is tested before each lookup, so neither index can run past its end.
// The result may be null, and the constructor copes with that.
CSkin* ImeSkin()
{
    CToolkit& toolkit = Toolkit();
    if (toolkit.GetSkinCount() > kImeSkin && toolkit.GetSkin(kImeSkin) != nullptr)
        return toolkit.GetSkin(kImeSkin);
    return toolkit.GetSkinCount() > kImeFallbackSkin ? toolkit.GetSkin(kImeFallbackSkin) : nullptr;
}

} // namespace

CImeView::CImeView(CDialog* dialog) : m_dialog(dialog)
{
    CSkin* skin = ImeSkin();
    CGameFont* font = skin != nullptr ? skin->GetPartFont(0) : nullptr;
    const int32_t shadow = font != nullptr ? font->GetShadowY() : 0;
    // The shadow may point up or down, so its size is added without the sign: a line height of 14
    // with a shadow of -2 gives 16. Without a font 16 is used.
    const int32_t height = font != nullptr ? font->GetLineHeight() + (shadow < 0 ? -shadow : shadow) : 16;
    m_line = new CStaticText;
    // The text given here is not meant to be seen: the line is hidden below, and UpdateComposition
    // sets the real text before showing it.
    m_line->Create(u"fdgfdg", kImeElementStyle, {0, 0, 300, height}, dialog, kImeCompositionItem, skin);
    m_candidates = new CListBox;
    m_candidates->Create(kImeElementStyle, {0, 21, 100, 300}, dialog, kImeCandidateItem, nullptr);
    m_line->ShowControl(0);
    m_candidates->ShowControl(0);
}

CImeView::~CImeView()
{
    // The shared state holds an uncounted pointer to this view, so it must be cleared here. This
    // comes before the releases because Detach still hides both elements.
    if (Toolkit().Ime().activeView == this)
        Detach();
    ReleaseRef(&m_line);
    ReleaseRef(&m_candidates);
}

int CImeView::Attach(CEditBox* edit)
{
    SImeState& ime = Toolkit().Ime();
    if (ime.activeView == this && m_target == edit)
        return 0;
    // The other view must detach before activeView changes: Detach clears the shared state only
    // for the view that is still active, and run later it would leave the old composition behind.
    if (ime.activeView != nullptr && ime.activeView != this)
        ime.activeView->Detach();
    m_previous = nullptr;
    m_target = edit;
    ime.activeView = this;
    ime.open = true;
    const SUiRect caret = edit != nullptr ? edit->GetClientRect() : SUiRect{};
    Toolkit().System().SetTextInput(true, caret);
    // Moving to another box of the same view does not detach, so a composition that is still open
    // is shown again at the new box.
    UpdateComposition(ime.composing);
    UpdateCandidates(ime.candidatesOpen);
    return 0;
}

CEditBox* CImeView::Detach()
{
    SImeState& ime = Toolkit().Ime();
    UpdateComposition(false);
    // Remembered because a click on the candidate list can take the focus from the box;
    // OnCandidateClicked uses it to give the focus back.
    m_previous = m_target;
    m_target = nullptr;
    // A view that is no longer active leaves the shared state alone, as it now belongs to another
    // view.
    if (ime.activeView == this) {
        ime.activeView = nullptr;
        ime.open = false;
        ime.composing = false;
        ime.candidatesOpen = false;
        ime.composition.clear();
        Toolkit().System().SetTextInput(false, {});
    }
    return m_previous;
}

bool CImeView::FilterKey(uint32_t key, uint32_t /*flags*/)
{
    SImeState& ime = Toolkit().Ime();
    // While a composition is open every key is taken, whatever it is.
    if (ime.activeView == this && ime.open && ime.composing)
        return true;
    // Works once: the first Enter clears the flag and is taken, and the next one reaches the box.
    // Other keys pass and leave the flag set.
    if (ime.swallowEnter && ((key >> 8) & 0xFFFF) == kReturnCharacter) {
        ime.swallowEnter = false;
        return true;
    }
    return false;
}

bool CImeView::OnCandidateClicked(CListBox* list, int32_t /*index*/)
{
    if (list != m_candidates)
        return false;
    if (m_previous != nullptr && m_dialog != nullptr)
        m_dialog->SetFocusedChild(m_previous, 0);
    // Closed after the focus change, so the list ends up hidden even if getting the focus back
    // showed it again through Attach.
    Toolkit().Ime().candidatesOpen = false;
    UpdateCandidates(false);
    return true;
}

std::u16string CImeView::CompositionLine(const std::u16string& text, int32_t cursor, int32_t clauseLength)
{
    const int32_t size = static_cast<int32_t>(text.size());
    // Without a usable clause the whole text is white. Otherwise `cursor` is taken as the start of
    // the clause: "abcdef" with cursor 2 and length 3 shows "ab" white, "cde" yellow and "f"
    // white. A clause that runs past the end is cut there.
    if (clauseLength <= 0 || cursor < 0 || cursor >= size)
        return kWhite + text + kPlainEnd;
    const int32_t end = std::min(size, cursor + clauseLength);
    return kWhite + text.substr(0, static_cast<size_t>(cursor)) + kYellow +
           text.substr(static_cast<size_t>(cursor), static_cast<size_t>(end - cursor)) + kWhite +
           text.substr(static_cast<size_t>(end));
}

void CImeView::FollowCaret()
{
    if (m_target == nullptr || m_line == nullptr)
        return;
    int32_t caretX = 0, caretY = 0;
    m_target->GetCaretPoint(&caretX, &caretY);
    const SUiRect client = m_target->GetClientRect();
    const SUiRect line = m_line->GetRect();
    // Keeps the line inside the client area: with an area 200 wide and a line of 60, a caret at
    // 180 puts the line at 140. A line wider than the area starts at its left edge.
    const int32_t x = caretX < 0 ? 0 : std::min(caretX, std::max(0, client.Width() - line.Width()));
    const int32_t y = caretY < 0 ? 0 : std::min(caretY, std::max(0, client.Height() - line.Height()));
    // OffsetBy moves by a distance, so the line's present position is subtracted from the wanted
    // one.
    m_line->OffsetBy(client.left + x - line.left, client.top + y - line.top);
}

bool CImeView::UpdateComposition(bool show)
{
    const SImeState& ime = Toolkit().Ime();
    if (m_line == nullptr)
        return false;
    // Any one of these conditions hides both elements, so callers may ask for showing without
    // checking the state first.
    if (!show || !ime.open || ime.composition.empty() || ime.activeView != this) {
        m_line->ShowControl(0);
        if (m_candidates != nullptr)
            m_candidates->ShowControl(0);
        return false;
    }
    m_line->SetText(CRefWString(CompositionLine(ime.composition, ime.cursor, ime.clauseLength)));
    FollowCaret();
    CSkin* skin = m_line->GetSkin();
    CGameFont* font = skin != nullptr ? skin->GetPartFont(0) : nullptr;
    const uint32_t format = m_line->GetTextFormat();
    const int32_t maxWidth = (format & 0x10) != 0 ? m_line->GetClientRect().Width() : -1;
    // Measures the bare composition, not the tagged string that was set as the line's text.
    const STextSize size = MeasureMarkupText(ime.composition, format, font, maxWidth);
    const SUiRect frame = skin != nullptr ? skin->GetFrame() : SUiRect{};
    const SUiRect at = m_line->GetRect();
    // The skin frame's four values are used as margins around the text: text of 80 by 14 with
    // margins of 2 gives a line of 84 by 18.
    m_line->SetRectangle({at.left, at.top, at.left + size.width + frame.left + frame.right,
                          at.top + size.height + frame.top + frame.bottom});
    m_line->Refresh();
    m_line->ShowControl(1);
    if (m_candidates != nullptr)
        m_candidates->ShowControl(ime.candidatesOpen ? 1 : 0);
    // Placed a second time because the limits in FollowCaret depend on the line's size, which has
    // just changed.
    FollowCaret();
    return true;
}

bool CImeView::UpdateCandidates(bool show)
{
    // The input methods of this platform show their candidates themselves.
    if (m_candidates == nullptr)
        return false;
    if (!show || !Toolkit().Ime().open) {
        m_candidates->ShowControl(0);
        return false;
    }
    const SUiRect line = m_line->GetRect();
    const SUiRect list = m_candidates->GetRect();
    // Puts the list's top left corner at the line's bottom left corner, so the line has to be in
    // place first.
    m_candidates->OffsetBy(line.left - list.left, line.bottom - list.top);
    // An empty list stays hidden, although the result is still true.
    m_candidates->ShowControl(m_candidates->GetCount() > 0 ? 1 : 0);
    return true;
}

void CImeView::OnComposition(const std::u16string& text, int32_t cursor, int32_t clauseLength)
{
    SImeState& ime = Toolkit().Ime();
    // Read before the state is overwritten, since only the change from open to closed arms
    // swallowEnter. An empty report with nothing open just hides the line.
    const bool wasComposing = ime.composing;
    ime.composition = text;
    ime.cursor = cursor;
    ime.clauseLength = clauseLength;
    ime.composing = !text.empty();
    if (wasComposing && !ime.composing) {
        // The composition ended: the Enter that confirmed it is not the edit box's.
        ime.swallowEnter = true;
        UpdateComposition(false);
        return;
    }
    UpdateComposition(ime.composing);
}

void CImeView::OnResult(const std::u16string& text)
{
    SImeState& ime = Toolkit().Ime();
    // Covers a result that arrives while the composition is still open. If an empty composition
    // came first, OnComposition has already closed it and set the flag.
    if (ime.composing) {
        ime.composing = false;
        ime.swallowEnter = true;
        ime.composition.clear();
    }
    UpdateComposition(false);
    if (m_target != nullptr && m_target->IsEditable()) {
        // Keeps the box alive through the calls below, as inserting text may run code that lets go
        // of it.
        TRefPtr<CUIElement> held(m_target);
        m_target->SetCaret(m_target->InsertText(text));
        m_target->Refresh();
    }
}

void CreateImeView(CDialog* dialog)
{
    if (dialog == nullptr || dialog->GetImeView() != nullptr)
        return;
    // Adopt takes over the reference from `new` without adding one. It is dropped at the end of
    // this function, and from then on the dialog keeps the view alive.
    TRefPtr<CImeView> view = TRefPtr<CImeView>::Adopt(new CImeView(dialog));
    dialog->SetImeView(view.Get());
}

void DispatchImeComposition(const std::u16string& text, int32_t cursor, int32_t clauseLength)
{
    // Without an active view the report is dropped; nothing is stored for a box that gets the
    // focus later.
    if (CImeView* view = Toolkit().Ime().activeView)
        view->OnComposition(text, cursor, clauseLength);
}

void DispatchImeResult(const std::u16string& text)
{
    if (CImeView* view = Toolkit().Ime().activeView)
        view->OnResult(text);
}
