#pragma once
// Handlers of the root built-ins (indices 0-17: distance, player count, object locations,
// random numbers from the game-logic random stream, printing), the housekeeping built-ins of every object type
// (serialiser, retain, release) and the shared no-op handlers, and the handler every other index starts with.

#include <cstdint>

#include "script/builtins/native_table.h"

// The handler index starts with in NativeTable.
BuiltinHandler DefaultBuiltinHandler(int index);

// The handler of unbound built-ins: reports the built-in as unavailable and ends the script call.
uint32_t HandleUnavailableBuiltin(SBuiltinCall& call);
