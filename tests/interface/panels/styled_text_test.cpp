// Wrapping marked-up texts to a width and stripping their tags.
#include "interface/panels/styled_text.h"

#include "tests/ui/text_fixture.h"
#include "ui/text/text_measure.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace styled_text_test {

using namespace textfixture;

class StyledText : public ::testing::Test {
protected:
    void SetUp() override { skin = MakeTextSkin(0, 0); }
    int32_t Width(const std::u16string& text) { return MeasureMarkupText(text, 0, f.font, 0).width; }
    std::u16string Wrap(std::u16string text, int32_t width, int32_t lines = -1, bool feeds = false,
                        int32_t* count = nullptr)
    {
        CRefWString s{std::u16string_view(text)};
        const int32_t n = WrapStyledText(s, width, skin.Get(), lines, false, feeds);
        if (count != nullptr)
            *count = n;
        return std::u16string(s.View());
    }

    STextFixture f;
    TRefPtr<CSkin> skin;
};

TEST_F(StyledText, ATextThatFitsIsLeftAsItIs)
{
    int32_t lines = 0;
    EXPECT_EQ(Wrap(u"  two words ", 500, -1, false, &lines), u"  two words ") << "blanks included";
    EXPECT_EQ(lines, 1);
}

TEST_F(StyledText, WordsGoOnALineWhileTheyFitAndALongWordStandsAlone)
{
    // Each word is 4 letters; a line takes two words and the space between them.
    const int32_t two = Width(u"aaaa") * 2 + 4;
    int32_t lines = 0;
    EXPECT_EQ(Wrap(u"aaaa bbbb cccc dddd e", two, -1, false, &lines), u"aaaa bbbb\ncccc dddd\ne");
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(Wrap(u"a verylongwordindeed b", Width(u"aaaa"), -1, false, &lines), u"a\nverylongwordindeed\nb")
        << "a word wider than the width is not broken";
    EXPECT_EQ(lines, 3);
}

TEST_F(StyledText, ALineLimitKeepsTheRestOnTheLastLine)
{
    const int32_t one = Width(u"aaaa");
    int32_t lines = 0;
    EXPECT_EQ(Wrap(u"aaaa bbbb cccc dddd", one, 2, false, &lines), u"aaaa\nbbbb cccc dddd");
    EXPECT_EQ(lines, 2);
}

TEST_F(StyledText, LineFeedsAfterASpaceSurviveOnlyWhenKept)
{
    const int32_t narrow = Width(u"aaaa") + 2;
    int32_t lines = 0;
    EXPECT_EQ(Wrap(u"aaaa \nbb", narrow, -1, true, &lines), u"aaaa\nbb");
    EXPECT_EQ(lines, 2);
    // Kept line feeds break the line even where the next word would fit.
    EXPECT_EQ(Wrap(u"aa \nbb cc dd eeeeeeeeeeeeeeeeeeee", 78, -1, true, &lines), u"aa\nbb cc dd\neeeeeeeeeeeeeeeeeeee");
    EXPECT_EQ(lines, 3);
    // Without the flag the feed goes with the blanks and the words flow by the normal rule.
    EXPECT_EQ(Wrap(u"aa \nbb cc dd eeeeeeeeeeeeeeeeeeee", 78, -1, false, &lines), u"aa bb cc dd\neeeeeeeeeeeeeeeeeeee");
    EXPECT_EQ(lines, 2);
}

TEST_F(StyledText, MarkupIsMeasuredAsShownOnlyWithTheFlag)
{
    // The colour tag takes no room with markup on; without it its characters are measured.
    CRefWString tagged(u"<0xFF00FF00>aaaa<*> bbbb");
    const int32_t width = Width(u"aaaa bbbb");
    EXPECT_EQ(WrapStyledText(tagged, width, skin.Get(), -1, true, false), 1);
    EXPECT_EQ(std::u16string(tagged.View()), u"<0xFF00FF00>aaaa<*> bbbb");
    EXPECT_EQ(WrapStyledText(tagged, width, skin.Get(), -1, false, false), 2);
}

// An independent check of the greedy rule on generated texts: the words come back in order, each
// line holds the words whose widths and spaces fit (or one word alone), and the first word of the
// next line would not have fitted.
TEST_F(StyledText, GeneratedTextsWrapGreedilyWithoutLosingWords)
{
    std::mt19937 random(77);
    const int32_t space = f.font->GetAdvance(u' ');
    int checkedBreaks = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<std::u16string> words;
        std::u16string text;
        const int count = 1 + int(random() % 25);
        for (int i = 0; i < count; ++i) {
            std::u16string word(1 + random() % 12, u'a' + char16_t(random() % 26));
            if (random() % 5 == 0)
                word[0] = u'W';
            words.push_back(word);
            text += (i > 0 ? std::u16string(1 + random() % 3, u' ') : std::u16string()) + word;
        }
        const int32_t width = 20 + int32_t(random() % 200);
        int32_t lines = 0;
        const std::u16string wrapped = Wrap(text, width, -1, false, &lines);
        if (Width(text) <= width) {
            EXPECT_EQ(wrapped, text);
            continue;
        }
        std::vector<std::vector<std::u16string>> split(1);
        std::u16string word;
        for (char16_t c : wrapped + u' ') {
            if (c == u' ' || c == u'\n') {
                split.back().push_back(word);
                word.clear();
                if (c == u'\n')
                    split.emplace_back();
            } else {
                word.push_back(c);
            }
        }
        ASSERT_EQ(int32_t(split.size()), lines) << "the count is the lines";
        std::vector<std::u16string> again;
        for (size_t l = 0; l < split.size(); ++l) {
            int32_t sum = 0;
            for (size_t w = 0; w < split[l].size(); ++w)
                sum += (w > 0 ? space : 0) + Width(split[l][w]);
            EXPECT_TRUE(sum <= width || split[l].size() == 1) << "line " << l;
            if (l + 1 < split.size()) {
                EXPECT_GT(sum + space + Width(split[l + 1][0]), width) << "the next word would not fit";
                ++checkedBreaks;
            }
            again.insert(again.end(), split[l].begin(), split[l].end());
        }
        EXPECT_EQ(again, words);
    }
    EXPECT_GT(checkedBreaks, 200) << "the texts were long enough to break";
}

TEST(StripTextMarkup, TagsGoEscapedBracketsStayAndAnOpenTagDropsTheRest)
{
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"plain", u"plain"},       {u"<0xFFFF0000>red<*> word", u"red word"},
        {u"a <<> b", u"a < b"},     {u"keep <f1>this", u"keep this"},
        {u"lost <after", u"lost "}, {u"<0xFF00FF00>", u""},
        {u"x<>y", u"xy"},           {u"end<*>", u"end"},
    };
    for (const auto& c : cases) {
        CRefWString text(c.in);
        StripTextMarkup(text);
        EXPECT_EQ(std::u16string(text.View()), std::u16string(c.out));
    }
}

} // namespace styled_text_test
