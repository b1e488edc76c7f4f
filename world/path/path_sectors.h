#pragma once
// The path graph: for each of the two layers, 16 x 16 sectors of 16 x 16 tiles, each with the
// list of its regions in creation order, and the region-id planes that name the region of every
// tile. Sectors are rebuilt from the tile words whenever the world reports a change of them, and
// relinked to their neighbours; the world's reset drops them.

#include "world/path/path_region.h"
#include "world/tile_rect.h"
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
// Grows the region with id `id` from tile (x, y), which already holds the id, depth first.
// The representative tile and the box (right and bottom exclusive) are updated as it goes.
void FloodPathRegion(int x, int y, int layer, int plane, uint32_t classMask, uint8_t id, int& repX,
                     int& repY, STileRect& box);
// Links every region of sector A with every region of the same class in sector B that it
// touches.
void LinkPathSectors(int ax, int ay, int bx, int by, int layer);
// The least cost of going from B's representative tile to A's over tiles of the two regions
// (ids in the plane, each inside its own sector), or 0 when they do not touch. The search window
// must have been prepared over both regions.
uint16_t MeasureRegionLink(int ax, int ay, int bx, int by, int layer, int plane, uint8_t idA, uint8_t idB);
// Adds the one-way links of the passages that stand in the sector.
void LinkPassages(int sx, int sy, int layer);
// Drops the regions of every sector of the rectangle on the layer (the world's reset).
void ClearPathSectors(const STileRect& rect, int layer);

// The path finder's side of the world's reset, for WorldServices().pathSectors.
class CPathSectorServices : public IPathSectorServices {
public:
    void ClearSectors(const STileRect& rect, int layer) override { ClearPathSectors(rect, layer); }
};
