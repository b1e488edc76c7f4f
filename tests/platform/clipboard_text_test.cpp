// The clipboard's text conversions: UTF-16 to UTF-8 and back, unpaired surrogates and damaged
// UTF-8 replaced, and a fuzz test of byte sequences from the clipboard.

#include "platform/window/clipboard_text.h"
#include "tests/support/fuzz.h"

#include <gtest/gtest.h>

namespace clipboard_text_test {

using namespace std::string_literals;

TEST(ClipboardText, ConversionsRoundTripAndReplaceWhatIsNotText)
{
    const std::u16string text = u"a\r\nb \u00e9 \u4e2d \U0001F600";
    EXPECT_EQ(Utf16ToUtf8(text), "a\r\nb \xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
    struct SCase {
        std::string utf8;
        std::u16string utf16;
    };
    const SCase cases[] = {
        {"\x80x", u"\uFFFDx"},              // a stray continuation byte
        {"\xE4\xB8", u"\uFFFD"},            // a cut sequence at the end
        {"\xE4\xB8x", u"\uFFFDx"},          // a cut sequence before a letter
        {"\xC0\xAF", u"\uFFFD"},            // overlong
        {"\xED\xA0\x80", u"\uFFFD"},        // a surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD"},    // past U+10FFFF
        {"\xFF\xFE", u"\uFFFD\uFFFD"},      // never a lead byte
        {std::string("a\0b", 3), u"a\0b"s}, // a zero is a character
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx"); // an unpaired high surrogate
    EXPECT_EQ(Utf16ToUtf8(u"\xDC00"), "\xEF\xBF\xBD");
}

TEST(ClipboardText, FuzzedBytesConvertToValidText)
{
    const std::vector<testsupport::Bytes> seeds = {{'a', 0xC3, 0xA9, 0xE4, 0xB8, 0xAD, 0xF0, 0x9F, 0x98, 0x80},
                                                   {0xED, 0xA0, 0x80, 0x0D, 0x0A}};
    testsupport::FuzzReader(seeds, 5000, [](const uint8_t* data, size_t size) {
        const std::u16string utf16 = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
        ASSERT_LE(utf16.size(), size);
        // Whatever came in, the result is well-formed: it survives a round trip unchanged.
        ASSERT_EQ(Utf8ToUtf16(Utf16ToUtf8(utf16)), utf16);
    });
}

} // namespace clipboard_text_test
