#pragma once
// What the terrain view's debug overlay shows of path finding: one value per tile, chosen by
// the world console variable "Private.InfoType", and a label grid filled with noise by the
// console command "Private.Test".

#include <cstdint>

// The value of "Private.InfoType" (0 until the console sets it).
int32_t& PathInfoType();

// The debug value of the tile for the current info type: 0 tile class, 1 region id in plane 0,
// 2 region id in plane 1, 3 region id in plane 0 of the next layer (0 on the last layer),
// 4 layer field, 6 label AND 15. The values of the weather, units and objects (5, 7-11) are
// not kept by the world model; they and any other type give 0, as does a tile outside the
// planes.
int QueryTileInfo(int x, int y, int layer);

// Fills the labels over the current world's rectangle with values 0..32767 from a generator of
// its own (the lookup tables' rule, seeded with 17 at start), never the game's random streams.
void FillLabelGridRandom();
