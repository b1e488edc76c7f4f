/*
 * Checks how CByteArray manages its block through SetSize: growth past the capacity adds a step,
 * and shrinking to zero keeps or frees the block according to the third argument. Both tests read
 * the count, capacity and data members directly, because spare capacity cannot be seen through the
 * size alone.
 */
#include "script/byte_array.h"

#include <gtest/gtest.h>

TEST(ByteArray, GrowthFollowsStepRule)
{
    struct Case {
        int32_t step, first, second, capacity;
    };
    const Case cases[] = {
        {0, 10, 11, 14},          // count/8 = 1, clamped up to 4
        {4096, 100, 101, 4196},   // explicit step
        {0, 16000, 16001, 17024}, // count/8 = 2000, clamped down to 1024
        {0, 80, 90, 90},          // request larger than capacity + step wins
    };
    for (const Case& c : cases) {
        CByteArray a;
        a.SetSize(c.first, c.step, 1);
        EXPECT_EQ(a.m_capacity, c.first);
        // A step of -1 keeps the one from the first call: with 4096, going from 100 to 101 gives
        // 100 + 4096 = 4196.
        a.SetSize(c.second, -1, 1);
        EXPECT_EQ(a.m_capacity, c.capacity) << "step " << c.step << " from " << c.first;
        EXPECT_EQ(a.m_count, c.second);
    }
}

TEST(ByteArray, ShrinkKeepsOrFreesBlockAndRegrowthZeroes)
{
    CByteArray a;
    a.SetSize(8, 0, 1);
    for (int i = 0; i < 8; ++i)
        a.m_data[i] = 0xAB;
    a.SetSize(0, -1, 0);
    ASSERT_NE(a.m_data, nullptr);
    EXPECT_EQ(a.m_count, 0);
    EXPECT_EQ(a.m_capacity, 8);
    a.SetSize(5, -1, 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a.m_data[i], 0) << i;
    a.SetSize(0, -1, 1);
    EXPECT_EQ(a.m_data, nullptr);
    EXPECT_EQ(a.m_capacity, 0);
}
