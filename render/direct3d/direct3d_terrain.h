#pragma once
// The Direct3D renderer's terrain slots: the device storage of the terrain batch store's blocks,
// DrawTerrainBatches (one chain or one pass), DrawTerrain and the three decal slots.

#include <cstdint>
#include <memory>

#include "render/terrain_batches.h"

class CTexture;
struct SColor4;

// A block's storage: a dynamic vertex buffer of 16,384 screen vertices and a dynamic buffer of
// 24,576 16-bit indices; null when the device has none or cannot make them.
std::unique_ptr<ITerrainBlockStorage> MakeDirect3DTerrainBlock();

void Direct3DDrawTerrainBatches(int32_t list);

// The work of DrawTerrain shared by the renderers that draw the batch store's screen vertices:
// the visible terrain of the current view projected, coloured and added to the store as quads
// (depth mapped by the render state's depth range, texture coordinates scaled by its
// texCoordScale, the fog in the specular alpha byte), the tile under the cursor recorded. Texture
// wrap and texturing are switched off through the renderer table. Nothing without an interface
// world player or a current world.
void BatchVisibleTerrain(int32_t drawGround, int32_t showArrows, int32_t showResources);

// The work of the decal slots shared likewise: the quads of the covered visible cells, with
// the decal's colours and texture coordinates and the fog in the specular alpha byte (255 when
// the fog flag is clear), added to the store as one chain (the head returned, -1 for none); a
// null texture draws each cell at once through drawCell instead. kind: 0 plain, 1 colour (the
// packed colour), 2 packed (the alpha byte over the terrain colours).
using DrawDecalCellFn = void (*)(const SD3DVertex quad[4], bool diagonal);
int32_t BatchTerrainDecal(int32_t kind, CTexture* texture, uint32_t frame, int32_t x1, int32_t y1, int32_t x2,
                          int32_t y2, float cx, float cy, int32_t direction, float e1, float e2, float e3, float e4,
                          uint32_t colour, bool fog, DrawDecalCellFn drawCell);
void Direct3DDrawTerrain(int32_t drawGround, int32_t showArrows, int32_t showTerrainTypes, int32_t showResources);
int32_t Direct3DDrawTerrainDecal(CTexture* texture, uint32_t frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                 float cx, float cy, int32_t direction, float e1, float e2, float e3, float e4);
int32_t Direct3DDrawTerrainDecalColor(CTexture* texture, uint32_t frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                      float cx, float cy, int32_t direction, float e1, float e2, float e3, float e4,
                                      const SColor4* colour, int32_t fog);
int32_t Direct3DDrawTerrainDecalPacked(CTexture* texture, uint32_t frame, int32_t x1, int32_t y1, int32_t x2,
                                       int32_t y2, float cx, float cy, int32_t direction, float e1, float e2, float e3,
                                       float e4, float alpha, int32_t fog);
