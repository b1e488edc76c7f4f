#pragma once
// The search for a free tile near a point, as buildings and tunnel entrances choose the tile in
// front of their exits. A tile is free on a layer when no object holds it there (layer field 0)
// and its class on that layer is in the chosen class set (land classes 0-7, or the second set
// 8-10); tiles are read from the shared planes.

#include "world/tiles/tile_rect.h"

struct STileOnLayer {
    int x = 0;
    int y = 0;
    int layer = 0;
    bool operator==(const STileOnLayer&) const = default;
};

// The tile `distance` tiles from (x, y) along the heading (256 steps a turn, 0 = -y), each
// offset rounded to the nearest tile; when that tile is not free, the first free tile of the
// rings of radius 1 to 4 around it (each clipped to the rectangle; top row, bottom row, left
// column, right column; the start tile itself skipped); when none is free, that tile anyway.
STileOnLayer FindFreeTileToward(int x, int y, int layer, int heading, int distance, int secondClassSet,
                                const STileRect& rect);

// The walk from (x, y) along the heading's quarter, up to `count` steps, on the land classes: it
// ends on the count-th tile or on the first tile outside the rectangle or not walkable (class
// outside 0-7, or a building in the layer field), which is then the answer. Without one good
// step, the first walkable neighbour south, north, west, east, else (x, y).
STileOnLayer FindFreeTileAlong(int x, int y, int layer, int heading, int count, const STileRect& rect);
