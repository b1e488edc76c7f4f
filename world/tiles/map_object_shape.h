#pragma once
// The world-side operations of a map object: its footprint for its heading, the tiles next to
// it, and the heading from it towards a tile. They read the object's tile, layer, heading,
// point-placed flag and footprint word and hand them to the functions of world/tiles/footprint.h,
// world/tiles/approach_tile.h and world/tiles/heading.h.

#include "world/tiles/approach_tile.h"
#include "world/tiles/tile_rect.h"

class CMapObject;

// The object's footprint word for a heading.
uint32_t FootprintWordOf(CMapObject& object, int heading);
// The object as the approach search sees it at a tile, layer and heading.
SApproachSubject ApproachSubjectOf(CMapObject& object, int x, int y, int layer, int heading);

// The tile rectangle of the object at its position; right and bottom exclusive.
STileRect GetFootprintRect(CMapObject& object);
// The same in 1/256 of a tile, inclusive.
STileRect GetFootprintRectFine(CMapObject& object);
// Whether the other tile shares an edge with the object at its own tile, layer and heading.
bool TestAtOwnPosition(CMapObject& object, int otherX, int otherY, int otherLayer);

int FindApproachTileAt(CMapObject& object, const SMapPosition& target, int movementClass, STilePosition& out);
int FindApproachTileExcl(CMapObject& object, const SMapPosition& target, int movementClass, int excluded1,
                         int excluded2, STilePosition& out);
// The heading from the object's own tile towards a tile.
int HeadingToAt(CMapObject& object, int targetX, int targetY);
