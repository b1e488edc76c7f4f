#pragma once
// CTabControl: a row of tabs above a body; each tab owns a page (CTabPage, a dialog embedded in
// the control) holding controls. A press on a tab or its mnemonic asks the root dialog's
// procedure for permission (message -552, wparam the control's id, lparam the tab; an answer of 0
// vetoes) and then shows that tab's page; only the current page is shown, hidden pages keep their
// controls and state. The page's controls report to the dialog that holds the tab control.
//
// The tab skin is named by word 0 of record 2 of part 0 of the control's skin; the current tab is
// drawn with its part 1, the others with part 0, and part 1's handle names the sound of a switch.

#include "ui/controls/control.h"
#include "ui/dialog.h"

#include <cstdint>
#include <vector>

constexpr int32_t kTabControlSkin = 8;
constexpr int32_t kTabPageSkin = 21;
constexpr uint32_t kMessageTabChanging = static_cast<uint32_t>(-552);

class CTabControl;

class CTabItem : public CUIElement {
public:
    CTabItem(CTabControl* owner, const CRefWString& title);
    int GetState() override;
    CRefWString GetDisplayText() override { return m_title; }
    CUIElement* GetParentDialog() override;
    int32_t GetMnemonic() const { return m_mnemonic; }
    void DropOwner() { m_owner = nullptr; }

private:
    CTabControl* m_owner; // not counted
    CRefWString m_title;
    int32_t m_mnemonic;
};

class CTabPage : public CDialog {
public:
    // A null skin means entry 21.
    int Create(uint32_t style, const SUiRect& rect, CSkin* skin);
    CUIElement* GetParentDialog() override { return m_pageOwner; }
    void SetFocusedChild(CUIElement* child, int capture) override;
    int ShowWindow(int show) override;
    int32_t SendMessage(uint32_t message, int32_t wparam, int32_t lparam) override;
    void SetPageOwner(CUIElement* owner) { m_pageOwner = owner; }

private:
    CUIElement* m_pageOwner = nullptr; // not counted: the owner holds the page
};

class CTabControl : public CControl {
public:
    ~CTabControl() override;

    // A null skin means entry 8. The top edge moves down so that the tab row lies above the body.
    bool Create(uint32_t style, const SUiRect& rect, CDialog* parent, int32_t id, CSkin* skin);
    // A null title takes the page's own; a null tab skin the control's. 0 for an index outside
    // 0..count or a tab that cannot be placed; the new page becomes current.
    int InsertPage(int32_t index, CTabPage* page, const CRefWString* title, CSkin* tabSkin);
    int DeletePage(int32_t index);
    // Shows page `index` (clamped into the pages) without asking; answers the previous index.
    int32_t SelectPage(int32_t index);

    CUIElement* GetChild(int32_t index) override;
    CUIElement* ElementFromPoint(int32_t x, int32_t y) override;
    int OnMouseMove(int32_t x, int32_t y, uint32_t buttons) override;
    int OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t buttons) override;
    int OnLeftDown(int32_t x, int32_t y, uint32_t buttons) override;
    int OnLeftUp(int32_t x, int32_t y, uint32_t buttons) override;
    int OnRightDown(int32_t x, int32_t y, uint32_t buttons) override;
    int OnRightUp(int32_t x, int32_t y, uint32_t buttons) override;
    int OnMiddleDown(int32_t x, int32_t y, uint32_t buttons) override;
    int OnMiddleUp(int32_t x, int32_t y, uint32_t buttons) override;
    int OnLeftClick(int32_t x, int32_t y, uint32_t buttons) override;
    int OnLeftDoubleClick(int32_t x, int32_t y, uint32_t buttons) override;
    int OnRightClick(int32_t x, int32_t y, uint32_t buttons) override;
    int OnRightDoubleClick(int32_t x, int32_t y, uint32_t buttons) override;
    int OnMiddleClick(int32_t x, int32_t y, uint32_t buttons) override;
    int OnMiddleDoubleClick(int32_t x, int32_t y, uint32_t buttons) override;
    int OnKeyDown(uint32_t key, uint32_t flags) override;
    int OnKeyUp(uint32_t key, uint32_t flags) override;
    void SetFocusedChild(CUIElement* child, int capture) override;
    CUIElement* FindItem(int32_t id) override;
    int OnMnemonic(char16_t character) override;

    int32_t GetCurrent() const { return m_current; }
    int32_t GetPageCount() const { return static_cast<int32_t>(m_pages.size()); }
    CTabPage* GetPage(int32_t index) const;
    CTabItem* GetTab(int32_t index) const;

private:
    CSkin* TabSkin() const;
    CTabPage* CurrentPage() const { return GetPage(m_current); }
    // Makes `index` current: the old tab and page follow (page hidden), then the new ones.
    void Switch(int32_t index);
    int ToPage(int (CUIElement::*operation)(int32_t, int32_t, uint32_t), int32_t x, int32_t y, uint32_t buttons,
               int none);

    std::vector<TRefPtr<CTabPage>> m_pages;
    std::vector<TRefPtr<CTabItem>> m_tabs;
    int32_t m_current = -1;
};
