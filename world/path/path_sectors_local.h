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
// Adds the one-way links of the passages that stand in the sector.
void LinkPassages(int sx, int sy, int layer);
