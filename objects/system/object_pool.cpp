/*
 * Slots are handed out and taken back through one stack of free slot indices per block. Allocate
 * pops an index and adds a block when all are empty; Free uses Locate to turn an address back into
 * block and index, then pushes it. The live count follows both. Nothing here locks, so callers
 * must not use one pool from two threads at once.
 */
#include "objects/system/object_pool.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

// A size of 0 becomes 1 because Locate divides by it.
CObjectPool::CObjectPool(uint32_t objectSize, bool zeroFill)
    : m_zeroFill(zeroFill ? 1 : 0), m_objectSize(objectSize == 0 ? 1 : objectSize)
{
}

CObjectPool::~CObjectPool()
{
    // Objects still in a block are not destroyed: the pool only ever ends with the program.
    for (int i = 0; i < m_blockCount; ++i) {
        std::free(m_blocks[i]);
        std::free(m_freeStacks[i]);
    }
}

bool CObjectPool::MakeBlock()
{
    if (m_blockCount >= kMaxBlocks)
        return false;
    auto* slots = static_cast<uint8_t*>(std::malloc(size_t(m_objectSize) * kSlotsPerBlock));
    auto* stack = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * kSlotsPerBlock));
    if (!slots || !stack) {
        std::free(slots);
        std::free(stack);
        return false;
    }
    // The top of a new stack is slot 0, so a new block hands out 0, 1, 2, ...
    for (int j = 0; j < kSlotsPerBlock; ++j)
        stack[j] = uint16_t(kSlotsPerBlock - 1 - j);
    // Members change only once both allocations have succeeded, so a failed call leaves the pool
    // as it was.
    m_blocks[m_blockCount] = slots;
    m_freeStacks[m_blockCount] = stack;
    m_freeCounts[m_blockCount] = kSlotsPerBlock;
    ++m_blockCount;
    return true;
}

void* CObjectPool::Allocate()
{
    int block = 0;
    while (block < m_blockCount && m_freeCounts[block] == 0)
        ++block;
    // A new block is appended at index m_blockCount, which is the value block already holds here.
    if (block == m_blockCount && !MakeBlock())
        return nullptr;
    const uint16_t index = m_freeStacks[block][--m_freeCounts[block]];
    ++m_liveCount;
    uint8_t* slot = m_blocks[block] + size_t(index) * m_objectSize;
    if (m_zeroFill)
        std::memset(slot, 0, m_objectSize);
    return slot;
}

bool CObjectPool::Locate(const void* object, int* block, int* slot) const
{
    const auto* p = static_cast<const uint8_t*>(object);
    for (int i = 0; i < m_blockCount; ++i) {
        const uint8_t* start = m_blocks[i];
        if (p >= start && p < start + size_t(m_objectSize) * kSlotsPerBlock) {
            const size_t offset = size_t(p - start);
            // An address inside a slot is refused: with 24-byte objects, offset 72 is slot 3, but
            // 80 leaves 8 and fails.
            if (offset % m_objectSize != 0)
                return false;
            *block = i;
            *slot = int(offset / m_objectSize);
            return true;
        }
    }
    return false;
}

void CObjectPool::Free(void* object)
{
    int block = 0;
    int slot = 0;
    const bool ours = Locate(object, &block, &slot);
    assert(ours && "freeing an address the pool did not hand out");
    if (!ours || m_freeCounts[block] >= kSlotsPerBlock)
        return; // refuse rather than corrupt the free stack
    // The pushed index becomes the top of the stack, so this block hands it out next.
    m_freeStacks[block][m_freeCounts[block]++] = uint16_t(slot);
    --m_liveCount;
}
