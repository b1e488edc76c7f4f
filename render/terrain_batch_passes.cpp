/*
 * Finds what DrawTerrainBatchList binds: the texture is read from the terrain frame at each call,
 * so a slot belongs to a pass only while it holds the pointer the frame holds now.
 */
#include "render/terrain_batch_passes.h"

#include "render/graphics_settings.h"
#include "render/terrain_window.h"
#include "render/textures/texture_surface.h"

CTexture* TerrainPassTexture(int32_t pass)
{
    const STerrainTextures& t = TerrainFrame().textures;
    switch (pass) {
    case eTerrainPassGround:
        return t.terrainSet;
    case eTerrainPassWater:
        return t.water;
    case eTerrainPassSymbols:
        return t.symbols;
    case eTerrainPassArrows:
        return t.arrows;
    case eTerrainPassResources:
        return t.resources;
    default:
        return nullptr;
    }
}

int32_t TerrainTextureDetail() { return kFullDetail - static_cast<int32_t>(GraphicsVariables().mipMapLevel); }
