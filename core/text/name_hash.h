#pragma once
// Case-insensitive hashing and comparison of names: the key functions of the program's hash
// tables. 8-bit names fold only A-Z; UTF-16 names fold with LowerWide.

#include <cstdint>

class CRefString;
class CRefWString;

// h = h * 33 + lower-case character, from 0, 32-bit wrapping. Null hashes as empty.
uint32_t HashNameNoCase(const char* text);
uint32_t HashNameNoCaseWide(const char16_t* text);
// h = h * 33 + byte over the 16 bytes of an identity key.
uint32_t HashKey16(const uint8_t* key);

// 1 when equal ignoring case, else 0.
int EqualsNoCase(const CRefString& string, const char* text);
int EqualsNoCaseWide(const CRefWString& string, const char16_t* text);
// The same on plain texts (null counts as empty); CompareNoCase orders them (<0, 0, >0).
int EqualsNoCaseText(const char* a, const char* b);
int CompareNoCase(const char* a, const char* b);

// Lower case of A-Z only.
inline char LowerAscii(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch; }
// UTF-16 lower-case mapping: Basic Latin, Latin-1, Latin Extended-A, Greek and Cyrillic capitals.
char16_t LowerWide(char16_t ch);
