/*
 * Joins a text field, a button and a list into one control that stands between them and the
 * dialog. Create makes the parts that the style asks for. Input goes to m_inner, the part last
 * pressed or focused, and the text field and button name the combo box as their parent, so their
 * focus and capture requests pass through SetFocusedChild on the way to the dialog. The button's
 * click opens or closes the list, a choice in the list is copied into the text field, and the root
 * dialog is told afterwards.
 */
#include "ui/controls/combo_box.h"

#include "ui/dialog.h"
#include "ui/text/game_font.h"
#include "ui/skin.h"
#include "ui/toolkit.h"

#include <algorithm>

namespace {

int32_t PartLineHeight(const CSkin* skin)
{
    const CGameFont* font = skin != nullptr ? skin->GetPartFont(0) : nullptr;
    return font != nullptr ? font->GetLineHeight() : 0;
}

// The sign is kept, because Create subtracts this value and a negative one adds height.
int32_t FixedHeight(const CSkin* skin) { return skin != nullptr ? skin->m_fixedHeight : 0; }

// The dialog's rectangle where it stands when fully shown (a sliding dialog may be moving).
SUiRect ShownRect(CDialog* dialog)
{
    SUiRect rect = dialog->GetRect();
    // Only the axis of the slide is corrected: a vertical dialog now at top -120 with shown
    // position 0 is moved by 120.
    if ((dialog->GetStateWord() & kDialogSlides) != 0) {
        if ((dialog->GetStateWord() & kDialogVertical) != 0)
            rect.Offset(0, dialog->GetShownPosition() - rect.top);
        else
            rect.Offset(dialog->GetShownPosition() - rect.left, 0);
    }
    return rect;
}

} // namespace

// With the combo box as parent, focus and capture calls of the text field go to it and not
// straight to the dialog.
CUIElement* CComboEdit::GetParentDialog() { return m_combo; }

int CComboEdit::Notify(uint32_t message, int32_t lparam)
{
    return m_combo != nullptr ? m_combo->OnEditNotify(message, lparam) : 0;
}

CUIElement* CComboButton::GetParentDialog() { return m_combo; }

int CComboButton::Notify(uint32_t message, int32_t lparam)
{
    return m_combo != nullptr ? m_combo->OnButtonNotify(message, lparam) : 0;
}

CComboBox::~CComboBox() { DropParts(); }

// Each part forgets the combo box before its reference goes, since another holder may keep the
// part alive and it would otherwise call a destroyed object. The pointers are cleared, so this can
// run again: Create calls it first and the destructor last.
void CComboBox::DropParts()
{
    ReleaseRef(&m_inner);
    m_inner = nullptr;
    if (m_button != nullptr)
        m_button->DropCombo();
    if (m_list != nullptr)
        m_list->DropCombo();
    if (m_edit != nullptr)
        m_edit->DropCombo();
    ReleaseRef(&m_button);
    ReleaseRef(&m_list);
    ReleaseRef(&m_edit);
    m_button = nullptr;
    m_list = nullptr;
    m_edit = nullptr;
}

