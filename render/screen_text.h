#pragma once
// The screen text: a fixed-pitch overlay for diagnostics. A grid of 192 rows by 256 one-byte
// cells (byte 0 is an empty cell) that any code prints into, ScreenPrintf scrolling like a
// terminal and ScreenPrintAt writing at a fixed place, drawn over the picture at the end of each
// frame ("Display.Show") with an 8 x 16 pixel font made at start-up into two 128 x 128 textures
// (codes 0-127 and 128-255, 16 columns by 8 rows of cells each). From CreateScreenFont to
// ReleaseScreenFont the buffer is the screen-text printer that ScreenPrintf writes to (script
// error reports among them, script/builtins/screen_text.h).
//
// The frame statistics (frames per second, triangles, texture memory) are printed into it once
// per drawn frame from a ring of the last 20 frames, timed by a replaceable clock.
//
// Main thread only.

#include <cstdint>

#include "script/builtins/screen_text.h"

class CConsole;
class CTexture;
class IClock;

constexpr int32_t kScreenTextRows = 192;
constexpr int32_t kScreenTextColumns = 256;
constexpr int32_t kScreenTextBytes = kScreenTextRows * kScreenTextColumns;

// The printer of the buffer: prints at the cursor (a line feed starts the next row, a tab moves
// to the next multiple of 8; when the cursor passes the last row the screen has, the buffer
// scrolls up by one row) and returns the cursor.
IScreenTextPrinter& ScreenTextBufferPrinter();
// Writes at (column, row) without moving the cursor, cut at the end of the buffer; no
// terminating zero. A place outside the buffer writes nothing.
void ScreenPrintAt(int32_t column, int32_t row, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The same with the formatted text (no format).
void ScreenWriteAt(int32_t column, int32_t row, const char* text);

// The buffer, the cursor and "Display.Show".
const uint8_t* ScreenTextBuffer();
int32_t ScreenTextCursor();
int32_t& ScreenTextShown();
// Empties the whole buffer; the cursor stays ("Display.Clear").
void ClearScreenText();

// Empties the buffer, sets "Display.Show" and the cursor to 0, makes the two font textures and
// installs the buffer's printer; ReleaseScreenFont frees the textures and takes the printer out
// again when it is still installed.
void CreateScreenFont();
void ReleaseScreenFont();
// The font texture of codes 0-127 (0) or 128-255 (1); null before CreateScreenFont.
CTexture* ScreenFontTexture(int index);

// Draws the buffer's visible cells (only while "Display.Show" is set).
void DrawScreenText();

// "Display.Show" and "Display.Clear"; 1 when both were registered.
int32_t RegisterScreenTextEntries(CConsole& console);

// --- frame statistics ---
// Adds this frame's sample and prints the statistics at column "Graph.FPSx", rows 5-7; then
// resets the frame's triangle counters.
void UpdateFrameStatistics();
// Empties the ring (every renderer open).
void ResetFrameStatistics();
// The last frames-per-second value (initially 20).
float CurrentFps();
// The clock of the statistics (the system clock unless a test sets another; null: system).
void SetFrameStatisticsClock(IClock* clock);
