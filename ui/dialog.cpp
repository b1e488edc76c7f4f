/*
 * Builds and runs the toolkit's windows, from creation and opening through input to ending. Create
 * computes and places the rectangle, Open installs the procedure and registers the window with the
 * toolkit, and EndDialog takes it out again, in two calls when the dialog has to slide out first.
 * Mouse and key input goes to a child where one qualifies and otherwise becomes a numbered message
 * to the procedure. The top byte of m_state holds the transition phase; while it is not 0,
 * children get no mouse or key input. Most methods share that state word, the visible bit in
 * m_style and the counted focused child.
 */
#include "ui/dialog.h"

#include "ui/ime_view.h"

#include "core/text/code_page.h"
#include "ui/controls/control.h"
#include "ui/skin.h"
#include "ui/toolkit.h"

#include <algorithm>

CDialog::CDialog() = default;

CDialog::CDialog(uint32_t style, const SUiRect& rect, CSkin* skin) { Create(style, rect, skin); }

// The focused child carries a count of its own, so it outlives the emptied child list until the
// last release here. No child gets OnFocus(0) on this path.
CDialog::~CDialog()
{
    ReleaseRef(&m_imeView);
    m_children.SetSize(0);
    ReleaseRef(&m_focusedChild);
}

void CDialog::SetImeView(CImeView* view)
{
    if (view != nullptr)
        view->AddRef();
    ReleaseRef(&m_imeView);
    m_imeView = view;
}

// Only clears the alive bit: the window list, the focus and the procedure are left alone, and
// message 2 is not sent. An EndDialog after this answers 0 at its first test.
int CDialog::Close()
{
    m_state &= ~kDialogAlive;
    return 1;
}

CUIElement* CDialog::GetChild(int32_t index)
{
    return index >= 0 && index < m_children.GetCount() ? m_children[index] : nullptr;
}

int CDialog::GetState() { return (m_state & kDialogHidden) != 0 ? -1 : static_cast<int>(m_state & kDialogLowState); }

// Walks from the end of the list because later children lie above earlier ones, so the topmost hit
// wins.
CUIElement* CDialog::ElementFromPoint(int32_t x, int32_t y)
{
    for (int32_t i = m_children.GetCount() - 1; i >= 0; --i)
        if (CUIElement* found = m_children[i]->ElementFromPoint(x, y))
            return found;
    return nullptr;
}

// Replaces only the top byte of the state word; phase 3 is stored as 0x03000000. Values above 255
// lose their upper bits.
void CDialog::SetPhase(int32_t phase)
{
    m_state = (m_state & ~(0xFFu << kDialogPhaseShift)) | (static_cast<uint32_t>(phase & 0xFF) << kDialogPhaseShift);
}

int CDialog::Create(uint32_t style, const SUiRect& rect, CSkin* skin)
{
    // A second Create on a dialog that has a style or children is refused before anything changes.
    if (m_style != 0 || m_children.GetCount() > 0)
        return 0;
    if (skin == nullptr)
        skin = Toolkit().GetSkin(0);
    const SUiRect window = ComputeWindowRect(rect, skin, style);
    if (!Place(window, skin))
        return 0;
    m_style = style;
    uint32_t state = kDialogHidden | kDialogAlive;
    // Sliding needs both the style bit and a slide record in part 0 of the skin; with only one of
    // them the dialog shows and hides at once.
    if ((style & kDialogSlideStyle) != 0 && skin != nullptr && skin->FindPartRecord(0, kTagSlide) != nullptr)
        state |= kDialogSlides;
    // Low state bits set before creation survive; every other bit, the phase included, starts
    // afresh.
    m_state = (m_state & kDialogLowState) | state;
    if ((m_style & kDialogVisible) != 0) {
        // ShowWindow returns early when the visible bit already matches the request, so the bit is
        // taken out first and ShowWindow sets it again.
        m_style &= ~kDialogVisible;
        if ((m_state & kDialogSlides) != 0)
            MoveTo(m_rect.left, m_rect.top, -1);
        ShowWindow(5);
    }
    return 1;
}

