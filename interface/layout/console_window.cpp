/*
 * Breaks texts into lines that fit the console strip and shows them as stacked text controls that
 * scroll upward. ShowConsoleLine wraps a text and adds the pieces one by one; each addition
 * scrolls old lines out until a place is free, then fills the last one. The controls are kept in
 * an array of the interface state, where the highest index is the newest line.
 */
#include "interface/layout/console_window.h"

#include "interface/interface_state.h"
#include "interface/layout/interface_layout.h"
#include "ui/controls/control.h"
#include "ui/skin.h"
#include "ui/text/game_font.h"
#include "ui/text/text_measure.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t kLineStyle = 0x9080000C;
constexpr uint32_t kLineElementFlags = 0xC00000;
constexpr int32_t kLineItem = 0xFFFF;
constexpr uint32_t kMeasureFlags = 192;
// The console's font is that of the default skin.
constexpr int32_t kSkinConsole = 0;

CGameFont* ConsoleFont()
{
    const CSkin* skin = GetSkinRecord(kSkinConsole);
    return skin != nullptr ? skin->GetPartFont(0) : nullptr;
}

int32_t LineHeight(const CGameFont* font)
{
    return font != nullptr ? font->GetLineHeight() + std::abs(font->GetShadowY()) : 0;
}

int32_t Measure(std::u16string_view text, CGameFont* font)
{
    return MeasureMarkupText(text, kMeasureFlags, font, 0).width;
}

// The width of text[from, to) by the wrapper's rules: tags count nothing, "<<" one "<".
int32_t PieceWidth(const std::u16string& text, size_t from, size_t to, const CGameFont* font)
{
    int32_t width = 0;
    for (size_t i = from; i < to;) {
        const char16_t c = text[i];
        // A doubled bracket is a literal one; a closing bracket right after it belongs to the
        // escape and adds no width.
        if (c == u'<' && i + 1 < text.size() && text[i + 1] == u'<') {
            width += font->GetAdvance(u'<');
            i += 2;
            if (i < text.size() && text[i] == u'>')
                ++i;
        } else if (c == u'<' && text.find(u'>', i + 1) != std::u16string::npos) {
            i = text.find(u'>', i + 1) + 1;
        } else {
            width += font->GetAdvance(c);
            ++i;
        }
    }
    return width;
}

// Looks for a backslash and the letter n as two characters, not for a real line feed.
bool HasLineEscape(const std::u16string& text) { return text.find(u"\\n") != std::u16string::npos; }

} // namespace

// Scans from the right, so the last tag wins. A reset tag answers 1 with an empty *tag, whereas 0
// leaves *tag as it was.
int FindLastColourTag(const std::u16string& line, std::u16string* tag)
{
    size_t close = std::u16string::npos;
    for (size_t i = line.size(); i-- > 0;) {
        if (line[i] == u'>') {
            close = i;
            continue;
        }
        // A bracket preceded by another is the second half of the doubled escape and opens no tag.
        if (line[i] != u'<' || close == std::u16string::npos || (i > 0 && line[i - 1] == u'<'))
            continue;
        if (line.compare(i + 1, 2, u"0x") == 0) {
            *tag = line.substr(i, close - i + 1);
            return 1;
        }
        if (i + 1 < line.size() && line[i + 1] == u'*') {
            tag->clear();
            return 1;
        }
    }
    return 0;
}

