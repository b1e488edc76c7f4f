#pragma once
// The terrain colour image of a world: one texel per tile of the world planes (256 x 256), the
// colour the tile's ground texture shows on average, with the water's colour laid over tiles
// under water. A world keeps it as its terrain texture set while it asks for one (bit 22 of its
// flags); the world-map picture shows it at one pixel a tile or more. It is made from the
// loaded terrain set texture and kept up to date after terrain edits; without a loaded terrain
// set there is no image.

#include "world/tiles/tile_rect.h"

#include <cstdint>

class CTexture;
struct STerrainTextures;

// A new image (one reference for the caller) of the current planes, or null without a terrain
// set texture.
CTexture* BuildTerrainColourImage(const STerrainTextures& textures);
// Recomputes the texels of a rectangle (inclusive-exclusive, clipped to the planes).
void UpdateTerrainColourImage(CTexture& image, const STerrainTextures& textures, const STileRect& rect);
// The texel of a tile as ARGB; false outside the planes or for a texture that is no such image.
bool TerrainColourAt(const CTexture& image, int x, int y, uint32_t* argb);
