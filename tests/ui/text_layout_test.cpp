// Interface texts: reading markup tags, measuring and splitting texts, and laying them out into
// glyph quads (golden tables, tab columns, paragraphs, reveals, edit records); measurement and
// layout agree on generated texts; damaged texts neither crash nor read outside the text, laid
// out or made plain.

#include "support/fuzz.h"
#include "text_fixture.h"
#include "ui/text/text_markup.h"
#include "ui/text/text_measure.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace text_layout_test {

using namespace textfixture;

SMarkupTag Tag(const std::u16string& text)
{
    SMarkupTag tag;
    ReadMarkupTag(text, 0, &tag);
    return tag;
}

TEST(TextMarkup, TagsReadTheirForms)
{
    struct SCase {
        const char16_t* text;
        SMarkupTag::EKind kind;
        int64_t value;
    };
    const SCase cases[] = {
        {u"<0xFFFFFF00>", SMarkupTag::kColour, 0xFFFFFF00},
        {u"<0XFFFFFF00>", SMarkupTag::kNone, 0},
        {u"<0xFFFFF00>", SMarkupTag::kNone, 0},
        {u"<a65>", SMarkupTag::kCharacter, 65},
        {u"<A0x41>", SMarkupTag::kCharacter, 65},
        {u"<a0>", SMarkupTag::kNone, 0},
        {u"<a70000>", SMarkupTag::kNone, 0},
        {u"<<>", SMarkupTag::kCharacter, u'<'},
        {u"<*>", SMarkupTag::kColourReset, 0},
        {u"<r255>", SMarkupTag::kColourByte, 255},
        {u"<g256>", SMarkupTag::kNone, 0},
        {u"<br>", SMarkupTag::kBreak, 0},
        {u"<b010>", SMarkupTag::kColourByte, 8}, // octal
        {u"<ac5>", SMarkupTag::kReveal, 5},
        {u"<aw3,'click'>", SMarkupTag::kReveal, 3},
        {u"<ax5>", SMarkupTag::kNone, 0},
        {u"<acx>", SMarkupTag::kNone, 0},
        {u"<f>", SMarkupTag::kNone, 0},
        {u"<f->", SMarkupTag::kFontElement, 0},
        {u"<f1>", SMarkupTag::kFontPart, 1},
        {u"<l>", SMarkupTag::kBlinkOff, 0},
        {u"<l10>", SMarkupTag::kBlink, 10},
        {u"<l10,11>", SMarkupTag::kNone, 0},
        {u"<l0>", SMarkupTag::kNone, 0},
        {u"<pa,f=10,r=5,i=120>", SMarkupTag::kParagraphOpen, 0},
        {u"<pa,x=10,r=5,i=120>", SMarkupTag::kNone, 0},
        {u"<p/>", SMarkupTag::kParagraphClose, 0},
        {u"<sh>", SMarkupTag::kParagraphSpace, 0},
        {u"<t+>", SMarkupTag::kTabNext, 0},
        {u"<T->", SMarkupTag::kTabPrevious, 0},
        {u"<t3>", SMarkupTag::kTabMove, 3},
        {u"<t1=0l>", SMarkupTag::kTabDefine, 1},
        {u"<t2=50%r>", SMarkupTag::kTabDefine, 2},
        {u"<t2'50>", SMarkupTag::kNone, 0},
        {u"<t2=50x>", SMarkupTag::kNone, 0},
        {u"<ico16b0b,'Icon'>", SMarkupTag::kPicture, 0},
        {u"<icob2l,'Icon'>", SMarkupTag::kPicture, 0},
        {u"<ico16j0x,0,0,8,4,'Icon'>", SMarkupTag::kPicture, 0},
        {u"<ico16b0b,Icon>", SMarkupTag::kNone, 0},
        {u"<c12>", SMarkupTag::kNone, 0},
    };
    for (const SCase& c : cases) {
        const std::u16string text = c.text;
        const SMarkupTag tag = Tag(text);
        EXPECT_EQ(tag.kind, c.kind) << std::string(text.begin(), text.end());
        EXPECT_EQ(tag.end, text.size()) << std::string(text.begin(), text.end());
        if (c.kind != SMarkupTag::kNone && c.value != 0) {
            EXPECT_EQ(tag.value, c.value) << std::string(text.begin(), text.end());
        }
    }
    // The fields of the longer forms.
    EXPECT_EQ(Tag(u"<l10>").start, 5);
    EXPECT_EQ(Tag(u"<l10,2,7>").length, 14);
    const SMarkupTag p = Tag(u"<pa,f=10,r=5,i=120>");
    EXPECT_EQ(p.mode, u'a');
    EXPECT_EQ(p.first, 10);
    EXPECT_EQ(p.margin, 5);
    EXPECT_EQ(p.spacing, 120);
    const SMarkupTag t = Tag(u"<t2=50%r>");
    EXPECT_TRUE(t.percent);
    EXPECT_EQ(t.position, 50);
    EXPECT_EQ(t.mode, u'r');
    EXPECT_EQ(Tag(u"<aw3,'click'>").sound, u"click");
    const SMarkupTag picture = Tag(u"<ico16j0x,0,0,8,4,'Icon'>");
    EXPECT_TRUE(picture.hasSource);
    EXPECT_EQ(picture.source[2], 8);
    EXPECT_EQ(picture.texture, u"Icon");
    // A tag without its closing character swallows the rest of the text.
    EXPECT_EQ(Tag(u"<r10 and more").end, 13u);
}

