/*
 * Keeps an arena as a singly linked list of zeroed blocks, newest first, which are freed only all
 * together.
 */
#include "core/containers/block_chain.h"

#include "core/app/memory.h"

void* AllocChainBlock(void** head, int32_t count, size_t size)
{
    auto* block =
        static_cast<char*>(AllocateZeroed(kChainBlockHeader + static_cast<size_t>(count > 0 ? count : 0) * size));
    *reinterpret_cast<void**>(block) = *head;
    *head = block;
    return block + kChainBlockHeader;
}

void FreeBlockChain(void** head)
{
    void* block = *head;
    while (block != nullptr) {
        // The link is read before the block that holds it is freed.
        void* next = *static_cast<void**>(block);
        FreeMemory(block);
        block = next;
    }
    *head = nullptr;
}
