/*
 * Measures marked-up text and splits it into lines. MeasureLine walks one line with a pen, adding
 * glyph advances and acting on tags that change the font or insert a picture. SplitTextLines calls
 * it on whole lines and on prefixes to find wrap points, passing the font in effect at the end of
 * one line on to the next. MeasureMarkupText adds the position of one character for edit text,
 * found by measuring its line again. Fonts and pictures named by tags are looked up through the
 * toolkit, and line starts and counts are indexes into the caller's text.
 */
#include "ui/text/text_measure.h"

#include "ui/text/game_font.h"
#include "ui/skin.h"
#include "ui/toolkit.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

CGameFont* FontSkinFont(int64_t part, uint32_t* colour)
{
    *colour = 0xFFFFFFFF;
    CSkin* skin = Toolkit().GetSkin(kFontSkin);
    // The part count must be above zero because the part number is reduced modulo it below.
    if (skin == nullptr || part < 0 || part > 0xFFFF || skin->m_parts.GetCount() <= 0)
        return nullptr;
    const int32_t count = skin->m_parts.GetCount();
    // The colour is looked up under the full part number but the font under its remainder: with 4
    // parts, part 6 takes the font of part 2. Without a colour record the colour stays opaque
    // white.
    if (const int32_t* record = skin->GetPart(static_cast<uint16_t>(part)) != nullptr
                                    ? skin->FindPartRecord(static_cast<uint16_t>(part), kTagTextColour)
                                    : nullptr)
        *colour = static_cast<uint32_t>(record[0]);
    if (skin->GetPart(static_cast<uint16_t>(part % count)) == nullptr)
        return nullptr;
    return skin->GetPartFont(static_cast<uint16_t>(part % count));
}

SPictureSize MeasurePicture(const SMarkupTag& tag, TRefPtr<CToolkitTexture>* keep)
{
    SPictureSize out;
    std::string name;
    // Texture names are passed on as plain ASCII; each other character becomes a question mark.
    for (char16_t c : tag.texture)
        name.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    IToolkitRenderer& renderer = Toolkit().Renderer();
    TRefPtr<CToolkitTexture> texture = TRefPtr<CToolkitTexture>::Adopt(renderer.GetTexture(name.c_str()));
    if (!texture || texture->GetWidth() <= 0)
        return out;
    const int32_t w = texture->GetWidth();
    if (tag.hasSource) {
        std::copy(tag.source, tag.source + 4, out.source);
    } else {
        out.source[2] = w;
        out.source[3] = w;
    }
    const int64_t size = tag.pictureSize >= 0 ? tag.pictureSize : w;
    // The size becomes the drawn height in real pixels: 16 on a screen 1280 wide gives 16 * 1280 /
    // 640 = 32.
    const int64_t drawn = size * static_cast<int64_t>(renderer.GetScreenWidth()) / 640;
    const int64_t sw = out.source[2] - out.source[0], sh = out.source[3] - out.source[1];
    // Empty or reversed rectangles and sizes out of range return before `found` is set. This also
    // protects the division by sh.
    if (sh <= 0 || sw <= 0 || drawn <= 0 || drawn > 65536)
        return out;
    out.height = static_cast<int32_t>(drawn);
    // The width keeps the rectangle's proportions: a source of 64 x 32 drawn 32 high is 64 wide.
    out.width = static_cast<int32_t>(std::min<int64_t>(sw * drawn / sh, 65536));
    out.found = true;
    if (keep != nullptr)
        *keep = texture;
    return out;
}

