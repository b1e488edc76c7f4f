#pragma once
// A multi-dimensional complex FFT of our own, for the terrain generator's spectral synthesis, and
// the few transcendental functions that synthesis needs, all built from additions,
// multiplications, divisions and square roots only: IEEE arithmetic rounds these alike on every
// machine, so a seed gives the same map everywhere (the C library's sin, cos and pow may differ
// in the last bit between versions, and a last bit moves a truncated altitude).

#include <cstddef>

// In-place radix-2 transform of a complex array of interleaved real and imaginary floats,
// dimensions lengths (each a power of two), the last length varying fastest in memory. The
// kernel is exp(+2 pi i k n / N) forward and exp(-2 pi i k n / N) with `inverse`; the result is
// not normalised. 1, or 0 (data untouched) when a length is not a power of two or there are no
// dimensions.
int ComplexFFT(float* data, const int* lengths, int dimensions, bool inverse);

// Portable sine and cosine (any argument; accurate to a few units in the last place).
void PortableSinCos(double x, double* sine, double* cosine);
// Portable x^e for x > 0.
double PortablePow(double x, double e);
