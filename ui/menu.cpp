/*
 * Builds, places and runs menus as a tree, in which a CMenu is itself an item (its title) and
 * keeps the items below it, linked back by m_parent. Opening places the windows of the whole tree
 * at once, with submenu lists hidden; showing or closing a list later only switches hidden bits.
 * Mouse and focus events reach single items, which climb to the root, because its tracked item
 * marks the menu as active. A press starts the tracking; choosing a command, pressing outside or
 * losing the focus ends it. The outcome goes as a message to the root's procedure.
 */
#include "ui/menu.h"

#include "core/text/code_page.h"
#include "core/text/translation.h"
#include "ui/skin.h"
#include "ui/text/text_measure.h"
#include "ui/toolkit.h"

#include <algorithm>

namespace {

// Design sizes of menus: item rows 16 high, bar titles 100 wide every 200.
constexpr float kItemHeight = 16.0f;
constexpr float kBarTitleWidth = 100.0f;
constexpr float kBarTitleStep = 200.0f;
// Text format of the measured item texts: left, vertically centred, single line.
constexpr uint32_t kItemTextFormat = 5;
constexpr int32_t kMaxMenuText = 260;

int32_t AnswerOne(CMenu*, uint32_t, int32_t, int32_t) { return 1; }

CSkin* MenuSkin(CSkin* skin) { return skin != nullptr ? skin : Toolkit().GetSkin(kMenuSkin); }

} // namespace

// ---- CMenuItem ----

int CMenuItem::GetState() { return (m_state & kMenuHidden) != 0 ? -1 : static_cast<int>(m_state & kMenuLookMask); }

uint32_t CMenuItem::GetTextFormat() { return kItemTextFormat; }

CUIElement* CMenuItem::GetParentDialog() { return m_parent; }

CMenu* CMenuItem::GetRootMenu()
{
    CMenuItem* item = this;
    while (item->m_parent != nullptr)
        item = item->m_parent;
    return item->AsMenu();
}

// The state is rebuilt from nothing, so shown, hidden and highlight bits are lost. Call this
// before placing the item and before setting further bits, as InsertItem does.
void CMenuItem::SetItem(CMenu* parent, uint32_t flags, int32_t command, const char* text)
{
    m_parent = parent;
    m_command = command;
    m_text = text != nullptr ? CRefWString(Translate(text)) : CRefWString();
    uint32_t state = 0;
    if ((flags & kMenuFlagDisabled) != 0)
        state |= kMenuDisabled;
    // A bar break does not split the menu here: it marks an item whose check OnLeftUp toggles when
    // it is chosen.
    if ((flags & kMenuFlagBarBreak) != 0)
        state |= kMenuCheckable;
    if ((flags & kMenuFlagChecked) != 0)
        state |= kMenuChecked | kMenuCheckable;
    if ((flags & kMenuFlagSubmenu) != 0)
        state |= kMenuHasSubmenu;
    if ((flags & kMenuFlagSeparator) != 0)
        state |= kMenuSeparator;
    m_state = state;
}

void CMenuItem::SetShown(bool shown)
{
    if (shown)
        m_state |= kMenuShown;
    else
        m_state &= ~kMenuShown;
}

void CMenuItem::Dismiss()
{
    if ((m_state & kMenuShown) != 0) {
        TRefPtr<CUIElement> held(this);
        Toolkit().RemoveTopWindow(this);
        SetShown(false);
    }
}

bool CMenuItem::Popup(const SUiRect& rect, uint32_t layoutFlags, CSkin* skin)
{
    CToolkit& toolkit = Toolkit();
    if ((m_state & kMenuShown) != 0) {
        TRefPtr<CUIElement> held(this);
        toolkit.RemoveTopWindow(this);
        SetShown(false);
    }
    // These bits belong to one placement, so the old ones are dropped and those of layoutFlags
    // taken. This has to happen before FitRectToSkin, which is given the state.
    constexpr uint32_t kTaken = kMenuColumnFirst | kMenuColumnLast | kMenuHidden;
    m_state = (m_state & ~kTaken) | (layoutFlags & kTaken);
    // For a title the checked bit comes from the placement too. For a plain item it is the check
    // mark toggled by choosing it, and it survives.
    if ((m_state & kMenuHasSubmenu) != 0)
        m_state = (m_state & ~kMenuChecked) | (layoutFlags & kMenuChecked);
    skin = MenuSkin(skin);
    SUiRect placed = rect;
    FitRectToSkin(&placed, skin, m_state);
    if (!Place(placed, skin))
        return false;
    toolkit.AppendWindow(this);
    SetShown(true);
    Refresh();
    return true;
}

