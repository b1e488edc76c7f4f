#pragma once
// Names in saved files: template references and research references are saved by name, so that a
// saved game still finds its records when the parameter files were extended or reordered. A name
// is a 32-bit length followed by that many bytes without terminator; length 0 stands for none.

#include <cstdint>
#include <string>

#include "core/containers/dyn_array.h"

class CStream;

// Names longer than this mark a damaged stream; they are refused before anything is allocated.
constexpr uint32_t kMaxSavedNameLength = 4096;

// Writes `name` (null or empty: length 0).
void WriteSavedName(CStream* stream, const char* name);
// Reads a name; false for none, a failed read, or a refused length (kStreamRefused).
bool ReadSavedName(CStream* stream, std::string* name);

// A template reference by its record's name (none and unknown references: length 0).
void WriteRecordName(CStream* stream, int32_t templateRef);
// The template reference of a saved record name, -1 for none or a name no record has.
int32_t ReadRecordName(CStream* stream);

// The same rule for saved commands and scheduled creations: a reference whose record position
// lies beyond its table is saved as none, like any reference that names no record.
void WriteRecordRef(CStream* stream, int32_t templateRef);
int32_t ReadRecordRef(CStream* stream);
// A named-data reference (an index into the named-data table) by its entry's name; an index
// outside the table or an entry without a name is saved as none.
void WriteDataRef(CStream* stream, int32_t dataRef);
int32_t ReadDataRef(CStream* stream);

// Arrays of references: a u32 count, then each element as above. Reading resizes the array to
// the count (count 0 frees it); a count the stream cannot hold is refused (kStreamRefused).
constexpr uint32_t kMaxSavedRefArrayCount = 0x10000;
void WriteRecordRefArray(CStream* stream, const CDynArray<int32_t>& refs);
bool ReadRecordRefArray(CStream* stream, CDynArray<int32_t>* refs);
void WriteDataRefArray(CStream* stream, const CDynArray<int32_t>& refs);
bool ReadDataRefArray(CStream* stream, CDynArray<int32_t>* refs);