// The plain text of a marked-up text (what the terminal shows of an interface text).
TEST(TextMarkup, PlainTextKeepsWhatTheTextShows)
{
    const struct {
        const char16_t* text;
        const char16_t* plain;
    } cases[] = {
        {u"<0xFFF77C7C>Computer<*> is now your enemy.", u"Computer is now your enemy."},
        {u"<0xF77C7C>Computer<*> leaves", u"Computer leaves"}, // a tag without effect goes too
        {u"a <<> b<a65><br>c", u"a < bA\nc"},
        {u"<pa,f=10,r=5,i=120>one<t+>two<p/>", u"onetwo"},
        {u"no tags", u"no tags"},
        {u"cut <r10 and more", u"cut "},
        {u"<", u""},
    };
    for (const auto& c : cases) {
        const std::u16string text = c.text;
        EXPECT_EQ(MarkupPlainText(text), std::u16string(c.plain)) << std::string(text.begin(), text.end());
    }
}

TEST(TextMeasure, SplitsLinesAndWrapsAtSpaces)
{
    STextFixture f;
    struct SCase {
        const char16_t* text;
        uint32_t format;
        int32_t maxWidth;
        std::vector<STextLine> lines;
    };
    // Letters 6, space 4, half spaces 2 at each end of a line, line height 13.
    const SCase cases[] = {
        {u"", 0, 0, {{4, 0, 1, 13}}},
        {u"ab\ncd", 0, 0, {{16, 0, 3, 13}, {16, 3, 3, 13}}},
        {u"ab\ncd", eTextSingleLine, 0, {{29, 0, 6, 13}}}, // the line feed's own advance is 1
        {u"aaaa bbbb", eTextWrap, 30, {{28, 0, 5, 13}, {28, 5, 5, 13}}},
        {u"aaaa bbbb", eTextWrap, 0, {{56, 0, 10, 13}}}, // no width: no wrapping
        {u"aaaaaaaa", eTextWrap, 20, {{52, 0, 9, 13}}},  // one word is never broken
        {u" aaaa bbbb", eTextWrap, 30, {{4, 0, 1, 13}, {28, 1, 5, 13}, {28, 6, 5, 13}}},
        {u"aaaaaa b", eTextWrap, 20, {{40, 0, 7, 13}, {10, 7, 2, 13}}}, // too wide: the first space
        {u"<pl,f=0,r=0,i=100>aaaa bbbb cccc</p>x", eTextWrap | eTextMarkup, 20, {{84, 0, 36, 13}, {10, 36, 2, 13}}},
        {u"<px>aaaa bbbb", eTextWrap | eTextMarkup, 40, {{28, 0, 9, 13}, {28, 9, 5, 13}}},
        {u"&i", 0, 0, {{12, 0, 3, 13}}}, // the underscore is wider than the letter
        {u"&a", eTextNoMnemonic, 0, {{16, 0, 3, 13}}},
        {u"a\tb", 0, 0, {{48, 0, 4, 13}}},
        {u"<f1>a\nb", eTextMarkup, 0, {{10, 0, 6, 20}, {10, 6, 2, 20}}}, // the font carries over
    };
    for (const SCase& c : cases) {
        std::vector<STextLine> lines;
        SplitTextLines(c.text, c.format, f.font, c.maxWidth, &lines);
        const std::u16string t = c.text;
        EXPECT_EQ(lines, c.lines) << std::string(t.begin(), t.end());
    }
    // The size: widest line and summed heights, plus the shadow.
    std::unique_ptr<CGameFont> shadowed = MakeFixedFont(2, -1);
    EXPECT_EQ(MeasureMarkupText(u"ab\nabcd", 0, shadowed.get(), 0), (STextSize{28 + 2, 26 + 1}));
}

