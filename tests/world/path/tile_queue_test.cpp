#include "world/path/path_scratch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <utility>

namespace {

uint32_t Draw(uint32_t& seed)
{
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}

// The tile searches' use of the open list, at random: pushes of tiles at keys from a little below
// the last key taken off to far above it (some thousands above, as dear occupants give, and some
// past the buckets), pops in between, and a clear halfway through some runs. Every tile comes off in the order of key, row, column, as a sorted
// set of the same tiles gives it.
TEST(TileQueueTest, TakesTilesOffByKeyThenRowThenColumn)
{
    auto queue = std::make_unique<Path::CTileQueue>();
    for (uint32_t run = 0; run < 40; ++run) {
        uint32_t seed = run * 7919u + 3;
        queue->Clear();
        std::set<std::pair<uint32_t, uint32_t>> expected; // key, tile
        uint32_t last = Draw(seed) % 2000;
        const int steps = 200 + int(Draw(seed) % 4000);
        for (int step = 0; step < steps; ++step) {
            if (run % 4 == 1 && step == steps / 2) {
                queue->Clear();
                expected.clear();
            }
            const uint32_t roll = Draw(seed) % 100;
            if (roll < 55 || expected.empty()) {
                const uint32_t tile = Draw(seed) & 0xFFFF;
                uint32_t key = last + Draw(seed) % 40;
                if (roll < 3)
                    key = last > 5 ? last - 1 - Draw(seed) % 5 : last; // below the current key
                else if (roll < 5)
                    key = (1u << 17) + Draw(seed) % 1000; // past the buckets
                else if (roll < 8)
                    key = last + 64 + Draw(seed) % 5000; // far above, with empty buckets between
                else if (roll < 20)
                    key = last; // the current key
                if (!expected.insert({key, tile}).second)
                    continue; // a tile is on the list at most once a key
                ASSERT_TRUE(queue->Push(int(tile & 0xFF), int(tile >> 8), key));
            } else {
                ASSERT_FALSE(queue->IsEmpty());
                int x = 0, y = 0;
                uint32_t key = 0;
                queue->Pop(x, y, key);
                const auto first = *expected.begin();
                expected.erase(expected.begin());
                ASSERT_EQ(std::make_pair(key, uint32_t(y << 8 | x)), first) << "run " << run << " step " << step;
                last = key;
            }
        }
        while (!expected.empty()) {
            int x = 0, y = 0;
            uint32_t key = 0;
            queue->Pop(x, y, key);
            ASSERT_EQ(std::make_pair(key, uint32_t(y << 8 | x)), *expected.begin()) << "run " << run;
            expected.erase(expected.begin());
        }
        EXPECT_TRUE(queue->IsEmpty());
    }
}

// The list holds at most its capacity of tiles, the set of the current key counted with the rest.
TEST(TileQueueTest, RefusesTilesPastItsCapacity)
{
    auto queue = std::make_unique<Path::CTileQueue>();
    queue->Clear();
    for (int k = 0; k < Path::kTileHeapCapacity; ++k)
        ASSERT_TRUE(queue->Push(k & 0xFF, k >> 8, 10 + uint32_t(k % 3)));
    EXPECT_FALSE(queue->Push(1, 200, 10));
    EXPECT_FALSE(queue->Push(1, 200, 11));
    queue->Clear();
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_TRUE(queue->Push(1, 200, 11));
}

} // namespace
