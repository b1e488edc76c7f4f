#pragma once
// The lexical rules of the lobby's text protocol.
//
// A reply token is either a double-quoted text, whose percent escapes are decoded ("%25" is
// "%", "%22" a double quote), or a run of characters up to the next tab, line feed or space,
// taken as it is; white space (blank, tab to carriage return) around tokens is skipped. In the
// "rest" form an unquoted token is the whole remainder with white space trimmed at both ends.
//
// A command field is written as a blank and the field's text in double quotes, with "%" and the
// double quote percent-encoded, so that no text can end a field early or read as an escape.
//
// Identifiers (games, the program key) travel as 36 lower-case hexadecimal digits and hyphens.

#include "core/text/ref_string.h"

#include <cstdint>
#include <string>
#include <string_view>

// Takes the next token off the front of line (see above); the line keeps what follows.
CRefWString NextReplyToken(CRefWString* line, bool rest);
// The text with each "%" and two hexadecimal digits after it (either case) replaced by the
// UTF-16 unit of that value; a "%" without two digits after it stays as it is.
CRefWString DecodeReplyText(std::u16string_view text);

// The same rules over a view of a line that is never copied: a line of n tokens costs time in
// proportion to its length, not n times it.
class CReplyCursor {
public:
    explicit CReplyCursor(std::u16string_view line) : m_rest(line) {}
    CRefWString Next(bool rest = false);
    // What is left with leading white space removed (the rest of a line, undecoded).
    std::u16string_view Rest();
    bool IsEmpty() const { return m_rest.empty(); }

private:
    void SkipSpace();
    std::u16string_view m_rest;
};

// A number field: at most the first 19 characters count; leading white space and one sign,
// then decimal digits up to the first other character; no digit gives 0; modulo 2^32.
int32_t ReadNumberField(std::u16string_view token);
// An unsigned decimal number (leading white space and one sign allowed, characters after the
// digits ignored); false when no digit comes.
bool ReadUnsignedField(std::u16string_view token, uint32_t* out);
// As ReadUnsignedField with a base prefix: "0x" hexadecimal, a leading 0 octal, else decimal.
bool ReadUnsignedWithBase(std::u16string_view token, uint32_t* out);
// A decimal number with an optional leading "-" and nothing else; false otherwise or when it
// does not fit 32 bits.
bool ReadWholeDecimal(std::u16string_view token, int32_t* out);
// A decimal floating-point number at the start of the token (what follows it is ignored).
bool ReadTimeField(std::u16string_view token, double* out);

// The identifier as text: "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x" of the
// little-endian u32 at bytes 0-3, the u16 at 4-5 and 6-7, then bytes 8-15.
CRefString FormatGuidText(const uint8_t id[16]);
// The identifier of such a text; sixteen zero bytes for any other text.
void ParseGuidText(const char* text, uint8_t out[16]);

// A command field's text with "%" as "%25" and the double quote as "%22".
std::string EncodeCommandField(std::string_view text);
