#pragma once
// CConsoleEntry: one named variable or command of the console. Code makes an entry with one of
// the makers, adjusts it with the modifiers and registers it, usually from a static initialiser:
//     static int s_rate = CConsoleEntry().MakeCommandDword(&SetGameRate, "GameRate")
//                             .SetRange(1, 160).Register();
// The flags word says what the entry is (see the constants below); bounds and the default
// argument are kept as 32-bit values read by the entry's type.

#include <cstdint>

#include "core/text/ref_string.h"

class CConsole;

// Value types (flag bits 0-3 for a variable's value and a command's argument, bits 4-7 for a
// command's result).
enum EConsoleType : uint32_t {
    eConsoleVoid = 1,
    eConsoleInt = 2,
    eConsoleDword = 3,
    eConsoleFloat = 4,
    eConsoleText = 5,
};

constexpr uint32_t kConsoleTypeMask = 0x0F;
constexpr uint32_t kConsoleResultShift = 4;
constexpr uint32_t kConsoleNoArgument = 0x100;
constexpr uint32_t kConsoleHasDefault = 0x200;
constexpr uint32_t kConsoleBitFlag = 0x400;
constexpr uint32_t kConsoleCommand = 0x800;

// A 32-bit value of one of the types (a text is a pointer).
union UConsoleValue {
    int32_t i;
    uint32_t u;
    float f;
    const char* text;
};

class CConsoleEntry {
public:
    using Handler = void (*)();
    using HandlerInt = void (*)(int32_t);
    using HandlerDword = void (*)(uint32_t);
    using HandlerText = void (*)(const char*);
    using IntHandler = int32_t (*)();
    using IntHandlerInt = int32_t (*)(int32_t);
    using IntHandlerText = int32_t (*)(const char*);
    using IntHandlerTextCtx = int32_t (*)(void* context, const char*);
    using HandlerTextCtx = void (*)(void* context, const char*);

    CConsoleEntry();

    // Makers: the name is formatted from nameFormat and the arguments after the target (at most
    // 259 characters); help is emptied and the bounds are the natural bounds of the type.
    CConsoleEntry& MakeIntVariable(int32_t* target, const char* nameFormat, ...) __attribute__((format(printf, 3, 4)));
    CConsoleEntry& MakeDwordVariable(uint32_t* target, const char* nameFormat, ...)
        __attribute__((format(printf, 3, 4)));
    CConsoleEntry& MakeFloatVariable(float* target, const char* nameFormat, ...) __attribute__((format(printf, 3, 4)));
    CConsoleEntry& MakeCommand(Handler handler, const char* nameFormat, ...) __attribute__((format(printf, 3, 4)));
    CConsoleEntry& MakeCommandInt(HandlerInt handler, const char* nameFormat, ...)
        __attribute__((format(printf, 3, 4)));
    CConsoleEntry& MakeCommandDword(HandlerDword handler, const char* nameFormat, ...)
        __attribute__((format(printf, 3, 4)));
    CConsoleEntry& MakeCommandString(HandlerText handler, const char* nameFormat, ...)
        __attribute__((format(printf, 3, 4)));
    CConsoleEntry& MakeIntCommand(IntHandler handler, const char* nameFormat, ...)
        __attribute__((format(printf, 3, 4)));
    CConsoleEntry& MakeIntCommandInt(IntHandlerInt handler, const char* nameFormat, ...)
        __attribute__((format(printf, 3, 4)));
    CConsoleEntry& MakeIntCommandString(IntHandlerText handler, const char* nameFormat, ...)
        __attribute__((format(printf, 3, 4)));
    // The context is passed first to the handler and is also the first argument of the name
    // format (e.g. "Player%p.Info"); further format arguments follow it.
    CConsoleEntry& MakeIntCommandStringCtx(IntHandlerTextCtx handler, void* context, const char* nameFormat, ...);
    // The built-in commands that print and return nothing, with a context.
    CConsoleEntry& MakeCommandStringCtx(HandlerTextCtx handler, void* context, const char* name);

    // Modifiers.
    CConsoleEntry& SetRange(int32_t lower, int32_t upper);
    CConsoleEntry& SetRangeDword(uint32_t lower, uint32_t upper);
    CConsoleEntry& SetRangeFloat(float lower, float upper);
    // A one-bit variable: the value is whether any bit of mask is set in the target word.
    CConsoleEntry& SetBitMask(uint32_t mask);
    CConsoleEntry& SetDefaultArgument(int32_t value);
    CConsoleEntry& SetDefaultDword(uint32_t value);
    CConsoleEntry& SetDefaultFloat(float value);
    // The text must outlive the entry (a literal).
    CConsoleEntry& SetDefaultText(const char* value);
    CConsoleEntry& SetHelp(const char* help);

    // Appends a copy to the program's console (or the given one): 1, or 0 when an entry with the
    // same name (ignoring case) exists.
    int Register() const;
    int Register(CConsole& console) const;

    // Converts the argument, runs the command or sets/shows the variable and prints the result
    // line. 1 when done, 0 when the argument was refused (the reason printed).
    int Invoke(const char* argument) const;
    // Prints the entry's help line.
    void PrintHelp() const;

    const CRefString& GetName() const { return m_name; }
    const CRefString& GetHelp() const { return m_help; }
    uint32_t GetFlags() const { return m_flags; }
    uint32_t GetType() const { return m_flags & kConsoleTypeMask; }
    uint32_t GetResultType() const { return (m_flags >> kConsoleResultShift) & kConsoleTypeMask; }
    bool IsCommand() const { return (m_flags & kConsoleCommand) != 0; }
    UConsoleValue GetLower() const { return m_lower; }
    UConsoleValue GetUpper() const { return m_upper; }

private:
    friend class CConsole;

    enum class EHandler : uint8_t {
        None,
        Void,
        Int,
        Dword,
        Text,
        IntVoid,
        IntInt,
        IntText,
        IntTextCtx,
        VoidTextCtx,
    };

    void Make(uint32_t flags, const char* nameFormat, va_list args);
    void SetNaturalBounds();
    // Converts the argument text by the entry's type: 0 done, 1 bad, 2 out of range.
    int ConvertArgument(const char* text, UConsoleValue* out) const;
    // The value formatted by its type (empty for void).
    static void FormatValue(CRefString& out, uint32_t type, UConsoleValue value);
    void AppendBound(CRefString& out, UConsoleValue bound, bool lower) const;
    int Print(const char* text) const;

    CRefString m_name;
    CRefString m_help;
    uint32_t m_flags = 0;
    UConsoleValue m_lower{};
    UConsoleValue m_upper{};
    UConsoleValue m_default{};
    uint32_t m_bitMask = 0;
    void* m_target = nullptr; // the variable
    union {
        Handler v;
        HandlerInt i;
        HandlerDword d;
        HandlerText t;
        IntHandler iv;
        IntHandlerInt ii;
        IntHandlerText it;
        IntHandlerTextCtx itc;
        HandlerTextCtx vtc;
    } m_handler{};
    EHandler m_handlerKind = EHandler::None;
    void* m_context = nullptr;
    CConsole* m_console = nullptr; // set on the registered copy
};

// The type names of help lines ("void", "int", "DWORD", "float", "LPCTSTR"); "" for others.
const char* ConsoleTypeName(uint32_t type);
