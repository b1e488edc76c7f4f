#pragma once
// SBoxSelection: the controller's selection box. The left button pressed over a world view and
// dragged draws a box from tile corner to tile corner; releasing it selects what the box covers
// (by its tiles, or by the rectangle the view shows turned by the camera angle, see
// SelectionTypeOption). The placement cursor draws the box on the map and erases it again. The
// box also notes a right press, which makes the next click on a view open the properties panel
// of the object under the pointer. Its fields are part of the controller's saved layout.

#include "objects/map_position.h"

#include <cstdint>

class IPlacementCursor;

struct SBoxSelection {
    // How the box changes the selection.
    enum EMode : uint8_t { eReplace = 0, eAdd = 1, eRemove = 2 };

    uint8_t mode = eReplace;
    // Tile x and y where the left button went down; -1: no box started.
    int32_t startTile[2] = {-1, -1};
    // The corners, tile corners in the tile units of x and y.
    SMapPosition start;
    SMapPosition end;
    // The camera angle taken when a corner was last set.
    int32_t angle = 0;
    // A right press since the last click on a view.
    int32_t rightPress = 0;

    bool IsStarted() const { return startTile[0] != -1; }
    void ForgetStart() { startTile[0] = startTile[1] = -1; }
    // The left button went down at a position: its tile starts the box; over the map (a
    // corner) both corners are that tile.
    void Press(const SMapPosition& position, bool overMap, int32_t cameraAngle);
    // The free corner follows the pointer to a tile corner (the first corner when no box was
    // started); the box is erased and drawn anew. False when the corner did not move.
    bool DragTo(const SMapPosition& corner, int32_t cameraAngle, IPlacementCursor* cursor);
    // The box leaves the map (when a cursor draws it) and its start is forgotten.
    void Erase(IPlacementCursor* cursor);
    void EraseDrawing(IPlacementCursor* cursor) const;
};
