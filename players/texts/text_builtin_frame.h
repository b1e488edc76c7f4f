#pragma once
// The frame shared by the text built-in families of the player and mission script types. A
// family is 126 built-ins of one name, one member for each pattern of one to six extra
// arguments, each an int or a UTF-16 string; the member's index inside the family gives the
// pattern (compiled scripts call members by index, so the order is a binary interface):
//   offset = 128 - 2^(n+1) + b, with b the pattern read as a binary number, int = 1 and
//   string = 0, the first extra the most significant digit.
// Six extras come first (all strings, then towards all ints), one extra last.
//
// A call reads the key (8-bit text) and the extras, writes every int in decimal into a buffer
// of its own on the stack, copies every string from the guest into a bounded stack buffer, and
// fills the translation's placeholders ("<%N>") with them. Only the finished text is allocated.
// A null key builds nothing; a null or unreadable string extra ends the argument list there, so
// its placeholder and every later one read "<null>".

#include <cstdint>

#include "core/text/ref_string.h"
#include "script/builtins/native_table.h"

namespace textbuiltins {

inline constexpr int kFamilySize = 126;
inline constexpr int kMaxExtras = 6;
// The longest decimal int, "-2147483648", and its terminator.
inline constexpr int kNumberUnits = 12;
// The most UTF-16 units of one string extra that are read from the guest.
inline constexpr int kMaxStringUnits = 4096;

struct SFamilyMember {
    int count = 0;         // extras, 1 to 6
    uint32_t intBits = 0;  // bit (count - 1 - i) set when extra i is an int
    bool IsInt(int i) const { return ((intBits >> (count - 1 - i)) & 1u) != 0; }
};

// The member at offset 0..125 of a family.
SFamilyMember FamilyMember(int offset);
// The offset of the member with these extras.
int FamilyOffset(int count, uint32_t intBits);

// Writes value in decimal (minus sign, no leading zeros) with a terminator; returns the length.
int WriteDecimal(int32_t value, char16_t (&buffer)[kNumberUnits]);

// Builds the finished text of a family call: the key is argument word keyWord and the extras
// follow it; the member is the one at offset. False, with nothing read beyond the key word and
// out untouched, when the key is null or unreadable.
bool BuildFamilyText(const SBuiltinCall& call, int offset, size_t keyWord, CRefWString& out);

// The text in the system code page, for error lines.
CRefString NarrowText(const CRefWString& text);

} // namespace textbuiltins
