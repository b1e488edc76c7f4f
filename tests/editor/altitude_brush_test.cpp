// Tool 1: the brush mask, the altitude kinds, Crack and the undo snapshots.
#include "tests/editor/level_editor_fixture.h"

#include <random>

namespace {

using editortest::LevelEditorTest;

class AltitudeBrushTest : public LevelEditorTest {
protected:
    int MaskAt(int i, int j) const { return editor->BrushMask()[i * 25 + j]; }
    void UseBrush(int kind, int size, int force)
    {
        editor->altitudeKind = kind;
        editor->altitudeBrushSize = size;
        editor->altitudeForce = force;
        editor->BuildBrushMask();
    }
    // The brush rectangle of the tool state for a brush centred near (x, y).
    STileRect BrushAt(int x, int y) const
    {
        const int s = editor->altitudeBrushSize;
        return {x, y, x + s, y + s};
    }
};

TEST_F(AltitudeBrushTest, MaskShapes)
{
    // Size 1, Cone: radius 1, half 0.5; all four elements lie about 0.71 from the middle.
    UseBrush(AltitudeKind::kCone, 1, 100);
    const int cone = static_cast<int>((1.5f - std::sqrt(0.5f)) * 100.0f);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_EQ(MaskAt(i, j), cone);
    // Size 2: radius 1; only the middle element (d = 0) is inside, for kinds 0..8.
    for (int kind = 0; kind <= 8; ++kind) {
        UseBrush(kind, 2, 20);
        int inside = 0;
        for (int i = 0; i < 25; ++i)
            for (int j = 0; j < 25; ++j)
                inside += MaskAt(i, j) != 0;
        EXPECT_EQ(inside, 1) << kind;
        EXPECT_NE(MaskAt(1, 1), 0) << kind;
    }
    // Flat takes the force's low byte; Crack is a 3 x 3 block around size / 2.
    UseBrush(AltitudeKind::kFlat, 6, 300);
    EXPECT_EQ(MaskAt(3, 3), 44);
    UseBrush(AltitudeKind::kCrack, 6, 15);
    EXPECT_EQ(MaskAt(2, 2), 1);
    EXPECT_EQ(MaskAt(4, 4), 1);
    EXPECT_EQ(MaskAt(5, 5), 0);
    EXPECT_EQ(MaskAt(1, 3), 0);
}

TEST_F(AltitudeBrushTest, ConeStepOutOfRangeLeavesTheTile)
{
    FillAltitude(3000);
    UseBrush(AltitudeKind::kCone, 4, 60);
    SetAltitude(12, 12, 6700);
    const int top = MaskAt(2, 2);
    ASSERT_GT(6700 + top, 6719);
    const uint16_t stand = Planes().topHeight[0][TileIndex(11, 12)];
    editor->ApplyAltitudeBrush(BrushAt(10, 10), 1);
    EXPECT_EQ(Altitude(12, 12), 6700);
    // The others moved, and their stand heights with them.
    EXPECT_EQ(Altitude(11, 12), 3000 + MaskAt(2, 1));
    EXPECT_EQ(Planes().topHeight[0][TileIndex(11, 12)], stand + MaskAt(2, 1));
    // A Random step whose element is negative cannot take a tile below the range either.
    UseBrush(AltitudeKind::kRandom, 4, 120);
    FillAltitude(800);
    for (int k = 0; k < 20; ++k) {
        editor->ApplyAltitudeBrush(BrushAt(10, 10), 1);
        for (int y = 10; y <= 14; ++y)
            for (int x = 10; x <= 14; ++x)
                ASSERT_GE(Altitude(x, y), 768);
    }
    UseBrush(AltitudeKind::kCone, 4, 60);
    FillAltitude(3000);
    SetAltitude(12, 12, 6700);
    // With the wide-span flag the tile takes the limit instead.
    EditorState().Set(EditorFlag::kWideAltitudeSpan, true);
    editor->ApplyAltitudeBrush(BrushAt(10, 10), 1);
    EXPECT_EQ(Altitude(12, 12), 6719);
}

TEST_F(AltitudeBrushTest, ConstanceSamplesWithShiftAndAppliesWithoutIt)
{
    FillAltitude(2000);
    UseBrush(AltitudeKind::kConstance, 2, 15);
    // Size 2 brushes one tile: (11, 11) of the brush from (10, 10).
    SetAltitude(11, 11, 1000);
    editor->ApplyAltitudeBrush(BrushAt(10, 10), 2);
    EXPECT_EQ(EditorState().constantLevel, 1000);
    UseBrush(AltitudeKind::kConstance, 4, 15);
    for (int y = 10; y <= 14; ++y)
        for (int x = 10; x <= 14; ++x)
            SetAltitude(x, y, (x + y) % 2 == 0 ? 1000 : 2000);
    editor->ApplyAltitudeBrush(BrushAt(10, 10), 2);
    const int sampled = EditorState().constantLevel;
    EXPECT_GT(sampled, 1000);
    EXPECT_LT(sampled, 2000);
    FillAltitude(3000);
    editor->ApplyAltitudeBrush(BrushAt(10, 10), 1);
    EXPECT_EQ(Altitude(12, 12), sampled);
    EXPECT_EQ(Altitude(10, 10), 3000) << "outside the round brush";
}

TEST_F(AltitudeBrushTest, TwoCrackStepsTwoTilesApartLowerTheTileBetween)
{
    FillAltitude(4000);
    UseBrush(AltitudeKind::kCrack, 2, 15);
    // Size 2: the centre is left + 1.
    editor->DigCrack({9, 9, 11, 11}, 2);
    EXPECT_EQ(Altitude(10, 10), 2976);
    editor->DigCrack({11, 9, 13, 11}, 1);
    EXPECT_EQ(Altitude(11, 10), 2976) << "the gap tile";
    EXPECT_EQ(Altitude(12, 10), 1952) << "the gap's depth less 1024";
    EXPECT_EQ(Planes().terrainKind[TileIndex(12, 10)] & 7, 0);
    // At the border of the edit rectangle nothing is dug.
    editor->DigCrack({-1, 5, 1, 7}, 2);
    EXPECT_EQ(Altitude(0, 6), 4000);
}

TEST_F(AltitudeBrushTest, UndoOfWaterKeepsTheFlags)
{
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            SetWater(x, y, 0xE000 | (x + y));
    editor->SnapshotOrRestoreUndo(0, EditorTool::kWater);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            SetWater(x, y, 0x2000 | 1500);
    editor->SnapshotOrRestoreUndo(1, EditorTool::kWater);
    EXPECT_EQ(Planes().waterHeight[TileIndex(3, 4)], 0x2000 | 7);
    EXPECT_EQ(Planes().waterHeight[TileIndex(20, 9)], 0x2000 | 29);
}

// Every kind, over generated land at random places, with either button: the altitudes stay in
// 768..6719, only tiles under the brush change, and every change is mirrored into the layer-0
// stand height.
TEST_F(AltitudeBrushTest, EveryKindKeepsTheRangeAndTouchesOnlyTheBrush)
{
    std::mt19937 random(7);
    for (int round = 0; round < 60; ++round) {
        std::uniform_int_distribution<int> height(768, 6719), pick(0, 10), size(1, 12), place(-4, 30);
        for (int y = 0; y <= 32; ++y)
            for (int x = 0; x <= 32; ++x) {
                const int h = round % 3 == 0 ? height(random) : 768 + ((x * 131 + y * 71 + round * 17) % 5952);
                SetAltitude(x, y, h);
                Planes().topHeight[0][TileIndex(x, y)] = static_cast<uint16_t>(h + 100);
            }
        const int kind = pick(random);
        if (kind == AltitudeKind::kNormalize)
            continue;
        UseBrush(kind, size(random), 1 + round * 9);
        const STileRect brush = BrushAt(place(random), place(random));
        const int mode = 1 + round % 2;
        std::vector<uint16_t> before(Planes().groundHeight, Planes().groundHeight + kPlaneTiles);
        editor->ApplyAltitudeBrush(brush, mode);
        for (int y = 0; y <= 32; ++y)
            for (int x = 0; x <= 32; ++x) {
                const int a = Altitude(x, y);
                const int i = TileIndex(x, y);
                ASSERT_GE(a, 768) << kind;
                ASSERT_LE(a, 6719) << kind;
                ASSERT_EQ(Planes().topHeight[0][i], a + 100) << kind << " at " << x << "," << y;
                // Crack may lower the tile between two steps, next to the brush.
                const bool near = x >= brush.left - 2 && x <= brush.right + 2 && y >= brush.top - 2 &&
                                  y <= brush.bottom + 2;
                if (!near) {
                    ASSERT_EQ(a, before[i]) << kind << " changed " << x << "," << y;
                }
            }
    }
}

} // namespace
