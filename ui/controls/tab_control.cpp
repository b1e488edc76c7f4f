/*
 * Keeps a row of tabs and a parallel list of pages, where one index names a tab and its page, and
 * m_current names the shown pair or is -1. Insertion, deletion and selection go through Switch,
 * which hides the old page, shows the new one and redraws both tabs. Mouse, wheel and key events
 * are handed to the current page, except that a left press is first tested against the tabs. In
 * the other direction a page passes focus changes to the control, which names itself to its owner,
 * and sends messages to the root dialog above the control.
 */
#include "ui/controls/tab_control.h"

#include "ui/text/game_font.h"
#include "ui/controls/scroll_bar.h"
#include "ui/skin.h"
#include "ui/text/text_measure.h"
#include "ui/toolkit.h"

#include <algorithm>

// ---- CTabItem ----

CTabItem::CTabItem(CTabControl* owner, const CRefWString& title)
    : m_owner(owner), m_title(title), m_mnemonic(FindMnemonicCharacter(title))
{
}

int CTabItem::GetState()
{
    if (m_owner == nullptr)
        return 0;
    // The look is worked out from the owner's current index and not stored, so a change of
    // m_current shows only after the tab is refreshed.
    return m_owner->GetTab(m_owner->GetCurrent()) == this ? 1 : 0;
}

CUIElement* CTabItem::GetParentDialog() { return m_owner; }

// ---- CTabPage ----

int CTabPage::Create(uint32_t style, const SUiRect& rect, CSkin* skin)
{
    return CDialog::Create(style, rect, skin != nullptr ? skin : Toolkit().GetSkin(kTabPageSkin));
}

void CTabPage::SetFocusedChild(CUIElement* child, int capture)
{
    // Telling the owners can lead to code that releases the page, so it holds itself until the
    // end.
    TRefPtr<CUIElement> held(this);
    KeepFocusedChild(child, capture);
    if (m_pageOwner == nullptr)
        return;
    // The page records the child itself, while the tab control hears only of the page, or of null
    // when the focus is given up.
    if (child != nullptr)
        m_pageOwner->SetFocusedChild(this, capture);
    else
        m_pageOwner->SetFocusedChild(nullptr, 0);
}

int CTabPage::ShowWindow(int show)
{
    if (m_placement == kPlacementRefused)
        return 0;
    // Answers whether the page was shown before; a call that changes nothing skips the redraw.
    const uint32_t state = GetStateWord();
    const int wasShown = (state & kDialogHidden) == 0 ? 1 : 0;
    if (show == 0 && wasShown != 0) {
        SetStateWord(state | kDialogHidden);
        Refresh();
    } else if (show != 0 && wasShown == 0) {
        SetStateWord(state & ~kDialogHidden);
        Refresh();
    }
    return wasShown;
}

int32_t CTabPage::SendMessage(uint32_t message, int32_t wparam, int32_t lparam)
{
    CUIElement* root = GetRoot(m_pageOwner);
    // A page that is its own root would call itself without end, and the dialog check must precede
    // the cast below.
    if (root == nullptr || root == this || root->IsDialog() == 0)
        return 0;
    return static_cast<CDialog*>(root)->SendMessage(message, wparam, lparam);
}

// ---- CTabControl ----

CTabControl::~CTabControl()
{
    // Tabs and pages may be held elsewhere and outlive the control, so their uncounted owner
    // pointers are cleared before the lists let go.
    for (TRefPtr<CTabItem>& tab : m_tabs)
        tab->DropOwner();
    for (TRefPtr<CTabPage>& page : m_pages)
        page->SetPageOwner(nullptr);
    m_tabs.clear();
    m_pages.clear();
}

CSkin* CTabControl::TabSkin() const { return PieceSkin(m_skin, 0); }

CTabPage* CTabControl::GetPage(int32_t index) const
{
    // Out-of-range indices answer null, which lets Switch and the event methods work with a
    // current index of -1.
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)].Get() : nullptr;
}

CTabItem* CTabControl::GetTab(int32_t index) const
{
    return index >= 0 && index < static_cast<int32_t>(m_tabs.size()) ? m_tabs[static_cast<size_t>(index)].Get()
                                                                     : nullptr;
}

