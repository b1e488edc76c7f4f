/*
 * Expands printf-style formats, in 8-bit or UTF-16 text, into a TRefString. The estimating and the
 * writing walk take a format apart in the same way: ParseConversion reads what follows a percent
 * sign, FetchValue takes the argument, and then one adds up a length while the other writes
 * through CSink. Arguments come from a CFormatArgs source, either a va_list or a list of tagged
 * values, and each fetch moves that source on. A source used for both walks therefore has to
 * return to its first argument in between.
 */
#include "core/text/format.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "core/text/code_page.h"
#include "core/text/ref_string.h"

// ---- argument sources ----

CVaFormatArgs::CVaFormatArgs(va_list args)
{
    // Reading a va_list uses it up, so two copies are made: the Next functions advance m_current,
    // while m_start stays at the first argument for Rewind. The caller's own args is not advanced
    // and still needs the caller's va_end.
    va_copy(m_start, args);
    va_copy(m_current, args);
}

CVaFormatArgs::~CVaFormatArgs()
{
    va_end(m_current);
    va_end(m_start);
}

void CVaFormatArgs::Rewind()
{
    va_end(m_current);
    va_copy(m_current, m_start);
}

namespace {

// Cuts a fetched integer to the size the conversion names, then widens it again with or without
// its sign. An int of -1 stays -1 under %d, but gives 4294967295 under %u and 255 under %hhu; 300
// under %hhd becomes 44.
int64_t Narrow(int64_t value, EFormatSize size, bool isSigned)
{
    switch (size) {
    case EFormatSize::Char:
        return isSigned ? int64_t{static_cast<int8_t>(value)} : int64_t{static_cast<uint8_t>(value)};
    case EFormatSize::Short:
        return isSigned ? int64_t{static_cast<int16_t>(value)} : int64_t{static_cast<uint16_t>(value)};
    case EFormatSize::Default:
        return isSigned ? int64_t{static_cast<int32_t>(value)} : int64_t{static_cast<uint32_t>(value)};
    default:
        return value;
    }
}

} // namespace

int64_t CVaFormatArgs::NextInteger(EFormatSize size, bool isSigned)
{
    int64_t value;
    switch (size) {
    case EFormatSize::Long:
        value = va_arg(m_current, long);
        break;
    case EFormatSize::LongLong:
        value = va_arg(m_current, long long);
        break;
    case EFormatSize::Size:
        value = static_cast<int64_t>(va_arg(m_current, size_t));
        break;
    // Char and Short are fetched as int too, since C promotes smaller integers when they pass
    // through an ellipsis; Narrow then cuts them back.
    default:
        value = va_arg(m_current, int);
        break;
    }
    return Narrow(value, size, isSigned);
}

double CVaFormatArgs::NextDouble() { return va_arg(m_current, double); }
const char* CVaFormatArgs::NextNarrowText() { return va_arg(m_current, const char*); }
const char16_t* CVaFormatArgs::NextWideText() { return va_arg(m_current, const char16_t*); }
const void* CVaFormatArgs::NextPointer() { return va_arg(m_current, const void*); }

// Only the text pointer is kept, so the string has to stay alive and unchanged until the
// formatting is done.
SFormatArg::SFormatArg(const CRefString& text) : kind(EKind::Narrow), narrow(text.GetText()) {}
SFormatArg::SFormatArg(const CRefWString& text) : kind(EKind::Wide), wide(text.GetText()) {}

// Gives null once the arguments are used up, without moving past the end. The typed readers turn
// that into 0 or a null pointer, so a format with too many conversions prints zeros and "(null)"
// instead of reading beyond the list.
const SFormatArg* CFormatArgList::Next() { return m_next < m_count ? &m_args[m_next++] : nullptr; }

