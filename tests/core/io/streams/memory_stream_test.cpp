/*
 * Tests streams over a caller-owned memory block, which the stream changes through the two
 * variables passed to it. Growing may move the block, so the caller has to use the variable's
 * current value and free that.
 */
#include "core/io/streams/memory_stream.h"
#include "core/io/io_helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

TEST(MemoryStream, RefusesMissingVariables)
{
    void* block = nullptr;
    int length = 0;
    CMemoryStream noBlock(nullptr, &length, kStreamWrite);
    EXPECT_EQ(noBlock.GetError(), kStreamFailed);
    CMemoryStream noLength(&block, nullptr, kStreamWrite);
    EXPECT_EQ(noLength.GetError(), kStreamFailed);
}

TEST(MemoryStream, EmptyBlockGrowsInDefaultSteps)
{
    void* block = nullptr;
    int length = 77; // ignored for a null block
    CMemoryStream s(&block, &length, kStreamWrite);
    EXPECT_EQ(length, 0);
    const iotest::Bytes data = iotest::Pattern(512);
    std::vector<void*> seen;
    for (int i = 0; i < 5; ++i) {
        // Flush pushes the buffered bytes into the block, so block and length can be checked after
        // every write.
        s.Write(data.data(), 512).Flush();
        seen.push_back(block);
        EXPECT_EQ(length, 512 * (i + 1));
    }
    ASSERT_TRUE(s.IsGood());
    // 2048 bytes fit the first block; the fifth write needs a larger one.
    EXPECT_EQ(seen[0], seen[3]);
    // Five writes need 2560 bytes, more than the 2048 of the first block, so the data moves.
    EXPECT_NE(seen[3], seen[4]);
    EXPECT_EQ(s.Close(), 1);
    EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(block) + 2048, data.data(), 512), 0);
    std::free(block);
}

TEST(MemoryStream, NonEmptyBlockGrowsOnlyWithAStep)
{
    // The last constructor argument is the growth step. With 0 the ten-byte block is full from the
    // start and the write fails, leaving the length at 10.
    for (int step : {0, 100}) {
        void* block = std::malloc(10);
        std::memcpy(block, "0123456789", 10);
        int length = 10;
        {
            CMemoryStream s(&block, &length, kStreamWrite, -1, step);
            s.Write("abc", 3).Flush();
            EXPECT_EQ(s.GetError(), step == 0 ? kStreamFailed : kStreamGood) << step;
        }
        if (step != 0) {
            // Writes append after the existing bytes, which the larger block keeps.
            ASSERT_EQ(length, 13);
            EXPECT_EQ(std::memcmp(block, "0123456789abc", 13), 0);
        } else {
            EXPECT_EQ(length, 10);
        }
        std::free(block);
    }
}

TEST(MemoryStream, ReadsUpToTheGivenLength)
{
    iotest::Bytes data = iotest::Pattern(100);
    void* block = data.data();
    int length = 100;
    // The fourth argument limits reading to 40 of the 100 bytes; asking for 100 delivers those 40
    // and sets kStreamEnd.
    CMemoryStream s(&block, &length, kStreamRead, 40);
    EXPECT_EQ(s.GetSize(), 40);
    uint8_t out[100];
    int got = 0;
    s.ReadCounted(out, 100, &got);
    EXPECT_EQ(got, 40);
    EXPECT_EQ(s.GetError(), kStreamEnd);
    EXPECT_EQ(std::memcmp(out, data.data(), 40), 0);
}