// Turns a layout rectangle into a screen rectangle: shrink by the frame width, scale, then grow by
// the skin's frame. With the system frame style, left 10 and right 110 shrink to 14 and 106, and a
// horizontal scale of 1.5 makes them 21 and 159. The pixel style skips the scaling but not the
// shrinking, and full screen ignores the rectangle altogether.
SUiRect CDialog::ComputeWindowRect(const SUiRect& rect, CSkin* skin, uint32_t style)
{
    CToolkit& toolkit = Toolkit();
    const int32_t screenWidth = static_cast<int32_t>(toolkit.Renderer().GetScreenWidth());
    const int32_t screenHeight = static_cast<int32_t>(toolkit.Renderer().GetScreenHeight());
    if ((style & kDialogFullScreen) != 0)
        return {0, 0, screenWidth, screenHeight};
    SUiRect out = rect;
    auto shrink = [&out](int32_t by) {
        out.left += by;
        out.right -= by;
        out.top += by;
        out.bottom -= by;
    };
    auto scale = [&out, &toolkit, style] {
        if ((style & kDialogPixels) != 0)
            return;
        out.left = static_cast<int32_t>(float(out.left) * toolkit.GetHorizontalScale());
        out.right = static_cast<int32_t>(float(out.right) * toolkit.GetHorizontalScale());
        out.top = static_cast<int32_t>(float(out.top) * toolkit.GetVerticalScale());
        out.bottom = static_cast<int32_t>(float(out.bottom) * toolkit.GetVerticalScale());
    };
    if ((style & kDialogSystemFrame) != 0) {
        shrink(kSystemFrameWidth);
        scale();
    } else if ((style & kDialogFrame) != 0) {
        scale();
    } else {
        if ((style & kDialogBorder) != 0)
            shrink(kSystemBorderWidth);
        scale();
        // The skin's frame is added after scaling, so its widths count in screen pixels. The two
        // branches above leave the skin out.
        if (skin != nullptr) {
            const SUiRect frame = skin->GetFrame();
            out.left -= frame.left;
            out.right += frame.right;
            out.top -= frame.top;
            out.bottom += frame.bottom;
        }
    }
    // Either of the two bits in this mask is enough to centre. Only the size computed so far is
    // kept; the position is replaced.
    if ((style & kDialogCentre) != 0)
        out = CenterRectOnScreen(out.Width(), out.Height());
    return out;
}

SUiRect CenterRectOnScreen(int32_t width, int32_t height)
{
    IToolkitRenderer& renderer = Toolkit().Renderer();
    // A width of 300 on a screen 800 wide gives left 250 and right 550. A window larger than the
    // screen gets a negative left or top.
    const int32_t left = (static_cast<int32_t>(renderer.GetScreenWidth()) - width) / 2;
    const int32_t top = (static_cast<int32_t>(renderer.GetScreenHeight()) - height) / 2;
    return {left, top, left + width, top + height};
}

int CDialog::Open(DialogProc procedure, int32_t parameter, int modal, int coversViews)
{
    if (m_placement == 0) // never created
        return 2;
    m_procedure = procedure != nullptr ? procedure : &DefaultDialogProc;
    CToolkit& toolkit = Toolkit();
    if (modal != 0) {
        // A chat line holding the focus gives way to the modal dialog.
        CUIElement* focus = toolkit.GetFocusElement();
        if (focus != nullptr && focus->IsDialog() && static_cast<CDialog*>(focus)->GetItem(kChatLineItem) != nullptr)
            toolkit.RemoveTopWindow(focus);
    }
    // Message 1 goes out before the dialog takes the focus or enters the window list, so a refusal
    // leaves neither to undo. The procedure must already be set by now.
    if (SendMessage(1, 0, parameter) == 0)
        return 2;
    if (modal != 0) {
        m_state |= kDialogModal;
        toolkit.SetFocusElement(this, 1);
    }
    if (coversViews != 0)
        m_state |= kDialogCoversViews;
    toolkit.AppendWindow(this);
    Refresh();
    UpdateViewSuspension();
    m_style |= kDialogOpened;
    // Without a slide there is no transition to wait for, so message 20 follows directly. The
    // alive test skips a dialog that was closed while opening.
    if ((m_state & kDialogSlides) == 0 && IsAlive())
        SendMessage(20, m_userWord, 0);
    return 1;
}

