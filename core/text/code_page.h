#pragma once
// Conversion between 8-bit text and UTF-16. The 8-bit code page is one fixed table
// (Windows-1252), the same on every machine, so that names and saved texts convert alike
// everywhere. Characters the code page lacks become "-"; every UTF-16 unit (a surrogate half
// included) becomes exactly one byte.

#include <cstdint>
#include <string>

char16_t CodePageCharToWide(uint8_t ch);
// The byte for ch, or '-' when the code page has no such character.
uint8_t WideCharToCodePage(char16_t ch);

// Convert the terminated text src into dst, writing at most max characters including the
// terminator (nothing when max <= 0). Return the characters written, terminator excluded.
int32_t CodePageToWide(char16_t* dst, const char* src, int32_t max);
int32_t WideToCodePage(char* dst, const char16_t* src, int32_t max);

// UTF-16 (terminated; null gives "") to UTF-8, for the window system and dialogs; unpaired
// surrogates become U+FFFD.
std::string ToUtf8(const char16_t* text);
// UTF-8 (terminated; null gives "") to UTF-16; false (out partly filled) when the text is not
// well-formed UTF-8.
bool FromUtf8(const char* text, std::u16string* out);
