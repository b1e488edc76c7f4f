#pragma once
// What the Direct3D terrain and decal code share beside the slots: colour packing, the terrain
// orientations of texture coordinates and the picking tests.

#include <cmath>
#include <cstdint>

#include "render/direct3d/direct3d_vertex.h"
#include "render/terrain_window.h"

// A float on 0..255 rounded to the nearest whole byte (clamped).
inline uint32_t RoundedByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    return value >= 255.0f ? 255u : static_cast<uint32_t>(std::lround(value));
}

inline uint32_t PackArgb(uint32_t alpha, float red, float green, float blue)
{
    return alpha << 24 | RoundedByte(red) << 16 | RoundedByte(green) << 8 | RoundedByte(blue);
}

// Texture coordinates of a quad's corners ((x, y), (x, y+1), (x+1, y), (x+1, y+1)) in one of the
// eight terrain orientations, from the two values lo < hi.
void SetTerrainTexCoords(SD3DVertex q[4], uint32_t orientation, float lo, float hi);

// Picks a quad (corners x, y, w in quad order) at p: 1 when a triangle holds p and the sum of its
// corners' w is nearer than the best depth so far (negative: none), which it then becomes.
// 0 while picking is off.
int32_t PickTerrainQuad(float px, float py, float* bestDepth, const float corners[4][3], int32_t winding);