void CDialog::UpdateViewSuspension()
{
    if ((m_state & kDialogCoversViews) == 0)
        return;
    IToolkitHost& host = Toolkit().Host();
    if (!host.IsWorldShown())
        return;
    // The mask joins the phase byte with the hidden bit 0x4000: the views are suspended only once
    // the dialog is visible and at rest, and they run again as soon as it starts to slide out.
    host.SetViewsSuspended(IsVisible() && (m_state & 0xFF004000u) == 0);
}

// A sliding dialog that is on screen needs two calls. The first starts the slide out, stores the
// result in the user word, clears the slide bit and answers 0 with the dialog still alive; with
// that bit gone, the next call passes this branch and really ends it.
int CDialog::EndDialog(int32_t result)
{
    if (!IsAlive())
        return 0;
    if ((m_state & kDialogSlides) != 0 && (m_state & kDialogHidden) == 0) {
        // Must come before the slide bit is cleared, since ShowWindow starts a transition only
        // while that bit is set.
        ShowWindow(0);
        m_userWord = result;
        m_state &= ~kDialogSlides;
        return 0;
    }
    m_state &= ~kDialogAlive;
    SetFocusedChild(nullptr, 0);
    // Leaving the window list may drop the last outside reference, and the procedure and the state
    // word are still needed below.
    TRefPtr<CDialog> held(this);
    CToolkit& toolkit = Toolkit();
    toolkit.RemoveTopWindow(this);
    if (m_procedure != nullptr)
        SendMessage(2, 0, result);
    if ((m_state & kDialogCoversViews) != 0 && toolkit.Host().IsWorldShown())
        toolkit.Host().SetViewsSuspended(false);
    return 1;
}

// The visible bit in m_style records what is wanted, while the hidden bit in m_state records what
// is on screen; during a slide out the first is already clear and the second not yet set.
int CDialog::ShowWindow(int command)
{
    if (m_placement == kPlacementRefused)
        return 0;
    const bool show = command != 0;
    const int wasVisible = IsVisible() ? 1 : 0;
    if (show == (wasVisible != 0))
        return wasVisible;
    if (show)
        m_style |= kDialogVisible;
    else
        m_style &= ~kDialogVisible;

    const int32_t phase = GetPhase();
    if ((m_state & kDialogSlides) != 0) {
        const int32_t count = SlideCount();
        // Only a dialog at one of these phases starts a new transition. With a slide count of 10
        // they are 0, 1 and 13; showing then starts at phase 3 and hiding at 11. The hidden bit is
        // cleared in both directions so that the movement can be seen. Part 0 of the skin names
        // the sound for showing and part 1 the one for hiding, a negative handle meaning none.
        if (phase == 0 || phase == 1 || phase == count + 3) {
            SetPhase(show ? 3 : count + 1);
            m_state &= ~kDialogHidden;
            if (CSkin* skin = GetSkin()) {
                if (const CSkinPart* part = skin->GetPart(show ? 0 : 1))
                    if (part->GetHandle() >= 0)
                        Toolkit().Host().PlayInterfaceSound(part->GetHandle());
            }
        }
        // Otherwise the running transition turns round: its direction follows the visible bit.
    } else if (show) {
        m_state &= ~kDialogHidden;
    } else if (phase == 0) {
        m_state |= kDialogHidden;
    }
    UpdateViewSuspension();
    Refresh();
    return wasVisible;
}

// The match is left to each child's FindItem, so a child that contains others can answer with one
// of them. With duplicate ids the earliest child in the list wins.
CUIElement* CDialog::GetItem(int32_t id)
{
    for (CUIElement* child : m_children)
        if (CUIElement* found = child->FindItem(id))
            return found;
    return nullptr;
}

