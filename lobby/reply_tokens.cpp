/*
 * Splits the lines of a text protocol into tokens, reads numbers, times and identifiers from text,
 * and encodes outgoing command fields. CReplyCursor views what is left of a line, and each Next
 * moves its front forward; NextReplyToken wraps one such step for a caller that keeps the line as
 * a string. Quoted tokens pass through DecodeReplyText, unquoted ones do not. ReadWholeDecimal
 * rejects overflow, while the readers built on SkipSign and ReadDigits wrap. The viewed text must
 * outlive the cursor.
 */
#include "lobby/reply_tokens.h"

#include "core/io/saved/guid_text.h"
#include "lobby/lobby_types.h"

#include <charconv>
#include <limits>

namespace {

bool IsSpace(char16_t ch) { return ch == u' ' || (ch >= u'\t' && ch <= u'\r'); }

// Narrower than IsSpace: a carriage return does not end a token, so "OK\r\n" gives "OK\r".
bool IsTokenEnd(char16_t ch) { return ch == u' ' || ch == u'\t' || ch == u'\n'; }

int HexValue(char16_t ch)
{
    if (ch >= u'0' && ch <= u'9')
        return ch - u'0';
    if (ch >= u'a' && ch <= u'f')
        return ch - u'a' + 10;
    if (ch >= u'A' && ch <= u'F')
        return ch - u'A' + 10;
    return -1;
}

std::u16string_view TrimLeft(std::u16string_view text)
{
    size_t skip = 0;
    while (skip < text.size() && IsSpace(text[skip]))
        ++skip;
    return text.substr(skip);
}

std::u16string_view TrimRight(std::u16string_view text)
{
    size_t length = text.size();
    while (length > 0 && IsSpace(text[length - 1]))
        --length;
    return text.substr(0, length);
}

CRefWString MakeString(std::u16string_view text) { return CRefWString(text.data(), int32_t(text.size())); }

// Digits of the given base from the start of text; false when there is none.
bool ReadDigits(std::u16string_view text, unsigned base, uint32_t* out)
{
    uint32_t value = 0;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        const int digit = HexValue(text[i]);
        if (digit < 0 || unsigned(digit) >= base)
            break;
        value = value * base + uint32_t(digit);
    }
    *out = value;
    return i > 0;
}

// White space, then an optional sign; returns whether it was "-".
bool SkipSign(std::u16string_view* text)
{
    *text = TrimLeft(*text);
    if (text->empty() || ((*text)[0] != u'-' && (*text)[0] != u'+'))
        return false;
    const bool negative = (*text)[0] == u'-';
    text->remove_prefix(1);
    return negative;
}

} // namespace

