// The designer's rules without a window: the element strip's rows and arrows, the chassis speed,
// the figures texts and the division of the screen.

#include "screens/designer/designer_layout.h"
#include "screens/designer/designer_rules.h"
#include "objects/designs/unit_design.h"

#include "core/text/translate_callback.h"
#include "players/tech/player_tech.h"
#include "tests/objects/object_fakes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Each visible button's element for a strip of `visible` columns scrolled to `first`.
std::vector<int32_t> Buttons(int32_t count, int32_t visible, int32_t first)
{
    std::vector<int32_t> out;
    // A strip has two rows of `visible` buttons, numbered straight through: with 4 columns,
    // buttons 0 to 3 are the upper row and 4 to 7 the lower one.
    for (int32_t b = 0; b < 2 * visible; ++b)
        out.push_back(StripElementOfButton(b, count, visible, first));
    return out;
}

// A list longer than the two rows is split, the larger half on top, and both rows scroll together.
// With 9 elements in 4 columns the upper half has 5, so button 4 shows element 5 + `first`; at
// `first` 1, button 7 would need element 9 and gets -1. A list that fits simply runs on into the
// lower row.
TEST(DesignerStripTest, RowsShowTheHalvesOfALongListFromTheFirstColumn)
{
    const struct {
        int32_t count, visible, first;
        std::vector<int32_t> buttons;
        bool back, forward;
    } rows[] = {
        // 9 elements in 4 columns: halves 0-4 and 5-8.
        {9, 4, 0, {0, 1, 2, 3, 5, 6, 7, 8}, false, true},
        {9, 4, 1, {1, 2, 3, 4, 6, 7, 8, -1}, true, false},
        // Everything fits: no halves, nothing scrolls.
        {8, 4, 0, {0, 1, 2, 3, 4, 5, 6, 7}, false, false},
        {3, 4, 0, {0, 1, 2, -1, -1, -1, -1, -1}, false, false},
        {0, 2, 0, {-1, -1, -1, -1}, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.count << " elements from " << row.first);
        const std::vector<int32_t> buttons = Buttons(row.count, row.visible, row.first);
        EXPECT_EQ(buttons, row.buttons);
        EXPECT_EQ(StripBackUsable(row.count, row.visible, row.first), row.back);
        EXPECT_EQ(StripForwardUsable(row.count, row.visible, row.first), row.forward);
        // The two mappings agree for every visible element and say -1 for every other.
        for (int32_t e = 0; e < row.count; ++e) {
            const int32_t b = StripButtonOfElement(e, row.count, row.visible, row.first);
            if (b == -1)
                EXPECT_EQ(std::count(buttons.begin(), buttons.end(), e), 0) << e;
            else
                EXPECT_EQ(buttons[size_t(b)], e);
        }
    }
    // The furthest scroll position is the length of the larger half less the visible columns: 5 -
    // 4 = 1 for nine elements, 4 - 4 = 0 for eight.
    EXPECT_EQ(StripLastFirst(9, 4), 1);
    EXPECT_EQ(StripLastFirst(8, 4), 0);
}

// The cell count is the width less one gap, divided by cell plus gap and rounded down; the cells
// are then widened to share what the gaps leave. The gap is 4 times the scale, as the last row
// shows: (600 - 8) / 148 = 4 cells of (600 - 3 * 8) / 4 = 144.
TEST(DesignerStripTest, AStripTooNarrowForACellHasNoCells)
{
    const struct {
        int32_t width, cell;
        float scale;
        int32_t cells, cellWidth;
    } rows[] = {
        {600, 70, 1.0f, 8, 71}, // (600 - 4) / 74 = 8 cells of (600 - 28) / 8
        {78, 70, 1.0f, 1, 78},
        {77, 70, 1.0f, 0, 0},   // one cell does not fit: none, and no division by zero
        {0, 70, 1.0f, 0, 0},
        {-20, 70, 1.0f, 0, 0},
        {600, 140, 2.0f, 4, 144},
    };
    for (const auto& row : rows) {
        const SStripCells cells = FitStripCells(row.width, row.cell, row.scale);
        EXPECT_EQ(cells.cells, row.cells) << row.width;
        EXPECT_EQ(cells.cellWidth, row.cellWidth) << row.width;
    }
}

