/*
 * Gives dialog controls their shared life cycle and gives text controls and labels their
 * formatting. Creation stores owner, id and state, turns the rectangle into pixels, fits and
 * places it, and only then joins the owner's child list. Afterwards the state word drives
 * everything: showing, enabling and look changes edit its bits, refresh, and carry hiding over to
 * the attached text. Input that a control does not handle itself travels through SendToRoot to the
 * outermost dialog. Destroy undoes the links in the opposite direction, attached text first and
 * child list last.
 */
#include "ui/controls/control.h"

#include "ui/text/attached_text.h"
#include "ui/dialog.h"
#include "ui/skin.h"
#include "ui/text/text_markup.h"
#include "ui/toolkit.h"

#include <cmath>

// Only the first ampersand counts: "&File" gives 'f', "Save&" gives -1 and "A && B" gives '&'
// itself. Lower-casing covers A to Z alone; other characters come back unchanged.
int32_t FindMnemonicCharacter(const CRefWString& text)
{
    const std::u16string_view view = text.View();
    const size_t at = view.find(u'&');
    if (at == std::u16string_view::npos || at + 1 >= view.size())
        return -1;
    char16_t c = view[at + 1];
    if (c >= u'A' && c <= u'Z')
        c = static_cast<char16_t>(c - u'A' + u'a');
    return c;
}

// Destroy clears m_attached, so this matters for a control that is deleted without having been
// destroyed first.
CControl::~CControl()
{
    if (m_attached != nullptr && m_attached->IsAlive() != 0)
        m_attached->Destroy();
    ReleaseRef(&m_attached);
}

// Clears the alive bit alone; the control stays in its owner's child list until Destroy takes it
// out.
int CControl::Close()
{
    m_state &= ~kControlAlive;
    return 1;
}

CUIElement* CControl::GetParentDialog() { return m_owner; }

// Masking keeps the alive, kind and text bits out of the skin look: 0x8005 answers 5, pressed and
// disabled.
int CControl::GetState() { return (m_state & kControlHidden) != 0 ? -1 : static_cast<int>(m_state & kControlLookMask); }

CUIElement* CControl::ElementFromPoint(int32_t x, int32_t y)
{
    return (m_state & kControlHidden) == 0 && HitTest(x, y) ? this : nullptr;
}

// The message goes to the root above the owner, not to the owner itself. The IsDialog test is what
// makes the cast valid; without a root dialog the answer is 0.
int CControl::SendToRoot(uint32_t message, int32_t lparam)
{
    CUIElement* root = GetRoot(m_owner);
    if (root == nullptr || root->IsDialog() == 0)
        return 0;
    return static_cast<CDialog*>(root)->SendMessage(message, m_id, lparam);
}

void CControl::Destroy()
{
    // The owner's child list may hold the last reference, so this one keeps the object alive until
    // RemoveChild has returned.
    TRefPtr<CUIElement> held(this);
    m_state &= ~kControlAlive;
    if (m_attached != nullptr) {
        m_attached->Destroy();
        ReleaseRef(&m_attached);
        m_attached = nullptr;
    }
    if (m_owner == nullptr)
        return;
    // The focus is given up before the removal, so the owner is not left with a focused child that
    // is no longer in its list.
    if (m_owner->GetFocusedChild(nullptr) == this)
        m_owner->SetFocusedChild(nullptr, 0);
    m_owner->RemoveChild(this);
}

// Works in one direction: it hides the attached text of a hidden control, while showing it again
// is left to ShowControl.
void CControl::HideAttachedWithControl()
{
    if (m_attached != nullptr && (m_state & kControlHidden) != 0)
        m_attached->HideWithControl();
}

int CControl::ShowControl(int show)
{
    // A control whose placement was refused answers as invisible and keeps its state bits.
    if (m_placement == kPlacementRefused)
        return 0;
    const bool visible = (m_state & kControlHidden) == 0;
    if (show == 0) {
        if (!visible)
            return 0;
        m_state |= kControlHidden;
        if (m_attached != nullptr)
            m_attached->HideWithControl();
        Refresh();
        return 1;
    }
    if (visible)
        return 1;
    m_state &= ~kControlHidden;
    if (m_attached != nullptr)
        m_attached->ShowWithControl();
    Refresh();
    return 0;
}