void CMenuItem::Highlight(CMenuItem* item)
{
    if (CMenu* root = GetRootMenu())
        root->Highlight(item);
}

void CMenuItem::Unhighlight(CMenuItem* item)
{
    if (CMenu* root = GetRootMenu())
        root->Unhighlight(item);
}

// Searches the items below the root, not the root's own window. Null means that the point lies on
// no visible item.
CMenuItem* CMenuItem::ItemAt(int32_t x, int32_t y)
{
    CMenu* root = GetRootMenu();
    if (root == nullptr)
        return nullptr;
    // Depth first: the lists of open submenus lie over their titles' neighbours.
    struct SSearch {
        static CMenuItem* In(CMenu* menu, int32_t x, int32_t y)
        {
            for (int32_t i = 0; i < menu->GetItemCount(); ++i) {
                CMenuItem* item = menu->GetItem(i);
                if (CMenu* sub = item->AsMenu())
                    if (CMenuItem* inner = In(sub, x, y))
                        return inner;
                // One comparison demands the shown bit set and the hidden and separator bits
                // clear. Items of closed lists are placed windows too, so without it invisible
                // items would be hit. Disabled items do count as hits.
                if ((item->m_state & (kMenuShown | kMenuHidden | kMenuSeparator)) == kMenuShown && item->HitTest(x, y))
                    return item;
            }
            return nullptr;
        }
    };
    return SSearch::In(root, x, y);
}

void CMenuItem::CloseLists()
{
    CMenu* root = GetRootMenu();
    if (root == nullptr)
        return;
    TRefPtr<CUIElement> held(this);
    root->HideSubmenus();
    if (CMenuItem* tracked = root->GetTracked())
        root->Unhighlight(tracked);
    // Tracking ends before the focus is given up, so OnFocus then finds no tracked item and sends
    // no closed message of its own.
    root->SetTracked(nullptr);
    // The focus goes when one of this menu's items holds it.
    CToolkit& toolkit = Toolkit();
    for (CUIElement* e = toolkit.GetFocusElement(); e != nullptr; e = e->GetParentDialog())
        if (e == root) {
            toolkit.SetFocusElement(nullptr, 0);
            break;
        }
}

int CMenuItem::OnLeftDown(int32_t x, int32_t y, uint32_t)
{
    CMenu* root = GetRootMenu();
    if (root == nullptr)
        return 0;
    TRefPtr<CUIElement> held(this);
    // No tracked item means that the menu is idle. This press activates it and takes the focus, so
    // that losing the focus later can close the menu through OnFocus.
    if (root->GetTracked() == nullptr) {
        root->SetTracked(this);
        Toolkit().SetFocusElement(this, 1);
        if (CMenu* menu = AsMenu())
            menu->ShowItems();
        return 1;
    }
    CMenuItem* item = ItemAt(x, y);
    if (item == nullptr) {
        CloseLists();
        root->Send(kMenuClosedMessage, 0, 0);
        return 1;
    }
    root->SetTracked(item);
    if (CMenu* menu = item->AsMenu())
        menu->ShowItems();
    return 1;
}

