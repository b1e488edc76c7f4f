#pragma once
// Painting terrain by corners. Every corner of the tile grid carries a terrain kind (0..7) and
// every tile shows a texture of the loaded terrain set that matches its four corners.
// SetTerrainCorner is the one operation that changes a corner's kind or re-picks a tile's
// texture: when the new kind leaves a neighbouring tile without a texture, it tries the eight
// corners around the painted one with the new kind or kind 3 until every tile around has one,
// and writes nothing unless it finds such a neighbourhood.

class CWorld;

// Paints corner (x, y) of the world with `kind`, or with kind -1 (or the corner's own kind)
// re-picks the texture of tile (x, y) among the trash textures when trash is 1. 1 when the
// change was made or nothing needed doing; 0 when refused (a write-protected kind) or no
// consistent neighbourhood was found within 120 texture look-ups: the world is then unchanged.
int SetTerrainCorner(CWorld& world, int kind, int trash, int x, int y);

// The number of texture look-ups the last SetTerrainCorner made (for measurements).
int LastCornerLookUps();
