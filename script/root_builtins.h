#pragma once
// Handlers of the root built-ins (indices 0-17: distance, player count, object locations,
// random numbers, printing), the housekeeping built-ins of every object type (serialiser,
// retain, release) and the shared no-op handlers, and the handler every other index starts with.

#include <cstdint>

#include "script/native_table.h"

// The handler index starts with in NativeTable.
BuiltinHandler DefaultBuiltinHandler(int index);

// The random generator word that ScriptRandom advances (initially 1), shared with game code
// drawing from the same sequence: w = w * 214013 + 2531011, result (w >> 16) & 0x7fff.
uint32_t GetScriptRandomWord();
void SetScriptRandomWord(uint32_t word);

// The handler of unbound built-ins: reports the built-in as unavailable and ends the script call.
uint32_t HandleUnavailableBuiltin(SBuiltinCall& call);