TEST(DesignerLayoutTest, FramesFillTheScreenAndCellsNeverGetSmallerThanSeventy)
{
    SDesignerSkinMeasures m;
    m.frameWidth = m.frameHeight = -4;
    m.titleLine = 16;
    m.tabHeight = -8;
    m.tabHeaderHeight = 20;
    m.tabBodyHeight = 0;
    for (int32_t radioLine : {13, 40}) {
        m.radioLine = radioLine;
        for (int32_t mode : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "radio line " << radioLine << " mode " << mode);
            const SUiRect content{0, 0, 640, 480};
            const SDesignerFrames f = ComputeDesignerFrames(content, mode, m);
            EXPECT_GE(f.cellSize, 70);
            // Two rows of cells with 8 between them fill the element strip inside its frame.
            EXPECT_GE(f.topBand, 4 + 2 * f.cellSize + 8 + 14);
            EXPECT_EQ(f.inner, (SUiRect{7, 16 + 4 + 7, 633, 473}));
            EXPECT_EQ(f.radioFrame.left, f.inner.left);
            EXPECT_EQ(f.elementFrame.left, f.radioFrame.right + 7);
            EXPECT_EQ(f.elementFrame.right, f.inner.right);
            EXPECT_EQ(f.middleFrame.top, f.radioFrame.bottom + 7);
            EXPECT_EQ(f.middleFrame.bottom, f.bottomFrame.top - 7);
            EXPECT_EQ(f.bottomFrame.bottom, f.inner.bottom);
            EXPECT_EQ(f.bottomFrame.right, f.inner.right);
            // In mode 0 a square stands to the left of the bottom frame, which begins at its right
            // edge. In mode 1 the height of the bottom frame follows from the cell size instead.
            if (mode == 0) {
                EXPECT_EQ(f.newSquare.Width(), f.newSquare.Height());
                EXPECT_EQ(f.bottomFrame.left, f.newSquare.right);
            } else {
                EXPECT_EQ(f.bottomFrame.Height(), f.cellSize + 4 + 14);
            }
        }
    }
    m.radioLine = 13;
    EXPECT_EQ(ComputeDesignerFrames({0, 0, 640, 480}, 0, m).cellSize, 70) << "five short lines give small cells";
    m.radioLine = 40;
    // Five radio lines of 40 with 3 between them set the height that two rows of cells share: 204,
    // so a cell is 102. The same sum for a line of 13 gives 69 / 2 = 34, which the minimum raises
    // to 70.
    EXPECT_EQ(ComputeDesignerFrames({0, 0, 640, 480}, 0, m).cellSize, (4 + 5 * 43 - 3 + 14 - 14 - 8 - 4) / 2);
}

TEST(DesignerLayoutTest, TheCommandFrameIsSquareWithoutAGridCellAndHoldsWholeCellsWithOne)
{
    SDesignerSkinMeasures m;
    m.frameWidth = -4;
    // The rectangle is 134 high; 7 at the top and 7 at the bottom leave the 120 that sets the side
    // of both squares.
    const SUiRect middle{0, 200, 640, 334}; // inner height 120
    SDesignerSubLayout plain = ComputeDesignerSubLayout(middle, 0, m);
    EXPECT_EQ(plain.commandFrame.Width(), 120);
    EXPECT_EQ(plain.preview.Width(), 120);
    EXPECT_EQ(plain.preview.left - plain.commandFrame.right, 10);
    EXPECT_EQ(plain.commandFrame.left - middle.left, middle.right - plain.preview.right) << "centred together";
    EXPECT_EQ(plain.actionArea.right, plain.commandFrame.left - 10);
    EXPECT_EQ(plain.figuresBox.left, plain.preview.right + 10);
    // With a cell width the command frame gives up its square shape: it takes as many cells of 24
    // + 2 as fit and shrinks to them, here from 120 to 110.
    m.commandCellWidth = 24;
    const SDesignerSubLayout grid = ComputeDesignerSubLayout(middle, 0, m);
    EXPECT_EQ(grid.commandFrame.Width(), 4 * 26 + 2 + 4) << "(120 - 6) / 26 = 4 cells";
    const SDesignerSubLayout building = ComputeDesignerSubLayout(middle, 1, m);
    EXPECT_EQ(building.commandFrame, SUiRect{});
    EXPECT_EQ(building.preview.left - middle.left, middle.right - building.preview.right);
}

