/*
 * Turns a block of 64 coefficients into 64 samples with integer arithmetic: the rows go into a
 * temporary block, then its columns go to the output. The entry without a mask finds out which
 * rows hold anything and passes that on to the entry with one, which chooses between an empty
 * block, a lone first coefficient and the two full passes. Each pass forms an even half and an odd
 * half, and their sum and difference give two mirrored outputs. No state is kept between calls.
 */
#include "audio/video/inverse_dct.h"

#include <algorithm>

namespace {

// cos(k pi / 16) x 8192.
constexpr int32_t kC1 = 8035;
constexpr int32_t kC2 = 7568;
constexpr int32_t kC3 = 6811;
constexpr int32_t kC4 = 5793;
constexpr int32_t kC5 = 4551;
constexpr int32_t kC6 = 3135;
constexpr int32_t kC7 = 1598;

// The row pass keeps three fractional bits: a sum of products is twice the sample times 8192.
constexpr int kRowShift = 11;
// The column pass gives whole samples: its inputs carry the factor 8 of the row pass.
constexpr int kColumnShift = 17;

inline int16_t Saturate16(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// Adding half of the divisor before the shift rounds to the nearest value. A coefficient of 8
// alone gives 5793 x 8 = 46344, and (46344 + 1024) >> 11 = 23, which is 2.875 in eighths.
inline int16_t RowValue(int32_t sum) { return Saturate16((sum + (1 << (kRowShift - 1))) >> kRowShift); }

// One row, f[0..7] in, t[0..7] out.
inline void TransformRow(const int16_t* f, int16_t* t)
{
    const int32_t f0 = f[0], f1 = f[1], f2 = f[2], f3 = f[3], f4 = f[4], f5 = f[5], f6 = f[6], f7 = f[7];
    // With only f0 left, every sum below shrinks to kC4 x f0, so one value fills the row.
    if ((f1 | f2 | f3 | f4 | f5 | f6 | f7) == 0) {
        std::fill(t, t + 8, RowValue(kC4 * f0));
        return;
    }
    const int32_t a0 = kC4 * (f0 + f4), a1 = kC4 * (f0 - f4);
    const int32_t b0 = kC2 * f2 + kC6 * f6, b1 = kC6 * f2 - kC2 * f6;
    const int32_t e0 = a0 + b0, e3 = a0 - b0, e1 = a1 + b1, e2 = a1 - b1;
    const int32_t o0 = kC1 * f1 + kC3 * f3 + kC5 * f5 + kC7 * f7;
    const int32_t o1 = kC3 * f1 - kC7 * f3 - kC1 * f5 - kC5 * f7;
    const int32_t o2 = kC5 * f1 - kC1 * f3 + kC7 * f5 + kC3 * f7;
    const int32_t o3 = kC7 * f1 - kC5 * f3 + kC3 * f5 - kC1 * f7;
    t[0] = RowValue(e0 + o0);
    t[7] = RowValue(e0 - o0);
    t[1] = RowValue(e1 + o1);
    t[6] = RowValue(e1 - o1);
    t[2] = RowValue(e2 + o2);
    t[5] = RowValue(e2 - o2);
    t[3] = RowValue(e3 + o3);
    t[4] = RowValue(e3 - o3);
}

inline int16_t ColumnValue(int32_t sum) { return Saturate16((sum + (1 << (kColumnShift - 1))) >> kColumnShift); }

// All eight columns at once (the compiler keeps them in vector lanes): t in, out row-major.
inline void TransformColumns(const int16_t* t, int16_t* out)
{
    for (int i = 0; i < 8; ++i) {
        const int32_t f0 = t[i], f1 = t[8 + i], f2 = t[16 + i], f3 = t[24 + i];
        const int32_t f4 = t[32 + i], f5 = t[40 + i], f6 = t[48 + i], f7 = t[56 + i];
        // The row pass saturates to 16 bits, which bounds these sums at about 1.42 billion, so
        // they fit in 32 bits with the rounding term added.
        const int32_t a0 = kC4 * (f0 + f4), a1 = kC4 * (f0 - f4);
        const int32_t b0 = kC2 * f2 + kC6 * f6, b1 = kC6 * f2 - kC2 * f6;
        const int32_t e0 = a0 + b0, e3 = a0 - b0, e1 = a1 + b1, e2 = a1 - b1;
        const int32_t o0 = kC1 * f1 + kC3 * f3 + kC5 * f5 + kC7 * f7;
        const int32_t o1 = kC3 * f1 - kC7 * f3 - kC1 * f5 - kC5 * f7;
        const int32_t o2 = kC5 * f1 - kC1 * f3 + kC7 * f5 + kC3 * f7;
        const int32_t o3 = kC7 * f1 - kC5 * f3 + kC3 * f5 - kC1 * f7;
        out[i] = ColumnValue(e0 + o0);
        out[56 + i] = ColumnValue(e0 - o0);
        out[8 + i] = ColumnValue(e1 + o1);
        out[48 + i] = ColumnValue(e1 - o1);
        out[16 + i] = ColumnValue(e2 + o2);
        out[40 + i] = ColumnValue(e2 - o2);
        out[24 + i] = ColumnValue(e3 + o3);
        out[32 + i] = ColumnValue(e3 - o3);
    }
}

} // namespace

// A clear bit promises that the row is all zero: its coefficients are not read. A set bit for an
// empty row only costs time. Bits above 7 are dropped.
void InverseDct8x8Rows(const int16_t* coefficients, int16_t* out, uint32_t rowMask)
{
    rowMask &= 0xFF;
    if (rowMask == 0) {
        std::fill(out, out + 64, int16_t(0));
        return;
    }
    if (rowMask == 1) {
        bool flat = true;
        for (int i = 1; i < 8; ++i)
            flat = flat && coefficients[i] == 0;
        if (flat) {
            // Row pass and column pass of a lone first coefficient, as the full passes give it.
            const int32_t row = RowValue(kC4 * coefficients[0]);
            std::fill(out, out + 64, ColumnValue(kC4 * row));
            return;
        }
    }
    // The column pass reads only this copy, so out may overwrite the coefficients.
    alignas(16) int16_t t[64];
    for (int r = 0; r < 8; ++r) {
        if ((rowMask >> r) & 1)
            TransformRow(coefficients + r * 8, t + r * 8);
        else
            std::fill(t + r * 8, t + r * 8 + 8, int16_t(0));
    }
    TransformColumns(t, out);
}

void InverseDct8x8(const int16_t* coefficients, int16_t* out)
{
    uint32_t mask = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            if (coefficients[r * 8 + c] != 0)
                mask |= 1u << r;
    InverseDct8x8Rows(coefficients, out, mask);
}
