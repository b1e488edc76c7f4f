#pragma once
// Fixed-size pools for the objects the game makes and drops by the hundred every few ticks
// (projectiles, effects, commands, weapons, buildings, mines...). A pool hands out slots of one
// size from blocks of 256 slots: the lowest block with room first, and within a block the slot
// freed last first. Blocks are never given back before the end of the run, so a pool holds at
// most kMaxBlocks x 256 objects alive at once; past that, Allocate fails with null.
//
// A pooled class takes its memory from its pool and gives it back in its deleting destructor:
// declare it with TORVANE_POOLED_CLASS(Class) in the class and define the pool with
// TORVANE_DEFINE_POOL(Class, zeroFill) in its .cpp. `new Class` then yields null (and constructs
// nothing) when the pool is exhausted.

#include <cstddef>
#include <cstdint>

class CObjectPool {
public:
    static constexpr int kSlotsPerBlock = 256;
    static constexpr int kMaxBlocks = 255; // the block count is 8 bits wide

    CObjectPool(uint32_t objectSize, bool zeroFill);
    virtual ~CObjectPool();
    CObjectPool(const CObjectPool&) = delete;
    CObjectPool& operator=(const CObjectPool&) = delete;

    // Memory for one object (zero-filled when the pool's switch is on), or null when every block
    // is full and no further block can be made.
    void* Allocate();
    // Gives back the slot holding `object`; only addresses this pool handed out may come here.
    void Free(void* object);

    uint32_t GetObjectSize() const { return m_objectSize; }
    bool GetZeroFill() const { return m_zeroFill != 0; }
    uint16_t GetLiveCount() const { return m_liveCount; }
    int GetBlockCount() const { return m_blockCount; }
    // Block number and slot index of an address this pool handed out; false otherwise.
    bool Locate(const void* object, int* block, int* slot) const;

private:
    uint8_t* m_blocks[256] = {};
    uint16_t* m_freeStacks[256] = {};
    uint16_t m_freeCounts[256] = {};
    uint16_t m_liveCount = 0;
    uint8_t m_blockCount = 0;
    uint32_t m_zeroFill = 0;
    uint32_t m_objectSize = 0;

    bool MakeBlock();
};

// Inside a pooled class: class-specific allocation from the class's own pool. A derived class
// that is pooled in a pool of its own repeats the declaration.
#define TORVANE_POOLED_CLASS(Class)                                                                                    \
public:                                                                                                                \
    static CObjectPool& GetPool();                                                                                     \
    static void* operator new(std::size_t size) noexcept;                                                              \
    static void operator delete(void* object) noexcept;                                                                \
    static void* operator new(std::size_t, void* place) noexcept { return place; }                                     \
    static void operator delete(void*, void*) noexcept {}

// In the pooled class's .cpp: the pool (one static object for the whole run) and the allocation
// functions. A request larger than the pool's slots (a derived class without a pool of its own)
// is refused with null.
#define TORVANE_DEFINE_POOL(Class, zeroFill)                                                                           \
    CObjectPool& Class::GetPool()                                                                                      \
    {                                                                                                                  \
        static CObjectPool pool(sizeof(Class), zeroFill);                                                              \
        return pool;                                                                                                   \
    }                                                                                                                  \
    void* Class::operator new(std::size_t size) noexcept                                                               \
    {                                                                                                                  \
        return size <= GetPool().GetObjectSize() ? GetPool().Allocate() : nullptr;                                     \
    }                                                                                                                  \
    void Class::operator delete(void* object) noexcept                                                                 \
    {                                                                                                                  \
        if (object)                                                                                                    \
            GetPool().Free(object);                                                                                    \
    }
