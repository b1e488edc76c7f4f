// The tick-order block at the end of a saved game: a file written before it existed ends where the
// block would start and loads with the order of its cell lists; a damaged block is refused.
#include "core/io/streams/memory_stream.h"
#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream_values.h"
#include "world/save/saved_tick_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <memory>
#include <vector>

namespace {

// Reads the block from the given 32-bit words; the reader's answer and whether the stream refused.
std::pair<int, bool> ReadBlock(const std::vector<uint32_t>& words)
{
    void* block = std::malloc(words.size() * 4 + 1);
    for (size_t i = 0; i < words.size(); ++i)
        std::memcpy(static_cast<uint8_t*>(block) + i * 4, &words[i], 4);
    int length = int(words.size() * 4);
    CObjectStream in(std::make_unique<CMemoryStream>(&block, &length, kStreamRead));
    const int read = ReadTickOrder(in);
    const bool refused = in.GetError() == kStreamRefused;
    in.Detach();
    std::free(block);
    return {read, refused};
}

TEST(SavedTickOrder, AnEndedFileKeepsTheCellOrderAndADamagedBlockIsRefused)
{
    constexpr uint32_t kMark = 0x44524F54;
    struct SCase {
        const char* what;
        std::vector<uint32_t> words;
        int read;
    };
    const SCase cases[] = {
        {"a file written without the block", {}, 1},
        {"an empty order", {kMark, 0}, 1},
        {"a wrong mark", {0x12345678, 0}, 0},
        {"a negative count", {kMark, 0xFFFFFFFF}, 0},
        {"more objects than tick", {kMark, 1000000}, 0},
        {"the mark alone", {kMark}, 0},
    };
    for (const SCase& c : cases) {
        const auto [read, refused] = ReadBlock(c.words);
        EXPECT_EQ(read, c.read) << c.what;
        EXPECT_EQ(refused, c.read == 0) << c.what;
    }
}

} // namespace
