/*
 * Hashes and compares names without regard to case, for use as hash table keys. Each comparison
 * folds case with the same function as the hash of its width, so names that compare equal also
 * hash equal. Null text acts as empty throughout, except in HashKey16, which needs 16 readable
 * bytes.
 */
#include "core/text/name_hash.h"

#include "core/text/ref_string.h"

uint32_t HashNameNoCase(const char* text)
{
    uint32_t h = 0;
    // "Ab" and "AB" both give 97 * 33 + 98 = 3299. The unsigned cast keeps bytes from 0x80 up from
    // being sign-extended.
    if (text != nullptr)
        for (; *text != 0; ++text)
            h = h * 33 + static_cast<uint8_t>(LowerAscii(*text));
    return h;
}

uint32_t HashNameNoCaseWide(const char16_t* text)
{
    uint32_t h = 0;
    if (text != nullptr)
        for (; *text != 0; ++text)
            h = h * 33 + LowerWide(*text);
    return h;
}

uint32_t HashKey16(const uint8_t* key)
{
    uint32_t h = 0;
    for (int i = 0; i < 16; ++i)
        h = h * 33 + key[i];
    return h;
}

int CompareNoCase(const char* a, const char* b)
{
    if (a == nullptr)
        a = "";
    if (b == nullptr)
        b = "";
    for (;; ++a, ++b) {
        int ca = static_cast<uint8_t>(LowerAscii(*a));
        int cb = static_cast<uint8_t>(LowerAscii(*b));
        // A shorter name differs here at its terminator and sorts first: "ab" against "abc"
        // returns 0 - 99.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

int EqualsNoCaseText(const char* a, const char* b) { return CompareNoCase(a, b) == 0 ? 1 : 0; }

int EqualsNoCase(const CRefString& string, const char* text) { return EqualsNoCaseText(string.GetText(), text); }

int EqualsNoCaseWide(const CRefWString& string, const char16_t* text)
{
    const char16_t* a = string.GetText();
    const char16_t* b = text != nullptr ? text : u"";
    for (;; ++a, ++b) {
        char16_t ca = LowerWide(*a);
        if (ca != LowerWide(*b))
            return 0;
        if (ca == 0)
            return 1;
    }
}

char16_t LowerWide(char16_t ch)
{
    if (ch < 0x80)
        return (ch >= 'A' && ch <= 'Z') ? static_cast<char16_t>(ch + 32) : ch;
    if ((ch >= 0xC0 && ch <= 0xDE && ch != 0xD7) || (ch >= 0x391 && ch <= 0x3AB && ch != 0x3A2) ||
        (ch >= 0x410 && ch <= 0x42F))
        return static_cast<char16_t>(ch + 32);
    if (ch >= 0x400 && ch <= 0x40F)
        return static_cast<char16_t>(ch + 80);
    // Latin Extended-A pairs capital/small; a few runs are offset by one.
    if ((ch >= 0x100 && ch <= 0x137) || (ch >= 0x14A && ch <= 0x177))
        return static_cast<char16_t>(ch | 1);
    // In these runs the capitals are odd, so 0x139 becomes 0x13A, while even codes are already
    // small.
    if ((ch >= 0x139 && ch <= 0x148) || (ch >= 0x179 && ch <= 0x17E))
        return (ch & 1) ? static_cast<char16_t>(ch + 1) : ch;
    if (ch == 0x178)
        return 0xFF;
    return ch;
}
