#pragma once
// Script error reports: what a built-in writes to the screen text when it is called without its
// receiver (or, for some, with faulty arguments). Each writes one of the fixed formats, starting
// a new line: "\nError in script -> (%08X)->%s(...)" with the receiver word in upper-case hex,
// the built-in's reported name and the values shown. A null text prints as "(null)". Reports are
// notices of the screen text (ScreenPrintNotice): the player sees them without asking. Each
// returns what the printer returns.

#include <cstdint>

int FormatScriptErrorNoArgs(const char* name, uint32_t receiver);
int FormatScriptErrorInt(const char* name, uint32_t receiver, int32_t a);
int FormatScriptErrorInt2(const char* name, uint32_t receiver, int32_t a, int32_t b);
int FormatScriptErrorInt3(const char* name, uint32_t receiver, int32_t a, int32_t b, int32_t c);
int FormatScriptErrorInt4(const char* name, uint32_t receiver, int32_t a, int32_t b, int32_t c, int32_t d);
int FormatScriptErrorInt5(const char* name, uint32_t receiver, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
int FormatScriptErrorInt6(const char* name, uint32_t receiver, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                          int32_t f);
int FormatScriptErrorInt7(const char* name, uint32_t receiver, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                          int32_t f, int32_t g);
int FormatScriptErrorInt8(const char* name, uint32_t receiver, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                          int32_t f, int32_t g, int32_t h);
int FormatScriptErrorInt9(const char* name, uint32_t receiver, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                          int32_t f, int32_t g, int32_t h, int32_t i);
int FormatScriptErrorText(const char* name, uint32_t receiver, const char* text);
int FormatScriptErrorKeyNum(const char* name, uint32_t receiver, int32_t a, const char* text);
int FormatScriptErrorTextInt(const char* name, uint32_t receiver, const char* text, int32_t a);
int FormatScriptErrorTextInt5(const char* name, uint32_t receiver, const char* text, int32_t a, int32_t b, int32_t c,
                              int32_t d, int32_t e);
int FormatScriptErrorObject(const char* name, uint32_t receiver, uint32_t object);
// Prints like FormatScriptErrorObject; a, b and c are accepted and not shown.
int FormatScriptErrorObjectMore(const char* name, uint32_t receiver, uint32_t object, int32_t a, int32_t b, int32_t c);
int FormatScriptErrorObject2(const char* name, uint32_t receiver, uint32_t object1, uint32_t object2);

// The report of a built-in whose handler is not available in this build.
int FormatScriptErrorUnavailable(const char* name, uint32_t receiver);
