/*
 * Walks a format string and a text line side by side, storing numbers and words into separate
 * arrays in the order they are met. ReadNumber and SkipBlanks return the new reading place, which
 * ScanObjectLine carries forward until a directive fails.
 */
#include "objects/lines/object_line_scanner.h"

#include <cstdint>

namespace {

constexpr int kMaxNumberWidth = 11;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

const char* SkipBlanks(const char* p)
{
    while (IsBlank(*p))
        ++p;
    return p;
}

// A signed decimal number at `p`; null when there is none or it is too long or too large.
const char* ReadNumber(const char* p, int* out)
{
    const char* start = p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int64_t value = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
        // The sign counts towards the width, so "-2147483648" just fits; a twelfth character that
        // is a digit rejects the number, which also keeps `value` far from 64-bit overflow.
        if (p - start >= kMaxNumberWidth)
            return nullptr;
        value = value * 10 + (*p++ - '0');
        ++digits;
    }
    if (digits == 0)
        return nullptr;
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return nullptr;
    *out = int(value);
    return p;
}

} // namespace

int ScanObjectLine(const char* line, const char* format, SObjectLineFields* fields)
{
    if (!line || !format || !fields)
        return 0;
    int numbers = 0;
    int words = 0;
    const char* p = line;
    for (const char* f = format; *f; ++f) {
        if (IsBlank(*f)) {
            p = SkipBlanks(p);
            continue;
        }
        if (*f != '%') {
            // At the end of the line `*p` is zero and differs from any format character, so `p`
            // never passes the terminator.
            if (*p != *f)
                break;
            ++p;
            continue;
        }
        ++f;
        if (*f == 'd') {
            if (numbers == kMaxLineNumbers)
                break;
            const char* next = ReadNumber(SkipBlanks(p), &fields->numbers[numbers]);
            if (!next)
                break;
            p = next;
            ++numbers;
        } else if (*f == 's') {
            if (words == kMaxLineWords)
                break;
            p = SkipBlanks(p);
            const char* end = p;
            while (*end && !IsBlank(*end))
                ++end;
            if (end == p)
                break;
            // Fields stored before the long word stay in `fields`, so a caller must test for -1
            // before using them.
            if (end - p > kMaxLineWord)
                return -1;
            fields->words[words++].assign(p, end);
            p = end;
        } else {
            break; // no other directive is used by the line formats
        }
    }
    return numbers + words;
}
