/*
 * Lays out the scroll bars of a view and routes input between the bars, the view and its owner. A
 * range given to SetHorizontalScroll or SetVerticalScroll may create or remove that bar; the other
 * bar is then rebuilt on a new rectangle, and the corner follows from both. GetClientRect and
 * GetContentRect read the bars' rectangles, so the order in which bars are removed, measured and
 * made decides the layout. A bar that takes the focus becomes m_inner, gets the mouse through the
 * view and sends its positions back through OnBarNotify.
 */
#include "ui/controls/scroll_view.h"

#include "ui/dialog.h"
#include "ui/skin.h"
#include "ui/toolkit.h"

#include <algorithm>

CUIElement* CViewScrollBar::GetParentDialog() { return m_view; }

int CViewScrollBar::NotifyPosition(int32_t position, int final)
{
    // A removed bar can outlive its view in a caller's reference; after DropView its notifications
    // end here.
    if (m_view == nullptr)
        return 0;
    return m_view->OnBarNotify(this, position, final);
}

CScrollView::~CScrollView()
{
    ReleaseRef(&m_inner);
    RemoveCorner();
    RemoveBar(&m_hBar);
    RemoveBar(&m_vBar);
}

bool CScrollView::Create(uint32_t state, const SUiRect& rect, CSkin* skin, CDialog* parent, int32_t id,
                         uint32_t placeFlags)
{
    return CreateControl(state, rect, skin, parent, id, placeFlags) != 0;
}

CSkin* CScrollView::BarSkin(bool vertical) const { return PieceSkin(m_skin, vertical ? 1 : 0); }

CSkin* CScrollView::CornerSkin() const
{
    CSkin* skin = PieceSkin(m_skin, 2);
    return skin != nullptr ? skin : Toolkit().GetSkin(kScrollCornerSkin);
}

int32_t CScrollView::FixedHeight(const CSkin* skin) const { return skin != nullptr ? skin->m_fixedHeight : 0; }
int32_t CScrollView::FixedWidth(const CSkin* skin) const { return skin != nullptr ? skin->m_fixedWidth : 0; }

int32_t CScrollView::Border(int side) const
{
    if (m_skin == nullptr)
        return 0;
    const SUiRect frame = m_skin->GetFrame();
    switch (side) {
    case 0:
        return frame.left;
    case 1:
        return frame.top;
    case 2:
        return frame.right;
    default:
        return frame.bottom;
    }
}

CViewScrollBar* CScrollView::MakeBar(bool vertical, const SUiRect& rect, CSkin* skin)
{
    CViewScrollBar* bar = new CViewScrollBar(this);
    bar->Create(vertical ? 0x90000001u : 0x90000000u, rect, m_owner, -1, skin);
    // The bar is taken out of the dialog's list again, so that it is reached through GetViewChild
    // and not a second time through the dialog.
    if (m_owner != nullptr)
        m_owner->RemoveChild(bar);
    return bar;
}

// An m_inner equal to the bar is forgotten first, or the view would go on sending mouse and focus
// events to a removed bar. DropView comes before the release because a handler further up the
// stack, such as OnMouseMove, may still hold the bar.
void CScrollView::RemoveBar(CViewScrollBar** bar)
{
    if (*bar == nullptr)
        return;
    if (m_inner == *bar)
        ForgetInner();
    (*bar)->DropView();
    ReleaseRef(bar);
    *bar = nullptr;
}

void CScrollView::RemoveCorner()
{
    if (m_corner == nullptr)
        return;
    m_corner->DropOwner();
    ReleaseRef(&m_corner);
    m_corner = nullptr;
}

// Both bars must already stand on their final rectangles: the corner takes its left from the
// vertical bar and its top from the horizontal one. With bars at x 184 and y 84 and a 16 by 16
// skin it covers 184..200 by 84..100. Without a skin its rectangle is empty.
void CScrollView::BuildCorner()
{
    RemoveCorner();
    if (m_hBar == nullptr || m_vBar == nullptr)
        return;
    CSkin* skin = CornerSkin();
    const int32_t left = m_vBar->GetRect().left, top = m_hBar->GetRect().top;
    const SUiRect rect{left, top, left + std::max(FixedWidth(skin), 0), top + std::max(FixedHeight(skin), 0)};
    m_corner = new CControlPart(this);
    m_corner->Place(rect, skin);
    m_corner->Refresh();
}

