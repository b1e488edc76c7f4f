#pragma once
// ScreenPrintf, the one printer of the scrolling screen text: script error reports, the scripts'
// print built-ins and the renderer's own notices all write through it. The renderer owns the
// screen-text buffer and the program installs its printer (render/screen_text.h), which also
// writes every text to the log; until then, and in tests, texts go to whatever printer is
// installed (none: they are dropped).

#include <string_view>

class IScreenTextPrinter {
public:
    virtual ~IScreenTextPrinter() = default;
    // Appends text to the screen text; returns the new write position.
    virtual int Print(std::string_view text) = 0;
};

// Installs the printer (null removes it). Returns the previous one.
IScreenTextPrinter* SetScreenTextPrinter(IScreenTextPrinter* printer);
// The installed printer, or null.
IScreenTextPrinter* GetScreenTextPrinter();

// Formats into a 4096-byte buffer (longer texts are cut) and prints the result. Returns the
// printer's result, 0 without a printer. The format must be a constant of the program: texts
// from scripts or translations are passed as "%s" arguments only.
int ScreenPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
