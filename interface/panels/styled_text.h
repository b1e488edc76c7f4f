#pragma once
// Two helpers for interface texts that carry the toolkit's markup (ui/text/text_markup.h): wrapping
// a text into lines that fit a width in the font of a skin's text style, and removing the tags.
// The selection panel wraps names and tooltips with the first; the tab button grids and the
// screens built on them use both.
//
// WrapStyledText keeps one scratch list of words between calls (main thread only, not
// re-entrant): a call made while another runs would empty the words of the first.

#include "core/text/ref_string.h"

#include <cstdint>

class CSkin;

// Breaks `text` at its spaces into lines no wider than maxWidth pixels in the font of the skin's
// part 0 (no font: everything measures 0). A text that fits already is left as it is, blanks
// included. Otherwise it is trimmed, cut into words at spaces and rebuilt with one space or one
// line feed between words; a word wider than the width stands alone on its line, unbroken. Once
// maxLines lines are used (-1: no limit) every further word stays on the last line. With
// keepLineFeeds the line feeds that follow a space survive as line breaks; without it they are
// trimmed with the blanks. `markup` measures tags as the text shows them. The line count.
int32_t WrapStyledText(CRefWString& text, int32_t maxWidth, CSkin* skin, int32_t maxLines, bool markup,
                       bool keepLineFeeds);

// Replaces the text by its characters without tags: every "<...>" goes, the escaped bracket
// "<<>" becomes "<", and a "<" without a closing ">" drops the rest of the text.
void StripTextMarkup(CRefWString& text);
