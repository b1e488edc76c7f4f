#pragma once
// The editor's terrain generator: summed gradient noise over several octaves, or spectral
// synthesis (a random spectrum with a power-law fall-off, turned into heights by an inverse 2-D
// FFT, complex_fft.h), over the whole map rectangle of a world. The spectral field also varies
// the corner textures of a map textured by altitude.
//
// Every random number is a draw of the editor's random stream (EditorRandom), in a fixed order,
// and no step depends on the C library's transcendental functions: a seed gives the same map on
// every machine.

#include <cstddef>
#include <cstdint>
#include <vector>

class CWorld;

// Gradient and permutation tables of the noise: entries 256..513 repeat 0..257, so that lookups
// of index + 1 and of permutation value + index need no wrapping.
struct SNoiseTables {
    float gradient[514][2] = {};
    int32_t permutation[514] = {};
};

// The unit gradient of two drawn components ((draw mod 512) - 256) / 256. Both 0 (one draw pair
// in 262,144) has no direction: it stays the zero vector, which adds nothing to the noise.
void MakeNoiseGradient(int drawX, int drawY, float out[2]);
// Draws a new gradient and permutation table.
void InitNoiseTables(SNoiseTables& tables);
// Two-dimensional gradient noise at (x, y) >= (-4096, -4096), roughly within -1..1.
float SampleGradientNoise(const SNoiseTables& tables, float x, float y);

// Fills the map with `octaves` octaves of noise (a new lattice each, 3 more lattice cells across
// the map per octave, the amplitude times `persistence` after each), added to the present
// altitudes or to 2048 with `flatten`; then shifts the map so that its lowest corner is at 2048.
// No clamping: the generator panel's amplitude keeps the sum within 16 bits.
void GeneratePerlinTerrain(CWorld& world, float amplitude, float persistence, int octaves, int flatten);
// Adds a spectral field of exponent h (h + 1 the fall-off of the amplitude with frequency) to
// the present altitudes (or to 2048 with `flatten`), scaled by at most maxScale so that the map
// fits 768..6719 with its lowest corner at 768.
void GenerateSpectralTerrain(CWorld& world, float maxScale, float h, int flatten);
// Varies corner kinds 5 -> 6 and 4 -> 7 by a spectral field of exponent h, and scatters trash: at
// most one corner in each block of 8 x 8.
void VaryCornerTexturesSpectral(CWorld& world, float h);

// The spectral field of a width x height map: nx = 256 when the width is above 64, else 64; ny
// likewise from the height. The result holds nx * ny complex values (real, imaginary), element
// (i, j) at index i + nx * j; the heights are the real parts.
struct SSpectralField {
    int nx = 0, ny = 0;
    std::vector<float> values;
    float Real(int i, int j) const
    {
        return values[2 * (static_cast<std::size_t>(i) + static_cast<std::size_t>(nx) * j)];
    }
};
SSpectralField SynthesizeSpectralField(int width, int height, float h);

// Re-places every viewport's current camera at its own position, so that it follows new ground.
void ReplaceViewportCameras();
