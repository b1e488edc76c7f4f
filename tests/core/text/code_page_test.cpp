// UTF-8 text (a command line) into UTF-16: well-formed text converts exactly, anything else is
// refused so that the caller can read it as code-page text.

#include <gtest/gtest.h>

#include "core/text/code_page.h"

#include <random>

TEST(Utf8Text, DecodesWellFormedAndRefusesTheRest)
{
    const struct {
        const char* text;
        bool wellFormed;
        std::u16string wide;
    } cases[] = {
        {"", true, u""},
        {"Bob", true, u"Bob"},
        {"Zo\xc3\xab", true, u"Zo\u00eb"},
        {"\xe4\xb8\xad", true, u"\u4e2d"},
        {"\xf0\x9f\x98\x80", true, u"\U0001F600"},
        {"caf\xe9", false, u""},          // a code-page byte
        {"\xc3", false, u""},             // cut sequence
        {"\xc0\xaf", false, u""},         // overlong "/"
        {"\xed\xa0\x80", false, u""},     // a surrogate
        {"\xf4\x90\x80\x80", false, u""}, // past U+10FFFF
        {"\x80", false, u""},             // a lone continuation byte
    };
    for (const auto& c : cases) {
        std::u16string out;
        EXPECT_EQ(FromUtf8(c.text, &out), c.wellFormed) << c.text;
        if (c.wellFormed) {
            EXPECT_EQ(out, c.wide) << c.text;
        }
    }
    std::u16string out = u"stale";
    EXPECT_TRUE(FromUtf8(nullptr, &out));
    EXPECT_TRUE(out.empty());
}

TEST(Utf8Text, RoundTripsEveryWellFormedUtf16Text)
{
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::u16string text;
        const int length = int(random() % 8) + 1;
        for (int i = 0; i < length; ++i) {
            uint32_t c = random() % 0x110000;
            if (c == 0 || (c >= 0xD800 && c <= 0xDFFF))
                c = 'x';
            if (c >= 0x10000) {
                text += char16_t(0xD800 + ((c - 0x10000) >> 10));
                text += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                text += char16_t(c);
            }
        }
        std::u16string back;
        ASSERT_TRUE(FromUtf8(ToUtf8(text.c_str()).c_str(), &back));
        ASSERT_EQ(back, text);
    }
}
