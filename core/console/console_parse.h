#pragma once
// Number and pattern parsing of console lines: the argument conversions of console entries, the
// number lists of timed lines and of the scheduler's commands, and the wildcard match of
// "Console.Help".

#include <cstdint>

// A whole text as a signed 32-bit integer: optional sign, then decimal, hexadecimal ("0x") or
// octal (leading "0") digits, nothing left over. Returns 0 on success, 1 when characters are
// left over or there are no digits, 2 when the value does not fit 32 bits.
int ParseConsoleInt(const char* text, int32_t* out);
// The same read as an unsigned 32-bit number; a minus sign negates modulo 2^32.
int ParseConsoleDword(const char* text, uint32_t* out);
// A decimal floating-point number with an optional exponent (no hexadecimal, "inf" or "nan").
// Returns 0, 1 (malformed) or 2 (outside the float range).
int ParseConsoleFloat(const char* text, float* out);

// Reads up to count integers from text into values: each starts at a digit, in decimal,
// hexadecimal or octal notation, and must be followed by the end, a blank, a tab or a comma;
// blanks and tabs are skipped; a comma (after a number or in place of one) is skipped with the
// blanks that follow, and a slot given as a bare comma keeps its preset value. Any other
// character, or a number that does not fit 32 bits, stops the parsing. Returns the position
// where parsing stopped; callers accept the list only when that is the end of the text.
const char* ParseIntList(const char* text, int count, int32_t* values);

// 0 when name matches pattern ignoring case: "?" matches any one character, "*" any run
// (including none); otherwise 1.
int MatchWildcard(const char* pattern, const char* name);
