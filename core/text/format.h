#pragma once
// The program's own "%" formatter for 8-bit and UTF-16 text. It knows the conversions the game
// uses (d i o u x X p c C s S e E f g G n %), the flags blank + - 0 #, width and precision
// (digits or *) and the size prefixes h hh l ll L I I32 I64 w z j t F N.
//   - In an 8-bit format %s is 8-bit text and %S, %ls, %ws UTF-16 text; in a UTF-16 format %s is
//     UTF-16 text and %S, %hs 8-bit text. %c and %C follow the same rule. Text of the other width
//     is converted with the code page (code_page.h).
//   - %n consumes its pointer and writes nothing; a null text prints "(null)"; %p prints the
//     pointer as upper-case hex digits; an unknown conversion letter is copied as it is.
//   - Widths and precisions are limited to kMaxFormatWidth.
//
// Arguments come from a CFormatArgs source: CVaFormatArgs reads a C argument list (for formats
// written in the program), CFormatArgList reads a typed list and answers 0 or null once it runs
// out or when a kind does not match. Text from outside the program (translations, scripts, the
// network) is only ever used as a format with a typed list, so that no format can read what was
// not passed.

#include <cstdarg>
#include <cstdint>
#include <initializer_list>

class CRefString;
class CRefWString;
template <class C>
class TRefString;

constexpr int32_t kMaxFormatWidth = 4096;

enum class EFormatSize : uint8_t { Default, Char, Short, Long, LongLong, Size };

class CFormatArgs {
public:
    virtual ~CFormatArgs() = default;
    // The next integer argument, read at the given size and sign- or zero-extended.
    virtual int64_t NextInteger(EFormatSize size, bool isSigned) = 0;
    virtual double NextDouble() = 0;
    virtual const char* NextNarrowText() = 0;
    virtual const char16_t* NextWideText() = 0;
    virtual const void* NextPointer() = 0;
    // Start again from the first argument.
    virtual void Rewind() = 0;
};

class CVaFormatArgs final : public CFormatArgs {
public:
    explicit CVaFormatArgs(va_list args);
    ~CVaFormatArgs() override;
    CVaFormatArgs(const CVaFormatArgs&) = delete;
    CVaFormatArgs& operator=(const CVaFormatArgs&) = delete;

    int64_t NextInteger(EFormatSize size, bool isSigned) override;
    double NextDouble() override;
    const char* NextNarrowText() override;
    const char16_t* NextWideText() override;
    const void* NextPointer() override;
    void Rewind() override;

private:
    va_list m_start;
    va_list m_current;
};

// One typed argument. Texts are borrowed: they must outlive the formatting call.
struct SFormatArg {
    enum class EKind : uint8_t { Integer, Double, Narrow, Wide, Pointer };

    SFormatArg(int value) : kind(EKind::Integer), integer(value) {}
    SFormatArg(unsigned value) : kind(EKind::Integer), integer(value) {}
    SFormatArg(long value) : kind(EKind::Integer), integer(value) {}
    SFormatArg(unsigned long value) : kind(EKind::Integer), integer(static_cast<int64_t>(value)) {}
    SFormatArg(long long value) : kind(EKind::Integer), integer(value) {}
    SFormatArg(unsigned long long value) : kind(EKind::Integer), integer(static_cast<int64_t>(value)) {}
    SFormatArg(double value) : kind(EKind::Double), real(value) {}
    SFormatArg(const char* text) : kind(EKind::Narrow), narrow(text) {}
    SFormatArg(const char16_t* text) : kind(EKind::Wide), wide(text) {}
    SFormatArg(const CRefString& text);
    SFormatArg(const CRefWString& text);
    SFormatArg(const void* value) : kind(EKind::Pointer), pointer(value) {}

    EKind kind;
    union {
        int64_t integer;
        double real;
        const char* narrow;
        const char16_t* wide;
        const void* pointer;
    };
};

class CFormatArgList final : public CFormatArgs {
public:
    CFormatArgList(const SFormatArg* args, int32_t count) : m_args(args), m_count(count) {}

    int64_t NextInteger(EFormatSize size, bool isSigned) override;
    double NextDouble() override;
    const char* NextNarrowText() override;
    const char16_t* NextWideText() override;
    const void* NextPointer() override;
    void Rewind() override { m_next = 0; }

private:
    const SFormatArg* Next();

    const SFormatArg* m_args;
    int32_t m_count;
    int32_t m_next = 0;
};

// The length the format needs, as the string formatter sizes its block: ordinary characters
// count 1, "#" adds 2, characters 2, texts their length (at least 1, 6 when null), both at least
// the width and at most the precision, integers max(32, width + precision), floating values
// max(128, width + precision). Walks (consumes) the arguments.
int32_t EstimateFormatLength(const char* format, CFormatArgs& args);
int32_t EstimateFormatLength(const char16_t* format, CFormatArgs& args);

// out = the format filled from a typed list: the safe form for formats from outside the program.
void FormatList(TRefString<char>& out, const char* format, std::initializer_list<SFormatArg> args);
void FormatList(TRefString<char16_t>& out, const char16_t* format, std::initializer_list<SFormatArg> args);

// Append the formatted text to out. A null format appends nothing.
void FormatAppend(TRefString<char>& out, const char* format, CFormatArgs& args);
void FormatAppend(TRefString<char16_t>& out, const char16_t* format, CFormatArgs& args);
