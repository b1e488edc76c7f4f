/*
 * Builds, runs and describes console entries. A Make function resets an entry and gives it a name,
 * flags and either a variable pointer or a handler; the Set functions then refine bounds, default
 * and help, so they have to follow it. Invoke converts the argument text to a typed value, checks
 * it against the bounds, then calls the handler or writes the variable and prints the outcome. The
 * type bits in m_flags decide which member of a value is the valid one.
 */
#include "core/console/console_entry.h"

#include <cfloat>
#include <cstdarg>
#include <cstring>

#include "core/console/console.h"
#include "core/console/console_parse.h"
#include "core/text/format.h"

namespace {

// Equal to CConsole::kMaxLineLength: a longer name could not be called, since ExecuteLine refuses
// longer lines.
constexpr int32_t kMaxNameLength = 259;

// The name format's arguments with the context in front (the context maker's convention).
class CContextFirstArgs final : public CFormatArgs {
public:
    CContextFirstArgs(void* context, va_list rest) : m_context(context), m_rest(rest) {}

    int64_t NextInteger(EFormatSize size, bool isSigned) override
    {
        return TakeContext() ? static_cast<int64_t>(reinterpret_cast<intptr_t>(m_context))
                             : m_rest.NextInteger(size, isSigned);
    }
    double NextDouble() override { return TakeContext() ? 0.0 : m_rest.NextDouble(); }
    const char* NextNarrowText() override
    {
        // Read as text, the context must itself point at a terminated string; for any other
        // context the name format needs a pointer or integer conversion first.
        return TakeContext() ? static_cast<const char*>(m_context) : m_rest.NextNarrowText();
    }
    const char16_t* NextWideText() override
    {
        return TakeContext() ? static_cast<const char16_t*>(m_context) : m_rest.NextWideText();
    }
    const void* NextPointer() override { return TakeContext() ? m_context : m_rest.NextPointer(); }
    void Rewind() override
    {
        m_taken = false;
        m_rest.Rewind();
    }

private:
    // True for the first value asked for, whichever Next method asks. With the format "Obj%p.%d"
    // the context fills %p and the first variadic argument fills %d.
    bool TakeContext()
    {
        bool first = !m_taken;
        m_taken = true;
        return first;
    }

    void* m_context;
    bool m_taken = false;
    CVaFormatArgs m_rest;
};

void CutName(CRefString& name)
{
    if (name.GetLength() > kMaxNameLength) {
        CRefString cut;
        name.Left(cut, kMaxNameLength);
        name = cut;
    }
}

} // namespace

const char* ConsoleTypeName(uint32_t type)
{
    switch (type) {
    case eConsoleVoid:
        return "void";
    case eConsoleInt:
        return "int";
    case eConsoleDword:
        return "DWORD";
    case eConsoleFloat:
        return "float";
    case eConsoleText:
        return "LPCTSTR";
    default:
        return "";
    }
}

CConsoleEntry::CConsoleEntry() = default;

void CConsoleEntry::Make(uint32_t flags, const char* nameFormat, va_list args)
{
    m_name.FormatV(nameFormat != nullptr ? nameFormat : "", args);
    CutName(m_name);
    m_help.Empty();
    m_flags = flags;
    m_bitMask = 0;
    m_default = {};
    m_target = nullptr;
    m_handlerKind = EHandler::None;
    m_context = nullptr;
    SetNaturalBounds();
}

// Sets the widest bounds of the type held in m_flags, so the flags must be set before the call.
// AppendBound compares against the same values to tell whether a bound was narrowed.
void CConsoleEntry::SetNaturalBounds()
{
    switch (GetType()) {
    case eConsoleInt:
        m_lower.i = INT32_MIN;
        m_upper.i = INT32_MAX;
        break;
    case eConsoleDword:
        m_lower.u = 0;
        m_upper.u = UINT32_MAX;
        break;
    case eConsoleFloat:
        m_lower.f = -FLT_MAX;
        m_upper.f = FLT_MAX;
        break;
    case eConsoleText:
        m_lower.text = "";
        m_upper.text = "";
        break;
    default:
        m_lower = {};
        m_upper = {};
        break;
    }
}

// Each use defines one variadic maker. The assign step has to come after Make, which clears the
// target and the handler kind.
#define CONSOLE_MAKER(Name, TargetType, flags, assign)                                                                 \
    CConsoleEntry& CConsoleEntry::Name(TargetType target, const char* nameFormat, ...)                                 \
    {                                                                                                                  \
        va_list args;                                                                                                  \
        va_start(args, nameFormat);                                                                                    \
        Make(flags, nameFormat, args);                                                                                 \
        va_end(args);                                                                                                  \
        assign;                                                                                                        \
        return *this;                                                                                                  \
    }