// Without a procedure the answer is 0, which callers read as not taken; this is the case until
// Open has set one.
int32_t CDialog::SendMessage(uint32_t message, int32_t wparam, int32_t lparam)
{
    return m_procedure != nullptr ? m_procedure(this, message, wparam, lparam) : 0;
}

// The constant 1 lets the dialog open and also counts as taking every key and button message, so
// the focus is not dropped by a press beside the children.
int32_t DefaultDialogProc(CDialog* dialog, uint32_t message, int32_t, int32_t)
{
    if (message == 275)
        dialog->OnTimerTick(nullptr, 0, 0, 0);
    return 1;
}

// The slide is not stepped here but by whoever handles message 275, as DefaultDialogProc does by
// calling OnTimerTick.
int CDialog::OnTimer(uint32_t frame)
{
    SendMessage(275, 0, static_cast<int32_t>(frame));
    return 0;
}

// A child that is not in the list leaves *index untouched. The cast is dynamic because a child
// need not be a CControl; such children are passed over.
CUIElement* CDialog::FindGroupStart(CUIElement* child, int32_t* index)
{
    const int32_t at = m_children.Find(child);
    if (at < 0)
        return nullptr;
    for (int32_t i = at; i >= 0; --i) {
        auto* control = dynamic_cast<CControl*>(m_children[i]);
        if (control != nullptr && (control->GetStateBits() & kControlGroupStart) != 0) {
            *index = i;
            return m_children[i];
        }
    }
    *index = 0;
    return m_children[0];
}

int CDialog::AddChild(CUIElement* element)
{
    if (element == nullptr)
        return 0;
    for (CUIElement* child : m_children)
        if (child == element)
            return 0;
    // Children are given in the coordinates of the fully shown dialog, so one added elsewhere
    // along the slide is shifted to match. With a shown position of 100 and a current coordinate
    // of -200 it moves by -300.
    if ((m_state & kDialogSlides) != 0 && (m_style & kDialogSlideStyle) != 0) {
        const int32_t d = SlideCoordinate() - m_shown;
        if ((m_state & kDialogVertical) != 0)
            element->OffsetBy(0, d);
        else
            element->OffsetBy(d, 0);
    }
    // This count belongs to the list and is given back by the Release in RemoveChild.
    element->AddRef();
    m_children.SetSize(m_children.GetCount() + 1);
    m_children[m_children.GetCount() - 1] = element;
    return 1;
}

// Answers 1 also when the element is not in the list. The slide offset is the reverse of the one
// in AddChild, so the element leaves with its fully shown position.
int CDialog::RemoveChild(CUIElement* element)
{
    int32_t index = -1;
    for (int32_t i = m_children.GetCount() - 1; i >= 0; --i)
        if (m_children[i] == element) {
            index = i;
            break;
        }
    if (index < 0)
        return 1;
    if ((m_state & kDialogSlides) != 0 && (m_style & kDialogSlideStyle) != 0) {
        const int32_t d = m_shown - SlideCoordinate();
        if ((m_state & kDialogVertical) != 0)
            element->OffsetBy(0, d);
        else
            element->OffsetBy(d, 0);
    }
    TRefPtr<CUIElement> held(element);
    const int32_t count = m_children.GetCount();
    for (int32_t i = index; i + 1 < count; ++i)
        m_children[i] = m_children[i + 1];
    // After the shift the last slot repeats its neighbour; it is emptied first so that shrinking
    // the list does not touch a child that stays.
    m_children[count - 1] = nullptr;
    m_children.SetSize(count - 1, -1, 0);
    element->Release();
    if (m_focusedChild == element)
        SetFocusedChild(nullptr, 0);
    return 1;
}

// Rotates the tail of the list: raising B in A, B, C, D gives A, C, D, B. Reference counts stay as
// they are, and an element that is last already or not in the list changes nothing.
void CDialog::RaiseChild(CUIElement* element)
{
    const int32_t count = m_children.GetCount();
    for (int32_t i = 0; i + 1 < count; ++i)
        if (m_children[i] == element) {
            for (int32_t j = i; j + 1 < count; ++j)
                m_children[j] = m_children[j + 1];
            m_children[count - 1] = element;
            return;
        }
}

