#include "core/containers/tables.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Tables, AngleTables)
{
    EXPECT_EQ(SinTable[64], 1.0f);
    EXPECT_EQ(CosTable[0], 1.0f);
    EXPECT_EQ(SinTable[0], 0.0f);
    // Set to exactly 0 after filling.
    EXPECT_EQ(SinTable[128], 0.0f);
    EXPECT_EQ(CosTable[64], 0.0f);
    EXPECT_EQ(CosTable[192], 0.0f);
    EXPECT_EQ(TanTable[128], 0.0f);
    // The rounded pi lies just below pi, so both right angles are approached from below.
    EXPECT_GT(TanTable[64], 1e9f);
    EXPECT_GT(TanTable[192], 1e9f);
    EXPECT_EQ(SinTable[192], -1.0f);
    // Every other entry is the C library's value rounded to float.
    const double step = 0.02454369260546875;
    for (int i = 0; i < 256; ++i) {
        if (i != 128) {
            EXPECT_EQ(SinTable[i], static_cast<float>(std::sin(i * step))) << i;
            EXPECT_EQ(TanTable[i], static_cast<float>(std::tan(i * step))) << i;
        }
        if (i != 64 && i != 192) {
            EXPECT_EQ(CosTable[i], static_cast<float>(std::cos(i * step))) << i;
        }
    }
    EXPECT_NEAR(TanTable[32], 1.0f, 1e-6f);
}

TEST(Tables, DistanceAndBitCount)
{
    struct Case {
        int a, b, d;
    };
    const Case cases[] = {{3, 4, 5}, {1, 1, 1}, {64, 64, 90}, {0, 0, 0}, {0, 64, 64}, {5, 12, 13}, {2, 2, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(DistanceTable[c.a][c.b], c.d) << c.a << "," << c.b;
        EXPECT_EQ(DistanceTable[c.b][c.a], c.d);
    }
    EXPECT_EQ(BitCountTable[255], 8);
    EXPECT_EQ(BitCountTable[0], 0);
    EXPECT_EQ(BitCountTable[0xA5], 4);
}

TEST(Tables, RandomByteTableAndStates)
{
    uint32_t state = 17;
    EXPECT_EQ(DrawRandom(state), (((17u * 214013u + 2531011u) >> 16) & 0x7FFF));
    uint32_t replay = 17;
    for (int k = 0; k < 256; ++k)
        EXPECT_EQ(RandomByteTable[k], (DrawRandom(replay) * 255) / 32767) << k;

    // A session's states start at 1, and draws go to the states that are current.
    SRandomStates other;
    for (uint32_t s : other.state)
        EXPECT_EQ(s, 1u);
    SRandomStates& mine = RandomStates();
    mine.state[0] = 99;
    SetCurrentRandomStates(&other);
    // From state 1 the first draw is 41.
    EXPECT_EQ(DrawRandom(RandomStates().state[0]), 41);
    SetCurrentRandomStates(&mine);
    EXPECT_EQ(RandomStates().state[0], 99u);
    EXPECT_NE(other.state[0], 1u);
}

TEST(TablesDeathTest, RandomStatesWithoutASessionStopTheProgram)
{
    EXPECT_DEATH(
        {
            SetCurrentRandomStates(nullptr);
            DrawRandom(RandomStates().state[0]);
        },
        "Game session state \\(random states\\) used while no game session was current");
}
