/*
 * Keeps the two corners of a selection box and has the placement cursor draw and erase it. The
 * erase is given the stored corners, angle and mode, so DragTo must erase the old box before it
 * changes the corner and the angle.
 */
#include "interface/controller/selection/box_selection.h"

#include "interface/cursor/placement_cursor.h"

void SBoxSelection::Press(const SMapPosition& position, bool overMap, int32_t cameraAngle)
{
    // Positions count 256 to a tile: x 1300 lies in tile 5.
    startTile[0] = position.x >> 8;
    startTile[1] = position.y >> 8;
    if (overMap) {
        start = end = SMapPosition{uint16_t(position.x >> 8), uint16_t(position.y >> 8), position.z};
        angle = cameraAngle;
    }
}

bool SBoxSelection::DragTo(const SMapPosition& corner, int32_t cameraAngle, IPlacementCursor* cursor)
{
    if (!IsStarted()) {
        start = end = corner;
        startTile[0] = corner.x;
        startTile[1] = corner.y;
    } else {
        if (corner == end)
            return false;
        EraseDrawing(cursor);
        end = corner;
    }
    angle = cameraAngle;
    if (cursor != nullptr)
        cursor->DrawBox(start, end, angle, mode);
    return true;
}

void SBoxSelection::EraseDrawing(IPlacementCursor* cursor) const
{
    if (cursor != nullptr)
        cursor->EraseBox(start, end, angle, mode);
}

void SBoxSelection::Erase(IPlacementCursor* cursor)
{
    EraseDrawing(cursor);
    ForgetStart();
}
