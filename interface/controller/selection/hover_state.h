#pragma once
// SHoverState: what the controller keeps of the pointer resting over the world. The hover
// object is what the cursor rules last found under the pointer (saved with the game, dropped
// after a load). When the pointer rests on an own unit or building for a while without moving
// away, a tooltip element opens next to it and names the object (the tooltip object); moving
// away, hovering something else or a cell closes it again.

#include "core/containers/ref_object.h"
#include "interface/cursor/cursor_object_queries.h"
#include "objects/game_object.h"

#include <cstdint>
#include <memory>

struct SHoverState {
    // Steady hover calls before the tooltip opens (it opens on the next one).
    static constexpr int32_t kTooltipCalls = 20;

    TRefPtr<CGameObject> object;
    // The object the open tooltip names (saved, dropped after a load).
    TRefPtr<CGameObject> tooltipObject;
    std::unique_ptr<IObjectTooltip> tooltipElement;
    // The pointer (pixels) when the hover began or the tooltip opened.
    int32_t startX = 0, startY = 0;
    // Calls of steady hovering; 0: no hover in progress.
    int32_t frames = 0;
    // How far (pixels) the pointer may wander while hovering; the controller works it out at the
    // first use.
    float distanceLimit = -1.0f;

    // One hover call over an object whose tooltip may be shown, the pointer at (x, y): counts
    // the steady calls, opens the tooltip after kTooltipCalls of them and closes it when the
    // pointer moved away or the object changed.
    void Step(CGameObject& shown, int32_t x, int32_t y);
    // Ends a hover in progress: the tooltip closes and its object is let go.
    void Close();
    // The objects of one session go (after a load and at the end): no hover, no tooltip.
    void Forget();
};
