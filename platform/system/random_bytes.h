#pragma once
// Random bytes from the operating system's generator, for identity keys (never for game logic,
// which draws only from the game's own random streams).

#include <cstddef>

// Fills size bytes at out. False when the system could not deliver them.
bool FillRandomBytes(void* out, size_t size);