int CControl::Enable(int enable)
{
    const uint32_t before = m_state;
    if (enable != 0)
        m_state &= ~kControlDisabled;
    else
        m_state |= kControlDisabled;
    if (m_state != before) {
        Refresh();
        HideAttachedWithControl();
    }
    return static_cast<int>(before & kControlDisabled);
}

int CControl::TakeFocus(int capture)
{
    if (m_owner != nullptr)
        m_owner->SetFocusedChild(this, capture);
    return 1;
}

void CControl::SetStateBits(uint32_t bits, bool set)
{
    const uint32_t before = m_state;
    m_state = set ? (m_state | bits) : (m_state & ~bits);
    if (m_state != before) {
        Refresh();
        HideAttachedWithControl();
    }
}

void CControl::AttachText(CAttachedText* element)
{
    if (element == m_attached)
        return;
    // The new element is counted before the old one is released. The old one is released here but
    // not destroyed.
    if (element != nullptr)
        element->AddRef();
    ReleaseRef(&m_attached);
    m_attached = element;
}

// Keeps at most 260 characters, one byte each: U+00E9 becomes byte 0xE9, while U+20AC is above
// 0xFF and becomes '?'.
CRefString CControl::GetTextA()
{
    const CRefWString text = GetText();
    std::string narrow;
    for (char16_t c : text.View()) {
        if (narrow.size() >= 260)
            break;
        narrow.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    }
    return CRefString(narrow.c_str());
}

SUiRect CControl::ScaleToOwner(const SUiRect& rect, CDialog* owner)
{
    const CToolkit& toolkit = Toolkit();
    const float h = toolkit.GetHorizontalScale(), v = toolkit.GetVerticalScale();
    // Each edge is scaled and cut toward zero on its own, so equal widths can differ by a pixel:
    // at 1.5, edges 1 and 2 become 1 and 3, edges 2 and 3 become 3 and 4.
    SUiRect out{static_cast<int32_t>(std::trunc(float(rect.left) * h)),
                static_cast<int32_t>(std::trunc(float(rect.top) * v)),
                static_cast<int32_t>(std::trunc(float(rect.right) * h)),
                static_cast<int32_t>(std::trunc(float(rect.bottom) * v))};
    if (owner != nullptr) {
        const SUiRect client = owner->GetClientRect();
        out.Offset(client.left, client.top);
    }
    return out;
}

int CControl::CreateControl(uint32_t state, const SUiRect& rect, CSkin* skin, CDialog* owner, int32_t id,
                            uint32_t placeFlags)
{
    m_owner = owner;
    m_id = id;
    m_state = state;
    SUiRect placed = (placeFlags & kPlacePixels) != 0 ? rect : ScaleToOwner(rect, owner);
    // Which edges stay when the skin fixes the size.
    uint32_t alignment = 0;
    // Place flags and alignment bits number the edges differently, so each is mapped: top and left
    // (0x1 | 0x4) become 0x12.
    if ((placeFlags & kPlaceKeepTop) != 0)
        alignment |= 0x2;
    if ((placeFlags & kPlaceKeepBottom) != 0)
        alignment |= 0x4;
    if ((placeFlags & kPlaceKeepLeft) != 0)
        alignment |= 0x10;
    if ((placeFlags & kPlaceKeepRight) != 0)
        alignment |= 0x100;
    FitRectToSkin(&placed, skin, alignment);
    Place(placed, skin);
    // Taken after the fit, so it holds the size the skin allowed rather than the requested one.
    m_placedAt = placed;
    m_state |= kControlAlive;
    // The control joins with its rectangle and alive bit already set, so the owner never receives
    // a half-made child.
    if (owner != nullptr)
        owner->AddChild(this);
    if ((m_state & kControlHidden) == 0)
        Refresh();
    return 1;
}

int CTextControl::SetText(const CRefWString& text)
{
    m_text = text;
    Refresh();
    return 1;
}

