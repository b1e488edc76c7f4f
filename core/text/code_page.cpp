/*
 * Maps single characters and terminated texts between 8-bit text and UTF-16, and converts UTF-16
 * to and from UTF-8. The 8-bit side goes character by character through one table, searched
 * backwards for the return trip. The UTF-8 side works on whole code points, so it joins surrogate
 * pairs on the way out and splits them on the way in.
 */
#include "core/text/code_page.h"

namespace {

// 0x80..0x9F of the code page; the five unassigned bytes map to the C1 control of the same value
// (as the system conversion does), so that every byte survives a round trip.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

char16_t CodePageCharToWide(uint8_t ch)
{
    if (ch >= 0x80 && ch < 0xA0)
        return kHighControls[ch - 0x80];
    return ch;
}

uint8_t WideCharToCodePage(char16_t ch)
{
    // UTF-16 values 0x80 to 0x9F are left to the table, as only five of them stand for a byte:
    // 0x81 is found there, while 0x80 is not and becomes '-'. The euro sign 0x20AC sits at index 0
    // and gives byte 0x80.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return static_cast<uint8_t>(ch);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == ch)
            return static_cast<uint8_t>(0x80 + i);
    return '-';
}

int32_t CodePageToWide(char16_t* dst, const char* src, int32_t max)
{
    // With no room even for a terminator, dst is not touched. With max 4, "abcdef" gives "abc" and
    // returns 3.
    if (max <= 0)
        return 0;
    int32_t n = 0;
    if (src != nullptr)
        for (; n < max - 1 && src[n] != 0; ++n)
            dst[n] = CodePageCharToWide(static_cast<uint8_t>(src[n]));
    dst[n] = 0;
    return n;
}

int32_t WideToCodePage(char* dst, const char16_t* src, int32_t max)
{
    if (max <= 0)
        return 0;
    int32_t n = 0;
    if (src != nullptr)
        for (; n < max - 1 && src[n] != 0; ++n)
            dst[n] = static_cast<char>(WideCharToCodePage(src[n]));
    dst[n] = 0;
    return n;
}

std::string ToUtf8(const char16_t* text)
{
    std::string out;
    if (text == nullptr)
        return out;
    for (const char16_t* p = text; *p != 0; ++p) {
        uint32_t c = *p;
        // Reading p[1] stays inside the text, since *p is not the terminator. The pair D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(p[1]) - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool FromUtf8(const char* text, std::u16string* out)
{
    out->clear();
    if (text == nullptr)
        return true;
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    while (*p != 0) {
        uint32_t c = *p;
        int more = 0;
        // The smallest value that needs this many bytes; C0 80 decodes to 0, below 0x80, and is
        // refused.
        uint32_t least = 0;
        if (c < 0x80) {
            more = 0;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1, c &= 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, c &= 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, c &= 0x07, least = 0x10000;
        } else {
            return false;
        }
        ++p;
        for (int i = 0; i < more; ++i, ++p) {
            // A text cut off inside a sequence fails here, because the terminator is no
            // continuation byte, so p never runs past it.
            if ((*p & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (*p & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if (c < least || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return false;
        if (c >= 0x10000) {
            c -= 0x10000;
            *out += char16_t(0xD800 + (c >> 10));
            *out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            *out += char16_t(c);
        }
    }
    return true;
}
