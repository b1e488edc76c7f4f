/*
 * Wraps the C heap so that new bytes start at zero and a failed allocation aborts instead of
 * returning null.
 */
#include "core/app/memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void* AllocateZeroed(size_t size)
{
    // calloc may return null for size 0, which would look like exhaustion, so one byte is
    // requested.
    void* memory = std::calloc(size != 0 ? size : 1, 1);
    if (memory == nullptr) {
        std::fprintf(stderr, "Out of memory (%zu bytes)\n", size);
        std::abort();
    }
    return memory;
}

void FreeMemory(void* memory) { std::free(memory); }

void* ReallocateZeroed(void* memory, size_t oldSize, size_t newSize)
{
    if (memory == nullptr)
        return AllocateZeroed(newSize);
    // Large blocks are remapped by the allocator instead of copied.
    void* grown = std::realloc(memory, newSize != 0 ? newSize : 1);
    if (grown == nullptr) {
        std::fprintf(stderr, "Out of memory (%zu bytes)\n", newSize);
        std::abort();
    }
    // Growing from 16 to 24 clears bytes 16 to 23; when shrinking, the unsigned difference would
    // wrap.
    if (newSize > oldSize)
        std::memset(static_cast<char*>(grown) + oldSize, 0, newSize - oldSize);
    return grown;
}
