#pragma once
// The path graph: for each of the two layers, 16 x 16 sectors of 16 x 16 tiles, each with the
// list of its regions in creation order, and the region-id planes that name the region of every
// tile. Sectors are rebuilt from the tile words whenever the world reports a change of them, and
// relinked to their neighbours; the world's reset drops them.

#include "world/path/path_region.h"
#include "world/tiles/tile_rect.h"
#include "world/world_services.h"

#include <cstdint>

class CWorld;

// The region list of a sector.
CPathRegionArray& PathSector(int sx, int sy, int layer);
// The region that holds the tile in the id plane (0 or 1) of the layer, or none.
CPathRegion* PathRegionAt(int x, int y, int layer, int plane);

// Rebuilds every sector of the layer that the rectangle touches (clipped to the world's
// rectangle) and relinks them to their neighbours. Returns 1.
int RebuildPathSectors(CWorld& world, const STileRect& rect, int layer);
// Drops the sector's regions and makes them again from the tile words. Returns 1.
int RebuildPathSector(int sx, int sy, int layer);
// Drops the regions of every sector of the rectangle on the layer (the world's reset).
void ClearPathSectors(const STileRect& rect, int layer);

// The path finder's side of the world's reset, for WorldServices().pathSectors.
class CPathSectorServices : public IPathSectorServices {
public:
    void ClearSectors(const STileRect& rect, int layer) override { ClearPathSectors(rect, layer); }
};