int CMenuItem::OnMouseMove(int32_t x, int32_t y, uint32_t)
{
    CMenu* root = GetRootMenu();
    if (root == nullptr || root->GetTracked() == nullptr)
        return -1;
    CMenuItem* item = ItemAt(x, y);
    if (item == nullptr) {
        if (CMenuItem* tracked = root->GetTracked())
            root->Unhighlight(tracked);
        // The root itself is tracked while the pointer is off the items. Null would mean an idle
        // menu, and the next move would no longer be followed.
        root->SetTracked(root);
        return -1;
    }
    const bool wasTracked = root->GetTracked() == item;
    root->Highlight(item);
    root->SetTracked(item);
    // In a bar, the first move onto another title only highlights it, and the next move over it
    // opens its list. A root opened as a list opens its sublists at once.
    if (CMenu* menu = item->AsMenu())
        if (wasTracked || (root->m_state & kMenuHasSubmenu) != 0)
            menu->ShowItems();
    return -1;
}

int CMenuItem::OnLeftUp(int32_t x, int32_t y, uint32_t)
{
    CMenu* root = GetRootMenu();
    if (root == nullptr)
        return 0;
    CMenuItem* item = ItemAt(x, y);
    // A release on a title, a disabled item or no item is consumed without closing anything, so a
    // list opened by the press stays open.
    if (item == nullptr || item->AsMenu() != nullptr || (item->m_state & (kMenuDisabled | kMenuSeparator)) != 0)
        return 1;
    TRefPtr<CMenuItem> chosen(item);
    TRefPtr<CMenu> heldRoot(root);
    CloseLists();
    // The check flips before the message goes out, so the procedure already finds the new state.
    if ((chosen->m_state & kMenuCheckable) != 0) {
        chosen->m_state ^= kMenuChecked;
        chosen->Refresh();
    }
    root->Send(kMenuCommandMessage, chosen->m_command, 0);
    return 1;
}

int CMenuItem::OnFocus(int gained)
{
    CMenu* root = GetRootMenu();
    if (gained == 0 && root != nullptr && root->GetTracked() != nullptr) {
        TRefPtr<CMenu> held(root);
        CloseLists();
        root->Send(kMenuClosedMessage, 0, 0);
    }
    return 1;
}

// ---- CMenu ----

CMenu::CMenu() { m_procedure = &AnswerOne; }

CMenu::CMenu(const std::vector<platform::SMenuTemplateItem>& items) : CMenu() { BuildMenuFromResource(items); }

CMenu::~CMenu()
{
    ReleaseRef(&m_tracked);
    // Items referenced elsewhere can outlive the menu. With the link cleared, GetRootMenu stops at
    // them instead of following a dead pointer.
    for (CMenuItem* item : m_items)
        item->m_parent = nullptr;
}

// Replaces the current items; those still shown are dismissed before the array is emptied. For a
// popup entry the constructor calls this again with the entry's own items, so submenus can be
// nested.
int CMenu::BuildMenuFromResource(const std::vector<platform::SMenuTemplateItem>& items)
{
    for (CMenuItem* item : m_items)
        item->Dismiss();
    m_items.SetSize(0);
    SetShown(false);
    for (const platform::SMenuTemplateItem& r : items) {
        uint32_t flags = kMenuFlagAlways;
        if (r.IsSeparator())
            flags |= kMenuFlagSeparator;
        if (r.IsPopup())
            flags |= kMenuFlagSubmenu;
        if ((r.flags & platform::SMenuTemplateItem::kChecked) != 0)
            flags |= kMenuFlagChecked;
        if ((r.flags & (platform::SMenuTemplateItem::kGrayed | platform::SMenuTemplateItem::kDisabled)) != 0)
            flags |= kMenuFlagGrayed | kMenuFlagDisabled;
        if ((r.flags & platform::SMenuTemplateItem::kBarBreak) != 0)
            flags |= kMenuFlagBarBreak;
        char text[kMaxMenuText + 1];
        WideToCodePage(text, r.text.c_str(), kMaxMenuText + 1);
        if (r.IsPopup()) {
            TRefPtr<CMenu> sub = TRefPtr<CMenu>::Adopt(new CMenu(r.items));
            InsertItem(-1, flags, sub.Get(), -1, text);
        } else {
            InsertItem(-1, flags, nullptr, r.command, r.IsSeparator() ? nullptr : text);
        }
    }
    return 1;
}

