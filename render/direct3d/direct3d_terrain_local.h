#pragma once
// What the Direct3D terrain and decal code share beside the slots: colour packing, the terrain
// orientations of texture coordinates and the picking tests.

#include <cmath>
#include <cstdint>

#include "render/direct3d/direct3d_vertex.h"
#include "render/terrain_window.h"

// A float on 0..255 rounded to the nearest whole byte, halves up (clamped). The fraction
// value - whole is exact, so this is the C library's lround without a call for each colour byte.
inline uint32_t RoundedByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 255.0f)
        return 255u;
    const uint32_t whole = static_cast<uint32_t>(value);
    return whole + (value - static_cast<float>(whole) >= 0.5f ? 1u : 0u);
}

// Colours on the open renderer's colour scale packed as bytes: toBytes puts the scale onto
// 0..255 (1 on the renderers whose scale is 255; see ToBytes).
inline uint32_t PackArgb(uint32_t alpha, float red, float green, float blue, float toBytes = 1.0f)
{
    return alpha << 24 | RoundedByte(red * toBytes) << 16 | RoundedByte(green * toBytes) << 8 |
           RoundedByte(blue * toBytes);
}

// The factor from a colour scale to bytes.
inline float ToBytes(float colorScale)
{
    return colorScale > 0.0f && colorScale != 255.0f ? 255.0f / colorScale : 1.0f;
}

// Texture coordinates of a quad's corners ((x, y), (x, y+1), (x+1, y), (x+1, y+1)) in one of the
// eight terrain orientations, from the two values lo < hi.
void SetTerrainTexCoords(SD3DVertex q[4], uint32_t orientation, float lo, float hi);

// Picks a quad (corners x, y, w in quad order) at p: 1 when a triangle holds p and the sum of its
// corners' w is nearer than the best depth so far (negative: none), which it then becomes.
// 0 while picking is off.
int32_t PickTerrainQuad(float px, float py, float* bestDepth, const float corners[4][3], int32_t winding);
