#pragma once
// The 8 x 8 inverse DCT of the video decoder (and of the encoder's reconstruction, which must
// predict from exactly what the decoder will show). Fixed point, separable: a pass along each
// row (rows without coefficients after the first take a shortcut with the same result), its
// results kept to three fractional bits and saturated to 16 bits, then a pass down the columns.
// Accurate to well within the tolerance video decoders are held to.

#include <cstdint>

// Coefficients in natural order (row = vertical frequency, column = horizontal frequency) as
// dequantised values (-2048 .. 2047); out receives the 64 samples row after row. The two may be
// the same block.
void InverseDct8x8(const int16_t* coefficients, int16_t* out);

// The same with what the caller knows of the block: a bit per row that holds a coefficient
// (bit r for row r); a block with nothing but its first coefficient takes the flat path.
void InverseDct8x8Rows(const int16_t* coefficients, int16_t* out, uint32_t rowMask);
