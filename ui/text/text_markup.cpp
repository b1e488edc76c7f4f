/*
 * Turns the text of one tag into a plain record that other code can act on without parsing.
 * ReadMarkupTag finds where the tag ends, switches on the lower-cased letter and either fills the
 * record itself or passes the remaining characters to a reader for that letter. A reader tries the
 * tag's forms with CScan cursors and sets the kind once a form has matched. A failed form
 * therefore leaves kNone, though other fields may already be filled, so users must test the kind
 * first. IsParagraphOpening and MarkupPlainText build on ReadMarkupTag, and nothing is kept
 * between calls.
 */
#include "ui/text/text_markup.h"

#include <algorithm>

namespace {

// A cursor over a tag's arguments (the characters after the tag letter, the closing ">"
// included) that reads fields the way a C scan of wide text does.
class CScan {
public:
    explicit CScan(std::u16string_view text) : m_text(text) {}

    bool AtEnd() const { return m_pos >= m_text.size(); }
    char16_t Peek() const { return AtEnd() ? 0 : m_text[m_pos]; }

    // %c: one character, white space included.
    bool Char(char16_t* out)
    {
        if (AtEnd())
            return false;
        *out = m_text[m_pos++];
        return true;
    }
    // A literal character of the format.
    bool Literal(char16_t c)
    {
        // Peek answers 0 at the end of the text, so the AtEnd test keeps a literal 0 from matching
        // there. A failed match leaves the cursor where it was, which lets the readers test for
        // ">" and go on with the same cursor.
        if (Peek() != c || AtEnd())
            return false;
        ++m_pos;
        return true;
    }
    // %i (base from the prefix) or %d (decimal); leading white space skipped.
    bool Int(int64_t* out, bool anyBase = true)
    {
        // White space stays skipped even when no number follows. Sign, prefix and digits are read
        // through p and consumed only on success.
        SkipSpace();
        size_t p = m_pos;
        bool negative = false;
        if (p < m_text.size() && (m_text[p] == u'+' || m_text[p] == u'-')) {
            negative = m_text[p] == u'-';
            ++p;
        }
        int base = 10;
        if (anyBase && p < m_text.size() && m_text[p] == u'0') {
            // The prefix counts as hexadecimal only with a digit behind it: "0x1F" is 31, while
            // "0xg" reads as the octal number 0 and leaves the cursor on the x. In the octal case
            // the leading zero is not skipped, so a plain "0" still has one digit.
            if (p + 2 < m_text.size() && (m_text[p + 1] == u'x' || m_text[p + 1] == u'X') &&
                Digit(m_text[p + 2], 16) >= 0) {
                base = 16;
                p += 2;
            } else {
                base = 8;
            }
        }
        int64_t value = 0;
        size_t digits = 0;
        while (p < m_text.size() && Digit(m_text[p], base) >= 0) {
            // Digits past this bound are consumed but no longer added, so the value stays below
            // 2^44 and cannot overflow. It is still far above the upper limits the readers test
            // for, so an endless number fails those tests instead of wrapping into range.
            if (value < (int64_t(1) << 40))
                value = value * base + Digit(m_text[p], base);
            ++p;
            ++digits;
        }
        if (digits == 0)
            return false;
        m_pos = p;
        *out = negative ? -value : value;
        return true;
    }
    // %Ns: up to `limit` characters that are not white space, leading white space skipped.
    bool Word(size_t limit, std::u16string* out)
    {
        SkipSpace();
        const size_t start = m_pos;
        // Reaching the limit is not a failure: the word ends there and the rest is left for the
        // next read.
        while (!AtEnd() && !IsSpace(m_text[m_pos]) && m_pos - start < limit)
            ++m_pos;
        if (m_pos == start)
            return false;
        out->assign(m_text.substr(start, m_pos - start));
        return true;
    }
    // The scan ended exactly on the tag's closing character.
    bool Closes() { return Literal(u'>') && AtEnd(); }

    static int Digit(char16_t c, int base)
    {
        int d = -1;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        // A digit too large for the base answers -1 like any other character, so "19" read as
        // octal would stop before the 9.
        return d >= 0 && d < base ? d : -1;
    }
    static bool IsSpace(char16_t c) { return c == u' ' || (c >= 9 && c <= 13); }

private:
    void SkipSpace()
    {
        while (!AtEnd() && IsSpace(m_text[m_pos]))
            ++m_pos;
    }

