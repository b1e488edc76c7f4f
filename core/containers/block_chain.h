#pragma once
// Block chains: a simple arena for hash-table nodes and pools. Each block starts with a header
// holding the link to the next block of the chain; the caller's room follows the header.

#include <cstddef>
#include <cstdint>

// Bytes of the header in front of a block's room (keeps the room 16-byte aligned).
constexpr size_t kChainBlockHeader = 16;

// Allocates the header plus count * size bytes (zeroed), links the block in front of *head and
// returns the block's room.
void* AllocChainBlock(void** head, int32_t count, size_t size);
// Frees every block of the chain; *head becomes null.
void FreeBlockChain(void** head);
