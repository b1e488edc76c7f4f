#pragma once
// The screen text: a fixed-pitch overlay for diagnostics. A grid of 192 rows by 256 one-byte
// cells (byte 0 is an empty cell) that any code prints into, ScreenPrintf scrolling like a
// terminal and ScreenPrintAt writing at a fixed place, drawn over the picture at the end of each
// frame ("Display.Show") with an 8 x 16 pixel font made at start-up into two 128 x 128 textures
// (codes 0-127 and 128-255, 16 columns by 8 rows of cells each). Printing stays inside the
// screen: a line that reaches the right edge goes on in the next row, and the rows above the
// first print row (those under the interface's top line) are left alone. The rows a notice
// (ScreenPrintNotice: script errors) wrote are drawn even while "Display.Show" is off.
//
// The frame statistics (frames per second, triangles, texture memory) are printed into it once
// per drawn frame, while it is shown, from a ring of the last 20 frames, timed by a replaceable
// clock.
//
// Main thread only, but for the printer's hand-over of texts printed on other threads.

#include "core/text/screen_print.h"

#include <cstdint>
#include <string_view>
#include <thread>

class CConsole;
class CTexture;
class IClock;

constexpr int32_t kScreenTextRows = 192;
constexpr int32_t kScreenTextColumns = 256;
constexpr int32_t kScreenTextBytes = kScreenTextRows * kScreenTextColumns;
// The pixels of one cell.
constexpr int32_t kScreenTextCellWidth = 8;
constexpr int32_t kScreenTextCellHeight = 16;

// Prints at the cursor (cut to 4095 characters): a line feed starts the next row, a tab moves
// to the next multiple of 8, a character that would pass the screen's last column goes to the
// next row; the cursor never stands above the first print row, and when it passes the last row
// the screen has, the rows from the first print row on scroll up by one. Returns the cursor.
// Main thread; ScreenPrintf (core/text/screen_print.h) reaches it through the program's printer
// below.
int32_t PrintScreenText(std::string_view text);
// The same for a notice: the rows it writes in are drawn even while the screen text is off.
int32_t PrintScreenNotice(std::string_view text);
// The first row printing writes in (0 at start; the interface puts it below its top line).
void SetScreenTextFirstRow(int32_t row);

// The program's screen-text printer. A text printed on the thread that made the printer (the
// main thread) goes into the buffer at once; one printed on another thread (the game thread's
// scripts) is handed over and goes in when the main thread next draws the screen text, in the
// order printed. Every text is also handed to the log, when there is one. Print answers the
// cursor (for a handed-over text, the cursor as the main thread last left it).
class CScreenTextPrinter final : public IScreenTextPrinter {
public:
    using LogSink = void (*)(std::string_view text);
    explicit CScreenTextPrinter(LogSink log = nullptr);
    int Print(std::string_view text) override;
    int PrintNotice(std::string_view text) override;

private:
    int Put(std::string_view text, bool notice);

    LogSink m_log;
    std::thread::id m_mainThread;
};
// Puts the texts handed over by other threads into the buffer (the frame does it before it
// draws the screen text).
void ApplyHandedOverScreenText();
// Writes at (column, row) without moving the cursor, cut at the end of the buffer; no
// terminating zero. A place outside the buffer writes nothing.
void ScreenPrintAt(int32_t column, int32_t row, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The same with the formatted text (no format).
void ScreenWriteAt(int32_t column, int32_t row, const char* text);

// The buffer, the cursor and "Display.Show".
const uint8_t* ScreenTextBuffer();
int32_t ScreenTextCursor();
int32_t& ScreenTextShown();
// Empties the whole buffer (notices too); the cursor stays ("Display.Clear").
void ClearScreenText();

// Empties the buffer, sets "Display.Show" and the cursor to 0 and makes the two font textures.
void CreateScreenFont();
void ReleaseScreenFont();
// The font texture of codes 0-127 (0) or 128-255 (1); null before CreateScreenFont.
CTexture* ScreenFontTexture(int index);

// Draws the buffer's visible cells while "Display.Show" is set, else those of the notice rows.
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
