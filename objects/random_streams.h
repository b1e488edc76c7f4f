#pragma once
// The game's seven random streams. Each draw is seed = seed x 214013 + 2531011 (modulo 2^32),
// value = (seed >> 16) AND 0x7FFF (0..32767). Game logic draws only from the first stream, so
// that every peer of a network game, whose start resets all seven seeds to 1, computes the same
// ticks; the other streams serve what each peer may see differently.

#include <cstdint>

namespace RandomStream {
constexpr int Game = 0;    // game logic: lights, buildings, weapons, players, weather, scripts...
constexpr int Effects = 1; // effects on the map
constexpr int Editor = 3;  // the level editor
constexpr int Variant = 4; // visual variants of objects
constexpr int Count = 7;
} // namespace RandomStream

// One draw from stream `stream` (0..6).
int DrawRandom(int stream);
// One draw from the game-logic stream.
inline int NextRandom() { return DrawRandom(RandomStream::Game); }
