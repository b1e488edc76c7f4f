/*
 * Formats a message on the stack and hands it to whichever printer is bound at that moment; both
 * public functions share one helper and differ only in the notice flag.
 */
#include "core/text/screen_print.h"

#include <cstdarg>
#include <cstdio>

namespace {
// The slot of the printer (core/app/program_context.h): none until the program binds one.
const TServiceSlot<IScreenTextPrinter> g_printerSlot{"IScreenTextPrinter", nullptr};
} // namespace

IScreenTextPrinter* GetScreenTextPrinter() { return g_printerSlot.Find(); }

namespace {

int Print(bool notice, const char* format, va_list args)
{
    char buffer[4096];
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    IScreenTextPrinter* printer = g_printerSlot.Find();
    if (n < 0 || !printer)
        return 0;
    // vsnprintf returns the length the full text would have had, so it is capped at what the
    // buffer holds: 5000 becomes 4095, the last byte being the terminator.
    size_t length = static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1;
    const std::string_view text(buffer, length);
    return notice ? printer->PrintNotice(text) : printer->Print(text);
}

} // namespace

int ScreenPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = Print(false, format, args);
    va_end(args);
    return result;
}

int ScreenPrintNotice(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = Print(true, format, args);
    va_end(args);
    return result;
}
