#pragma once
// ScreenPrintf, the one printer of the scrolling screen text: script error reports, the scripts'
// print built-ins and the renderer's own notices all write through it. The renderer owns the
// screen-text buffer and the program installs its printer (render/screen_text.h), which also
// writes every text to the log; until then, and in tests, texts go to whatever printer is
// installed (none: they are dropped). The screen text is a diagnostic overlay that is drawn only
// when asked for; ScreenPrintNotice prints what the player must see all the same (script errors).

#include "core/app/program_context.h"

#include <string_view>

class IScreenTextPrinter {
public:
    virtual ~IScreenTextPrinter() = default;
    // Appends text to the screen text; returns the new write position.
    virtual int Print(std::string_view text) = 0;
    // The same for a notice, which shows on the screen even while the screen text is not drawn.
    virtual int PrintNotice(std::string_view text) { return Print(text); }
};

// The printer bound in the program's context (ProgramContext().Bind<IScreenTextPrinter>), or null.
IScreenTextPrinter* GetScreenTextPrinter();

// Formats into a 4096-byte buffer (longer texts are cut) and prints the result. Returns the
// printer's result, 0 without a printer. The format must be a constant of the program: texts
// from scripts or translations are passed as "%s" arguments only.
int ScreenPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// ScreenPrintf for a notice (IScreenTextPrinter::PrintNotice).
int ScreenPrintNotice(const char* format, ...) __attribute__((format(printf, 1, 2)));
