#pragma once
// SMatrix44: the renderer's 4 x 4 float matrix. Row-major, row vectors: a point is the row vector
// (x, y, z, 1) multiplied on the left, so the fourth row holds the translation. Angles are in
// radians; every operation works in place.

struct SMatrix44 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static SMatrix44 Identity() { return {}; }

    // this = other x this over the affine part: a point is moved by other first, then by the old
    // matrix. The fourth column becomes (0, 0, 0, 1).
    void Multiply(const SMatrix44& other);
    // Turns about one axis (the rows of the basis are combined, column by column).
    void RotateX(float angle);
    void RotateY(float angle);
    void RotateZ(float angle);
    // The full 4 x 4 inverse; false, leaving the matrix as it was, when it is singular.
    bool Invert();

    float* operator[](int row) { return m[row]; }
    const float* operator[](int row) const { return m[row]; }
};