int64_t CFormatArgList::NextInteger(EFormatSize size, bool isSigned)
{
    const SFormatArg* arg = Next();
    if (arg == nullptr)
        return 0;
    // The argument is used up whatever its kind: a text given to %d yields 0, and the next
    // conversion still gets its own argument. A Double loses its fraction, so 3.9 gives 3.
    switch (arg->kind) {
    case SFormatArg::EKind::Integer:
        return Narrow(arg->integer, size, isSigned);
    case SFormatArg::EKind::Double:
        return Narrow(static_cast<int64_t>(arg->real), size, isSigned);
    default:
        return 0;
    }
}

double CFormatArgList::NextDouble()
{
    const SFormatArg* arg = Next();
    if (arg == nullptr)
        return 0.0;
    if (arg->kind == SFormatArg::EKind::Double)
        return arg->real;
    if (arg->kind == SFormatArg::EKind::Integer)
        return static_cast<double>(arg->integer);
    return 0.0;
}

const char* CFormatArgList::NextNarrowText()
{
    const SFormatArg* arg = Next();
    // A UTF-16 text is not converted here; asked for as 8-bit text it gives null, which EmitText
    // writes as "(null)".
    return arg != nullptr && arg->kind == SFormatArg::EKind::Narrow ? arg->narrow : nullptr;
}

const char16_t* CFormatArgList::NextWideText()
{
    const SFormatArg* arg = Next();
    return arg != nullptr && arg->kind == SFormatArg::EKind::Wide ? arg->wide : nullptr;
}

const void* CFormatArgList::NextPointer()
{
    const SFormatArg* arg = Next();
    if (arg == nullptr)
        return nullptr;
    switch (arg->kind) {
    case SFormatArg::EKind::Integer:
        return reinterpret_cast<const void*>(static_cast<uintptr_t>(arg->integer));
    case SFormatArg::EKind::Double:
        return nullptr;
    default:
        return arg->pointer;
    }
}

// ---- the formatter ----

namespace {

enum class ETextWidth : uint8_t { Default, Narrow, Wide };

struct SConversion {
    bool left = false, plus = false, space = false, zero = false, alt = false;
    int32_t width = 0;
    // -1 means that none was given, which differs from an explicit 0: %d of 0 prints "0", but %.0d
    // of 0 prints nothing.
    int32_t precision = -1;
    EFormatSize size = EFormatSize::Default;
    ETextWidth textWidth = ETextWidth::Default;
    char letter = 0;
};

// The argument a conversion took, fetched once whether the walk measures or writes.
struct SValue {
    int64_t integer = 0;
    double real = 0.0;
    const char* narrow = nullptr;
    const char16_t* wide = nullptr;
    bool isWide = false; // which text pointer a text or character conversion uses
    bool isText = false;
};

int32_t Clamp(int64_t value) { return value > kMaxFormatWidth ? kMaxFormatWidth : static_cast<int32_t>(value); }

// Read one conversion from p (just past the "%"); returns the position after its letter.
template <class C>
const C* ParseConversion(const C* p, CFormatArgs& args, SConversion& conv, int32_t& hashes)
{
    for (;; ++p) {
        if (*p == '-')
            conv.left = true;
        else if (*p == '+')
            conv.plus = true;
        else if (*p == ' ')
            conv.space = true;
        else if (*p == '0')
            conv.zero = true;
        else if (*p == '#') {
            conv.alt = true;
            ++hashes;
        } else
            break;
    }
    if (*p == '*') {
        int64_t w = args.NextInteger(EFormatSize::Default, true);
        // A negative width from an argument means left alignment, so %*d with -6 acts like %-6d.
        // The negation is done in 64 bits, where even the smallest int has a positive counterpart.
        if (w < 0) {
            conv.left = true;
            w = -w;
        }
        conv.width = Clamp(w);
        ++p;
    } else {
        int64_t w = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            w = w * 10 + (*p - '0') > kMaxFormatWidth ? kMaxFormatWidth : w * 10 + (*p - '0');
        conv.width = static_cast<int32_t>(w);
    }
    // A point without digits gives precision 0, while a negative value taken through * counts as
    // no precision at all.
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            int64_t prec = args.NextInteger(EFormatSize::Default, true);
            conv.precision = prec < 0 ? -1 : Clamp(prec);
            ++p;
        } else {
            int64_t prec = 0;
            for (; *p >= '0' && *p <= '9'; ++p)
                prec = prec * 10 + (*p - '0') > kMaxFormatWidth ? kMaxFormatWidth : prec * 10 + (*p - '0');
            conv.precision = static_cast<int32_t>(prec);
        }
    }
    // Prefixes build on each other: h gives Short and hh gives Char, l gives Long and ll gives
    // LongLong. For text and characters, h, l and w also choose the encoding.
    for (;;) {
        if (*p == 'h') {
            conv.size = conv.size == EFormatSize::Short ? EFormatSize::Char : EFormatSize::Short;
            conv.textWidth = ETextWidth::Narrow;
            ++p;
        } else if (*p == 'l' || *p == 'w') {
            conv.size = (conv.size == EFormatSize::Long && *p == 'l') ? EFormatSize::LongLong : EFormatSize::Long;
            conv.textWidth = ETextWidth::Wide;
            ++p;
        } else if (*p == 'L' || *p == 'q' || *p == 'j') {
            conv.size = EFormatSize::LongLong;
            ++p;
        } else if (*p == 'z' || *p == 't') {
            conv.size = EFormatSize::Size;
            ++p;
        } else if (*p == 'I') {
            if (p[1] == '6' && p[2] == '4') {
                conv.size = EFormatSize::LongLong;
                p += 3;
            } else if (p[1] == '3' && p[2] == '2') {
                conv.size = EFormatSize::Default;
                p += 3;
            } else {
                conv.size = EFormatSize::Size;
                ++p;
            }
        } else if (*p == 'F' || *p == 'N') {
            ++p;
        } else {
            break;
        }
    }
    auto letter = static_cast<std::make_unsigned_t<C>>(*p);
    // A letter outside ASCII is recorded as '?', which matches no conversion. Cut down to a byte,
    // the UTF-16 character 0x0164 would pass for 0x64, the letter d.
    conv.letter = letter == 0 ? 0 : (letter < 0x80 ? static_cast<char>(letter) : '?');
    // At the terminator the position stays put, so a format that ends inside a conversion also
    // ends the caller's loop.
    return *p != 0 ? p + 1 : p;
}