TEST(TextMeasure, EditPositionsAreExactInLongTexts)
{
    // A character far into a long line and on a late line: full-width fields keep the x beyond
    // 4,095 pixels and the line index beyond 1,023 exact.
    STextFixture f;
    std::u16string text(1000, u'a');
    SCharPosition position;
    position.index = 900;
    MeasureMarkupText(text, eTextEdit, f.font, 0, &position);
    ASSERT_TRUE(position.found);
    EXPECT_EQ(position.left, 2 + 900 * 6);
    EXPECT_EQ(position.right, 2 + 901 * 6 + 4);
    EXPECT_EQ(position.line, 0);

    std::u16string lines;
    for (int i = 0; i < 1100; ++i)
        lines += u"ab\n";
    position = {};
    position.index = 1050 * 3 + 1;
    MeasureMarkupText(lines, eTextEdit, f.font, 0, &position);
    ASSERT_TRUE(position.found);
    EXPECT_EQ(position.line, 1050);
    EXPECT_EQ(position.left, 8);

    position = {};
    position.index = 5000; // past the text: left unchanged
    MeasureMarkupText(u"abc", eTextEdit, f.font, 0, &position);
    EXPECT_FALSE(position.found);
}

// Golden tables: the quads of each text and format in a 200 x 100 element at (10, 20).
std::filesystem::path GoldenPath()
{
    return std::filesystem::path(TORVANE_SOURCE_DIR) / "tests/ui/data/text_layout.txt";
}

