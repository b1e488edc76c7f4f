#pragma once
// The fog of war: two program-wide planes, one for the surface and one for the tunnels, with one
// 16-bit word per 4x4-tile cell of the 64 x 64 cell grid (index cell y x 64 + cell x). Bit n is
// set while player n has not explored the cell. Sight passes clear bits; the players' area
// operations, the world-map picture, saved player state and drawing read and write the same words.
// A cell once explored stays explored until the planes are reset.

#include <cstdint>

constexpr int kFogGridSize = 64;
constexpr int kFogCellCount = kFogGridSize * kFogGridSize;
constexpr uint16_t kFogUnexplored = 0xFFFF;

// The plane of a layer: 0 the surface, 1 and above the tunnels.
uint16_t* FogPlane(int layer);

// The fog word of a cell; every player's bit is set (unexplored) outside the grid.
uint16_t GetFogWord(int layer, int cellX, int cellY);

// Covers every cell of both planes again (nothing explored).
void ResetFogPlanes();