CUIElement* CDialog::GetFocusedChild(int* capture)
{
    // The answer is the bit itself, 0x400000, and not 1; test it against 0.
    if (capture != nullptr)
        *capture = (m_state & kDialogChildCapture) != 0 ? static_cast<int>(kDialogChildCapture) : 0;
    return m_focusedChild;
}

// Moves the dialog's focus and the toolkit's focus together. The old child hears OnFocus(0) while
// it is still recorded as focused; the new one hears OnFocus(1) last, when both records are up to
// date. A modal dialog holds the toolkit focus with capture whatever the caller passes, even when
// no child is left focused.
void CDialog::SetFocusedChild(CUIElement* child, int capture)
{
    CToolkit& toolkit = Toolkit();
    const bool modal = (m_state & kDialogModal) != 0;
    auto setCapture = [this](int on) {
        if (on != 0)
            m_state |= kDialogChildCapture;
        else
            m_state &= ~kDialogChildCapture;
    };
    // Focusing the same child again sends no OnFocus but still renews the capture bit and the
    // toolkit focus.
    if (child == m_focusedChild) {
        if (child == nullptr)
            return;
        setCapture(capture);
        toolkit.SetFocusElement(this, modal ? 1 : capture);
        return;
    }
    TRefPtr<CUIElement> old(m_focusedChild);
    if (old)
        old->OnFocus(0);
    if (child == nullptr) {
        ReleaseRef(&m_focusedChild);
        m_focusedChild = nullptr;
        setCapture(0);
        if (modal)
            toolkit.SetFocusElement(this, 1);
        else
            toolkit.SetFocusElement(nullptr, 0);
        return;
    }
    child->AddRef();
    ReleaseRef(&m_focusedChild);
    m_focusedChild = child;
    setCapture(capture);
    toolkit.SetFocusElement(this, modal ? 1 : capture);
    // The child's own handler may move the focus or remove the child, so a local reference keeps
    // it until the call returns.
    TRefPtr<CUIElement> held(child);
    child->OnFocus(1);
}

// The capture bit is updated even when the child stays the same. As in SetFocusedChild, the new
// child is counted and stored before it is told.
void CDialog::KeepFocusedChild(CUIElement* child, int capture)
{
    if (capture != 0)
        m_state |= kDialogChildCapture;
    else
        m_state &= ~kDialogChildCapture;
    if (child == m_focusedChild)
        return;
    TRefPtr<CUIElement> old(m_focusedChild);
    if (old)
        old->OnFocus(0);
    if (child != nullptr)
        child->AddRef();
    ReleaseRef(&m_focusedChild);
    m_focusedChild = child;
    if (child != nullptr) {
        TRefPtr<CUIElement> held(child);
        child->OnFocus(1);
    }
}

int CDialog::OnFocus(int gained)
{
    if (m_focusedChild != nullptr) {
        TRefPtr<CUIElement> child(m_focusedChild);
        child->OnFocus(gained);
    }
    return 1;
}

// Null sends the event on to the procedure. During a transition nothing is hit, not even a
// capturing child; otherwise a child with capture receives events from anywhere, also outside its
// rectangle.
CUIElement* CDialog::EventTarget(int32_t x, int32_t y)
{
    if (GetPhase() != 0)
        return nullptr;
    if ((m_state & kDialogChildCapture) != 0 && m_focusedChild != nullptr)
        return m_focusedChild;
    return ElementFromPoint(x, y);
}

int CDialog::OnMouseMove(int32_t x, int32_t y, uint32_t buttons)
{
    TRefPtr<CUIElement> target(EventTarget(x, y));
    if (target)
        return target->OnMouseMove(x, y, buttons);
    SendMessage(512, 0, PackPoint(x, y));
    return -1;
}

int CDialog::OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t buttons)
{
    TRefPtr<CUIElement> target(EventTarget(x, y));
    if (target)
        return target->OnMouseWheel(x, y, delta, buttons);
    SendMessage(522, delta, PackPoint(x, y));
    return 0;
}

namespace {
// Tells MouseButton what to do when the procedure answers 0: a press or a release may drop the
// focused child, a click never does.
enum { kButtonDown, kButtonUp, kButtonClick };
}

