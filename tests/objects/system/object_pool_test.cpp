/*
 * Checks a pool of fixed-size slots in blocks of 256, mostly by turning pointers back into block
 * and slot numbers. Together the tests pin down the reuse order, the keeping of empty blocks, the
 * optional clearing of memory and the behaviour at the block limit. The last one goes through new
 * and delete of a class that uses the pool macros.
 */
#include "objects/system/object_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Starts at -1, which no expected pair contains. It keeps a reference, so the pool must outlive
// it.
struct SlotOf {
    const CObjectPool& pool;
    std::pair<int, int> operator()(const void* p) const
    {
        int block = -1, slot = -1;
        EXPECT_TRUE(pool.Locate(p, &block, &slot));
        return {block, slot};
    }
};

// Stores whatever Allocate returns, null included, so a shortfall shows only in the caller's
// checks.
std::vector<void*> AllocateMany(CObjectPool& pool, int count)
{
    std::vector<void*> out;
    for (int i = 0; i < count; ++i)
        out.push_back(pool.Allocate());
    return out;
}

} // namespace

TEST(ObjectPool, FreshPoolHandsOutSlotsInOrderThenMakesNextBlock)
{
    CObjectPool pool(24, true);
    SlotOf slotOf{pool};
    std::vector<void*> first = AllocateMany(pool, 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(slotOf(first[i]), std::make_pair(0, i));
    // Neighbouring slots lie exactly one object size apart, with no header or padding between
    // them.
    EXPECT_EQ(static_cast<uint8_t*>(first[1]) - static_cast<uint8_t*>(first[0]), 24);
    EXPECT_EQ(pool.GetBlockCount(), 1);

    void* next = pool.Allocate(); // the 257th
    EXPECT_EQ(slotOf(next), std::make_pair(1, 0));
    EXPECT_EQ(pool.GetBlockCount(), 2);
    EXPECT_EQ(pool.GetLiveCount(), 257);
}

TEST(ObjectPool, LastFreedIsFirstOutAndLowestBlockFirst)
{
    CObjectPool pool(16, false);
    SlotOf slotOf{pool};
    std::vector<void*> blockZero = AllocateMany(pool, 256);
    for (int slot : {7, 3, 9})
        pool.Free(blockZero[slot]);
    EXPECT_EQ(pool.GetLiveCount(), 253);
    // Freed as 7, 3, 9 and handed out as 9, 3, 7: within a block the free slots work as a stack.
    for (int expected : {9, 3, 7})
        EXPECT_EQ(slotOf(pool.Allocate()), std::make_pair(0, expected));

    // Block 0 full, a slot of block 1 free: freeing in block 0 sends the next allocation there.
    void* inOne = pool.Allocate();
    // Block 0 is full again by now, so these two take slots 0 and 1 of block 1.
    void* alsoInOne = pool.Allocate();
    pool.Free(inOne);
    pool.Free(blockZero[100]);
    EXPECT_EQ(slotOf(pool.Allocate()), std::make_pair(0, 100));
    // Slot 100 has filled block 0 once more, so the slot freed in block 1 is next.
    EXPECT_EQ(slotOf(pool.Allocate()), std::make_pair(1, 0));
    pool.Free(alsoInOne);
}

TEST(ObjectPool, LiveCountFollowsAllocationsAndBlocksStay)
{
    CObjectPool pool(8, false);
    // 300 objects fill one block and take 44 slots of a second.
    std::vector<void*> objects = AllocateMany(pool, 300);
    EXPECT_EQ(pool.GetLiveCount(), 300);
    for (void* p : objects)
        pool.Free(p);
    EXPECT_EQ(pool.GetLiveCount(), 0);
    EXPECT_EQ(pool.GetBlockCount(), 2);
    // Reuse comes from the kept blocks: no third block.
    AllocateMany(pool, 512);
    // 512 is exactly two full blocks, so one more allocation would have needed a third.
    EXPECT_EQ(pool.GetBlockCount(), 2);
}

TEST(ObjectPool, ZeroFillSwitch)
{
    for (bool zeroFill : {true, false}) {
        CObjectPool pool(32, zeroFill);
        auto* p = static_cast<uint8_t*>(pool.Allocate());
        std::memset(p, 0xAB, 32);
        pool.Free(p);
        auto* again = static_cast<uint8_t*>(pool.Allocate());
        // The byte check means something only if the same slot comes back. Without zero fill the
        // old bytes must survive both Free and Allocate.
        ASSERT_EQ(again, p);
        const uint8_t expected = zeroFill ? 0 : 0xAB;
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ(again[i], expected) << "zeroFill " << zeroFill << " byte " << i;
    }
}

TEST(ObjectPool, RunningOutOfBlocksFailsWithNull)
{
    // One-byte slots keep the memory small although the pool is filled to its limit.
    CObjectPool pool(1, false);
    const int capacity = CObjectPool::kMaxBlocks * CObjectPool::kSlotsPerBlock;
    std::vector<void*> all = AllocateMany(pool, capacity);
    EXPECT_EQ(pool.GetBlockCount(), CObjectPool::kMaxBlocks);
    EXPECT_EQ(pool.GetLiveCount(), capacity);
    EXPECT_EQ(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetLiveCount(), capacity);
    // Still sound after the refusal: a freed slot comes back.
    pool.Free(all[12345]);
    // Index 12345 is slot 57 of block 48, so a slot well inside the full pool is found again.
    EXPECT_EQ(pool.Allocate(), all[12345]);
}

namespace {
struct SPooledThing {
    TORVANE_POOLED_CLASS(SPooledThing)
    int value = 5;
    virtual ~SPooledThing() = default;
};
TORVANE_DEFINE_POOL(SPooledThing, true)
} // namespace

TEST(ObjectPool, PooledClassTakesAndReturnsItsSlot)
{
    CObjectPool& pool = SPooledThing::GetPool();
    // The pool belongs to the class and is shared by its objects, so the counts are taken relative
    // to this one.
    const int before = pool.GetLiveCount();
    SPooledThing* a = new SPooledThing;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->value, 5);
    EXPECT_EQ(pool.GetLiveCount(), before + 1);
    delete a;
    EXPECT_EQ(pool.GetLiveCount(), before);
    SPooledThing* b = new SPooledThing;
    EXPECT_EQ(b, a); // the slot freed last comes back first
    delete b;
}
