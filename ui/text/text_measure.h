#pragma once
// Measuring interface texts without drawing them: splitting into lines (line feeds, greedy
// breaks at spaces when wrapping, a wrapped paragraph block as one line) and adding up glyph
// advances under the markup of text_markup.h. The layout of CUIElement::LayoutText splits with
// SplitTextLines too, so a text breaks into the same lines when measured and when drawn.
//
// A line starts and ends with half a space width of room. In edit mode a character index can be
// mapped to the pixel span of its character within its line (SCharPosition); the fields are full
// integers, so long lines and texts keep exact positions.

#include "core/containers/ref_object.h"
#include "ui/text/text_markup.h"

#include <cstdint>
#include <string_view>
#include <vector>

class CGameFont;

struct STextSize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const STextSize&) const = default;
};

// One line of a split text.
struct STextLine {
    int32_t width = 0;
    int32_t start = 0; // index of its first character
    int32_t count = 0; // characters, the one that ended the line included
    int32_t height = 0;
    bool operator==(const STextLine&) const = default;
};

// Edit mode: the character `index` (in: of the text, or of the line for MeasureTextLine) and
// where it lies: its left side, its right side plus one space width, and its line.
struct SCharPosition {
    int32_t index = 0;
    int32_t left = 0;
    int32_t right = 0;
    int32_t line = 0;
    bool found = false;
};

// One line; `ascent` (when given) starts at the smaller of its value and the font's ascent and
// grows with taller fonts and pictures; `fontInOut` (when given) is the font at the start and
// receives the font at the end. A null font measures 0 x 0.
STextSize MeasureTextLine(std::u16string_view line, uint32_t format, CGameFont* font, SCharPosition* position,
                          int32_t* ascent, CGameFont** fontInOut);

// Splits the text into `lines` (emptied first); answers the widest line plus |shadow dx| and the
// sum of the line heights plus |shadow dy|. A maximum width of 0 or less switches wrapping off.
STextSize SplitTextLines(std::u16string_view text, uint32_t format, CGameFont* font, int32_t maxWidth,
                         std::vector<STextLine>* lines);

// The size of a text. With eTextEdit and a position, the position is filled when a line holds
// its index (found set), else left as it was.
STextSize MeasureMarkupText(std::u16string_view text, uint32_t format, CGameFont* font, int32_t maxWidth,
                            SCharPosition* position = nullptr);
// The same for an 8-bit text (Latin-1 codes).
STextSize MeasureMarkupTextA(std::string_view text, uint32_t format, CGameFont* font, int32_t maxWidth,
                             SCharPosition* position = nullptr);

// The font of part `part` of the font skin, with its text colour (0xFFFFFFFF when the part has
// none); null when the skin or the part is missing or the number is negative.
CGameFont* FontSkinFont(int64_t part, uint32_t* colour);
// The size an inline picture tag takes: drawn width and height (0 x 0 when its texture is
// missing) and the source rectangle in texels of the texture's first image.
struct SPictureSize {
    int32_t width = 0;
    int32_t height = 0;
    int32_t source[4] = {0, 0, 0, 0};
    bool found = false;
};
class CToolkitTexture;
// `texture` (when given) receives the texture with a reference.
SPictureSize MeasurePicture(const SMarkupTag& tag, TRefPtr<CToolkitTexture>* texture = nullptr);
