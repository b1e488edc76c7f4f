#pragma once
// CAttachedText: a small text window attached to a control (a button's tooltip) or to any
// screen rectangle. It lives in the toolkit's top-level window list, above the dialogs, starts
// hidden and never takes the mouse. Each frame (OnTimer) it checks whether the pointer rests on
// its hot rectangle, over its owner when it has one: on the second frame that finds it there it
// shows next to the pointer, kept on the screen; it hides when the pointer leaves, and while its
// control is hidden or disabled (the suppressed bit) it never shows.
//
// The element is sized to its text (measured with the font of part 0 of its skin, marked-up
// when placed with kPlaceMarkup) plus the skin's frame.

#include "core/text/ref_string.h"
#include "ui/element.h"

#include <cstdint>

class CToolkit;

class CAttachedText : public CUIElement {
public:
    // State bits.
    static constexpr uint32_t kHidden = 0x4000;
    static constexpr uint32_t kAlive = 0x8000;
    static constexpr uint32_t kSwitchedOff = 0x10000; // suppressed with its control
    static constexpr uint32_t kMeasureMarkup = 0x1000000;
    static constexpr uint32_t kAlignRight = 0x20000000;
    static constexpr uint32_t kAlignCentre = 0x40000000;
    static constexpr uint32_t kNoHover = 0xFFFFFFFF;
    // Placement word of Layout: the low five bits 1 centred, 2 right aligned; markup text.
    static constexpr uint32_t kPlaceCentred = 1;
    static constexpr uint32_t kPlaceRight = 2;
    static constexpr uint32_t kPlaceMarkup = 0x800000;
    // The skin table entry of tooltips.
    static constexpr int32_t kTooltipSkin = 19;

    explicit CAttachedText(CToolkit& toolkit);

    // Takes the text, the hot rectangle and the owner (not counted), sizes the element to the
    // text at the anchor's top-left corner (the hot rectangle's without one), hides it and puts
    // it on top of the top-level windows; an entry it already had there is taken out first. A
    // null skin means the tooltip skin. 0 when the rectangle does not fit the skin.
    int Layout(const CRefWString& text, const SUiRect& hot, uint32_t placement, CSkin* skin, const SUiRect* anchor,
               CUIElement* owner);
    // Layout over the control's rectangle with the control as owner; a control then holds this
    // text as its attached element. A failed layout changes nothing.
    int Attach(const CRefWString& text, CUIElement* control, uint32_t placement = 0, CSkin* skin = nullptr,
               const SUiRect* anchor = nullptr);
    // on: may show again at the next rest; off: forgets the rest and hides a shown text.
    int SetVisible(int on);
    // Hidden with its control (suppressed; a shown text hides at once), and back.
    void HideWithControl();
    void ShowWithControl() { m_state &= ~kSwitchedOff; }
    // Leaves the top-level window list.
    virtual void Destroy();

    int Close() override
    {
        m_state &= ~kAlive;
        return 1;
    }
    int IsAlive() override { return (m_state & kAlive) != 0 ? 1 : 0; }
    bool HitTest(int32_t, int32_t) override { return false; }
    int GetState() override { return (m_state & kHidden) != 0 ? -1 : 0; }
    CRefWString GetDisplayText() override { return m_text; }
    uint32_t GetTextFormat() override;
    int GetLayer() override { return 1; }
    int OnTimer(uint32_t frame) override;

    uint32_t GetStateBits() const { return m_state; }
    const CRefWString& GetText() const { return m_text; }
    uint32_t GetHoverStart() const { return m_hoverStart; }
    const SUiRect& GetHoverArea() const { return m_hoverArea; }

protected:
    // The size the text takes in the font of the skin's part 0 (no width limit); false (0 x 0)
    // without a font.
    virtual bool MeasureText(const CRefWString& text, int32_t* width, int32_t* height) const;
    CToolkit& Kit() const { return m_toolkit; }

    CToolkit& m_toolkit;
    uint32_t m_state = 0xFFFFFFFF; // may not be shown before its layout
    CRefWString m_text;
    SUiRect m_hoverArea;
    CUIElement* m_owner = nullptr;
    int32_t m_lastX = 0, m_lastY = 0;
    uint32_t m_hoverStart = kNoHover;
};
