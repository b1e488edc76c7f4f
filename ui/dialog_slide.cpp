// The slide transitions of dialogs: a dialog that slides rests off screen at its hidden position
// and moves to its shown position over a few frames, by the percentages of its skin's slide
// record (entry 0 the count n, entries 1 to n + 1 the places along the way) or, without one, by a
// tenth of the remaining distance each frame. Showing runs the phases 3 to n + 2 and ends at
// n + 3; hiding runs n + 1 down to 2 and ends at 1.

#include "ui/dialog.h"
#include "ui/skin.h"
#include "ui/toolkit.h"

#include <algorithm>

const int32_t* CDialog::SlideRecord(int32_t* entries) const
{
    if (GetSkin() == nullptr)
        return nullptr;
    int32_t length = 0;
    const int32_t* record = GetSkin()->FindPartRecord(0, kTagSlide, &length);
    // A record too short for its own count is not used (the style loader refuses such files).
    if (record == nullptr || length < 1 || record[0] < 0 || int64_t(record[0]) + 2 > length)
        return nullptr;
    *entries = length;
    return record;
}

int32_t CDialog::SlideCount() const
{
    int32_t entries = 0;
    const int32_t* record = SlideRecord(&entries);
    return record != nullptr ? record[0] : 0;
}

int32_t CDialog::SlideCoordinate() const { return (m_state & kDialogVertical) != 0 ? m_rect.top : m_rect.left; }

void CDialog::MoveBySlideEntry(int32_t entry, int32_t extraX, int32_t extraY)
{
    int32_t entries = 0;
    const int32_t* record = SlideRecord(&entries);
    if (record == nullptr || entry < 1 || entry >= entries)
        return;
    const bool vertical = (m_state & kDialogVertical) != 0;
    const int32_t extra = vertical ? extraY : extraX;
    const int64_t percent = record[entry];
    int64_t target;
    if (percent == 0)
        target = int64_t(m_hidden) + extra;
    else if (percent == 100)
        target = m_shown;
    else
        target = percent * (int64_t(m_shown) - m_hidden - extra) / 100 + m_hidden + extra;
    // Percentages come from the style file: a wild one must not carry the dialog off the map.
    const int32_t offset = static_cast<int32_t>(std::clamp<int64_t>(target - SlideCoordinate(), -65536, 65536));
    if (vertical)
        OffsetBy(0, offset);
    else
        OffsetBy(offset, 0);
}

void CDialog::SetSlide(int vertical, int32_t shown, int32_t hidden)
{
    if (shown == hidden) {
        m_state &= ~kDialogSlides;
        return;
    }
    m_state |= kDialogSlides;
    if (vertical != 0)
        m_state |= kDialogVertical;
    else
        m_state &= ~kDialogVertical;
    m_shown = shown;
    m_hidden = hidden;
}

int32_t CDialog::ChooseSlideSide(const SUiRect& rect, int* side) const
{
    IToolkitRenderer& renderer = Toolkit().Renderer();
    const int32_t screenWidth = static_cast<int32_t>(renderer.GetScreenWidth());
    const int32_t screenHeight = static_cast<int32_t>(renderer.GetScreenHeight());
    const int32_t distance[4] = {rect.bottom, screenHeight - rect.top, rect.right, screenWidth - rect.left};
    const int32_t excluded = Toolkit().GetLayoutVariant();
    int chosen = -1;
    if (*side >= 0 && *side < 4 && *side != excluded) {
        chosen = *side;
    } else {
        // Also where the named side is the excluded one: the nearest allowed side.
        for (int s = 0; s < 4; ++s)
            if (s != excluded && (chosen < 0 || distance[s] < distance[chosen]))
                chosen = s;
    }
    int32_t hidden = 0;
    switch (chosen) {
    case 0:
        hidden = rect.top - distance[0];
        break;
    case 1:
        hidden = rect.top + distance[1];
        break;
    case 2:
        hidden = rect.left - distance[2];
        break;
    default:
        hidden = rect.left + distance[3];
        break;
    }
    *side = chosen <= 1 ? 1 : 0;
    return hidden;
}

void CDialog::MoveTo(int32_t x, int32_t y, int side)
{
    if ((m_state & kDialogSlides) == 0) {
        OffsetBy(x - m_rect.left, y - m_rect.top);
        return;
    }
    SUiRect placed = m_rect;
    placed.Offset(x - m_rect.left, y - m_rect.top);
    m_hidden = ChooseSlideSide(placed, &side);
    if (side != 0)
        m_state |= kDialogVertical;
    else
        m_state &= ~kDialogVertical;
    m_shown = side != 0 ? y : x;
    OffsetBy(x - m_rect.left, y - m_rect.top);
    if ((m_state & kDialogHidden) != 0)
        MoveBySlideEntry(1, 0, 0);
}

SUiRect CDialog::GetVisibleRect() const
{
    SUiRect rect = m_rect;
    if ((m_state & kDialogSlides) == 0)
        return rect;
    if ((m_state & kDialogVertical) != 0)
        rect.Offset(0, m_shown - rect.top);
    else
        rect.Offset(m_shown - rect.left, 0);
    return rect;
}

void CDialog::FinishTransition()
{
    SetPhase(0);
    m_state &= ~kDialogDockMarker;
    UpdateViewSuspension();
    if (IsAlive())
        SendMessage(20, m_userWord, 0);
}

void CDialog::FinishHiding()
{
    TRefPtr<CDialog> held(this); // ending may drop the last other reference
    m_state |= kDialogHidden;
    if ((m_state & kDialogSlides) != 0)
        Refresh();
    else
        EndDialog(m_userWord);
    FinishTransition();
}

void CDialog::OnTimerTick(CUIElement* anchor, int jump, int32_t extraX, int32_t extraY)
{
    const int32_t phase = GetPhase();
    if (phase == 0)
        return;
    const bool vertical = (m_state & kDialogVertical) != 0;
    const bool showing = IsVisible();
    if (anchor != nullptr) {
        const int32_t offset =
            vertical ? anchor->GetRect().bottom - m_rect.bottom : anchor->GetRect().right - m_rect.right;
        if (offset != 0) {
            if (vertical)
                OffsetBy(0, offset);
            else
                OffsetBy(offset, 0);
            return;
        }
        if (showing) {
            FinishTransition();
        } else {
            if (vertical)
                OffsetBy(0, m_hidden - m_rect.top);
            else
                OffsetBy(m_hidden - m_rect.left, 0);
            FinishHiding();
        }
        return;
    }
    int32_t entries = 0;
    if (SlideRecord(&entries) != nullptr && jump == 0) {
        const int32_t count = SlideCount();
        if ((!showing && phase <= 1) || (showing && phase >= count + 3)) {
            if (showing)
                FinishTransition();
            else
                FinishHiding();
            return;
        }
        MoveBySlideEntry(phase - 1, extraX, extraY);
        SetPhase(showing ? phase + 1 : phase - 1);
        return;
    }
    const int32_t target = showing ? m_shown : m_hidden + (vertical ? extraY : extraX);
    const int32_t d = target - SlideCoordinate();
    if (d == 0) {
        if (showing)
            FinishTransition();
        else
            FinishHiding();
        return;
    }
    const int32_t step = d / 10 + (d > 0 ? 1 : -1);
    if (vertical)
        OffsetBy(0, step);
    else
        OffsetBy(step, 0);
}
