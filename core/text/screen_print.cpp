#include "core/text/screen_print.h"

#include "core/app/service_seam.h"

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

namespace {

int Print(bool notice, const char* format, va_list args)
{
    char buffer[4096];
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0 || !g_printer)
        return 0;
    size_t length = static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1;
    const std::string_view text(buffer, length);
    return notice ? g_printer->PrintNotice(text) : g_printer->Print(text);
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

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_screenTextPrinterSeam{"IScreenTextPrinter", [] { return IsRealService(GetScreenTextPrinter()); }};
} // namespace
