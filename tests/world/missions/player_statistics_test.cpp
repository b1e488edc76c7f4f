// A player's statistics record: the three array statistics read by id and index, the single
// values, reset, and the saved form.

#include "world/missions/player_statistics.h"

#include "core/io/streams/memory_stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Fills a statistics record with values that give away their own position, then checks that
// lookups, reset and a save and load round trip touch the right words. Each word holds 1000 plus
// its index, so a result of 1041 can only have come from word 41.
TEST(PlayerStatistics, ArrayValuesAreReadByIdAndIndexWithinTheirArrays)
{
    SPlayerStatistics s;
    for (int i = 0; i < SPlayerStatistics::kWords; ++i)
        s.words[i] = 1000 + i;
    // Id 25 covers words 25 to 40, id 26 words 41 to 56, id 27 words 57 to 65. An index past
    // either end must give 0 and not spill into the neighbour: {25, 16} would otherwise read word
    // 41.
    const struct {
        int32_t id, index, expected;
    } cases[] = {
        {25, 0, 1025}, {25, 15, 1040}, {25, 16, 0},   {26, 0, 1041}, {26, 15, 1056},
        {26, -1, 0},   {27, 0, 1057},  {27, 8, 1065}, {27, 9, 0},    {0, 0, 0},
        {24, 0, 0},    {28, 0, 0},     {-1, 0, 0},    {25, -1, 0},   {26, 16, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.GetArrayValue(c.id, c.index), c.expected) << c.id << "," << c.index;
}

TEST(PlayerStatistics, SingleValuesAreTheCountersTheScoreAndTheKillSums)
{
    SPlayerStatistics s;
    for (int i = 0; i < SPlayerStatistics::kWords; ++i)
        s.words[i] = 1000 + i;
    // Indexes 25 to 27 are array ids, so they give 0 here; 28 to 30 skip the arrays and land on
    // words 66 to 68.
    const struct {
        int32_t index, expected;
    } cases[] = {{0, 1000},  {24, 1024}, {25, 0},    {26, 0}, {27, 0},
                 {28, 1066}, {29, 1067}, {30, 1068}, {31, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(s.GetValue(c.index), c.expected) << c.index;
}

TEST(PlayerStatistics, ResetKeepsTheOwnersValuesButTheLocalFlag)
{
    SPlayerStatistics s;
    s.words[68] = 5;
    s.name = "Ann";
    // Each value equals its word number, 70 to 76.
    for (int i = 0; i < SPlayerStatistics::kOwnerValues; ++i)
        s.ownerValues[i] = 70 + i;
    s.bannerKey[15] = 9;
    s.Reset();
    EXPECT_EQ(s.words[68], 0);
    EXPECT_TRUE(s.name.IsEmpty());
    EXPECT_EQ(s.bannerKey[15], 0);
    EXPECT_EQ(s.ownerValues[0], 70);
    EXPECT_EQ(s.ownerValues[1], 0); // word 71, the local flag
    EXPECT_EQ(s.ownerValues[6], 76);
}

TEST(PlayerStatistics, TheSavedFormHoldsTheNameAsAWideText)
{
    SPlayerStatistics s;
    for (int i = 0; i < SPlayerStatistics::kWords; ++i)
        s.words[i] = i;
    s.name = "Ab";
    s.ownerValues[6] = 0x01020304;
    s.bannerKey[0] = 0xEE;
    void* data = nullptr;
    int length = 0;
    {
        CMemoryStream out(&data, &length, kStreamWrite);
        ASSERT_EQ(s.Save(out), 1);
    }
    // Copied before the buffer is freed, because the reader below works on these bytes.
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
    std::free(data);
    // 276 + 4 + 4 + 28 + 16 = 328 bytes; the two characters take two bytes each, with no
    // terminator.
    ASSERT_EQ(bytes.size(), size_t(69 * 4 + 4 + 4 + 7 * 4 + 16));
    const size_t at = 69 * 4;
    EXPECT_EQ(bytes[at], 2); // the count of characters
    EXPECT_EQ(bytes[at + 4], 'A');
    EXPECT_EQ(bytes[at + 5], 0);
    EXPECT_EQ(bytes[at + 6], 'b');
    // The lowest byte of 0x01020304 comes first.
    EXPECT_EQ(bytes[at + 8 + 24], 0x04); // word 76
    EXPECT_EQ(bytes[at + 8 + 28], 0xEE);

    void* in = bytes.data();
    int inLength = static_cast<int>(bytes.size());
    CMemoryStream reader(&in, &inLength, kStreamRead);
    SPlayerStatistics loaded;
    ASSERT_EQ(loaded.Load(reader), 1);
    EXPECT_EQ(loaded.words[68], 68);
    EXPECT_STREQ(loaded.name.GetText(), "Ab");
    EXPECT_EQ(loaded.ownerValues[6], 0x01020304);
    EXPECT_EQ(loaded.bannerKey[0], 0xEE);
}

} // namespace