TEST(TextLayout, QuadsMatchTheGoldenTables)
{
    STextFixture f;
    TRefPtr<CSkin> skin = MakeTextSkin(0, 0, 0xFFF0E8C8);
    struct SCase {
        const char* name;
        const char16_t* text;
        uint32_t format;
    };
    const uint32_t plain = eTextLeft | eTextTop;
    const uint32_t markup = plain | eTextMarkup;
    const SCase cases[] = {
        {"left top", u"Hello", plain},
        {"centred", u"Hello", 0},
        {"right bottom", u"Wi", eTextRight | eTextBottom},
        {"two lines", u"ab\ncd", plain},
        {"wrapped", u"aaaa bbbb cccc dddd eeee ffff gggg", plain | eTextWrap},
        {"mnemonic", u"&File", plain},
        {"tags as text without markup", u"<l10>ok", plain},
        {"colours", u"a<0xFF00FF00>b<r255>c<*>d", markup},
        {"font tag", u"a<f1>b<f->c", markup},
        {"character tag", u"<a65><a0>B", markup},
        {"right tab column", u"<t1=0l><t2=60r><t3=120l>x<t+>ab<t+>c", markup},
        {"centred column", u"<t1=1c><t2=100%l>ab", markup},
        {"column overflow", u"<t1=0l><t2=20l>abcdef<t+>g", markup},
        {"paragraph left", u"<pl,f=6,r=2,i=100>aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq</p>", markup},
        {"paragraph justified", u"<pa,f=0,r=0,i=50>aaa b cc ddd ee f gggg hh i jjj kk llll m nn ooo pp</p>", markup},
        {"paragraph forced break", u"<pa,f=0,r=0,i=100>aa bb<br>cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq rr</p>",
         markup},
        {"paragraph right", u"<pr,f=0,r=10,i=100>aa bb cc dd ee ff gg hh ii jj kk</p>", markup},
        {"paragraph centred", u"<pc,f=0,r=0,i=100>aa bb cc dd ee ff gg hh ii jj kk</p>", markup},
        {"long word", u"<pl,f=0,r=0,i=100>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa</p>", markup},
        {"word reveal", u"<aw5>ab cd ef", markup},
        {"clipped", u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", plain},
    };
    std::ostringstream table;
    for (const SCase& c : cases) {
        f.toolkit.SetFrameCounter(100);
        TRefPtr<CTextElement> e = MakeTextElement({10, 20, 210, 120}, skin.Get(), c.text, c.format);
        e->Refresh();
        ASSERT_NE(e->GetFirstBlock(), nullptr) << c.name;
        table << "== " << c.name << "\n" << QuadTable(*e->GetFirstBlock());
    }
    if (const char* write = std::getenv("TORVANE_WRITE_FIXTURES"); write != nullptr && write[0] == '1') {
        std::filesystem::create_directories(GoldenPath().parent_path());
        std::ofstream(GoldenPath()) << table.str();
    }
    std::ifstream in(GoldenPath());
    ASSERT_TRUE(in.good()) << GoldenPath();
    std::stringstream golden;
    golden << in.rdbuf();
    // Compared case by case, so a difference names its case.
    auto split = [](const std::string& all) {
        std::map<std::string, std::string> out;
        std::istringstream lines(all);
        std::string line, name;
        while (std::getline(lines, line)) {
            if (line.rfind("== ", 0) == 0)
                name = line.substr(3);
            else
                out[name] += line + "\n";
        }
        return out;
    };
    const auto expected = split(golden.str()), actual = split(table.str());
    for (const SCase& c : cases) {
        ASSERT_TRUE(expected.count(c.name)) << c.name;
        EXPECT_EQ(actual.at(c.name), expected.at(c.name)) << c.name;
    }
}

// The quads of one element's text.
std::vector<SUiRect> Quads(STextFixture& f, const char16_t* text, uint32_t format, const SUiRect& rect)
{
    TRefPtr<CSkin> skin = MakeTextSkin(0, 0);
    TRefPtr<CTextElement> e = MakeTextElement(rect, skin.Get(), text, format);
    e->Refresh();
    std::vector<SUiRect> out;
    for (const CDrawPart* q : e->GetFirstBlock()->m_textQuads)
        out.push_back(q->m_rect);
    (void)f;
    return out;
}

TEST(TextLayout, TabColumnsAlignAtTheirStops)
{
    STextFixture f;
    const uint32_t format = eTextLeft | eTextTop | eTextMarkup;
    // Right column: stop 2 at 60, stop 3 at 120; "ab" ends flush at the start x + 120.
    std::vector<SUiRect> q = Quads(f, u"<t1=0l><t2=60r><t3=120l>x<t+>ab<t+>c", format, {0, 0, 300, 50});
    ASSERT_EQ(q.size(), 5u); // x, a, b, c and the line's closing space
    EXPECT_EQ(q[2].right, 120);
    EXPECT_EQ(q[3].left, 120);
    // Centred column across the whole width: stop 1 at 1, stop 2 at the full width (300).
    q = Quads(f, u"<t1=1c><t2=100%l>ab", format, {0, 0, 300, 50});
    ASSERT_GE(q.size(), 2u);
    EXPECT_NEAR(q[0].left - 1, 300 - q[1].right, 1);
    // A character that crosses into the next column is dropped with the rest of its column.
    q = Quads(f, u"<t1=0l><t2=20l>abcdef<t+>g", format, {0, 0, 300, 50});
    ASSERT_EQ(q.size(), 5u);
    EXPECT_EQ(q[2].right, 18);
    EXPECT_EQ(q[3].left, 20);
    // A previous-stop move at the first stop and a stop defined out of turn change nothing.
    EXPECT_EQ(Quads(f, u"<t1=0l><t->a<t3=10l>b", format, {0, 0, 300, 50}),
              Quads(f, u"<t1=0l>ab", format, {0, 0, 300, 50}));
}

TEST(TextLayout, ParagraphsWrapJustifyAndStack)
{
    STextFixture f;
    const uint32_t format = eTextLeft | eTextTop | eTextMarkup;
    const SUiRect rect{0, 0, 100, 200};
    // Justified: every full line ends at the right edge; the last keeps natural spacing.
    std::vector<SUiRect> q = Quads(f, u"<pa,f=0,r=0,i=100>aa bb cc dd ee ff gg hh jj kk ll mm nn oo</p>", format, rect);
    std::map<int32_t, std::pair<int32_t, int32_t>> rows; // top -> (left, right)
    for (const SUiRect& r : q) {
        auto [it, fresh] = rows.try_emplace(r.top, r.left, r.right);
        if (!fresh) {
            it->second.first = std::min(it->second.first, r.left);
            it->second.second = std::max(it->second.second, r.right);
        }
    }
    ASSERT_GE(rows.size(), 3u) << [&] {
        std::string t;
        for (const SUiRect& r : q)
            t += std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + " ";
        return t;
    }();
    int32_t previousTop = -1000;
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        EXPECT_EQ(it->second.first, 0);
        if (std::next(it) != rows.end())
            EXPECT_EQ(it->second.second, 100);
        else
            EXPECT_LT(it->second.second, 100);
        EXPECT_EQ(it->first - previousTop >= 13 * 2 || previousTop == -1000, true); // line + 100% spacing
        previousTop = it->first;
    }
    // A word longer than the line is cut at the character that overflows.
    q = Quads(f, u"<pl,f=0,r=0,i=0>aaaaaaaaaaaaaaaaaaaa</p>", format, {0, 0, 50, 200});
    ASSERT_EQ(q.size(), 20u);
    EXPECT_EQ(q[7].right, 48);
    EXPECT_EQ(q[8].left, 0);
    EXPECT_GT(q[8].top, q[7].top);
    // A forced break leaves its line left-aligned.
    q = Quads(f, u"<pa,f=0,r=0,i=0>aa bb<br>cc dd ee ff gg hh ii jj kk ll</p>", format, rect);
    EXPECT_EQ(q[2].left, 12 + 4); // "bb" right after "aa" and a space
}