namespace {

// One line; stops early (answering a width above `stopAbove`) once the pen has passed it, so
// that deciding whether a long line must wrap costs no more than the part that fits.
STextSize MeasureLine(std::u16string_view line, uint32_t format, CGameFont* font, SCharPosition* position,
                      int32_t* ascent, CGameFont** fontInOut, int32_t stopAbove)
{
    // A font carried over from the previous line takes precedence, while `font` remains the one
    // the element font tag returns to.
    CGameFont* current = fontInOut != nullptr && *fontInOut != nullptr ? *fontInOut : font;
    if (current == nullptr)
        return {};
    const bool edit = (format & eTextEdit) != 0;
    const bool markup = ReadsMarkup(format);
    const bool mnemonic = (format & (eTextNoMnemonic | eTextEdit)) == 0;
    const int32_t space = current->GetAdvance(u' ');
    // Half a space is added before and after the text, both taken from the font at the line's
    // start even if a tag changes it later. With a space of 6 and advances of 10 and 12, the pen
    // goes from 3 to 25 and the width is 28.
    int32_t pen = space / 2;
    int32_t height = current->GetLineHeight();
    // The caller's value is first lowered to the starting font's ascent if it was larger. Font
    // tags and pictures can then only raise it.
    if (ascent != nullptr)
        *ascent = std::min(*ascent, current->GetAscent());
    bool paragraph = false, passedLineFeed = false;
    const int32_t target = position != nullptr ? position->index : -1;
    bool targetSeen = false;

    auto grow = [&](CGameFont* f) {
        if (ascent != nullptr)
            *ascent = std::max(*ascent, f->GetAscent());
        height = std::max(height, f->GetLineHeight());
    };
    const size_t n = line.size();
    for (size_t i = 0; i < n; ++i) {
        // The left edge is the pen before the character. An index inside a tag's body is never met
        // here and gets the position at the line's end instead.
        if (static_cast<int32_t>(i) == target && position != nullptr) {
            position->left = pen;
            targetSeen = true;
        }
        const char16_t c = line[i];
        int32_t advance = 0;
        if (c == u'\n')
            passedLineFeed = true;
        if (markup && c == u'<') {
            SMarkupTag tag;
            ReadMarkupTag(line, i, &tag);
            switch (tag.kind) {
            case SMarkupTag::kCharacter:
                advance = current->GetAdvance(static_cast<char16_t>(tag.value));
                break;
            case SMarkupTag::kFontElement:
                current = font;
                grow(current);
                break;
            case SMarkupTag::kFontPart: {
                uint32_t colour = 0;
                // An unknown part leaves the current font in place. The colour has no bearing on
                // measuring.
                if (CGameFont* f = FontSkinFont(tag.value, &colour)) {
                    current = f;
                    grow(current);
                }
                break;
            }
            case SMarkupTag::kParagraphOpen:
                paragraph = true;
                break;
            case SMarkupTag::kPicture: {
                const SPictureSize picture = MeasurePicture(tag);
                if (!picture.found)
                    break;
                advance = picture.width;
                const bool bottom = tag.pictureAlign == u'b';
                const int32_t h = picture.height + (bottom ? current->GetDescent() : 0);
                // Inside a paragraph, a picture after a line feed is no longer on the first row,
                // so it adds its width but does not change height or ascent.
                if (!(paragraph && passedLineFeed)) {
                    if (ascent != nullptr) {
                        // A bottom picture raises the ascent to its height plus the font's
                        // descent, and a j picture to two thirds of its height, rounded to
                        // nearest: 16 gives 33 / 3 = 11. Other letters leave the ascent alone.
                        if (bottom)
                            *ascent = std::max(*ascent, h);
                        else if (tag.pictureAlign == u'j')
                            *ascent = std::max(*ascent, (2 * picture.height + 1) / 3);
                    }
                    height = std::max(height, h);
                }
                break;
            }
            default:
                break;
            }
            pen += advance;
            // The loop's own increment then lands on the first character after the tag.
            i = tag.end - 1;
            continue;
        }
        if (mnemonic && c == u'&') {
            // The ampersand itself has no width, and the character after it is taken literally,
            // even "<" or a second ampersand. It is at least as wide as the underscore, and a lone
            // ampersand at the end adds nothing.
            if (i + 1 < n) {
                ++i;
                if (static_cast<int32_t>(i) == target && position != nullptr) {
                    position->left = pen;
                    targetSeen = true;
                }
                pen += std::max(current->GetAdvance(line[i]), current->GetAdvance(u'_'));
            }
            continue;
        }
        // This early return leaves position and fontInOut untouched, and its width only proves
        // that the line is too wide. Callers that need exact results go through MeasureTextLine,
        // whose limit is INT32_MAX.
        if (pen > stopAbove)
            return {pen + space / 2, height};
        const int32_t spaceNow = current->GetAdvance(u' ');
        // A tab is a fixed 8 spaces, while a form feed moves to the next multiple of 8 spaces.
        // With a space of 6 and the pen at 50, that is (50 / 48 + 1) * 48 - 50 = 46. The test for
        // a positive space avoids division by zero.
        if (!edit && c == u'\t')
            advance = 8 * spaceNow;
        else if (!edit && c == u'\f')
            advance = spaceNow > 0 ? (pen / (8 * spaceNow) + 1) * 8 * spaceNow - pen : 0;
        else
            advance = current->GetAdvance(c);
        pen += advance;
        if (static_cast<int32_t>(i) == target && position != nullptr)
            position->right = pen;
    }
    if (position != nullptr) {
        // An index at or past the end yields an empty span at the pen. The space added below gives
        // it a visible width, and edit text reserves the same extra space in its total width.
        if (!targetSeen || target >= static_cast<int32_t>(n)) {
            if (!targetSeen)
                position->left = pen;
            position->right = pen;
        }
        position->right += space;
        position->found = true;
    }
    if (fontInOut != nullptr)
        *fontInOut = current;
    STextSize size{pen + space / 2, height};
    if (edit)
        size.width += space;
    return size;
}

} // namespace

