#pragma once
// CListBox: a vertical list of text items (plain or with markup), one element per shown item,
// with single, multiple, extended or no selection, keys, mouse, drag scrolling with the right or
// middle button, the wheel, and scroll bars that come and go with the content (it is a scroll
// view). Items are kept in parallel arrays (text, measured size, data byte, selection flag);
// only the shown rows have elements, rebuilt when the rows on screen change.
//
// Notifications to the root dialog's procedure (wparam the list's id): 17 the selection changed
// (lparam the item), 277 the top index changed (lparam the new top), 515 a double click or Enter
// on an item, 517 and 520 right and middle releases (lparam y << 16 | x).
//
// CDropList is the list of a combo box: it answers to the combo box instead of a dialog.

#include "core/text/ref_string.h"
#include "ui/controls/scroll_view.h"
#include "ui/text/text_measure.h"

#include <cstdint>
#include <vector>

// State bits of list boxes (beyond those of scroll views).
constexpr uint32_t kListFocused = 0x2;
constexpr uint32_t kListModeMask = 0x300000;
constexpr uint32_t kListSingle = 0x0;
constexpr uint32_t kListNoSelection = 0x100000;
constexpr uint32_t kListMultiple = 0x200000;
constexpr uint32_t kListExtended = 0x300000;
constexpr uint32_t kListSorted = 0x400000;
constexpr uint32_t kListDragArmed = 0x800000;
constexpr uint32_t kListDragging = 0x1000000;
constexpr uint32_t kListKeepsFocus = 0x2000000;
constexpr uint32_t kListMarkup = 0x4000000;
constexpr int32_t kListBoxSkin = 6;

// List notifications.
constexpr uint32_t kMessageListSelection = 17;
constexpr uint32_t kMessageListTop = 277;
constexpr uint32_t kMessageListActivate = 515;

class CListBox;

// The texts of a list's items, owned here. Each text is held apart so that an insertion or
// deletion in a long list moves pointers, not strings.
class CListTexts {
public:
    CListTexts() = default;
    CListTexts(const CListTexts&) = delete;
    CListTexts& operator=(const CListTexts&) = delete;
    ~CListTexts() { Clear(); }
    size_t size() const { return m_texts.size(); }
    const CRefWString& operator[](size_t index) const { return *m_texts[index]; }
    void Insert(size_t index, const CRefWString& text);
    void Erase(size_t index);
    void Clear();
    // The first index whose text compares greater (code units, case-sensitive) than the text.
    size_t UpperBound(const CRefWString& text) const;

private:
    std::vector<CRefWString*> m_texts;
};

// The element of one shown item: drawn with skin part ((data byte & 0x3F) << 8) + 1, one less
// while selected.
class CListItem : public CUIElement {
public:
    CListItem(CListBox* owner, const CRefWString& text, int32_t scrollX, uint32_t state)
        : m_owner(owner), m_text(text), m_scrollX(scrollX), m_state(state)
    {
    }
    int GetState() override;
    CRefWString GetDisplayText() override { return m_text; }
    uint32_t GetTextFormat() override;
    void GetTextScroll(uint32_t format, int32_t* x, int32_t* y) override;
    CUIElement* GetParentDialog() override;
    void SetSelectedLook(bool selected);
    bool IsShownSelected() const { return (m_state & 1) == 0; }
    void SetScrollX(int32_t x) { m_scrollX = x; }
    void DropOwner() { m_owner = nullptr; }

private:
    CListBox* m_owner; // not counted
    CRefWString m_text;
    int32_t m_scrollX;
    uint32_t m_state;
};

class CListBox : public CScrollView {
public:
    ~CListBox() override;

    // Resource styles: 0x4000 no selection, else 0x8 multiple, else 0x800 extended; 0x2 sorted;
    // 0x1000 or WS_VSCROLL always a vertical bar, WS_HSCROLL always a horizontal one, 0x10 / 0x20
    // never one; without 0x400 the list keeps the focus after a click; WS_BORDER markup items.
    // A null skin means entry 6.
    bool Create(uint32_t style, const SUiRect& rect, CDialog* parent, int32_t id, CSkin* skin);

    // At the index (the count or -1 appends); 0 for any other index outside 0..count.
    int InsertString(int32_t index, const CRefWString& text, uint8_t data = 0);
    int DeleteString(int32_t index);
    int AddStrings(const std::vector<CRefWString>& texts);
    int AddStringsA(const std::vector<const char*>& texts);
    void ResetContent();
    using CScrollView::GetText;
    int32_t GetText(int32_t index, CRefWString* out) const;
    int32_t FindStringExact(int32_t start, const CRefWString& text) const;
    int ScrollToItem(int32_t index);
    // Any index is taken and clamped into the list (a too large one shows the last page).
    void SetTopIndex(int32_t index);
    int32_t ItemFromPoint(int32_t x, int32_t y);
    void SizeToContent(int32_t width);
    // Items from the top that meet the client area (the one crossing its bottom counted); their
    // height in *total.
    int32_t CountFitting(int32_t* total);
    int SetSel(int32_t index, int state);
    virtual int32_t SetCurSel(int32_t index);
    virtual int Notify(uint32_t code, int32_t lparam);