// Whether a text or character conversion in a format of width C reads UTF-16.
template <class C>
bool ReadsWide(const SConversion& conv)
{
    // An h, l or w prefix decides alone. Without one, the lower-case letter follows the width of
    // the format and the capital takes the other: in a UTF-16 format %s reads UTF-16 and %S reads
    // 8-bit text, in an 8-bit format the reverse.
    bool upper = conv.letter == 'S' || conv.letter == 'C';
    if (conv.textWidth == ETextWidth::Narrow)
        return false;
    if (conv.textWidth == ETextWidth::Wide)
        return true;
    return (sizeof(C) == 2) != upper;
}

// Takes the one argument the letter calls for, and none for an unknown letter or the end of the
// format. ParseConversion has taken the * values by then, so the order is width, precision, value
// in both walks.
template <class C>
SValue FetchValue(const SConversion& conv, CFormatArgs& args)
{
    SValue v;
    switch (conv.letter) {
    case 'd':
    case 'i':
        v.integer = args.NextInteger(conv.size, true);
        break;
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        v.integer = args.NextInteger(conv.size, false);
        break;
    case 'p':
        v.integer = static_cast<int64_t>(reinterpret_cast<uintptr_t>(args.NextPointer()));
        break;
    // The pointer argument of %n is taken so that later conversions stay in step, but nothing is
    // written through it.
    case 'n':
        args.NextPointer();
        break;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        v.real = args.NextDouble();
        break;
    case 'c':
    case 'C':
        v.isWide = ReadsWide<C>(conv);
        v.integer = args.NextInteger(EFormatSize::Default, false);
        break;
    case 's':
    case 'S':
        v.isText = true;
        v.isWide = ReadsWide<C>(conv);
        if (v.isWide)
            v.wide = args.NextWideText();
        else
            v.narrow = args.NextNarrowText();
        break;
    default:
        break;
    }
    return v;
}

