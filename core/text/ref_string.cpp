/*
 * Implements reference-counted, copy-on-write text in 8-bit and UTF-16 form. A string is one
 * pointer to a block whose header holds the count, length and capacity and is followed by the
 * zero-terminated text. Copies share the block; editing methods such as SetAt, Append and TrimLeft
 * write in place only when the count is 1 and otherwise switch to a new block. Substrings, joins
 * and conversions build their result before the target lets go of its old block, so source and
 * target may be the same string. Direct writing goes through GetBuffer and must end with
 * ReleaseBuffer, which sets the length again.
 */
#include "core/text/ref_string.h"

#include <cstring>

#include "core/app/memory.h"
#include "core/text/code_page.h"
#include "core/text/format.h"

namespace {

// The shared empty blocks: constant-initialised, so they exist before any static initialiser
// runs, and never counted or freed.
struct SEmptyBlock {
    // The text must directly follow the header, because TextOf finds it at block + 1.
    SRefStringBlock header;
    char16_t text[2];
};
constinit SEmptyBlock g_emptyNarrow{{-1, 0, 0}, {0, 0}};
constinit SEmptyBlock g_emptyWide{{-1, 0, 0}, {0, 0}};

template <class C>
SRefStringBlock* EmptyBlock()
{
    return sizeof(C) == 1 ? &g_emptyNarrow.header : &g_emptyWide.header;
}

// Valid for heap blocks and the shared empty ones alike, as both place the text right behind the
// header.
template <class C>
C* TextOf(SRefStringBlock* block)
{
    return reinterpret_cast<C*>(block + 1);
}

// A block of capacity n, zero-filled, count 1: 2n + 16 bytes for either width.
template <class C>
SRefStringBlock* NewBlock(int32_t n)
{
    if (n <= 0)
        return EmptyBlock<C>();
    // Guarantees room for the terminator behind n characters. With n = 5 the block has 26 bytes; a
    // UTF-16 text needs the header, at most 12 bytes, plus 6 * 2.
    static_assert(sizeof(SRefStringBlock) + 2 * sizeof(C) <= 16);
    auto* block = static_cast<SRefStringBlock*>(AllocateZeroed(2 * static_cast<size_t>(n) + 16));
    block->refs = 1;
    block->capacity = n;
    return block;
}

// The shared empty blocks have a negative count and are passed over here and in ReleaseBlock.
inline void AddRef(SRefStringBlock* block)
{
    if (block->refs > 0)
        ++block->refs;
}

// May free the block, so the caller must replace its pointer or be done with it, and must have
// copied out whatever it still needs.
inline void ReleaseBlock(SRefStringBlock* block)
{
    if (block->refs > 0 && --block->refs == 0)
        FreeMemory(block);
}

// Space and the codes 9 to 13 only. Bytes from 0x80 up do not match, whether char is signed or
// not.
template <class C>
bool IsSpace(C ch)
{
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

} // namespace

int32_t TextLength(const char* text) { return text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0; }

int32_t TextLength(const char16_t* text)
{
    return text != nullptr ? static_cast<int32_t>(std::char_traits<char16_t>::length(text)) : 0;
}

template <class C>
TRefString<C>::TRefString() noexcept : m_block(EmptyBlock<C>())
{
}

template <class C>
TRefString<C>::TRefString(const C* text) : TRefString(text, TextLength(text))
{
}

// The terminator needs no write, since NewBlock zero-fills. A length of 0 or less allocates
// nothing and leaves the string on the shared empty block.
template <class C>
TRefString<C>::TRefString(const C* text, int32_t length) : m_block(NewBlock<C>(length))
{
    if (length > 0) {
        std::memcpy(TextOf<C>(m_block), text, length * sizeof(C));
        m_block->length = length;
    }
}

template <class C>
TRefString<C>::TRefString(std::basic_string_view<C> text) : TRefString(text.data(), static_cast<int32_t>(text.size()))
{
}

template <class C>
TRefString<C>::TRefString(const TRefString& other) noexcept : m_block(other.m_block)
{
    AddRef(m_block);
}

template <class C>
TRefString<C>::TRefString(TRefString&& other) noexcept : m_block(other.m_block)
{
    // The source stays a usable empty string, and its destructor has nothing to release.
    other.m_block = EmptyBlock<C>();
}

template <class C>
TRefString<C>::~TRefString()
{
    ReleaseBlock(m_block);
}

template <class C>
TRefString<C>& TRefString<C>::operator=(const TRefString& other) noexcept
{
    // Taking the new reference first matters when both sides hold the same block: a count of 1
    // goes to 2 and back to 1 instead of reaching 0 and freeing the text.
    AddRef(other.m_block);
    ReleaseBlock(m_block);
    m_block = other.m_block;
    return *this;
}

template <class C>
TRefString<C>& TRefString<C>::operator=(TRefString&& other) noexcept
{
    if (this != &other) {
        ReleaseBlock(m_block);
        m_block = other.m_block;
        other.m_block = EmptyBlock<C>();
    }
    return *this;
}

template <class C>
TRefString<C>& TRefString<C>::operator=(const C* text)
{
    Assign(text, TextLength(text));
    return *this;
}

template <class C>
void TRefString<C>::Empty()
{
    ReleaseBlock(m_block);
    m_block = EmptyBlock<C>();
}

// Makes the block private as well as large enough, so it also serves as the unshare step before a
// write. A request below the current length is raised to it, so no text is lost.
template <class C>
void TRefString<C>::Reserve(int32_t n)
{
    if (m_block->refs != 1 || m_block->capacity < n)
        ReallocCopy(n > m_block->length ? n : m_block->length);
}

template <class C>
void TRefString<C>::SetAt(int32_t i, C ch)
{
    if (i < 0 || i >= m_block->length)
        return;
    // Other strings sharing the block keep their old character. The range check above ensures a
    // length of at least 1, so the result is a private block and not the shared empty one.
    Reserve(m_block->length);
    TextOf<C>(m_block)[i] = ch;
}

template <class C>
void TRefString<C>::Assign(const C* text, int32_t length)
{
    if (length <= 0 || text == nullptr) {
        Empty();
        return;
    }
    // The text may lie inside this string's own block: build the new one before letting go.
    const C* own = TextOf<C>(m_block);
    // The upper bound counts the terminator's place at own + capacity as inside. A source inside
    // the block takes the other branch, since memcpy must not be given overlapping ranges.
    if (m_block->refs == 1 && m_block->capacity >= length && (text < own || text > own + m_block->capacity)) {
        std::memcpy(TextOf<C>(m_block), text, length * sizeof(C));
    } else {
        SRefStringBlock* block = NewBlock<C>(length);
        std::memcpy(TextOf<C>(block), text, length * sizeof(C));
        ReleaseBlock(m_block);
        m_block = block;
    }
    m_block->length = length;
    TextOf<C>(m_block)[length] = 0;
}

// Grows to exactly the new length with no slack, so a loop of small appends allocates each time
// unless Reserve was called first. The text may lie in this string's own block: memmove copes with
// overlap, and the other branch releases the old block only after both copies.
template <class C>
void TRefString<C>::Append(const C* text, int32_t length)
{
    if (length <= 0 || text == nullptr)
        return;
    int32_t old = m_block->length;
    if (m_block->refs == 1 && m_block->capacity >= old + length) {
        std::memmove(TextOf<C>(m_block) + old, text, length * sizeof(C));
    } else {
        SRefStringBlock* block = NewBlock<C>(old + length);
        std::memcpy(TextOf<C>(block), TextOf<C>(m_block), old * sizeof(C));
        std::memcpy(TextOf<C>(block) + old, text, length * sizeof(C));
        ReleaseBlock(m_block);
        m_block = block;
    }
    m_block->length = old + length;
    TextOf<C>(m_block)[old + length] = 0;
}

template <class C>
TRefString<C>& TRefString<C>::operator+=(const TRefString& other)
{
    // An empty target shares the other string's block instead of copying its text.
    if (IsEmpty()) {
        *this = other;
        return *this;
    }
    // For s += s the extra reference raises the count to 2, so Append builds a new block while the
    // source text stays alive.
    TRefString keep(other); // other may be this string
    Append(keep.GetText(), keep.GetLength());
    return *this;
}

template <class C>
TRefString<C>& TRefString<C>::operator+=(const C* text)
{
    Append(text, TextLength(text));
    return *this;
}

template <class C>
TRefString<C>& TRefString<C>::operator+=(C ch)
{
    Append(&ch, 1);
    return *this;
}

// Orders by unsigned character value, so bytes from 0x80 up sort after ASCII. It stops at the
// first zero character, whereas operator== compares the full stored length.
template <class C>
int TRefString<C>::Compare(const C* text) const
{
    using U = std::make_unsigned_t<C>;
    const C* a = GetText();
    // The zeroed UTF-16 text reads as an empty string at either width, so null compares as empty.
    const C* b = text != nullptr ? text : reinterpret_cast<const C*>(g_emptyWide.text);
    for (;; ++a, ++b) {
        if (*a != *b)
            return static_cast<U>(*a) < static_cast<U>(*b) ? -1 : 1;
        if (*a == 0)
            return 0;
    }
}

template <class C>
bool TRefString<C>::operator==(const TRefString& other) const
{
    return m_block == other.m_block || (m_block->length == other.m_block->length &&
                                        std::memcmp(GetText(), other.GetText(), m_block->length * sizeof(C)) == 0);
}

// Moves the text to a new block of capacity n and cuts it when n is shorter than the length. The
// old block is released last because it is the source of the copy.
template <class C>
void TRefString<C>::ReallocCopy(int32_t n)
{
    SRefStringBlock* block = NewBlock<C>(n);
    int32_t keep = m_block->length < n ? m_block->length : (n > 0 ? n : 0);
    if (keep > 0) {
        std::memcpy(TextOf<C>(block), TextOf<C>(m_block), keep * sizeof(C));
        block->length = keep;
        TextOf<C>(block)[keep] = 0;
    }
    ReleaseBlock(m_block);
    m_block = block;
}

// Returns writable text with room for n characters plus a terminator; a negative n means the
// current length. With empty set, the old text is dropped without being copied. Do not copy the
// string before ReleaseBuffer, as the copy would share the block still being written.
template <class C>
C* TRefString<C>::GetBuffer(int32_t n, bool empty)
{
    if (n < 0)
        n = m_block->length;
    if (empty) {
        if (m_block->refs != 1 || m_block->capacity < n) {
            ReleaseBlock(m_block);
            m_block = NewBlock<C>(n);
        }
        m_block->length = 0;
        TextOf<C>(m_block)[0] = 0;
    } else {
        Reserve(n);
    }
    if (m_block->refs < 0) // capacity 0 asked of the shared empty block: still give a private one
        m_block = NewBlock<C>(1);
    return TextOf<C>(m_block);
}

// Sets the length after direct writing. A negative n searches for the terminator but stops at the
// capacity: "abc" written into a buffer of 16 gives length 3. A larger n is cut to the capacity,
// where the terminator still fits.
template <class C>
void TRefString<C>::ReleaseBuffer(int32_t n)
{
    // The shared empty block must not be given a length, as every empty string of this width may
    // point to it.
    if (m_block->refs < 0)
        return;
    C* text = TextOf<C>(m_block);
    if (n < 0) {
        n = 0;
        while (n < m_block->capacity && text[n] != 0)
            ++n;
    }
    if (n > m_block->capacity)
        n = m_block->capacity;
    m_block->length = n;
    text[n] = 0;
}

template <class C>
void TRefString<C>::FormatV(const C* format, va_list args)
{
    CVaFormatArgs source(args);
    FormatArgs(format, source);
}

// Makes two passes over the arguments, one to size the block and one to write the text.
template <class C>
void TRefString<C>::FormatArgs(const C* format, CFormatArgs& args)
{
    int32_t estimate = EstimateFormatLength(format, args);
    // The estimate has consumed the arguments; without this the second pass would start behind the
    // last one.
    args.Rewind();
    // Format into a fresh block: the arguments may point into the old one.
    TRefString<C> result;
    // Nothing needs releasing first, because a new string holds the uncounted empty block.
    result.m_block = NewBlock<C>(estimate);
    FormatAppend(result, format, args);
    *this = std::move(result);
}

// Joins two pieces into a new block. Either piece may point into this string's current block,
// which is released only after both copies. Lengths must not be negative; a piece of length 0 may
// be null.
template <class C>
void TRefString<C>::SetFromParts(const C* a, int32_t na, const C* b, int32_t nb)
{
    SRefStringBlock* block = NewBlock<C>(na + nb);
    if (na > 0)
        std::memcpy(TextOf<C>(block), a, na * sizeof(C));
    if (nb > 0)
        std::memcpy(TextOf<C>(block) + na, b, nb * sizeof(C));
    if (na + nb > 0) {
        block->length = na + nb;
        TextOf<C>(block)[na + nb] = 0;
    }
    ReleaseBlock(m_block);
    m_block = block;
}

template <class C>
void TRefString<C>::Left(TRefString& out, int32_t n) const
{
    Mid(out, 0, n);
}

// Clips the range to the text: from "hello", start 1 and count 10 give "ello". A negative start
// becomes 0 without shortening count, so -2 and 3 give "hel".
template <class C>
void TRefString<C>::Mid(TRefString& out, int32_t start, int32_t count) const
{
    int32_t length = m_block->length;
    if (start < 0)
        start = 0;
    if (count < 0)
        count = 0;
    if (start >= length || count == 0) {
        out.Empty();
        return;
    }
    // Comparing with length - start avoids the overflow that start + count could cause for a very
    // large count.
    if (count > length - start)
        count = length - start;
    // The whole text is handed over by sharing the block, without a copy.
    if (start == 0 && count == length) {
        out = *this;
        return;
    }
    TRefString keep(*this); // out may be this string
    out.SetFromParts(keep.GetText() + start, count, nullptr, 0);
}

// Takes a start position, not a count: from "hello", 2 gives "llo". A start past the end makes the
// count negative, which Mid turns into an empty result.
template <class C>
void TRefString<C>::Right(TRefString& out, int32_t start) const
{
    Mid(out, start, m_block->length - (start > 0 ? start : 0));
}

// Takes the last n characters: from "hello", 2 becomes Mid with start 3 and count 2, giving "lo".
template <class C>
void TRefString<C>::RightN(TRefString& out, int32_t n) const
{
    int32_t length = m_block->length;
    if (n < 0)
        n = 0;
    if (n > length)
        n = length;
    Mid(out, length - n, n);
}

// The search begins behind index after, so passing the last result continues it. In "a.b.c", -1
// finds the dot at 1, then 1 finds the one at 3, and 3 gives -1.
template <class C>
int32_t TRefString<C>::Find(C ch, int32_t after) const
{
    const C* text = GetText();
    for (int32_t i = after < -1 ? 0 : after + 1; i < m_block->length; ++i)
        if (text[i] == ch)
            return i;
    return -1;
}

// Here after limits how far down the search goes, not where it begins. In "a.b.c", both -1 and 1
// find the dot at 3, while 3 gives -1.
template <class C>
int32_t TRefString<C>::ReverseFind(C ch, int32_t after) const
{
    const C* text = GetText();
    int32_t first = after < -1 ? 0 : after + 1;
    for (int32_t i = m_block->length - 1; i >= first; --i)
        if (text[i] == ch)
            return i;
    return -1;
}

// Moves the text before the first delimiter to out and keeps the rest, delimiter included: "a,b"
// split at "," leaves "a" in out and ",b" here. A caller that loops must remove that delimiter, or
// the next call yields an empty piece. With no match or null delimiters, all the text moves to
// out.
template <class C>
void TRefString<C>::SplitOff(TRefString& out, const C* delimiters)
{
    const C* text = GetText();
    int32_t length = m_block->length;
    int32_t cut = 0;
    for (; cut < length; ++cut) {
        bool hit = false;
        for (const C* d = delimiters; d != nullptr && *d != 0; ++d)
            hit |= text[cut] == *d;
        if (hit)
            break;
    }
    TRefString keep(*this);
    // When out is this string, the front piece is dropped and only the rest remains.
    if (&out != this)
        out.SetFromParts(keep.GetText(), cut, nullptr, 0);
    SetFromParts(keep.GetText() + cut, length - cut, nullptr, 0);
}

template <class C>
void TRefString<C>::TrimLeft()
{
    const C* text = GetText();
    int32_t skip = 0;
    while (skip < m_block->length && IsSpace(text[skip]))
        ++skip;
    if (skip == 0)
        return;
    // A shared block must not change under its other owners, so the remaining text is copied to a
    // new one. The empty block does not get this far, since it has nothing to skip.
    if (m_block->refs != 1) {
        TRefString keep(*this);
        SetFromParts(keep.GetText() + skip, keep.GetLength() - skip, nullptr, 0);
        return;
    }
    int32_t rest = m_block->length - skip;
    // Source and target overlap within the block, which memmove allows.
    std::memmove(TextOf<C>(m_block), text + skip, rest * sizeof(C));
    m_block->length = rest;
    TextOf<C>(m_block)[rest] = 0;
}

template <class C>
void TRefString<C>::TrimRight()
{
    const C* text = GetText();
    int32_t length = m_block->length;
    while (length > 0 && IsSpace(text[length - 1]))
        --length;
    if (length == m_block->length)
        return;
    if (m_block->refs != 1) {
        TRefString keep(*this);
        SetFromParts(keep.GetText(), length, nullptr, 0);
        return;
    }
    // A private block is shortened in place and keeps its capacity for later appends.
    m_block->length = length;
    TextOf<C>(m_block)[length] = 0;
}

template <class C>
void TRefString<C>::Concat(TRefString& out, const TRefString& a, const TRefString& b)
{
    TRefString ka(a), kb(b); // out may be a or b
    out.SetFromParts(ka.GetText(), ka.GetLength(), kb.GetText(), kb.GetLength());
}

template <class C>
void TRefString<C>::ConcatChars(TRefString& out, const TRefString& a, const C* text)
{
    TRefString ka(a);
    // The end is included, because a pointer to a's terminator is also inside the block. Null text
    // fails this test and is joined as empty.
    if (text >= ka.GetText() && text <= ka.GetText() + ka.GetLength()) {
        TRefString kt(text); // text inside a's block, which out may be about to replace
        out.SetFromParts(ka.GetText(), ka.GetLength(), kt.GetText(), kt.GetLength());
        return;
    }
    out.SetFromParts(ka.GetText(), ka.GetLength(), text, TextLength(text));
}

// The member bodies are defined in this source file, so other files can link only against these
// two character types.
template class TRefString<char>;
template class TRefString<char16_t>;

void CRefString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

// The format is UTF-16, so %s takes UTF-16 text here and %S takes 8-bit text.
void CRefString::FormatWide(CRefWString& out, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    out.FormatV(format, args);
    va_end(args);
}

void CRefString::ToWide(CRefWString& out) const
{
    int32_t length = GetLength();
    if (length == 0) {
        out.Empty();
        return;
    }
    CRefWString result;
    char16_t* text = result.GetBuffer(length, true);
    // One byte becomes one UTF-16 unit, so the buffer size is known beforehand. Passing the length
    // to ReleaseBuffer keeps a zero character inside the text from cutting it.
    for (int32_t i = 0; i < length; ++i)
        text[i] = CodePageCharToWide(static_cast<uint8_t>(GetText()[i]));
    result.ReleaseBuffer(length);
    out = std::move(result);
}

void CRefWString::Format(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CRefWString::ToNarrow(CRefString& out) const
{
    int32_t length = GetLength();
    if (length == 0) {
        out.Empty();
        return;
    }
    CRefString result;
    char* text = result.GetBuffer(length, true);
    // Converts unit by unit, so the length stays the same and a surrogate pair becomes two
    // separate characters.
    for (int32_t i = 0; i < length; ++i)
        text[i] = static_cast<char>(WideCharToCodePage(GetText()[i]));
    result.ReleaseBuffer(length);
    out = std::move(result);
}

void CRefWString::ConcatPrefix(CRefWString& out, const char16_t* text, const CRefWString& b)
{
    // The copy of text and the reference to b allow out to be b, or text to point into out.
    CRefWString kt(text), kb(b);
    out.SetFromParts(kt.GetText(), kt.GetLength(), kb.GetText(), kb.GetLength());
}

// Null gives an empty string, as the temporary CRefString then has length 0.
CRefWString ToWideString(const char* text)
{
    CRefWString out;
    CRefString(text).ToWide(out);
    return out;
}

CRefString ToNarrowString(const char16_t* text)
{
    CRefString out;
    CRefWString(text).ToNarrow(out);
    return out;
}
