#pragma once
// The steps of a sector rebuild that only the path graph itself calls: growing a region over its
// tiles, measuring and making the links between neighbouring sectors' regions, and the passage
// links. Callers outside the path graph use path_sectors.h.

#include "world/path/path_sectors.h"

#include <cstdint>

// Grows the region with id `id` from tile (x, y), which already holds the id, depth first.
// The representative tile and the box (right and bottom exclusive) are updated as it goes.
void FloodPathRegion(int x, int y, int layer, int plane, uint32_t classMask, uint8_t id, int& repX, int& repY,
                     STileRect& box);
// Links every region of sector A with every region of the same class in sector B that it
// touches.
void LinkPathSectors(int ax, int ay, int bx, int by, int layer);
// The least cost of going from B's representative tile to A's over tiles of the two regions
// (ids in the plane, each inside its own sector), or 0 when they do not touch. The search window
// must have been prepared over both regions.
uint16_t MeasureRegionLink(int ax, int ay, int bx, int by, int layer, int plane, uint8_t idA, uint8_t idB);
// The same measure between the linked regions R and S (in either order) when every tile entered
// also costs what its occupant costs to pass (`occupancyCosts`, 8 entries by layer field, 0xffff
// = impassable), except the representative tile the measure ends on: a route passes by it, and
// need not stand on it. Prepares its own window. 0 when no way costs `limit` or less.
uint16_t MeasureOccupiedLink(const CPathRegion* r, const CPathRegion* s, const uint16_t occupancyCosts[8],
                             uint32_t limit);
// Replaces (x, y), a tile of the region, with the region's tile nearest to it (the first column by
// column, each top to bottom, among equally near ones) of those whose occupant costs least to
// pass; the tile stays when its occupant costs nothing.
void FindCheapTileNear(int& x, int& y, const CPathRegion* region, const uint16_t occupancyCosts[8]);
// The least cost from a tile of region `from` to a tile of the linked region `to` over the tiles
// of the two, every occupant on the way counted, the one on the end tile only when
// `countEndOccupant` is set. Prepares its own window. 0 when no way costs `limit` or less.
uint16_t MeasureOccupiedWay(const CPathRegion* from, int fromX, int fromY, const CPathRegion* to, int toX, int toY,
                            const uint16_t occupancyCosts[8], bool countEndOccupant, uint32_t limit);
// The ways out of region `from` from its tile (x, y), one search for all: for each of `count`
// regions linked with `from` across a sector border (at most kMaxWaysOut), the least cost of a
// way to its tile (x, y) that goes through `from` and then that region only, every occupant on
// the way counted but the one on the end tile, as MeasureOccupiedWay measures it (a way that
// comes back into `from` is not looked at). costs[k] is 0 when no way costs ways[k].limit or
// less. Prepares its own window.
struct SWayOut {
    const CPathRegion* region;
    int x, y;
    uint32_t limit;
};
inline constexpr int kMaxWaysOut = 64;
void MeasureOccupiedWaysOut(const CPathRegion* from, int x, int y, const SWayOut* ways, int count,
                            const uint16_t occupancyCosts[8], uint16_t* costs);
// Adds the one-way links of the passages that stand in the sector.
void LinkPassages(int sx, int sy, int layer);