    std::u16string_view m_text;
    size_t m_pos = 0;
};

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// "a": a character code, or a reveal with an optional sound.
void ReadRevealOrCharacter(std::u16string_view args, SMarkupTag* tag)
{
    {
        // The number form is tried first and settles the matter: once a number is read, a bad
        // range or trailing characters leave the tag without effect and the reveal form is not
        // tried. "<a65>" gives the character A; "<a0>" gives nothing.
        CScan s(args);
        int64_t code = 0;
        if (s.Int(&code)) {
            if (s.Closes() && code >= 1 && code <= 65535) {
                tag->kind = SMarkupTag::kCharacter;
                tag->value = code;
            }
            return;
        }
    }
    CScan s(args);
    char16_t mode = 0, after = 0;
    int64_t delay = 0;
    if (!s.Char(&mode) || !s.Int(&delay) || !s.Char(&after))
        return;
    tag->mode = mode;
    // The delay wraps to 16 bits: 65541 becomes 5 and -1 becomes 65535.
    tag->value = delay & 0xFFFF;
    if (after == u'>') {
        if (!s.AtEnd())
            return;
        // Without a sound the mode must be c or w. With a sound, below, the mode letter is not
        // checked.
        if (mode == u'c' || mode == u'w')
            tag->kind = SMarkupTag::kReveal;
        return;
    }
    if (after != u',' || !s.Literal(u'\''))
        return;
    // The name runs to a quote that stands right before the closing character.
    std::u16string name;
    char16_t c = 0;
    // Quotes inside the name are kept, because only a quote directly before ">" ends it: 'it's'>
    // names it's. An empty name is accepted and still sets hasSound. If the closing quote is
    // missing, the loop runs out and the kind stays kNone.
    while (s.Char(&c)) {
        if (c == u'\'' && s.Peek() == u'>') {
            if (!s.Closes() || name.size() > 255)
                return;
            tag->kind = SMarkupTag::kReveal;
            tag->hasSound = true;
            tag->sound = std::move(name);
            return;
        }
        name.push_back(c);
    }
}

void ReadFont(std::u16string_view args, SMarkupTag* tag)
{
    CScan s(args);
    if (s.Closes())
        return; // "<f>": no effect
    // A second cursor takes the lone dash, so s still stands before it and can read a signed
    // number: "<f-3>" is part -3, not the element font.
    CScan dash(args);
    if (dash.Literal(u'-') && dash.Closes()) {
        tag->kind = SMarkupTag::kFontElement;
        return;
    }
    int64_t part = 0;
    if (s.Int(&part) && s.Closes()) {
        tag->kind = SMarkupTag::kFontPart;
        tag->value = part;
    }
}

void ReadBlink(std::u16string_view args, SMarkupTag* tag)
{
    CScan s(args);
    if (s.Closes()) {
        tag->kind = SMarkupTag::kBlinkOff;
        return;
    }
    int64_t period = 0, start = 0, length = 0;
    if (!s.Int(&period) || period < 1 || period > 65535)
        return;
    if (s.Closes()) {
        tag->kind = SMarkupTag::kBlink;
        tag->value = period;
        // With no start given, the start is half the period, rounded down: period 500 starts at
        // 250. The length keeps its default of -1.
        tag->start = (period / 2) % period;
        return;
    }
    // A start equal to the period is allowed and wraps to 0 in the modulo below.
    if (!s.Literal(u',') || !s.Int(&start) || start < 0 || start > period)
        return;
    if (s.Closes()) {
        tag->kind = SMarkupTag::kBlink;
        tag->value = period;
        tag->start = start % period;
        return;
    }
    if (!s.Literal(u',') || !s.Int(&length) || !s.Closes())
        return;
    tag->kind = SMarkupTag::kBlink;
    tag->value = period;
    tag->start = start % period;
    // The stored length is twice the given one, brought into 0 to 2 * period - 1. The added 2 *
    // period corrects the negative remainder of C++: with period 100, a length of 30 gives 60, 250
    // gives 100 and -10 gives 180.
    tag->length = ((2 * length) % (2 * period) + 2 * period) % (2 * period);
}

bool ReadParagraphOpening(std::u16string_view args, SMarkupTag* tag)
{
    CScan s(args);
    char16_t align = 0, f = 0, r = 0, i = 0;
    int64_t first = 0, margin = 0, spacing = 0;
    // The whole form must match in this order, and the three names are compared afterwards in
    // lower case only. "<pl,f=20,r=5,i=100>" gives alignment l, first 20, margin 5 and spacing
    // 100. Negative numbers are accepted.
    if (!s.Char(&align) || !s.Literal(u',') || !s.Char(&f) || !s.Literal(u'=') || !s.Int(&first) || !s.Literal(u',') ||
        !s.Char(&r) || !s.Literal(u'=') || !s.Int(&margin) || !s.Literal(u',') || !s.Char(&i) || !s.Literal(u'=') ||
        !s.Int(&spacing) || !s.Closes())
        return false;
    if (f != u'f' || r != u'r' || i != u'i')
        return false;
    tag->kind = SMarkupTag::kParagraphOpen;
    tag->mode = align;
    tag->first = first;
    tag->margin = margin;
    tag->spacing = spacing;
    return true;
}

void ReadTab(std::u16string_view args, SMarkupTag* tag)
{
    {
        CScan s(args);
        if (s.Literal(u'+') && s.Closes()) {
            tag->kind = SMarkupTag::kTabNext;
            return;
        }
    }
    {
        CScan s(args);
        if (s.Literal(u'-') && s.Closes()) {
            tag->kind = SMarkupTag::kTabPrevious;
            return;
        }
    }
    // A fresh cursor is needed because the attempts above may have consumed the sign: "<t-2>" must
    // read as the number -2 here.
    CScan s(args);
    int64_t number = 0, position = 0;
    char16_t separator = 0;
    if (!s.Int(&number) || !s.Char(&separator))
        return;
    if (separator == u'>') {
        if (s.AtEnd()) {
            tag->kind = SMarkupTag::kTabMove;
            tag->value = number;
        }
        return;
    }
    // The separator may be any character other than ">" and a quote. "<t1,200>" defines stop 1 at
    // 200 with alignment l, and "<t2,50%r>" defines stop 2 at 50 percent with alignment r.
    if (separator == u'\'' || !s.Int(&position))
        return;
    char16_t c = 0;
    if (!s.Char(&c))
        return;
    bool percent = false;
    char16_t align = u'l';
    if (c == u'%') {
        percent = true;
        if (!s.Char(&c))
            return;
    }
    if (c != u'>') {
        if (c != u'l' && c != u'c' && c != u'r')
            return;
        align = c;
        if (!s.Closes())
            return;
    } else if (!s.AtEnd()) {
        return;
    }
    tag->kind = SMarkupTag::kTabDefine;
    tag->value = number;
    tag->position = position;
    tag->percent = percent;
    tag->mode = align;
}

// "ico...": three forms; the name is cut at its closing quote.
void ReadPicture(std::u16string_view args, SMarkupTag* tag)
{
    if (args.size() < 2 || args[0] != u'c' || args[1] != u'o')
        return;
    const std::u16string_view rest = args.substr(2);
    auto name = [&](CScan& s) {
        std::u16string word;
        // Word stops at white space, so a name containing a space finds no closing quote and
        // fails. The limit of 255 includes that quote, leaving at most 254 characters for the
        // name. Whatever follows the quote is ignored.
        if (!s.Literal(u',') || !s.Literal(u'\'') || !s.Word(255, &word))
            return false;
        const size_t quote = word.find(u'\'');
        if (quote == std::u16string::npos || quote == 0)
            return false;
        tag->texture = word.substr(0, quote);
        return true;
    };
    auto finish = [&]() { tag->kind = SMarkupTag::kPicture; };
    {
        // Size, alignment, frames, animation letter, optional source rectangle, name.
        CScan s(rest);
        int64_t size = 0, frames = 0;
        char16_t align = 0, anim = 0;
        // These numbers are decimal, so a leading zero does not switch to octal: 016 is 16.
        if (s.Int(&size, false) && s.Char(&align) && s.Int(&frames, false) && s.Char(&anim)) {
            tag->pictureSize = size;
            tag->pictureAlign = align;
            tag->animFrames = frames;
            tag->animMode = anim;
            // The name is tried on a copy, because a failed try has already consumed the comma.
            // The rectangle must be read from the position before it.
            CScan named = s;
            if (name(named)) {
                finish();
                return;
            }
            int64_t box[4] = {0, 0, 0, 0};
            if (s.Literal(u',') && s.Int(&box[0], false) && s.Literal(u',') && s.Int(&box[1], false) &&
                s.Literal(u',') && s.Int(&box[2], false) && s.Literal(u',') && s.Int(&box[3], false) && name(s)) {
                tag->hasSource = true;
                // The corners are left, top, right, bottom. The clamp makes the narrowing lossless
                // and keeps the differences between corners within 32 bits.
                for (int k = 0; k < 4; ++k)
                    tag->source[k] = static_cast<int32_t>(std::clamp<int64_t>(box[k], -65536, 65536));
                finish();
                return;
            }
        }
    }
    // The form without a size starts with the alignment letter. It overwrites the fields the first
    // form may have left, and -1 selects the texture's own width.
    CScan s(rest);
    char16_t align = 0, anim = 0;
    int64_t frames = 0;
    if (s.Char(&align) && s.Int(&frames, false) && s.Char(&anim) && name(s)) {
        tag->pictureSize = -1;
        tag->pictureAlign = align;
        tag->animFrames = frames;
        tag->animMode = anim;
        finish();
    }
}

} // namespace

