/*
 * Connects a map object to the pure tile functions: its state is gathered into a subject of
 * point-placed flag, footprint word, tile and layer, which the adjacency, approach and heading
 * functions take as plain values. Nothing is cached, so each call sees the object's current
 * position and heading.
 */
#include "world/tiles/map_object_shape.h"

#include "objects/map_object.h"
#include "world/tiles/footprint.h"
#include "world/tiles/heading.h"
#include "world/world_services.h"

// Only the low 8 bits of the heading count, so 300 gives the same word as 44.
uint32_t FootprintWordOf(CMapObject& object, int heading)
{
    return WorldServices().objects->FootprintWord(object, heading & 0xFF);
}

SApproachSubject ApproachSubjectOf(CMapObject& object, int x, int y, int layer, int heading)
{
    return {object.GetSingleTile() != 0, FootprintWordOf(object, heading), x, y, layer};
}

namespace {
SApproachSubject OwnSubject(CMapObject& object)
{
    const SMapPosition& p = object.GetPosition();
    return ApproachSubjectOf(object, p.TileX(), p.TileY(), p.Layer(), object.GetDirection().heading);
}
} // namespace

// The rectangle comes from the footprint word alone; the point-placed flag is not consulted.
STileRect GetFootprintRect(CMapObject& object)
{
    const SMapPosition& p = object.GetPosition();
    return FootprintRectAt(FootprintWordOf(object, object.GetDirection().heading), p.TileX(), p.TileY());
}

STileRect GetFootprintRectFine(CMapObject& object)
{
    return FootprintRectFineAt(FootprintWordOf(object, object.GetDirection().heading), object.GetPosition());
}

bool TestAtOwnPosition(CMapObject& object, int otherX, int otherY, int otherLayer)
{
    const SApproachSubject s = OwnSubject(object);
    return IsEdgeAdjacent(s.pointPlaced, s.footprint, s.x, s.y, s.layer, otherX, otherY, otherLayer);
}

// The same search as FindApproachTileExcl, with kNoTile in both exclusion slots so that no tile is
// ruled out.
int FindApproachTileAt(CMapObject& object, const SMapPosition& target, int movementClass, STilePosition& out)
{
    return FindApproachTile(OwnSubject(object), target, movementClass, kNoTile, kNoTile, out);
}

int FindApproachTileExcl(CMapObject& object, const SMapPosition& target, int movementClass, int excluded1,
                         int excluded2, STilePosition& out)
{
    return FindApproachTile(OwnSubject(object), target, movementClass, excluded1, excluded2, out);
}

int HeadingToAt(CMapObject& object, int targetX, int targetY)
{
    const SApproachSubject s = OwnSubject(object);
    return HeadingTo(s.pointPlaced, s.footprint, s.x, s.y, targetX, targetY);
}
