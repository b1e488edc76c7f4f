#pragma once
// Re-derivation after an edit: whenever heights, corner kinds, water or tunnels of a rectangle
// of a world changed, UpdateTerrainAfterEdit chooses each tile's texture and the diagonal its
// two triangles are split along, its class, the water classes and the joins of submerged tiles,
// runs the passability passes and lets the objects on the changed ground follow it.

#include "world/tiles/tile_rect.h"

class CWorld;

// rect = {left, top, right, bottom} in tiles (right and bottom exclusive), layer 0 (surface) or
// 1 (tunnels; only the tunnel joins change). Non-zero when passability changed and the path
// sectors must be rebuilt. Editing the whole map re-chooses every texture; a part keeps every
// texture that still fits its corners.
int UpdateTerrainAfterEdit(CWorld& world, const STileRect& rect, int layer);

// The editor's stages of the same, for its pass-selective re-derivation: the per-tile stage over
// x = left .. right - 1, y = top .. bottom - 1 (a tile keeps its texture while it fits), and the
// water classes over an inclusive rectangle.
void DeriveEditedTiles(CWorld& world, const STileRect& rect);
void DeriveEditedWater(CWorld& world, const STileRect& inclusive);

// The class four corner kinds suggest: 0, 1 (sand) or 11 (rock).
int GetCornerKindClass(const int kinds[4]);
