#include "core/app/memory.h"

#include <cstdio>
#include <cstdlib>

void* AllocateZeroed(size_t size)
{
    void* memory = std::calloc(size != 0 ? size : 1, 1);
    if (memory == nullptr) {
        std::fprintf(stderr, "Out of memory (%zu bytes)\n", size);
        std::abort();
    }
    return memory;
}

void FreeMemory(void* memory) { std::free(memory); }