int32_t TextValueLength(const SValue& v) { return v.isWide ? TextLength(v.wide) : TextLength(v.narrow); }

// Gives a rough length, not the exact one. Plain characters count 1 each and numbers get a flat
// allowance, so "x=%d" comes to 2 + 32 = 34 whatever the value is.
template <class C>
int32_t EstimateImpl(const C* format, CFormatArgs& args)
{
    int64_t total = 0;
    if (format == nullptr)
        return 0;
    for (const C* p = format; *p != 0;) {
        if (*p != '%' || p[1] == '%') {
            p += *p == '%' ? 2 : 1;
            ++total;
            continue;
        }
        SConversion conv;
        int32_t hashes = 0;
        p = ParseConversion(p + 1, args, conv, hashes);
        SValue v = FetchValue<C>(conv, args);
        total += 2 * hashes;
        int32_t item = 0;
        switch (conv.letter) {
        case 'c':
        case 'C':
        case 's':
        case 'S':
            if (conv.letter == 'c' || conv.letter == 'C')
                item = 2;
            else if (v.isWide ? v.wide == nullptr : v.narrow == nullptr)
                item = 6;
            else
                item = TextValueLength(v) > 0 ? TextValueLength(v) : 1;
            if (conv.precision > 0 && item > conv.precision)
                item = conv.precision;
            if (item < conv.width)
                item = conv.width;
            break;
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
        case 'p':
            item = conv.width + (conv.precision > 0 ? conv.precision : 0);
            item = item > 32 ? item : 32;
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            item = conv.width + (conv.precision > 0 ? conv.precision : 0);
            item = item > 128 ? item : 128;
            break;
        case 'n':
        case 0:
            break;
        default:
            item = 1;
            break;
        }
        total += item;
    }
    return total > INT32_MAX / 4 ? INT32_MAX / 4 : static_cast<int32_t>(total);
}

// Collects output in a small buffer and appends it to the string in pieces.
template <class C>
class CSink {
public:
    explicit CSink(TRefString<C>& out) : m_out(out) {}
    // The last piece reaches the string only here, so out is complete once the sink has gone out
    // of scope.
    ~CSink() { Flush(); }

    void Put(C ch)
    {
        if (m_used == kSize)
            Flush();
        m_buffer[m_used++] = ch;
    }
    void Repeat(C ch, int32_t n)
    {
        for (; n > 0; --n)
            Put(ch);
    }
    void Flush()
    {
        m_out.Append(m_buffer, m_used);
        m_used = 0;
    }

private:
    static constexpr int32_t kSize = 256;
    TRefString<C>& m_out;
    C m_buffer[kSize];
    int32_t m_used = 0;
};

// Writes body (already converted to C) with sign/prefix, zero padding and width.
template <class C>
void Emit(CSink<C>& sink, const SConversion& conv, const char* prefix, int32_t zeros, const char* body,
          int32_t bodyLength, bool zeroPadAllowed)
{
    int32_t prefixLength = static_cast<int32_t>(std::strlen(prefix));
    // The prefix and the precision zeros count toward the width. %+06d of 42 has length 3, so
    // three padding zeros go between sign and digits: "+00042". %8.3d of 5 becomes 005, also
    // length 3, with five spaces in front.
    int32_t length = prefixLength + zeros + bodyLength;
    int32_t pad = conv.width > length ? conv.width - length : 0;
    bool padZero = conv.zero && !conv.left && zeroPadAllowed;
    if (!conv.left && !padZero)
        sink.Repeat(' ', pad);
    for (int32_t i = 0; i < prefixLength; ++i)
        sink.Put(static_cast<C>(static_cast<uint8_t>(prefix[i])));
    if (padZero)
        sink.Repeat('0', pad);
    sink.Repeat('0', zeros);
    for (int32_t i = 0; i < bodyLength; ++i)
        sink.Put(static_cast<C>(static_cast<uint8_t>(body[i])));
    if (conv.left)
        sink.Repeat(' ', pad);
}

