// Tokens of reply lines, identifier texts, number fields and the coding of command fields.
#include "core/text/code_page.h"
#include "lobby/reply_tokens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace reply_tokens_test {
namespace {

std::u16string Wide(const std::string& utf8)
{
    std::u16string out;
    FromUtf8(utf8.c_str(), &out);
    return out;
}

std::string Narrow(const CRefWString& text) { return ToUtf8(text.GetText()); }

struct STokenCase {
    const char* line;
    bool rest;
    const char* token;
    const char* left;
};

TEST(ReplyTokens, TakeOneTokenOffTheLine)
{
    const STokenCase cases[] = {
        {"  \"a%20b\" rest", false, "a b", "rest"},    // quoted: escapes decoded, blanks after it skipped
        {"\"never closed", false, "never closed", ""}, // an open quote takes the rest
        {"one\ttwo", false, "one", "two"},             // a tab ends a word
        {"one\ntwo", false, "one", "two"},             // so does a line feed
        {"a%41 b", false, "a%41", "b"},                // unquoted: taken as it is
        {"  one two  ", true, "one two", ""},          // the rest form trims both ends
        {"\"q\" two", true, "q", "two"},               // a quoted token wins over the rest form
        {"\"%41%4a%4A\"", false, "AJJ", ""},           // either case of hexadecimal digits
        {"\"%25%22\"", false, "%\"", ""},              // the escapes of "%" and the double quote
        {"\"50%\" x", false, "50%", "x"},              // a "%" without two digits stays
        {"\"%zz\"", false, "%zz", ""},                 // and so does one with other characters
        {"", false, "", ""},
        {"   ", false, "", ""},
        {"\"\" x", false, "", "x"}, // an empty quoted token
    };
    for (const STokenCase& c : cases) {
        CRefWString line(Wide(c.line).c_str());
        const CRefWString token = NextReplyToken(&line, c.rest);
        EXPECT_EQ(Narrow(token), c.token) << "line [" << c.line << "]";
        EXPECT_EQ(Narrow(line), c.left) << "line [" << c.line << "]";
    }
}

// Every text written as a command field comes back whole as a reply token, whatever it holds.
TEST(ReplyTokens, EncodedFieldsReadBackUnchanged)
{
    std::mt19937 random(7);
    const std::string alphabet = "ab \"%%2\t\x01\xe9\\/$&#0";
    for (int round = 0; round < 500; ++round) {
        std::string text;
        const int length = int(random() % 12);
        for (int i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        const std::string field = "\"" + EncodeCommandField(text) + "\" next";
        EXPECT_EQ(field.find('"', 1), field.size() - 6) << "a quote inside the field: " << field;
        CRefString narrow(field.c_str());
        CRefWString line;
        narrow.ToWide(line);
        const CRefWString token = NextReplyToken(&line, false);
        CRefString back;
        token.ToNarrow(back);
        EXPECT_EQ(std::string(back.GetText()), text);
        EXPECT_EQ(Narrow(line), "next");
    }
}

TEST(ReplyTokens, IdentifierTextRoundTrip)
{
    uint8_t id[16];
    for (int i = 0; i < 16; ++i)
        id[i] = uint8_t(i);
    const CRefString text = FormatGuidText(id);
    EXPECT_STREQ(text.GetText(), "03020100-0504-0706-0809-0a0b0c0d0e0f");
    uint8_t back[16];
    ParseGuidText(text.GetText(), back);
    EXPECT_EQ(0, std::memcmp(back, id, 16));

    const uint8_t zero[16] = {};
    EXPECT_STREQ(FormatGuidText(zero).GetText(), "00000000-0000-0000-0000-000000000000");
    for (const char* bad :
         {"", "03020100-0504-0706-0809", "not an identifier", "03020100-0504-0706-0809-0a0b0c0d0e0g"}) {
        ParseGuidText(bad, back);
        EXPECT_EQ(0, std::memcmp(back, zero, 16)) << bad;
    }
}

TEST(ReplyTokens, NumberFields)
{
    struct SCase {
        const char* token;
        int32_t value;
    };
    const SCase cases[] = {
        {"42", 42},
        {"  -7", -7},
        {"+5x", 5},
        {"", 0},
        {"abc", 0},
        {"4294967295", -1},
        {"16777343", 16777343},
        {"12345678901234567890123", int32_t(uint32_t(1234567890123456789ull))}, // 19 characters count
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ReadNumberField(Wide(c.token)), c.value) << c.token;

    uint32_t value = 0;
    EXPECT_TRUE(ReadUnsignedWithBase(u"0x1F", &value));
    EXPECT_EQ(value, 31u);
    EXPECT_TRUE(ReadUnsignedWithBase(u"017", &value));
    EXPECT_EQ(value, 15u);
    EXPECT_TRUE(ReadUnsignedWithBase(u"9", &value));
    EXPECT_EQ(value, 9u);
    EXPECT_FALSE(ReadUnsignedWithBase(u"yes", &value));
    EXPECT_TRUE(ReadUnsignedField(u"12kg", &value));
    EXPECT_EQ(value, 12u);
    EXPECT_FALSE(ReadUnsignedField(u"", &value));

    int32_t whole = 0;
    EXPECT_TRUE(ReadWholeDecimal(u"-3", &whole));
    EXPECT_EQ(whole, -3);
    EXPECT_FALSE(ReadWholeDecimal(u"3a", &whole));
    EXPECT_FALSE(ReadWholeDecimal(u"99999999999", &whole));

    double date = 0.0;
    EXPECT_TRUE(ReadTimeField(u"36526.5z", &date));
    EXPECT_DOUBLE_EQ(date, 36526.5);
    EXPECT_FALSE(ReadTimeField(u"soon", &date));
}

} // namespace
} // namespace reply_tokens_test