// Short templates for the figures, found by key. Their wording differs, so a failed comparison
// shows which template was used and in which order the lines were joined.
std::map<std::string, std::u16string> g_texts = {
    {"translateConstructorHP", u"HP %d"},
    {"translateConstructorShield", u"Shield %d"},
    {"translateConstructorArmour", u"Armour %d"},
    {"translateConstructorSpeed", u"Speed %d"},
    {"translateConstructorToGround", u"Ground"},
    {"translateConstructorToAir", u"Air"},
    {"translateConstructorDamage", u"Damage %d"},
    {"translateConstructorRange", u"Range %d"},
    {"translateConstructorAmmo", u"Ammo %d"},
    {"translateConstructorAmmoMiner", u"Ammo %d mines %d"},
    {"translateConstructorCost", u"Cost %d"},
    {"translateConstructorTimeSec", u"%d s"},
    {"translateConstructorTimeMinSec", u"%d min %d s"},
    {"translateConstructorTimeMin", u"%d min"},
};

int TestTranslate(CRefWString& out, const char* key)
{
    const auto it = g_texts.find(key);
    if (it == g_texts.end())
        return TranslateKeyAsText(out, key);
    out = CRefWString(std::u16string_view(it->second));
    return 1;
}

// The figures fetch their texts through the translator bound to the program context. The one bound
// here is a member of the fixture and dies with it, so TearDown must put back what Bind returned
// in SetUp; otherwise the context would keep a dangling pointer.
class DesignerFiguresTest : public ::testing::Test {
protected:
    void SetUp() override { previous = ProgramContext().Bind<ITranslator>(&translator); }
    void TearDown() override { ProgramContext().Bind<ITranslator>(previous); }
    static std::u16string Text(const CRefWString& text) { return std::u16string(text.View()); }
    CTranslateFunction translator{&TestTranslate};
    ITranslator* previous = nullptr;
};

// A figure of -1 does not apply and drops its line, while 0 is a real value and stays: a shield of
// 0 is shown, one of -1 is not. Line feeds stand only between lines, so a missing first block must
// not leave one at the front.
TEST_F(DesignerFiguresTest, TheBlocksLeaveOutWhatDoesNotApply)
{
    EXPECT_EQ(Text(FormatBodyFigures(500, 0, 20, 14)), u"HP 500\nShield 0\nArmour 20\nSpeed 14");
    EXPECT_EQ(Text(FormatBodyFigures(500, -1, 20, -1)), u"HP 500\nArmour 20") << "no shield table, no movement";

    SDesignFigures air;
    air.airFlag = 1;
    air.airHpDamage = 40;
    air.airElDamage = 5;
    air.airRange = 8;
    EXPECT_EQ(Text(FormatWeaponFigures(air)), u"Air\nDamage 45\nRange 8") << "no leading line feed";

    SDesignFigures both = air;
    both.groundFlag = 1;
    // Damage is the sum of two kinds, and -1 counts as nothing in it: the line reads 7, not 6.
    both.groundHpDamage = -1;
    both.groundElDamage = 7;
    both.groundRange = -1;
    both.shots = 8;
    EXPECT_EQ(Text(FormatWeaponFigures(both)), u"Ground\nDamage 7\nAir\nDamage 45\nRange 8\nAmmo 8");
    both.special = 3;
    EXPECT_EQ(Text(FormatWeaponFigures(both)), u"Ground\nDamage 7\nAir\nDamage 45\nRange 8\nAmmo 8 mines 3");
    SDesignFigures mines;
    mines.special = 4;
    EXPECT_EQ(Text(FormatWeaponFigures(mines)), u"Ammo 4");
    EXPECT_EQ(Text(FormatWeaponFigures(SDesignFigures())), u"");

    EXPECT_EQ(Text(FormatCostFigure(0)), u"Cost 0");
    EXPECT_EQ(Text(FormatCostFigure(-1)), u"");
}

