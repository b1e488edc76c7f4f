#pragma once
// Strings in streams. A narrow string is a 32-bit length n and n bytes; a wide string is a 32-bit
// count n and n UTF-16 characters, or, in files older than version 20.1, n bytes each widened
// to one character. All counts little-endian.
//
// A count that the stream cannot satisfy (a damaged file) leaves the stream in its error state
// and the string empty; the text is read in pieces, so a huge count never allocates more than
// the stream really holds.

#include <cstdint>

class CStream;
class CRefString;
class CRefWString;

// The version of the file being loaded, as its loader sets it; wide strings are read as UTF-16
// from kWideTextFileVersion on. Starts at the current version.
constexpr double kWideTextFileVersion = 20.1;
void SetLoadingFileVersion(double version);
double GetLoadingFileVersion();

// 1 when the stream is still good afterwards.
int ReadString(CStream& stream, CRefString& out);
int ReadWString(CStream& stream, CRefWString& out);
int WriteString(CStream& stream, const CRefString& text);
int WriteWString(CStream& stream, const CRefWString& text);