// Shared path of the nine button events: the operation is called on the target child, whose answer
// is final, or the message goes to the procedure. The point is packed for the message, so x 10 and
// y 20 arrive as 0x0014000A. The target is held because its handler may remove it from the dialog.
int CDialog::MouseButton(int (CUIElement::*operation)(int32_t, int32_t, uint32_t), uint32_t message, int kind,
                         int32_t x, int32_t y, uint32_t buttons)
{
    TRefPtr<CUIElement> target(EventTarget(x, y));
    if (target)
        return ((*target).*operation)(x, y, buttons);
    const int32_t answer = SendMessage(message, 0, PackPoint(x, y));
    if (kind == kButtonClick)
        return answer != 0 ? 1 : 0;
    if (answer != 0)
        return 1;
    // A press nobody takes drops the focused child; a release only once no button is held.
    if (kind == kButtonDown || (buttons & 0xFF) == 0)
        SetFocusedChild(nullptr, 0);
    return 0;
}

int CDialog::OnLeftDown(int32_t x, int32_t y, uint32_t b)
{
    return MouseButton(&CUIElement::OnLeftDown, 513, kButtonDown, x, y, b);
}
int CDialog::OnLeftUp(int32_t x, int32_t y, uint32_t b)
{
    return MouseButton(&CUIElement::OnLeftUp, 514, kButtonUp, x, y, b);
}
int CDialog::OnLeftDoubleClick(int32_t x, int32_t y, uint32_t b)
{
    return MouseButton(&CUIElement::OnLeftDoubleClick, 515, kButtonClick, x, y, b);
}
int CDialog::OnRightDown(int32_t x, int32_t y, uint32_t b)
{
    return MouseButton(&CUIElement::OnRightDown, 516, kButtonDown, x, y, b);
}
int CDialog::OnRightUp(int32_t x, int32_t y, uint32_t b)
{
    return MouseButton(&CUIElement::OnRightUp, 517, kButtonUp, x, y, b);
}
int CDialog::OnRightDoubleClick(int32_t x, int32_t y, uint32_t b)
{
    return MouseButton(&CUIElement::OnRightDoubleClick, 518, kButtonClick, x, y, b);
}
int CDialog::OnMiddleDown(int32_t x, int32_t y, uint32_t b)
{
    return MouseButton(&CUIElement::OnMiddleDown, 519, kButtonDown, x, y, b);
}
int CDialog::OnMiddleUp(int32_t x, int32_t y, uint32_t b)
{
    return MouseButton(&CUIElement::OnMiddleUp, 520, kButtonUp, x, y, b);
}
int CDialog::OnMiddleDoubleClick(int32_t x, int32_t y, uint32_t b)
{
    return MouseButton(&CUIElement::OnMiddleDoubleClick, 521, kButtonClick, x, y, b);
}
int CDialog::OnLeftClick(int32_t x, int32_t y, uint32_t b)
{
    return MouseButton(&CUIElement::OnLeftClick, 528, kButtonClick, x, y, b);
}
int CDialog::OnRightClick(int32_t x, int32_t y, uint32_t b)
{
    return MouseButton(&CUIElement::OnRightClick, 529, kButtonClick, x, y, b);
}
int CDialog::OnMiddleClick(int32_t x, int32_t y, uint32_t b)
{
    return MouseButton(&CUIElement::OnMiddleClick, 530, kButtonClick, x, y, b);
}

// Offers the character to the topmost child first and stops at the first that takes it.
int CDialog::HandleMnemonic(char16_t character)
{
    if (character == 0)
        return 0;
    for (int32_t i = m_children.GetCount() - 1; i >= 0; --i) {
        // A child's handler may shrink the list during the loop, so the index is checked again
        // before each access.
        if (i >= m_children.GetCount())
            continue;
        TRefPtr<CUIElement> child(m_children[i]);
        if (child->TakeMnemonic(character) != 0)
            return 1;
    }
    return 0;
}

constexpr uint32_t kKeyModifierBits = 0x3000000;

