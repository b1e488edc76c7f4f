// The credits and subtitles files of the video screen: what they read to, what they refuse, and
// mutated files read without a fault.

#include "screens/video_texts.h"

#include "support/fuzz.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace video_texts_test {

// Builds credits and subtitle files as bytes in memory, hands them to ParseCreditsText and
// ParseSubtitles, and compares the text or list they produce and the number they return. Narrow
// copies a one-byte text as it stands and Wide encodes UTF-16. The credits tests use both forms,
// while the Subtitles helper puts its text through Wide. Both wrappers start each call with an
// empty output, so a refused file shows as an empty output together with a result of 0. The fuzz
// test bypasses the wrappers and calls the parsers directly.
std::vector<uint8_t> Narrow(const std::string& text) { return {text.begin(), text.end()}; }

// UTF-16 little-endian with a byte-order mark.
std::vector<uint8_t> Wide(const std::u16string& text)
{
    // The mark U+FEFF stored low byte first; the units below follow the same order, so 'A'
    // (0x0041) becomes 41 00.
    std::vector<uint8_t> bytes{0xFF, 0xFE};
    for (char16_t c : text) {
        bytes.push_back(uint8_t(c & 0xFF));
        bytes.push_back(uint8_t(c >> 8));
    }
    return bytes;
}

std::u16string Credits(const std::vector<uint8_t>& bytes, int* result)
{
    std::u16string text;
    *result = ParseCreditsText(bytes.data(), bytes.size(), &text);
    return text;
}

TEST(CreditsText, GroupsAndNames)
{
    int result = 0;
    // Mixes what the reader must cope with: either case of the keyword, indentation, CR LF and LF
    // line ends, lines outside a block and an end of file inside one. A heading gets "<*>", a name
    // the colour prefix, and a finished block one blank line.
    const std::u16string text = Credits(Narrow("// the makers\n\n  Group Design\n{\nAnna\n\tBert\r\n}\n"
                                               "ignored outside\ngroup Sound\n{\nCora\n"),
                                        &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(text, u"<*>Design\n<0xd0d0d0d0>Anna\n<0xd0d0d0d0>Bert\n\n<*>Sound\n<0xd0d0d0d0>Cora\n\n")
        << "a missing last brace is accepted";
    EXPECT_EQ(Credits(Wide(u"group Art\r\n{\r\nDora\r\n}\r\n"), &result), u"<*>Art\n<0xd0d0d0d0>Dora\n\n");
    // A group followed by another group has no names; one whose "{" is missing spoils all.
    EXPECT_EQ(Credits(Narrow("group A\ngroup B\n{\nEd\n}\n"), &result), u"<*>A\n<*>B\n<0xd0d0d0d0>Ed\n\n");
    // "group A" is read before the fault is met, yet its heading must not reach the output.
    EXPECT_EQ(Credits(Narrow("group A\nEd\n}\n"), &result), u"");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Credits(Narrow("no groups\n"), &result), u"");
    EXPECT_EQ(result, 0);
}

std::vector<SSubtitle> Subtitles(const std::u16string& file, const char* video, int* result)
{
    std::vector<SSubtitle> out;
    const std::vector<uint8_t> bytes = Wide(file);
    *result = ParseSubtitles(bytes.data(), bytes.size(), video, &out);
    return out;
}

TEST(Subtitles, TheBlockOfTheVideo)
{
    // The keyword matches in either case and the first block with the right name is the one read,
    // so "late" must not appear. PosY counts for the texts after it: "First" keeps 0.95 and
    // "Second" gets 0.5. Quotes inside the outer pair belong to the text.
    const std::u16string file = u"cutscene other\n{\ntext 0 \"no\"\n}\n"
                                u"CUTSCENE intro0\r\n{\r\n text 0 \"First \"words\"\"\r\nPosY 0.5\r\n"
                                u"text 2.5 \"Second\"\r\ntext 3 \"\"\r\n}\r\ncutscene intro0\n{\ntext 9 \"late\"\n}\n";
    int result = 0;
    const std::vector<SSubtitle> subtitles = Subtitles(file, "intro0", &result);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(subtitles.size(), 3u);
    EXPECT_EQ(subtitles[0].text, u"First \"words\"");
    EXPECT_FLOAT_EQ(subtitles[0].time, 0.0f);
    EXPECT_FLOAT_EQ(subtitles[0].posY, 0.95f);
    EXPECT_EQ(subtitles[1].text, u"Second");
    EXPECT_FLOAT_EQ(subtitles[1].time, 2.5f);
    EXPECT_FLOAT_EQ(subtitles[1].posY, 0.5f);
    EXPECT_EQ(subtitles[2].text, u"") << "an empty text clears the subtitle";
    // The name matches exactly.
    EXPECT_TRUE(Subtitles(file, "Intro0", &result).empty());
    EXPECT_EQ(result, 0);
}

TEST(Subtitles, EmptyAndMalformedBlocks)
{
    int result = 0;
    EXPECT_TRUE(Subtitles(u"cutscene v\n{\n}\n", "v", &result).empty());
    EXPECT_EQ(result, 1) << "an empty block is no failure";
    // In order: no opening brace, a time that is no number, an unknown line, no closing brace
    // (which credits accept), a text without quotes, and a PosY that is no number.
    for (const char16_t* bad : {u"cutscene v\ntext 1 \"a\"\n}\n", u"cutscene v\n{\ntext x \"a\"\n}\n",
                                u"cutscene v\n{\ntext 1 \"a\"\nwhat\n}\n", u"cutscene v\n{\ntext 1 \"a\"\n",
                                u"cutscene v\n{\ntext 1 no quotes\n}\n", u"cutscene v\n{\nPosY high\n}\n"}) {
        EXPECT_TRUE(Subtitles(bad, "v", &result).empty());
        EXPECT_EQ(result, 0);
    }
}

TEST(VideoTextsFuzz, DamagedFilesReadWithoutAFault)
{
    const std::vector<testsupport::Bytes> credits{Narrow("group A\n{\nAnna\nBert\n}\ngroup B\n{\nCora\n}\n"),
                                                  Wide(u"group A\r\n{\r\nDora\r\n}\r\n")};
    // The results are ignored, because a damaged file may still be a well-formed one.
    testsupport::FuzzReader(credits, 3000, [](const uint8_t* data, size_t size) {
        std::u16string text;
        ParseCreditsText(data, size, &text);
    });
    const std::vector<testsupport::Bytes> subtitles{
        Wide(u"cutscene v\n{\nPosY 0.3\ntext 0.5 \"a b\"\ntext 1e3 \"c\"\n}\n")};
    // The name "v" is the seed's own, so an input whose heading survives leads the parser into the
    // block.
    testsupport::FuzzReader(subtitles, 3000, [](const uint8_t* data, size_t size) {
        std::vector<SSubtitle> out;
        ParseSubtitles(data, size, "v", &out);
    });
}

} // namespace video_texts_test
