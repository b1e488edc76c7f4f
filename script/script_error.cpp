/*
 * Turns the facts of a failed built-in call into one notice of the screen text. Each printing
 * function but one joins its own ending to the shared head and hands the result to
 * ScreenPrintNotice; FormatScriptErrorObjectMore goes through FormatScriptErrorObject instead. The
 * functions differ in the number, order and kind of the values between the brackets and keep no
 * state between calls.
 */
#include "script/script_error.h"

#include "core/text/screen_print.h"

// A macro and not a constant, because adjacent string literals are joined at compile time and each
// format continues this text. Its two placeholders take the first two values, so receiver and then
// Shown(name) must lead each call. With receiver 0x1A, name "Foo" and the values 3 and -1,
// FormatScriptErrorInt2 ends its line with (0000001A)->Foo(3,-1).
#define SCRIPT_ERROR_HEAD "\nError in script -> (%08X)->%s("

namespace {
// A null pointer for %s is undefined behaviour in C formatting, so names and texts pass through
// here before they reach the printer.
const char* Shown(const char* text) { return text ? text : "(null)"; }
} // namespace

int FormatScriptErrorNoArgs(const char* name, uint32_t receiver)
{
    return ScreenPrintNotice(SCRIPT_ERROR_HEAD ")", receiver, Shown(name));
}

// The integer forms print signed decimal: the bits 0xFFFFFFFF show as -1 here, but as FFFFFFFF in
// the object forms further down.
int FormatScriptErrorInt(const char* name, uint32_t receiver, int32_t a)
{
    return ScreenPrintNotice(SCRIPT_ERROR_HEAD "%d)", receiver, Shown(name), a);
}

int FormatScriptErrorInt2(const char* name, uint32_t receiver, int32_t a, int32_t b)
{
    return ScreenPrintNotice(SCRIPT_ERROR_HEAD "%d,%d)", receiver, Shown(name), a, b);
}

int FormatScriptErrorInt3(const char* name, uint32_t receiver, int32_t a, int32_t b, int32_t c)
{
    return ScreenPrintNotice(SCRIPT_ERROR_HEAD "%d,%d,%d)", receiver, Shown(name), a, b, c);
}

int FormatScriptErrorInt4(const char* name, uint32_t receiver, int32_t a, int32_t b, int32_t c, int32_t d)
{
    return ScreenPrintNotice(SCRIPT_ERROR_HEAD "%d,%d,%d,%d)", receiver, Shown(name), a, b, c, d);
}

int FormatScriptErrorInt5(const char* name, uint32_t receiver, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e)
{
    return ScreenPrintNotice(SCRIPT_ERROR_HEAD "%d,%d,%d,%d,%d)", receiver, Shown(name), a, b, c, d, e);
}

int FormatScriptErrorInt6(const char* name, uint32_t receiver, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                          int32_t f)
{
    return ScreenPrintNotice(SCRIPT_ERROR_HEAD "%d,%d,%d,%d,%d,%d)", receiver, Shown(name), a, b, c, d, e, f);
}

int FormatScriptErrorInt7(const char* name, uint32_t receiver, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                          int32_t f, int32_t g)
{
    return ScreenPrintNotice(SCRIPT_ERROR_HEAD "%d,%d,%d,%d,%d,%d,%d)", receiver, Shown(name), a, b, c, d, e, f, g);
}

int FormatScriptErrorInt8(const char* name, uint32_t receiver, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                          int32_t f, int32_t g, int32_t h)
{
    return ScreenPrintNotice(SCRIPT_ERROR_HEAD "%d,%d,%d,%d,%d,%d,%d,%d)", receiver, Shown(name), a, b, c, d, e, f, g,
                             h);
}

int FormatScriptErrorInt9(const char* name, uint32_t receiver, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                          int32_t f, int32_t g, int32_t h, int32_t i)
{
    return ScreenPrintNotice(SCRIPT_ERROR_HEAD "%d,%d,%d,%d,%d,%d,%d,%d,%d)", receiver, Shown(name), a, b, c, d, e, f,
                             g, h, i);
}

int FormatScriptErrorText(const char* name, uint32_t receiver, const char* text)
{
    return ScreenPrintNotice(SCRIPT_ERROR_HEAD "'%s')", receiver, Shown(name), Shown(text));
}

// The number prints before the text, as in Foo(7,'abc'), while FormatScriptErrorTextInt prints the
// text first. Format and argument order must change together.
int FormatScriptErrorKeyNum(const char* name, uint32_t receiver, int32_t a, const char* text)
{
    return ScreenPrintNotice(SCRIPT_ERROR_HEAD "%d,'%s')", receiver, Shown(name), a, Shown(text));
}

int FormatScriptErrorTextInt(const char* name, uint32_t receiver, const char* text, int32_t a)
{
    return ScreenPrintNotice(SCRIPT_ERROR_HEAD "'%s',%d)", receiver, Shown(name), Shown(text), a);
}

int FormatScriptErrorTextInt5(const char* name, uint32_t receiver, const char* text, int32_t a, int32_t b, int32_t c,
                              int32_t d, int32_t e)
{
    return ScreenPrintNotice(SCRIPT_ERROR_HEAD "'%s',%d,%d,%d,%d,%d)", receiver, Shown(name), Shown(text), a, b, c, d,
                             e);
}

int FormatScriptErrorObject(const char* name, uint32_t receiver, uint32_t object)
{
    return ScreenPrintNotice(SCRIPT_ERROR_HEAD "%08X)", receiver, Shown(name), object);
}

int FormatScriptErrorObjectMore(const char* name, uint32_t receiver, uint32_t object, int32_t, int32_t, int32_t)
{
    return FormatScriptErrorObject(name, receiver, object);
}

int FormatScriptErrorObject2(const char* name, uint32_t receiver, uint32_t object1, uint32_t object2)
{
    return ScreenPrintNotice(SCRIPT_ERROR_HEAD "%08X,%08X)", receiver, Shown(name), object1, object2);
}

int FormatScriptErrorUnavailable(const char* name, uint32_t receiver)
{
    // The argument list stays empty and the remark follows the closing bracket, as in
    // (00000000)->Foo() is not available.
    return ScreenPrintNotice(SCRIPT_ERROR_HEAD ") is not available", receiver, Shown(name));
}
