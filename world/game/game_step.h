#pragma once
// The game step: one game tick of the whole game, called by the game thread while it holds the
// frame semaphore. In the game states it runs the tick counter, the autosave, the mission
// manager, the tick flags, the unit counters, every player's tick, every world's tick, the
// interface update and the world-map refresh; in the menu states (the editor) only the
// interface update and the map refresh.

#include <cstdint>

// Returns 0. The game thread passes flags 0.
int GameStep(uint32_t flags);

// The flags of tick t: the cell pass on every 21st tick, the slow pass on every 19th, all three
// while a full refresh is wanted.
uint32_t TickFlagsFor(uint32_t tick, bool fullRefresh, uint32_t flags = 0);