// Flags, target type and handler kind on a line must agree: Invoke converts the argument and casts
// m_target by the type in the flags, but picks the handler call by the kind alone.
CONSOLE_MAKER(MakeIntVariable, int32_t*, 0x002, m_target = target)
CONSOLE_MAKER(MakeDwordVariable, uint32_t*, 0x003, m_target = target)
CONSOLE_MAKER(MakeFloatVariable, float*, 0x004, m_target = target)
CONSOLE_MAKER(MakeCommand, Handler, 0x811, (m_handler.v = target, m_handlerKind = EHandler::Void))
CONSOLE_MAKER(MakeCommandInt, HandlerInt, 0x812, (m_handler.i = target, m_handlerKind = EHandler::Int))
CONSOLE_MAKER(MakeCommandDword, HandlerDword, 0x813, (m_handler.d = target, m_handlerKind = EHandler::Dword))
CONSOLE_MAKER(MakeCommandString, HandlerText, 0x815, (m_handler.t = target, m_handlerKind = EHandler::Text))
CONSOLE_MAKER(MakeIntCommand, IntHandler, 0x821, (m_handler.iv = target, m_handlerKind = EHandler::IntVoid))
CONSOLE_MAKER(MakeIntCommandInt, IntHandlerInt, 0x822, (m_handler.ii = target, m_handlerKind = EHandler::IntInt))
CONSOLE_MAKER(MakeIntCommandString, IntHandlerText, 0x825, (m_handler.it = target, m_handlerKind = EHandler::IntText))

#undef CONSOLE_MAKER

CConsoleEntry& CConsoleEntry::MakeIntCommandStringCtx(IntHandlerTextCtx handler, void* context, const char* nameFormat,
                                                      ...)
{
    va_list args;
    va_start(args, nameFormat);
    m_name.Empty();
    {
        // Scoped so that formatArgs, which draws on args, is gone before va_end.
        CContextFirstArgs formatArgs(context, args);
        FormatAppend(m_name, nameFormat != nullptr ? nameFormat : "", formatArgs);
    }
    va_end(args);
    CRefString name = m_name;
    CutName(name);
    m_help.Empty();
    // The same flags as MakeIntCommandString, so arguments are treated alike; the handler kind
    // alone makes Invoke pass the context.
    m_flags = 0x825;
    m_bitMask = 0;
    m_default = {};
    m_target = nullptr;
    SetNaturalBounds();
    m_name = name;
    m_handler.itc = handler;
    m_handlerKind = EHandler::IntTextCtx;
    // Kept as a bare pointer and shared by the copy that Register makes, so the context must
    // outlive the registered entry.
    m_context = context;
    return *this;
}

CConsoleEntry& CConsoleEntry::MakeCommandStringCtx(HandlerTextCtx handler, void* context, const char* name)
{
    // Here the name is taken literally, not as a format, so a percent sign stands for itself.
    m_name = name != nullptr ? name : "";
    CutName(m_name);
    m_help.Empty();
    m_flags = 0x815;
    m_bitMask = 0;
    m_default = {};
    m_target = nullptr;
    SetNaturalBounds();
    m_handler.vtc = handler;
    m_handlerKind = EHandler::VoidTextCtx;
    m_context = context;
    return *this;
}

// Writes the int member of the bounds, so it belongs on an int entry. Both ends are themselves
// allowed values.
CConsoleEntry& CConsoleEntry::SetRange(int32_t lower, int32_t upper)
{
    m_lower.i = lower;
    m_upper.i = upper;
    return *this;
}

CConsoleEntry& CConsoleEntry::SetRangeDword(uint32_t lower, uint32_t upper)
{
    m_lower.u = lower;
    m_upper.u = upper;
    return *this;
}

CConsoleEntry& CConsoleEntry::SetRangeFloat(float lower, float upper)
{
    m_lower.f = lower;
    m_upper.f = upper;
    return *this;
}

CConsoleEntry& CConsoleEntry::SetBitMask(uint32_t mask)
{
    m_bitMask = mask;
    // Bounds 0 and 1 in the entry's own type.
    if (GetType() == eConsoleFloat) {
        m_lower.f = 0.0f;
        m_upper.f = 1.0f;
    } else {
        m_lower.u = 0;
        m_upper.u = 1;
    }
    m_flags |= kConsoleBitFlag;
    return *this;
}

CConsoleEntry& CConsoleEntry::SetDefaultArgument(int32_t value)
{
    // Invoke uses the default without ConvertArgument's range check, so a default outside the
    // bounds would still reach the handler.
    m_default.i = value;
    m_flags |= kConsoleHasDefault;
    return *this;
}

