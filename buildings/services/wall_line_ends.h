#pragma once
// The line ends of wall buildings, which joinable wall pieces join toward
// (objects_passive/pieces/wall_line_ends.h); bound with the building services.

class CBuilding;

// Whether (x, y) on the layer lies just beyond one end of the building's footprint along its axis
// and is not one of a gate's passage tiles.
bool IsWallLineEnd(CBuilding& building, int tileX, int tileY, int layer);
// Installs (true) or removes the answer the wall pieces ask.
void BindWallLineEnds(bool bind);
