#include "interface/panels/styled_text.h"

#include "ui/skin.h"
#include "ui/text/game_font.h"
#include "ui/text/text_markup.h"
#include "ui/text/text_measure.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The words of the text being wrapped. The strings keep their storage from call to call, so a
// wrap of a text like the last one allocates nothing; `count` of them are in use.
struct SWordList {
    std::vector<std::u16string> words;
    size_t count = 0;

    std::u16string& Add(std::u16string_view word)
    {
        if (count == words.size())
            words.emplace_back();
        std::u16string& out = words[count++];
        out.assign(word);
        return out;
    }
    void Empty() { count = 0; }
};

SWordList& Words()
{
    static SWordList list;
    return list;
}

// The width of a piece; nothing measures 0 (a line's own room does not count for it).
int32_t Width(std::u16string_view text, uint32_t format, CGameFont* font)
{
    return text.empty() ? 0 : MeasureMarkupText(text, format, font, 0).width;
}

// Cuts the trimmed text into words at its spaces. With keepLineFeeds the line feeds among the
// blanks after a space go to the end of the word before them; without it those blanks go.
void SplitWords(std::u16string_view rest, bool keepLineFeeds, SWordList& list)
{
    while (!rest.empty()) {
        const size_t space = rest.find(u' ');
        if (space == std::u16string_view::npos) {
            list.Add(rest);
            return;
        }
        std::u16string& word = list.Add(rest.substr(0, space));
        rest.remove_prefix(space + 1);
        size_t skip = 0;
        while (skip < rest.size() && IsBlank(rest[skip])) {
            if (keepLineFeeds && rest[skip] == u'\n')
                word.push_back(u'\n');
            ++skip;
        }
        rest.remove_prefix(skip);
    }
}

} // namespace

int32_t WrapStyledText(CRefWString& text, int32_t maxWidth, CSkin* skin, int32_t maxLines, bool markup,
                       bool keepLineFeeds)
{
    CGameFont* font = skin != nullptr ? skin->GetPartFont(0) : nullptr;
    const uint32_t format = markup ? eTextMarkup : 0;
    SWordList& list = Words();
    list.Empty();
    if (Width(text.View(), format, font) <= maxWidth)
        return 1;

    std::u16string_view trimmed = text.View();
    while (!trimmed.empty() && IsBlank(trimmed.front()))
        trimmed.remove_prefix(1);
    while (!trimmed.empty() && IsBlank(trimmed.back()))
        trimmed.remove_suffix(1);
    SplitWords(trimmed, keepLineFeeds, list);

    const int32_t space = font != nullptr ? font->GetAdvance(u' ') : 0;
    std::u16string out;
    out.reserve(text.View().size());
    int32_t lines = 1;
    int32_t width = 0;
    // Whether a piece of width w still goes on the current line.
    const auto fits = [&](int32_t w) {
        return maxWidth >= width + (width >= 1 ? space : 0) + w || (maxLines != -1 && lines >= maxLines);
    };
    for (size_t i = 0; i < list.count; ++i) {
        const std::u16string& word = list.words[i];
        const size_t feed = word.find(u'\n');
        if (feed == std::u16string::npos) {
            const int32_t w = Width(word, format, font);
            if (fits(w)) {
                if (width > 0) {
                    out.push_back(u' ');
                    width += space;
                }
                out += word;
                width += w;
            } else {
                if (!out.empty()) {
                    ++lines;
                    out.push_back(u'\n');
                }
                out += word;
                width = w;
            }
            continue;
        }
        // The part before the line feed is placed by the same rule, without counting its width:
        // the line ends after it anyway.
        const std::u16string_view before(word.data(), feed);
        if (fits(Width(before, format, font))) {
            if (width >= 1)
                out.push_back(u' ');
        } else if (!out.empty()) {
            ++lines;
            out.push_back(u'\n');
        }
        out += before;
        out.push_back(u'\n');
        ++lines;
        const std::u16string_view after(word.data() + feed + 1, word.size() - feed - 1);
        out += after;
        width = Width(after, format, font);
    }
    list.Empty();
    text.Assign(out.data(), static_cast<int32_t>(out.size()));
    return lines;
}

void StripTextMarkup(CRefWString& text)
{
    const std::u16string_view in = text.View();
    size_t open = in.find(u'<');
    if (open == std::u16string_view::npos)
        return;
    std::u16string out;
    out.reserve(in.size());
    size_t from = 0;
    for (;;) {
        out.append(in.substr(from, open - from));
        const size_t close = in.find(u'>', open + 1);
        if (close == std::u16string_view::npos)
            break;
        if (close == open + 2 && in[open + 1] == u'<')
            out.push_back(u'<');
        from = close + 1;
        open = in.find(u'<', from);
        if (open == std::u16string_view::npos) {
            out.append(in.substr(from));
            break;
        }
    }
    text.Assign(out.data(), static_cast<int32_t>(out.size()));
}