CConsoleEntry& CConsoleEntry::SetDefaultDword(uint32_t value)
{
    m_default.u = value;
    m_flags |= kConsoleHasDefault;
    return *this;
}

CConsoleEntry& CConsoleEntry::SetDefaultFloat(float value)
{
    m_default.f = value;
    m_flags |= kConsoleHasDefault;
    return *this;
}

CConsoleEntry& CConsoleEntry::SetDefaultText(const char* value)
{
    // Only the pointer is kept, unlike the help text, so the string must outlive the entry and its
    // copies.
    m_default.text = value != nullptr ? value : "";
    m_flags |= kConsoleHasDefault;
    return *this;
}

CConsoleEntry& CConsoleEntry::SetHelp(const char* help)
{
    m_help = help != nullptr ? help : "";
    return *this;
}

int CConsoleEntry::Register() const { return Register(Console()); }

int CConsoleEntry::Register(CConsole& console) const { return console.Register(*this); }

int CConsoleEntry::Print(const char* text) const { return m_console != nullptr ? m_console->PrintF("%s", text) : 0; }

// Returns 0 for a usable value, 1 for text that does not parse and 2 for a value outside the
// bounds; Invoke turns 1 and 2 into different messages. The range is checked only after a
// successful parse.
int CConsoleEntry::ConvertArgument(const char* text, UConsoleValue* out) const
{
    switch (GetType()) {
    case eConsoleInt: {
        int r = ParseConsoleInt(text, &out->i);
        if (r == 0 && (out->i < m_lower.i || out->i > m_upper.i))
            r = 2;
        return r;
    }
    case eConsoleDword: {
        int r = ParseConsoleDword(text, &out->u);
        if (r == 0 && (out->u < m_lower.u || out->u > m_upper.u))
            r = 2;
        return r;
    }
    case eConsoleFloat: {
        int r = ParseConsoleFloat(text, &out->f);
        if (r == 0 && (out->f < m_lower.f || out->f > m_upper.f))
            r = 2;
        return r;
    }
    case eConsoleText:
        // Not copied: the pointer refers to the caller's argument, so a handler that wants to keep
        // the text must copy it.
        out->text = text;
        return 0;
    default:
        out->u = 0;
        return 0;
    }
}

void CConsoleEntry::FormatValue(CRefString& out, uint32_t type, UConsoleValue value)
{
    switch (type) {
    case eConsoleInt:
        out.Format("%i", value.i);
        break;
    case eConsoleDword:
        out.Format("%u", value.u);
        break;
    case eConsoleFloat:
        out.Format("%f", static_cast<double>(value.f));
        break;
    case eConsoleText:
        out.Format("\"%s\"", value.text != nullptr ? value.text : "");
        break;
    default:
        out.Empty();
        break;
    }
}