STextSize MeasureTextLine(std::u16string_view line, uint32_t format, CGameFont* font, SCharPosition* position,
                          int32_t* ascent, CGameFont** fontInOut)
{
    return MeasureLine(line, format, font, position, ascent, fontInOut, INT32_MAX);
}

STextSize SplitTextLines(std::u16string_view text, uint32_t format, CGameFont* font, int32_t maxWidth,
                         std::vector<STextLine>* lines)
{
    lines->clear();
    if (font == nullptr)
        return {};
    const bool wrap = (format & eTextWrap) != 0 && maxWidth > 0;
    const bool singleLine = (format & eTextSingleLine) != 0;
    const size_t n = text.size();
    CGameFont* lineFont = font; // the font in effect at the start of the current line
    size_t start = 0;
    // These starting values make the first pass scan, since start 0 is below scanFrom 1.
    size_t scanFrom = 1, scanEnd = 0, scanBlockEnd = std::u16string_view::npos;
    // The body runs at least once, so an empty text still gives one line, with count 1. A
    // `continue` inside goes to the loop condition, not back to the top unchecked.
    do {
        // A paragraph block from the line's start through its exact closing tag is one line.
        // The scan for the line's end is kept while wrapping walks through the same line.
        if (start < scanFrom || start > scanEnd) {
            scanFrom = start;
            scanBlockEnd = std::u16string_view::npos;
            for (scanEnd = start; scanEnd < n; ++scanEnd) {
                if (text[scanEnd] == u'\n' && !singleLine)
                    break;
                // A paragraph opening without a closing tag does not start a block and is scanned
                // like ordinary text. Text before the opening shares the block's line, because the
                // line still begins at `start`.
                if (text[scanEnd] == u'<' && IsParagraphOpening(text, scanEnd)) {
                    const size_t close = text.find(u"</p>", scanEnd);
                    if (close != std::u16string_view::npos) {
                        scanBlockEnd = close + 4;
                        break;
                    }
                }
            }
        }
        const size_t end = scanEnd;
        const size_t blockEnd = scanBlockEnd;
        // A block is never wrapped here; it is measured and stored as one line whatever maxWidth
        // is.
        if (blockEnd != std::u16string_view::npos) {
            CGameFont* f = lineFont;
            const STextSize size =
                MeasureTextLine(text.substr(start, blockEnd - start), format, font, nullptr, nullptr, &f);
            size_t count = blockEnd - start;
            // A line feed right after the block ends the block's line.
            if (blockEnd < n && text[blockEnd] == u'\n' && !singleLine)
                ++count;
            lines->push_back({size.width, static_cast<int32_t>(start), static_cast<int32_t>(count), size.height});
            lineFont = f;
            start += count;
            continue;
        }
        size_t lineEnd = end; // exclusive, without the line feed
        if (wrap) {
            CGameFont* f = lineFont;
            const STextSize whole =
                MeasureLine(text.substr(start, lineEnd - start), format, font, nullptr, nullptr, &f, maxWidth);
            if (whole.width > maxWidth) {
                size_t breakAt = std::u16string_view::npos;
                if (start < lineEnd && text[start] == u' ') {
                    breakAt = start;
                } else {
                    for (size_t k = start; k < lineEnd; ++k) {
                        if (text[k] != u' ')
                            continue;
                        // Each prefix needs its own copy of the line's starting font, because
                        // measuring writes the final font back.
                        CGameFont* pf = lineFont;
                        const STextSize prefix =
                            MeasureTextLine(text.substr(start, k - start), format, font, nullptr, nullptr, &pf);
                        // The last space whose prefix fits wins; if not even the first word fits,
                        // its space is taken anyway. With a limit of 100 and prefixes of 40, 90
                        // and 130, the break falls at 90.
                        if (prefix.width <= maxWidth || breakAt == std::u16string_view::npos)
                            breakAt = k;
                        if (prefix.width > maxWidth)
                            break; // prefixes only grow: the last one that fitted is the break
                    }
                }
                if (breakAt != std::u16string_view::npos) {
                    CGameFont* bf = lineFont;
                    // Measuring up to the break yields the font in effect there, which the next
                    // line must start with. The space at the break is counted in the line but not
                    // in its width.
                    const STextSize part =
                        MeasureTextLine(text.substr(start, breakAt - start), format, font, nullptr, nullptr, &bf);
                    lines->push_back({part.width, static_cast<int32_t>(start),
                                      static_cast<int32_t>(breakAt - start + 1), part.height});
                    lineFont = bf;
                    start = breakAt + 1;
                    if (start >= n)
                        break;
                    continue;
                }
            }
        }
        // Reached by lines that fit, and by lines too wide but without a space to break at, which
        // stay whole. The count includes the line feed or, on the last line, one place past the
        // text, so a caret at the very end still belongs to a line.
        CGameFont* f = lineFont;
        const STextSize size = MeasureTextLine(text.substr(start, lineEnd - start), format, font, nullptr, nullptr, &f);
        lines->push_back(
            {size.width, static_cast<int32_t>(start), static_cast<int32_t>(lineEnd - start + 1), size.height});
        lineFont = f;
        start = lineEnd + 1;
    } while (start < n);

    STextSize total;
    for (const STextLine& line : *lines) {
        total.width = std::max(total.width, line.width);
        total.height += line.height;
    }
    // The shadow is added once for the whole text, using the base font. Two lines of height 12
    // with a vertical shadow of -1 give 25.
    total.width += std::abs(font->GetShadowX());
    total.height += std::abs(font->GetShadowY());
    return total;
}