int32_t WrapTextLines(const char16_t* source, int32_t maxWidth, int indentFlag, CGameFont* font,
                      std::vector<std::u16string>* lines)
{
    lines->clear();
    if (source == nullptr || font == nullptr)
        return 0;
    std::u16string text(source);
    if (Measure(text, font) <= maxWidth && !HasLineEscape(text)) {
        lines->push_back(text);
        return 1;
    }
    // The indent of continuation lines: the width of "Name: " in blanks.
    std::u16string indent;
    int32_t indentWidth = 0;
    size_t start = 0;
    int32_t startWidth = 0;
    const size_t colon = text.find(u':');
    if (indentFlag != 0 && colon != std::u16string::npos && colon + 1 < text.size()) {
        size_t prefixEnd = colon + 1;
        if (text[prefixEnd] == u' ')
            ++prefixEnd;
        const int32_t prefixWidth = Measure(std::u16string_view(text).substr(0, prefixEnd), font);
        // At least 1, as the next line divides by it. A prefix 34 wide and a blank of 4 give 34 /
        // 4 = 8 blanks.
        const int32_t blank = std::max(font->GetAdvance(u' '), 1);
        indent.assign(size_t(std::max(prefixWidth / blank, 1)), u' ');
        indentWidth = Measure(indent, font);
        // An indent over two fifths of the width is dropped: at maxWidth 200 the limit is 80.
        if (2 * maxWidth / 5 < indentWidth) {
            indent.clear();
            indentWidth = 0;
        } else {
            // Scanning starts behind the prefix, so no break falls inside a name with blanks; the
            // first line is still cut from position 0.
            start = prefixEnd;
            startWidth = prefixWidth;
        }
    }
    std::u16string carried;
    const auto emit = [&](size_t from, size_t to) {
        // Only a piece starting past position 0 is a continuation. The carried tag is put into the
        // line before the search, so a colour stays in force until another colour or a reset
        // follows.
        std::u16string line = from != 0 ? indent : std::u16string();
        line += carried;
        line.append(text, from, to - from);
        FindLastColourTag(line, &carried);
        lines->push_back(std::move(line));
    };
    size_t lineStart = 0;
    ptrdiff_t lastBlank = -1;
    int32_t width = startWidth;
    for (size_t pos = start; pos < text.size();) {
        const char16_t c = text[pos];
        if (c == u'\\' && pos + 1 < text.size() && text[pos + 1] == u'n') {
            if (pos > 0 && text[pos - 1] == u'\\') {
                // "\\n": one backslash goes, the other and the n are shown.
                text.erase(pos - 1, 1);
                // The backslash before was counted when it was passed, so only the n is added.
                // After the erase, pos already stands on the n.
                width += font->GetAdvance(u'n');
                ++pos;
            } else {
                emit(lineStart, pos);
                width = indentWidth;
                pos += 2;
                lineStart = pos;
                lastBlank = -1;
                continue;
            }
        } else if (c == u'<' && pos + 1 < text.size() && text[pos + 1] == u'<') {
            width += font->GetAdvance(u'<');
            pos += 2;
            if (pos < text.size() && text[pos] == u'>')
                ++pos;
        } else if (c == u'<' && text.find(u'>', pos + 1) != std::u16string::npos) {
            pos = text.find(u'>', pos + 1) + 1;
        } else {
            if (c == u' ')
                lastBlank = ptrdiff_t(pos);
            width += font->GetAdvance(c);
            ++pos;
        }
        // The break comes after the last blank, which stays on the upper line. A word with no
        // blank before it on its line is not split and runs over maxWidth.
        if (width > maxWidth && lastBlank >= 0) {
            emit(lineStart, size_t(lastBlank) + 1);
            lineStart = size_t(lastBlank) + 1;
            // The characters passed since the break are measured again: at 10 a character,
            // maxWidth 50 and no indent, "aaa bbbb" breaks at the sixth character and goes on with
            // 20 for "bb".
            width = indentWidth + PieceWidth(text, lineStart, pos, font);
            lastBlank = -1;
        }
    }
    // An escape at the very end leaves nothing over and adds no empty line.
    if (lineStart < text.size())
        emit(lineStart, text.size());
    return int32_t(lines->size());
}

int AddConsoleWindowLine(const char16_t* text)
{
    SInterfaceState& s = InterfaceState();
    if (!s.consoleStrip)
        return 0;
    // At least 1: with 0 the loop below would not end, since scrolling an empty array does
    // nothing.
    const int32_t count = std::max(s.outputLines, 1);
    while (s.messageLines.GetCount() >= count)
        ScrollMessageLines();
    CGameFont* font = ConsoleFont();
    const int32_t h = LineHeight(font);
    const int32_t scriptLines = 1;
    const SUiRect r = s.consoleStrip->GetClientRect();
    // With h 16 and 5 lines, the new line's bottom is 32 above the strip's top in variant 0, else
    // 96 below its bottom.
    const int32_t bottom = s.LayoutVariant() == 0 ? r.top - h * (scriptLines + 1) : r.bottom + h * (scriptLines + count);
    TRefPtr<CStaticText> line = TRefPtr<CStaticText>::Adopt(new CStaticText);
    if (!line->Create(CRefWString(text != nullptr ? text : u""), kLineStyle, {r.left, bottom - h, r.right, bottom},
                      s.consoleStrip.Get(), kLineItem, GetSkinRecord(kSkinConsole)))
        return 1;
    line->SetStateBits(kLineElementFlags, true);
    // Growing from empty to 5 puts the first line at index 4; the next call scrolls one entry out
    // and fills index 4 again, so the lines climb.
    s.messageLines.SetSize(count);
    s.messageLines.SetAt(count - 1, line.Get());
    return 1;
}

int ShowConsoleLine(const char16_t* text)
{
    SInterfaceState& s = InterfaceState();
    if (!s.consoleStrip)
        return 0;
    std::vector<std::u16string> lines;
    // A null text or a missing font gives no lines, and the answer is still 1.
    WrapTextLines(text, s.consoleStrip->GetClientRect().Width() - 10, 1, ConsoleFont(), &lines);
    for (const std::u16string& line : lines)
        AddConsoleWindowLine(line.c_str());
    return 1;
}

void ScrollMessageLines()
{
    SInterfaceState& s = InterfaceState();
    if (s.messageLines.GetCount() == 0)
        return;
    // For a null entry the cast gives null as well, so it is dropped from the array with nothing
    // to destroy.
    if (auto* first = dynamic_cast<CControl*>(s.messageLines[0]))
        first->Destroy();
    s.messageLines.RemoveAt(0, 1);
    for (CUIElement* line : s.messageLines)
        if (line != nullptr)
            line->OffsetBy(0, -line->GetRect().Height());
}
