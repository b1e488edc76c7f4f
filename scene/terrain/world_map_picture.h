#pragma once
// The world-map picture of a world: a small top-down image of its map, one pixel a tile, that the
// mini-map and the world map screens show (world/world_map.h reads it). Each world keeps one as
// its terrain texture set while it asks for one (bit 22 of its flags): a 256 x 256 texture of one
// image, the pixel of tile (x, y) at row y - top, column x - left of the world's rectangle.
// Flooded tiles (all four corners under the water surface) show the average colour of the water
// texture, dry tiles the average colour of their terrain texture image, shaded by the slope
// under a fixed light from the north-west. The average colour of an image is its last pixel (the
// one-pixel level of its mip chain). Pixels keep the texture layout (red in bits 0-7, alpha 255).
//
// The world layer asks for the whole picture when a world's picture is first needed, and for the
// edited rectangle after each terrain change (world/world_services.h, ITerrainServices); the
// scene answers from the loaded terrain set and the normal factors of the terrain lighting.

#include "world/tiles/tile_rect.h"

#include <cstdint>

class CTexture;
class CWorld;

constexpr int kWorldMapPictureSide = 256;

// What a repaint reads: the world's rectangle, the planes (256 x 256, y * 256 + x) of ground
// heights, water surface words and texture words, the normal factor grid of the terrain lighting,
// and the terrain set and water textures (either may be null: black).
struct SWorldMapSource {
    STileRect rect;
    const uint16_t* ground = nullptr;
    const uint16_t* water = nullptr;
    const uint32_t* textureWords = nullptr;
    const float* normals = nullptr;
    const CTexture* terrainSet = nullptr;
    const CTexture* waterTexture = nullptr;
};

// The source of a world: the shared planes, the scene's normal factors and the loaded terrain
// set and water textures.
SWorldMapSource WorldMapSourceOf(const CWorld& world);

// Paints tiles x0 <= x < x1, y0 <= y < y1 (clipped to the world's rectangle) into `pixels`, the
// picture's 256 x 256 pixels.
void PaintWorldMapRect(const SWorldMapSource& source, int x0, int y0, int x1, int y1, uint32_t* pixels);
void PaintWorldMapRect(const CWorld& world, int x0, int y0, int x1, int y1, uint32_t* pixels);

// Makes a new picture of the whole world into *picture, releasing the one it held; the new
// image's device copy is dropped so that the renderer uploads its pixels at its next use. The
// new picture (held by *picture), or null when no texture can be made (*picture is then kept).
CTexture* RenderWorldMapPicture(const SWorldMapSource& source, CTexture** picture);
CTexture* RenderWorldMapPicture(const CWorld& world, CTexture** picture);

// The pixel of a tile as ARGB (red in bits 16-23); false outside the picture or for a texture
// that is no picture.
bool WorldMapPixelAt(const CTexture& picture, const STileRect& worldRect, int x, int y, uint32_t* argb);
