/*
 * Checks printf-style formatting into narrow and wide strings, with arguments passed either as C
 * varargs or as a typed list. The typed route knows how many arguments it has and of which kind,
 * so a bad format gives substitute text. An estimate made from the format sets the first block
 * size, and longer output still has to fit. An argument list keeps a read position, so it must be
 * rewound before a second use.
 */
#include "core/text/format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/ref_string.h"
#include "support/fuzz.h"

namespace {

// Turns wide text into 8-bit text so that a failed expectation can print it.
std::string Narrow(const CRefWString& w)
{
    CRefString n;
    w.ToNarrow(n);
    return n.GetText();
}

} // namespace

TEST(Format, NarrowConversions)
{
    struct Case {
        std::string want;
        CRefString got;
    };
    // Through a member pointer, which carries no compile-time format check: some cases are
    // formats such a check refuses (a lone '%' at the end).
    auto fmt = [](const char* f, auto... args) {
        CRefString s;
        void (CRefString::*format)(const char*, ...) = &CRefString::Format;
        (s.*format)(f, args...);
        return s;
    };
    // The fmt calls run while the table is built; the loop only compares. Size prefixes cut the
    // value: 0x1FFFF under %hu keeps its low 16 bits, 65535, and 0xFFFF under %hd reads as -1. A
    // negative * width aligns left, so -4 with 7 gives "7   ".
    const Case cases[] = {
        {"x=42 y=-7", fmt("x=%d y=%i", 42, -7)},
        {"[   42][42   ][00042][+42][ 42]", fmt("[%5d][%-5d][%05d][%+d][% d]", 42, 42, 42, 42, 42)},
        {"[  007][-007]", fmt("[%5.3d][%.3d]", 7, -7)},
        {"ff FF 0xff 0XFF 17 017", fmt("%x %X %#x %#X %o %#o", 255, 255, 255, 255, 15, 15)},
        {"4294967295 -2147483648", fmt("%u %d", -1, INT32_MIN)},
        {"9223372036854775807 -1", fmt("%I64d %lld", INT64_MAX, -1LL)},
        {"65535 -1 255", fmt("%hu %hd %hhu", 0x1FFFF, 0xFFFF, 0x1FF)},
        {"[  ab][ab  ][a]", fmt("[%4s][%-4s][%.1s]", "ab", "ab", "ab")},
        {"wide", fmt("%S", u"wide")},
        {"w\x80", fmt("%ls", u"w\u20AC")},
        {"[  x][y]", fmt("[%3c][%c]", 'x', 'y')},
        {"1.50 2.500000e+00 3", fmt("%.2f %e %g", 1.5, 2.5, 3.0)},
        {"[  1.2][-1.25]", fmt("[%5.1f][%-5.2f]", 1.25, -1.25)},
        {"100% done", fmt("%d%% done", 100)},
        {"[   7]", fmt("[%*d]", 4, 7)},
        {"[7   ]", fmt("[%*d]", -4, 7)},
        {"[ab]", fmt("[%.*s]", 2, "abc")},
        {"a", fmt("a%n", static_cast<int*>(nullptr))},
        {"end", fmt("end%")},
        {"0000000000000010", fmt("%p", reinterpret_cast<void*>(16))},
        {"ab", fmt("%hs%hs", "a", "b")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got.GetText(), c.want);

    CRefString null;
    // A null string prints as "(null)" and obeys precision and width like other text: %4.2S cuts
    // it to "(n" and pads that to four characters.
    FormatList(null, "[%s][%4.2S]", {static_cast<const char*>(nullptr), static_cast<const char16_t*>(nullptr)});
    EXPECT_STREQ(null.GetText(), "[(null)][  (n]");
}

TEST(Format, WideFormatsReadWideTextForPercentS)
{
    CRefWString w;
    // In a wide format %s and %c take wide arguments while %S and %C take 8-bit ones, the reverse
    // of a narrow format. %hs stays 8-bit in both.
    w.Format(u"%s/%S/%hs/%c/%C/%d", u"\u00E9l\u00E8ve", "\xE9", "n", u'\u0153', 'k', 5);
    EXPECT_TRUE(w == u"\u00E9l\u00E8ve/\u00E9/n/\u0153/k/5") << Narrow(w);

    CRefWString out;
    CRefString::FormatWide(out, u"<%5s>", u"ab");
    EXPECT_TRUE(out == u"<   ab>");
}

// Numeric estimates are fixed allowances plus what the format asks for: 32 for %d, 34 for %#x. For
// strings the argument counts: "hello" gives 5, width 10 raises it to 10 and precision 2 lowers it
// to 2.
TEST(Format, SizesTheBlockFromTheEstimate)
{
    struct Case {
        const char* format;
        int32_t estimate;
    };
    const Case cases[] = {
        {"abc", 3},   {"%%", 1},   {"%d", 32}, {"%40.10d", 50}, {"%#x", 34}, {"%s", 5},
        {"%10s", 10}, {"%.2s", 2}, {"%c", 2},  {"%f", 128},     {"%s", 5},
    };
    for (const Case& c : cases) {
        CFormatArgList args(nullptr, 0);
        SFormatArg list[] = {SFormatArg("hello")};
        CFormatArgList textArgs(list, 1);
        // Only formats containing an 's' get the text argument. The others are estimated from an
        // empty list, so they must not need one.
        bool text = std::string(c.format).find('s') != std::string::npos;
        EXPECT_EQ(EstimateFormatLength(c.format, text ? textArgs : args), c.estimate) << c.format;
    }
    SFormatArg none[] = {SFormatArg(static_cast<const char*>(nullptr))};
    CFormatArgList nullText(none, 1);
    // A null string is counted as the six characters of "(null)".
    EXPECT_EQ(EstimateFormatLength("%s", nullText), 6);

    CRefString s;
    s.Format("n=%d", 5);
    // Two literal characters plus 32 for %d; the block keeps that size although the text is only
    // three long.
    EXPECT_EQ(s.GetCapacity(), 2 + 32);
    EXPECT_STREQ(s.GetText(), "n=5");
    // Output beyond the estimate (long floating values) still arrives whole.
    s.Format("%f", 1e200);
    // The double nearest 1e200 lies just below it and has 200 integer digits; the point and six
    // decimals make 207, well over the estimate of 128. Index 206 is the last decimal.
    EXPECT_EQ(s.GetLength(), 207);
    EXPECT_EQ(s.GetAt(206), '0');
}

TEST(Format, TypedListNeverReadsPastItsArguments)
{
    CRefWString w;
    // As a translation from a language file might read: more conversions than arguments, and
    // kinds that do not match.
    FormatList(w, u"%s|%d|%s|%s|%f", {SFormatArg(u"only"), SFormatArg(u"text")});
    // The mismatched %d uses up "text" and prints 0, so the later %s conversions find the list
    // empty and print "(null)", and %f prints zero.
    EXPECT_TRUE(w == u"only|0|(null)|(null)|0.000000") << Narrow(w);

    CRefString n;
    FormatList(n, "%99999d|%.99999s", {SFormatArg(1), SFormatArg("abc")});
    // The width is capped at kMaxFormatWidth; then come the '|' and the three letters, since a
    // large precision does not lengthen text.
    EXPECT_EQ(n.GetLength(), kMaxFormatWidth + 1 + 3);
}

TEST(Format, FuzzedFormatsWithTypedArgumentsNeverCrash)
{
    const std::string seeds[] = {"%s has %d units (%5.2f%%) %c %-8x %.3S %lld %p %n %hs %*d %.*s",
                                 "<%0> %I64u %#o %+e %G %hhd %zu %ls %C %"};
    std::vector<testsupport::Bytes> bytes;
    for (const std::string& s : seeds)
        bytes.emplace_back(s.begin(), s.end());
    testsupport::FuzzReader(bytes, 3000, [](const uint8_t* data, size_t size) {
        std::string narrow(reinterpret_cast<const char*>(data), size);
        std::u16string wide(narrow.begin(), narrow.end());
        const SFormatArg args[] = {SFormatArg(u"w"), SFormatArg("n"), SFormatArg(7), SFormatArg(2.5)};
        CFormatArgList list(args, 4);
        CRefString n;
        n.FormatArgs(narrow.c_str(), list);
        CRefWString w;
        // The narrow call has moved the read position, so without this the wide call would start
        // with the arguments used up.
        list.Rewind();
        w.FormatArgs(wide.c_str(), list);
        EXPECT_LE(n.GetLength(), n.GetCapacity());
    });
}
