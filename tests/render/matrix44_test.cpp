#include "render/matrix44.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The row vector (x, y, z, 1) times the matrix.
void Transform(const SMatrix44& m, const float in[3], float out[3])
{
    for (int c = 0; c < 3; ++c)
        out[c] = in[0] * m[0][c] + in[1] * m[1][c] + in[2] * m[2][c] + m[3][c];
}

SMatrix44 Translation(float x, float y, float z)
{
    SMatrix44 m;
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
    return m;
}

TEST(Matrix44, MultiplyAppliesTheOtherMatrixFirst)
{
    // this = translate(1, 2, 3); other = rotate 90 degrees about z. A point is turned first,
    // then moved.
    SMatrix44 m = Translation(1, 2, 3);
    SMatrix44 turn;
    turn.RotateZ(float(M_PI / 2));
    m.Multiply(turn);
    const float p[3] = {1, 0, 0};
    float q[3];
    Transform(m, p, q);
    // RotateZ turns (1, 0, 0) into (cos, sin) = (0, 1).
    EXPECT_NEAR(q[0], 1.0f, 1e-5f);
    EXPECT_NEAR(q[1], 3.0f, 1e-5f);
    EXPECT_NEAR(q[2], 3.0f, 1e-5f);
    EXPECT_EQ(m[0][3], 0.0f);
    EXPECT_EQ(m[3][3], 1.0f);
}

TEST(Matrix44, RotationsFollowTheirRowFormulas)
{
    struct Case {
        void (SMatrix44::*rotate)(float);
        float in[3];
        float out[3];
    };
    // A quarter turn: new row a = c*a + s*b etc., with rows of the identity as input.
    const Case cases[] = {
        {&SMatrix44::RotateX, {0, 1, 0}, {0, 0, 1}},
        {&SMatrix44::RotateY, {1, 0, 0}, {0, 0, -1}},
        {&SMatrix44::RotateZ, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SMatrix44 m;
        (m.*c.rotate)(float(M_PI / 2));
        float q[3];
        Transform(m, c.in, q);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(q[i], c.out[i], 1e-5f);
    }
}

TEST(Matrix44, InvertUndoesATransformAndRefusesASingularMatrix)
{
    SMatrix44 m = Translation(5, -2, 7);
    m.RotateX(0.3f);
    m.RotateY(-1.1f);
    m[2][2] *= 2.5f;
    SMatrix44 inverse = m;
    ASSERT_TRUE(inverse.Invert());
    const float p[3] = {0.25f, -4, 9};
    float q[3], back[3];
    Transform(m, p, q);
    Transform(inverse, q, back);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(back[i], p[i], 1e-4f);

    SMatrix44 singular = m;
    for (int c = 0; c < 4; ++c)
        singular[1][c] = 2 * singular[0][c];
    const SMatrix44 before = singular;
    EXPECT_FALSE(singular.Invert());
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(singular[r][c], before[r][c]);
}

} // namespace
