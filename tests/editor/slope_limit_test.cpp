// The slope limit's triangle walk, reflooding and the whole-map commands built on it.
#include "editor/slope_limit.h"
#include "tests/editor/level_editor_fixture.h"

#include <algorithm>
#include <random>

namespace {

using editortest::LevelEditorTest;

TEST(ClampTriangleApexTest, PullsTheApexIntoTheBandOfItsNeighbours)
{
    struct Case {
        int32_t values[3];
        int apex;
        int written;
        int32_t apexAfter;
    };
    const Case cases[] = {
        {{1000, 1000, 1000}, 0, 0, 1000},
        {{1512, 1000, 1000}, 0, 0, 1512}, // exactly the limit above
        {{1513, 1000, 1000}, 0, 1, 1512}, // one above: pulled down by 1
        {{400, 1000, 1000}, 0, 1, 488},
        {{3000, 1000, 2200}, 0, 1, 1600}, // 1200 apart: the midpoint of the empty band
        {{1600, 1000, 2200}, 0, 1, 1600}, // the midpoint even when the apex stands on it
        {{1000, 5000, 1000}, 1, 1, 1512},
        {{1000, 1000, 5000}, 2, 1, 1512},
    };
    for (const Case& c : cases) {
        int32_t v[3] = {c.values[0], c.values[1], c.values[2]};
        EXPECT_EQ(ClampTriangleApex(v, c.apex, 512), c.written) << c.values[0] << " " << c.values[1] << " " << c.values[2];
        EXPECT_EQ(v[c.apex], c.apexAfter);
        for (int i = 0; i < 3; ++i)
            if (i != c.apex) {
                EXPECT_EQ(v[i], c.values[i]);
            }
    }
}

TEST(SettledHeightTest, WaterUnitsFloatButNeverSinkBelowDryGround)
{
    struct Case {
        int kind, ground, water, z;
    };
    const Case cases[] = {
        {2, 3000, 3400, 3400}, // a boat on water
        {2, 3000, 0, 3000},    // a boat on dry ground stays on it, not at the water level below
        {1, 3000, 3400, 3400}, {1, 3000, 2000, 3000}, {0, 3000, 3400, 3000}, {3, 3000, 3400, 3000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettledHeight(c.kind, c.ground, c.water), c.z) << c.kind << " " << c.ground << " " << c.water;
}

class SlopeLimitTest : public LevelEditorTest {
protected:
    // Random heights, diagonals and water over the whole map.
    void RandomLand(uint32_t seed, int spread)
    {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> height(3000 - spread, 3000 + spread);
        for (int y = 0; y <= 32; ++y)
            for (int x = 0; x <= 32; ++x) {
                SetAltitude(x, y, height(random));
                uint8_t& c = Planes().terrainKind[TileIndex(x, y)];
                c = static_cast<uint8_t>((random() & 1) != 0 ? (c | CornerByte::kSplit) : (c & ~CornerByte::kSplit));
            }
    }
    // The largest difference along the edges of the tiles of the rectangle (their sides and
    // diagonals), leaving out the diagonal of one tile.
    static int SteepestEdge(const STileRect& r, int skipX, int skipY)
    {
        int steepest = 0;
        for (int y = r.top; y + 1 < r.bottom; ++y)
            for (int x = r.left; x + 1 < r.right; ++x) {
                steepest = std::max({steepest, std::abs(Altitude(x, y) - Altitude(x + 1, y)),
                                     std::abs(Altitude(x, y) - Altitude(x, y + 1)),
                                     std::abs(Altitude(x + 1, y) - Altitude(x + 1, y + 1)),
                                     std::abs(Altitude(x, y + 1) - Altitude(x + 1, y + 1))});
                if (x == skipX && y == skipY)
                    continue;
                const bool split = (Planes().terrainKind[TileIndex(x, y)] & CornerByte::kSplit) != 0;
                steepest = std::max(steepest, split ? std::abs(Altitude(x, y) - Altitude(x + 1, y + 1))
                                                    : std::abs(Altitude(x + 1, y) - Altitude(x, y + 1)));
            }
        return steepest;
    }
};

TEST_F(SlopeLimitTest, AFlatMapChangesNothing)
{
    FillAltitude(3000);
    SetWater(5, 5, 4000); // would be reflooded if anything after the walk ran
    const auto before = Snapshot();
    EXPECT_EQ(editor->LimitSlopes(world.rect, 0, 512), 0);
    EXPECT_EQ(editor->LimitSlopes({10, 10, 12, 12}, 1, 512), 0);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(SlopeLimitTest, AOneTileRectangleEvaluatesOnlyItsTwoHalves)
{
    FillAltitude(3000);
    SetAltitude(10, 10, 4000);
    SetAltitude(9, 10, 5000); // a neighbour outside: left alone
    SSlopeWalkLog log;
    const SSlopeWalkResult r = WalkSlopes({10, 10, 11, 11}, {10, 10, 11, 11}, 0, 512, &log);
    ASSERT_EQ(log.visits, (std::vector<uint16_t>{1, 1}));
    EXPECT_EQ(r.generations, 2);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(Altitude(10, 10), 3512);
    EXPECT_EQ(Altitude(9, 10), 5000);
}

// Over generated land: every triangle of the walk area is evaluated exactly once; each apex
// leaves its evaluation within the limit of the two corners it was read with (or at their
// midpoint when they differ by more than twice the limit); the heights stay within the range
// the land had, and nothing outside the walk area moves. One walk does not make the whole map
// keep the limit: a corner an earlier generation pulled may be moved again by a later one.
TEST_F(SlopeLimitTest, GeneratedLandWalksEachTriangleOnceAndClampsEveryApex)
{
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        RandomLand(seed, static_cast<int>(seed) * 500);
        std::vector<int> before;
        for (int y = 0; y <= 32; ++y)
            for (int x = 0; x <= 32; ++x)
                before.push_back(Altitude(x, y));
        const auto [lowest, highest] = std::minmax_element(before.begin(), before.end());
        const STileRect area = seed % 2 == 0 ? world.rect : STileRect{3, 5, 27, 20};
        SSlopeWalkLog log;
        WalkSlopes(area, area, 0, 512, &log);
        const int w = area.right - area.left, h = area.bottom - area.top;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int half = 0; half < 2; ++half) {
                    const bool inner = x < w - 1 && y < h - 1;
                    ASSERT_EQ(log.visits[static_cast<size_t>((y * w + x) * 2 + half)], inner ? 1 : 0)
                        << "seed " << seed << " tile " << x << "," << y;
                }
        ASSERT_EQ(log.evaluations.size(), static_cast<size_t>(2 * (w - 1) * (h - 1)));
        for (const SSlopeWalkLog::SEvaluation& e : log.evaluations) {
            const int apex = e.written >= 0 ? e.written : e.apexBefore;
            if (std::abs(e.next - e.previous) > 1024) {
                EXPECT_EQ(e.written, (std::max(e.next, e.previous) - 512 + std::min(e.next, e.previous) + 512) / 2);
            } else {
                EXPECT_LE(std::abs(apex - e.next), 512);
                EXPECT_LE(std::abs(apex - e.previous), 512);
                // Only an apex out of the band is written, and only as far as the band.
                EXPECT_EQ(e.written >= 0, apex != e.apexBefore);
            }
        }
        for (int y = 0; y <= 32; ++y)
            for (int x = 0; x <= 32; ++x) {
                EXPECT_GE(Altitude(x, y), *lowest);
                EXPECT_LE(Altitude(x, y), *highest);
                if (!area.Contains(x, y)) {
                    EXPECT_EQ(Altitude(x, y), before[static_cast<size_t>(y * 33 + x)]) << x << "," << y;
                }
            }
    }
}

// Gentle land (no two corners of a triangle more than twice the limit apart) ends within the
// limit after a few walks.
TEST_F(SlopeLimitTest, RepeatedWalksBringGentleLandWithinTheLimit)
{
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        std::mt19937 random(seed);
        for (int y = 0; y <= 32; ++y)
            for (int x = 0; x <= 32; ++x)
                SetAltitude(x, y, 3000 + static_cast<int>(random() % 1000));
        int rounds = 0;
        while (editor->LimitSlopes(world.rect, 0, 512) != 0 && rounds < 100)
            ++rounds;
        EXPECT_LT(rounds, 100) << "seed " << seed;
        EXPECT_LE(SteepestEdge(world.rect, 16, 16), 512) << "seed " << seed;
    }
}