bool CMenu::InsertItem(int32_t index, uint32_t flags, CMenu* submenu, int32_t command, const char* text)
{
    // -1 appends. Otherwise the index may equal the count: with 3 items, 0 to 3 are accepted.
    if (index != -1 && (index < 0 || index > m_items.GetCount()))
        return false;
    TRefPtr<CMenuItem> item;
    if ((flags & kMenuFlagSubmenu) != 0 && submenu != nullptr) {
        submenu->SetItem(this, flags, -1, text);
        submenu->m_state |= kMenuChecked;
        item = TRefPtr<CMenuItem>(submenu);
    } else {
        item = TRefPtr<CMenuItem>::Adopt(new CMenuItem);
        item->SetItem(this, flags & ~kMenuFlagSubmenu, command, text);
    }
    m_items.InsertAt(index == -1 ? m_items.GetCount() : index, item.Get());
    return true;
}

void CMenu::SetTracked(CMenuItem* item)
{
    // Adding the new reference first matters when the item is already the tracked one, since
    // releasing first could destroy it.
    if (item != nullptr)
        item->AddRef();
    ReleaseRef(&m_tracked);
    m_tracked = item;
}

int32_t CMenu::Send(uint32_t message, int32_t wparam, int32_t lparam)
{
    return m_procedure != nullptr ? m_procedure(this, message, wparam, lparam) : 1;
}

bool CMenu::Open(SUiRect* anchor, MenuProc procedure, uint32_t layoutFlags, int32_t parameter)
{
    if (m_parent != nullptr || anchor == nullptr)
        return false;
    m_procedure = procedure != nullptr ? procedure : &AnswerOne;
    SetTracked(nullptr);
    // On the root this bit tells a list from a bar. Popup, OnMouseMove and HideSubmenus read it,
    // so it is set before anything is placed.
    if ((layoutFlags & kMenuLayoutList) != 0)
        m_state |= kMenuHasSubmenu;
    else
        m_state &= ~kMenuHasSubmenu;
    if (!Popup(*anchor, layoutFlags, nullptr))
        return false;
    // A bar reports where its row ends.
    if ((layoutFlags & kMenuLayoutList) == 0) {
        const float step = kBarTitleStep * Toolkit().GetHorizontalScale();
        int32_t titles = 0;
        for (CMenuItem* item : m_items)
            titles += (item->m_state & kMenuSeparator) == 0 ? 1 : 0;
        if ((layoutFlags & kMenuLayoutLeftward) != 0)
            anchor->left = anchor->right - static_cast<int32_t>(step * static_cast<float>(titles));
        else
            anchor->right = anchor->left + static_cast<int32_t>(step * static_cast<float>(titles));
    }
    Send(kMenuOpenedMessage, 0, parameter);
    return true;
}

// A bar places only its titles, no window for the root. A submenu, or a root opened as a list,
// places its own title first, since the list is laid out around m_rect.
bool CMenu::Popup(const SUiRect& rect, uint32_t layoutFlags, CSkin* skin)
{
    CToolkit& toolkit = Toolkit();
    if (m_parent == nullptr && (layoutFlags & kMenuLayoutList) == 0) {
        // A bar: the titles in a row from the anchor's left (or right) edge.
        const int32_t height = static_cast<int32_t>(kItemHeight * toolkit.GetVerticalScale());
        const int32_t width = static_cast<int32_t>(kBarTitleWidth * toolkit.GetHorizontalScale());
        const int32_t step = static_cast<int32_t>(kBarTitleStep * toolkit.GetHorizontalScale());
        const int32_t top = (layoutFlags & kMenuLayoutUpward) != 0 ? rect.bottom - height : rect.top;
        const bool leftward = (layoutFlags & kMenuLayoutLeftward) != 0;
        int32_t at = leftward ? rect.right : rect.left;
        bool placed = false;
        const int32_t count = m_items.GetCount();
        for (int32_t n = 0; n < count; ++n) {
            // Leftward, the last item is placed first, so the titles still read from left to
            // right: with the edge at 640, a width of 100 and a step of 200, three titles start at
            // 140, 340 and 540.
            CMenuItem* item = m_items[leftward ? count - 1 - n : n];
            if ((item->m_state & kMenuSeparator) != 0)
                continue;
            const SUiRect title =
                leftward ? SUiRect{at - width, top, at, top + height} : SUiRect{at, top, at + width, top + height};
            placed = item->Popup(title, layoutFlags, skin) || placed;
            at += leftward ? -step : step;
        }
        return placed;
    }
    if (!CMenuItem::Popup(rect, layoutFlags, skin))
        return false;
    uint32_t listFlags = layoutFlags | kMenuLayoutList;
    // The lists of submenus are placed hidden and wait for ShowItems; only a root list is visible
    // at once.
    if (m_parent != nullptr)
        listFlags |= kMenuHidden;
    return PopupList(m_rect, listFlags, skin);
}