STextSize MeasureMarkupText(std::u16string_view text, uint32_t format, CGameFont* font, int32_t maxWidth,
                            SCharPosition* position)
{
    std::vector<STextLine> lines;
    const STextSize size = SplitTextLines(text, format, font, maxWidth, &lines);
    if (position == nullptr || (format & eTextEdit) == 0 || font == nullptr)
        return size;
    for (size_t k = lines.size(); k-- > 0;) {
        const STextLine& line = lines[k];
        // If no line contains the index, the position is left as the caller passed it.
        if (position->index < line.start || position->index >= line.start + line.count)
            continue;
        SCharPosition local;
        // MeasureLine counts from the line's first character, so the index is made relative. The
        // last place of the count is cut off below, so an index on the line feed or break space
        // gets the end of the line.
        local.index = position->index - line.start;
        MeasureTextLine(text.substr(static_cast<size_t>(line.start), static_cast<size_t>(line.count - 1)), format, font,
                        &local, nullptr, nullptr);
        position->left = local.left;
        position->right = local.right;
        position->line = static_cast<int32_t>(k);
        position->found = true;
        break;
    }
    return size;
}

STextSize MeasureMarkupTextA(std::string_view text, uint32_t format, CGameFont* font, int32_t maxWidth,
                             SCharPosition* position)
{
    std::u16string wide;
    wide.reserve(text.size());
    for (char c : text)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return MeasureMarkupText(wide, format, font, maxWidth, position);
}