TEST(TextLayout, WordRevealShowsOneWordPerDelay)
{
    STextFixture f;
    f.toolkit.SetFrameCounter(1000);
    TRefPtr<CSkin> skin = MakeTextSkin(0, 0);
    TRefPtr<CTextElement> e =
        MakeTextElement({0, 0, 300, 50}, skin.Get(), u"<aw5>ab cd", eTextLeft | eTextTop | eTextMarkup);
    e->Refresh();
    const CDrawPartArray& q = e->GetFirstBlock()->m_textQuads;
    ASSERT_EQ(q.GetCount(), 6); // a b space c d closing space
    EXPECT_EQ(q[0]->m_appearFrame, 1005u);
    EXPECT_EQ(q[1]->m_appearFrame, 1005u);
    EXPECT_EQ(q[2]->m_appearFrame, 0u); // white space has no appearance frame
    EXPECT_EQ(q[3]->m_appearFrame, 1010u);
}

TEST(TextLayout, EditRecordsKeepFullIndicesInLongTexts)
{
    STextFixture f;
    TRefPtr<CSkin> skin = MakeTextSkin(0, 0);
    std::u16string text;
    for (int i = 0; i < 1500; ++i)
        text += u"a\n";
    TRefPtr<CTextElement> e =
        MakeTextElement({0, 0, 300, 30000}, skin.Get(), text.c_str(), eTextLeft | eTextTop | eTextEdit);
    e->Refresh();
    const std::vector<SEditLineRecord>& records = e->GetFirstBlock()->m_editLines;
    ASSERT_EQ(records.size(), 1500u);
    EXPECT_EQ(records[1200].firstChar, 2400);
    EXPECT_EQ(records[1200].lastChar, 2401);
    EXPECT_EQ(records[1200].quadsAfter, 2 * 1201);
    EXPECT_TRUE(records[1200].firstUnclipped);
}

