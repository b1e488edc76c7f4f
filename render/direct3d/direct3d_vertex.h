#pragma once
// The Direct3D renderer's screen vertex, which the terrain batch store also writes.

#include <cstdint>

// The renderer's screen vertex: pixels, device depth, 1 / depth, diffuse and specular ARGB
// (the specular alpha carries the fog factor), texture coordinates.
struct SD3DVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};
static_assert(sizeof(SD3DVertex) == 32, "the device reads 32-byte vertices");

// A float colour component of the 0..255 scale as a device byte, truncated toward zero.
inline uint32_t ColourByte(float value)
{
    return value >= 255.0f ? 255u : (value > 0.0f ? static_cast<uint32_t>(value) : 0u);
}
