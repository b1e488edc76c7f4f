/*
 * Turns one call of a text built-in family into its finished text. BuildFamilyText reads the key,
 * has FamilyMember decode the offset into the pattern of extras, makes argument strings from the
 * extras and passes them to TranslateFormat. FamilyOffset is the inverse of FamilyMember.
 */
#include "players/texts/text_builtin_frame.h"

#include <string>

#include "core/text/translate_format.h"

namespace textbuiltins {

SFamilyMember FamilyMember(int offset)
{
    SFamilyMember member;
    for (int n = kMaxExtras; n >= 1; --n) {
        // The groups lie end to end: six extras take offsets 0 to 63, five take 64 to 95, one
        // takes 124 and 125. Offset 70 gives n = 5 and bits 00110, so the third and fourth extras
        // are ints.
        const int start = 128 - (1 << (n + 1));
        const int end = start + (1 << n);
        if (offset >= start && offset < end) {
            member.count = n;
            member.intBits = uint32_t(offset - start);
            return member;
        }
    }
    // An offset outside 0 to 125 ends here with a count of 0, so no extras are read for it.
    return member;
}

int FamilyOffset(int count, uint32_t intBits) { return 128 - (1 << (count + 1)) + int(intBits); }

int WriteDecimal(int32_t value, char16_t (&buffer)[kNumberUnits])
{
    // The magnitude as unsigned, so the lowest int has one too.
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    char16_t digits[10];
    int n = 0;
    // Runs at least once so that 0 gives a digit; the digits come out lowest first.
    do {
        digits[n++] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int length = 0;
    if (value < 0)
        buffer[length++] = u'-';
    while (n > 0)
        buffer[length++] = digits[--n];
    buffer[length] = 0;
    return length;
}

bool BuildFamilyText(const SBuiltinCall& call, int offset, size_t keyWord, CRefWString& out)
{
    // One key buffer per thread, kept between calls, so that a call allocates only its text.
    thread_local std::string key;
    key.clear();
    if (call.memory == nullptr || call.Word(keyWord) == 0 || !call.memory->ReadText(call.Word(keyWord), key))
        return false;

    const SFamilyMember member = FamilyMember(offset);
    char16_t numbers[kMaxExtras][kNumberUnits];
    char16_t strings[kMaxExtras][kMaxStringUnits + 1];
    // All entries start null, and a string that cannot be read leaves its null in place.
    const char16_t* args[kMaxExtras + 1] = {};
    for (int i = 0; i < member.count; ++i) {
        const uint32_t word = call.Word(keyWord + 1 + size_t(i));
        if (member.IsInt(i)) {
            WriteDecimal(int32_t(word), numbers[i]);
            args[i] = numbers[i];
            continue;
        }
        size_t length = 0;
        if (word != 0 && call.memory->ReadWideText(word, strings[i], kMaxStringUnits + 1, length))
            args[i] = strings[i];
    }
    TranslateFormat(out, key.c_str(), args, member.count);
    return true;
}

CRefString NarrowText(const CRefWString& text)
{
    CRefString narrow;
    text.ToNarrow(narrow);
    return narrow;
}

} // namespace textbuiltins
