// The console window's word wrapper against golden line lists (in a fixed-advance test font), its
// colour tags, and the line stack beside the console strip.

#include "interface/layout/console_window.h"

#include "interface/interface_state.h"
#include "platform/fonts/font_face.h"
#include "ui/text/game_font.h"

#include <memory>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace console_window_test {

using Lines = std::vector<std::u16string>;

// A face whose every character advances 10 pixels and whose blank advances 5 (the font adds one
// pixel to what the face gives).
class CEvenFace : public CFontFace {
public:
    const SFontMetrics& GetMetrics() const override { return m_metrics; }
    int32_t GetAdvance(char16_t code) override { return code == u' ' ? 4 : code == u'\n' ? 0 : 9; }
    void DrawCharacter(char16_t, SGlyphMask*) override {}

private:
    SFontMetrics m_metrics{10, 3, 13};
};

CGameFont* EvenFont()
{
    static std::unique_ptr<CGameFont> font = [] {
        SFontRecord record;
        record.face = "Even";
        record.height = 13;
        SFontSource noCache;
        noCache.files = nullptr;
        return CGameFont::CreateWithFace(record, std::make_unique<CEvenFace>(), noCache);
    }();
    return font.get();
}

Lines Wrap(const char16_t* text, int32_t width, int indent)
{
    Lines lines;
    WrapTextLines(text, width, indent, EvenFont(), &lines);
    return lines;
}

TEST(WrapTextLines, GoldenLineLists)
{
    const struct {
        const char* what;
        const char16_t* text;
        int32_t width;
        int indent;
        Lines expected;
    } cases[] = {
        {"fits, tags kept", u"<0xffff0000>abc", 100, 0, {u"<0xffff0000>abc"}},
        {"breaks at the last blank", u"aaa bbb ccc", 80, 0, {u"aaa bbb ", u"ccc"}},
        {"a long word is not broken", u"aaaaaaaaaaaa bb", 50, 0, {u"aaaaaaaaaaaa ", u"bb"}},
        {"escape ends a line", u"ab\\ncd", 500, 0, {u"ab", u"cd"}},
        {"escaped escape shows", u"ab\\\\ncd", 500, 0, {u"ab\\ncd"}},
        {"colour carried", u"<0xff00ff00>aaa bbb ccc", 80, 0, {u"<0xff00ff00>aaa bbb ", u"<0xff00ff00>ccc"}},
        {"reset not carried", u"<0xff00ff00>aa<*> bbb ccc", 80, 0, {u"<0xff00ff00>aa<*> bbb ", u"ccc"}},
        // "Al: " measures 35: seven blanks of 5 indent the continuations.
        {"indent after the name", u"Al: aaa bbb ccc ddd", 100, 1,
         {u"Al: aaa ", u"       bbb ", u"       ccc ", u"       ddd"}},
        {"no indent beyond 2/5", u"Alexander: aaa bbb", 150, 1, {u"Alexander: aaa ", u"bbb"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Wrap(c.text, c.width, c.indent), c.expected) << c.what;
    Lines none;
    EXPECT_EQ(WrapTextLines(nullptr, 100, 0, nullptr, &none), 0);
}

TEST(WrapTextLines, EveryLineFitsUnlessItIsOneWord)
{
    // Generated texts: words of 1 to 9 letters; every emitted line is within the width or holds
    // no inner blank, and together the lines give the text back.
    uint32_t seed = 7;
    for (int round = 0; round < 200; ++round) {
        std::u16string text;
        const int words = 1 + int(seed % 40);
        for (int w = 0; w < words; ++w) {
            seed = seed * 1103515245u + 12345u;
            text.append(1 + (seed >> 16) % 9, char16_t(u'a' + w % 26));
            text += u' ';
        }
        const int32_t width = 60 + int32_t(seed % 300);
        const Lines lines = Wrap(text.c_str(), width, 0);
        std::u16string joined;
        for (const std::u16string& line : lines) {
            joined += line;
            std::u16string trimmed = line;
            while (!trimmed.empty() && trimmed.back() == u' ')
                trimmed.pop_back();
            int32_t measured = 0;
            for (char16_t ch : trimmed)
                measured += ch == u' ' ? 5 : 10;
            EXPECT_TRUE(measured <= width || trimmed.find(u' ') == std::u16string::npos) << round;
        }
        EXPECT_EQ(joined, text) << round;
    }
}

TEST(FindLastColourTag, TheLastColourOrReset)
{
    std::u16string tag = u"old";
    EXPECT_EQ(FindLastColourTag(u"a<0xff0000ff>b<0xff00ff00>c", &tag), 1);
    EXPECT_EQ(tag, u"<0xff00ff00>");
    EXPECT_EQ(FindLastColourTag(u"a<0xff0000ff>b<*>c", &tag), 1);
    EXPECT_EQ(tag, u"");
    tag = u"kept";
    EXPECT_EQ(FindLastColourTag(u"plain <<text>", &tag), 0);
    EXPECT_EQ(tag, u"kept");
}

} // namespace console_window_test
