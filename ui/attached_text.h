#pragma once
// CAttachedText: a small text window attached to a control (a button's tooltip). It lives in the
// toolkit's top-level window list, above the dialogs, starts hidden and never takes the mouse;
// the elements derived from it decide each frame, in OnTimer, when it shows next to the mouse
// pointer. This is the part of it that tooltips need: the text, the owner and the rectangle
// over which the pointer rests (the owner's when the text was attached), the last pointer
// position and the frame at which the rest began, and switching it off with its control.
//
// The text is measured with the font of the skin's part 0 and sized to it plus the skin's frame;
// a text may hold several lines. Markup is not read: it is measured as plain characters.

#include "core/text/ref_string.h"
#include "ui/element.h"

#include <cstdint>

class CToolkit;

class CAttachedText : public CUIElement {
public:
    // State bits.
    static constexpr uint32_t kHidden = 0x4000;
    static constexpr uint32_t kSwitchedOff = 0x10000;
    static constexpr uint32_t kMeasureMarkup = 0x1000000;
    static constexpr uint32_t kNoHover = 0xFFFFFFFF;

    explicit CAttachedText(CToolkit& toolkit);

    // Takes the text, sizes the element to it, copies the owner's rectangle as the hover area,
    // forgets any rest, hides the element and appends it to the top-level windows. The owner is
    // not counted: the owner holds the text. 0 without an owner.
    int Attach(const CRefWString& text, CUIElement* owner, CSkin* skin);
    // on: may show again at the next rest; off: forgets the rest and hides a shown text.
    int SetVisible(int on);

    bool HitTest(int32_t, int32_t) override { return false; }
    int GetState() override { return (m_state & kHidden) != 0 ? -1 : 0; }
    CRefWString GetDisplayText() override { return m_text; }
    int GetLayer() override { return 1; }

    uint32_t GetStateBits() const { return m_state; }
    const CRefWString& GetText() const { return m_text; }
    uint32_t GetHoverStart() const { return m_hoverStart; }
    const SUiRect& GetHoverArea() const { return m_hoverArea; }

protected:
    // The size the text takes in the skin's font: the width of its longest line, and the lines
    // times the line height. False (0 x 0) without a font.
    virtual bool MeasureText(const CRefWString& text, int32_t* width, int32_t* height) const;
    CToolkit& Kit() const { return m_toolkit; }

    CToolkit& m_toolkit;
    uint32_t m_state = kHidden;
    CRefWString m_text;
    SUiRect m_hoverArea;
    CUIElement* m_owner = nullptr;
    int32_t m_lastX = 0, m_lastY = 0;
    uint32_t m_hoverStart = kNoHover;
};
