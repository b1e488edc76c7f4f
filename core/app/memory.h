#pragma once
// The program's allocation function. Every object and buffer the core makes starts all zero;
// the containers rely on that (new array slots and string blocks begin empty).

#include <cstddef>

// size bytes from the heap, all set to 0. Never returns null: running out of memory ends the
// program with a message instead of handing a null pointer to callers that do not test it.
void* AllocateZeroed(size_t size);

// Gives back memory from AllocateZeroed (null is allowed).
void FreeMemory(void* memory);

// Resizes memory from AllocateZeroed from oldSize to newSize bytes, keeping the first
// min(oldSize, newSize) bytes and zeroing any bytes beyond oldSize. The block may move.
void* ReallocateZeroed(void* memory, size_t oldSize, size_t newSize);
