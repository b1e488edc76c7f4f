// The rounding that the mesh transforms sample the terrain light grid with: whole numbers to the
// nearest, ties to even, as the C library rounds in the default mode.

#include "render/mesh_transform_shared.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using meshtransform::Floor;
using meshtransform::NearestWhole;

// Halves and whole numbers with the floats a few steps either side of them, the edges of the
// range where every float is whole, and generated floats of every size.
std::vector<float> RoundingCases()
{
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 8388607.5f,
                                 -8388607.5f,
                                 8388608.0f,
                                 16777217.0f,
                                 3e9f,
                                 -3e9f,
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::denorm_min()};
    for (int n = -300; n <= 300; ++n)
        for (float base : {float(n), float(n) + 0.5f}) {
            float below = base, above = base;
            for (int step = 0; step < 3; ++step) {
                values.push_back(below);
                values.push_back(above);
                below = std::nextafter(below, -1e30f);
                above = std::nextafter(above, 1e30f);
            }
        }
    std::mt19937 generator(11);
    std::uniform_real_distribution<float> near(-600.0f, 600.0f);
    std::uniform_int_distribution<int> exponent(-20, 40);
    for (int i = 0; i < 100000; ++i) {
        values.push_back(near(generator));
        values.push_back(std::ldexp(near(generator), exponent(generator)));
    }
    return values;
}

TEST(MeshTransformRounding, NearestWholeAndFloorAgreeWithTheLibraryRounding)
{
    for (float v : RoundingCases()) {
        const float expected = std::nearbyint(v);
        // Equal as numbers: a zero may differ in its sign only.
        ASSERT_EQ(NearestWhole(v), expected) << std::hexfloat << v;
        const float r = std::nearbyint(v - 0.5f);
        const int32_t floor = r < -1e9f ? -1000000000 : (r > 1e9f ? 1000000000 : static_cast<int32_t>(r));
        ASSERT_EQ(Floor(v), floor) << std::hexfloat << v;
    }
    EXPECT_TRUE(std::isnan(NearestWhole(std::nanf(""))));
}

} // namespace
