#pragma once
// CScrollView: a control with a content area and at most one horizontal bar along its bottom
// edge, one vertical bar along its right edge and a corner piece where both meet. The owner sets
// the scroll ranges whenever its content or visible size changes; bars are created, re-created
// shorter or longer and removed as the ranges ask, never resized in place, and keep their range,
// position and (when only shortened) disabled state through a re-creation. The bars report to the
// view (OnBarNotify) instead of the dialog procedure, and the view hands its focus and captured
// mouse events to one inner child (a bar while it is dragged, or a derived class's piece).
//
// The view's skin names its pieces in record 2 of part 0: word 0 the horizontal bar skin, word 1
// the vertical bar skin, word 2 the corner skin (entry 12 when it names none).

#include "ui/controls/scroll_bar.h"

#include <cstdint>

// State bits of scroll views.
constexpr uint32_t kViewAlwaysVertical = 0x10000;
constexpr uint32_t kViewAlwaysHorizontal = 0x20000;
constexpr uint32_t kViewNeverVertical = 0x40000;
constexpr uint32_t kViewNeverHorizontal = 0x80000;
constexpr int32_t kScrollCornerSkin = 12;

class CScrollView;

// A scroll bar held by a view: it is out of the dialog's child list, asks the view for focus and
// capture and reports its position to the view.
class CViewScrollBar : public CScrollBar {
public:
    explicit CViewScrollBar(CScrollView* view) : m_view(view) {}
    CUIElement* GetParentDialog() override;
    int NotifyPosition(int32_t position, int final) override;
    void DropView() { m_view = nullptr; }

private:
    CScrollView* m_view; // not counted: the view holds the bar
};

class CScrollView : public CControl {
public:
    ~CScrollView() override;

    bool Create(uint32_t state, const SUiRect& rect, CSkin* skin, CDialog* parent, int32_t id, uint32_t placeFlags);
    // Set the range (minimum, maximum) of a bar: create, re-create or remove bars as the range and
    // the state bits ask. SetHorizontalScroll answers 0 when the view is too low for a bar.
    bool SetHorizontalScroll(int32_t minimum, int32_t maximum);
    bool SetVerticalScroll(int32_t minimum, int32_t maximum);

    CUIElement* GetChild(int32_t index) override;
    CUIElement* ElementFromPoint(int32_t x, int32_t y) override;
    int OnMouseMove(int32_t x, int32_t y, uint32_t buttons) override;
    int OnLeftUp(int32_t x, int32_t y, uint32_t buttons) override;
    int OnFocus(int gained) override;
    CUIElement* GetFocusedChild(int* capture) override;
    void SetFocusedChild(CUIElement* child, int capture) override;
    SUiRect GetClientRect() override;
    SUiRect GetContentRect() override;
    virtual int OnBarNotify(CScrollBar* bar, int32_t position, int final);
    virtual int OnHScroll(int32_t /*position*/, int /*final*/) { return 0; }
    virtual int OnVScroll(int32_t /*position*/, int /*final*/) { return 0; }

    CScrollBar* GetHorizontalBar() const { return m_hBar; }
    CScrollBar* GetVerticalBar() const { return m_vBar; }
    CUIElement* GetCorner() const { return m_corner; }
    CUIElement* GetFocusedInner() const { return m_inner; }

protected:
    // The children of the scroll view itself, counted from `index` 0 (derived views put their own
    // children first).
    CUIElement* GetViewChild(int32_t index);
    // Forgets the inner child without telling anyone.
    void ForgetInner();
    int32_t Border(int side) const; // 0 left, 1 top, 2 right, 3 bottom

private:
    CSkin* BarSkin(bool vertical) const;
    CSkin* CornerSkin() const;
    CViewScrollBar* MakeBar(bool vertical, const SUiRect& rect, CSkin* skin);
    void RemoveBar(CViewScrollBar** bar);
    void RemoveCorner();
    void BuildCorner();
    // Replaces a bar by one on a new rectangle, keeping range and position (and the disabled bit
    // when asked).
    void RecreateBar(CViewScrollBar** bar, bool vertical, const SUiRect& rect, bool keepDisabled);
    SUiRect HorizontalBarRect() const;
    int32_t FixedHeight(const CSkin* skin) const;
    int32_t FixedWidth(const CSkin* skin) const;

    CViewScrollBar* m_hBar = nullptr; // counted
    CViewScrollBar* m_vBar = nullptr; // counted
    CControlPart* m_corner = nullptr; // counted
    CUIElement* m_inner = nullptr;    // counted
};