bool CTabControl::Create(uint32_t style, const SUiRect& rect, CDialog* parent, int32_t id, CSkin* skin)
{
    if (skin == nullptr)
        skin = Toolkit().GetSkin(kTabControlSkin);
    // Scaling is done here, before the pixel height of the tabs is added, and kPlacePixels below
    // says that the rectangle is already in pixels.
    SUiRect placed = (style & kStylePopup) != 0 ? rect : ScaleToOwner(rect, parent);
    const CSkin* tabSkin = PieceSkin(skin, 0);
    const int32_t tabHeight = tabSkin != nullptr ? tabSkin->m_fixedHeight : 0;
    const int32_t topBorder = skin != nullptr ? skin->GetFrame().top : 0;
    // The frame moves down to make room for the tabs, which overlap its top border. With tabs 24
    // high and a border of 3 the top moves by 21; InsertPage then puts the tab bottoms 3 below it,
    // so the tab tops are back at the requested top.
    placed.top += tabHeight - topBorder;
    return CreateControl(ControlStateFromStyle(style), placed, skin, parent, id, kPlacePixels) != 0;
}

void CTabControl::Switch(int32_t index)
{
    TRefPtr<CUIElement> held(this);
    const int32_t previous = m_current;
    // The index changes before either refresh because CTabItem::GetState reads it. Switching to
    // the current index must not hide its page, hence the test below, and -1 leaves no page shown.
    m_current = index;
    if (CTabItem* tab = GetTab(previous))
        tab->Refresh();
    if (CTabPage* page = GetPage(previous))
        if (previous != index)
            page->ShowWindow(0);
    if (CTabItem* tab = GetTab(index))
        tab->Refresh();
    if (CTabPage* page = GetPage(index))
        page->ShowWindow(1);
}

int CTabControl::InsertPage(int32_t index, CTabPage* page, const CRefWString* title, CSkin* tabSkin)
{
    if (page == nullptr || index < 0 || index > GetPageCount())
        return 0;
    if (tabSkin == nullptr)
        tabSkin = TabSkin();
    // The page's own title serves only as the tab's text: without a title argument the width is
    // the skin's fixed width. A given title is measured, so borders of 6 and 6 around 40 pixels of
    // text make 52. An empty given title takes the fixed width if that exceeds the borders.
    const CRefWString name = title != nullptr ? *title : page->m_title;
    const CSkinPart* tabPart = tabSkin != nullptr ? tabSkin->GetPart(0) : nullptr;
    const int32_t borders =
        tabPart != nullptr ? tabPart->m_rects[kRectLeft].rect.Width() + tabPart->m_rects[kRectRight].rect.Width() : 0;
    const int32_t fixedWidth = tabSkin != nullptr ? tabSkin->m_fixedWidth : 0;
    int32_t width = 0;
    if (title == nullptr || (name.IsEmpty() && fixedWidth > borders))
        width = fixedWidth;
    else if (tabSkin != nullptr)
        width = borders + MeasureMarkupText(name.View(), 0, tabSkin->GetPartFont(0), 0).width;
    // Without a tab skin (an interface scheme without one) the tab has no width.
    width = std::max(width, 0);

    const int32_t topBorder = m_skin != nullptr ? m_skin->GetFrame().top : 0;
    SUiRect rect;
    rect.bottom = m_rect.top + topBorder;
    rect.top = rect.bottom - (tabSkin != nullptr ? tabSkin->m_fixedHeight : 0);
    // A tab inserted in the middle starts where the tab now at that index starts, an appended one
    // at the right edge of the last, and the first at the left of the client area.
    if (index < static_cast<int32_t>(m_tabs.size()))
        rect.left = m_tabs[static_cast<size_t>(index)]->GetRect().left;
    else if (!m_tabs.empty())
        rect.left = m_tabs.back()->GetRect().right;
    else
        rect.left = GetClientRect().left;
    rect.right = rect.left + width;

    TRefPtr<CTabItem> tab = TRefPtr<CTabItem>::Adopt(new CTabItem(this, name));
    // Placement is tried before the lists are touched, so a failure leaves the control unchanged.
    if (tab->Place(rect, tabSkin) == 0) {
        tab->DropOwner();
        return 0;
    }
    // Both lists must grow at the same index, as the pairing of tab and page rests on position
    // alone.
    m_tabs.insert(m_tabs.begin() + index, tab);
    m_pages.insert(m_pages.begin() + index, TRefPtr<CTabPage>(page));
    page->SetPageOwner(this);
    const SUiRect client = GetClientRect();
    // The page is moved to the client area's corner and keeps its size.
    page->OffsetBy(client.left - page->GetRect().left, client.top - page->GetRect().top);
    for (size_t i = static_cast<size_t>(index) + 1; i < m_tabs.size(); ++i)
        m_tabs[i]->OffsetBy(width, 0);
    // The current index must follow its page before Switch runs. Inserting at 1 while 1 is current
    // makes it 2, and Switch(1) then hides page 2; without the step both indices would be equal
    // and the old page would stay visible.
    if (m_current >= index)
        ++m_current;
    tab->Refresh();
    Switch(index);
    return 1;
}

