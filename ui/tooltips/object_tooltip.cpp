#include "ui/tooltips/object_tooltip.h"

#include "ui/skin.h"
#include "ui/toolkit.h"

#include <algorithm>
#include <cstdlib>

CObjectTooltip::CObjectTooltip(CToolkit& toolkit, CSkin* style, int32_t x, int32_t y)
    : CAttachedText(toolkit), m_x(x), m_y(y)
{
    m_skin = style;
}

int CObjectTooltip::Show(const CRefWString& text)
{
    m_text = text;
    int32_t w = 0, h = 0;
    if (!MeasureText(m_text, &w, &h))
        return 0;
    const SUiRect frame = m_skin != nullptr ? m_skin->GetFrame() : SUiRect{};
    w += std::abs(frame.left + frame.right);
    h += std::abs(frame.top + frame.bottom);
    int32_t screenWidth = 0, screenHeight = 0;
    Kit().Host().GetInterfaceScreenSize(&screenWidth, &screenHeight);
    // Centred over the pointer and ending above it; pushed back inside at the right and bottom
    // edges, and starting at 0 at the left and top ones.
    int32_t left = std::max(m_x - w / 2, 0);
    if (left + w > screenWidth)
        left = std::max(screenWidth - w, 0);
    int32_t top = std::max(m_y - h - kPointerGap, 0);
    if (top + h > screenHeight)
        top = std::max(screenHeight - h, 0);
    // Placed, so that its refresh builds the pictures it is drawn from.
    if (Place(SUiRect{left, top, left + w, top + h}, m_skin) == 0)
        return 0;
    m_state = kAlive | kMeasureMarkup; // shown, its text marked up
    if (Kit().FindWindow(this) < 0)
        Kit().AppendWindow(this);
    Refresh();
    return 1;
}

void CObjectTooltip::Hide()
{
    if ((m_state & kHidden) == 0) {
        m_state |= kHidden;
        Refresh();
    }
    Kit().RemoveTopWindow(this);
}
