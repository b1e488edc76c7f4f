#include "core/text/screen_print.h"

#include <cstdarg>
#include <cstdio>

namespace {
IScreenTextPrinter* g_printer = nullptr;
}

IScreenTextPrinter* SetScreenTextPrinter(IScreenTextPrinter* printer)
{
    IScreenTextPrinter* previous = g_printer;
    g_printer = printer;
    return previous;
}

IScreenTextPrinter* GetScreenTextPrinter() { return g_printer; }

int ScreenPrintf(const char* format, ...)
{
    char buffer[4096];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0 || !g_printer)
        return 0;
    size_t length = static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1;
    return g_printer->Print(std::string_view(buffer, length));
}
