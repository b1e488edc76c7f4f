/*
 * Checks text reading from in-memory bytes: stop characters, comment and white-space handling, and
 * cuts at the caller's maximum. Most inputs are read until the stream stops being good, so the
 * number of lines is compared as well as their text. The end shows only on the read that finds
 * nothing left, which is why the stream is tested after a call and before its line is kept.
 */
#include "core/io/io_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using iotest::Bytes;

namespace {

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Stores the low byte first, so u"\x0A0D" becomes the bytes 0D 0A. That single character looks
// like CR LF to code that compares bytes instead of units.
Bytes Utf16(const std::u16string& text)
{
    Bytes out;
    for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    return out;
}

} // namespace

TEST(StreamText, ReadLine)
{
    struct Case {
        std::string input;
        int max;
        char stop;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"123456789\nxy\n", 5, '\n', {"1234", "xy"}}, // cut at max - 1, the rest skipped
        {"ab\ncd", 100, '\n', {"ab", "cd"}},          // a last line without a line end
        {"a;;b", 100, ';', {"a", "", "b"}},
        {"long line\nz\n", 1, '\n', {"", ""}}, // max 1 stores nothing but reads each line
        {"", 10, '\n', {}},
    };
    for (const Case& c : cases) {
        const Bytes bytes = ToBytes(c.input);
        iotest::CBytesReader s(bytes);
        std::vector<std::string> got;
        // The largest max in the table is 100, so the buffer has to hold at least that many
        // characters.
        char line[100];
        for (;;) {
            s.ReadLine(line, c.max, c.stop);
            // A last line without a line end still leaves the stream good: "ab\ncd" yields "cd",
            // and only the third read fails. Testing before the push keeps the empty text of that
            // failed read out of the result.
            if (!s.IsGood())
                break;
            got.push_back(line);
        }
        EXPECT_EQ(got, c.lines) << c.input;
        EXPECT_EQ(s.GetError(), kStreamEnd) << c.input;
        // The failed read empties the buffer, so the previous line cannot be mistaken for a new
        // one.
        EXPECT_STREQ(line, "") << c.input;
    }
}

TEST(StreamText, ReadLineWDropsCrBeforeLf)
{
    const Bytes bytes = Utf16(u"ab\r\n\x0A0D\r;x\r\nlast");
    iotest::CBytesReader s(bytes);
    char16_t line[16];
    s.ReadLineW(line, 16, u'\n');
    EXPECT_EQ(std::u16string(line), u"ab");
    s.ReadLineW(line, 16, u';');
    EXPECT_EQ(std::u16string(line), u"\x0A0D\r") << "a CR stays unless LF stops the line";
    s.ReadLineW(line, 3, u'\n');
    EXPECT_EQ(std::u16string(line), u"x") << "max counts characters";
    s.ReadLineW(line, 16, u'\n');
    EXPECT_EQ(std::u16string(line), u"last");
    // Running out of input after some text is not an error yet; the next call reports it.
    EXPECT_TRUE(s.IsGood());
    s.ReadLineW(line, 16, u'\n');
    EXPECT_EQ(s.GetError(), kStreamEnd);
}

TEST(StreamText, ReadToken)
{
    struct Case {
        const char* what;
        std::string input;
        int flags;
        std::vector<std::string> lines;
        // Line ends passed over in the whole input, including those inside comments and quotes.
        // The block comment case has five in its text and expects 5.
        int lineCount;
    };
    const Case cases[] = {
        {"line comments only at the start of a line; empty lines kept as line ends",
         "// c\n\nabc\n  x \nhttp://x\n",
         4,
         {"\nabc", "  x ", "http://x"},
         5},
        {"white space collapsed and trimmed, empty lines skipped", "  a \t  b  \n\n\n\tc\n", 1, {"a b", "c"}, 4},
        {"comments anywhere with block comments across lines",
         "a // c\nb /* x\ny */ c\n/*\n*/\nd",
         13,
         {"a", "b c", "d"},
         5},
        {"quotes protect comments and white space",
         "say \"a  // b\"  x\n\"q\nr\"\n",
         7,
         {"say \"a  // b\" x", "\"q\nr\""},
         3},
        {"an empty line before a comment line does not end the file", "a\n\n// c\nb\n", 4, {"a", "\nb"}, 4},
        {"a line that held only a comment is skipped", "//x\n//y\nz", 12, {"z"}, 2},
        {"slashes that start nothing are kept", "a/b/*c*/d\n", 9, {"a/bd"}, 1},
        {"without flags line ends that end nothing are stored", "a\n\nb\n", 0, {"a", "\nb"}, 3},
    };
    for (const Case& c : cases) {
        const Bytes bytes = ToBytes(c.input);
        iotest::CBytesReader s(bytes);
        std::vector<std::string> got;
        char line[260];
        // Set to zero once per case, because ReadToken adds to the count over successive calls.
        int lines = 0;
        for (;;) {
            s.ReadToken(line, 260, c.flags, &lines);
            if (!s.IsGood())
                break;
            got.push_back(line);
        }
        EXPECT_EQ(got, c.lines) << c.what;
        EXPECT_EQ(lines, c.lineCount) << c.what;
        EXPECT_STREQ(line, "") << c.what << ": the end reads as an empty line";
    }
}

TEST(StreamText, ReadTokenCutsLongLinesAtMax)
{
    const Bytes bytes = ToBytes("abcdefgh\nij\n");
    iotest::CBytesReader s(bytes);
    char line[8];
    // A max of 5 stores four characters and the terminator. The remaining "efgh" is dropped, so
    // the next call starts at "ij". The line counter may be null.
    s.ReadToken(line, 5, 1, nullptr);
    EXPECT_STREQ(line, "abcd");
    s.ReadToken(line, 5, 1, nullptr);
    EXPECT_STREQ(line, "ij");
}