void CScrollView::RecreateBar(CViewScrollBar** bar, bool vertical, const SUiRect& rect, bool keepDisabled)
{
    // Everything is read before RemoveBar nulls the pointer. The range is then set before the
    // position, because a new bar starts with 0..100 and SetPos refuses a position outside the
    // range: 300 of 0..500 would be lost in the other order.
    const int32_t minimum = (*bar)->GetMinimum(), maximum = (*bar)->GetMaximum(), position = (*bar)->GetPos();
    const bool disabled = ((*bar)->GetStateBits() & kControlDisabled) != 0;
    RemoveBar(bar);
    *bar = MakeBar(vertical, rect, BarSkin(vertical));
    (*bar)->SetRange(minimum, maximum, 1);
    (*bar)->SetPos(position, 1);
    if (keepDisabled && disabled)
        (*bar)->Enable(0);
}

SUiRect CScrollView::HorizontalBarRect() const
{
    SUiRect rect;
    rect.left = m_rect.left + Border(0);
    rect.bottom = m_rect.bottom - Border(3);
    rect.top = rect.bottom - FixedHeight(BarSkin(false));
    rect.right = m_vBar != nullptr ? m_vBar->GetRect().left : m_rect.right - Border(2);
    return rect;
}

bool CScrollView::SetHorizontalScroll(int32_t minimum, int32_t maximum)
{
    const bool nonEmpty = minimum < maximum;
    if (m_hBar == nullptr && (nonEmpty || (m_state & kViewAlwaysHorizontal) != 0) &&
        (m_state & kViewNeverHorizontal) == 0) {
        // The test comes before any change, so a refusal leaves the view as it was. With fixed
        // heights of 16 for the horizontal and 32 for the vertical skin, a view that has a
        // vertical bar needs more than 48 pixels of client height.
        const int32_t h = FixedHeight(BarSkin(false));
        const int32_t need = m_vBar == nullptr ? h : h + FixedHeight(BarSkin(true));
        if (GetClientRect().Height() <= need)
            return false;
        m_hBar = MakeBar(false, HorizontalBarRect(), BarSkin(false));
        if (m_vBar != nullptr) {
            SUiRect rect = m_vBar->GetRect();
            rect.bottom = m_hBar->GetRect().top;
            RecreateBar(&m_vBar, true, rect, true);
            BuildCorner();
        }
    }
    // No bar is wanted or allowed here, which counts as success.
    if (m_hBar == nullptr)
        return true;
    if (nonEmpty) {
        m_hBar->Enable(1);
        m_hBar->SetRange(minimum, maximum, 1);
        return true;
    }
    if ((m_state & kViewAlwaysHorizontal) != 0) {
        // The kept bar retains its old range, since an empty one would hide it. The thumb returns
        // to 0 only if that range contains 0: 0..200 at 50 goes to 0, while 10..200 at 50 stays.
        if (m_hBar->GetMinimum() < 1 && m_hBar->GetMaximum() >= 0 && m_hBar->GetPos() != 0)
            m_hBar->SetPos(0, 1);
        m_hBar->Enable(0);
        return true;
    }
    RemoveBar(&m_hBar);
    if (m_vBar != nullptr) {
        RemoveCorner();
        SUiRect rect = m_vBar->GetRect();
        rect.bottom = m_rect.bottom - Border(3);
        RecreateBar(&m_vBar, true, rect, false);
    }
    return true;
}

bool CScrollView::SetVerticalScroll(int32_t minimum, int32_t maximum)
{
    const bool nonEmpty = minimum < maximum;
    if (m_vBar == nullptr && (nonEmpty || (m_state & kViewAlwaysVertical) != 0) &&
        (m_state & kViewNeverVertical) == 0) {
        // Too little height does not refuse this bar as it does the horizontal one; the horizontal
        // bar gives way instead. The height is read again for the second test because a removal
        // enlarges the client area.
        if (GetClientRect().Height() <= FixedHeight(BarSkin(false))) {
            RemoveCorner();
            RemoveBar(&m_hBar);
        }
        if (GetClientRect().Height() < FixedHeight(BarSkin(true)))
            RemoveBar(&m_hBar);
        // Measured after the removals, so the bar reaches down to the horizontal bar if that is
        // still there.
        SUiRect rect = GetClientRect();
        rect.left = rect.right - FixedWidth(BarSkin(true));
        m_vBar = MakeBar(true, rect, BarSkin(true));
        if (m_hBar != nullptr) {
            SUiRect narrower = m_hBar->GetRect();
            narrower.right = m_vBar->GetRect().left;
            RecreateBar(&m_hBar, false, narrower, true);
            BuildCorner();
        }
    }
    if (m_vBar == nullptr)
        return true;
    if (nonEmpty) {
        m_vBar->Enable(1);
        m_vBar->SetRange(minimum, maximum, 1);
        return true;
    }
    if ((m_state & kViewAlwaysVertical) != 0) {
        if (m_vBar->GetMinimum() < 1 && m_vBar->GetMaximum() >= 0 && m_vBar->GetPos() != 0)
            m_vBar->SetPos(0, 1);
        m_vBar->Enable(0);
        return true;
    }
    RemoveBar(&m_vBar);
    if (m_hBar != nullptr) {
        RemoveCorner();
        SUiRect rect = m_hBar->GetRect();
        rect.right = m_rect.right - Border(2);
        RecreateBar(&m_hBar, false, rect, false);
    }
    return true;
}