template <class C>
void EmitInteger(CSink<C>& sink, const SConversion& conv, const SValue& v)
{
    bool isSigned = conv.letter == 'd' || conv.letter == 'i';
    bool negative = isSigned && v.integer < 0;
    // Negating in unsigned arithmetic also works for the smallest int64_t, whose magnitude has no
    // signed counterpart.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(v.integer) : static_cast<uint64_t>(v.integer);
    unsigned base = 10;
    const char* digitsOf = "0123456789abcdef";
    if (conv.letter == 'o')
        base = 8;
    else if (conv.letter == 'x')
        base = 16;
    else if (conv.letter == 'X' || conv.letter == 'p') {
        base = 16;
        digitsOf = "0123456789ABCDEF";
    }
    char digits[24];
    int32_t n = 0;
    // Digits come out lowest first and are turned round below. Zero gives no digits here; its
    // single 0 comes from the default precision of 1, by way of zeros.
    for (uint64_t m = magnitude; m != 0; m /= base)
        digits[n++] = digitsOf[m % base];
    char body[24];
    for (int32_t i = 0; i < n; ++i)
        body[i] = digits[n - 1 - i];

    int32_t precision = conv.precision;
    // Pointers are filled up to two hex digits per byte, 16 where a pointer has 8 bytes, whatever
    // precision the format names.
    if (conv.letter == 'p')
        precision = 2 * static_cast<int32_t>(sizeof(void*));
    else if (precision < 0)
        precision = 1;
    int32_t zeros = precision > n ? precision - n : 0;

    // A minus sign wins over the plus flag, and plus over space. For octal, # only ensures a
    // leading 0: %#o of 8 gives 010, while %#.4o already has precision zeros and stays 0010.
    const char* prefix = "";
    if (negative)
        prefix = "-";
    else if (isSigned && conv.plus)
        prefix = "+";
    else if (isSigned && conv.space)
        prefix = " ";
    else if (conv.alt && magnitude != 0 && conv.letter == 'x')
        prefix = "0x";
    else if (conv.alt && magnitude != 0 && conv.letter == 'X')
        prefix = "0X";
    else if (conv.alt && conv.letter == 'o' && zeros == 0)
        prefix = "0";
    // An explicit precision switches zero padding off, as in C: %06.3d of 5 gives three spaces and
    // then 005.
    Emit(sink, conv, prefix, zeros, body, n, conv.precision < 0);
}

template <class C>
void EmitFloat(CSink<C>& sink, const SConversion& conv, const SValue& v)
{
    // The standard library renders the digits; the format here is built from the parsed flags
    // only, never from the caller's text.
    char spec[16];
    int32_t n = 0;
    spec[n++] = '%';
    if (conv.left)
        spec[n++] = '-';
    if (conv.plus)
        spec[n++] = '+';
    if (conv.space)
        spec[n++] = ' ';
    if (conv.zero)
        spec[n++] = '0';
    if (conv.alt)
        spec[n++] = '#';
    spec[n++] = '*';
    spec[n++] = '.';
    spec[n++] = '*';
    spec[n++] = conv.letter;
    spec[n] = 0;
    int precision = conv.precision < 0 ? 6 : conv.precision;
    char small[160];
    int length = std::snprintf(small, sizeof small, spec, conv.width, precision, v.real);
    if (length < 0)
        return;
    // snprintf returns the full length even when the text did not fit. A result of 160 or more was
    // cut short, since the terminator needs a place too, and is rendered again in a heap buffer of
    // the right size.
    if (static_cast<size_t>(length) < sizeof small) {
        for (int i = 0; i < length; ++i)
            sink.Put(static_cast<C>(static_cast<uint8_t>(small[i])));
        return;
    }
    auto* big = new char[static_cast<size_t>(length) + 1];
    std::snprintf(big, static_cast<size_t>(length) + 1, spec, conv.width, precision, v.real);
    for (int i = 0; i < length; ++i)
        sink.Put(static_cast<C>(static_cast<uint8_t>(big[i])));
    delete[] big;
}

