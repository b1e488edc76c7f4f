/*
 * Converts 16-byte keys to and from text and makes random ones. Both directions swap the bytes of
 * the first three fields, so text that was formatted here parses back to the same key.
 */
#include "core/io/saved/guid_text.h"

#include "platform/system/random_bytes.h"

#include <cstdio>
#include <cstring>

namespace {

// The value of a hexadecimal digit in either case, or -1.
int HexDigit(char c)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    const char lower = LowerAscii(c);
    // strchr also finds the terminating zero, which would pass for digit 16, so a zero character
    // is ruled out first.
    const char* at = lower != 0 ? std::strchr(kDigits, lower) : nullptr;
    return at != nullptr ? static_cast<int>(at - kDigits) : -1;
}

} // namespace

void GuidToText(CRefString* out, const uint8_t k[16])
{
    const uint32_t a = k[0] | (k[1] << 8) | (k[2] << 16) | (static_cast<uint32_t>(k[3]) << 24);
    const unsigned b = k[4] | (k[5] << 8);
    const unsigned c = k[6] | (k[7] << 8);
    out->Format("%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", a, b, c, k[8], k[9], k[10], k[11], k[12], k[13],
                k[14], k[15]);
}

bool TextToGuid(uint8_t out[16], const char* text)
{
    std::memset(out, 0, 16);
    if (text == nullptr)
        return false;
    // Digits per field, most significant first; the first three fields are stored little-endian.
    static constexpr int kGroups[5] = {8, 4, 4, 4, 12};
    // Collected here so that out stays all zero unless the whole text is valid.
    uint8_t bytes[16];
    int b = 0;
    const char* p = text;
    for (int g = 0; g < 5; ++g) {
        if (g > 0 && *p++ != '-')
            return false;
        uint8_t group[6];
        for (int i = 0; i < kGroups[g] / 2; ++i) {
            const int hi = HexDigit(p[0]);
            // The second character is read only after a valid first one, so parsing never runs
            // past the terminator.
            const int lo = hi < 0 ? -1 : HexDigit(p[1]);
            if (lo < 0)
                return false;
            group[i] = static_cast<uint8_t>(hi * 16 + lo);
            p += 2;
        }
        const int n = kGroups[g] / 2;
        // The first group "12345678" is stored as 78 56 34 12.
        for (int i = 0; i < n; ++i)
            bytes[b + i] = g < 3 ? group[n - 1 - i] : group[i];
        b += n;
    }
    if (*p != 0)
        return false;
    std::memcpy(out, bytes, 16);
    return true;
}

bool CreateGuid(uint8_t out[16])
{
    if (!FillRandomBytes(out, 16)) {
        std::memset(out, 0, 16);
        return false;
    }
    // Field 3 is little-endian, so its high digit is in byte 7: 0xAB becomes 0x4B.
    out[7] = static_cast<uint8_t>((out[7] & 0x0F) | 0x40); // version 4: the high digit of field 3
    out[8] = static_cast<uint8_t>((out[8] & 0x3F) | 0x80); // the standard variant
    return true;
}

bool IsNullGuid(const uint8_t key[16])
{
    for (int i = 0; i < 16; ++i)
        if (key[i] != 0)
            return false;
    return true;
}
