#pragma once
// The computer player's script is named by scripts: the name must be a plain file name inside
// "Scripts\AIPlayers\", so that no script reaches another folder through it.

#include <cstddef>
#include <string>

constexpr size_t kMaxAIScriptName = 64;

// True for 1 to kMaxAIScriptName printable characters without a path separator ('\\' or '/'), a
// drive colon or "..".
bool IsValidAIScriptName(const char* name);
// "Scripts\AIPlayers\<name>.qso"; empty for a name that is not valid.
std::string AIScriptFileName(const char* name);