// Tries the focused child, then the mnemonics, then the procedure. A key with a modifier bit
// bypasses the focused child, so mnemonics work while a control has the focus; a plain key that
// the child receives goes no further, whatever it answers. During a transition only the procedure
// is asked.
int CDialog::OnKeyDown(uint32_t key, uint32_t flags)
{
    const bool transition = GetPhase() != 0;
    if (!transition && m_focusedChild != nullptr && (key & kKeyModifierBits) == 0) {
        TRefPtr<CUIElement> child(m_focusedChild);
        return child->OnKeyDown(key, flags);
    }
    if (!transition) {
        // The character sits in bits 8 to 23 of the key: 0x01004100 has a modifier bit set and
        // yields 0x41, 'A', which becomes 'a'. Only A to Z are folded, so mnemonics are compared
        // in lower case.
        char16_t character = static_cast<char16_t>((key >> 8) & 0xFFFF);
        if (character >= u'A' && character <= u'Z')
            character = static_cast<char16_t>(character - u'A' + u'a');
        if (HandleMnemonic(character) != 0)
            return 1;
    }
    if (SendMessage(256, 0, static_cast<int32_t>(key)) != 0)
        return 1;
    // A key nobody takes ends the keyboard focus; a modal dialog keeps its capture.
    CToolkit& toolkit = Toolkit();
    // The procedure may have ended the dialog on message 256; a dialog no longer alive must not
    // take the capture back.
    if ((m_state & kDialogModal) != 0 && IsAlive())
        toolkit.SetFocusElement(this, 1);
    else
        toolkit.SetFocusElement(nullptr, 0);
    return 0;
}

int CDialog::OnKeyUp(uint32_t key, uint32_t flags)
{
    // Unlike a press, a release reaches the focused child even with modifier bits set.
    if (GetPhase() == 0 && m_focusedChild != nullptr) {
        TRefPtr<CUIElement> child(m_focusedChild);
        return child->OnKeyUp(key, flags);
    }
    if (SendMessage(257, 0, static_cast<int32_t>(key)) != 0)
        return 1;
    if ((flags & 0xFF) == 0)
        SetFocusedChild(nullptr, 0);
    return 0;
}

int32_t CDialog::GetItemText(int32_t id, CRefWString* out)
{
    CUIElement* item = GetItem(id);
    *out = item != nullptr ? item->GetDisplayText() : CRefWString();
    return out->GetLength();
}

int32_t CDialog::GetItemTextA(int32_t id, CRefString* out)
{
    CRefWString text;
    GetItemText(id, &text);
    CRefWString cut;
    // The limit counts wide characters and is applied before the conversion to 8 bits.
    text.Left(cut, std::min(text.GetLength(), kMaxItemText));
    cut.ToNarrow(*out);
    return out->GetLength();
}

int32_t CDialog::GetItemTextToBuffer(int32_t id, char* buffer, int32_t size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    CRefString text;
    GetItemTextA(id, &text);
    // One place is kept for the terminator: a text of 12 in a buffer of 8 copies 7 characters,
    // puts the zero at index 7 and answers 7.
    const int32_t n = std::min(text.GetLength(), size - 1);
    std::copy_n(text.GetText(), n, buffer);
    buffer[n] = '\0';
    return n;
}

void CDialog::SetItemText(int32_t id, const char16_t* text)
{
    if (CUIElement* item = GetItem(id)) {
        CRefWString value;
        value.Assign(text != nullptr ? text : u"", TextLength(text));
        item->SetDisplayText(value);
    }
}

void CDialog::SetItemTextString(int32_t id, const CRefWString& text)
{
    if (CUIElement* item = GetItem(id))
        item->SetDisplayText(text);
}

// A null text clears the item, and a missing item is passed over without converting the text.
void CDialog::SetItemTextA(int32_t id, const char* text)
{
    if (CUIElement* item = GetItem(id))
        item->SetDisplayText(ToWideString(text != nullptr ? text : ""));
}

void CDialog::SetItemTextFromString(int32_t id, const CRefString& text) { SetItemTextA(id, text.GetText()); }