CRefWString DecodeReplyText(std::u16string_view text)
{
    std::u16string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so "%4" at the end is copied as it is.
        if (text[i] == u'%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                // "%41" gives 4 * 16 + 1 = 65, "A". The result is not scanned again: "%2541"
                // becomes "%41".
                decoded.push_back(char16_t(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded.push_back(text[i]);
    }
    return MakeString(decoded);
}

void CReplyCursor::SkipSpace() { m_rest = TrimLeft(m_rest); }

CRefWString CReplyCursor::Next(bool rest)
{
    SkipSpace();
    if (!m_rest.empty() && m_rest[0] == u'"') {
        m_rest.remove_prefix(1);
        // The closing quote is sought before decoding, so an encoded %22 cannot end the token.
        // Without a closing quote the token takes the whole remainder.
        const size_t close = m_rest.find(u'"');
        const std::u16string_view token = m_rest.substr(0, close);
        m_rest.remove_prefix(close == std::u16string_view::npos ? m_rest.size() : close + 1);
        SkipSpace();
        return DecodeReplyText(token);
    }
    if (rest) {
        const std::u16string_view token = TrimRight(m_rest);
        m_rest = {};
        return MakeString(token);
    }
    size_t end = 0;
    while (end < m_rest.size() && !IsTokenEnd(m_rest[end]))
        ++end;
    const std::u16string_view token = m_rest.substr(0, end);
    m_rest.remove_prefix(end);
    SkipSpace();
    return MakeString(token);
}

std::u16string_view CReplyCursor::Rest()
{
    SkipSpace();
    return m_rest;
}

CRefWString NextReplyToken(CRefWString* line, bool rest)
{
    CReplyCursor cursor(line->View());
    CRefWString token = cursor.Next(rest);
    // The views point into line's text, so line is assigned last, once the token and the remainder
    // have been taken.
    const std::u16string_view left = cursor.Rest();
    *line = MakeString(left);
    return token;
}

int32_t ReadNumberField(std::u16string_view token)
{
    token = token.substr(0, LobbyLimits::kNumberField);
    const bool negative = SkipSign(&token);
    uint32_t value = 0;
    ReadDigits(token, 10, &value);
    // Negation in unsigned arithmetic wraps without overflow: "-5" becomes 4294967291, which
    // converts to -5.
    return int32_t(negative ? 0u - value : value);
}

bool ReadUnsignedField(std::u16string_view token, uint32_t* out)
{
    const bool negative = SkipSign(&token);
    uint32_t value = 0;
    if (!ReadDigits(token, 10, &value))
        return false;
    *out = negative ? 0u - value : value;
    return true;
}

bool ReadUnsignedWithBase(std::u16string_view token, uint32_t* out)
{
    const bool negative = SkipSign(&token);
    uint32_t value = 0;
    bool read = false;
    // A "0x" with no hexadecimal digit after it falls through to the octal branch and reads as 0.
    // "0x1F" gives 31, "017" gives 15, and "09" gives 0 because octal stops at the 9.
    if (token.size() >= 2 && token[0] == u'0' && (token[1] == u'x' || token[1] == u'X') &&
        ReadDigits(token.substr(2), 16, &value)) {
        read = true;
    } else if (!token.empty() && token[0] == u'0') {
        read = ReadDigits(token, 8, &value);
    } else {
        read = ReadDigits(token, 10, &value);
    }
    if (!read)
        return false;
    *out = negative ? 0u - value : value;
    return true;
}

bool ReadWholeDecimal(std::u16string_view token, int32_t* out)
{
    const bool negative = !token.empty() && token[0] == u'-';
    if (negative)
        token.remove_prefix(1);
    // Ten digits at most keep value below 10^10, far inside int64_t; leading zeros count towards
    // the ten.
    if (token.empty() || token.size() > 10)
        return false;
    int64_t value = 0;
    for (const char16_t ch : token) {
        if (ch < u'0' || ch > u'9')
            return false;
        value = value * 10 + (ch - u'0');
    }
    // The sign is applied before the range test, so -2147483648 passes and 2147483648 fails.
    value = negative ? -value : value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return false;
    *out = int32_t(value);
    return true;
}

bool ReadTimeField(std::u16string_view token, double* out)
{
    char narrow[64];
    size_t length = 0;
    for (; length < token.size() && length < sizeof(narrow); ++length) {
        const char16_t ch = token[length];
        if (ch > 0x7F)
            break;
        narrow[length] = char(ch);
    }
    double value = 0.0;
    // from_chars takes neither leading white space nor a plus sign, and ignores the locale; a
    // value out of range fails too and leaves out untouched.
    const std::from_chars_result result = std::from_chars(narrow, narrow + length, value);
    if (result.ec != std::errc())
        return false;
    *out = value;
    return true;
}

CRefString FormatGuidText(const uint8_t id[16])
{
    CRefString text;
    GuidToText(&text, id);
    return text;
}

void ParseGuidText(const char* text, uint8_t out[16]) { TextToGuid(out, text); }

std::string EncodeCommandField(std::string_view text)
{
    std::string encoded;
    encoded.reserve(text.size());
    // One pass over the original text, so the "%" of an inserted escape is never encoded again:
    // 5%" becomes 5%25%22.
    for (const char ch : text) {
        if (ch == '%')
            encoded += "%25";
        else if (ch == '"')
            encoded += "%22";
        else
            encoded += ch;
    }
    return encoded;
}
