#pragma once
// What every handler of a mission built-in does first: find its receiver, the calling script's
// mission object, from the receiver word; read a text argument from the guest; name itself in
// a report. The receiver word is a guest handle of the script machine; a word that names no
// mission object (0, unknown, forgotten, another kind of object) is a null receiver.

#include <cstdint>
#include <string>

#include "script/builtins/native_table.h"

class CMissionScript;
class CWorld;

// The mission object the receiver word names, or null.
CMissionScript* MissionReceiver(const SBuiltinCall& call);
// The built-in's name as its reports print it.
const char* BuiltinName(const SBuiltinCall& call);
// Argument word i read as an 8-bit text; false (and an empty text) for 0 or unreadable memory.
bool ReadTextArgument(const SBuiltinCall& call, size_t i, std::string* text);
// The slot (0 to 3) that holds the world, -1 when it is in none or there is no world.
int SlotOfWorld(const CWorld* world);