// Measurement and layout agree: on generated texts (letters, spaces, colour and character tags), laid out left-aligned
// with wrapping, every text row ends where the measurement says its line ends and there are as many rows as measured
// lines.
TEST(TextLayout, MeasurementAndLayoutSplitGeneratedTextsAlike)
{
    STextFixture f;
    TRefPtr<CSkin> skin = MakeTextSkin(0, 0);
    std::mt19937 random(7);
    const char16_t* pieces[] = {u"a", u"i", u"W", u" ", u" ", u"<r10>", u"<a65>", u"aa", u"WiW", u"<0xFF00FF00>"};
    for (int round = 0; round < 300; ++round) {
        std::u16string text;
        const int n = 1 + static_cast<int>(random() % 40);
        for (int k = 0; k < n; ++k)
            text += pieces[random() % std::size(pieces)];
        const int32_t width = 20 + static_cast<int32_t>(random() % 120);
        const uint32_t format = eTextLeft | eTextTop | eTextWrap | eTextMarkup | eTextNoMnemonic;
        std::vector<STextLine> lines;
        SplitTextLines(text, format, f.font, width, &lines);

        TRefPtr<CTextElement> e = MakeTextElement({0, 0, width, 5000}, skin.Get(), text.c_str(), format);
        e->Refresh();
        std::map<int32_t, std::vector<SUiRect>> rows; // by top, in text order
        for (const CDrawPart* q : e->GetFirstBlock()->m_textQuads)
            rows[q->m_rect.top].push_back(q->m_rect);
        const std::string shown(text.begin(), text.end());
        ASSERT_EQ(rows.size(), lines.size()) << shown << " in " << width;
        size_t k = 0;
        for (const auto& [top, quads] : rows) {
            EXPECT_EQ(top, 13 * static_cast<int32_t>(k)) << shown;
            // The row's quads without the one of the character that ended the line; a line that
            // ends in a tab or is wider than the element (cut glyphs) is not compared.
            const STextLine& line = lines[k];
            const std::u16string_view body =
                std::u16string_view(text).substr(static_cast<size_t>(line.start), static_cast<size_t>(line.count - 1));
            if (quads.size() > 1 && line.width <= width && (body.empty() || body.back() != u'\t')) {
                EXPECT_EQ(quads[quads.size() - 2].right + 2, line.width) << shown << " line " << k;
            }
            ++k;
        }
    }
}

TEST(TextLayout, DamagedTextsAreMeasuredAndLaidOutSafely)
{
    STextFixture f;
    TRefPtr<CSkin> skin = MakeTextSkin(2, 0, 0xFFFFFFFF);
    const std::u16string seeds[] = {
        u"<t1=0l><t2=50%r>a<t+>b<t->c<t2>d",
        u"<pa,f=10,r=5,i=120>aa bb<br>cc dd ee<sh>ff</p>gg<p/>",
        u"<aw3,'click'>ab <ac2>cd<l10,2,3>ef<l><f1>gh<f-><*><0xFF00FF00>&x",
        u"<ico16b2l,'Icon'> <icob0b,'Missing'><ico8j0x,0,0,8,4,'Icon'>",
        u"<pl,f=0,r=0,i=100>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa<pr,f=-5,r=90,i=-50>b\n\tc\fd</p>",
    };
    std::vector<testsupport::Bytes> inputs;
    for (const std::u16string& s : seeds) {
        testsupport::Bytes bytes(s.size() * 2);
        std::memcpy(bytes.data(), s.data(), bytes.size());
        inputs.push_back(bytes);
    }
    const uint32_t formats[] = {eTextMarkup | eTextWrap, eTextMarkup | eTextEdit | eTextRight,
                                eTextMarkup | eTextBottom | eTextSingleLine | (3u << 12) | (7u << 22)};
    int round = 0;
    testsupport::FuzzReader(inputs, 300, [&](const uint8_t* data, size_t size) {
        std::u16string text(size / 2, u' ');
        std::memcpy(text.data(), data, text.size() * 2);
        const uint32_t format = formats[round++ % std::size(formats)];
        SCharPosition position;
        position.index = static_cast<int32_t>(text.size() / 2);
        MeasureMarkupText(text, format, f.font, 60, &position);
        TRefPtr<CTextElement> e = MakeTextElement({5, 5, 85, 65}, skin.Get(), text.c_str(), format);
        e->Refresh();
        e->Draw(0);
        // Its plain text (the terminal's) never holds more than the text.
        EXPECT_LE(MarkupPlainText(text).size(), text.size());
    });
}

} // namespace text_layout_test