bool CMenu::PopupList(const SUiRect& anchor, uint32_t flags, CSkin* skin)
{
    CToolkit& toolkit = Toolkit();
    CSkin* itemSkin = MenuSkin(skin);
    const int32_t screenWidth = static_cast<int32_t>(toolkit.Renderer().GetScreenWidth());
    const int32_t screenHeight = static_cast<int32_t>(toolkit.Renderer().GetScreenHeight());
    // A scale of 1/64 would give 0.25, cut to 0. The floor of 1 keeps the division that yields
    // perColumn valid.
    const int32_t itemHeight = std::max(1, static_cast<int32_t>(kItemHeight * toolkit.GetVerticalScale()));
    // The widest text with the frame of the item skin.
    CGameFont* font = itemSkin != nullptr ? itemSkin->GetPartFont(0) : nullptr;
    int32_t widest = 0;
    int32_t rows = 0;
    for (CMenuItem* item : m_items) {
        if ((item->m_state & kMenuSeparator) != 0)
            continue;
        ++rows;
        widest = std::max(widest, MeasureMarkupText(item->m_text.View(), kItemTextFormat, font, -1).width);
    }
    // A list without rows counts as success. Further down, zero rows would make perColumn zero,
    // and it is a divisor.
    if (rows == 0)
        return true;
    // m_fixedWidth is negative for a skin whose width is not scaled, so subtracting it adds the
    // frame: a text 90 wide and -8 give 98.
    const int32_t columnWidth = std::max(1, widest - (itemSkin != nullptr ? itemSkin->m_fixedWidth : 0));
    // Down from the anchor's top, or up from its bottom; turned when the other way has more room.
    bool upward = (flags & kMenuLayoutUpward) != 0;
    const int32_t roomDown = screenHeight - anchor.top, roomUp = anchor.bottom;
    int32_t room = upward ? roomUp : roomDown;
    if (rows * itemHeight > room && (upward ? roomDown : roomUp) > room) {
        upward = !upward;
        room = upward ? roomUp : roomDown;
    }
    int32_t perColumn = rows;
    // For example, 30 rows of 16 need 480; with 280 free a column takes 17, which makes two
    // columns of 17 and 13 rows.
    if (rows * itemHeight > room) {
        flags |= kMenuLayoutColumns;
        perColumn = std::max(1, room / itemHeight);
    }
    const int32_t columns = (rows + perColumn - 1) / perColumn;
    // Right of the anchor, or left of it; the other side when the columns do not fit.
    bool leftward = (flags & kMenuLayoutLeftward) != 0;
    auto fits = [&](bool left) {
        return left ? anchor.left - columns * columnWidth >= 0 : anchor.right + columns * columnWidth <= screenWidth;
    };
    if (!fits(leftward)) {
        // No item of the list has been placed yet, so a failure here leaves no half-built list.
        if (!fits(!leftward))
            return false;
        leftward = !leftward;
    }
    // The flags now carry the direction actually used, so the lists of deeper submenus start out
    // the same way.
    flags = upward ? flags | kMenuLayoutUpward : flags & ~kMenuLayoutUpward;
    flags = leftward ? flags | kMenuLayoutLeftward : flags & ~kMenuLayoutLeftward;
    // Marks of the first and last item of each column and of the items next to separators.
    const int32_t count = m_items.GetCount();
    // Marks go by item index, while rows are counted without separators. A mark that falls on a
    // neighbouring separator has no effect, as separators are not placed.
    std::vector<uint32_t> marks(static_cast<size_t>(count), 0);
    int32_t row = 0, previous = -1;
    for (int32_t i = 0; i < count; ++i) {
        if ((m_items[i]->m_state & kMenuSeparator) != 0) {
            if (previous >= 0)
                marks[static_cast<size_t>(previous)] |= kMenuColumnLast;
            if (i + 1 < count)
                marks[static_cast<size_t>(i + 1)] |= kMenuColumnFirst;
            continue;
        }
        if (row % perColumn == 0)
            marks[static_cast<size_t>(i)] |= kMenuColumnFirst;
        if (row % perColumn == perColumn - 1 || row == rows - 1)
            marks[static_cast<size_t>(i)] |= kMenuColumnLast;
        previous = i;
        ++row;
    }
    row = 0;
    for (int32_t i = 0; i < count; ++i) {
        CMenuItem* item = m_items[i];
        if ((item->m_state & kMenuSeparator) != 0)
            continue;
        const int32_t column = row / perColumn, inColumn = row % perColumn;
        // Columns grow away from the anchor: leftward, with its left edge at 300 and a width of
        // 98, column 0 starts at 202 and column 1 at 104.
        const int32_t left = leftward ? anchor.left - (column + 1) * columnWidth : anchor.right + column * columnWidth;
        const int32_t top = upward ? anchor.bottom - (inColumn + 1) * itemHeight : anchor.top + inColumn * itemHeight;
        // The flags can still hold the marks of the title this list belongs to, so these are
        // removed before the item's own are added.
        const uint32_t itemFlags = (flags & ~(kMenuColumnFirst | kMenuColumnLast)) | marks[static_cast<size_t>(i)];
        item->Popup({left, top, left + columnWidth, top + itemHeight}, itemFlags, skin);
        ++row;
    }
    return true;
}

