#pragma once
// Names in saved files: template references and research references are saved by name, so that a
// saved game still finds its records when the parameter files were extended or reordered. A name
// is a 32-bit length followed by that many bytes without terminator; length 0 stands for none.

#include <cstdint>
#include <string>

class CStream;

// Names longer than this mark a damaged stream; they are refused before anything is allocated.
constexpr uint32_t kMaxSavedNameLength = 4096;

// Writes `name` (null or empty: length 0).
void WriteSavedName(CStream* stream, const char* name);
// Reads a name; false for none, a failed read, or a refused length (error state 2).
bool ReadSavedName(CStream* stream, std::string* name);

// A template reference by its record's name (none and unknown references: length 0).
void WriteRecordName(CStream* stream, int32_t templateRef);
// The template reference of a saved record name, -1 for none or a name no record has.
int32_t ReadRecordName(CStream* stream);