uint32_t CTextControl::GetTextFormat()
{
    // Centring has no format bit of its own; it is the absence of left and right, and likewise of
    // top and bottom. With no alignment bits the text goes left and top.
    uint32_t format = (m_state & kTextCentred) != 0 ? 0 : (m_state & kTextAtRight) != 0 ? eTextRight : eTextLeft;
    format |= (m_state & kTextAtBottom) != 0 ? eTextBottom : (m_state & kTextMiddle) != 0 ? 0 : eTextTop;
    if ((m_state & kTextWraps) != 0)
        format |= eTextWrap;
    if ((m_state & kTextHasMarkup) != 0)
        format |= eTextMarkup;
    return format;
}

int CTextControl::CreateText(const CRefWString& text, uint32_t state, const SUiRect& rect, CSkin* skin, CDialog* owner,
                             int32_t id, uint32_t placeFlags)
{
    m_text = text;
    return CreateControl(state, rect, skin, owner, id, placeFlags);
}

// Both fields are two-bit values, so they are compared whole: 0x300 is centred, 0x200 right, and
// 0x100 or 0 adds nothing, which GetTextFormat reads as left.
uint32_t CTextControl::AlignmentState(uint32_t style)
{
    uint32_t state = 0;
    if ((style & 0x300) == 0x300)
        state |= kTextCentred;
    else if ((style & 0x300) == 0x200)
        state |= kTextAtRight;
    if ((style & 0xC00) == 0xC00)
        state |= kTextMiddle;
    else if ((style & 0xC00) == 0x800)
        state |= kTextAtBottom;
    else if ((style & 0xC00) == 0x400)
        state |= kTextAtTop;
    return state;
}

bool CStaticText::Create(const CRefWString& text, uint32_t style, const SUiRect& rect, CDialog* owner, int32_t id,
                         CSkin* skin)
{
    const uint32_t kind = style & 0x1F;
    if (kind != 0 && kind != 1 && kind != 2 && kind != 12)
        return false;
    // The kind was checked first, so a refused style leaves the label untouched.
    if (skin == nullptr)
        skin = Toolkit().GetSkin(2);
    uint32_t state = (style & kStyleVisible) != 0 ? 0 : kControlHidden;
    if ((style & kStyleDisabled) != 0)
        state |= kControlDisabled;
    if ((style & kStyleBorder) != 0)
        state |= kTextHasMarkup;
    if ((style & kStyleGroup) != 0)
        state |= kControlGroupStart;
    switch (kind) {
    case 0:
        state |= kTextWraps | kTextAtTop;
        break;
    case 1:
        state |= kTextCentred | kTextAtTop;
        break;
    case 2:
        state |= kTextAtRight | kTextAtTop;
        break;
    default:
        state |= kTextAtTop;
        break;
    }
    // Every kind above has set kTextAtTop exactly once, so adding it again gives 0x4000000 +
    // 0x4000000 = 0x8000000, kTextMiddle, and clears the top bit in the same step.
    if ((style & 0x200) != 0)
        state += kTextAtTop; // the top marker becomes the vertical-centre bit
    m_text = text;
    CreateControl(state, rect, skin, owner, id, (style & kStylePopup) != 0 ? kPlacePixels : 0);
    return true;
}

bool CStaticText::CreateA(const char* text, uint32_t style, const SUiRect& rect, CDialog* owner, int32_t id,
                          CSkin* skin)
{
    return Create(ToWideString(text != nullptr ? text : ""), style, rect, owner, id, skin);
}

uint32_t CStaticText::GetTextFormat()
{
    uint32_t format = CTextControl::GetTextFormat();
    if ((m_state & kTextPlain) != 0) {
        format |= eTextNoMnemonic;
        if ((m_state & kTextHasMarkup) != 0)
            format |= eTextMarkup;
    }
    return format;
}

// A label that is not clickable answers null even for a point inside it, so hit testing passes
// over it.
CUIElement* CStaticText::ElementFromPoint(int32_t x, int32_t y)
{
    return (m_state & kTextClickable) != 0 && (m_state & kControlHidden) == 0 && HitTest(x, y) ? this : nullptr;
}

CUIElement* CControlPart::GetParentDialog() { return m_owner; }