void CMenu::Dismiss()
{
    for (CMenuItem* item : m_items)
        item->Dismiss();
    CMenuItem::Dismiss();
}

// Reveals this menu's direct items, whose windows Popup has already placed, so no layout is
// needed. Deeper lists stay hidden until ShowItems is called on their own menus.
void CMenu::ShowItems()
{
    for (CMenuItem* item : m_items)
        if ((item->m_state & kMenuHidden) != 0) {
            item->m_state &= ~kMenuHidden;
            item->Refresh();
        }
}

// The titles of a bar stay visible, while a root opened as a list has its own items hidden as
// well. The recursion reaches lists at every depth.
void CMenu::HideSubmenus()
{
    const bool rootBar = m_parent == nullptr && (m_state & kMenuHasSubmenu) == 0;
    for (CMenuItem* item : m_items) {
        if (CMenu* sub = item->AsMenu())
            sub->HideSubmenus();
        if (!rootBar && (item->m_state & kMenuSeparator) == 0 && (item->m_state & kMenuHidden) == 0) {
            item->m_state |= kMenuHidden;
            item->Refresh();
        }
    }
}

// Clears the old highlights, then marks the item and each title above it, from the outermost
// inwards. The root is left out, having no parent. A null item changes nothing.
void CMenu::Highlight(CMenuItem* item)
{
    if (item == nullptr)
        return;
    Unhighlight(nullptr);
    std::vector<CMenuItem*> chain;
    for (CMenuItem* i = item; i != nullptr; i = i->m_parent)
        if (i->m_parent != nullptr)
            chain.push_back(i);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (((*it)->m_state & kMenuHighlighted) == 0) {
            (*it)->m_state |= kMenuHighlighted;
            (*it)->Refresh();
        }
}

// The argument has no effect: passing the tracked item or null gives the same result.
void CMenu::Unhighlight(CMenuItem* /*item*/)
{
    // Every highlight under this menu goes.
    for (CMenuItem* i : m_items) {
        if ((i->m_state & kMenuHighlighted) != 0) {
            i->m_state &= ~kMenuHighlighted;
            i->Refresh();
        }
        if (CMenu* sub = i->AsMenu())
            sub->Unhighlight(nullptr);
    }
}
