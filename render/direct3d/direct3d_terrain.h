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
void Direct3DDrawTerrain(int32_t drawGround, int32_t showArrows, int32_t showTerrainTypes, int32_t showResources);
int32_t Direct3DDrawTerrainDecal(CTexture* texture, uint32_t frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                 float cx, float cy, int32_t direction, float e1, float e2, float e3, float e4);
int32_t Direct3DDrawTerrainDecalColor(CTexture* texture, uint32_t frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                      float cx, float cy, int32_t direction, float e1, float e2, float e3, float e4,
                                      const SColor4* colour, int32_t fog);
int32_t Direct3DDrawTerrainDecalPacked(CTexture* texture, uint32_t frame, int32_t x1, int32_t y1, int32_t x2,
                                       int32_t y2, float cx, float cy, int32_t direction, float e1, float e2, float e3,
                                       float e4, float alpha, int32_t fog);