bool CComboBox::Create(uint32_t style, const SUiRect& rect, CDialog* parent, int32_t id, CSkin* skin)
{
    DropParts();
    uint32_t state = ControlStateFromStyle(style);
    const bool markup = (style & 0x400) != 0;
    if (markup)
        state |= kComboMarkup;
    if (skin == nullptr)
        skin = Toolkit().GetSkin(kComboBoxSkin);
    SUiRect box = (style & kStylePopup) != 0 ? rect : ScaleToOwner(rect, parent);
    const bool disabled = (state & kControlDisabled) != 0;
    const bool noVertical = (style & 0x10) != 0, noHorizontal = (style & 0x20) != 0;
    // With line height 16 and fixed height -6 the row is 22 high.
    const int32_t editHeight = PartLineHeight(skin) - FixedHeight(skin);
    SUiRect edit{box.left, box.top, box.right, box.top + editHeight};
    CSkin* listSkin = PieceSkin(skin, 4);
    if (listSkin == nullptr)
        listSkin = Toolkit().GetSkin(kListBoxSkin);
    // When less than this height is left below the text field no list is made and m_list stays
    // null, which the methods using it test for.
    const int32_t listMinimum = PartLineHeight(PieceSkin(listSkin, 3)) - FixedHeight(skin);
    uint32_t editStyle = kStylePopup | kStyleVisible;
    if (disabled)
        editStyle |= kStyleDisabled;
    if (markup)
        editStyle |= kStyleBorder;

    const uint32_t kind = style & 3;
    if (kind == 1) {
        m_edit = new CComboEdit(this);
        m_edit->Create(editStyle, edit, parent, id, nullptr);
        const SUiRect list{box.left, edit.bottom, box.right, box.bottom};
        if (list.Height() >= listMinimum) {
            m_list = new CDropList;
            m_list->Create(list, parent, this, true, disabled, markup, noVertical, noHorizontal, listSkin);
            state |= kComboSimple;
        }
    } else if (kind == 2 || kind == 3) {
        CSkin* buttonSkin = PieceSkin(skin, 5);
        if (buttonSkin == nullptr)
            buttonSkin = Toolkit().GetSkin(kComboButtonSkin);
        // The button is a square cut from the right end: a box from 10 to 150 with height 22 gives
        // a button from 128 to 150 and a text field from 10 to 128.
        const SUiRect button{edit.right - editHeight, edit.top, edit.right, edit.bottom};
        edit.right = button.left;
        m_button = new CComboButton(this);
        m_button->Create(CRefWString(), kStylePopup | kStyleVisible | (disabled ? kStyleDisabled : 0), button, parent,
                         id, buttonSkin);
        m_edit = new CComboEdit(this);
        m_edit->Create(editStyle | (kind == 3 ? 0x800u : 0u), edit, parent, id, nullptr);
        SUiRect list{box.left, edit.bottom, box.right, box.bottom};
        if (list.Height() >= listMinimum) {
            if (parent != nullptr) {
                const SUiRect dialog = kind == 3 ? ShownRect(parent) : parent->GetRect();
                const int32_t height = list.Height();
                const CSkinPart* part = skin != nullptr ? skin->GetPart(0) : nullptr;
                const int32_t rowHeight = part != nullptr ? part->m_rects[kRectCentre].rect.Height() : 0;
                // The list opens upwards only if it would pass the dialog's bottom and fits above.
                // Take a text field at 200 to 222, line height and rowHeight 16, a list 100 high
                // and a dialog from 0 to 300: 322 exceeds 300 and 200 + 16 - 100 is not below 0,
                // so the list moves by -116 to 106 to 206, and the box becomes 106 to 222 to
                // enclose both.
                if (list.bottom > dialog.bottom && edit.top + rowHeight - height >= dialog.top) {
                    list.Offset(0, -(height + PartLineHeight(skin)));
                    box.top = list.top;
                    box.bottom = edit.bottom;
                }
            }
            m_list = new CDropList;
            m_list->Create(list, parent, this, false, disabled, markup, noVertical, noHorizontal, listSkin);
        }
        state |= kind == 3 ? kComboDropDownList : kComboDropDown;
    } else {
        return false;
    }
    // Both were created with the dialog as parent; taken out of it, they are reached through
    // GetChild of the combo box.
    if (parent != nullptr) {
        parent->RemoveChild(m_edit);
        if (m_button != nullptr)
            parent->RemoveChild(m_button);
    }
    // The disabled bit is kept off the combo box itself: HitTest, OnFocus and OnButtonNotify read
    // it from the text field.
    return CreateControl(state & ~kControlDisabled, box, Toolkit().GetSkin(2), parent, id, kPlacePixels) != 0;
}

CUIElement* CComboBox::GetChild(int32_t index)
{
    switch (index) {
    case 0:
        return m_edit;
    case 1:
        // Without a button the list moves up to index 1, so the children have no gap.
        return m_button != nullptr ? static_cast<CUIElement*>(m_button) : m_list;
    case 2:
        return m_button != nullptr ? m_list : nullptr;
    default:
        return nullptr;
    }
}

bool CComboBox::HitTest(int32_t x, int32_t y)
{
    if (m_edit == nullptr || (m_edit->GetStateBits() & kControlDisabled) != 0)
        return false;
    return CControl::HitTest(x, y);
}

