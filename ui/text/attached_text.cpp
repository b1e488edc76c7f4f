/*
 * Sizes a small window to its text, enters it in the toolkit's top window list and shows it while
 * the pointer stays over its hot area. Layout, or Attach which calls it, must come first, since it
 * sets the text, area, owner and state; OnTimer then drives showing and hiding frame by frame.
 * They share m_state and m_hoverStart: a shown text has a recorded hover frame, and hiding clears
 * it, so the pointer must be found there anew before the text shows again.
 */
#include "ui/text/attached_text.h"

#include "ui/controls/control.h"
#include "ui/text/game_font.h"
#include "ui/skin.h"
#include "ui/text/text_measure.h"
#include "ui/toolkit.h"

#include <algorithm>

CAttachedText::CAttachedText(CToolkit& toolkit) : m_toolkit(toolkit) {}

int CAttachedText::Layout(const CRefWString& text, const SUiRect& hot, uint32_t placement, CSkin* skin,
                          const SUiRect* anchor, CUIElement* owner)
{
    if (skin == nullptr)
        skin = m_toolkit.GetSkin(kTooltipSkin);
    m_hoverArea = hot;
    m_text = text;
    m_owner = owner;
    m_hoverStart = kNoHover;
    uint32_t state = kHidden | kAlive;
    if ((placement & 0x1F) == kPlaceCentred)
        state |= kAlignCentre;
    else if ((placement & 0x1F) == kPlaceRight)
        state |= kAlignRight;
    if ((placement & kPlaceMarkup) != 0)
        state |= kMeasureMarkup;
    // Set before measuring, because MeasureText reads the markup bit. The whole word is replaced,
    // so an earlier switched-off bit is dropped as well.
    m_state = state;
    CSkin* previousSkin = m_skin;
    m_skin = skin; // measured with this skin's font
    int32_t w = 0, h = 0;
    MeasureText(m_text, &w, &h);
    m_skin = previousSkin;
    const SUiRect& corner = anchor != nullptr ? *anchor : hot;
    SUiRect rect{corner.left, corner.top, corner.left + w, corner.top + h};
    if (skin != nullptr) {
        rect.right -= skin->m_fixedWidth;
        rect.bottom -= skin->m_fixedHeight;
    }
    // On 0 this method has not yet touched the window list, but the text, hot area, owner and
    // state above are already replaced.
    if (Place(rect, skin) == 0)
        return 0;
    // A text laid out again takes its old entry out first: the list holds each window once, so
    // no second copy stays behind to be drawn.
    TRefPtr<CUIElement> held(this);
    if (m_toolkit.FindWindow(this) >= 0) {
        m_toolkit.RemoveTopWindow(this);
        m_state |= kAlive;
    }
    m_toolkit.AppendWindow(this);
    Refresh();
    return 1;
}

int CAttachedText::Attach(const CRefWString& text, CUIElement* control, uint32_t placement, CSkin* skin,
                          const SUiRect* anchor)
{
    if (control == nullptr)
        return 0;
    if (Layout(text, control->GetRect(), placement, skin, anchor, control) == 0)
        return 0;
    // An owner that is no CControl still limits where the text shows, but does not hold it as its
    // attached element.
    if (auto* owner = dynamic_cast<CControl*>(control))
        owner->AttachText(this);
    return 1;
}

int CAttachedText::SetVisible(int on)
{
    if (on != 0) {
        m_state &= ~kSwitchedOff;
        return 1;
    }
    m_state |= kSwitchedOff;
    m_hoverStart = kNoHover;
    if ((m_state & kHidden) == 0) {
        m_state |= kHidden;
        Refresh();
    }
    return 1;
}

void CAttachedText::HideWithControl()
{
    m_state |= kSwitchedOff;
    if ((m_state & kHidden) == 0) {
        m_state |= kHidden;
        Refresh();
    }
    m_hoverStart = kNoHover;
}

void CAttachedText::Destroy()
{
    m_state &= ~kAlive;
    // Keeps the object alive to the end of this method, in case the list held the last reference.
    TRefPtr<CUIElement> held(this);
    m_toolkit.RemoveTopWindow(this);
}

uint32_t CAttachedText::GetTextFormat()
{
    const uint32_t markup = (m_state & kMeasureMarkup) != 0 ? eTextMarkup : 0;
    // Centring is expressed by setting neither alignment flag, and it wins if both bits are set.
    if ((m_state & kAlignCentre) != 0)
        return markup;
    return ((m_state & kAlignRight) != 0 ? eTextRight : eTextLeft) | markup;
}

int CAttachedText::OnTimer(uint32_t frame)
{
    int32_t x8 = 0, y8 = 0, screenWidth = 0, screenHeight = 0;
    m_toolkit.Host().GetInterfaceCursor(&x8, &y8);
    m_toolkit.Host().GetInterfaceScreenSize(&screenWidth, &screenHeight);
    if (screenWidth <= 0 || screenHeight <= 0) {
        screenWidth = static_cast<int32_t>(m_toolkit.Renderer().GetScreenWidth());
        screenHeight = static_cast<int32_t>(m_toolkit.Renderer().GetScreenHeight());
    }
    // The cursor comes in eighths of a pixel: 1604 becomes 200.
    const int32_t x = x8 / 8, y = y8 / 8;
    const bool hovered = (m_state & kSwitchedOff) == 0 && m_hoverArea.Contains(x, y) &&
                         (m_owner == nullptr || m_toolkit.FindTopWindowAt(x, y) == m_owner);
    if (!hovered) {
        if (m_hoverStart != kNoHover) {
            m_hoverStart = kNoHover;
            if ((m_state & kHidden) == 0) {
                m_state |= kHidden;
                Refresh();
            }
        }
        return 1;
    }
    // A hover recorded in frame 100 shows the text in frame 101, even if the pointer has moved
    // within the area meanwhile. Once shown, the text stays where it was put.
    if (m_hoverStart != kNoHover && m_hoverStart < frame) {
        if ((m_state & kHidden) != 0) {
            m_state &= ~kHidden;
            const int32_t width = m_rect.Width(), height = m_rect.Height();
            int32_t left = x;
            // Goes 24 scaled pixels below the pointer, or above it when that overruns the screen:
            // with y 580, scale 1 and height 20 on 600 lines, 604 + 20 is too far, so top becomes
            // 560.
            int32_t top = y + static_cast<int32_t>(24.0f * m_toolkit.GetVerticalScale());
            if (top + height > screenHeight)
                top = y - height;
            if (left + width > screenWidth)
                left = screenWidth - width;
            OffsetBy(left - m_rect.left, top - m_rect.top);
            Refresh();
        }
        return 1;
    }
    // With a hover already recorded, this point is reached only when the frame number has not
    // advanced, as in a second call within one frame.
    if (m_hoverStart != kNoHover && x == m_lastX && y == m_lastY)
        return 1;
    m_lastX = x;
    m_lastY = y;
    m_hoverStart = frame;
    return 1;
}

bool CAttachedText::MeasureText(const CRefWString& text, int32_t* width, int32_t* height) const
{
    *width = *height = 0;
    // Layout does not test the result, so a skin without a font in part 0 is laid out with a 0 x 0
    // text.
    CGameFont* font = m_skin != nullptr && m_skin->GetPart(0) != nullptr ? m_skin->GetPartFont(0) : nullptr;
    if (font == nullptr)
        return false;
    const STextSize size =
        MeasureMarkupText(text.View(), (m_state & kMeasureMarkup) != 0 ? eTextMarkup : 0, font, 0, nullptr);
    *width = size.width;
    *height = size.height;
    return true;
}
