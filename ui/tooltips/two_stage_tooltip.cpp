#include "ui/tooltips/two_stage_tooltip.h"

#include "ui/skin.h"
#include "ui/toolkit.h"

#include <cstdlib>

namespace {

constexpr int32_t kFitSlack = 10;
constexpr float kPointerGap = 24.0f; // design units between the pointer and the box below it

// One side of the box fitted to the text's extent: [low, high) within 0..screen.
bool FitSide(int32_t* low, int32_t* high, int32_t text, int32_t inset, int32_t screen)
{
    const int32_t size = *high - *low;
    if (!(text > size || size - text > kFitSlack))
        return false;
    *high = *low + inset + text;
    if (*high > screen) {
        *high = screen;
        *low = screen - (inset + text);
    }
    return true;
}

} // namespace

CTwoStageTooltip::CTwoStageTooltip(CToolkit& toolkit, const CRefWString& shortText, const CRefWString& longText,
                                   int delay)
    : CAttachedText(toolkit), m_short(shortText), m_long(longText), m_delay(delay)
{
    m_text = shortText;
}

int CTwoStageTooltip::OnTimer(uint32_t frame)
{
    int32_t x8 = 0, y8 = 0, screenWidth = 0, screenHeight = 0;
    Kit().Host().GetInterfaceCursor(&x8, &y8);
    Kit().Host().GetInterfaceScreenSize(&screenWidth, &screenHeight);
    const int32_t x = x8 / 8, y = y8 / 8;

    const bool over = (m_state & kSwitchedOff) == 0 && m_hoverArea.Contains(x, y) &&
                      (m_owner == nullptr || Kit().FindTopWindowAt(x, y) == m_owner);
    if (!over) {
        if (m_hoverStart == kNoHover)
            return 1;
        m_hoverStart = kNoHover;
        if ((m_state & kHidden) != 0)
            return 1;
        m_shownFrame = kNoHover;
        m_state |= kHidden;
        Refresh();
        return 1;
    }
    if (m_hoverStart == kNoHover) {
        m_hoverStart = frame;
        m_lastX = x;
        m_lastY = y;
        return 1;
    }
    const uint32_t due = m_hoverStart + (m_delay != 0 ? kRestDelayFrames : 0);
    if (frame <= due) {
        // A move during the rest starts it again.
        if (x != m_lastX || y != m_lastY) {
            m_hoverStart = frame;
            m_lastX = x;
            m_lastY = y;
        }
        return 1;
    }
    if ((m_state & kHidden) != 0) {
        if (m_expanded != 0) {
            m_text = m_short;
            FitToText(screenWidth, screenHeight);
        }
        m_shownFrame = frame;
        m_state &= ~kHidden;
        m_expanded = 0;
        PlaceAtPointer(x, y, screenWidth, screenHeight);
        Refresh();
        return 1;
    }
    if (m_expanded != 0 || m_long.GetLength() == 0 || frame <= m_shownFrame + kExpandFrames)
        return 1;
    m_expanded = 1;
    m_text = m_long;
    FitToText(screenWidth, screenHeight);
    Refresh();
    return 1;
}

void CTwoStageTooltip::PlaceAtPointer(int32_t x, int32_t y, int32_t screenWidth, int32_t screenHeight)
{
    const auto d = static_cast<int32_t>(Kit().GetVerticalScale() * kPointerGap);
    const int32_t w = m_rect.Width(), h = m_rect.Height();
    // Below the pointer when the box fits there, else ending at the pointer; at the pointer's
    // x unless that runs off the right edge.
    const int32_t top = h + d + y <= screenHeight ? y + d : y - h;
    const int32_t left = w + x <= screenWidth ? x : screenWidth - w;
    OffsetBy(left - m_rect.left, top - m_rect.top);
}

void CTwoStageTooltip::FitToText(int32_t screenWidth, int32_t screenHeight)
{
    // Without a font the text cannot be measured: the box stays as it is.
    int32_t w = 0, h = 0;
    if (!MeasureText(m_text, &w, &h))
        return;
    const SUiRect frame = m_skin != nullptr ? m_skin->GetFrame() : SUiRect{};
    if (FitSide(&m_rect.left, &m_rect.right, w, std::abs(frame.left + frame.right), screenWidth))
        m_blocks.SetSize(0, -1, 1);
    if (FitSide(&m_rect.top, &m_rect.bottom, h, std::abs(frame.top + frame.bottom), screenHeight))
        m_blocks.SetSize(0, -1, 1);
}
