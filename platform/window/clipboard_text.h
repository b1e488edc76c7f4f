#pragma once
// The system clipboard keeps UTF-8 text; the interface edits UTF-16. Both conversions accept any
// input: a byte sequence that is not UTF-8 (a stray continuation byte, a cut or overlong sequence,
// a surrogate or a code point past U+10FFFF) and an unpaired surrogate become U+FFFD.

#include <string>
#include <string_view>

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
