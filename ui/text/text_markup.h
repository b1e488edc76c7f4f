#pragma once
// The markup of interface texts. A text is UTF-16 and, when its format word has eTextMarkup,
// may carry inline tags between "<" and ">": colours, fonts, blinking, character codes, inline
// pictures, tab stops, wrapped paragraphs and word-by-word reveals. ReadMarkupTag reads one tag
// into a plain record; measuring (text_measure.h) and laying out (CUIElement::LayoutText) act on
// it, so both read the same language.
//
// A tag runs to the first ">" after the character that follows "<"; without one it swallows the
// rest of the text. The letter after "<" names the tag (any case); arguments that fit none of
// the tag's forms make a tag without effect. Numbers are read like C integers (decimal, 0x
// hexadecimal, leading-zero octal).

#include <cstdint>
#include <string>
#include <string_view>

// Bits of the text format word.
using ETextFormat = uint32_t;
constexpr ETextFormat eTextTop = 0x1;
constexpr ETextFormat eTextBottom = 0x2;
constexpr ETextFormat eTextLeft = 0x4;
constexpr ETextFormat eTextRight = 0x8;
constexpr ETextFormat eTextWrap = 0x10;
constexpr ETextFormat eTextNoMnemonic = 0x20;
constexpr ETextFormat eTextMarkup = 0x40;
constexpr ETextFormat eTextSingleLine = 0x80;
constexpr ETextFormat eTextEdit = 0x100;
constexpr uint32_t kTextScrollXShift = 12;
constexpr uint32_t kTextScrollYShift = 22;
constexpr uint32_t kTextScrollMask = 0x3FF;

inline int32_t TextScrollX(uint32_t format)
{
    return static_cast<int32_t>((format >> kTextScrollXShift) & kTextScrollMask);
}
inline int32_t TextScrollY(uint32_t format)
{
    return static_cast<int32_t>((format >> kTextScrollYShift) & kTextScrollMask);
}
// Whether tags are read at all under this format.
inline bool ReadsMarkup(uint32_t format) { return (format & eTextMarkup) != 0 && (format & eTextEdit) == 0; }

// The skin table entry whose parts give the fonts of font tags.
constexpr int32_t kFontSkin = 99;

struct SMarkupTag {
    enum EKind {
        kNone,           // no effect
        kCharacter,      // produces `value` as a character (the escape tag and "a" with a code)
        kColourReset,    // "*"
        kColour,         // "0x" and eight digits: the colour becomes `value`
        kColourByte,     // "r", "g", "b": `value` replaces the byte at bit `shift`
        kBreak,          // "br": forced line break inside a paragraph
        kReveal,         // "a" with a mode: `mode` ('c', 'w' or another letter), `value` the delay
        kFontElement,    // "f-"
        kFontPart,       // "f" and a number: part `value` of the font skin
        kPicture,        // "ico...": see the picture fields
        kBlinkOff,       // "l"
        kBlink,          // "l" with numbers: period `value`, `start`, `length` (-1 when not given)
        kParagraphOpen,  // "p": `mode` alignment, `first` indent, `margin`, `spacing` percent
        kParagraphClose, // "p/"
        kParagraphSpace, // "sh"
        kTabNext,        // "t+"
        kTabPrevious,    // "t-"
        kTabDefine,      // "t": stop `value` (1-based) at `position` (percent when `percent`), `mode`
        kTabMove,        // "t" and a number: go to stop `value`
    };
    EKind kind = kNone;
    size_t end = 0;    // index after the tag
    int64_t value = 0; // see the kinds
    int32_t shift = 0;
    char16_t mode = 0;
    int64_t start = 0, length = -1;
    int64_t first = 0, margin = 0, spacing = 0;
    int64_t position = 0;
    bool percent = false;
    bool hasSound = false;
    std::u16string sound; // the reveal's wave name
    // Inline picture: size in 640-wide screen units (-1: the texture's width), vertical
    // alignment letter, animation step frames and letter, source rectangle (all 0: the square of
    // the texture's width) and the texture name.
    int64_t pictureSize = -1;
    char16_t pictureAlign = 0;
    int64_t animFrames = 0;
    char16_t animMode = 0;
    bool hasSource = false;
    int32_t source[4] = {0, 0, 0, 0};
    std::u16string texture;
};

// Reads the tag whose "<" is at text[at]. Always fills tag->end (past the ">", or the text's
// length when no ">" follows).
void ReadMarkupTag(std::u16string_view text, size_t at, SMarkupTag* tag);

// Whether the text at `at` reads as a paragraph opening tag.
bool IsParagraphOpening(std::u16string_view text, size_t at);

// The characters a marked-up text shows, without its tags: a character tag gives its character
// and a forced line break a line feed; every other tag is dropped.
std::u16string MarkupPlainText(std::u16string_view text);
