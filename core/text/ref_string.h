#pragma once
// CRefString (8-bit text in the code page) and CRefWString (UTF-16 text): reference-counted
// strings with copy on write. A string is one pointer to a shared block
//     reference count (i32), capacity (i32), length (i32), capacity + 1 characters
// and copying a string only adds a reference. Every changing operation first makes the block
// private: a block with more than one reference is never written. A block that must be replaced
// because it is too small gets exactly the capacity needed then, no spare.
//
// Empty strings share one static block per type. That block is immortal (its count is never
// touched), so strings made by static initialisers in any order and strings used by several
// threads never race on it.
//
// Reference counts are plain integers: strings cross threads only under the frame semaphore.

#include <cstdarg>
#include <cstdint>
#include <string_view>

#include "core/text/code_page.h"
#include "core/text/name_hash.h"

class CFormatArgs;
class CRefString;
class CRefWString;

struct SRefStringBlock {
    int32_t refs;     // -1 marks the immortal shared empty block
    int32_t capacity; // characters, terminator excluded
    int32_t length;
};

template <class C>
class TRefString {
public:
    using Char = C;

    TRefString() noexcept;
    TRefString(const C* text);
    TRefString(const C* text, int32_t length);
    explicit TRefString(std::basic_string_view<C> text);
    TRefString(const TRefString& other) noexcept;
    TRefString(TRefString&& other) noexcept;
    ~TRefString();
    TRefString& operator=(const TRefString& other) noexcept;
    TRefString& operator=(TRefString&& other) noexcept;
    TRefString& operator=(const C* text);

    const C* GetText() const { return reinterpret_cast<const C*>(m_block + 1); }
    std::basic_string_view<C> View() const { return {GetText(), static_cast<size_t>(m_block->length)}; }
    int32_t GetLength() const { return m_block->length; }
    int32_t GetCapacity() const { return m_block->capacity; }
    bool IsEmpty() const { return m_block->length == 0; }
    // Reference count of the block; 0 for the shared empty block.
    int32_t GetRefCount() const { return m_block->refs < 0 ? 0 : m_block->refs; }
    bool SharesBlockWith(const TRefString& other) const { return m_block == other.m_block; }
    // Character i, or 0 outside 0..length-1.
    C GetAt(int32_t i) const { return (i >= 0 && i < m_block->length) ? GetText()[i] : C(0); }
    C operator[](int32_t i) const { return GetAt(i); }
    void SetAt(int32_t i, C ch);

    // Drop the text: the string refers to the shared empty block again.
    void Empty();
    void Assign(const C* text, int32_t length);
    void Append(const C* text, int32_t length);
    TRefString& operator+=(const TRefString& other);
    TRefString& operator+=(const C* text);
    TRefString& operator+=(C ch);

    // Value comparison by character code (<0, 0, >0).
    int Compare(const C* text) const;
    bool operator==(const TRefString& other) const;
    bool operator==(const C* text) const { return Compare(text) == 0; }
    bool operator<(const TRefString& other) const { return Compare(other.GetText()) < 0; }

    // Block management.
    // A new block of capacity n holding the old text (cut to n), the old block released.
    void ReallocCopy(int32_t n);
    // Makes the block private with room for at least n characters; the text is kept whole.
    // Growth is exact: a replaced block gets max(n, length) characters, no spare.
    void Reserve(int32_t n);
    // Private block with capacity at least n (n < 0: the length); with empty set the text is cut
    // to nothing. Returns the characters for writing; finish with ReleaseBuffer.
    C* GetBuffer(int32_t n, bool empty = false);
    // Set the length to n (n < 0: the length of the terminated text) and terminate.
    void ReleaseBuffer(int32_t n = -1);

    // Format into the string, sized by EstimateFormatLength (format.h). The arguments may
    // point into this string's own text.
    void FormatV(const C* format, va_list args);
    void FormatArgs(const C* format, CFormatArgs& args);

    // Substrings and search; positions are character indices, out receives a new string.
    void Left(TRefString& out, int32_t n) const;
    void Mid(TRefString& out, int32_t start, int32_t count) const;
    void Right(TRefString& out, int32_t start) const;
    void RightN(TRefString& out, int32_t n) const;
    // First ch strictly after position after (-1: the whole text), or -1.
    int32_t Find(C ch, int32_t after = -1) const;
    // Last ch among the characters after position after (-1: the whole text), or -1.
    int32_t ReverseFind(C ch, int32_t after = -1) const;
    // out = the characters before the first of the delimiters (all of them when none occurs);
    // they are removed from this string, which keeps the delimiter and the rest.
    void SplitOff(TRefString& out, const C* delimiters);
    void TrimLeft();
    void TrimRight();
    static void Concat(TRefString& out, const TRefString& a, const TRefString& b);
    static void ConcatChars(TRefString& out, const TRefString& a, const C* text);

protected:
    void SetFromParts(const C* a, int32_t na, const C* b, int32_t nb);

    SRefStringBlock* m_block;
};

extern template class TRefString<char>;
extern template class TRefString<char16_t>;

class CRefString final : public TRefString<char> {
public:
    using TRefString<char>::TRefString;
    using TRefString<char>::operator=;

    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Formats UTF-16 text into out.
    static void FormatWide(CRefWString& out, const char16_t* format, ...);
    // UTF-16 copy converted with the code page.
    void ToWide(CRefWString& out) const;
};

class CRefWString final : public TRefString<char16_t> {
public:
    using TRefString<char16_t>::TRefString;
    using TRefString<char16_t>::operator=;

    void Format(const char16_t* format, ...);
    // 8-bit copy converted with the code page ("-" for characters it lacks).
    void ToNarrow(CRefString& out) const;
    // out = the terminated text followed by b.
    static void ConcatPrefix(CRefWString& out, const char16_t* text, const CRefWString& b);
};

// Narrow text converted to a new UTF-16 string, and back (code page conversion).
CRefWString ToWideString(const char* text);
CRefString ToNarrowString(const char16_t* text);

// Character count of a terminated text (0 for null).
int32_t TextLength(const char* text);
int32_t TextLength(const char16_t* text);
