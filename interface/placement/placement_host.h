#pragma once
// IPlacementHost: what the placement cursor asks of the interface controller that owns it: the
// current view (its tile rectangle, whether it shows the tunnel level), the tile under the mouse,
// the current world's selection, the controller's world player, the selection options and the
// pause. The controller answers for its own cursor (controller_placement_host.h); tests give
// fakes. The default answers as an interface without a view, a mouse or a selection.

#include "interface/cursor/turned_rect_spans.h"
#include "world/tiles/tile_rect.h"

#include <cstdint>

class CObjectRefArray;
class CWorldPlayer;

class IPlacementHost {
public:
    virtual ~IPlacementHost() = default;
    // The tiles the current view shows clamped to the current world, corners inclusive; false
    // without a view.
    virtual bool GetViewRect(STileRect* /*rect*/) { return false; }
    // 1 when the current view shows the tunnel level or there is no view.
    virtual int ViewLayer() { return 1; }
    // The tile under the mouse; false when the mouse is over none.
    virtual bool GetMouseTile(int32_t* /*x*/, int32_t* /*y*/) { return false; }
    // The current world's selection (dead entries dropped by whoever walks it); null when empty.
    virtual CObjectRefArray* Selection() { return nullptr; }
    // The world player the controller acts for (its player bit decides whose builders count).
    virtual CWorldPlayer* ControllerWorldPlayer() { return nullptr; }
    // The "SelectionType" option: non-zero boxes follow the camera's turn.
    virtual int32_t SelectionType() { return 0; }
    // The row spans of a dragged rectangle as the camera sees it.
    virtual void ProjectDragRectangle(const STileRect& world, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                      int32_t angle, CTileRowSpans& spans)
    {
        ComputeTurnedRectSpans(world, x1, y1, x2, y2, angle, spans);
    }
    virtual bool IsGamePaused() { return false; }
    // "interface.DrawNotSelectedBuilder".
    virtual int32_t DrawNotSelectedBuilder() { return 1; }
};
