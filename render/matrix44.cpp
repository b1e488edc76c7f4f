/*
 * Combines, turns and inverts 4 x 4 matrices in place for row vectors. The three turns share
 * TurnRows, which mixes two basis rows and leaves the translation row alone, so a turn acts on a
 * point before the transform already held. Multiply treats both operands as affine, while Invert
 * works on all sixteen elements.
 */
#include "render/matrix44.h"

#include <cmath>

void SMatrix44::Multiply(const SMatrix44& other)
{
    // Built aside because each element needs old values of this matrix; it also lets a matrix be
    // multiplied by itself.
    SMatrix44 result;
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r)
            result.m[r][c] = other.m[r][0] * m[0][c] + other.m[r][1] * m[1][c] + other.m[r][2] * m[2][c];
        // The translation of other passes through the old basis before the old translation is
        // added: a move of 1 in x, followed by an old matrix that doubles x and adds 5, gives 1 *
        // 2 + 5 = 7.
        result.m[3][c] = other.m[3][0] * m[0][c] + other.m[3][1] * m[1][c] + other.m[3][2] * m[2][c] + m[3][c];
    }
    for (int r = 0; r < 4; ++r)
        result.m[r][3] = r == 3 ? 1.0f : 0.0f;
    *this = result;
}

namespace {

// Rows a and b become c*a + s*b and c*b - s*a.
void TurnRows(float (&m)[4][4], int a, int b, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (int col = 0; col < 4; ++col) {
        // Both old values are saved, since row b still needs the element of row a that is
        // overwritten first.
        const float ra = m[a][col];
        const float rb = m[b][col];
        m[a][col] = c * ra + s * rb;
        m[b][col] = c * rb - s * ra;
    }
}

} // namespace

void SMatrix44::RotateX(float angle) { TurnRows(m, 1, 2, angle); }
// Row 0 = c*row0 - s*row2, row 2 = s*row0 + c*row2: the same turn with the rows swapped.
void SMatrix44::RotateY(float angle) { TurnRows(m, 2, 0, angle); }
// A quarter turn of the identity makes row 0 (0, 1, 0) and row 1 (-1, 0, 0), so the point (1, 0,
// 0) moves to (0, 1, 0).
void SMatrix44::RotateZ(float angle) { TurnRows(m, 0, 1, angle); }

bool SMatrix44::Invert()
{
    // Cofactors of the 4 x 4 matrix in double precision, then the adjugate over the determinant.
    double a[16];
    // Flattened row by row: a[5] is m[1][1], and a[12] to a[14] are the translation.
    for (int i = 0; i < 16; ++i)
        a[i] = m[i / 4][i % 4];
    double inv[16];
    // The cofactors are stored already transposed: inv[4] belongs to a[1], not to a[4].
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
              a[8] * a[2] * a[5];
    // Expansion along the first row, reusing the cofactors of a[0] to a[3].
    const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // Only an exact zero or a non-finite determinant is refused; a tiny one still inverts, into
    // large elements. Nothing has been written to m yet.
    if (det == 0.0 || !std::isfinite(det))
        return false;
    const double scale = 1.0 / det;
    for (int i = 0; i < 16; ++i)
        m[i / 4][i % 4] = static_cast<float>(inv[i] * scale);
    return true;
}
