// The tool panel's button grid and the open-level dialog's sorting.

#include "editor/button_grid.h"
#include "editor/editor_object_panel.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

TEST(ButtonGrid, RowsColumnsGapAndFirstCell)
{
    struct SCase {
        SUiRect area;
        int32_t count, cw, ch;
        bool balance;
        SButtonGrid expected;
    };
    const SCase cases[] = {
        // Eleven buttons, not balanced, 600 x 300 with 20-high cells: 15 rows leave no gap, so 14.
        {{0, 0, 600, 300}, 11, 100, 20, false, {14, 1, 1, 1, 3, 102, 232}},
        // Five balanced buttons with room for four rows: columns of 3 and 2.
        {{0, 0, 400, 100}, 5, 50, 20, true, {3, 2, 10, 10, 10, 130, 100}},
        // Three balanced buttons in the same area keep the four rows.
        {{0, 0, 400, 100}, 3, 50, 20, true, {4, 1, 4, 4, 4, 58, 76}},
        // Higher than wide: columns first.
        {{10, 10, 110, 410}, 4, 40, 30, false, {2, 2, 6, 17, 16, 98, 78}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.count);
        const SButtonGrid g = ComputeButtonGrid(c.area, c.count, c.cw, c.ch, c.balance);
        EXPECT_EQ(g.rows, c.expected.rows);
        EXPECT_EQ(g.columns, c.expected.columns);
        EXPECT_EQ(g.gap, c.expected.gap);
        EXPECT_EQ(g.firstX, c.expected.firstX);
        EXPECT_EQ(g.firstY, c.expected.firstY);
        EXPECT_EQ(g.usedWidth, c.expected.usedWidth);
        EXPECT_EQ(g.usedHeight, c.expected.usedHeight);
    }
}

TEST(ButtonGrid, WhatDoesNotFitAnswersMinusOne)
{
    // Too many buttons, no rows or columns at all, and empty areas or cells: (-1, -1), never a
    // division by zero.
    const SButtonGrid cases[] = {
        ComputeButtonGrid({0, 0, 100, 20}, 40, 50, 20, false), ComputeButtonGrid({0, 0, 100, 10}, 2, 50, 20, true),
        ComputeButtonGrid({0, 0, 10, 100}, 2, 50, 20, true),   ComputeButtonGrid({0, 0, 0, 0}, 2, 50, 20, false),
        ComputeButtonGrid({0, 0, 100, 100}, 0, 50, 20, false), ComputeButtonGrid({0, 0, 100, 100}, 3, 0, 0, false),
    };
    for (const SButtonGrid& g : cases) {
        EXPECT_EQ(g.usedWidth, -1);
        EXPECT_EQ(g.usedHeight, -1);
        EXPECT_FALSE(g.Fits());
    }
}

TEST(ButtonGrid, EveryCellOfAFittingGridLiesInsideItsArea)
{
    std::mt19937 random(7);
    for (int trial = 0; trial < 2000; ++trial) {
        const SUiRect area{0, 0, int32_t(random() % 400), int32_t(random() % 400)};
        const int32_t count = 1 + int32_t(random() % 20), cw = 1 + int32_t(random() % 80),
                      ch = 1 + int32_t(random() % 40);
        const SButtonGrid g = ComputeButtonGrid(area, count, cw, ch, random() % 2 == 0);
        if (!g.Fits())
            continue;
        ASSERT_GE(g.rows * g.columns, count);
        const int32_t right = g.firstX + g.columns * cw + (g.columns - 1) * g.gap;
        const int32_t bottom = g.firstY + g.rows * ch + (g.rows - 1) * g.gap;
        EXPECT_GE(g.firstX, area.left);
        EXPECT_GE(g.firstY, area.top);
        EXPECT_LE(right, area.right) << area.right << "x" << area.bottom << " " << count << " " << cw << "x" << ch;
        EXPECT_LE(bottom, area.bottom);
    }
}

SLevelList Levels(std::initializer_list<std::pair<const char16_t*, const char*>> entries)
{
    SLevelList list;
    for (const auto& [title, name] : entries) {
        list.titles.emplace_back(title);
        list.names.emplace_back(name);
    }
    return list;
}

TEST(LevelList, SortingCarriesTheSelectionAndKeepsEqualKeysInOrder)
{
    SLevelList list = Levels({{u"Zeta", "c"}, {u"alpha", "a"}, {u"Beta", "b"}, {u"Beta", "d"}, {u"Zet", "\xE9"}});
    // The selected "alpha" (row 1) moves with its entry.
    int selected = SortLevelList(list, false, 1);
    EXPECT_STREQ(list.names[selected].GetText(), "a");
    EXPECT_EQ(selected, 0);
    // Bytes compare unsigned: the accented name sorts last.
    EXPECT_STREQ(list.names[4].GetText(), "\xE9");
    selected = SortLevelList(list, true, selected);
    // Case-sensitive code units: upper case before lower case, a prefix before the longer title.
    const char16_t* order[] = {u"Beta", u"Beta", u"Zet", u"Zeta", u"alpha"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(std::u16string(list.titles[i].GetText()), order[i]);
    EXPECT_STREQ(list.names[0].GetText(), "b") << "the first of equal titles stays first";
    EXPECT_STREQ(list.names[1].GetText(), "d");
    EXPECT_STREQ(list.names[selected].GetText(), "a");
    EXPECT_EQ(SortLevelList(list, false, -1), -1);
}

TEST(PlayerList, TheAnswerTakesTheRaceOfTheCheckedColumnAndTheDeletedPlayers)
{
    // Races 1 and 3 are present (the list has no race 0 or 2): columns 0 and 1.
    const std::vector<int32_t> races{1, 3};
    const SPlayerBlock block = PlayerBlockFromChoices({{0, 1, false}, {3, 0, true}, {5, -1, false}}, races);
    EXPECT_EQ(block.races[0], 3) << "the race of the column, not the column's number";
    EXPECT_EQ(block.races[3], 1);
    EXPECT_EQ(block.races[5], 0) << "no button checked";
    EXPECT_EQ(block.races[1], -1) << "a player that is not listed";
    EXPECT_EQ(block.deleteMask, 8u);
}

} // namespace
