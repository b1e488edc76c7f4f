#pragma once
// Slope and level tests for building placement: pure reads of the world's altitudes under the
// same limits that the terrain passes apply.

#include "world/tiles/tile_rect.h"

// Whether a tile with corner altitudes A, B, C, D (corners (x, y), (x + 1, y), (x + 1, y + 1),
// (x, y + 1)) stays passable: not steeper than "Private.RockAngle" and not twisted beyond
// "Private.AngleDiff". 1 or 0.
int IsCornerSlopeAcceptable(const int corners[4]);

// Looks for one altitude at which the platform of corners left..right x top..bottom
// (inclusive) could be levelled and still join the ground around it on at least one side; the
// corners looked at stay inside `bounds` (right and bottom exclusive). 1 with the level in
// *altitude, else 0. *flag is always 0.
int FindAreaLevelAltitude(int left, int top, int right, int bottom, const STileRect& bounds, int* altitude, int* flag);