int CTabControl::DeletePage(int32_t index)
{
    if (index < 0 || index >= GetPageCount())
        return 0;
    TRefPtr<CUIElement> held(this);
    const size_t at = static_cast<size_t>(index);
    // Measured before the erase, as the distance between two left edges. The last tab has none
    // after it to shift, so 0 will do.
    const int32_t width = at + 1 < m_tabs.size() ? m_tabs[at + 1]->GetRect().left - m_tabs[at]->GetRect().left : 0;
    m_pages[at]->SetPageOwner(nullptr);
    m_pages.erase(m_pages.begin() + index);
    m_tabs[at]->DropOwner();
    m_tabs.erase(m_tabs.begin() + index);
    for (size_t i = at; i < m_tabs.size(); ++i)
        m_tabs[i]->OffsetBy(-width, 0);
    if (index == m_current) {
        const int32_t next = GetPageCount() == 0 ? -1 : std::max(index - 1, 0);
        // The old index now names another page or none, so it is cleared to keep Switch from
        // treating that page as the previous one. Deleting 2 of three pages selects 1; deleting 0
        // selects the new page 0.
        m_current = -1;
        Switch(next);
    } else if (index < m_current) {
        // The shown page only slid down one place, so no switch is needed.
        --m_current;
    }
    return 1;
}

int32_t CTabControl::SelectPage(int32_t index)
{
    const int32_t previous = m_current;
    // Without pages the upper bound would be -1, below the lower one, which std::clamp does not
    // allow. With three pages an index of 7 selects 2.
    if (GetPageCount() == 0)
        return previous;
    Switch(std::clamp(index, 0, GetPageCount() - 1));
    return previous;
}

CUIElement* CTabControl::GetChild(int32_t index)
{
    if (index < 0 || index / 2 >= static_cast<int32_t>(m_tabs.size()))
        return nullptr;
    // Tabs have the even indices and pages the odd ones: 0 is tab 0, 1 is page 0, 2 is tab 1.
    const size_t at = static_cast<size_t>(index / 2);
    return index % 2 == 0 ? static_cast<CUIElement*>(m_tabs[at].Get()) : m_pages[at].Get();
}

CUIElement* CTabControl::ElementFromPoint(int32_t x, int32_t y)
{
    if ((m_state & kControlHidden) != 0)
        return nullptr;
    // The control's own rectangle is not tested, because the tabs rise above it. Inside the client
    // area the page's answer is final, even null; a tab answers with the control, so that
    // OnLeftDown gets the press.
    CTabPage* page = CurrentPage();
    if (page != nullptr && GetClientRect().Contains(x, y))
        return page->ElementFromPoint(x, y);
    for (const TRefPtr<CTabItem>& tab : m_tabs)
        if (tab->HitTest(x, y))
            return this;
    return nullptr;
}

int CTabControl::ToPage(int (CUIElement::*operation)(int32_t, int32_t, uint32_t), int32_t x, int32_t y,
                        uint32_t buttons, int none)
{
    CTabPage* page = CurrentPage();
    if (page == nullptr)
        return none;
    // The handler may delete its own page, so the page is held during the call. The call through
    // the member pointer is still virtual and reaches the page's override.
    TRefPtr<CUIElement> held(page);
    return (page->*operation)(x, y, buttons);
}

int CTabControl::OnMouseMove(int32_t x, int32_t y, uint32_t b) { return ToPage(&CUIElement::OnMouseMove, x, y, b, -1); }

int CTabControl::OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t buttons)
{
    // The wheel and key handlers have other parameters than ToPage takes, so they repeat its
    // steps.
    CTabPage* page = CurrentPage();
    if (page == nullptr)
        return 0;
    TRefPtr<CUIElement> held(page);
    return page->OnMouseWheel(x, y, delta, buttons);
}

