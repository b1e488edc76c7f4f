// A player's statistics record: the three array statistics read by id and index.

#include "world/missions/player_statistics.h"

#include <gtest/gtest.h>

namespace {

TEST(PlayerStatistics, ArrayValuesAreReadByIdAndIndexWithinTheirArrays)
{
    SPlayerStatistics s;
    for (int i = 0; i < SPlayerStatistics::kWords; ++i)
        s.words[i] = 1000 + i;
    const struct {
        int32_t id, index, expected;
    } cases[] = {
        {25, 0, 1025}, {25, 15, 1040}, {25, 16, 0},  {26, 0, 1041}, {26, 15, 1056}, {26, -1, 0},
        {27, 0, 1057}, {27, 8, 1065},  {27, 9, 0},   {0, 0, 0},     {24, 0, 0},     {28, 0, 0},
        {-1, 0, 0},    {25, -1, 0},    {26, 16, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.GetArrayValue(c.id, c.index), c.expected) << c.id << "," << c.index;
}

} // namespace