CUIElement* CScrollView::GetViewChild(int32_t index)
{
    switch (index) {
    case 0:
        // A lone vertical bar moves up to index 0, so the bars leave no gap.
        return m_hBar != nullptr ? static_cast<CUIElement*>(m_hBar) : m_vBar;
    case 1:
        return m_hBar != nullptr ? m_vBar : nullptr;
    case 2:
        return m_corner;
    default:
        return nullptr;
    }
}

CUIElement* CScrollView::GetChild(int32_t index) { return GetViewChild(index); }

CUIElement* CScrollView::ElementFromPoint(int32_t x, int32_t y)
{
    if (!m_rect.Contains(x, y) || (m_state & (kControlHidden | kControlDisabled)) != 0)
        return nullptr;
    // The bars are asked before the view; a point on the corner falls through to the view itself.
    if (m_vBar != nullptr)
        if (CUIElement* hit = m_vBar->ElementFromPoint(x, y))
            return hit;
    if (m_hBar != nullptr)
        if (CUIElement* hit = m_hBar->ElementFromPoint(x, y))
            return hit;
    return this;
}

int CScrollView::OnMouseMove(int32_t x, int32_t y, uint32_t buttons)
{
    if (m_inner == nullptr)
        return -1;
    // The handler may change a range and so re-create or forget the inner child; this reference
    // keeps it alive until the call returns.
    TRefPtr<CUIElement> inner(m_inner);
    return inner->OnMouseMove(x, y, buttons);
}

int CScrollView::OnLeftUp(int32_t x, int32_t y, uint32_t buttons)
{
    if (m_inner != nullptr) {
        TRefPtr<CUIElement> inner(m_inner);
        return inner->OnLeftUp(x, y, buttons);
    }
    if (CUIElement* owner = GetParentDialog())
        owner->SetFocusedChild(this, 0);
    return 0;
}

int CScrollView::OnFocus(int gained)
{
    if (m_inner == nullptr)
        return 1;
    TRefPtr<CUIElement> inner(m_inner);
    if (gained != 0) {
        inner->OnFocus(1);
    } else {
        inner->OnFocus(0);
        ForgetInner();
    }
    return 1;
}

void CScrollView::ForgetInner()
{
    ReleaseRef(&m_inner);
    m_inner = nullptr;
}

CUIElement* CScrollView::GetFocusedChild(int* capture)
{
    if (capture != nullptr)
        *capture = 1;
    return m_inner;
}

void CScrollView::SetFocusedChild(CUIElement* child, int capture)
{
    if (child != m_inner) {
        // The new child is counted before the old one is released, in case the old one holds the
        // last other reference to it.
        if (child != nullptr)
            child->AddRef();
        ReleaseRef(&m_inner);
        m_inner = child;
    }
    // The owner is told even when the child is unchanged, as the capture may differ; it sees the
    // view, not the inner child.
    if (CUIElement* owner = GetParentDialog())
        owner->SetFocusedChild(this, capture);
}

SUiRect CScrollView::GetClientRect()
{
    SUiRect client = CUIElement::GetClientRect();
    if (m_vBar != nullptr)
        client.right = m_vBar->GetRect().left;
    if (m_hBar != nullptr)
        client.bottom = m_hBar->GetRect().top;
    return client;
}

SUiRect CScrollView::GetContentRect()
{
    SUiRect content = CUIElement::GetContentRect();
    if (m_vBar != nullptr)
        content.right = std::min(content.right, m_vBar->GetRect().left);
    // The content may already end before the bar, so the smaller edge wins: content to 180 and a
    // bar at 184 leave 180.
    if (m_hBar != nullptr)
        content.bottom = std::min(content.bottom, m_hBar->GetRect().top);
    return content;
}

int CScrollView::OnBarNotify(CScrollBar* bar, int32_t position, int final)
{
    if (bar != nullptr && bar == m_vBar)
        return OnVScroll(position, final);
    return OnHScroll(position, final);
}