void ReadMarkupTag(std::u16string_view text, size_t at, SMarkupTag* tag)
{
    *tag = SMarkupTag{};
    const size_t close = at + 2 <= text.size() ? text.find(u'>', at + 2) : std::u16string_view::npos;
    if (close == std::u16string_view::npos) {
        tag->end = text.size();
        return;
    }
    tag->end = close + 1;
    const char16_t letter = Lower(text[at + 1]);
    // The arguments hold exactly one ">", their last character, so they are never empty and a size
    // of 1 means a bare tag. "<r255>" gives "255>".
    const std::u16string_view args = text.substr(at + 2, close + 1 - (at + 2));
    switch (letter) {
    case u'<':
        if (args.size() == 1) {
            tag->kind = SMarkupTag::kCharacter;
            tag->value = u'<';
        }
        break;
    case u'*':
        if (args.size() == 1)
            tag->kind = SMarkupTag::kColourReset;
        break;
    case u'0':
        // Exactly "0x" and eight hexadecimal digits, lower-case x.
        if (args.size() == 10 && args[0] == u'x' &&
            std::all_of(args.begin() + 1, args.begin() + 9, [](char16_t c) { return CScan::Digit(c, 16) >= 0; })) {
            uint32_t value = 0;
            for (size_t k = 1; k < 9; ++k)
                value = value * 16 + static_cast<uint32_t>(CScan::Digit(args[k], 16));
            tag->kind = SMarkupTag::kColour;
            tag->value = value;
        }
        break;
    case u'r':
    case u'g':
    case u'b': {
        // The break is recognised before the blue byte, and anything after "br" is ignored, so
        // "<br/>" breaks too.
        if (letter == u'b' && !args.empty() && (args[0] == u'r' || args[0] == u'R')) {
            tag->kind = SMarkupTag::kBreak;
            break;
        }
        CScan s(args);
        int64_t n = 0;
        if (s.Int(&n) && s.Closes() && n >= 0 && n <= 255) {
            tag->kind = SMarkupTag::kColourByte;
            tag->value = n;
            // Red is the lowest byte of the colour: "<g128>" puts 128 at bits 8 to 15.
            tag->shift = letter == u'r' ? 0 : letter == u'g' ? 8 : 16;
        }
        break;
    }
    case u'a':
        ReadRevealOrCharacter(args, tag);
        break;
    case u'f':
        ReadFont(args, tag);
        break;
    case u'i':
        ReadPicture(args, tag);
        break;
    case u'l':
        ReadBlink(args, tag);
        break;
    case u'p':
        if (!args.empty() && args[0] == u'/')
            tag->kind = SMarkupTag::kParagraphClose;
        else
            ReadParagraphOpening(args, tag);
        break;
    case u's':
        if (args.size() == 2 && args[0] == u'h')
            tag->kind = SMarkupTag::kParagraphSpace;
        break;
    case u't':
        ReadTab(args, tag);
        break;
    default:
        break;
    }
}

bool IsParagraphOpening(std::u16string_view text, size_t at)
{
    // The cheap letter test spares a full read for each other tag that SplitTextLines passes while
    // looking for a line's end.
    if (at + 1 >= text.size() || text[at] != u'<' || Lower(text[at + 1]) != u'p')
        return false;
    SMarkupTag tag;
    ReadMarkupTag(text, at, &tag);
    return tag.kind == SMarkupTag::kParagraphOpen;
}

std::u16string MarkupPlainText(std::u16string_view text)
{
    std::u16string plain;
    // A tag yields at most one character and is longer than that, so the result never outgrows
    // this.
    plain.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        if (text[at] != u'<') {
            plain += text[at++];
            continue;
        }
        SMarkupTag tag;
        ReadMarkupTag(text, at, &tag);
        if (tag.kind == SMarkupTag::kCharacter)
            plain += static_cast<char16_t>(tag.value);
        else if (tag.kind == SMarkupTag::kBreak)
            plain += u'\n';
        // The end always lies past `at`, and the maximum guarantees progress in any case. An
        // unclosed tag ends the text: "ab<r1" gives "ab".
        at = std::max(tag.end, at + 1);
    }
    return plain;
}
