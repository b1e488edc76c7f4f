/*
 * Sizes a text window to its text and skin frame, lists it with the toolkit and switches it on and
 * off. Attach leaves it hidden with no rest recorded. SetVisible(1) only lifts the switched-off
 * bit, so showing the text is left to other code.
 */
#include "ui/attached_text.h"

#include "ui/game_font.h"
#include "ui/skin.h"
#include "ui/toolkit.h"

#include <algorithm>

CAttachedText::CAttachedText(CToolkit& toolkit) : m_toolkit(toolkit) {}

int CAttachedText::Attach(const CRefWString& text, CUIElement* owner, CSkin* skin)
{
    if (owner == nullptr)
        return 0;
    m_text = text;
    // Set before measuring, because MeasureText takes its font from m_skin.
    m_skin = skin;
    int32_t w = 0, h = 0;
    MeasureText(m_text, &w, &h);
    const SUiRect frame = skin != nullptr ? skin->GetFrame() : SUiRect{};
    m_rect = SUiRect{0, 0, std::abs(frame.left + frame.right) + w, std::abs(frame.top + frame.bottom) + h};
    m_hoverArea = owner->GetRect();
    m_owner = owner;
    m_hoverStart = kNoHover;
    m_state |= kHidden;
    // Attaching again must not list the window twice.
    if (m_toolkit.FindWindow(this) < 0)
        m_toolkit.AppendWindow(this);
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

bool CAttachedText::MeasureText(const CRefWString& text, int32_t* width, int32_t* height) const
{
    *width = *height = 0;
    const CGameFont* font = m_skin != nullptr ? m_skin->GetPartFont(0) : nullptr;
    if (font == nullptr)
        return false;
    int32_t line = 0, lines = 1;
    for (char16_t c : text.View()) {
        if (c == u'\n') {
            ++lines;
            line = 0;
            continue;
        }
        // With advances of 8, "ab\nc" measures 16 wide and two line heights tall.
        line += font->GetAdvance(c);
        *width = std::max(*width, line);
    }
    *height = lines * font->GetLineHeight();
    return true;
}