// One source character becomes exactly one unit of C, so a length measured on the source text also
// holds for the output and its padding.
template <class C>
C ConvertChar(bool fromWide, int64_t value)
{
    if constexpr (sizeof(C) == 1)
        return fromWide ? static_cast<C>(WideCharToCodePage(static_cast<char16_t>(value))) : static_cast<C>(value);
    else
        return fromWide ? static_cast<C>(value) : CodePageCharToWide(static_cast<uint8_t>(value));
}

template <class C>
void EmitText(CSink<C>& sink, const SConversion& conv, const SValue& v)
{
    static const char kNull[] = "(null)";
    bool isNull = v.isWide ? v.wide == nullptr : v.narrow == nullptr;
    int32_t length = isNull ? 6 : TextValueLength(v);
    if (conv.precision >= 0 && length > conv.precision)
        length = conv.precision;
    int32_t pad = conv.width > length ? conv.width - length : 0;
    if (!conv.left)
        sink.Repeat(conv.zero ? '0' : ' ', pad);
    for (int32_t i = 0; i < length; ++i) {
        if (isNull)
            sink.Put(static_cast<C>(kNull[i]));
        else if (v.isWide)
            sink.Put(ConvertChar<C>(true, v.wide[i]));
        else
            sink.Put(ConvertChar<C>(false, static_cast<uint8_t>(v.narrow[i])));
    }
    if (conv.left)
        sink.Repeat(' ', pad);
}

template <class C>
void FormatImpl(TRefString<C>& out, const C* format, CFormatArgs& args)
{
    if (format == nullptr)
        return;
    CSink<C> sink(out);
    for (const C* p = format; *p != 0;) {
        if (*p != '%') {
            sink.Put(*p++);
            continue;
        }
        // Only a percent sign directly after the first is taken here. In %5% the second one
        // arrives as an unknown letter, and the default case writes it without padding.
        if (p[1] == '%') {
            sink.Put('%');
            p += 2;
            continue;
        }
        SConversion conv;
        int32_t hashes = 0;
        p = ParseConversion(p + 1, args, conv, hashes);
        SValue v = FetchValue<C>(conv, args);
        switch (conv.letter) {
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
        case 'p':
            EmitInteger(sink, conv, v);
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            EmitFloat(sink, conv, v);
            break;
        case 'c':
        case 'C': {
            int32_t pad = conv.width > 1 ? conv.width - 1 : 0;
            if (!conv.left)
                sink.Repeat(' ', pad);
            sink.Put(ConvertChar<C>(v.isWide, v.integer));
            if (conv.left)
                sink.Repeat(' ', pad);
            break;
        }
        case 's':
        case 'S':
            EmitText(sink, conv, v);
            break;
        case 'n':
        case 0:
            break;
        default:
            sink.Put(p[-1]); // unknown conversion: the letter itself
            break;
        }
    }
}

} // namespace

int32_t EstimateFormatLength(const char* format, CFormatArgs& args) { return EstimateImpl(format, args); }
int32_t EstimateFormatLength(const char16_t* format, CFormatArgs& args) { return EstimateImpl(format, args); }
void FormatAppend(TRefString<char>& out, const char* format, CFormatArgs& args) { FormatImpl(out, format, args); }
void FormatAppend(TRefString<char16_t>& out, const char16_t* format, CFormatArgs& args)
{
    FormatImpl(out, format, args);
}

void FormatList(TRefString<char>& out, const char* format, std::initializer_list<SFormatArg> args)
{
    // The arguments live until the end of the caller's full expression, which covers the
    // FormatArgs call; the list must not be used after that.
    CFormatArgList list(args.begin(), static_cast<int32_t>(args.size()));
    out.FormatArgs(format, list);
}

void FormatList(TRefString<char16_t>& out, const char16_t* format, std::initializer_list<SFormatArg> args)
{
    CFormatArgList list(args.begin(), static_cast<int32_t>(args.size()));
    out.FormatArgs(format, list);
}
