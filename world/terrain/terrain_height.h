#pragma once
// Heights at any point of the map: bilinear samples of the ground-height plane (per corner
// vertex) and of the water-height plane, and the height of whatever forms a tile's surface.

#include "objects/map_position.h"

// The ground height at the position (2048 on any layer but the surface), also written into the
// position's height bits (its layer bits kept).
int SampleGroundHeight(SMapPosition& position);
// The water-surface height at the position, also written into its z (layer 0).
int SampleWaterHeight(SMapPosition& position);
// The height of the surface at the tile's centre by its class: the bridge on a bridge tile, the
// water on water tiles (classes 8, 9, 10, 14), the ground elsewhere.
int SurfaceHeightAtTile(int x, int y);
