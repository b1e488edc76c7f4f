// Slope and level tests for building placement.
#include "world/terrain/slope_tests.h"
#include "tests/editor/editor_fixture.h"

namespace {

using editortest::EditorTest;

TEST_F(EditorTest, CornerSlopeAcceptance)
{
    struct Case {
        int corners[4];
        int acceptable;
    };
    const Case cases[] = {
        {{2048, 2048, 2048, 2048}, 1}, {{0, 180, 0, 0}, 0}, // steeper than the rock limit, whatever the twist
        {{0, 179, 179, 0}, 1},                              // a plain slope at the limit
        {{0, 0, 0, 161}, 1},                                // code 7: split B-D, twist 160
        {{0, 0, 0, 163}, 0},                                // twist 162
        {{0, 100, 0, 100}, 0},                              // a saddle: split A-C, twist 200
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsCornerSlopeAcceptable(c.corners), c.acceptable)
            << c.corners[0] << " " << c.corners[1] << " " << c.corners[2] << " " << c.corners[3];
}

TEST_F(EditorTest, AreaLevelOnFlatAndFallingGround)
{
    const STileRect bounds{0, 0, 32, 32};
    int altitude = -1, flag = 7;
    const std::vector<uint8_t> before = Snapshot();
    ASSERT_EQ(FindAreaLevelAltitude(10, 10, 13, 12, bounds, &altitude, &flag), 1);
    EXPECT_EQ(altitude, 2048);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(Snapshot(), before); // pure reads

    // Too near the bounds: two corners on the top or left, three on the bottom or right.
    for (const auto& [l, t, r, b] : {std::array{1, 10, 13, 12}, std::array{10, 1, 13, 12}, std::array{10, 10, 29, 12},
                                     std::array{10, 10, 13, 29}}) {
        flag = 7;
        EXPECT_EQ(FindAreaLevelAltitude(l, t, r, b, bounds, &altitude, &flag), 0);
        EXPECT_EQ(flag, 0);
    }

    // A raised platform whose ground falls away on every side beyond the join limit.
    for (int y = 6; y <= 18; ++y)
        for (int x = 6; x <= 18; ++x)
            SetAltitude(x, y,
                        (x >= 10 && x <= 13 && y >= 10 && y <= 12)
                            ? 3000
                            : 2048 - 300 * std::max(std::abs(x - 11), std::abs(y - 11)));
    EXPECT_EQ(FindAreaLevelAltitude(10, 10, 13, 12, bounds, &altitude, &flag), 0);
}

TEST_F(EditorTest, OneColumnPlatformUsesItsTopAndBottomAfterOnePosition)
{
    // Rising ground left and right of column 10 makes those sides unusable; top and bottom have
    // one position each, which is enough.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            SetAltitude(x, y, 2048 + 400 * std::abs(x - 10));
    const STileRect bounds{0, 0, 32, 32};
    int altitude = 0, flag = 1;
    ASSERT_EQ(FindAreaLevelAltitude(10, 10, 10, 14, bounds, &altitude, &flag), 1);
    EXPECT_EQ(altitude, 2048);
}

} // namespace