TEST_F(SlopeLimitTest, AnExtendedWalkRunsOnWhileItChangesAndStopsAfterTheLargerSide)
{
    FillAltitude(3000);
    // A ramp far steeper than the limit along x, started from a small rectangle at one side.
    for (int y = 0; y <= 32; ++y)
        for (int x = 0; x <= 32; ++x)
            SetAltitude(x, y, 1000 + 150 * x + ((x * 7 + y * 3) % 5 == 0 ? 900 : 0));
    SSlopeWalkLog log;
    const SSlopeWalkResult r = WalkSlopes({2, 14, 4, 16}, world.rect, 1, 512, &log);
    EXPECT_TRUE(r.changed);
    EXPECT_GT(r.changedBox.right, 10);
    for (const uint16_t v : log.visits)
        EXPECT_LE(v, 1);
    // On flat land an extended walk stops in the first quiet generation after the larger side.
    FillAltitude(3000);
    const SSlopeWalkResult quiet = WalkSlopes({10, 10, 13, 13}, world.rect, 1, 512);
    EXPECT_FALSE(quiet.changed);
    EXPECT_EQ(quiet.generations, 4);
}

TEST_F(SlopeLimitTest, WaterAboveTheChangedGroundIsReflooded)
{
    FillAltitude(3000);
    SetWater(10, 10, 3100);
    editor->RefloodWater({8, 8, 14, 14});
    // The fill spread over the flat ground below its level and widened the dirty rectangle.
    EXPECT_EQ(WaterLevel(20, 20), 3100);
    EXPECT_LE(EditorState().dirty.left, 1);
}

} // namespace
