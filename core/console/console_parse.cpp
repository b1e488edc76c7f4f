/*
 * Turns console text into numbers and matches names against patterns. The two whole-text integer
 * conversions share ReadSignedWhole, which takes the sign and rejects leftovers around
 * ReadMagnitude, then each applies its own range rule. ParseIntList uses the same digit reader but
 * accepts no sign and fills slot by slot. The float conversion checks the syntax itself and leaves
 * the value to std::from_chars. The single-value conversions write their output only on success.
 */
#include "core/console/console_parse.h"

#include <cfloat>
#include <charconv>

#include "core/text/name_hash.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    char l = LowerAscii(c);
    if (l >= 'a' && l <= 'f')
        return l - 'a' + 10;
    // Above every base used here, so any other character, the terminator included, ends the digit
    // loop.
    return 99;
}

// Reads the digits of an unsigned number in C notation (0x hexadecimal, leading 0 octal) from
// *p. Returns false when there are no digits; *overflow is set when the value passes 2^32 - 1.
bool ReadMagnitude(const char** p, uint64_t* value, bool* overflow)
{
    const char* s = *p;
    int base = 10;
    // The prefix counts only with a hexadecimal digit after it; a bare 0x is read as octal 0 and
    // stops at the x.
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && DigitValue(s[2]) < 16) {
        base = 16;
        s += 2;
    } else if (s[0] == '0') {
        base = 8;
    }
    if (DigitValue(*s) >= base)
        return false;
    uint64_t v = 0;
    *overflow = false;
    for (; DigitValue(*s) < base; ++s) {
        v = v * base + DigitValue(*s);
        if (v > 0xFFFFFFFFull) {
            *overflow = true;
            // Pinned just past the limit, so further digits keep it too large and the 64-bit
            // product cannot wrap, however long the text.
            v = 0xFFFFFFFFull + 1;
        }
    }
    *value = v;
    *p = s;
    return true;
}

// Optional sign and a magnitude covering the whole text.
int ReadSignedWhole(const char* text, bool* negative, uint64_t* magnitude)
{
    if (text == nullptr)
        return 1;
    const char* p = text;
    *negative = false;
    if (*p == '+' || *p == '-')
        *negative = *p++ == '-';
    bool overflow = false;
    // Leftovers are tested before overflow, so 99999999999x returns 1, not 2.
    if (!ReadMagnitude(&p, magnitude, &overflow) || *p != 0)
        return 1;
    return overflow ? 2 : 0;
}

} // namespace

int ParseConsoleInt(const char* text, int32_t* out)
{
    bool negative;
    uint64_t magnitude;
    int r = ReadSignedWhole(text, &negative, &magnitude);
    if (r != 0)
        return r;
    // The magnitude is at most 2^32 - 1 here, so negating it fits 64 bits; -2147483648 then passes
    // while 2147483648 returns 2.
    int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (value < INT32_MIN || value > INT32_MAX)
        return 2;
    *out = static_cast<int32_t>(value);
    return 0;
}

int ParseConsoleDword(const char* text, uint32_t* out)
{
    bool negative;
    uint64_t magnitude;
    int r = ReadSignedWhole(text, &negative, &magnitude);
    if (r != 0)
        return r;
    uint32_t value = static_cast<uint32_t>(magnitude);
    *out = negative ? 0u - value : value;
    return 0;
}

int ParseConsoleFloat(const char* text, float* out)
{
    if (text == nullptr)
        return 1;
    const char* p = text;
    if (*p == '+' || *p == '-')
        ++p;
    const char* digits = p;
    int mantissaDigits = 0;
    while (IsDigit(*p))
        ++p, ++mantissaDigits;
    if (*p == '.')
        for (++p; IsDigit(*p); ++p)
            ++mantissaDigits;
    if (mantissaDigits == 0)
        return 1;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (!IsDigit(*p))
            return 1;
        while (IsDigit(*p))
            ++p;
    }
    if (*p != 0)
        return 1;
    double value = 0;
    std::from_chars_result r = std::from_chars(digits, p, value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Too small rounds to zero; too large is out of range.
        bool tiny = false;
        // from_chars reports both extremes with one error, so the exponent's sign decides: 1e-400
        // gives 0, 1e400 returns 2.
        for (const char* e = digits; e < p; ++e)
            if (*e == 'e' || *e == 'E')
                tiny = e[1] == '-';
        if (!tiny)
            return 2;
        value = 0;
    } else if (r.ec != std::errc() || r.ptr != p) {
        return 1;
    }
    // Tested before narrowing and before the sign is applied, so one check covers both 1e39 and
    // -1e39.
    if (value > FLT_MAX)
        return 2;
    if (text[0] == '-')
        value = -value;
    *out = static_cast<float>(value);
    return 0;
}

const char* ParseIntList(const char* text, int count, int32_t* values)
{
    const char* p = text;
    if (p == nullptr)
        return nullptr;
    for (int i = 0; i < count; ++i) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (IsDigit(*p)) {
            const char* q = p;
            uint64_t magnitude = 0;
            bool overflow = false;
            ReadMagnitude(&q, &magnitude, &overflow);
            // Returning the number's first digit gives callers a position that is not the end, so
            // they refuse the list.
            if (overflow || magnitude > INT32_MAX)
                return p;
            if (*q != 0 && *q != ' ' && *q != '\t' && *q != ',')
                return p;
            values[i] = static_cast<int32_t>(magnitude);
            p = q;
            while (*p == ' ' || *p == '\t')
                ++p;
            if (*p == ',')
                for (++p; *p == ' ' || *p == '\t';)
                    ++p;
        } else if (*p == ',') {
            // The slot is used up but not written: ",5" over presets 0 and 9 gives 0 and 5.
            for (++p; *p == ' ' || *p == '\t';)
                ++p;
        } else {
            // Also reached when the text ends early; the remaining slots keep their presets.
            return p;
        }
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

int MatchWildcard(const char* pattern, const char* name)
{
    if (pattern == nullptr || name == nullptr)
        return 1;
    // Greedy match with one backtracking point (the last "*"): linear in practice, never
    // exponential.
    const char* p = pattern;
    const char* n = name;
    const char* starP = nullptr;
    const char* starN = nullptr;
    while (*n != 0) {
        if (*p == '*') {
            while (*p == '*')
                ++p;
            if (*p == 0)
                return 0;
            starP = p;
            starN = n;
        } else if (*p == '?' || (*p != 0 && LowerAscii(*p) == LowerAscii(*n))) {
            ++p;
            ++n;
        } else if (starP != nullptr) {
            // The last star takes one more character and the pattern after it is retried: *ab
            // against aab fails from the first a, then matches from the second.
            p = starP;
            n = ++starN;
        } else {
            return 1;
        }
    }
    // Once the name is used up, only stars can match nothing.
    while (*p == '*')
        ++p;
    return *p == 0 ? 0 : 1;
}
