#pragma once
// The player-type script built-ins that reach the computer player of their receiver world player
// (ai_builtins.cpp). The lists a script fills are bounded, so that a script cannot grow the
// computer player without end.

#include <cstdint>
#include <vector>

// Indices 0 .. kMaxAIPoints - 1 of the four point lists; other indices are refused with the
// built-in's error line.
constexpr int32_t kMaxAIPoints = 1024;
// The script's object and value lists take at most this many entries; more are refused with the
// built-in's error line.
constexpr int32_t kMaxAIScriptListEntries = 4096;

// Binds (true) or unbinds the built-ins.
void BindComputerPlayerBuiltins(bool bind);
// The indices bound, in table order.
std::vector<int> ComputerPlayerBuiltinIndices();
