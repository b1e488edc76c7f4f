// The two framings: handshake blocks and NUL-ended lines.
#include "lobby/lobby_buffers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lobby_buffers_test {
namespace {

std::vector<std::string> PopAll(CLobbyLineBuffer& buffer)
{
    std::vector<std::string> lines;
    std::string_view line;
    while (buffer.PopLine(&line))
        lines.emplace_back(line);
    return lines;
}

void Feed(CLobbyLineBuffer& buffer, const std::string& bytes)
{
    buffer.AppendBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(LobbyBlockBuffer, ANewBlockWaitsForTheUnfinishedOne)
{
    CLobbyBlockBuffer block;
    EXPECT_TRUE(block.IsFinished());
    const uint8_t bytes[3] = {1, 2, 3};
    ASSERT_TRUE(block.SetFrom(bytes, 3));
    EXPECT_FALSE(block.IsFinished());
    EXPECT_FALSE(block.Allocate(4)); // refused while bytes remain
    EXPECT_FALSE(block.SetFrom(bytes, 1));
    EXPECT_EQ(block.Size(), 3u);
    EXPECT_FALSE(block.Advance(2));
    EXPECT_TRUE(block.Advance(5)); // kept within the block
    EXPECT_EQ(block.Position(), 3u);
    EXPECT_TRUE(block.Allocate(0)); // an empty block is finished at once
    EXPECT_TRUE(block.IsFinished());
    EXPECT_FALSE(block.SetFrom(bytes, 0)); // taken, but "false": nothing to send
}

TEST(LobbyLineBuffer, LinesComeOutInOrderAndPartsWaitForTheirEnd)
{
    CLobbyLineBuffer buffer(65536);
    Feed(buffer, std::string("one\0two\0\0thr", 12));
    EXPECT_EQ(PopAll(buffer), (std::vector<std::string>{"one", "two", ""}));
    EXPECT_FALSE(buffer.HasLine());
    Feed(buffer, std::string("ee\0", 3));
    EXPECT_EQ(PopAll(buffer), (std::vector<std::string>{"three"}));
    EXPECT_EQ(buffer.Length(), 0u);

    // A line longer than one receive chunk is put together from several.
    const std::string longLine(5000, 'x');
    Feed(buffer, longLine.substr(0, 4096));
    EXPECT_FALSE(buffer.HasLine());
    Feed(buffer, longLine.substr(4096) + std::string(1, '\0'));
    EXPECT_EQ(PopAll(buffer), (std::vector<std::string>{longLine}));
}

TEST(LobbyLineBuffer, AnOversizedLineIsDroppedAndTheNextOneReadsWhole)
{
    CLobbyLineBuffer buffer(8);
    // Whole in one piece.
    Feed(buffer, std::string("123456789\0ok\0", 13));
    EXPECT_EQ(PopAll(buffer), (std::vector<std::string>{"ok"}));
    EXPECT_EQ(buffer.DroppedLines(), 1u);
    // In pieces: dropped as soon as it is too long, the rest skipped up to its NUL.
    Feed(buffer, "abcdefghij");
    EXPECT_EQ(buffer.Length(), 0u);
    Feed(buffer, "klmn");
    Feed(buffer, std::string("op\0next\0", 8));
    EXPECT_EQ(PopAll(buffer), (std::vector<std::string>{"next"}));
    EXPECT_EQ(buffer.DroppedLines(), 2u);
    // A line of exactly the limit is kept.
    Feed(buffer, std::string("12345678\0", 9));
    EXPECT_EQ(PopAll(buffer), (std::vector<std::string>{"12345678"}));
}

TEST(LobbyLineBuffer, TheSendQueueDropsWhatWasSent)
{
    CLobbyLineBuffer queue(64);
    queue.AppendLine("/join \"Main\"");
    queue.AppendLine("/send \"hi\"");
    const std::string expected = std::string("/join \"Main\"\0/send \"hi\"\0", 24);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(queue.Data()), queue.Length()), expected);
    EXPECT_FALSE(queue.Drop(5));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(queue.Data()), queue.Length()), expected.substr(5));
    EXPECT_TRUE(queue.HasLine());
    EXPECT_TRUE(queue.Drop(100));
    EXPECT_EQ(queue.Length(), 0u);
    EXPECT_FALSE(queue.HasLine());
}

// Popping many short lines moves no more bytes than arrive: the storage stays within a small
// multiple of what is held at once.
TEST(LobbyLineBuffer, ManyLinesDoNotGrowTheStorage)
{
    CLobbyLineBuffer buffer(4096);
    std::string chunk;
    for (int i = 0; i < 100; ++i)
        chunk += "$user \"someone\" 1" + std::string(1, '\0');
    size_t popped = 0;
    for (int round = 0; round < 200; ++round) {
        Feed(buffer, chunk);
        popped += PopAll(buffer).size();
    }
    EXPECT_EQ(popped, 20000u);
    EXPECT_LE(buffer.Capacity(), 4 * chunk.size() + 4096);
}

} // namespace
} // namespace lobby_buffers_test