int CTabControl::OnLeftUp(int32_t x, int32_t y, uint32_t b) { return ToPage(&CUIElement::OnLeftUp, x, y, b, 0); }
int CTabControl::OnRightDown(int32_t x, int32_t y, uint32_t b) { return ToPage(&CUIElement::OnRightDown, x, y, b, 0); }
int CTabControl::OnRightUp(int32_t x, int32_t y, uint32_t b) { return ToPage(&CUIElement::OnRightUp, x, y, b, 0); }
int CTabControl::OnMiddleDown(int32_t x, int32_t y, uint32_t b)
{
    return ToPage(&CUIElement::OnMiddleDown, x, y, b, 0);
}
int CTabControl::OnMiddleUp(int32_t x, int32_t y, uint32_t b) { return ToPage(&CUIElement::OnMiddleUp, x, y, b, 0); }
int CTabControl::OnLeftClick(int32_t x, int32_t y, uint32_t b) { return ToPage(&CUIElement::OnLeftClick, x, y, b, 0); }
int CTabControl::OnLeftDoubleClick(int32_t x, int32_t y, uint32_t b)
{
    return ToPage(&CUIElement::OnLeftDoubleClick, x, y, b, 0);
}
int CTabControl::OnRightClick(int32_t x, int32_t y, uint32_t b)
{
    return ToPage(&CUIElement::OnRightClick, x, y, b, 0);
}
int CTabControl::OnRightDoubleClick(int32_t x, int32_t y, uint32_t b)
{
    return ToPage(&CUIElement::OnRightDoubleClick, x, y, b, 0);
}
int CTabControl::OnMiddleClick(int32_t x, int32_t y, uint32_t b)
{
    return ToPage(&CUIElement::OnMiddleClick, x, y, b, 0);
}
int CTabControl::OnMiddleDoubleClick(int32_t x, int32_t y, uint32_t b)
{
    return ToPage(&CUIElement::OnMiddleDoubleClick, x, y, b, 0);
}

int CTabControl::OnKeyDown(uint32_t key, uint32_t flags)
{
    CTabPage* page = CurrentPage();
    if (page == nullptr)
        return 0;
    TRefPtr<CUIElement> held(page);
    return page->OnKeyDown(key, flags);
}

int CTabControl::OnKeyUp(uint32_t key, uint32_t flags)
{
    CTabPage* page = CurrentPage();
    if (page == nullptr)
        return 0;
    TRefPtr<CUIElement> held(page);
    return page->OnKeyUp(key, flags);
}

int CTabControl::OnLeftDown(int32_t x, int32_t y, uint32_t buttons)
{
    TRefPtr<CUIElement> held(this);
    // Searched from the last tab down, so where tabs overlap the later one wins.
    for (int32_t i = static_cast<int32_t>(m_tabs.size()) - 1; i >= 0; --i) {
        CTabItem* tab = GetTab(i);
        if (tab == nullptr || !tab->HitTest(x, y))
            continue;
        // An answer of 0 from the root refuses the tab; the search goes on, and the press may end
        // at the page.
        if (SendToRoot(kMessageTabChanging, i) == 0)
            continue;
        // Pressing the current tab makes no sound. The handle must also be a valid index into the
        // sound table before it is played.
        if (i != m_current) {
            if (CSkin* skin = tab->GetSkin())
                if (const CSkinPart* part = skin->GetPart(1))
                    if (part->GetHandle() >= 0 && part->GetHandle() < static_cast<int32_t>(Toolkit().Sounds().size()))
                        Toolkit().Host().PlayInterfaceSound(part->GetHandle());
        }
        Switch(i);
        return 1;
    }
    return ToPage(&CUIElement::OnLeftDown, x, y, buttons, 0);
}

void CTabControl::SetFocusedChild(CUIElement* child, int capture)
{
    // The control keeps no focused child of its own; the page has already recorded it.
    if (m_owner != nullptr)
        m_owner->SetFocusedChild(child != nullptr ? this : nullptr, capture);
}

CUIElement* CTabControl::FindItem(int32_t id)
{
    if (id == m_id)
        return this;
    // Hidden pages are searched too, and the first match in page order wins.
    for (const TRefPtr<CTabPage>& page : m_pages)
        if (CUIElement* found = page->GetItem(id))
            return found;
    return nullptr;
}

int CTabControl::OnMnemonic(char16_t character)
{
    TRefPtr<CUIElement> held(this);
    // The visible page comes first, so a letter it uses hides the same letter on a tab.
    if ((m_state & kControlHidden) == 0)
        if (CTabPage* page = CurrentPage())
            if (page->HandleMnemonic(character) != 0)
                return 1;
    char16_t lower = character;
    // Only A to Z are folded, so F finds a tab whose mnemonic is f, while letters outside that
    // range must match exactly.
    if (lower >= u'A' && lower <= u'Z')
        lower = static_cast<char16_t>(lower - u'A' + u'a');
    for (int32_t i = 0; i < static_cast<int32_t>(m_tabs.size()); ++i) {
        CTabItem* tab = GetTab(i);
        if (tab == nullptr || tab->GetMnemonic() != lower)
            continue;
        const SUiRect& r = tab->GetRect();
        // A press at the tab's centre goes through the same question to the root and the same
        // sound as the mouse: a tab at 100..160 by 20..44 is pressed at 130, 32. The character
        // counts as used even if the root refuses.
        OnLeftDown((r.left + r.right) / 2, (r.top + r.bottom) / 2, 0);
        return 1;
    }
    return 0;
}
