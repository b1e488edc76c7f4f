#pragma once
// The console window: console output and game messages appear as lines of text floating next to
// the console strip (the thin window with the clock, the wind and the message line). New lines
// enter at the slot nearest the strip's far side and move up one line at a time; the oldest
// leaves when the stack is full or its time is up (the frame update scrolls every "OutputTime"
// frames). Long lines are wrapped to the strip's width by WrapTextLines, which the network chat
// screens use too.
//
// The wrapper knows the markup of interface texts: "<0xAARRGGBB>" sets a colour and "<*>" resets
// it (both of zero width), "<<" is a literal "<", and the two characters "\n" end a line ("\\n"
// shows a backslash and an n). A colour set in one line is carried to the next. With the indent
// flag, a text "Name: message" has its continuation lines indented by as many blanks as fill the
// width of "Name: ", unless that is more than 2/5 of the width. A word longer than the width is
// not broken.

#include "ui/dialog.h"

#include <cstdint>
#include <string>
#include <vector>

class CGameFont;

// The console's output callback: the text wrapped to the strip and added line by line; 0 when
// the console strip does not exist.
int ShowConsoleLine(const char16_t* text);
// One line, not wrapped; 0 when the console strip does not exist.
int AddConsoleWindowLine(const char16_t* text);
// Removes the oldest line (entry 0) and moves the others up by their own heights.
void ScrollMessageLines();

// The lines of the text wrapped to maxWidth pixels in the font; their number (0 for a null text
// or font).
int32_t WrapTextLines(const char16_t* text, int32_t maxWidth, int indent, CGameFont* font,
                      std::vector<std::u16string>* lines);
// The last colour tag of a line ("<0x...>", or empty for the reset tag "<*>"): 1 when one was
// found, else 0 and *tag untouched.
int FindLastColourTag(const std::u16string& line, std::u16string* tag);