// Returns the part under the point, not the combo box, and null between the parts. The list is
// asked last, so the button and the text field win where an open list overlaps them.
CUIElement* CComboBox::ElementFromPoint(int32_t x, int32_t y)
{
    if ((m_state & kControlHidden) != 0)
        return nullptr;
    if (m_button != nullptr)
        if (CUIElement* hit = m_button->ElementFromPoint(x, y))
            return hit;
    if (m_edit != nullptr)
        if (CUIElement* hit = m_edit->ElementFromPoint(x, y))
            return hit;
    if (m_list != nullptr)
        return m_list->ElementFromPoint(x, y);
    return nullptr;
}

int CComboBox::OnMouseMove(int32_t x, int32_t y, uint32_t buttons)
{
    if (m_inner == nullptr)
        return -1;
    // The part's handler may reach SetFocusedChild, which releases m_inner, so a reference is held
    // during the call. The other forwarders do the same.
    TRefPtr<CUIElement> inner(m_inner);
    return inner->OnMouseMove(x, y, buttons);
}

int CComboBox::OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t buttons)
{
    if (m_inner == nullptr)
        return 0;
    TRefPtr<CUIElement> inner(m_inner);
    return inner->OnMouseWheel(x, y, delta, buttons);
}

int CComboBox::OnLeftUp(int32_t x, int32_t y, uint32_t buttons)
{
    if (m_inner == nullptr)
        return 0;
    TRefPtr<CUIElement> inner(m_inner);
    return inner->OnLeftUp(x, y, buttons);
}

int CComboBox::OnLeftClick(int32_t x, int32_t y, uint32_t buttons)
{
    if (m_inner == nullptr)
        return 0;
    TRefPtr<CUIElement> inner(m_inner);
    return inner->OnLeftClick(x, y, buttons);
}

int CComboBox::OnKeyDown(uint32_t key, uint32_t flags)
{
    if (m_inner == nullptr)
        return 0;
    TRefPtr<CUIElement> inner(m_inner);
    return inner->OnKeyDown(key, flags);
}

int CComboBox::OnKeyUp(uint32_t key, uint32_t flags)
{
    if (m_inner == nullptr)
        return 0;
    TRefPtr<CUIElement> inner(m_inner);
    return inner->OnKeyUp(key, flags);
}

int CComboBox::OnLeftDown(int32_t x, int32_t y, uint32_t buttons)
{
    TRefPtr<CUIElement> held(this);
    CUIElement* part = ElementFromPoint(x, y);
    // The pressed part becomes m_inner without any focus notice. When the button then asks for the
    // focus during its press, SetFocusedChild finds it in place and only passes the request to the
    // dialog.
    if (part != m_inner) {
        if (part != nullptr)
            part->AddRef();
        ReleaseRef(&m_inner);
        m_inner = part;
    }
    if (part != nullptr && part != m_edit) {
        TRefPtr<CUIElement> target(part);
        return target->OnLeftDown(x, y, buttons);
    }
    OnFocus(0);
    if (m_owner != nullptr && m_owner->GetFocusedChild(nullptr) == this)
        m_owner->SetFocusedChild(nullptr, 0);
    return 0;
}

void CComboBox::HideList()
{
    // The list of a simple combo box is not a drop-down and stays visible.
    if (IsDropDown() && m_list != nullptr)
        m_list->SetStateBits(kControlHidden, true);
}

int CComboBox::OnFocus(int gained)
{
    if (m_edit != nullptr && (m_edit->GetStateBits() & kControlDisabled) != 0)
        return 0;
    TRefPtr<CUIElement> held(this);
    if (m_inner != nullptr) {
        TRefPtr<CUIElement> inner(m_inner);
        inner->OnFocus(gained);
    }
    if (gained == 0)
        HideList();
    return 1;
}

CUIElement* CComboBox::GetFocusedChild(int* capture)
{
    // Answers the parts as a dialog would: CButton::OnMouseMove asks here whether the button holds
    // the capture.
    if (capture != nullptr)
        *capture = (m_state & kComboInnerCapture) != 0 ? 1 : 0;
    return m_inner;
}