// Ticks divided by the rate give seconds, which are then split at 60: 1220 / 20 = 61 s is 1 min 1
// s, and zero seconds are left out after minutes. A rate of 0 must not divide and gives 0 s; a
// negative time gives no text.
TEST_F(DesignerFiguresTest, BuildTimesTurnIntoMinutesFromSixtySeconds)
{
    const struct {
        int32_t ticks;
        uint32_t rate;
        const char16_t* text;
    } rows[] = {
        {1200, 20, u"1 min"}, {1220, 20, u"1 min 1 s"}, {1180, 20, u"59 s"}, {0, 20, u"0 s"},
        {-1, 20, u""},        {7200, 40, u"3 min"},     {100, 0, u"0 s"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Text(FormatBuildTime(row.ticks, row.rate)), row.text) << row.ticks << " at " << row.rate;
}

// Bits 3 to 5 of the movement word hold the kind: 0x08 is kind 1, 0x28 is kind 5. The kind selects
// one of the values, and the speed is 256 divided by it, rounded down, as in 256 / 18 = 14.
TEST(DesignerSpeedTest, TheMovementKindChoosesTheValue)
{
    const struct {
        uint32_t word;
        int32_t first, second, alternative, third;
        int32_t speed;
    } rows[] = {
        {0x08, 3, 9, 9, 9, 85},  // kind 1: 256 / 3
        {0x00, 18, 0, 0, 0, 14}, // kind 0
        {0x10, 1, 4, 0, 1, 64},  // kind 2 without an alternative: the second-kind value
        {0x10, 1, 4, 2, 1, 128}, // kind 2 with one
        {0x18, 1, 1, 1, 5, 51},  // kind 3: the third-kind value
        {0x28, 1, 1, 1, 6, 42},  // kind 5
        {0x30, 1, 1, 1, 1, 0},   // kinds 6 and 7 do not move
        {0x38, 1, 1, 1, 1, 0},
        {0x08, 0, 1, 1, 1, 0},   // a value of 0 gives 0
        {0x08, -1, 1, 1, 1, 0},  // read unsigned: 256 / 0xFFFFFFFF
    };
    for (const auto& row : rows) {
        objtest::FakeRecord chassis;
        chassis.numbers = {{ChassisValue::MovementWord, static_cast<int32_t>(row.word)},
                           {ChassisValue::FirstMovement, row.first},
                           {ChassisValue::SecondMovement, row.second},
                           {ChassisValue::SecondMovementAlternative, row.alternative},
                           {ChassisValue::ThirdMovement, row.third}};
        EXPECT_EQ(GetChassisSpeed(chassis), row.speed) << std::hex << row.word;
    }
}

// Cycling a command through all its options puts its pair in number order and takes it out
// again at option 0, so the list equals the untouched one; other pairs stay as they were.
TEST(DesignerRulesTest, CyclingACommandsOptionsComesBackToTheUntouchedList)
{
    // The pairs 10 and 30 leave room for 20 in the middle, so adding it proves a sorted insert and
    // not just an append.
    CPairArray options;
    options.Add(SDesignPair{10, 2});
    options.Add(SDesignPair{30, 1});
    CPairArray untouched;
    untouched.CopyFrom(options);
    // A command without a pair stands at option 0. With 3 options the steps are 1, 2 and back to
    // 0, where the pair is removed instead of being stored with a 0.
    EXPECT_EQ(CycleCommandOption(options, 20, 3), 1);
    ASSERT_EQ(options.GetCount(), 3);
    EXPECT_EQ(options[1], (SDesignPair{20, 1}));
    EXPECT_EQ(CycleCommandOption(options, 20, 3), 2);
    EXPECT_EQ(CycleCommandOption(options, 20, 3), 0);
    EXPECT_TRUE(options.SameAs(untouched));
    EXPECT_EQ(CycleCommandOption(options, 10, 3), 0) << "option 2 of 3 steps back to 0";
    EXPECT_EQ(options.GetCount(), 1);
    EXPECT_EQ(CycleCommandOption(options, 40, 0), 0) << "a command without options is not cycled";
    EXPECT_EQ(options.GetCount(), 1);
}

} // namespace
