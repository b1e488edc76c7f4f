#pragma once
// The game's random streams, named by their users. Game logic draws only from the first stream,
// so that every peer of a network game, whose game session starts all seven states at 1,
// computes the same ticks; the other streams serve what each peer may see differently (effects
// on the map, the editor, the visual variants of objects).

#include "core/containers/tables.h"

namespace RandomStream {
constexpr int Game = 0;    // lights, buildings, weapons, players, mission start, weather, scripts...
constexpr int Effects = 1; // effects on the map
constexpr int Editor = 3;  // the level editor
constexpr int Variant = 4; // visual variants of objects
} // namespace RandomStream

// One draw (0..32767) from stream `stream` (0..6).
inline int DrawFromStream(int stream) { return DrawRandom(RandomStates().state[stream]); }
// One draw from the game-logic stream.
inline int NextRandom() { return DrawFromStream(RandomStream::Game); }