// Returns 1 once a command has run or a variable has been shown. A handler's own result is only
// printed, so a handler returning 0 still yields 1; 0 means that the argument was refused or
// missing.
int CConsoleEntry::Invoke(const char* argument) const
{
    if (argument == nullptr)
        argument = "";
    const uint32_t type = GetType();
    UConsoleValue value{};
    bool given = false; // a value reaches the handler or the variable
    if (*argument != 0) {
        if ((m_flags & kConsoleNoArgument) != 0) {
            Print("Bad arguments\n");
            return 0;
        }
        int r = ConvertArgument(argument, &value);
        if (r == 1) {
            Print("Bad arguments\n");
            return 0;
        }
        if (r == 2) {
            Print("Value not in range\n");
            return 0;
        }
        given = type != eConsoleVoid;
    } else if (type == eConsoleVoid) {
        value.u = 0;
    } else if ((m_flags & kConsoleHasDefault) != 0) {
        // For a variable this means that its bare name stores the default.
        value = m_default;
        given = true;
    } else if (IsCommand()) {
        // Only commands need a value; a variable without one falls through and is just shown.
        Print("Not enough arguments\n");
        return 0;
    }

    CRefString line;
    CRefString text;
    if (IsCommand()) {
        UConsoleValue result{};
        switch (m_handlerKind) {
        case EHandler::Void:
            m_handler.v();
            break;
        case EHandler::Int:
            m_handler.i(value.i);
            break;
        case EHandler::Dword:
            m_handler.d(value.u);
            break;
        case EHandler::Text:
            m_handler.t(value.text);
            break;
        case EHandler::IntVoid:
            result.i = m_handler.iv();
            break;
        case EHandler::IntInt:
            result.i = m_handler.ii(value.i);
            break;
        case EHandler::IntText:
            result.i = m_handler.it(value.text);
            break;
        case EHandler::IntTextCtx:
            result.i = m_handler.itc(m_context, value.text);
            break;
        case EHandler::VoidTextCtx:
            m_handler.vtc(m_context, value.text);
            break;
        case EHandler::None:
            break;
        }
        // Built after the handler returns, so the handler's own output comes first. An int command
        // Foo run with 3 and returning 7 prints "Foo(3) -> 7".
        line = m_name;
        line += "(";
        FormatValue(text, (m_flags & kConsoleNoArgument) != 0 ? eConsoleVoid : type, value);
        line += text;
        line += ") -> ";
        uint32_t resultType = GetResultType();
        // Handlers fill only the int member of result, so a text result type is shown as nothing
        // instead of reading that member as a pointer.
        FormatValue(text, resultType == eConsoleText ? eConsoleVoid : resultType, result);
        line += text;
        line += "\n";
        Print(line.GetText());
        return 1;
    }

    UConsoleValue shown{};
    if ((m_flags & kConsoleBitFlag) != 0) {
        // A bit entry treats its target as a 32-bit word whatever the entry's type; the type only
        // decides how 0 and 1 are read and shown.
        auto* word = static_cast<uint32_t*>(m_target);
        if (given) {
            // With mask 0x4 and a word of 0x3, the argument 1 gives 0x7 and 0 brings back 0x3;
            // bits outside the mask keep their values.
            bool set = type == eConsoleFloat ? value.f != 0.0f : value.u != 0;
            *word = set ? (*word | m_bitMask) : (*word & ~m_bitMask);
        }
        bool on = (*word & m_bitMask) != 0;
        if (type == eConsoleFloat)
            shown.f = on ? 1.0f : 0.0f;
        else
            shown.u = on ? 1 : 0;
    } else {
        switch (type) {
        case eConsoleInt:
            if (given)
                *static_cast<int32_t*>(m_target) = value.i;
            shown.i = *static_cast<int32_t*>(m_target);
            break;
        case eConsoleDword:
            if (given)
                *static_cast<uint32_t*>(m_target) = value.u;
            shown.u = *static_cast<uint32_t*>(m_target);
            break;
        case eConsoleFloat:
            if (given)
                *static_cast<float*>(m_target) = value.f;
            shown.f = *static_cast<float*>(m_target);
            break;
        default:
            break;
        }
    }
    line = m_name;
    line += " = ";
    FormatValue(text, type, shown);
    line += text;
    line += "\n";
    Print(line.GetText());
    return 1;
}

void CConsoleEntry::AppendBound(CRefString& out, UConsoleValue bound, bool lower) const
{
    CConsoleEntry natural;
    natural.m_flags = m_flags & kConsoleTypeMask;
    natural.SetNaturalBounds();
    UConsoleValue n = lower ? natural.m_lower : natural.m_upper;
    // Comparing through the unsigned member compares the raw 32 bits, which serves int and float
    // bounds as well. Text is excluded first, because its bounds are pointers.
    if (GetType() == eConsoleText || bound.u == n.u)
        return;
    CRefString text;
    FormatValue(text, GetType(), bound);
    out += text;
}

// An int command Foo with an int argument, default 5, range 0 to 10 and help "size" prints "int
// Foo(int=5) [0,10] - size".
void CConsoleEntry::PrintHelp() const
{
    const uint32_t type = GetType();
    const bool noArgument = (m_flags & kConsoleNoArgument) != 0;
    CRefString line = ConsoleTypeName(IsCommand() ? GetResultType() : type);
    line += " ";
    line += m_name;
    if (IsCommand()) {
        line += "(";
        line += ConsoleTypeName(noArgument ? static_cast<uint32_t>(eConsoleVoid) : type);
    } else {
        line += " ";
    }
    if ((m_flags & kConsoleHasDefault) != 0 && !noArgument) {
        CRefString text;
        FormatValue(text, type, m_default);
        line += "=";
        line += text;
    }
    line += IsCommand() ? ") " : " ";
    CRefString range;
    AppendBound(range, m_lower, true);
    range += ",";
    AppendBound(range, m_upper, false);
    // With no narrowed bound the range is just ",", so length 1 means nothing to show. An int
    // range of 0 to 100 gives "[0,100]"; a DWORD range of 0 to 100 gives "[,100]", as 0 is its
    // natural lower bound.
    if (range.GetLength() > 1) {
        line += "[";
        line += range;
        line += "]";
    }
    line += " ";
    if (!m_help.IsEmpty()) {
        line += "- ";
        line += m_help;
    }
    line += "\n";
    Print(line.GetText());
}
