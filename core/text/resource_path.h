#pragma once
// File names from the string table. Strings are grouped by 256 ids: the group's first id holds
// a folder name ("Levels" at 4864) and the following ids hold the file-name patterns that live
// in it (4865 "%s.lnd"). One id names a file: the folder is the string of the id with its low
// eight bits cleared, the pattern the string of the id itself, filled like printf.

#include "core/text/ref_string.h"

#include <cstdarg>
#include <cstdint>

// The string of an id from the program's string table; false (out emptied) when the table has
// no such string.
bool LoadResourceString(uint32_t id, CRefString* out);
bool ResourceStringExists(uint32_t id);

// out = folder + "\" + the formatted name, or the formatted name alone when the folder is empty.
void FormatPath(CRefString* out, const char* folder, const char* nameFormat, ...);
void FormatPathArgs(CRefString* out, const char* folder, const char* nameFormat, va_list args);

// out = FormatPath of the folder of id (string id & ~0xFF) and nameFormat when it is not empty,
// otherwise of the string id itself.
void FormatResourcePath(CRefString* out, uint32_t id, const char* nameFormat, ...);
void FormatResourcePathArgs(CRefString* out, uint32_t id, const char* nameFormat, va_list args);

// Non-zero when the program's file system (FileSystem()) knows the path built as by FormatResourcePath.
int ResourceFileExists(uint32_t id, const char* nameFormat, ...);
// The identity key of the file named as by FormatResourcePath, or sixteen zero bytes when the
// file system does not know it (or the file has no key).
void FindFileByResourcePath(uint8_t keyOut[16], uint32_t id, const char* nameFormat, ...);
