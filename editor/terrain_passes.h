#pragma once
// The passability passes over the tile grid: join bits between neighbouring tiles (which steps a
// unit may take), the steepness class of twisted tiles, tunnel joins, the draining of water that
// lies above no ground, the inner classes of tiles deep inside uniform areas and the sealing of
// tiny isolated regions. UpdateTerrainAfterEdit runs them after every terrain change.
//
// Rectangles are {left, top, right, bottom} in tiles; which bounds are inclusive is said per
// pass. Every pass stays inside the world's rectangle.

#include "world/tiles/tile_rect.h"

class CWorld;

// Right and bottom exclusive. Always 1.
int UpdateTunnelJoins(CWorld& world, const STileRect& rect);
// All bounds inclusive. 1 once a tile that was examined holds a join bit.
int UpdateJoinsAndSteepness(CWorld& world, const STileRect& rect);
// Right and bottom exclusive. Empties the water of tiles around which the liquid lies below the
// ground at every corner of the 4 x 4 corner block.
void DrainDryWater(CWorld& world, const STileRect& rect);
// The rectangle grows by half the window (at most 5) on every side; inclusive.
void UpdateInnerClasses(CWorld& world, const STileRect& rect, int windowSize);
// Inclusive. Regions of at most the world's minimum region size become class 14 (water) or 15;
// 1 when one was sealed. The search keeps its path as 3-bit directions, ten to a word, in at
// most `stackWords` words (enough for a path through every tile of the planes by default); a
// search that fills it ends the pass, the rest counting as unsealed.
constexpr int kRegionStackWords = (256 * 256 + 9) / 10;
int SealSmallRegions(CWorld& world, const STileRect& rect, int stackWords = kRegionStackWords);