    CUIElement* GetChild(int32_t index) override;
    int OnMouseMove(int32_t x, int32_t y, uint32_t buttons) override;
    int OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t buttons) override;
    int OnLeftDown(int32_t x, int32_t y, uint32_t buttons) override;
    int OnLeftUp(int32_t x, int32_t y, uint32_t buttons) override;
    int OnRightDown(int32_t x, int32_t y, uint32_t buttons) override;
    int OnRightUp(int32_t x, int32_t y, uint32_t buttons) override;
    int OnMiddleDown(int32_t x, int32_t y, uint32_t buttons) override;
    int OnMiddleUp(int32_t x, int32_t y, uint32_t buttons) override;
    int OnLeftDoubleClick(int32_t x, int32_t y, uint32_t buttons) override;
    int OnKeyDown(uint32_t key, uint32_t flags) override;
    int OnFocus(int gained) override;
    void SetFocusedChild(CUIElement* child, int capture) override;
    int Enable(int enable) override;
    int OnHScroll(int32_t position, int final) override;
    int OnVScroll(int32_t position, int final) override;

    int32_t GetCount() const { return static_cast<int32_t>(m_texts.size()); }
    int32_t GetTopIndex() const { return m_top; }
    int32_t GetCurSel() const { return m_selected; }
    bool IsSelected(int32_t index) const;
    uint32_t GetMode() const { return m_state & kListModeMask; }
    int32_t GetShownCount() const { return static_cast<int32_t>(m_items.size()); }
    CListItem* GetItemElement(int32_t row) const;
    // The largest top index that still fills the client area.
    int32_t MaxTop();

protected:
    // The item format of measuring and drawing.
    uint32_t ItemFormat() const;
    CSkin* ItemSkin() const;
    CGameFont* ItemFont() const;
    STextSize Measure(const CRefWString& text) const;
    // Rebuilds the elements of the shown rows over the client area.
    void BuildItems();
    // The element of an item with its top edge at `top`, cut at the client bottom.
    TRefPtr<CListItem> MakeItem(int32_t index, int32_t top);
    void DropLastRow();
    // Remakes a last row that is cut or past the bottom and adds rows until the area is covered.
    void FillRows();
    // One item came or went among the shown rows: the rows below move, the bottom is filled.
    void RowInserted(int32_t index);
    void RowDeleted(int32_t row);
    // Sets the bars from the content; true when the client area changed.
    bool UpdateBars();
    // Moves the top (kept in 0..MaxTop), rebuilds and follows with the thumb; whether it moved.
    bool MoveTop(int32_t top);
    void FollowThumb();
    int32_t ShownRow(int32_t index) const; // the row of a shown item, or -1
    void ShowSelectedLook(int32_t index, bool selected);
    void SetFlag(int32_t index, bool selected, bool notify);
    int32_t HitItem(int32_t x, int32_t y) const;
    int32_t Widest() const;
    bool DragScroll(int32_t x, int32_t y);
    int ReleaseButton(int32_t x, int32_t y, uint32_t buttons, uint32_t message);

    CListTexts m_texts;
    std::vector<STextSize> m_sizes;
    std::vector<uint8_t> m_flags;
    std::vector<uint8_t> m_data;
    int64_t m_totalHeight = 0;
    mutable int32_t m_widest = 0;      // the widest measured item, worked out again after its deletion
    mutable int32_t m_widestCount = 0; // items that wide
    mutable bool m_widestStale = false;
    int32_t m_selected = -1;
    std::vector<TRefPtr<CListItem>> m_items;
    int32_t m_top = 0;
    int32_t m_scrollX = 0;
    int32_t m_dragX = 0;
    int32_t m_dragY = 0;
};

class CComboBox;

class CDropList : public CListBox {
public:
    // Made as a pop-up list with id 0 and taken out of the parent's child list. A null skin means
    // entry 6.
    bool Create(const SUiRect& rect, CDialog* parent, CComboBox* combo, bool visible, bool disabled, bool markup,
                bool noVertical, bool noHorizontal, CSkin* skin);
    CUIElement* GetParentDialog() override;
    int OnLeftDown(int32_t x, int32_t y, uint32_t buttons) override;
    int OnKeyDown(uint32_t key, uint32_t flags) override;
    int Notify(uint32_t code, int32_t lparam) override;
    void DropCombo() { m_combo = nullptr; }

private:
    CComboBox* m_combo = nullptr; // not counted: the combo box holds the list
};