// A null part, as CButton::OnLeftUp passes it, drops the inner part and the capture, while the
// combo box itself is still set as the dialog's focused child.
void CComboBox::SetFocusedChild(CUIElement* part, int capture)
{
    TRefPtr<CUIElement> held(this);
    if (capture != 0)
        m_state |= kComboInnerCapture;
    else
        m_state &= ~kComboInnerCapture;
    if (part == m_inner) {
        if (m_owner != nullptr)
            m_owner->SetFocusedChild(this, capture);
        return;
    }
    TRefPtr<CUIElement> old(m_inner);
    if (old)
        old->OnFocus(0);
    if (part != nullptr)
        part->AddRef();
    ReleaseRef(&m_inner);
    m_inner = part;
    if (m_owner != nullptr)
        m_owner->SetFocusedChild(this, capture);
    // The call to the dialog may have led back here and installed another part; the gain is
    // announced only if this one is still the inner part.
    if (part != nullptr && m_inner == part) {
        TRefPtr<CUIElement> now(part);
        now->OnFocus(1);
    }
}

CRefWString CComboBox::GetText() { return m_edit != nullptr ? m_edit->GetText() : CRefWString(); }

int CComboBox::SetText(const CRefWString& text) { return m_edit != nullptr ? m_edit->SetText(text) : 0; }

int CComboBox::Enable(int enable)
{
    if (enable == 0)
        HideList();
    const int before = m_edit != nullptr ? m_edit->Enable(enable) : 0;
    if (m_button != nullptr)
        m_button->Enable(enable);
    if (m_list != nullptr)
        m_list->Enable(enable);
    return before;
}

int32_t CComboBox::SetCurSel(int32_t index)
{
    if (m_list == nullptr)
        return -1;
    const int32_t result = m_list->SetCurSel(index);
    // The text comes from the row the list reports, not the one asked for; a negative result
    // leaves the text field unchanged.
    if (result >= 0 && m_edit != nullptr) {
        CRefWString text;
        m_list->GetText(result, &text);
        m_edit->SetText(text);
    }
    return result;
}

int CComboBox::OnListNotify(uint32_t code, int32_t lparam)
{
    if (code != kMessageListSelection)
        return 1;
    TRefPtr<CUIElement> held(this);
    // A negative value is the complement of the row, so that row 0 has a negative form too: -1
    // means 0 and -4 means 3. Such a choice fills the text field but leaves the list open.
    const int32_t index = lparam < 0 ? ~lparam : lparam;
    if (m_list != nullptr && m_edit != nullptr) {
        CRefWString text;
        if (m_list->GetText(index, &text) >= 0)
            m_edit->SetText(text);
    }
    if (lparam >= 0) {
        // A mouse choice ends the visit: the combo box gives the focus up, closing a drop-down list.
        if (m_owner != nullptr && m_owner->GetFocusedChild(nullptr) == this)
            m_owner->SetFocusedChild(nullptr, 0);
        else
            OnFocus(0);
    }
    // Sent last, when the text field already shows the choice, and with the sign of lparam kept
    // for the receiver.
    SendToRoot(kMessageComboChange, lparam);
    return 1;
}

int CComboBox::OnEditNotify(uint32_t message, int32_t lparam)
{
    // This message acts like a click on the button. Others go to the root without their lparam,
    // followed by the change message.
    if (message == 528)
        return OnButtonNotify(0, lparam);
    SendToRoot(message, 0);
    SendToRoot(kMessageComboChange, 0);
    return 1;
}

int CComboBox::OnButtonNotify(uint32_t message, int32_t)
{
    if (message != 0 || !IsDropDown() || m_list == nullptr || m_edit == nullptr ||
        (m_edit->GetStateBits() & kControlDisabled) != 0)
        return 1;
    TRefPtr<CUIElement> held(this);
    const bool show = (m_list->GetStateBits() & kControlHidden) != 0;
    m_list->SetStateBits(kControlHidden, !show);
    if (show) {
        // The opened list lies over the controls beside the box (above it, when it opens upwards).
        if (CDialog* owner = GetOwner())
            owner->RaiseChild(this);
        SetFocusedChild(m_list, 0);
        // A single-selection list that already has a current row keeps it; otherwise row 0 is
        // chosen, which also fills the text field.
        if (m_list->GetCount() > 0 && (m_list->GetMode() != kListSingle || m_list->GetCurSel() < 0))
            SetCurSel(0);
    }
    return 1;
}
