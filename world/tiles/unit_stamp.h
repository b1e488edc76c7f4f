#pragma once
// The 16-bit visit stamp with which units mark themselves during target scans. Each scan takes a
// new stamp; before the counter wraps, the stamp of every live unit of the current world is
// cleared, so that no unit still carries a stamp that is handed out again.

#include <cstdint>

// Clears the stamps of the current world's units. The unit subsystem installs the real one
// (a walk over the world's cell lists); by default there are no units to clear.
using UnitStampClearer = void (*)();
void SetUnitStampClearer(UnitStampClearer clearer);

// The next stamp: the counter grows by 2; when it is 0xfffe or more the units' stamps are cleared
// instead and the counter restarts at 1.
uint16_t NextUnitStamp();
// Puts the counter back to its start value 0 (a new game).
void ResetUnitStamp();
