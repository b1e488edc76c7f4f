/*
 * Runs the tooltip as a small state machine on frames. The first call notes the pointer and sets
 * 1, the 20th steady call reaches 20 and the 21st opens the tooltip. While it is open frames stays
 * at 20, which is what lets Close act, since Close does nothing at 0.
 */
#include "interface/controller/selection/hover_state.h"

#include <cstdlib>

void SHoverState::Step(CGameObject& shown, int32_t x, int32_t y)
{
    const auto movedAway = [&] {
        return float(std::abs(x - startX)) > distanceLimit || float(std::abs(y - startY)) > distanceLimit;
    };
    if (tooltipObject.Get() == &shown) {
        if (movedAway())
            Close();
        return;
    }
    // The open tooltip names another object: this call only closes it, and counting for the new
    // object begins with the next call.
    if (tooltipObject.Get() != nullptr) {
        Close();
        return;
    }
    if (frames <= 0) {
        startX = x;
        startY = y;
        frames = 1;
        return;
    }
    if (frames < kTooltipCalls) {
        frames = movedAway() ? 0 : frames + 1;
        return;
    }
    ICursorObjectQueries& queries = CursorObjectQueries();
    tooltipObject = TRefPtr<CGameObject>(&shown);
    if (tooltipElement)
        tooltipElement->Hide();
    tooltipElement.reset(queries.CreateTooltip(x, y));
    bool showMoney = false;
    const CRefWString text = queries.TooltipText(shown, &showMoney);
    if (tooltipElement)
        tooltipElement->SetText(text, showMoney);
    // From here on the wandering distance is measured from where the tooltip opened.
    startX = x;
    startY = y;
}

void SHoverState::Close()
{
    if (frames <= 0)
        return;
    frames = 0;
    tooltipObject = TRefPtr<CGameObject>();
    if (tooltipElement) {
        tooltipElement->Hide();
        tooltipElement.reset();
    }
}

void SHoverState::Forget()
{
    tooltipObject = TRefPtr<CGameObject>();
    object = TRefPtr<CGameObject>();
    frames = 0;
    tooltipElement.reset();
}
